/*
 * Drives the Ovika sound library through its exported functions, found by name in a loaded module.
 * In the fixture tests a wave image in a file or in memory becomes an instance, and what it plays
 * is read back with Mix and compared with the samples that went in. The fixture supplies a sound
 * device but leaves initialize to each test, because creating a sound before it must fail. Failed
 * calls return null or 0 and leave a text that LastError fetches. The module test works on names,
 * load counts and hiding, and resets its overrides before it ends.
 */
#include "platform/OvikaLibrary.h"
#include "tests/engine/file/FileTestUtil.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using audiotest::BothSides;
using audiotest::Bytes;
using namespace plat;

// Members are initialised in the order declared, so module has to stay first: the lookups below it
// use the handle. The object owns one load of the module and gives it back when destroyed.
struct Ovika {
    Module* module = LoadModule(".\\Ovika.dll");
    OvikaInitializeProc initialize = FindModuleProcAs<OvikaInitializeProc>(module, "Ovika_Initialize");
    OvikaUninitializeProc uninitialize = FindModuleProcAs<OvikaUninitializeProc>(module, "Ovika_Uninitialize");
    OvikaCreateFromFileProc fromFile = FindModuleProcAs<OvikaCreateFromFileProc>(module, "Ovika_CreateInstanceFromFileEx");
    OvikaCreateFromMemoryProc fromMemory = FindModuleProcAs<OvikaCreateFromMemoryProc>(module, "Ovika_CreateInstanceFromMemory");
    OvikaGetLastErrorProc lastError = FindModuleProcAs<OvikaGetLastErrorProc>(module, "Ovika_GetLastError");

    ~Ovika() { FreeModule(module); }
    std::string LastError() const
    {
        char text[kOvikaErrorBytes];
        // Filled with 'x' so that the end of the text must come from lastError and not from a
        // buffer that was already zero.
        std::fill(std::begin(text), std::end(text), 'x');
        lastError(text);
        return text;
    }
};

class OvikaTest : public audiotest::CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        ASSERT_NE(m_lib.module, nullptr);
        ASSERT_EQ(SoundDevice::Create(&m_device), RESULT_OK);
        ASSERT_EQ(m_device->Initialize(nullptr), RESULT_OK);
        m_dir = filetest::MakeTempDir();
    }
    // Undone in reverse: the library lets go before the device it was given is released, and the
    // base class goes last. The module itself is freed later, when m_lib is destroyed, so
    // uninitialize is still callable here.
    void TearDown() override
    {
        m_lib.uninitialize();
        m_device->Release();
        filetest::RemoveTree(m_dir);
        CaptureTest::TearDown();
    }

    Ovika m_lib;
    SoundDevice* m_device = nullptr;
    std::string m_dir;
};

TEST(OvikaModule, FoundByFileNameInAnyCaseUnlessHidden)
{
    // Folder and case are ignored; only the file name decides. Each load is freed, so the count
    // below starts from zero.
    for (const char* path : {"Ovika.dll", ".\\OVIKA.DLL", "./some/folder/ovika.dll"}) {
        Module* m = LoadModule(path);
        EXPECT_NE(m, nullptr) << path;
        FreeModule(m);
    }
    EXPECT_EQ(LoadModule("Ovika2.dll"), nullptr);
    EXPECT_EQ(LoadModule(nullptr), nullptr);
    Module* m = LoadModule("Ovika.dll");
    EXPECT_EQ(ModuleLoadCount("Ovika.dll"), 1);
    for (const char* name : {"Ovika_Initialize", "Ovika_Uninitialize", "Ovika_CreateInstanceFromFileEx",
                             "Ovika_CreateInstanceFromMemory", "Ovika_GetLastError"})
        EXPECT_NE(FindModuleProc(m, name), nullptr) << name;
    EXPECT_EQ(FindModuleProc(m, "ovika_initialize"), nullptr) << "export names are exact";
    // Hiding applies to a module already loaded: the handle m stays valid, and only this lookup
    // stops finding its export.
    HideModuleExport("Ovika.dll", "Ovika_GetLastError", true);
    EXPECT_EQ(FindModuleProc(m, "Ovika_GetLastError"), nullptr);
    FreeModule(m);
    EXPECT_EQ(ModuleLoadCount("Ovika.dll"), 0);
    HideModule("ovika.dll", true);
    EXPECT_EQ(LoadModule("Ovika.dll"), nullptr);
    // Clears both the hidden module and the hidden export. Left in place they would make later
    // tests in the same process fail to load the library.
    ResetModuleOverrides();
    m = LoadModule("Ovika.dll");
    EXPECT_NE(FindModuleProc(m, "Ovika_GetLastError"), nullptr);
    FreeModule(m);
}

TEST_F(OvikaTest, SoundInsideAFileAtAnOffsetPlaysAndRestarts)
{
    const std::vector<int16_t> samples = audiotest::Square(1000, 1, 50, 9000);
    const Bytes wave = audiotest::PcmWave(1, 44100, 16, samples);
    // A header before the sound, and bytes after it.
    Bytes container(37 + wave.size() + 11, 0xAB);
    std::copy(wave.begin(), wave.end(), container.begin() + 37);
    const std::string path = m_dir + "/pack.bin";
    filetest::WriteFile(path, container);

    // The file and range are valid here; only the missing initialize makes this fail.
    EXPECT_EQ(m_lib.fromFile(path.c_str(), 37, static_cast<uint32_t>(wave.size()), 1), nullptr);
    EXPECT_EQ(m_lib.LastError(), "the library is not initialised");
    ASSERT_EQ(m_lib.initialize(0, &m_device, 0, 0), 1);
    OvikaInstance* sound = m_lib.fromFile(path.c_str(), 37, static_cast<uint32_t>(wave.size()), 1);
    ASSERT_NE(sound, nullptr) << m_lib.LastError();
    EXPECT_EQ(audiotest::PeakOf(Mix(10)), 0) << "silent until played";
    sound->Play(0, 0);
    const std::vector<int16_t> first = Mix(600);
    // The mono samples are expected on both sides. After 600 of 1000 frames the sound is still
    // running, so the next Play has something to interrupt.
    EXPECT_EQ(first, BothSides(std::vector<int16_t>(samples.begin(), samples.begin() + 600)));
    sound->Play(0, 0);  // still sounding: starts again from the beginning
    EXPECT_EQ(Mix(600), first);
    sound->Stop();
    EXPECT_EQ(audiotest::PeakOf(Mix(100)), 0);
    sound->Play(0, 0);
    EXPECT_EQ(Mix(600), first) << "stop rewinds";
    sound->SetVolume(50);  // -2500 hundredths of a decibel
    // -2500 hundredths are -25 dB, a factor of 10^-1.25 or about 0.0562, which takes the peak of
    // 9000 to about 506.
    EXPECT_NEAR(audiotest::PeakOf(Mix(100)), 9000 * std::pow(10.0, -2500 / 2000.0), 1.0);
    // Only 700 of the 1000 frames have been played by now, so the silence comes from the volume
    // and not from the end of the sound.
    sound->SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(audiotest::PeakOf(Mix(100)), 0);
    sound->Destroy();
    EXPECT_EQ(AudioMixer::StartedCount(), 0u);
}

TEST_F(OvikaTest, RefusalsLeaveTheirText)
{
    ASSERT_EQ(m_lib.initialize(0, &m_device, 0, 0), 1);
    const Bytes good = audiotest::PcmWave(2, 22050, 8, audiotest::Square(64, 2, 8, 1000));
    // Format tag 3 is floating point in a WAVE header and 1 is PCM, so the next image is refused
    // for its channel count alone.
    const Bytes floatWave = audiotest::RiffWave({{"fmt ", audiotest::FormatBody(3, 2, 44100, 32)}, {"data", Bytes(64)}});
    const Bytes threeChannels =
        audiotest::RiffWave({{"fmt ", audiotest::FormatBody(1, 3, 44100, 16)}, {"data", Bytes(60)}});
    const std::string path = m_dir + "/s.wav";
    filetest::WriteFile(path, good);
    const uint32_t size = static_cast<uint32_t>(good.size());
    // Offset 1 with the full size ends one byte past the file. 0xFFFFFFF0 + 0x20 wraps to 0x10 in
    // 32 bits and would look like a valid range. With size - 1 the range lies inside the file, but
    // the wave's own chunk does not fit in it. POSIX lets a folder be opened for reading, yet it
    // must give the same text as a missing file.
    const struct {
        const char* name;
        const char* path;
        uint32_t offset, size;
        const char* error;
    } files[] = {
        {"missing file", "/nonexistent/s.wav", 0, 10, "the file cannot be opened"},
        {"a folder", "/tmp", 0, 10, "the file cannot be opened"},
        {"past the end", path.c_str(), 1, size, "the sound lies outside the file"},
        {"offset near 4 GiB", path.c_str(), 0xFFFFFFF0u, 0x20, "the sound lies outside the file"},
        {"cut short", path.c_str(), 0, size - 1, "a chunk reaches past the end of the file"},
        {"no path", nullptr, 0, 10, "no file"},
    };
    for (const auto& f : files) {
        EXPECT_EQ(m_lib.fromFile(f.path, f.offset, f.size, 1), nullptr) << f.name;
        // Exact texts are compared, so each refusal must replace the one left by the row before.
        EXPECT_EQ(m_lib.LastError(), f.error) << f.name;
    }
    const struct {
        const char* name;
        Bytes image;
        const char* error;
    } images[] = {
        {"float samples", floatWave, "the format is not PCM"},
        {"three channels", threeChannels, "the PCM format cannot be played"},
        {"not a wave", Bytes(40, 7), "not a RIFF/WAVE file"},
    };
    for (const auto& i : images) {
        EXPECT_EQ(m_lib.fromMemory(i.image.data(), static_cast<uint32_t>(i.image.size()), 1), nullptr) << i.name;
        EXPECT_EQ(m_lib.LastError(), i.error) << i.name;
    }
    EXPECT_EQ(m_lib.fromMemory(nullptr, 100, 1), nullptr);
    // A sound image is still accepted after all the refusals, so they leave the library usable.
    OvikaInstance* sound = m_lib.fromMemory(good.data(), size, 1);
    ASSERT_NE(sound, nullptr);
    sound->Destroy();
    // A null device is refused even though the library is already initialised with a real one.
    EXPECT_EQ(m_lib.initialize(0, nullptr, 0, 0), 0);
    EXPECT_EQ(m_lib.LastError(), "no sound device");
}

}  // namespace
