// The harness's sound: a small game that plays a sound effect and a music
// track, captured 735 sample frames a frame, with its calls recorded.
#include "tests/harness/Harness.h"

#include "engine/core/Kesta.h"
#include "engine/sound/KestaSound.h"
#include "platform/BgmPlayerLibrary.h"
#include "platform/PlatModule.h"
#include "tests/engine/file/FileTestUtil.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Absolute paths: the file system finds them as bare paths.
std::string g_wave;
// SetUp fills both paths before a harness boots, because the game's hooks are plain function
// pointers and can't reach the fixture's members.
std::string g_music;

bool SoundGameInit()
{
    Kesta::SetScreenInfo(64, 64, true);
    Kesta::SetFrameRate(60);
    Kesta::SetUseOption(Kesta::USE_SOUND);
    KestaSound::SetDllPath(".");
    KestaSound::SetMaxCount(200);
    return true;
}

// Plays the sound effect on frame 3 and starts the music looping on frame 5
// at half volume.
void SoundGameMain()
{
    // Nothing below has been created yet when the start fails, so returning here leaves nothing to
    // release.
    if (!Kesta::Start())
        return;
    const uint32_t effect = KestaSound::CreateFromFile(g_wave.c_str(), 1, true, true, 1);
    plat::Module* music = plat::LoadModule(".\\BGMPlayer2.dll");
    plat::FindModuleProcAs<plat::BgmLibInitProc>(music, "XAudio2LibInit")();
    auto setRoot = plat::FindModuleProcAs<plat::BgmSetRootPathProc>(music, "SetRootPath");
    setRoot(0, "data2", "data2.bin");
    setRoot(1, "data", "data.bin");
    plat::BgmPlayer* track = nullptr;
    // Frames count from 1, so the body with frame 3 runs after the third pump has returned true.
    // The boot already takes the first pump.
    for (int frame = 1; Kesta::MainLoop(false); ++frame) {
        if (frame == 3)
            KestaSound::Play(effect);
        if (frame == 5) {
            // The track is created only on frame 5, so a run that ends earlier reaches the delete
            // with a null pointer, which does nothing.
            track = plat::FindModuleProcAs<plat::BgmCreatePlayerProc>(music, "CreateSoundPlayer")(g_music.c_str(), 1);
            track->SetVolume(0.5f, 0);
            track->PlayLoop(0);
        }
    }
    // The order matters: the player goes first, then the library it came from is ended, and the
    // module is freed last, after its end procedure has been looked up and called.
    delete track;
    plat::FindModuleProcAs<plat::BgmLibEndProc>(music, "XAudio2LibEnd")();
    plat::FreeModule(music);
}

const KestaGameHooks kSoundGame{&SoundGameInit, &SoundGameMain};

class HarnessAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = filetest::MakeTempDir();
        g_wave = m_dir + "/tone.wav";
        g_music = m_dir + "/loop.ogg";
        // One channel of 3000 frames peaking at 10000. At 735 frames a block the effect lasts a
        // little over four blocks, which the block numbers in the tests depend on.
        filetest::WriteFile(g_wave, audiotest::PcmWave(1, 44100, 16, audiotest::Square(3000, 1, 60, 10000)));
        filetest::WriteFile(g_music, audiotest::OggVorbis(2, 44100, audiotest::Square(4000, 2, 200, 8000)));
    }
    void TearDown() override { filetest::RemoveTree(m_dir); }

    // Boots, runs `frames` frames and returns the capture.
    std::vector<int16_t> Run(harness::Harness& h, int frames)
    {
        // EXPECT is used because gtest's ASSERT macros return without a value and can't be used in
        // a function that returns one. The samples are copied before Finish, so the capture covers
        // the boot and the steps only.
        EXPECT_TRUE(h.Boot());
        EXPECT_TRUE(h.Step(frames));
        std::vector<int16_t> audio = h.AudioSamples();
        EXPECT_EQ(h.Finish(), 0);
        return audio;
    }

    std::string m_dir;
};

// Cuts out the stereo samples of one frame pump, counted from 0. The capture must hold at least
// (frame + 1) * 1470 samples, as nothing is checked here.
std::vector<int16_t> Block(const std::vector<int16_t>& audio, size_t frame)
{
    // 44100 sample frames a second over 60 game frames a second gives 735, each with a left and a
    // right sample.
    const size_t n = 2 * 735;
    return std::vector<int16_t>(audio.begin() + static_cast<std::ptrdiff_t>(frame * n),
                                audio.begin() + static_cast<std::ptrdiff_t>((frame + 1) * n));
}

TEST_F(HarnessAudioTest, EveryFrameMixes735FramesAndCapturesRepeat)
{
    harness::Harness h(kSoundGame);
    const std::vector<int16_t> audio = Run(h, 8);
    ASSERT_EQ(audio.size(), 9u * 735 * 2) << "one block per frame pump: 1 at the boot, 8 stepped";
    // Block k is mixed at the pump of frame k + 1, after frame k ran.
    EXPECT_EQ(audiotest::PeakOf(Block(audio, 0)), 0);
    EXPECT_EQ(audiotest::PeakOf(Block(audio, 2)), 0) << "the effect plays on frame 3";
    // The first block with the effect reaches the wave's full peak, so a mono sound at its
    // starting volume is captured without loss of level.
    EXPECT_EQ(audiotest::PeakOf(Block(audio, 3)), 10000);

    harness::Harness again(kSoundGame);
    EXPECT_EQ(Run(again, 8), audio) << "byte for byte";
}

TEST_F(HarnessAudioTest, SoundAndMusicCallsAreRecorded)
{
    harness::Harness h(kSoundGame);
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(8));
    ASSERT_EQ(h.SoundCalls().size(), 1u);
    EXPECT_EQ(h.SoundCalls()[0].op, plat::SoundCall::Play);
    EXPECT_EQ(h.SoundCalls()[0].slot, 0u);
    EXPECT_EQ(h.SoundCalls()[0].file, g_wave);
    EXPECT_FLOAT_EQ(h.SoundCalls()[0].volume, 100.0f);
    const std::vector<std::string> calls = {"XAudio2LibInit", "SetRootPath", "SetRootPath", "CreateSoundPlayer",
                                            "SetVolume", "PlayLoop"};
    ASSERT_EQ(h.MusicCalls().size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(h.MusicCalls()[i].call, calls[i]) << i;
    EXPECT_EQ(h.MusicCalls()[3].text, g_music);
    // The effect starts at block 3, which is sample frame 2205, and ends at 5205, inside block 7
    // (5145 to 5879). Block 8 starts at 5880 and holds only music.
    const std::vector<int16_t> music = Block(h.AudioSamples(), 8);  // after the effect's 3000 frames
    // Half of the track's 8000 peak is 4000. The wide bounds allow for Vorbis being lossy, yet
    // still fail for silence or for full volume.
    EXPECT_GT(audiotest::PeakOf(music), 2000) << "the track sounds at half volume";
    EXPECT_LT(audiotest::PeakOf(music), 6000);
    // Clearing in mid run empties the samples and the call record but leaves the capture attached,
    // so the next step adds exactly one block.
    h.ClearAudio();
    EXPECT_TRUE(h.AudioSamples().empty());
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(h.AudioSamples().size(), 735u * 2);
    EXPECT_EQ(h.Finish(), 0);
    // Finish lets the game's main function run its clean-up, so the library's end is the last call
    // recorded, and the record can still be read afterwards.
    EXPECT_EQ(h.MusicCalls().back().call, "XAudio2LibEnd");
}

}  // namespace
