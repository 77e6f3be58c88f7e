// The music: Ogg Vorbis, 44,100 Hz, stereo, quality 0. Each track is a
// short loop of 2 to 4 seconds: a melody on the beat and a bass under it,
// every note fading in and out over 5 ms, so the loop's seam falls between
// two silences. Finale and game over are played once: a phrase that ends.
// The comment header records the planned length (SAMPLES) and whether the
// track loops (LOOP), which the data checks read back.
#include "tools/mvsample/Modules.h"
#include "tools/mvsample/OggWriter.h"
#include "tools/mvsample/Rng.h"
#include "tools/mvsample/Synth.h"

namespace mvsample {
namespace {

struct Track {
    const char* name;
    bool loops;
};

// One file per music id; ids 10 to 12 share grandardian.
constexpr Track kTracks[] = {
    {"title", true},           {"prepare", true},          {"bgm03", true},
    {"battle", true},          {"battle_kisyuu", true},    {"hensei", true},
    {"hensei_serious", true},  {"battle_eimy", true},      {"battle_majo", true},
    {"grandardian", true},     {"grandardian_final", true}, {"battle_nisehime", true},
    {"battle_underground", true}, {"talk_sitamachi", true}, {"talk_jouka", true},
    {"save", true},            {"talk_majo", true},        {"talk_kizuna_smile", true},
    {"talk_kizuna_journy", true}, {"talk_kizuna_love", true}, {"talk_joinparty", true},
    {"shop", true},            {"event_horror", true},     {"finale", false},
    {"parade", true},          {"gameover", false},
};

constexpr int kPentatonic[5] = {0, 2, 4, 7, 9};
constexpr int kBeats = 8;

// Left and right channels of one track.
std::vector<int16_t> Compose(uint64_t seed, const std::string& path, bool loops)
{
    Rng rng(seed, path);
    const int beat = Milliseconds(rng.Range(250, loops ? 480 : 330));
    const int root = 57 + rng.Range(0, 9);
    const Wave lead = rng.Below(2) ? Wave::Square : Wave::Mix;
    std::vector<int16_t> left, right;
    for (int b = 0; b < kBeats; ++b) {
        const bool last = !loops && b == kBeats - 1;
        const int pitch = root + kPentatonic[rng.Below(5)] + (rng.Below(4) == 0 ? 12 : 0);
        const int length = last ? beat * 2 : beat - Milliseconds(30);
        MixNote(&left, static_cast<size_t>(b) * beat, {pitch, length, 6000, lead});
        MixNote(&right, static_cast<size_t>(b) * beat, {pitch, length, 3500, lead});
    }
    // The bass: the root for the first half, the fifth for the second.
    for (int half = 0; half < 2; ++half) {
        const int length = beat * kBeats / 2 + (half == 1 && !loops ? beat : 0);
        const size_t at = static_cast<size_t>(half) * beat * kBeats / 2;
        MixNote(&left, at, {root - 12 + 7 * half, length, 4000, Wave::Triangle});
        MixNote(&right, at, {root - 12 + 7 * half, length, 7000, Wave::Triangle});
    }
    // A loop is exactly its beats long; a phrase ends when its last note does.
    const size_t total = loops ? static_cast<size_t>(beat) * kBeats : std::max(left.size(), right.size());
    left.resize(total, 0);
    right.resize(total, 0);
    return Interleave(left, right);
}

}  // namespace

bool PlanMusic(const Context& context, std::vector<MemberPlan>* plans, std::string*)
{
    const uint64_t seed = context.seed;
    for (size_t i = 0; i < std::size(kTracks); ++i) {
        const Track track = kTracks[i];
        MemberPlan p;
        p.path = std::string("BGM/") + track.name + ".ogg";
        p.type = "ogg";
        p.access = Access::Handle;
        // Serial numbers fixed per track, so the stream bytes repeat.
        const int serial = 0x4D560000 + static_cast<int>(i);
        const std::string path = p.path;
        p.make = [seed, path, track, serial](Bytes* out, std::string* error) {
            const std::vector<int16_t> samples = Compose(seed, path, track.loops);
            return EncodeOgg(samples, 2, 0.0f, serial,
                             {{"SAMPLES", std::to_string(samples.size() / 2)}, {"LOOP", track.loops ? "1" : "0"}},
                             out, error);
        };
        plans->push_back(std::move(p));
    }
    return true;
}

}  // namespace mvsample
