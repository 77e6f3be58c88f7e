// The updater beside the program: a waiting new copy put in its place, the
// result codes of a start, and a start for real of a script standing in for
// the updater.
#include "game/save/Updater.h"
#include "game/save/VersionCheck.h"
#include "platform/PlatProcess.h"
#include "platform/PlatText.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override { SetExeFolderForTests(folder_.Path()); }
    void TearDown() override
    {
        SetExeFolderForTests("");
        plat::SetProgramSpawnRecorder(nullptr);
    }
    void WriteFile(const std::string& name, const std::string& bytes, mode_t mode) const
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        ::chmod((folder_ / name).c_str(), mode);
    }
    mode_t Mode(const std::string& name) const
    {
        struct stat st {};
        return ::stat((folder_ / name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    std::string Read(const std::string& name) const { return testfiles::ReadWholeFile(folder_ / name); }

    testfiles::TempFolder folder_{"mv_updater"};
};

const char kUpdater[] = "TeshmirUpdater.exe";
const char kPending[] = "TeshmirUpdater.exe.new";

TEST_F(UpdaterTest, NothingPendingTouchesNothing)
{
    EXPECT_TRUE(ReplacePendingUpdater());
    EXPECT_FALSE(fs::exists(folder_ / kUpdater));
    WriteFile(kUpdater, "old", 0755);
    EXPECT_TRUE(ReplacePendingUpdater());
    EXPECT_EQ(Read(kUpdater), "old");
    EXPECT_EQ(Mode(kUpdater), 0755u);
}

TEST_F(UpdaterTest, APendingCopyTakesTheUpdatersPlaceWithOrWithoutTheOldOne)
{
    const struct {
        const char* what;
        bool old;
        mode_t oldMode, pendingMode, resultMode;
    } kCases[] = {
        {"beside the old updater", true, 0755, 0755, 0755},
        {"without execute bits, beside an executable updater", true, 0755, 0644, 0755},
        {"alone", false, 0, 0755, 0755},
        {"alone without execute bits", false, 0, 0600, 0600},
    };
    for (const auto& c : kCases) {
        fs::remove(folder_ / kUpdater);
        if (c.old)
            WriteFile(kUpdater, "old updater", c.oldMode);
        WriteFile(kPending, "new updater", c.pendingMode);
        EXPECT_TRUE(ReplacePendingUpdater()) << c.what;
        EXPECT_EQ(Read(kUpdater), "new updater") << c.what;
        EXPECT_FALSE(fs::exists(folder_ / kPending)) << c.what;
        EXPECT_EQ(Mode(kUpdater), c.resultMode) << c.what;
    }
}

TEST_F(UpdaterTest, AFolderInTheUpdatersPlaceLeavesEverythingAsItWas)
{
    fs::create_directory(folder_ / kUpdater);
    WriteFile(std::string(kUpdater) + "/inside", "x", 0644);
    WriteFile(kPending, "new updater", 0644);
    EXPECT_FALSE(ReplacePendingUpdater());
    EXPECT_EQ(Read(kPending), "new updater");
    EXPECT_EQ(Mode(kPending), 0644u);
    EXPECT_TRUE(fs::is_directory(folder_ / kUpdater));
    EXPECT_EQ(Read(std::string(kUpdater) + "/inside"), "x");
}

TEST(UpdaterResult, ErrorsBecomeResultsOfTheWin32Facility)
{
    EXPECT_EQ(ErrorToResult(0), 0);
    EXPECT_EQ(ErrorToResult(-3), -3);
    EXPECT_EQ(static_cast<uint32_t>(ErrorToResult(ENOENT)), 0x80070002u);
    EXPECT_EQ(static_cast<uint32_t>(ErrorToResult(EACCES)), 0x8007000Du);
    EXPECT_EQ(static_cast<uint32_t>(ErrorToResult(0x12345)), 0x80072345u);
    EXPECT_FALSE(IsProcessElevated());
}

TEST_F(UpdaterTest, AStartThatCannotRunGivesItsError)
{
    EXPECT_EQ(static_cast<uint32_t>(LaunchUnelevated(plat::Utf8ToUtf16(folder_ / "missing"), u"-pid 1")), 0x80070002u);
    WriteFile(kUpdater, "#!/bin/sh\n", 0644);  // not executable
    EXPECT_EQ(static_cast<uint32_t>(StartUpdater()), 0x8007000Du);
}

TEST_F(UpdaterTest, TheStartIsRecordedWithItsProgramAndArguments)
{
    std::vector<plat::SpawnRecord> records;
    plat::SetProgramSpawnRecorder(&records);
    EXPECT_EQ(LaunchUnelevated(u"/opt/other", u"  -a  b "), 0);
    EXPECT_EQ(StartUpdater(), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].program, "/opt/other");
    EXPECT_EQ(records[0].arguments, (std::vector<std::string>{"-a", "b"}));
    EXPECT_EQ(records[1].program, folder_ / kUpdater);
    EXPECT_EQ(records[1].arguments, (std::vector<std::string>{"-pid", std::to_string(getpid())}));
}

TEST_F(UpdaterTest, TheUpdaterRunsWithThePidOfTheGame)
{
    const std::string out = folder_ / "ran.txt";
    WriteFile(kUpdater, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + out + ".part\"\necho \"$PPID\" >> \"" + out +
                            ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n",
              0755);
    ASSERT_EQ(StartUpdater(), 0);
    for (int i = 0; i < 1000 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(testfiles::ReadWholeFile(out), "-pid|" + std::to_string(getpid()) + "|" + std::to_string(getpid()) + "\n");
}

}  // namespace
