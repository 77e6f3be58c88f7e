// The sound effects and the narration: PCM WAVE, 16-bit, 44,100 Hz, mono
// except the title call, which is stereo so both layouts occur. Each effect
// is a short tone of a pitch of its own; the jingles (fanfares, stage clear,
// chapter titles, level-up, game over) three notes of about a second; each
// narration a phrase of its own of about a second.
#include "tools/mvsample/Modules.h"
#include "tools/mvsample/Rng.h"
#include "tools/mvsample/Synth.h"

#include <cstdio>
#include <cstring>

namespace mvsample {
namespace {

// In the order the game loads them.
constexpr const char* kEffects[] = {
    "arrow",          "arrow2",           "arrow3",      "bomb",         "critical",     "curcor1",
    "cursor2",        "cursor3",          "cursor4",     "cursor5",      "cursor6",      "cursor7",
    "cursor8",        "bane",             "damage",      "dance",        "dark",         "enemydead",
    "exp",            "levelup",          "fieldcursormove", "hammer1",  "hammer2",      "heal",
    "key",            "mainfocus1",       "mainfocus2",  "mainfocusdecide", "miss",      "page",
    "parameterup",    "phasestart_enemy", "phasestart_player", "shaki",  "sword1",       "sword2",
    "sword3",         "tachi",            "thunder",     "title_focus",  "title_focusdecide", "title_focusdecide2",
    "focus_cancel",   "fanfare01",        "fanfare02",   "fanfare03",    "stageclear",   "chaptertitle_a",
    "chaptertitle_b", "fire",             "ice",         "pachinko",     "lance",        "badstatus",
    "punch",          "trap",             "trap_set",    "walk",         "gameover",
};

constexpr const char* kJingles[] = {"levelup",        "fanfare01",      "fanfare02", "fanfare03",
                                    "stageclear",     "chaptertitle_a", "chaptertitle_b", "gameover"};

bool IsJingle(const char* name)
{
    for (const char* j : kJingles)
        if (std::strcmp(j, name) == 0)
            return true;
    return false;
}

// A short tone: effect i gets semitone 50 + i, so no two share a pitch.
std::vector<int16_t> Effect(uint64_t seed, int i, const std::string& path)
{
    Rng rng(seed, path);
    Note n;
    n.semitone = 50 + i;
    n.samples = Milliseconds(rng.Range(100, 300));
    n.amplitude = 12000;
    n.wave = static_cast<Wave>(rng.Below(3));
    n.glide = rng.Below(3) == 0 ? rng.Range(-7, 7) : 0;
    std::vector<int16_t> track;
    MixNote(&track, 0, n);
    return track;
}

// Three notes: a major triad rising, or a minor one falling for game over.
std::vector<int16_t> Jingle(uint64_t seed, int i, const std::string& path, bool falling)
{
    Rng rng(seed, path);
    const int root = 55 + 2 * i;
    const int steps[3] = {0, falling ? -4 : 4, falling ? -9 : 7};
    const Wave wave = static_cast<Wave>(rng.Below(3));
    std::vector<int16_t> track;
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        const int length = Milliseconds(k == 2 ? 420 : 280);
        MixNote(&track, at, {root + (falling ? 9 : 0) + steps[k], length, 11000, wave});
        at += length + Milliseconds(20);
    }
    return track;
}

// A phrase: five to seven syllables about a voice's pitch.
std::vector<int16_t> Phrase(Rng* rng, int voice)
{
    std::vector<int16_t> track;
    const int syllables = rng->Range(5, 7);
    size_t at = 0;
    for (int k = 0; k < syllables; ++k) {
        const int length = Milliseconds(rng->Range(110, 150));
        MixNote(&track, at, {voice + rng->Range(-3, 4), length, 10000, Wave::Mix, rng->Range(-1, 1)});
        at += length + Milliseconds(rng->Range(15, 30));
    }
    return track;
}

void AddWave(std::vector<MemberPlan>* plans, const std::string& path, std::function<Bytes()> make)
{
    MemberPlan p;
    p.path = path;
    p.type = "wav";
    p.access = Access::Handle;
    p.make = [make](Bytes* out, std::string*) {
        *out = make();
        return true;
    };
    plans->push_back(std::move(p));
}

}  // namespace

bool PlanSounds(const Context& context, std::vector<MemberPlan>* plans, std::string*)
{
    const uint64_t seed = context.seed;
    int jingle = 0;
    for (int i = 0; i < static_cast<int>(std::size(kEffects)); ++i) {
        const std::string path = std::string("SE/") + kEffects[i] + ".wav";
        if (IsJingle(kEffects[i])) {
            const bool falling = std::strcmp(kEffects[i], "gameover") == 0;
            AddWave(plans, path, [=] { return WaveFile(Jingle(seed, jingle, path, falling), 1); });
            ++jingle;
        } else {
            AddWave(plans, path, [=] { return WaveFile(Effect(seed, i, path), 1); });
        }
    }

    AddWave(plans, "nalation/titlecall.wav", [seed] {
        Rng rng(seed, "nalation/titlecall.wav");
        const int voice = rng.Range(50, 56);
        Rng second = rng;
        return WaveFile(Interleave(Phrase(&rng, voice), Phrase(&second, voice + 7)), 2);
    });
    std::vector<std::string> narrations;
    for (int i = 0; i <= 20; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "nalation/nalation%02d.wav", i);
        narrations.push_back(name);
    }
    for (int i = 1; i <= 5; ++i)
        narrations.push_back("nalation/nalationepilogue01_" + std::to_string(i) + ".wav");
    narrations.push_back("nalation/nalationepilogue02.wav");
    for (const std::string& path : narrations)
        AddWave(plans, path, [seed, path] {
            Rng rng(seed, path);
            const int voice = rng.Range(45, 57);
            return WaveFile(Phrase(&rng, voice), 1);
        });
    return true;
}

}  // namespace mvsample
