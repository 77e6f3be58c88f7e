// The file system as the music library's byte source: music players made
// from Ogg files in an archive or loose, through the engine's reader.
#include "engine/file/KestaFile.h"
#include "engine/file/KestaPackWriter.h"
#include "engine/sound/KestaFileSource.h"
#include "engine/sound/KestaSound.h"
#include "platform/AudioMixer.h"
#include "platform/BgmPlayerLibrary.h"
#include "platform/PlatModule.h"
#include "tests/engine/file/FileSystemTest.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using audiotest::Bytes;

// Loads the player library as a module and calls it through its exported functions, so the players
// read their music through the engine's file system.
class MusicFromFilesTest : public filetest::FileSystemTest {
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        // Connects the library to the engine before the module is loaded and any player is made.
        KestaSound::ConnectMusicLibrary();
        m_library = plat::LoadModule(".\\BGMPlayer2.dll");
        ASSERT_NE(m_library, nullptr);
        ASSERT_TRUE(plat::FindModuleProcAs<plat::BgmLibInitProc>(m_library, "XAudio2LibInit")());
        m_create = plat::FindModuleProcAs<plat::BgmCreatePlayerProc>(m_library, "CreateSoundPlayer");
    }
    void TearDown() override
    {
        // The library is shut down while its module is still loaded, because the function doing it
        // lives there; the engine and the file system follow.
        plat::FindModuleProcAs<plat::BgmLibEndProc>(m_library, "XAudio2LibEnd")();
        plat::FreeModule(m_library);
        KestaSound::Reset();
        FileSystemTest::TearDown();
    }

    std::vector<int16_t> Mix(uint32_t frames) { return m_sink.Mix(frames); }

    audiotest::CaptureSink m_sink;
    plat::Module* m_library = nullptr;
    plat::BgmCreatePlayerProc m_create = nullptr;
};

TEST_F(MusicFromFilesTest, ReaderStaysInsideItsMember)
{
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(KestaFile::BuildPack({{"a.bin", Bytes{1, 2, 3, 4, 5}}, {"b.bin", Bytes(100, 9)}}, &pack, &error));
    filetest::WriteFile(P("data.bin"), pack);
    ASSERT_TRUE(KestaFile::SetPackFile(1, "data", "data.bin"));
    EXPECT_EQ(KestaSound::OpenFileSource("missing.bin"), nullptr);
    // Finds a.bin although the case differs.
    auto src = KestaSound::OpenFileSource("A.BIN");
    ASSERT_NE(src, nullptr);
    uint8_t buf[16] = {};
    EXPECT_EQ(src->Read(buf, sizeof buf), 5u);
    EXPECT_EQ(buf[4], 5);
    // At the end of the member a read gives 0 and does not run on into the bytes of b.bin.
    EXPECT_EQ(src->Read(buf, sizeof buf), 0u);
    EXPECT_FALSE(src->Seek(1, SEEK_END));
    // The end is 5, so -2 leads to 3. From there -4 would lead to -1 and is refused, as was 6, one
    // past the end. The final call fails on its origin, 9, which is none of the three SEEK values.
    EXPECT_TRUE(src->Seek(-2, SEEK_END));
    EXPECT_EQ(src->Tell(), 3);
    EXPECT_FALSE(src->Seek(-4, SEEK_CUR));
    EXPECT_TRUE(src->Seek(1, SEEK_SET));
    EXPECT_EQ(src->Read(buf, 2), 2u);
    EXPECT_EQ(buf[0], 2);
    EXPECT_FALSE(src->Seek(0, 9));
}

TEST_F(MusicFromFilesTest, PlayersFromAnArchiveAndFromLooseFiles)
{
    const Bytes title = audiotest::OggVorbis(2, 44100, audiotest::Square(2500, 2, 150, 7000));
    const Bytes over = audiotest::OggVorbis(1, 44100, audiotest::Square(1200, 1, 90, 6000));
    std::vector<int16_t> titleSamples, overSamples;
    ASSERT_TRUE(plat::DecodeOgg(title.data(), title.size(), nullptr, nullptr, &titleSamples));
    ASSERT_TRUE(plat::DecodeOgg(over.data(), over.size(), nullptr, nullptr, &overSamples));
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(KestaFile::BuildPack({{"BGM/title.ogg", title}}, &pack, &error));
    filetest::WriteFile(P("data.bin"), pack);
    // The loose file lies in the folder "data", which SetPackFile pairs with data.bin, so its name
    // leaves that folder out, just as for the archive member.
    filetest::WriteFile(P("data/BGM/gameover.ogg"), over);
    KestaFile::SetPackFile(0, "data2", "data2.bin");
    KestaFile::SetPackFile(1, "data", "data.bin");

    plat::BgmPlayer* looping = m_create("BGM/title.ogg", 1);
    looping->PlayLoop(0);
    std::vector<int16_t> expected = titleSamples;
    // The tune has 2500 stereo frames, so mixing 3000 takes 500 more from its start, which is 1000
    // samples over two channels.
    expected.insert(expected.end(), titleSamples.begin(), titleSamples.begin() + 1000);
    EXPECT_EQ(Mix(3000), expected) << "the archive member loops from its first frame";
    looping->SetVolume(0.0f, 0);
    EXPECT_EQ(audiotest::PeakOf(Mix(200)), 0) << "at once";
    looping->Release();

    plat::BgmPlayer* once = m_create("BGM/gameover.ogg", 1);
    once->PlayOnce(0);
    const std::vector<int16_t> left = audiotest::Channel(Mix(1500), 0);
    // The mono tune lasts 1200 frames; the remaining 300 must be silent, as it plays once.
    EXPECT_EQ(std::vector<int16_t>(left.begin(), left.begin() + 1200), overSamples);
    EXPECT_EQ(audiotest::PeakOf(std::vector<int16_t>(left.begin() + 1200, left.end())), 0);
    delete once;

    // A name without a file still gives a player whose calls can be made, and it stays silent.
    plat::BgmPlayer* none = m_create("none", 1);
    none->PlayLoop(0);
    EXPECT_EQ(audiotest::PeakOf(Mix(500)), 0);
    none->Release();
    EXPECT_EQ(plat::AudioMixer::StartedCount(), 0u);
}

}  // namespace
