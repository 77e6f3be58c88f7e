// "globalsave.dat": reading with its three kinds of defaults, writing, and
// writes interrupted or failed at any point.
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
using savetest::SaveTest;

constexpr char kName[] = "globalsave.dat";

// The last line gets its newline too; one row of the damage table cuts it off again to show that
// the reader does not need it.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A whole file: volumes music 40, effects 35, voice 25; kept unsigned
// 4000000000 (line 15: 4000000001); kept game value -7; kept values 1-10;
// slot 37; clear count 3; last kept value 99.
std::vector<std::string> GoodLines()
{
    std::vector<std::string> lines = {"40 35 25", "4000000000", "-7"};
    for (int i = 1; i <= 10; ++i)
        lines.push_back(std::to_string(i));
    for (const char* line : {"37", "4000000001", "3", "99"})
        lines.push_back(line);
    return lines;
}

// Takes the lines by value, so the caller's good copy stays intact for the next row.
std::vector<std::string> With(std::vector<std::string> lines, size_t index, const std::string& line)
{
    lines[index] = line;
    return lines;
}

// SetBefore picks values that differ from the defaults and mostly from the file, so a check shows
// where a result came from: clear count 9 was left alone, 0 is the default and 3 was read. Page 3
// is also what slot 37 gives, so in the damage table the row with slot 13 is the one that shows
// the page changing.
class GlobalSaveTest : public SaveTest {
protected:
    // What a run has in memory before it reads the file.
    void SetBefore()
    {
        g_SaveData.clearCount = 9;
        g_SaveData.cursor = 5;
        g_SaveData.page = 3;
        g_SaveData.keptLastValue = 8;
        g_SaveData.keptValues[4] = 44;
    }
};

TEST_F(GlobalSaveTest, WithoutAFileTheFirstRunDefaultsApplyAndTheMenuStays)
{
    fs::create_directory(Path("folder"));
    // Opening a pipe that has no writer would normally block, and /dev/zero never ends. Both must
    // count as missing, or the test would hang.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    for (const std::string& path : {Path(kName), Path("folder"), Path("fifo"), std::string("/dev/zero")}) {
        // Static initialisation gives volume 30, so the 60 found afterwards must have been set by
        // the load.
        g_SaveData.InitStatic();
        EXPECT_EQ(g_SaveData.seVolume, 30);
        SetBefore();
        Console console;
        EXPECT_EQ(g_SaveData.LoadGlobalFile(path), SaveReadResult::Missing) << path;
        EXPECT_EQ(console.Take(), "") << path;
        EXPECT_EQ(g_SaveData.seVolume, 60);
        EXPECT_EQ(g_SaveData.bgmVolume, 60);
        EXPECT_EQ(g_SaveData.voiceVolume, 70);
        EXPECT_EQ(g_SaveData.clearCount, 0);
        EXPECT_EQ(g_SaveData.keptValues[4], 0);
        // Cursor, page and the last kept value survive a missing file, while the clear count and
        // the kept values are zeroed.
        EXPECT_EQ(g_SaveData.cursor, 5);
        EXPECT_EQ(g_SaveData.page, 3);
        EXPECT_EQ(g_SaveData.keptLastValue, 8);
    }
    // The game's own call reads the save folder's file.
    SetBefore();
    g_SaveData.LoadGlobal();
    EXPECT_EQ(g_SaveData.voiceVolume, 70);
    EXPECT_EQ(g_SaveData.cursor, 5);
}

TEST_F(GlobalSaveTest, AWrittenFileReadsBackIntoTheSameFields)
{
    CSaveData& d = g_SaveData;
    d.bgmVolume = 40;
    d.seVolume = 35;
    d.voiceVolume = 25;
    // Above the largest signed 32-bit number, 2147483647, so reading it as signed would not give
    // it back.
    d.keptUnsigned = 4000000001u;
    d.keptGameValue = -7;
    for (int i = 0; i < 10; ++i)
        d.keptValues[i] = i + 1;
    d.slot = 37;
    d.clearCount = 3;
    d.keptLastValue = 99;
    {
        // The block ends this capture before the second Console below begins its own.
        Console console;
        d.WriteGlobal();
        EXPECT_EQ(console.Take(), "");
    }
    EXPECT_EQ(Decode(kName), Join(With(GoodLines(), 1, "4000000001")));
    EXPECT_FALSE(fs::exists(plat::TextOutFile::TemporaryPath(Path(kName))));

    // Clears the fields so that the values checked below can come only from the file.
    d.InitStatic();
    Console console;
    d.LoadGlobal();
    EXPECT_EQ(console.Take(), "");
    EXPECT_EQ(d.bgmVolume, 40);
    EXPECT_EQ(d.seVolume, 35);
    EXPECT_EQ(d.voiceVolume, 25);
    EXPECT_EQ(d.keptUnsigned, 4000000001u);
    EXPECT_EQ(d.keptGameValue, -7);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(d.keptValues[i], i + 1);
    EXPECT_EQ(d.clearCount, 3);
    EXPECT_EQ(d.keptLastValue, 99);
    // The slot comes back as the menu's page and cursor, not as the slot.
    EXPECT_EQ(d.page, 3);
    // A page holds 12 slots: 37 = 3 * 12 + 1 gives page 3 and cursor 1.
    EXPECT_EQ(d.cursor, 1);
    EXPECT_EQ(d.slot, 0);
}

TEST_F(GlobalSaveTest, DamagedFilesFallBackAsTheirFailureSays)
{
    // Every failure prints this start followed by one of two reasons: too few elements on a line,
    // or an element that cannot be converted.
    const std::string kBadLine = u8"グローバルセーブデータの読み込みに失敗しました: ";
    const std::string kCount = kBadLine + u8"ソースの要素数とフォーマットの要素数が異なります\n";
    const std::string kConvert = kBadLine + u8"変換に失敗しました\n";
    const std::vector<std::string> good = GoodLines();
    const std::string whole = Join(good);
    // Stops after the clear count. That row therefore keeps what had been read, clear count 3 and
    // slot 37 as page 3 and cursor 1, while the volumes still fall back and the last kept value
    // stays at 8.
    const std::vector<std::string> cut16(good.begin(), good.begin() + 16);
    const std::string stored = EncodeSaveBytes(whole);
    const size_t afterLine5 = EncodeSaveBytes(Join({good.begin(), good.begin() + 5})).size();
    // A failed read sets the volumes to 60, 60 and 65, unlike the 60, 60 and 70 of a missing file.
    // A readable number out of range is no failure: volumes are clamped, 150 to 100 and -5 to 0,
    // and a slot outside 0 to 59 leaves page and cursor as they were. The noise row gives its
    // length, 10, because the zero byte inside would otherwise end the string.
    const struct {
        const char* what;
        std::string stored;
        int bgm, se, voice;
        int clearCount, page, cursor, keptLastValue;
        std::string console;
    } cases[] = {
        {"whole", stored, 40, 35, 25, 3, 3, 1, 99, ""},
        {"letter on line 3", EncodeSaveBytes(Join(With(good, 2, "x"))), 60, 60, 65, 9, 3, 5, 8, kConvert},
        {"cut after line 16", EncodeSaveBytes(Join(cut16)), 60, 60, 65, 3, 3, 1, 8, kCount},
        {"no newline at the end", EncodeSaveBytes(whole.substr(0, whole.size() - 1)), 40, 35, 25, 3, 3, 1, 99, ""},
        {"slot 13", EncodeSaveBytes(Join(With(good, 13, "13"))), 40, 35, 25, 3, 1, 1, 99, ""},
        {"slot -1", EncodeSaveBytes(Join(With(good, 13, "-1"))), 40, 35, 25, 3, 3, 5, 99, ""},
        {"slot 60", EncodeSaveBytes(Join(With(good, 13, "60"))), 40, 35, 25, 3, 3, 5, 99, ""},
        {"slot beyond 32 bits", EncodeSaveBytes(Join(With(good, 13, "99999999999"))), 40, 35, 25, 3, 3, 5, 99, ""},
        {"volumes out of range", EncodeSaveBytes(Join(With(good, 0, "150 -5 100"))), 100, 0, 100, 3, 3, 1, 99, ""},
        {"a sign alone", EncodeSaveBytes(Join(With(good, 0, "40 - 25"))), 60, 60, 65, 9, 3, 5, 8, kConvert},
        {"overlong first line", EncodeSaveBytes(Join(With(good, 0, std::string(70, '4')))), 60, 60, 65, 9, 3, 5, 8,
         kCount},
        {"empty", "", 60, 60, 65, 9, 3, 5, 8, kCount},
        {"one byte", stored.substr(0, 1), 60, 60, 65, 9, 3, 5, 8, kCount},
        {"end of text after line 5", stored.substr(0, afterLine5) + "\x1A" + stored.substr(afterLine5), 60, 60, 65,
         9, 3, 5, 8, kCount},
        {"a bare carriage return", stored.substr(0, 1) + "\r" + stored.substr(1), 60, 60, 65, 9, 3, 5, 8, kConvert},
        {"CR CR LF", stored.substr(0, 1) + "\r\r\n" + stored.substr(1), 60, 60, 65, 9, 3, 5, 8, kConvert},
        {"NUL inside line 1", stored.substr(0, 2) + EncodeSaveBytes(std::string(1, '\0')) + stored.substr(2), 60, 60,
         65, 9, 3, 5, 8, kCount},
        {"noise", std::string("\x93\x01\xFE\x7F\x00\x33\r\r\n\xAA", 10), 60, 60, 65, 9, 3, 5, 8, kCount},
    };
    for (const auto& c : cases) {
        WriteStored(kName, c.stored);
        g_SaveData.InitStatic();
        // Has to follow InitStatic, which would wipe these values.
        SetBefore();
        Console console;
        g_SaveData.LoadGlobal();
        EXPECT_EQ(console.Take(), c.console) << c.what;
        EXPECT_EQ(g_SaveData.bgmVolume, c.bgm) << c.what;
        EXPECT_EQ(g_SaveData.seVolume, c.se) << c.what;
        EXPECT_EQ(g_SaveData.voiceVolume, c.voice) << c.what;
        EXPECT_EQ(g_SaveData.clearCount, c.clearCount) << c.what;
        EXPECT_EQ(g_SaveData.page, c.page) << c.what;
        EXPECT_EQ(g_SaveData.cursor, c.cursor) << c.what;
        EXPECT_EQ(g_SaveData.keptLastValue, c.keptLastValue) << c.what;
        // Whichever line failed, the kept values and the kept unsigned number end at 0; the 44
        // stored by SetBefore makes that visible.
        if (!c.console.empty()) {
            EXPECT_EQ(g_SaveData.keptValues[4], 0) << c.what;
            EXPECT_EQ(g_SaveData.keptUnsigned, 0u) << c.what;
        }
    }
}

TEST_F(GlobalSaveTest, AWriteStoppedAfterAnyByteLeavesTheOldFile)
{
    g_SaveData.slot = 12;
    g_SaveData.WriteGlobal();
    const std::string oldFile = ReadStored(kName);
    g_SaveData.clearCount = 4;
    g_SaveData.bgmVolume = 100;
    // Written under another name to learn the exact bytes of the new file while the old one stays
    // in place.
    ASSERT_TRUE(g_SaveData.WriteGlobalFile(Path("new.dat")));
    const std::string newFile = ReadStored("new.dat");
    // If the two were equal, finding the old file after each stop would prove nothing.
    ASSERT_NE(newFile, oldFile);

    // The last round, k equal to the size, lets every byte through and still expects the old file:
    // the write must not take effect before the final replacement.
    for (size_t k = 0; k <= newFile.size(); ++k) {
        plat::SetWriteFaults({plat::WriteFault::None, static_cast<int64_t>(k)});
        {
            Console console;
            g_SaveData.WriteGlobal();
        }
        // The fault is lifted before anything else touches a file, so it cannot reach the next
        // steps.
        plat::SetWriteFaults({});
        ASSERT_EQ(ReadStored(kName), oldFile) << k;
    }
    // The leftover of the last stop is never read, and the next write
    // replaces it.
    ASSERT_TRUE(fs::exists(plat::TextOutFile::TemporaryPath(Path(kName))));
    // A separate record, so that g_SaveData keeps clear count 4 for the complete write that
    // follows.
    CSaveData reread;
    reread.LoadGlobal();
    EXPECT_EQ(reread.clearCount, 0);
    g_SaveData.WriteGlobal();
    EXPECT_EQ(ReadStored(kName), newFile);
    EXPECT_FALSE(fs::exists(plat::TextOutFile::TemporaryPath(Path(kName))));
    reread.LoadGlobal();
    EXPECT_EQ(reread.clearCount, 4);
}

TEST_F(GlobalSaveTest, AFailedWriteKeepsTheOldFileAndSaysSoOnce)
{
    g_SaveData.WriteGlobal();
    const std::string oldFile = ReadStored(kName);
    g_SaveData.clearCount = 4;
    const struct {
        plat::WriteFault fault;
        std::string console;  // its start
    } cases[] = {
        {plat::WriteFault::Write, u8"グローバルセーブデータの書き込みに失敗しました: write: "},
        {plat::WriteFault::Sync, u8"グローバルセーブデータの書き込みに失敗しました: fsync: "},
        {plat::WriteFault::Rename, u8"グローバルセーブデータの書き込みに失敗しました: rename: "},
        {plat::WriteFault::Open, ""},  // a file that cannot be made is skipped silently
    };
    for (const auto& c : cases) {
        // Here the byte count is -1 and the named step itself fails. Unlike the stops in the test
        // above, such a failure has to remove its temporary file.
        plat::SetWriteFaults({c.fault, -1});
        Console console;
        g_SaveData.WriteGlobal();
        const std::string printed = console.Take();
        plat::SetWriteFaults({});
        // rfind from position 0 tests the start alone, leaving the system's error text free. An
        // empty expected start matches anything, so for the Open row it is the line count below
        // that shows the silence.
        EXPECT_EQ(printed.rfind(c.console, 0), 0u) << printed;
        EXPECT_EQ(savetest::Lines(printed).size(), c.console.empty() ? 0u : 1u) << printed;
        EXPECT_EQ(ReadStored(kName), oldFile);
        EXPECT_FALSE(fs::exists(plat::TextOutFile::TemporaryPath(Path(kName))));
    }
}

// The seeds of fuzz_globalsave: a first byte 0 encodes the rest through the
// writing stack, 1 hands it to the reading stack as stored bytes.
TEST_F(GlobalSaveTest, SeedsForTheGlobalSaveFuzzer)
{
    const std::string whole = Join(GoodLines());
    // The first byte is built with std::string(1, '\0') because the literal "\0" would become an
    // empty string. The cut seed has three of the 17 lines and must be a bad line, not a missing
    // file.
    const struct {
        const char* name;
        std::string input;
        SaveReadResult result;
    } seeds[] = {
        {"plain_whole", std::string(1, '\0') + whole, SaveReadResult::Read},
        {"plain_cut", std::string(1, '\0') + Join({"40 35 25", "1", "2"}), SaveReadResult::BadLine},
        {"stored_whole", "\x01" + EncodeSaveBytes(whole), SaveReadResult::Read},
    };
    for (const auto& seed : seeds) {
        // Besides keeping the seed, this call must leave its save file under kName, as the load
        // below reads it from there.
        StoreFuzzSeed("fuzz_globalsave", seed.name, seed.input, kName);
        Console console;
        EXPECT_EQ(g_SaveData.LoadGlobalFile(Path(kName)), seed.result) << seed.name;
    }
}

}  // namespace
