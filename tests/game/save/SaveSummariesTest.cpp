// "SaveDate.dat" and the slot summaries the menus show.
#include "game/save/SaveClock.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/save/SaveStream.h"
#include "platform/PlatTextFile.h"
#include "tests/game/save/SaveTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using savetest::Console;
using savetest::Lines;
using savetest::SaveTest;

constexpr char kDates[] = "SaveDate.dat";
// This is only the first half of a printed line: one of the two reasons below follows it and
// brings the newline. The first reason stands for a line with the wrong number of values or a file
// that ends early, the second for a value that is not a number.
const std::string kSummaryFailed = u8"セーブデータの読み込みに失敗しました: ";
const std::string kCountMismatch = u8"ソースの要素数とフォーマットの要素数が異なります\n";
const std::string kConvertFailed = u8"変換に失敗しました\n";

std::string DateLines(int count, int first)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(first + i) + " " + std::to_string(1 + i % 12) + " " + std::to_string(1 + i % 28) + "\n";
    return text;
}

using SaveDateTest = SaveTest;

TEST_F(SaveDateTest, ASaveStampsTodayOnItsSlotsLine)
{
    const SaveCalendarDate march1{2015, 3, 1};
    SetSaveDateForTests(&march1);
    g_SaveData.slot = 7;
    g_SaveData.menuMode = SAVEMENU_SAVE;
    g_SaveData.WriteSaveDates();
    std::vector<std::string> lines = Lines(Decode(kDates));
    // Fatal, because the lines are indexed afterwards.
    ASSERT_EQ(lines.size(), 120u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], i == 7 ? "2015 3 1" : "0 0 0") << i;

    const SaveCalendarDate december31{2016, 12, 31};
    SetSaveDateForTests(&december31);
    g_SaveData.menuMode = SAVEMENU_SUSPEND;
    g_SaveData.WriteSaveDates();
    lines = Lines(Decode(kDates));
    ASSERT_EQ(lines.size(), 120u);
    EXPECT_EQ(lines[7], "2015 3 1");
    EXPECT_EQ(lines[67], "2016 12 31");
    EXPECT_EQ(g_SaveData.suspendDate[SAVEDATE_YEAR][7], 2016);
    // A finished write leaves no temporary file behind.
    EXPECT_FALSE(fs::exists(plat::TextOutFile::TemporaryPath(Path(kDates))));

    // Without a test date the clock gives a plausible today.
    SetSaveDateForTests(nullptr);
    const SaveCalendarDate today = CurrentSaveDate();
    EXPECT_GE(today.year, 2024);
    EXPECT_TRUE(today.month >= 1 && today.month <= 12 && today.day >= 1 && today.day <= 31);
}

TEST_F(SaveDateTest, DatesReadBackAndAFailureClearsOnlyTheSlotFileDates)
{
    // In the expected years, 7 means untouched and 0 means cleared. Lines are stored as they are
    // read, so with 100 lines the suspend dates 0-39 already hold 1960-1999 when the file runs
    // out, and suspend 40 keeps its 7. In the letter case 2015 is stored before "x" fails. The
    // slot-file dates were read by then too, but any failure sets them back to 0.
    const struct {
        const char* what;
        std::string plain;
        SaveReadResult result;
        int slot0Year, suspend0Year, suspend39Year, suspend40Year;
        std::string console;
    } cases[] = {
        {"whole", DateLines(120, 1900), SaveReadResult::Read, 1900, 1960, 1999, 2000, ""},
        {"100 lines", DateLines(100, 1900), SaveReadResult::BadLine, 0, 1960, 1999, 7,
         u8"日付データのロードに失敗しました: " + kCountMismatch},
        {"a letter", DateLines(60, 1900) + "2015 x 1\n" + DateLines(59, 1961), SaveReadResult::BadLine, 0, 2015, 7, 7,
         u8"日付データのロードに失敗しました: " + kConvertFailed},
        {"empty", "", SaveReadResult::BadLine, 0, 7, 7, 7, u8"日付データのロードに失敗しました: " + kCountMismatch},
    };
    for (const auto& c : cases) {
        WritePlain(kDates, c.plain);
        g_SaveData.InitStatic();
        // The marker 7 goes in after the reset, so that a date the read never reached differs from
        // one it cleared.
        for (auto* dates : {&g_SaveData.slotDate, &g_SaveData.suspendDate})
            for (int s = 0; s < kSaveSlotCount; ++s)
                (*dates)[SAVEDATE_YEAR][s] = 7;
        Console console;
        EXPECT_EQ(g_SaveData.ReadSaveDatesFile(Path(kDates)), c.result) << c.what;
        EXPECT_EQ(console.Take(), c.console) << c.what;
        EXPECT_EQ(g_SaveData.slotDate[SAVEDATE_YEAR][0], c.slot0Year) << c.what;
        // A whole file puts slot 59 at 1900 + 59 = 1959; after a failure the last slot is cleared
        // like the first.
        EXPECT_EQ(g_SaveData.slotDate[SAVEDATE_YEAR][59], c.slot0Year ? c.slot0Year + 59 : 0) << c.what;
        EXPECT_EQ(g_SaveData.suspendDate[SAVEDATE_YEAR][0], c.suspend0Year) << c.what;
        EXPECT_EQ(g_SaveData.suspendDate[SAVEDATE_YEAR][39], c.suspend39Year) << c.what;
        EXPECT_EQ(g_SaveData.suspendDate[SAVEDATE_YEAR][40], c.suspend40Year) << c.what;
    }

    // No file: silent, slot-file dates cleared, suspend dates kept.
    fs::remove(Path(kDates));
    // The last case left the slot-file dates at 0, so one is set again to make the clearing
    // visible. The suspend date checked below still holds the 7 from that case.
    g_SaveData.slotDate[SAVEDATE_MONTH][3] = 5;
    Console console;
    g_SaveData.ReadSaveDates();
    EXPECT_EQ(console.Take(), "");
    EXPECT_EQ(g_SaveData.slotDate[SAVEDATE_MONTH][3], 0);
    EXPECT_EQ(g_SaveData.suspendDate[SAVEDATE_YEAR][40], 7);
}

TEST_F(SaveDateTest, AFailedDateWriteKeepsTheOldFile)
{
    const SaveCalendarDate date{2020, 2, 29};
    SetSaveDateForTests(&date);
    // This write succeeds and makes the file that the failing one must leave alone.
    g_SaveData.WriteSaveDates();
    const std::string oldFile = ReadStored(kDates);
    g_SaveData.slot = 1;
    // The failure comes at the sync, after the new text has been produced, so the old bytes
    // survive only if the new file has not yet taken their place.
    plat::SetWriteFaults({plat::WriteFault::Sync, -1});
    Console console;
    g_SaveData.WriteSaveDates();
    const std::string printed = console.Take();
    plat::SetWriteFaults({});
    // Only the start is compared; the error text after "fsync: " is left open.
    EXPECT_EQ(printed.rfind(u8"日付データの書き込みに失敗しました: fsync: ", 0), 0u) << printed;
    EXPECT_EQ(ReadStored(kDates), oldFile);
    EXPECT_FALSE(fs::exists(plat::TextOutFile::TemporaryPath(Path(kDates))));
    // The date in memory is the new one: the next save writes it.
    EXPECT_EQ(g_SaveData.slotDate[SAVEDATE_DAY][1], 29);
}

// Supplies file texts and marker values for the summary tests. After Mark, a 9 in a summary means
// the read never touched it, a 0 that it was cleared.
class SlotSummaryTest : public SaveTest {
protected:
    // A slot or suspend file: version, difficulty, chapter and step, play
    // time, then lines the summaries never read.
    static std::string Header(int difficulty, int chapter, int step, int seconds)
    {
        // Header(2, 3, 5, 3600) starts with the lines "3", "2", "3 5" and "3600". Chapter and step
        // share a line, so they succeed or fail together on its count of values.
        return "3\n" + std::to_string(difficulty) + "\n" + std::to_string(chapter) + " " + std::to_string(step) +
               "\n" + std::to_string(seconds) + "\n0 0 0 0 0\n1000\n";
    }
    // Values the scan must replace or keep, in every slot.
    static void Mark()
    {
        CSaveData& d = g_SaveData;
        for (int s = 0; s < kSaveSlotCount; ++s) {
            d.slotDifficulty[s] = d.suspendDifficulty[s] = 9;
            d.slotChapter[s] = d.suspendChapter[s] = 9;
            d.slotStep[s] = d.suspendStep[s] = 9;
            d.slotPlaySeconds[s] = d.suspendPlaySeconds[s] = 9;
        }
    }
};

TEST_F(SlotSummaryTest, AScanFillsEverySummaryFromTheFiles)
{
    WritePlain(SaveSlotFileName(4), Header(2, 3, 5, 3600));
    // Ends before the play time line, so the slot counts as failed even though its chapter was
    // read.
    WritePlain(SaveSlotFileName(9), "3\n1\n4 2\n");
    WritePlain(SaveSuspendFileName(9), Header(1, 6, 7, 59));
    WritePlain(SaveSlotFileName(59), "99\n1\n20 9\n3599999");  // another version, no last newline
    WritePlain(kDates, DateLines(120, 1900));
    Mark();
    Console console;
    g_SaveData.ScanSlots();
    // Exactly one message: slot 9's short file. The many absent files print nothing, and version
    // 99 and the missing last newline are accepted.
    EXPECT_EQ(console.Take(), kSummaryFailed + kCountMismatch);

    const CSaveData& d = g_SaveData;
    EXPECT_EQ(d.slotDifficulty[4], 2);
    EXPECT_EQ(d.slotChapter[4], 3);
    EXPECT_EQ(d.slotStep[4], 5);
    EXPECT_EQ(d.slotPlaySeconds[4], 3600);
    // Three lines: empty, with what was read before the failure.
    EXPECT_EQ(d.slotDifficulty[9], 0);
    EXPECT_EQ(d.slotChapter[9], 4);
    EXPECT_EQ(d.suspendDifficulty[9], 1);
    EXPECT_EQ(d.suspendChapter[9], 6);
    EXPECT_EQ(d.suspendStep[9], 7);
    EXPECT_EQ(d.suspendPlaySeconds[9], 59);
    EXPECT_EQ(d.slotDifficulty[59], 1);
    EXPECT_EQ(d.slotPlaySeconds[59], 3599999);
    // No file: difficulty and play time 0, chapter and step kept.
    EXPECT_EQ(d.slotDifficulty[0], 0);
    EXPECT_EQ(d.slotPlaySeconds[0], 0);
    EXPECT_EQ(d.slotChapter[0], 9);
    EXPECT_EQ(d.suspendDifficulty[4], 0);
    EXPECT_EQ(d.suspendStep[4], 9);
    // The dates came first.
    EXPECT_EQ(d.slotDate[SAVEDATE_YEAR][4], 1904);
    EXPECT_EQ(d.suspendDate[SAVEDATE_YEAR][9], 1969);
}

TEST_F(SlotSummaryTest, ADamagedSlotFileShowsEmptyWithItsMessage)
{
    const std::string good = Header(2, 3, 5, 3600);
    const std::string stored = EncodeSaveBytes(good);
    // The length of the first two lines once encoded, used as an offset into the longer encoded
    // text. This relies on the encoding of a text's beginning being the beginning of its encoding.
    // Control bytes spliced in at that point reach the reader raw, without passing through the
    // encoder.
    const size_t afterLine2 = EncodeSaveBytes("3\n2\n").size();
    // Difficulty 0 is what marks a slot as empty. The number of values on a line is checked before
    // any is stored, so "3 5 1" leaves chapter and step at 9, while a right count with a bad first
    // number leaves chapter 0 and step 9. Numbers too large for 32 bits are no failure: they stop
    // at the nearest limit, so 99999999999 becomes 2147483647. The lower limit is written as
    // -2147483647 - 1 because 2147483648 does not fit an int. The NUL case passes its length, 11,
    // since the literal would otherwise end at the NUL.
    const struct {
        const char* what;
        std::string stored;
        int difficulty, chapter, step;
        std::string console;
    } cases[] = {
        {"whole", stored, 2, 3, 5, ""},
        {"line 3 of three numbers", EncodeSaveBytes("3\n2\n3 5 1\n10\n"), 0, 9, 9, kSummaryFailed + kCountMismatch},
        {"empty", "", 0, 9, 9, kSummaryFailed + kCountMismatch},
        {"one byte", stored.substr(0, 1), 0, 9, 9, kSummaryFailed + kCountMismatch},
        {"end of text after line 2", stored.substr(0, afterLine2) + "\x1A" + stored.substr(afterLine2), 0, 9, 9,
         kSummaryFailed + kCountMismatch},
        // The failing token holds its leading numeric part: none.
        {"a bare carriage return", stored.substr(0, afterLine2) + "\r" + stored.substr(afterLine2), 0, 0, 9,
         kSummaryFailed + kConvertFailed},
        {"CR CR LF", stored.substr(0, afterLine2) + "\r\r\n" + stored.substr(afterLine2), 0, 0, 9,
         kSummaryFailed + kConvertFailed},
        {"an overlong line", EncodeSaveBytes("3\n2\n" + std::string(2 << 20, '7') + "\n"), 0, 9, 9,
         kSummaryFailed + kCountMismatch},
        {"a number of 60 digits", EncodeSaveBytes("3\n2\n1 " + std::string(60, '1') + "\n1\n"), 2, 1, 2147483647, ""},
        {"a tab before a number", EncodeSaveBytes("3\n\t2\n\v3 -5\n1\n"), 2, 3, -5, ""},
        {"a number beyond 32 bits", EncodeSaveBytes("3\n2\n99999999999 -99999999999\n1\n"), 2, 2147483647,
         -2147483647 - 1, ""},
        {"a sign alone", EncodeSaveBytes("3\n-\n"), 0, 9, 9, kSummaryFailed + kConvertFailed},
        {"NUL inside a line", EncodeSaveBytes(std::string("3\n2\n3\0 5\n1\n", 11)), 0, 9, 9,
         kSummaryFailed + kCountMismatch},
    };
    for (const auto& c : cases) {
        WriteStored(SaveSlotFileName(0), c.stored);
        // Marked again for every case, so a value left by the previous one cannot satisfy the
        // checks.
        Mark();
        Console console;
        g_SaveData.ScanSlots();
        EXPECT_EQ(console.Take(), c.console) << c.what;
        EXPECT_EQ(g_SaveData.slotDifficulty[0], c.difficulty) << c.what;
        EXPECT_EQ(g_SaveData.slotChapter[0], c.chapter) << c.what;
        EXPECT_EQ(g_SaveData.slotStep[0], c.step) << c.what;
    }

    // Something other than a file where a slot file should be: not present.
    fs::remove(Path(SaveSlotFileName(0)));
    fs::create_directory(Path(SaveSlotFileName(0)));
    // A plain read-only open of a FIFO waits for a writer, so a scan that opened it that way would
    // hang here instead of failing.
    ASSERT_EQ(mkfifo(Path(SaveSuspendFileName(0)).c_str(), 0600), 0);
    Mark();
    Console console;
    g_SaveData.ScanSlots();
    // Neither the directory nor the FIFO counts as a damaged file, so there is no message, only
    // the cleared difficulty.
    EXPECT_EQ(console.Take(), "");
    EXPECT_EQ(g_SaveData.slotDifficulty[0], 0);
    EXPECT_EQ(g_SaveData.suspendDifficulty[0], 0);
}

TEST_F(SlotSummaryTest, TheHeaderOfTheSlotUnderTheCursorIsReadOnlyOnABox)
{
    // A page holds twelve boxes, so page 1 with cursor 5 is slot 1 * 12 + 5 = 17.
    WritePlain(SaveSlotFileName(17), Header(2, 8, 1, 500));
    Mark();
    g_SaveData.page = 1;
    g_SaveData.cursor = 5;
    g_SaveData.ReadSlotHeader();
    EXPECT_EQ(g_SaveData.slotDifficulty[17], 2);
    EXPECT_EQ(g_SaveData.slotChapter[17], 8);
    EXPECT_EQ(g_SaveData.slotStep[17], 1);
    EXPECT_EQ(g_SaveData.slotPlaySeconds[17], 9);  // line 4 is not read

    // On a button, or a page past the grid, the cursor names no slot.
    for (const auto& at : {std::pair{4, 12}, std::pair{4, 13}, std::pair{5, 0}, std::pair{-1, 11}, std::pair{0, -1}}) {
        Mark();
        g_SaveData.page = at.first;
        g_SaveData.cursor = at.second;
        g_SaveData.ReadSlotHeader();
        // Every slot is checked, not just the one the arithmetic points to, so a stray write
        // anywhere shows.
        for (int s = 0; s < kSaveSlotCount; ++s)
            ASSERT_EQ(g_SaveData.slotDifficulty[s], 9) << at.first << " " << at.second;
    }

    // A deleted slot file shows as empty.
    fs::remove(Path(SaveSlotFileName(17)));
    g_SaveData.page = 1;
    g_SaveData.cursor = 5;
    Console console;
    g_SaveData.ReadSlotHeader();
    EXPECT_EQ(console.Take(), "");
    // The last Mark left 9 here, so the 0 comes from this read. Play time keeps its 9, unlike
    // after a full scan, which would clear it.
    EXPECT_EQ(g_SaveData.slotDifficulty[17], 0);
    EXPECT_EQ(g_SaveData.slotPlaySeconds[17], 9);
}

// The seeds of fuzz_savedate: a first byte 0 encodes the rest through the
// writing stack, 1 hands it to the reading stack as stored bytes.
TEST_F(SlotSummaryTest, SeedsForTheDateFuzzer)
{
    // The zero byte is built with a count because a "\0" literal would convert to an empty string.
    // A slot file is a bad date file from its first line, which holds one number where a date
    // needs three.
    const struct {
        const char* name;
        std::string input;
        SaveReadResult result;
    } seeds[] = {
        {"plain_dates", std::string(1, '\0') + DateLines(120, 1990), SaveReadResult::Read},
        {"plain_slot", std::string(1, '\0') + Header(2, 3, 5, 3600), SaveReadResult::BadLine},
        {"stored_dates", "\x01" + EncodeSaveBytes(DateLines(120, 2000)), SaveReadResult::Read},
    };
    for (const auto& seed : seeds) {
        StoreFuzzSeed("fuzz_savedate", seed.name, seed.input, kDates);
        Console console;
        // Reading each seed back shows that it reaches the outcome it was chosen for: two whole
        // date files and one rejected line.
        EXPECT_EQ(g_SaveData.ReadSaveDatesFile(Path(kDates)), seed.result) << seed.name;
    }
}

}  // namespace
