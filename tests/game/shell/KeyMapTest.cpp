// The key map: its conversions from "KeyMap.ini", the file SaveKeyMap writes
// and reads back, writes that fail or stop half-way, and IsKeyAssigned.
#include "game/shell/KeyMap.h"

#include "game/save/SaveFolder.h"
#include "game/shell/GameShell.h"
#include "platform/PlatProfile.h"
#include "platform/PlatTextFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// The map as one comparable value.
struct MapState {
    // Signed: a stored 255 shows up here as -1 and a stored 128 as -128.
    int pad;
    int keyboard;
    std::vector<int> padButtons;
    std::vector<int> keys;
    bool operator==(const MapState& o) const
    {
        return pad == o.pad && keyboard == o.keyboard && padButtons == o.padButtons && keys == o.keys;
    }
};

// Copies the live globals, so a state taken before a reset or a reload stays fixed while the map
// changes. The entries are widened to int, so a failed comparison lists them as numbers.
MapState Current()
{
    return {g_PadNumber, g_KeyboardFlag, std::vector<int>(std::begin(g_PadButtonMap), std::end(g_PadButtonMap)),
            std::vector<int>(std::begin(g_KeyboardKeyMap), std::end(g_KeyboardKeyMap))};
}

// Entry order is up, down, left, right, then KEY_1 to KEY_8. The file names right before left, so
// 205 is the fourth entry here but the third key line of a saved file.
const std::vector<int> kDefaultKeyList = {200, 208, 203, 205, 44, 45, 46, 47, 30, 31, 57, 1};
// The values skip 4 and 5, so PAD_5 defaults to 6 and PAD_8 to 9.
const std::vector<int> kDefaultPadList = {0, 1, 2, 3, 6, 7, 8, 9};

// Feeds profile text straight to the conversion without touching the disk. `pads` is the number of
// connected pads, so stored pads 0 to pads - 1 count as present.
void Apply(const std::string& body, int pads)
{
    ApplyKeyMapProfile(plat::ProfileFile::FromText("[CONTROLLER]\r\n" + body), pads);
}

class KeyMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGameShell();
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied into a string because setenv may invalidate the pointer getenv returned.
        savedData = old ? old : "";
        // Tells an unset variable from one set to an empty string, so TearDown can put back
        // exactly what was there.
        hadData = old != nullptr;
        setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    }
    void TearDown() override
    {
        // The faults outlive a single save, so they are dropped here too and cannot reach the next
        // test.
        plat::SetWriteFaults({});
        if (hadData)
            setenv("XDG_DATA_HOME", savedData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ResetGameShell();
    }

    // Built before SetUp runs and destroyed after TearDown, so the folder exists for as long as
    // the variable points to it.
    testfiles::TempFolder data{"mv_keymap"};
    std::string savedData;
    bool hadData = false;
};

TEST_F(KeyMapTest, AMissingFileOrKeyGivesTheDefaults)
{
    for (const std::string& body : {std::string(), std::string("PAD=0\r\n"), std::string("OTHER=5\r\n")}) {
        Apply(body, 1);
        EXPECT_EQ(Current(), (MapState{0, 0, kDefaultPadList, kDefaultKeyList})) << body;
    }
    // Pad 0 is still the number kept, but with no pad connected the keyboard flag turns on.
    ApplyKeyMapProfile(plat::ProfileFile::FromText(""), 0);
    EXPECT_EQ(Current(), (MapState{0, 1, kDefaultPadList, kDefaultKeyList}));
}

TEST_F(KeyMapTest, OnlyAConnectedStoredPadKeepsThePad)
{
    const struct {
        const char* body;
        int pads;
        int pad;
        int keyboard;
    } cases[] = {
        {"PAD=0", 1, 0, 0},
        {"PAD=1", 1, 1, 1},
        {"PAD=1", 2, 1, 0},
        {"PAD=2", 3, 2, 0},
        {"PAD=3", 3, 3, 1},
        {"PAD=-1", 3, -1, 1},
        {"PAD=127", 3, 127, 1},
        {"PAD=128", 3, -128, 1},
        {"PAD=255", 3, -1, 1},
        {"PAD=258", 3, 2, 0},  // cut to 8 bits
        {"PAD=-254", 3, 2, 0},
        {"PAD=99999999999", 3, -1, 1},  // 0x4876E7FF cut to 0xFF
        {"PAD=x", 1, 0, 0},
        {"KEYBOARD=1\r\nPAD=0", 1, 0, 1},
        {"KEYBOARD=256\r\nPAD=0", 1, 0, 0},
        {"KEYBOARD=7\r\nPAD=0", 1, 0, 7},
    };
    for (const auto& c : cases) {
        Apply(std::string(c.body) + "\r\n", c.pads);
        // The pad is compared as a signed byte: 258 - 256 and -254 + 256 both give 2, which is
        // connected when there are three pads.
        EXPECT_EQ(g_PadNumber, static_cast<int8_t>(c.pad)) << c.body << " pads " << c.pads;
        EXPECT_EQ(g_KeyboardFlag, c.keyboard) << c.body << " pads " << c.pads;
    }
}

TEST_F(KeyMapTest, KeysGoToTheirEntriesWithRightBeforeLeftInTheFile)
{
    Apply("KEY_UP=1\r\nKEY_DOWN=2\r\nKEY_RIGHT=3\r\nKEY_LEFT=4\r\nKEY_1=5\r\nKEY_8=12\r\n"
          "PAD_1=46\r\nPAD_8=200\r\nPAD_3=-1\r\nPAD_4=300\r\n",
          1);
    // KEY_RIGHT=3 lands in the fourth entry and KEY_LEFT=4 in the third; keys the text does not
    // name keep their defaults.
    EXPECT_EQ(Current().keys, (std::vector<int>{1, 2, 4, 3, 5, 45, 46, 47, 30, 31, 57, 12}));
    // Pad entries are cut to an unsigned byte: -1 becomes 255 and 300 becomes 300 - 256 = 44.
    EXPECT_EQ(Current().padButtons, (std::vector<int>{46, 1, 255, 44, 6, 7, 8, 200}));
}

TEST_F(KeyMapTest, SaveWritesTwentyTwoLinesInTheirOrder)
{
    // No pad is connected, yet the stored number -3 must be written back with its sign, while 250
    // in a button entry stays unsigned.
    Apply("PAD=-3\r\nKEYBOARD=1\r\nKEY_LEFT=16\r\nPAD_2=250\r\n", 0);
    EXPECT_EQ(KeyMapText(),
              "[CONTROLLER]\r\nPAD=-3\r\n"
              "PAD_1=0\r\nPAD_2=250\r\nPAD_3=2\r\nPAD_4=3\r\nPAD_5=6\r\nPAD_6=7\r\nPAD_7=8\r\nPAD_8=9\r\n"
              "KEY_UP=200\r\nKEY_DOWN=208\r\nKEY_RIGHT=205\r\nKEY_LEFT=16\r\n"
              "KEY_1=44\r\nKEY_2=45\r\nKEY_3=46\r\nKEY_4=47\r\nKEY_5=30\r\nKEY_6=31\r\nKEY_7=57\r\nKEY_8=1\r\n");
}

TEST_F(KeyMapTest, AMapWrittenBySaveIsReadBackUnchanged)
{
    CreateSaveFolder();
    Apply("PAD=0\r\nKEY_1=16\r\nKEY_8=17\r\nKEY_UP=72\r\nPAD_1=46\r\nPAD_5=20\r\n", 1);
    const MapState saved = Current();
    SaveKeyMap();
    const std::string text = testfiles::ReadWholeFile(KeyMapPath());
    EXPECT_EQ(text, KeyMapText());
    // One section line, one PAD line, eight pad buttons and twelve keys make 22.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);
    EXPECT_EQ(text.find("KEYBOARD"), std::string::npos);

    // Without this reset the comparison would pass even if loading did nothing. The keyboard flag
    // is not in the file; it comes back as 0 because pad 0 is connected.
    ResetKeyMap();
    ApplyKeyMapProfile(plat::ProfileFile::Load(KeyMapPath()), 1);
    EXPECT_EQ(Current(), saved);
    EXPECT_EQ(KeyMapPath(), SaveFolderPath() + "KeyMap.ini");
}

TEST_F(KeyMapTest, AFailedOrStoppedWriteKeepsTheOldFileAndTheMap)
{
    CreateSaveFolder();
    Apply("", 1);
    SaveKeyMap();
    const std::string old = testfiles::ReadWholeFile(KeyMapPath());
    // An empty old file would let the comparisons below pass without showing that any content was
    // kept.
    ASSERT_FALSE(old.empty());

    // Makes the new text differ from the old, so a replaced file can be told from a kept one.
    Apply("KEY_1=16\r\n", 1);
    const MapState changed = Current();
    const std::string next = KeyMapText();
    // Stops at nothing written, one byte, half, and one byte short of the end; even the last must
    // not replace the old file.
    for (int64_t stop : {int64_t{0}, int64_t{1}, static_cast<int64_t>(next.size() / 2),
                         static_cast<int64_t>(next.size() - 1)}) {
        plat::SetWriteFaults({plat::WriteFault::None, stop});
        SaveKeyMap();
        plat::SetWriteFaults({});
        EXPECT_EQ(testfiles::ReadWholeFile(KeyMapPath()), old) << "stopped after " << stop;
    }
    for (plat::WriteFault fault : {plat::WriteFault::Open, plat::WriteFault::Write, plat::WriteFault::Sync,
                                   plat::WriteFault::Rename}) {
        // Here -1 sets no byte limit, so only the chosen step fails.
        plat::SetWriteFaults({fault, -1});
        SaveKeyMap();
        plat::SetWriteFaults({});
        EXPECT_EQ(testfiles::ReadWholeFile(KeyMapPath()), old) << static_cast<int>(fault);
        EXPECT_EQ(Current(), changed);
    }
    // A save with no faults must still succeed after all the failed ones, so nothing they leave
    // behind may block it.
    SaveKeyMap();
    EXPECT_EQ(testfiles::ReadWholeFile(KeyMapPath()), next);
}

TEST_F(KeyMapTest, AKeyIsAssignedOnlyWhileTheKeyboardIsAlone)
{
    // KEY_5 moves from its default 30 to 100, so 30 must no longer count as assigned.
    Apply("KEY_5=100\r\n", 0);
    ASSERT_EQ(g_KeyboardFlag, 1);
    const struct {
        int32_t key;
        bool assigned;
    } cases[] = {{200, true}, {100, true}, {1, true}, {30, false}, {0, false}, {-1, false}, {456, false}, {300, false}};
    // Keys are compared whole, not cut to a byte: 456 is 256 + 200 and 300 is 256 + 44, and
    // neither may match the mapped 200 or 44.
    for (const auto& c : cases)
        EXPECT_EQ(IsKeyAssigned(c.key), c.assigned) << c.key;
    g_KeyboardFlag = 0;
    EXPECT_FALSE(IsKeyAssigned(200));
    // Any nonzero flag counts, not just 1.
    g_KeyboardFlag = 2;
    EXPECT_TRUE(IsKeyAssigned(200));
}

// The seeds of fuzz_keymap (tests/fuzz/seeds/fuzz_keymap) are files written
// by SaveKeyMap: MV_UPDATE_SEEDS=1 writes them. Every committed seed must
// read back as the map it was written from.
TEST_F(KeyMapTest, EverySeedReadsBackAsTheMapItWasWrittenFrom)
{
    const struct {
        const char* name;
        std::string profile;
    } seeds[] = {
        {"defaults.ini", ""},
        {"pad0.ini", "PAD=0\r\nKEY_1=28\r\nKEY_2=14\r\nPAD_1=1\r\nPAD_2=0\r\n"},
        {"wide.ini", "PAD=-1\r\nPAD_1=46\r\nPAD_8=255\r\nKEY_UP=17\r\nKEY_LEFT=30\r\nKEY_RIGHT=32\r\n"},
    };
    CreateSaveFolder();
    const std::string dir = std::string(MV_SEED_DIR) + "/fuzz_keymap";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    for (const auto& seed : seeds) {
        Apply(seed.profile, 1);
        const MapState written = Current();
        SaveKeyMap();
        const std::string path = dir + "/" + seed.name;
        // Copying comes before the load below, so an updating run checks the seed it has just
        // written.
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(dir);
            std::filesystem::copy_file(KeyMapPath(), path, std::filesystem::copy_options::overwrite_existing);
        }
        ResetKeyMap();
        ApplyKeyMapProfile(plat::ProfileFile::Load(path), 1);
        // Compared field by field to leave out the keyboard flag, which a saved file does not
        // hold.
        EXPECT_EQ(Current().pad, written.pad) << seed.name;
        EXPECT_EQ(Current().padButtons, written.padButtons) << seed.name;
        EXPECT_EQ(Current().keys, written.keys) << seed.name;
    }
}

}  // namespace
