/*
 * The music library is driven through its exported procedures, looked up by name as a client of a
 * DLL would do it. Ogg files come from a map in memory through a replaced file opener, and sound
 * leaves through the capture sink, so each mix can be compared with what the file decodes to. A
 * recorder logs the library's calls for the last test. The fixture opens the mixer first, then
 * sets recorder and opener, then starts the library, and takes them down in the opposite order.
 */
#include "platform/AudioRecord.h"
#include "platform/BgmPlayerLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace {

using audiotest::Bytes;
using namespace plat;

// The opener is installed as a plain function and carries no state of its own, so the files sit in
// one shared map. Each test's set-up empties it.
std::map<std::string, Bytes>& Files()
{
    static std::map<std::string, Bytes> files;
    return files;
}

// A path that is not in the map gives a null source, which stands for a missing file.
std::unique_ptr<ByteSource> OpenFromMap(const char* path)
{
    const auto it = Files().find(path);
    return it == Files().end() ? nullptr : MemoryByteSource(it->second);
}

// Members are initialised in the order they are declared, so the module has to stay first: the
// lookups below use it.
struct BgmLibrary {
    Module* module = LoadModule(".\\BGMPlayer2.dll");
    BgmLibInitProc init = FindModuleProcAs<BgmLibInitProc>(module, "XAudio2LibInit");
    BgmSetRootPathProc setRootPath = FindModuleProcAs<BgmSetRootPathProc>(module, "SetRootPath");
    BgmCreatePlayerProc create = FindModuleProcAs<BgmCreatePlayerProc>(module, "CreateSoundPlayer");
    BgmCreatePlayerChainProc createChain = FindModuleProcAs<BgmCreatePlayerChainProc>(module, "CreateSoundPlayerChain");
    BgmCommitChangesProc commit = FindModuleProcAs<BgmCommitChangesProc>(module, "CommitChanges");
    BgmLibEndProc end = FindModuleProcAs<BgmLibEndProc>(module, "XAudio2LibEnd");

    ~BgmLibrary() { FreeModule(module); }
};

class BgmTest : public audiotest::CaptureTest {
protected:
    // The recorder is in place before the library starts, which makes the start itself the first
    // recorded call.
    void SetUp() override
    {
        CaptureTest::SetUp();
        SetAudioRecorder(&m_record);
        SetMusicFileOpener(&OpenFromMap);
        Files().clear();
        ASSERT_NE(m_lib.module, nullptr);
        ASSERT_TRUE(m_lib.init());
    }
    // The library ends while the mixer is still open. Its module is freed later, when the fixture
    // object is destroyed.
    void TearDown() override
    {
        m_lib.end();
        SetMusicFileOpener(nullptr);
        SetAudioRecorder(nullptr);
        CaptureTest::TearDown();
    }

    // Adds an Ogg file and returns what it decodes to.
    std::vector<int16_t> AddOgg(const std::string& path, uint16_t channels, uint32_t rate, uint32_t frames)
    {
        // Vorbis is lossy, so the square wave does not come back exactly. Tests therefore compare
        // against the decoded samples returned here and not against the input.
        Files()[path] = audiotest::OggVorbis(channels, rate, audiotest::Square(frames, channels, 147, 9000));
        std::vector<int16_t> decoded;
        EXPECT_TRUE(DecodeOgg(Files()[path].data(), Files()[path].size(), nullptr, nullptr, &decoded));
        return decoded;
    }

    BgmLibrary m_lib;
    AudioRecord m_record;
};

// The count is in single values, not frames: 1000 of them are 500 stereo frames. The second vector
// must hold at least that many.
std::vector<int16_t> Concat(std::vector<int16_t> a, const std::vector<int16_t>& b, size_t bSamples)
{
    a.insert(a.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(bSamples));
    return a;
}

TEST_F(BgmTest, EveryExportAndTheRoots)
{
    for (const char* name :
         {"XAudio2LibInit", "SetRootPath", "CreateSoundPlayer", "CreateSoundPlayerChain", "CommitChanges", "XAudio2LibEnd"})
        EXPECT_NE(FindModuleProc(m_lib.module, name), nullptr) << name;
    m_lib.setRootPath(0, "data2", "data2.bin");
    m_lib.setRootPath(1, "data", "data.bin");
    m_lib.setRootPath(7, "x", "y.bin");  // no such root: kept nowhere
    EXPECT_EQ(GetBgmRoot(0).folder, "data2");
    EXPECT_EQ(GetBgmRoot(0).archive, "data2.bin");
    EXPECT_EQ(GetBgmRoot(1).archive, "data.bin");
    // An index without a root reads back as an empty entry instead of failing.
    EXPECT_EQ(GetBgmRoot(7).folder, "");
    EXPECT_EQ(m_lib.createChain(nullptr, 0, 1), nullptr);
    EXPECT_EQ(m_lib.commit(0), 0);
}

TEST_F(BgmTest, LoopsWithoutASeamAndPlaysOnceToSilence)
{
    const std::vector<int16_t> track = AddOgg("BGM/loop.ogg", 2, 44100, 3000);
    ASSERT_EQ(track.size(), 6000u);
    BgmPlayer* player = m_lib.create("BGM/loop.ogg", 1);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(audiotest::PeakOf(Mix(100)), 0) << "silent until played";
    player->PlayLoop(0);
    // 3500 frames are 7000 values: the 6000 of the track, then its first 1000 again, with no gap
    // at the seam.
    EXPECT_EQ(Mix(3500), Concat(track, track, 1000)) << "the loop starts again at the first frame";
    player->Stop(0);
    EXPECT_EQ(audiotest::PeakOf(Mix(500)), 0);
    player->PlayOnce(0);
    const std::vector<int16_t> once = Mix(3500);
    EXPECT_EQ(once, Concat(track, std::vector<int16_t>(1000, 0), 1000)) << "stop rewound; once ends in silence";
    // The voice left the mixer by itself when the track ran out; nobody stopped it.
    EXPECT_EQ(AudioMixer::StartedCount(), 0u);
    player->PlayOnce(0);
    EXPECT_EQ(Mix(10), std::vector<int16_t>(track.begin(), track.begin() + 20)) << "played again from the start";
    // Released while still playing, so the release has to take the voice out of the mixer as well.
    player->Release();
    EXPECT_EQ(AudioMixer::StartedCount(), 0u);
}

TEST_F(BgmTest, VolumeTakesEffectAtOnce)
{
    const std::vector<int16_t> track = AddOgg("BGM/v.ogg", 1, 44100, 4000);
    BgmPlayer* player = m_lib.create("BGM/v.ogg", 1);
    player->SetVolume(0.5f, 0);
    player->PlayLoop(0);
    // Half volume is a gain of 16384 out of 32768, applied as a multiplication and a shift by 15.
    const std::vector<int16_t> half = audiotest::Channel(Mix(100), 0);
    for (size_t i = 0; i < half.size(); ++i)
        ASSERT_EQ(half[i], (track[i] * 16384) >> 15) << i;
    // Volumes are clamped to 0 through 1, and a NaN counts as silence. A quarter gives 32768 / 4 =
    // 8192.
    const struct {
        float volume;
        int32_t gain;
    } cases[] = {{1.0f, 32768}, {0.0f, 0}, {2.0f, 32768}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {0.25f, 8192}};
    // The first 100 frames are already played. The position moves on by 50 for each case, also
    // while the volume is zero, so muting does not pause the track.
    size_t at = 100;
    for (const auto& c : cases) {
        player->SetVolume(c.volume, 0);
        const std::vector<int16_t> left = audiotest::Channel(Mix(50), 0);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(left[i], (track[at + i] * c.gain) >> 15) << c.volume << " " << i;
        at += 50;
    }
    delete player;
}

TEST_F(BgmTest, NoneMissingAndDamagedFilesGiveSilentPlayers)
{
    // Bytes that are no Ogg stream, for the case where the file opens but cannot be decoded.
    Files()["BGM/bad.ogg"] = Bytes(3000, 0x33);
    for (const char* path : {"none", "BGM/missing.ogg", "BGM/bad.ogg"}) {
        // Only the creation is captured, so the text compared is exactly what creating the player
        // printed.
        testing::internal::CaptureStdout();
        BgmPlayer* player = m_lib.create(path, 1);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(player, nullptr) << path;
        // Files that play as silence are named; "none" is silence by intent.
        EXPECT_EQ(out, std::string(path) == "none" ? "" : u8"【 ! BgmPlayer Failed】 filename: " + std::string(path) + "\n");
        player->PlayLoop(0);
        // Playing such a player starts no voice at all, so the silence costs the mixer nothing.
        EXPECT_EQ(AudioMixer::StartedCount(), 0u) << path;
        EXPECT_EQ(audiotest::PeakOf(Mix(200)), 0) << path;
        player->Stop(0);
        player->Release();
    }
    BgmPlayer* nameless = m_lib.create(nullptr, 1);
    ASSERT_NE(nameless, nullptr);
    nameless->Release();
}

TEST_F(BgmTest, OtherRatesAreResampled)
{
    AddOgg("BGM/low.ogg", 1, 22050, 1000);
    BgmPlayer* player = m_lib.create("BGM/low.ogg", 1);
    player->PlayOnce(0);
    // Slightly longer than the 2000 frames the track should last, so that its end falls inside
    // this mix.
    Mix(2100);
    EXPECT_EQ(AudioMixer::StartedCount(), 0u);
    // There was only one mix in this test, so an index here is also the frame's number since
    // playback began.
    const std::vector<int16_t> left = audiotest::Channel(Captured(), 0);
    size_t last = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0)
            last = i;
    EXPECT_GT(last, 1900u) << "1000 frames at 22,050 Hz last 2000 mixed frames";
    EXPECT_LT(last, 2000u);
    player->Release();
}

TEST_F(BgmTest, EndSilencesAndEveryCallIsRecorded)
{
    AddOgg("BGM/a.ogg", 2, 44100, 2000);
    m_lib.setRootPath(0, "data2", "data2.bin");
    BgmPlayer* player = m_lib.create("BGM/a.ogg", 1);
    player->SetVolume(0.75f, 0);
    player->PlayLoop(0);
    EXPECT_GT(audiotest::PeakOf(Mix(100)), 0);
    // Ends the library while the player is still looping; the player object stays valid and must
    // be deleted afterwards.
    m_lib.end();
    EXPECT_EQ(AudioMixer::StartedCount(), 0u);
    player->PlayLoop(0);
    EXPECT_EQ(AudioMixer::StartedCount(), 0u) << "nothing sounds after the end";
    delete player;

    // The play call after the end is recorded although it makes no sound, and deleting the player
    // is logged as well.
    const std::vector<std::string> calls = {"XAudio2LibInit", "SetRootPath", "CreateSoundPlayer", "SetVolume",
                                            "PlayLoop",       "XAudio2LibEnd", "PlayLoop",        "Delete"};
    ASSERT_EQ(m_record.music.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(m_record.music[i].call, calls[i]) << i;
    EXPECT_EQ(m_record.music[0].number, 1) << "the start succeeded";
    EXPECT_EQ(m_record.music[1].text, "data2");
    EXPECT_EQ(m_record.music[1].text2, "data2.bin");
    EXPECT_EQ(m_record.music[2].text, "BGM/a.ogg");
    EXPECT_EQ(m_record.music[2].number, 1);
    // The serial number ties later calls to the player they were made on; 0 is not given to a
    // created player.
    const uint32_t serial = m_record.music[2].player;
    EXPECT_GT(serial, 0u);
    EXPECT_EQ(m_record.music[3].player, serial);
    EXPECT_FLOAT_EQ(m_record.music[3].value, 0.75f);
    EXPECT_EQ(m_record.music[7].player, serial);
    // The fixture ends the library once more, so it is started again here. This comes after the
    // comparison because it would add a ninth entry to the record.
    ASSERT_TRUE(m_lib.init());  // for the fixture's end
}

}  // namespace
