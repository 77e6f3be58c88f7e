/*
 * Plays background music by decoding Ogg Vorbis in chunks into the audio mixer, behind a table of
 * exported functions. CreateSoundPlayer opens the file and registers a Player; the play calls
 * start it as a mixer voice, and sound is then pulled through Render, which refills the chunk as
 * it runs dry. The library's mutex guards the roots, opener, serials and player set, while the
 * mixer's lock guards what Render reads. No path here takes the library's mutex while it holds the
 * mixer's lock; keep that order to avoid a deadlock.
 */
#include "platform/BgmPlayerLibrary.h"

#include "platform/AudioMixer.h"
#include "platform/AudioRecord.h"
#include "platform/PlatText.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace plat {
namespace {

// Frames decoded at a time.
constexpr uint32_t kChunkFrames = 2048;

class Player;

struct LibraryState {
    std::mutex mutex;
    bool initialized = false;
    MusicFileOpener opener = nullptr;
    BgmRoot roots[2];
    uint32_t nextSerial = 1;
    // Plain pointers that own nothing: CreateSoundPlayer inserts, the player's destructor erases,
    // and LibEnd only halts what it finds.
    std::set<Player*> players;
};

LibraryState& State()
{
    // Built on first use, so a call made during another file's static initialization still finds
    // it ready.
    static LibraryState state;
    return state;
}

bool Initialized()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().initialized;
}

void Record(const char* call, uint32_t player = 0, int32_t number = 0, float value = 0.0f, std::string text = {},
            std::string text2 = {})
{
    RecordMusicCall({call, player, number, value, std::move(text), std::move(text2)});
}

class Player final : public BgmPlayer, private AudioVoice {
public:
    Player(uint32_t serial, std::unique_ptr<OggDecoder> decoder) : m_serial(serial), m_decoder(std::move(decoder))
    {
        // Without a decoder the step stays 0 and the chunk empty, which is harmless because Play
        // refuses to start such a player. With one, the chunk holds interleaved samples: 2048
        // stereo frames take 4096 entries.
        if (m_decoder) {
            m_step = StepForRate(m_decoder->Info().rate);
            m_chunk.resize(size_t{kChunkFrames} * m_decoder->Info().channels);
        }
    }

    ~Player() override
    {
        // The voice leaves the mix while the object is still whole, since Render uses the members
        // destroyed after this body.
        Silence();
        {
            // Waits for a LibEnd that is walking the set, so the pointer cannot dangle during that
            // walk.
            std::lock_guard<std::mutex> lock(State().mutex);
            State().players.erase(this);
        }
        if (!m_released)
            Record("Delete", m_serial);
    }

    int32_t PlayOnce(uint32_t operationSet) override { return Play(false, "PlayOnce", operationSet); }
    int32_t PlayLoop(uint32_t operationSet) override { return Play(true, "PlayLoop", operationSet); }

    int32_t Stop(uint32_t operationSet) override
    {
        Record("Stop", m_serial, static_cast<int32_t>(operationSet));
        auto lock = AudioMixer::Lock();
        AudioMixer::Halt(this);
        Rewind();
        return 0;
    }

    int32_t SetVolume(float volume, uint32_t operationSet) override
    {
        Record("SetVolume", m_serial, static_cast<int32_t>(operationSet), volume);
        // The order of the tests matters: a NaN fails both comparisons and falls through to 0,
        // while 1.5 is cut to 1.
        const float v = volume > 1.0f ? 1.0f : volume >= 0.0f ? volume : 0.0f;  // not a number: silence
        auto lock = AudioMixer::Lock();
        m_gain = static_cast<int32_t>(std::lround(v * kUnityGain));
        return 0;
    }

    void Release() override
    {
        Record("Release", m_serial);
        // Set before the delete so that the destructor does not record a "Delete" as well.
        m_released = true;
        delete this;
    }

    // Out of the mix for good (the library has ended, or the player goes).
    void Silence() { AudioMixer::Halt(this); }

private:
    int32_t Play(bool looping, const char* call, uint32_t operationSet)
    {
        Record(call, m_serial, static_cast<int32_t>(operationSet));
        // Both tests come before the mixer's lock: Initialized takes the library's mutex, and
        // Render relies on a decoder being there. The call still reports 0 when nothing starts.
        if (!m_decoder || !Initialized())
            return 0;
        auto lock = AudioMixer::Lock();
        // Only a player that ran to its end goes back to the beginning. One still sounding keeps
        // its place, so PlayLoop during a PlayOnce merely changes what happens at the end of the
        // file.
        if (m_finished)
            Rewind();
        m_looping = looping;
        AudioMixer::Start(this);
        return 0;
    }

    // Under the mixer's lock.
    void Rewind()
    {
        if (m_decoder)
            m_decoder->Rewind();
        // An empty chunk with position 0 makes the next Render refill before it mixes.
        m_chunkFrames = 0;
        m_position = 0;
        m_finished = false;
    }

    bool Refill()
    {
        int64_t n = m_decoder->Read(m_chunk.data(), kChunkFrames);
        // Only a clean end of file (0) loops; a negative result ends the sound. The second read is
        // tried once, so a file with no frames stops instead of spinning here.
        if (n == 0 && m_looping && m_decoder->Rewind())
            n = m_decoder->Read(m_chunk.data(), kChunkFrames);
        m_chunkFrames = n > 0 ? static_cast<uint32_t>(n) : 0;
        return n > 0;
    }

    bool Render(int32_t* mix, uint32_t frames) override
    {
        const uint32_t channels = m_decoder->Info().channels;
        while (frames > 0) {
            if ((m_position >> 32) >= m_chunkFrames) {
                // Keeps the overshoot instead of restarting at 0, so pitch stays even across
                // chunks and loops: position 2048.5 in a chunk of 2048 frames becomes 0.5 in the
                // next.
                m_position -= uint64_t{m_chunkFrames} << 32;
                if (!Refill()) {
                    // Frames already mixed in this call stay in the mix; the flag makes the next
                    // Play rewind.
                    m_finished = true;
                    return false;
                }
            }
            const PcmView view{m_chunk.data(), m_chunkFrames, channels};
            const uint32_t made = MixPcm(mix, frames, view, m_position, m_step, m_gain, m_gain);
            mix += size_t{made} * kMixChannels;
            frames -= made;
        }
        return true;
    }

    const uint32_t m_serial;
    std::unique_ptr<OggDecoder> m_decoder;  // null: a silent player
    bool m_released = false;
    // Read by the mixer: changed only under its lock.
    std::vector<int16_t> m_chunk;
    uint32_t m_chunkFrames = 0;
    uint64_t m_position = 0;  // 32.32 frames into the chunk
    uint64_t m_step = 0;
    int32_t m_gain = kUnityGain;
    bool m_looping = false;
    bool m_finished = false;
};

std::unique_ptr<OggDecoder> OpenMusic(const char* path)
{
    MusicFileOpener opener = nullptr;
    {
        // The opener is copied out so that the mutex is not held during file access.
        std::lock_guard<std::mutex> lock(State().mutex);
        opener = State().opener;
    }
    if (!path || std::strcmp(path, "none") == 0)
        return nullptr;
    std::unique_ptr<OggDecoder> decoder = opener ? OggDecoder::Open(opener(path)) : nullptr;
    // A file that plays as silence is named, as the game's loaders name
    // the files they could not load.
    if (!decoder)
        ConsolePrint("【 ! BgmPlayer Failed】 filename: %s\n", path);
    return decoder;
}

bool LibInit()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    // A repeated call does not open the mixer again, which matches the single Close in LibEnd;
    // after a failed open the next call tries again.
    if (!State().initialized)
        State().initialized = AudioMixer::Open();
    Record("XAudio2LibInit", 0, State().initialized ? 1 : 0);
    return State().initialized;
}

void SetRootPath(int32_t root, const char* folder, const char* archive)
{
    Record("SetRootPath", 0, root, 0.0f, folder ? folder : "", archive ? archive : "");
    // An unknown root is recorded but not stored, as there are only two slots.
    if (root < 0 || root > 1)
        return;
    std::lock_guard<std::mutex> lock(State().mutex);
    State().roots[root] = {folder ? folder : "", archive ? archive : ""};
}

BgmPlayer* CreateSoundPlayer(const char* path, int32_t option)
{
    // Must come before the lock below: OpenMusic locks the same non-recursive mutex.
    std::unique_ptr<OggDecoder> decoder = OpenMusic(path);
    std::lock_guard<std::mutex> lock(State().mutex);
    // Serials start at 1, leaving 0 in the records for calls that belong to no player.
    const uint32_t serial = State().nextSerial++;
    Record("CreateSoundPlayer", serial, option, 0.0f, path ? path : "");
    auto* player = new (std::nothrow) Player(serial, std::move(decoder));
    if (player)
        State().players.insert(player);
    return player;
}

BgmPlayer* CreateSoundPlayerChain(const char* const*, uint32_t count, int32_t option)
{
    Record("CreateSoundPlayerChain", 0, option, static_cast<float>(count));
    return nullptr;
}

int32_t CommitChanges(uint32_t operationSet)
{
    Record("CommitChanges", 0, static_cast<int32_t>(operationSet));
    return 0;
}

void LibEnd()
{
    Record("XAudio2LibEnd");
    std::lock_guard<std::mutex> lock(State().mutex);
    if (!State().initialized)
        return;
    // The players stay alive and registered, since their holders still have to delete or release
    // them; after a later LibInit they can play again.
    for (Player* p : State().players)
        p->Silence();
    State().initialized = false;
    AudioMixer::Close();
}

}  // namespace

void SetMusicFileOpener(MusicFileOpener opener)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().opener = opener;
}

BgmRoot GetBgmRoot(int32_t root)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return root == 0 || root == 1 ? State().roots[root] : BgmRoot{};
}

const ModuleExport kBgmPlayerExports[] = {
    {"XAudio2LibInit", AsModuleProc<BgmLibInitProc>(&LibInit)},
    {"SetRootPath", AsModuleProc<BgmSetRootPathProc>(&SetRootPath)},
    {"CreateSoundPlayer", AsModuleProc<BgmCreatePlayerProc>(&CreateSoundPlayer)},
    {"CreateSoundPlayerChain", AsModuleProc<BgmCreatePlayerChainProc>(&CreateSoundPlayerChain)},
    {"CommitChanges", AsModuleProc<BgmCommitChangesProc>(&CommitChanges)},
    {"XAudio2LibEnd", AsModuleProc<BgmLibEndProc>(&LibEnd)},
};
const size_t kBgmPlayerExportCount = sizeof kBgmPlayerExports / sizeof *kBgmPlayerExports;

}  // namespace plat
