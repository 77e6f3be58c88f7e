// The game's crash-dump calls in-process: the selector table, the file name,
// and WriteCrashDump without a fault (no exception record) into the program
// folder as a test points it.
#include "game/save/CrashDump.h"
#include "game/save/VersionCheck.h"
#include "platform/PlatText.h"
#include "tests/game/save/SaveTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Selectors 0 to 4 each have their own flags, and numbers outside that range fall back to those of
// selector 4. -1 and 1000 probe the fallback on both sides.
TEST(CrashDump, SelectorsGiveTheirDumpTypeFlags)
{
    const struct {
        int kind;
        uint32_t flags;
    } kCases[] = {{0, 0x0}, {1, 0x50}, {2, 0x1875}, {3, 0x1A25}, {4, 0x1826}, {-1, 0x1826}, {1000, 0x1826}};
    for (const auto& c : kCases)
        EXPECT_EQ(CrashDumpTypeFlags(c.kind), c.flags) << c.kind;
}

TEST(CrashDump, FileNamesFollowTheLocalTime)
{
    // The seconds count from 1970 in UTC, and the offset is added before the fields are split.
    // 1735657199 is 14:59:59 UTC, and 9 * 3600 more makes it 23:59:59 on the same day. The second
    // row needs zero padding in month, day, hour, minute, second and milliseconds; the last two
    // rows are the ends of the four-digit years.
    const struct {
        int64_t seconds;
        int32_t millis;
        int32_t offset;
        const char* name;
    } kCases[] = {
        {1735657199, 999, 9 * 3600, "2024_12_31 23_59_59_999.dmp"},
        {1425254703, 7, 9 * 3600, "2015_03_02 09_05_03_007.dmp"},
        {0, 0, 0, "1970_01_01 00_00_00_000.dmp"},
        {-62135596800, 0, 0, "0001_01_01 00_00_00_000.dmp"},
        {253402300799, 999, 0, "9999_12_31 23_59_59_999.dmp"},
    };
    for (const auto& c : kCases) {
        char buffer[kDumpFileNameCapacity];
        // The clock takes nanoseconds, so milliseconds are scaled by 1000000; 999 gives 999000000,
        // which still fits 32 bits.
        const int length = FormatDumpFileName(buffer, plat::CrashTimeAt(c.seconds, c.millis * 1000000, c.offset));
        EXPECT_STREQ(buffer, c.name);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.name)));
    }
}

// INT32_MIN prints as 11 characters with its sign, where an ordinary field takes two to four, so
// these values give a far longer text than a real time does.
TEST(CrashDump, AnOutOfRangeTimeStillFitsTheBuffer)
{
    plat::CrashTime t;
    t.year = INT32_MIN;
    t.month = INT32_MAX;
    t.day = -1;
    t.hour = t.minute = t.second = t.millisecond = INT32_MIN;
    char buffer[kDumpFileNameCapacity];
    const int length = FormatDumpFileName(buffer, t);
    // Strictly less leaves room for the terminating zero. The next check shows that the returned
    // length is what the buffer really holds, not the length an uncut text would have had.
    EXPECT_LT(length, kDumpFileNameCapacity);
    EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(length));
}

// Fixes the time zone, the program folder and the clock, so that a dump's file name is known
// beforehand. All three are process-wide, which is why TearDown has to undo them.
class CrashDumpFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text getenv returns may be changed by a later setenv, so it is copied first.
        // hadZone_ keeps an unset variable apart from one set to nothing.
        const char* zone = std::getenv("TZ");
        if (zone)
            oldZone_ = zone;
        hadZone_ = zone != nullptr;
        // POSIX zone strings count the offset westwards, so -9 means nine hours ahead of UTC.
        // tzset then makes the C library take up the change.
        setenv("TZ", "JST-9", 1);
        tzset();
        SetExeFolderForTests(folder_.Path());
        registration_ = InstallCrashDumpHandler();
        // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_NE(registration_, nullptr);
        const int64_t seconds = 1735657199;  // 23:59:59 on 31 December 2024 in Japan
        plat::SetCrashClockForTests(&seconds, 999000000);
    }
    void TearDown() override
    {
        plat::SetCrashClockForTests(nullptr, 0);
        RemoveCrashDumpHandler(registration_);
        SetExeFolderForTests("");
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // ASSERT macros return without a value and cannot be used here. After a failed read the caller
    // therefore gets whatever the dump holds and its own checks go on.
    plat::CrashDump ReadBack(const std::string& name)
    {
        const std::string bytes = testfiles::ReadWholeFile(folder_ / name);
        plat::CrashDump dump;
        std::string error;
        EXPECT_TRUE(plat::ReadCrashDump(bytes.data(), bytes.size(), &dump, &error)) << error;
        return dump;
    }

    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // folder.
    testfiles::TempFolder folder_{"mv_crashdump"};
    CrashHandlerRegistration registration_ = nullptr;

private:
    std::string oldZone_;
    bool hadZone_ = false;
};

// The name that the fixed clock and zone give: 1735657199 seconds and 999 milliseconds, nine hours
// ahead of UTC.
constexpr const char* kName = "2024_12_31 23_59_59_999.dmp";

TEST_F(CrashDumpFolder, NullPointersWriteADumpWithoutExceptionRecord)
{
    WriteCrashDump(nullptr, plat::CrashCurrentThreadId(), 2);
    ASSERT_TRUE(fs::exists(folder_ / kName));
    const plat::CrashDump d = ReadBack(kName);
    EXPECT_FALSE(d.hasExceptionRecord);
    EXPECT_EQ(d.selector, 2);
    EXPECT_EQ(d.typeFlags, 0x1875u);
    EXPECT_EQ(d.processId, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(d.threadId, plat::CrashCurrentThreadId());
    EXPECT_EQ(d.time.utcOffsetSeconds, 9 * 3600);
    EXPECT_FALSE(d.hasRegisters);
    EXPECT_TRUE(d.hasStack);
    EXPECT_TRUE(d.hasMaps);

    const fs::path seed = fs::path(MV_SEED_DIR) / "fuzz_crashdump" / "no_exception_record.dmp";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    // With the variable set to 1 the dump just written becomes the stored fuzz seed. Otherwise the
    // stored one is only read, so a format change that can no longer read old dumps fails below
    // until the seed is renewed.
    if (update && std::string(update) == "1") {
        fs::create_directories(seed.parent_path());
        // Without overwrite_existing, copy_file throws when the seed is already there.
        fs::copy_file(folder_ / kName, seed, fs::copy_options::overwrite_existing);
    }
    const std::string bytes = testfiles::ReadWholeFile(seed.string());
    plat::CrashDump dump;
    std::string error;
    EXPECT_TRUE(plat::ReadCrashDump(bytes.data(), bytes.size(), &dump, &error)) << seed << ": " << error;
}

TEST_F(CrashDumpFolder, ASecondDumpInTheSameMillisecondReplacesTheFirst)
{
    WriteCrashDump(nullptr, 1, 0);
    WriteCrashDump(nullptr, 2, 3);
    // The clock stands still, so both calls form the same name. Counting the folder's entries
    // would also reveal a leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 1);
    const plat::CrashDump d = ReadBack(kName);
    EXPECT_EQ(d.threadId, 2u);
    EXPECT_EQ(d.selector, 3);
    EXPECT_EQ(d.typeFlags, 0x1A25u);
}

TEST_F(CrashDumpFolder, AFolderThatCannotTakeTheFileIsReportedOnStandardOutput)
{
    // Opening a folder for writing fails for root too, which taking away permissions would not
    // ensure.
    fs::create_directory(folder_ / kName);  // a folder where the file should go
    savetest::Console console;
    WriteCrashDump(nullptr, 1, 2);
    EXPECT_EQ(console.Take(), "CreateFile failed. Error: 21 \n");  // EISDIR
}

TEST(CrashDumpInstall, AMissingOrOverlongProgramFolderGivesErrorsNotFiles)
{
    // The 5001-character folder ends in error 2 (no such file), not 36 (name too long), so it is
    // not passed on as given. The 4081-character one is below Linux's 4096-byte path limit by
    // itself, but a separator and the 27-character file name bring it to 4109.
    const struct {
        std::string folder;
        const char* output;
    } kCases[] = {
        {"/nonexistent_mv_folder", "CreateFile failed. Error: 2 \n"},
        {"/" + std::string(5000, 'a'), "CreateFile failed. Error: 2 \n"},  // too long to keep
        {"/" + std::string(4080, 'a'), "CreateFile failed. Error: 36 \n"},  // too long with the name
    };
    for (const auto& c : kCases) {
        SetExeFolderForTests(c.folder);
        // Installed anew for each row after the folder is set, the same order as in the fixture
        // above.
        CrashHandlerRegistration registration = InstallCrashDumpHandler();
        savetest::Console console;
        WriteCrashDump(nullptr, 1, 2);
        // Prints the folder's length, because the text itself may be thousands of characters long.
        EXPECT_EQ(console.Take(), c.output) << c.folder.size();
        RemoveCrashDumpHandler(registration);
    }
    SetExeFolderForTests("");
}

}  // namespace
