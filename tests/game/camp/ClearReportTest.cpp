// The clear report's bytes for a known state against the expected file, its
// variants line by line, and writing it whole or not at all.
#include "game/camp/ClearReport.h"
#include "game/save/SaveData.h"
#include "game/unit/CPlayerCharacter.h"
#include "platform/PlatText.h"
#include "platform/PlatTextFile.h"
#include "tests/game/camp/EpilogueFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using epiloguetest::ExpectedReport;
using epiloguetest::ReadBytes;
using epiloguetest::SetReportFixture;

// The report's lines (Shift-JIS, as the literals here), split at CR LF;
// fails when a line end is anything else or the last line has none.
std::vector<std::string> ReportLines()
{
    // Each pass cuts at the next CR LF pair and moves two bytes past it, so "a\r\nb\r\n" gives "a"
    // and "b" and the loop ends exactly at the size. Searching the raw bytes works for Shift-JIS
    // because its second bytes are never CR or LF.
    const std::string bytes = ClearReportText();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
        if (end == std::string::npos)
            break;
        const std::string line = bytes.substr(start, end - start);
        // The cut is at the first full pair, so a CR or LF still inside the line stands alone and
        // is reported.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a stray line end in: " << plat::Cp932ToUtf8(line);
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// The index of the first line equal to `text`, or -1.
int IndexOf(const std::vector<std::string>& lines, const std::string& text, int from = 0)
{
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<size_t>(i)] == text)
            return i;
    return -1;
}

// The fixture state is compared with a stored file as raw bytes, so encoding, line ends and
// spacing all count. The size check comes first because an empty or cut-off expected file would
// make the comparison worthless.
TEST(ClearReport, TheFixtureStateGivesTheExpectedFileByteForByte)
{
    SetReportFixture();
    const std::string expected = ExpectedReport("clear_report.txt");
    ASSERT_GT(expected.size(), 1000u);
    const std::string got = ClearReportText();
    EXPECT_EQ(got.substr(0, 3), expected.substr(0, 3));  // no byte-order mark: the same first bytes
    EXPECT_EQ(got.substr(got.size() - 2), "\r\n");
    EXPECT_EQ(got, expected) << plat::Cp932ToUtf8(got);
}

// One row of the table: `change` alters the fixture state and `check` looks at the lines built
// from it. An ASSERT inside `check` leaves only that lambda, so the remaining variants still run.
struct ReportVariant {
    const char* what;
    std::function<void()> change;
    std::function<void(const std::vector<std::string>&)> check;
};

TEST(ClearReport, VariantsChangeOnlyTheirOwnLines)
{
    const std::string rule47(47, '='), rule60(60, '-');
    // The play time is split by division that truncates toward zero, so every part carries the
    // sign. 3725 is 1 * 3600 + 2 * 60 + 5, and 3599999 is 999 * 3600 + 59 * 60 + 59. INT_MIN gives
    // -596523 hours with -848 seconds left, which is -14 minutes and -8 seconds.
    const ReportVariant variants[] = {
        {"difficulty 0 leaves out the difficulty line", [] { g_SaveData.difficulty = 0; },
         [&](const std::vector<std::string>& l) {
             // Without the difficulty line the blank line and the status heading move up by one;
             // with it, index 3 holds the difficulty, as the next variant shows.
             EXPECT_EQ(l[2], rule47);
             EXPECT_EQ(l[3], "");
             EXPECT_EQ(l[4], "■みんなのステータス");
         }},
        {"difficulty 2 is hard", [] { g_SaveData.difficulty = 2; },
         [](const std::vector<std::string>& l) { EXPECT_EQ(l[3], "難易度：ハード"); }},
        {"difficulty 3 has no line either", [] { g_SaveData.difficulty = 3; },
         [](const std::vector<std::string>& l) { EXPECT_EQ(IndexOf(l, "難易度：ノーマル"), -1); }},
        {"3725 seconds", [] { g_SaveData.gamePlaySeconds = 3725; },
         [](const std::vector<std::string>& l) { EXPECT_EQ(l.back(), "1時間　2分　5秒"); }},
        {"59 seconds", [] { g_SaveData.gamePlaySeconds = 59; },
         [](const std::vector<std::string>& l) { EXPECT_EQ(l.back(), "0時間　0分　59秒"); }},
        {"the cap of 3,599,999 seconds", [] { g_SaveData.gamePlaySeconds = 3599999; },
         [](const std::vector<std::string>& l) { EXPECT_EQ(l.back(), "999時間　59分　59秒"); }},
        {"negative seconds as signed decimals", [] { g_SaveData.gamePlaySeconds = -3725; },
         [](const std::vector<std::string>& l) { EXPECT_EQ(l.back(), "-1時間　-2分　-5秒"); }},
        {"the lowest number of seconds", [] { g_SaveData.gamePlaySeconds = INT_MIN; },
         [](const std::vector<std::string>& l) { EXPECT_EQ(l.back(), "-596523時間　-14分　-8秒"); }},
        {"best unit 20 gives MVP alone", [] { g_SaveData.chapterMvp[0] = 20; },
         [](const std::vector<std::string>& l) {
             // The MVP line stands two lines below the chapter's title. Index 20 belongs to no
             // unit, so the label stays and the name after it is left out.
             const int chapter = IndexOf(l, "序章　出会い");
             ASSERT_GE(chapter, 0);
             EXPECT_EQ(l[static_cast<size_t>(chapter) + 2], "MVP　");
         }},
        {"best units at the ends of the range", [] {
             g_SaveData.chapterMvp[0] = INT_MIN;
             g_SaveData.chapterMvp[1] = 14;
             g_SaveData.chapterMvp[2] = 13;
         },
         [](const std::vector<std::string>& l) {
             // Chapters follow each other four lines apart, which puts the first three MVP lines
             // at +2, +6 and +10. 14 is the first index past the roster and gives no name, while
             // 13 is the last valid one and does.
             const int first = IndexOf(l, "序章　出会い");
             ASSERT_GE(first, 0);
             const size_t at = static_cast<size_t>(first);
             EXPECT_EQ(l[at + 2], "MVP　");
             EXPECT_EQ(l[at + 6], "MVP　");
             EXPECT_EQ(l[at + 10], "MVP　ローレンソン");
         }},
        {"a best unit without a name text", [] { PlayerUnit(0)->name.clear(); },
         [](const std::vector<std::string>& l) {
             // The MVP line takes the name from the unit itself, so clearing it empties that line
             // only. The status block at index 8 has another source and still shows the name.
             const int chapter = IndexOf(l, "序章　出会い");
             ASSERT_GE(chapter, 0);
             EXPECT_EQ(l[static_cast<size_t>(chapter) + 2], "MVP　");
             EXPECT_EQ(l[8], "グリッツ");  // the block keeps the table's name
         }},
        {"extreme turn counts", [] {
             g_SaveData.chapterClearTurns[0] = INT_MIN;
             g_SaveData.chapterClearTurns[20] = INT_MAX;
         },
         [](const std::vector<std::string>& l) {
             EXPECT_NE(IndexOf(l, "クリアターン数　-2147483648"), -1);
             EXPECT_NE(IndexOf(l, "クリアターン数　2147483647"), -1);
         }},
        {"a unit without rank-A partners has its heading followed by the rule", [] {},
         [&](const std::vector<std::string>& l) {
             // The heading repeats for each unit, so the search for it starts at the unit's own
             // name. With no partner to list, the rule that closes the block comes directly after
             // the heading.
             const int block = IndexOf(l, "グリッツ");
             const int heading = IndexOf(l, "■絆がAランクの相手", block);
             ASSERT_GE(heading, 0);
             EXPECT_EQ(l[static_cast<size_t>(heading) + 1], rule60);
         }},
        {"ranks outside 0-3 and rank 3 on the higher index's side only do not count", [] {
             // SetOwnRank writes one side of a pair, which lets the two sides disagree. 4 and -3
             // lie outside the valid ranks, and the 3 is held by unit 6 while the pair is read
             // from unit 5.
             epiloguetest::SetOwnRank(0, 1, 4);
             epiloguetest::SetOwnRank(1, 0, -3);
             epiloguetest::SetOwnRank(6, 5, 3);  // kept by unit 5, whose rank toward 6 is 0
         },
         [&](const std::vector<std::string>& l) {
             for (const char* name : {"グリッツ", "リア", "ショウ", "ニニィ"}) {
                 const int heading = IndexOf(l, "■絆がAランクの相手", IndexOf(l, name));
                 ASSERT_GE(heading, 0) << name;
                 EXPECT_EQ(l[static_cast<size_t>(heading) + 1], rule60) << name;
             }
         }},
    };
    // The fixture is set again before every change, so no variant sees what an earlier one left
    // behind.
    for (const ReportVariant& v : variants) {
        SCOPED_TRACE(v.what);
        SetReportFixture();
        v.change();
        const std::vector<std::string> lines = ReportLines();
        // The checks index lines such as l[8] directly, so a report that is far too short has to
        // stop here.
        ASSERT_GT(lines.size(), 100u);
        v.check(lines);
    }
}

TEST(ClearReport, TheFileNameCarriesTheClearCountAsItIs)
{
    // The save data is global and shared with the other tests, so the count is put back at the
    // end. The number enters the name unclamped and with its sign, as -3 shows.
    const int32_t kept = g_SaveData.clearCount;
    for (const auto& c : std::vector<std::pair<int32_t, std::string>>{
             {0, "ClearData0.txt"}, {7, "ClearData7.txt"}, {-3, "ClearData-3.txt"}, {INT_MAX, "ClearData2147483647.txt"}}) {
        g_SaveData.clearCount = c.first;
        const std::string path = ClearReportPath();
        EXPECT_EQ(std::filesystem::path(path).filename().string(), c.second);
    }
    g_SaveData.clearCount = kept;
}

// Writes `bytes` to `path` with the console captured: the result and the
// lines printed.
std::pair<bool, std::string> WriteCaptured(const std::string& path, const std::string& bytes)
{
    // googletest allows one stdout capture at a time, so each start needs its matching
    // GetCapturedStdout. The write is finished before the text is collected.
    testing::internal::CaptureStdout();
    const bool written = WriteClearReportFile(path, bytes);
    return {written, testing::internal::GetCapturedStdout()};
}

// A write replaces an existing report of the same number, but a failure at any of the four stages
// must leave the previous content readable, print one line and remove the temporary file.
TEST(ClearReport, AFailedWriteKeepsTheEarlierReportWholeAndSaysSoOnce)
{
    testfiles::TempFolder folder("mv_clear_report");
    const std::string path = folder / "ClearData0.txt";
    ASSERT_TRUE(WriteCaptured(path, "old\r\n").first);
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    ASSERT_TRUE(WriteCaptured(path, "second\r\n").first);
    EXPECT_EQ(ReadBytes(path), "second\r\n");  // the same number is replaced

    const plat::WriteFaults faults[] = {{plat::WriteFault::Open, -1},
                                        {plat::WriteFault::Write, -1},
                                        {plat::WriteFault::Sync, -1},
                                        {plat::WriteFault::Rename, -1}};
    for (const plat::WriteFaults& f : faults) {
        SCOPED_TRACE(static_cast<int>(f.failAt));
        // The fault is active for this one write and cleared right after it, so neither the checks
        // nor the next round run into it. The 5000 bytes cannot be mistaken for the short earlier
        // report.
        plat::SetWriteFaults(f);
        const auto [written, printed] = WriteCaptured(path, std::string(5000, 'x'));
        plat::SetWriteFaults({});
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadBytes(path), "second\r\n");
        // rfind with position 0 tries only the start of the text, so this tests for a prefix; the
        // reason after it may vary.
        EXPECT_EQ(printed.rfind(u8"【writeClearReport Failed】 ClearData0.txt: ", 0), 0u) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_FALSE(std::filesystem::exists(plat::TextOutFile::TemporaryPath(path)));
    }
}

TEST(ClearReport, PathsHaveNoFixedLimitAndARefusedPathIsAnOrdinaryFailure)
{
    testfiles::TempFolder folder("mv_clear_report");
    // Past 260 characters: written under its full name.
    std::string deep = folder.Path();
    // Each pass adds 61 characters, so the path passes 260 while every single folder name stays at
    // 60, a length file systems accept.
    while (deep.size() < 300)
        deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(deep);
    const std::string longPath = deep + "/ClearData0.txt";
    ASSERT_GT(longPath.size(), 260u);
    EXPECT_TRUE(WriteCaptured(longPath, "long\r\n").first);
    EXPECT_EQ(ReadBytes(longPath), "long\r\n");

    // A name the system refuses, a missing folder and a file in the
    // folder's place: each fails cleanly and leaves nothing.
    const std::string refused = folder.Path() + "/" + std::string(300, 'n') + "/ClearData0.txt";
    const std::string missing = folder / "gone/ClearData0.txt";
    // The temporary stream closes at the end of the statement, so the file exists before a path is
    // tried beneath it.
    std::ofstream(folder / "file") << "x";
    const std::string notFolder = folder / "file/ClearData0.txt";
    for (const std::string& path : {refused, missing, notFolder}) {
        const auto [written, printed] = WriteCaptured(path, "x\r\n");
        EXPECT_FALSE(written);
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        // The overload with an error code is needed because the throwing one could raise an
        // exception for the over-long name and end the test early.
        std::error_code error;
        EXPECT_FALSE(std::filesystem::exists(path, error));
    }
}

}  // namespace
