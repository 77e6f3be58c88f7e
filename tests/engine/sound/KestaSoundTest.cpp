/*
 * Follows sounds from a wave file through a slot of the engine to the mixed samples, which are
 * compared with the tone the file was made from. A slot plays on one of two paths, through a
 * buffer for each copy or through an instance of the Ovika library, and Start picks the path by
 * showing or hiding that module. The log and a call recorder, set up by the fixture, show what the
 * samples cannot. The engine's state is static, so a test that starts it again has to call Reset
 * first.
 */
#include "engine/sound/KestaSound.h"

#include "engine/core/KestaLog.h"
#include "engine/file/KestaPackWriter.h"
#include "platform/AudioMixer.h"
#include "platform/AudioRecord.h"
#include "platform/AudioWave.h"
#include "platform/OvikaLibrary.h"
#include "platform/PlatModule.h"
#include "platform/SoundDevice.h"
#include "tests/engine/file/FileSystemTest.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

using audiotest::Bytes;

constexpr uint32_t kNone = KESTA_SOUND_NONE;

const std::vector<int16_t> kTone = audiotest::Square(2000, 1, 40, 12000);
// Built from kTone, so it must stay below it: objects at this level are initialised in the order
// they are defined.
const Bytes kWave = audiotest::PcmWave(1, 44100, 16, kTone);

class KestaSoundTest : public filetest::FileSystemTest {
protected:
    // The base class comes first because P() builds paths in the folder it provides.
    void SetUp() override
    {
        FileSystemTest::SetUp();
        KestaLog::SetFileName(P("log.html"));
        KestaLog::Open();
        plat::SetAudioRecorder(&m_record);
    }
    void TearDown() override
    {
        // Shuts the engine down while the log and the recorder are still in place. The recorder is
        // a member of this fixture, so it has to be detached before the fixture goes.
        KestaSound::Reset();
        EXPECT_FALSE(plat::AudioMixer::IsOpen()) << "the shutdown closes the mixer";
        plat::ResetModuleOverrides();
        plat::SetAudioRecorder(nullptr);
        KestaLog::Reset();
        FileSystemTest::TearDown();
    }

    // The library is loaded by Initialize, so the module must be hidden or shown before it. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void Start(uint32_t slots, bool library = true)
    {
        plat::HideModule("Ovika.dll", !library);
        KestaSound::SetMaxCount(slots);
        ASSERT_TRUE(KestaSound::Initialize());
    }
    void Write(const std::string& rel, const Bytes& bytes) { filetest::WriteFile(P(rel), bytes); }
    std::string Log() const { return testfiles::ReadWholeFile(m_dir + "/log.html"); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    std::vector<int16_t> Mix(uint32_t frames) { return m_sink.Mix(frames); }
    static uint32_t Create(const char* path, bool library = true, uint32_t copies = 1)
    {
        return KestaSound::CreateFromFile(path, 1, library, true, copies);
    }
    static int32_t Attenuation(uint32_t slot, uint32_t copy = 0)
    {
        // Attenuations run from -10000 to 0, so a leftover 1 would show that GetVolume wrote
        // nothing. Only slots on the buffer path have buffers to ask.
        int32_t v = 1;
        EXPECT_EQ(KestaSound::GetSlot(slot)->buffers[copy]->GetVolume(&v), plat::RESULT_OK);
        return v;
    }

    audiotest::CaptureSink m_sink;
    plat::AudioRecord m_record;
};

// One separator at the end, of either kind, is replaced by a single backslash: "./" loses its
// slash, while a folder ending in two backslashes keeps both. Slashes inside the folder stay as
// they are.
TEST(KestaSoundConfig, DllPath)
{
    const struct {
        const char* folder;
        const char* path;
    } cases[] = {
        {".", ".\\Ovika.dll"},           {".\\", ".\\Ovika.dll"},        {"./", ".\\Ovika.dll"},
        {"lib\\\\", "lib\\\\Ovika.dll"}, {"", "\\Ovika.dll"},            {"a/b", "a/b\\Ovika.dll"},
        // The trail byte of 表 is 0x5C: it stays part of its character.
        {"音\\表", "音\\表\\Ovika.dll"},
    };
    for (const auto& c : cases) {
        KestaSound::SetDllPath(c.folder);
        EXPECT_STREQ(KestaSound::GetDllPath(), c.path) << c.folder;
    }
    // The name adds 10 characters with its backslash, so 250 would make 260 and 249 makes 259. The
    // longest path is thus 259 characters, which leaves room for the terminator in 260 bytes.
    const std::string tooLong(250, 'x');
    KestaSound::SetDllPath(tooLong.c_str());
    // Still the path from the last row of the table, which the refused call must not disturb.
    EXPECT_STREQ(KestaSound::GetDllPath(), "音\\表\\Ovika.dll") << "a path that does not fit changes nothing";
    KestaSound::SetDllPath(std::string(249, 'y').c_str());
    EXPECT_EQ(std::strlen(KestaSound::GetDllPath()), 259u);
    KestaSound::Reset();
    EXPECT_STREQ(KestaSound::GetDllPath(), ".\\Ovika.dll");
}

TEST_F(KestaSoundTest, StartLogsTheDeviceAndLoadsTheLibrary)
{
    Start(0);
    EXPECT_EQ(KestaSound::GetSlotCount(), 64u) << "0 slots means 64";
    EXPECT_EQ(plat::ModuleLoadCount("Ovika.dll"), 1);
    for (const char* line : {"KestaSoundクラスの初期化", "サウンド用メモリ確保", "　■ DirectSound8オブジェクトを生成",
                             "　■ DirectSoundオブジェクトを取得", "　■ DirectSoundオブジェクトを初期化",
                             "　■ 協調レベルを 優先レベル に設定", "　■ メモリのコンパクションを実行",
                             "　■ プライマリサウンドバッファを生成", "　■ DirectSoundデバイスの性能をチェック",
                             "　　・１６ビット サンプリングのプライマリ バッファをサポートする",
                             "　　・ステレオのプライマリ バッファをサポートする",
                             "　　　最小サンプリング レート [0.100KHz]", "　　　最大サンプリング レート [200.000KHz]",
                             "　　　最大ハードウェアミキシング可能数 [0] ",
                             "　　　ソフトウェアミキシングの必要なプロセッサ時間 [0%] "})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_FALSE(Logged("Microsoftでテストされ")) << "flags that are clear are not listed";
    // The second start must not load the library again, as one Finalize has to bring the load
    // count back to 0.
    EXPECT_TRUE(KestaSound::Initialize()) << "a second start changes nothing";
    KestaSound::Finalize();
    EXPECT_TRUE(Logged("KestaSoundクラスの解放"));
    EXPECT_EQ(plat::ModuleLoadCount("Ovika.dll"), 0);
    EXPECT_EQ(KestaSound::GetSlotCount(), 0u);
}

// An instance is made only if the library is complete and the caller asks for it; a module lacking
// one needed function counts as absent. The other cases fall back to a buffer, and the mixed
// samples must be the same either way.
TEST_F(KestaSoundTest, EachPathMakesItsKindOfSound)
{
    Write("data/SE/a.wav", kWave);
    KestaFile::SetPackFile(1, "data", "data.bin");
    const struct {
        const char* name;
        bool libraryThere, missingExport, useLibrary;
        bool instance;
    } cases[] = {
        {"library and the game's flags", true, false, true, true},
        {"library present, not asked for", true, false, false, false},
        {"no library", false, false, true, false},
        {"library without one export", true, true, true, false},
    };
    for (const auto& c : cases) {
        // Has to precede Start, which looks up the library's functions.
        plat::HideModuleExport("Ovika.dll", "Ovika_CreateInstanceFromMemory", c.missingExport);
        Start(8, c.libraryThere);
        EXPECT_EQ(KestaSound::IsOvikaPresent(), c.libraryThere && !c.missingExport) << c.name;
        const uint32_t slot = Create("SE/a.wav", c.useLibrary);
        ASSERT_EQ(slot, 0u) << c.name;
        const KestaSoundSlot* s = KestaSound::GetSlot(slot);
        EXPECT_EQ(s->instance != nullptr, c.instance) << c.name;
        EXPECT_EQ(s->buffers[0] != nullptr, !c.instance) << c.name;
        EXPECT_EQ(s->file, nullptr) << c.name << ": the file is closed after the creation";
        KestaSound::Play(slot);
        // The tone is mono, so the same samples are expected on the left and the right.
        EXPECT_EQ(Mix(100), audiotest::BothSides(std::vector<int16_t>(kTone.begin(), kTone.begin() + 100))) << c.name;
        KestaSound::Reset();
        plat::ResetModuleOverrides();
    }
    EXPECT_TRUE(Logged("KestaSound::CreateFromFile</FONT></B> : SE/a.wav : [ No.0 ] : "));
    EXPECT_TRUE(Logged("Success!"));
}

TEST_F(KestaSoundTest, SlotsRunOutAndTheLowestFreeIsReused)
{
    Write("a.wav", kWave);
    Start(200);
    for (uint32_t i = 0; i < 200; ++i)
        ASSERT_EQ(Create("a.wav"), i);
    EXPECT_FALSE(Logged("空きサウンドが見つかりませんでした"));
    EXPECT_EQ(Create("a.wav"), kNone) << "the 201st";
    EXPECT_TRUE(Logged("空きサウンドが見つかりませんでした"));
    // Slot 150 is freed before 7, yet 7 is handed out first: the lowest free number counts, not
    // the order of release.
    EXPECT_TRUE(KestaSound::Release(150));
    EXPECT_TRUE(KestaSound::Release(7));
    EXPECT_TRUE(Logged("KestaSound::Release</FONT></B> : [ No.7 ]"));
    EXPECT_FALSE(KestaSound::Release(7)) << "already free";
    EXPECT_EQ(Create("a.wav"), 7u);
    EXPECT_EQ(Create("a.wav"), 150u);
    EXPECT_EQ(Create("a.wav"), kNone);
    KestaSound::Finalize();
    EXPECT_TRUE(Logged("Sound Destroy [ No.0 ]"));
    EXPECT_TRUE(Logged("Sound Destroy [ No.199 ]"));
}

// The curve is -(100 - volume) squared, in hundredths of a decibel: 95 gives -25, 50 gives -2500
// and 1 gives -9801. Volumes are first held to 0 to 100, 99.9 gives -0.01 and is cut to 0, and NaN
// counts as silence.
TEST_F(KestaSoundTest, VolumeCurveOnABufferSlot)
{
    Write("a.wav", kWave);
    Start(4, false);
    const uint32_t slot = Create("a.wav");
    EXPECT_EQ(Attenuation(slot), 0) << "full volume at first";
    const struct {
        float volume;
        int32_t attenuation;
    } cases[] = {{100, 0},    {95, -25}, {50, -2500}, {0, -10000}, {-5, -10000}, {150, 0},
                 {99.9f, 0},  {1, -9801}, {std::numeric_limits<float>::quiet_NaN(), -10000}};
    for (const auto& c : cases) {
        KestaSound::SetVolume(slot, c.volume);
        EXPECT_EQ(Attenuation(slot), c.attenuation) << c.volume;
        EXPECT_EQ(KestaSound::VolumeToAttenuation(c.volume), c.attenuation) << c.volume;
    }
}

TEST_F(KestaSoundTest, CopiesShareOneSoundAndSoundTogether)
{
    Write("a.wav", kWave);
    Start(4, false);
    const uint32_t three = Create("a.wav", true, 3);
    const KestaSoundSlot* s = KestaSound::GetSlot(three);
    EXPECT_EQ(s->copyCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_NE(s->buffers[i], nullptr) << i;
    EXPECT_EQ(s->buffers[3], nullptr);
    KestaSound::Play(three, 0);
    KestaSound::Play(three, 2);
    // Copies are numbered from 0, so 3 is one too many for three copies and must add nothing to
    // the mix.
    KestaSound::Play(three, 3);  // no such copy
    const std::vector<int16_t> out = audiotest::Channel(Mix(10), 0);
    // Copies 0 and 2 started together, so each sample is the sum of two equal ones.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], 2 * kTone[i]) << i;
    KestaSound::SetVolume(three, 50, 1);
    EXPECT_EQ(Attenuation(three, 1), -2500);
    EXPECT_EQ(Attenuation(three, 0), 0) << "each copy has its own volume";
    const uint32_t many = Create("a.wav", true, 40);
    // A request above 32 copies is cut to 32 and still succeeds.
    EXPECT_EQ(KestaSound::GetSlot(many)->copyCount, 32u);
    EXPECT_NE(KestaSound::GetSlot(many)->buffers[31], nullptr);
}

TEST_F(KestaSoundTest, StopRewindsAndPlayGoesOnWhereItStands)
{
    Write("a.wav", kWave);
    for (bool library : {false, true}) {
        Start(4, library);
        const uint32_t slot = Create("a.wav");
        KestaSound::Play(slot);
        Mix(300);
        // The one place where the paths differ: a buffer already playing goes on with sample 300,
        // while a library instance begins again at sample 0. The check needs those two samples to
        // differ.
        KestaSound::Play(slot);  // again while sounding
        const std::vector<int16_t> again = audiotest::Channel(Mix(1), 0);
        // A buffer plays on; the library starts its instance again.
        EXPECT_EQ(again[0], library ? kTone[0] : kTone[300]) << library;
        KestaSound::Stop(slot);
        EXPECT_EQ(audiotest::PeakOf(Mix(50)), 0);
        KestaSound::Play(slot);
        EXPECT_EQ(audiotest::Channel(Mix(1), 0)[0], kTone[0]) << library << ": stop rewinds";
        KestaSound::Reset();
    }
}

// A WAVE whose chunks the parse must walk with care, straight from a loose
// file and from a member of an uncompressed archive, on both paths.
TEST_F(KestaSoundTest, WavesLoadFromFilesAndArchiveMembers)
{
    // The LIST chunk has an odd length of 13, and RIFF pads such chunks to an even size, so the
    // parse must step over 14 bytes to reach "data".
    const Bytes listed = audiotest::RiffWave({{"fmt ", audiotest::FormatBody(1, 1, 44100, 16)},
                                              {"LIST", Bytes(13, 'i')},
                                              {"data", audiotest::Pcm16(kTone)}});
    Write("loose/listed.wav", listed);
    std::vector<uint8_t> pack;
    std::string error;
    // A second member shares the archive, so the wave has to be read from its own place and not
    // from the start of the archive.
    ASSERT_TRUE(KestaFile::BuildPack({{"misc/readme.txt", Bytes(333, 'r')}, {"SE/listed.wav", listed}}, &pack, &error))
        << error;
    Write("data2.bin", pack);
    ASSERT_TRUE(KestaFile::SetPackFile(0, "data2", "data2.bin"));
    for (bool library : {false, true}) {
        Start(4, library);
        for (const char* path : {"loose/listed.wav", "SE/listed.wav"}) {
            const uint32_t slot = Create(path);
            ASSERT_NE(slot, kNone) << path << " " << library;
            KestaSound::Play(slot);
            EXPECT_EQ(audiotest::Channel(Mix(500), 0), std::vector<int16_t>(kTone.begin(), kTone.begin() + 500))
                << path << " " << library;
            // The tone has 2000 samples and only 500 were mixed, so without the stop it would
            // sound into the next path's check.
            KestaSound::Stop(slot);
        }
        KestaSound::Reset();
    }
}

TEST_F(KestaSoundTest, DamagedWavesFailOnEitherPathAndFreeTheirSlot)
{
    const Bytes fmt = audiotest::FormatBody(1, 1, 44100, 16);
    Bytes beyond = audiotest::PcmWave(1, 44100, 16, kTone);
    // Byte 40 is the lowest byte of the size, which is 4000 or 0x0FA0 for 2000 samples. It becomes
    // 0x0FFF, or 4095, which is 95 bytes more than the file has.
    beyond[40] = 0xFF;  // the data chunk's size now reaches past the file
    // Both paths must agree on every row, although each has its own reader. The two rows that load
    // show that chunks may come in any order and that an unknown chunk is skipped with its pad
    // byte.
    const struct {
        const char* name;
        Bytes wave;
        bool loads;
    } cases[] = {
        {"float samples", audiotest::RiffWave({{"fmt ", audiotest::FormatBody(3, 1, 44100, 32)}, {"data", Bytes(64)}}),
         false},
        {"chunk beyond the data", beyond, false},
        {"no data", audiotest::RiffWave({{"fmt ", fmt}}), false},
        {"empty data", audiotest::RiffWave({{"fmt ", fmt}, {"data", {}}}), false},
        {"cut inside the header", Bytes(kWave.begin(), kWave.begin() + 30), false},
        {"empty file", {}, false},
        {"24-bit samples", audiotest::RiffWave({{"fmt ", audiotest::FormatBody(1, 1, 44100, 24)}, {"data", Bytes(60)}}),
         false},
        {"data before fmt", audiotest::RiffWave({{"data", audiotest::Pcm16(kTone)}, {"fmt ", fmt}}), true},
        {"odd chunk with its pad byte", audiotest::RiffWave({{"fmt ", fmt}, {"note", Bytes(5, 'n')}, {"data", audiotest::Pcm16(kTone)}}),
         true},
    };
    for (bool library : {false, true}) {
        Start(4, library);
        for (const auto& c : cases) {
            Write("bad.wav", c.wave);
            const uint32_t slot = Create("bad.wav");
            EXPECT_EQ(slot != kNone, c.loads) << c.name << " " << library;
            // Looks at slot 0 because a wave that loads is released before the next row, so the
            // table is empty at each creation.
            EXPECT_FALSE(KestaSound::GetSlot(0)->inUse && slot == kNone) << c.name << ": the slot is free again";
            if (slot != kNone) {
                KestaSound::Play(slot);
                EXPECT_EQ(audiotest::Channel(Mix(100), 0), std::vector<int16_t>(kTone.begin(), kTone.begin() + 100))
                    << c.name;
                KestaSound::Release(slot);
            }
        }
        KestaSound::Reset();
    }
    // Reset has just shut the engine down, so this call finds no slots at all; the next two fail
    // with the engine running.
    EXPECT_EQ(Create("missing.wav"), kNone) << "not started";
    Start(4);
    EXPECT_EQ(Create("missing.wav"), kNone);
    EXPECT_EQ(Create(nullptr), kNone);
    const std::string log = Log();
    // The log holds both runs, so the message of the buffer path and that of the library path must
    // each be found.
    EXPECT_NE(log.find("ファイル読み込みに失敗しました"), std::string::npos);
    EXPECT_NE(log.find("Ovikaインターフェースの確保に失敗しました"), std::string::npos);
    EXPECT_NE(log.find("the format is not PCM"), std::string::npos) << "the library's own reason follows";
}

TEST_F(KestaSoundTest, NumbersOutsideTheTableAreIgnoredAndCallsAreRecorded)
{
    Write("SE/a.wav", kWave);
    Start(3);
    const uint32_t slot = Create("SE/a.wav");
    // Slot 1 lies in the table of three but is empty, so GetSlot returns it while the other calls
    // ignore it. The remaining numbers are outside the table and give null.
    for (uint32_t bad : {kNone, 1u, 3u, 4u, 1000u, 0x7FFFFFFFu}) {
        KestaSound::Play(bad);
        KestaSound::Stop(bad);
        KestaSound::SetVolume(bad, 10);
        EXPECT_FALSE(KestaSound::Release(bad)) << bad;
        EXPECT_EQ(KestaSound::GetSlot(bad) != nullptr, bad < 3) << bad;
    }
    EXPECT_TRUE(m_record.sounds.empty()) << "ignored calls are not recorded";
    KestaSound::Play(slot);
    KestaSound::SetVolume(slot, 40);
    KestaSound::Stop(slot);
    ASSERT_EQ(m_record.sounds.size(), 3u);
    // A record carries the volume of the slot at the time of the call: Play still has the initial
    // 100, and Stop has the 40 set just before it.
    const struct {
        plat::SoundCall::Op op;
        float volume;
    } expected[] = {{plat::SoundCall::Play, 100}, {plat::SoundCall::Volume, 40}, {plat::SoundCall::Stop, 40}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_record.sounds[i].op, expected[i].op) << i;
        EXPECT_EQ(m_record.sounds[i].slot, slot) << i;
        EXPECT_EQ(m_record.sounds[i].file, "SE/a.wav") << i;
        EXPECT_FLOAT_EQ(m_record.sounds[i].volume, expected[i].volume) << i;
    }
}

}  // namespace
