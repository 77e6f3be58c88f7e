/*
 * Gives each test a throwaway data folder by pointing XDG_DATA_HOME at a fresh temporary
 * directory, and resets the shared save record on both sides of the test. Fixtures are written
 * either through the encoder or as raw bytes and can be read back either way. A fuzz seed is first
 * compared with its file on disk and then stored as save-file bytes, so one input serves the
 * fuzzer and the test.
 */
#include "tests/game/save/SaveTestSupport.h"

#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/save/SaveStream.h"
#include "game/save/SaveTrans.h"
#include "game/save/SaveClock.h"
#include "platform/PlatTextFile.h"
#include "tests/fuzz/FuzzSaveFolder.h"
#include "tests/support/TestFiles.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace savetest {

namespace fs = std::filesystem;

void SaveTest::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "mv_save_XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer and the real folder
    // name exists only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Copied into a string because the setenv below may invalidate the pointer from getenv. An
    // unset variable stays apart from an empty one, so TearDown can restore either.
    if (const char* old = std::getenv("XDG_DATA_HOME"))
        oldXdg_ = old;
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    CreateSaveFolder();
    ASSERT_TRUE(fs::is_directory(root_ + "/data/Quorrin/Teshmirsave"));
    BuildSaveScrambleTables();
    g_SaveData.InitStatic();
}

void SaveTest::TearDown()
{
    // Faults and the test date outlive the fixture, so leaving them set would leak into the next
    // test.
    plat::SetWriteFaults(plat::WriteFaults{});
    SetSaveDateForTests(nullptr);
    g_SaveData.InitStatic();
    if (oldXdg_)
        setenv("XDG_DATA_HOME", oldXdg_->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // Owner rights come back first, since remove_all cannot empty a folder that a test made
    // read-only.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
}

std::string SaveTest::Path(const std::string& name) const { return SaveFilePath(name); }

void SaveTest::WritePlain(const std::string& name, const std::string& plain) const
{
    std::string error;
    ASSERT_TRUE(EncodeSaveText(Path(name), plain, &error)) << error;
}

void SaveTest::WriteStored(const std::string& name, const std::string& bytes) const
{
    std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string SaveTest::ReadStored(const std::string& name) const { return testfiles::ReadWholeFile(Path(name)); }

std::string SaveTest::Decode(const std::string& name) const
{
    std::string plain;
    EXPECT_TRUE(DecodeSaveText(Path(name), &plain)) << name;
    return plain;
}

void SaveTest::StoreFuzzSeed(const std::string& target, const std::string& seed, const std::string& input,
                             const std::string& name) const
{
    CheckSeed(target, seed, input);
    WriteStored(name, FuzzInputAsStoredBytes(input));
}

Console::Console() { testing::internal::CaptureStdout(); }

Console::~Console()
{
    // Only one capture of standard output can be open at a time, so one never taken has to end
    // here.
    if (!taken_)
        testing::internal::GetCapturedStdout();
}

std::string Console::Take()
{
    taken_ = true;
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A closing newline adds no empty line: "a\nb" and "a\nb\n" both give two lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void CheckSeed(const std::string& target, const std::string& name, const std::string& bytes)
{
    const fs::path dir = fs::path(MV_SEED_DIR) / target;
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    if (update && std::string(update) == "1") {
        fs::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    EXPECT_EQ(testfiles::ReadWholeFile((dir / name).string()), bytes) << target << "/" << name;
}

}  // namespace savetest
