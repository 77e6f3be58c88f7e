// Save files damaged on purpose in the player's save folder (cut at a random
// byte, one byte flipped, a folder where the file was), met as a player meets
// them: the load menu shows a damaged summary as an empty slot and the game
// goes on; loading a damaged slot ends the program through the load's error
// box with the global save written and exit code 1; no other slot loses a
// byte.
#include "tests/scenario/CampPlay.h"

#include "game/adv/ADVManager.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/save/SaveTrans.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "platform/PlatMessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using campplay::FileBytes;
using campplay::Player;
using campplay::SaveHome;

// The fixed seed of the damage; a failure names the case, so it repeats.
constexpr uint32_t kDamageSeed = 52003;
// Lines 1 to 4 of a slot file are its summary (version, difficulty,
// chapter and step, play time).
constexpr int kSummaryLines = 4;
// The global save's line (from 0) naming the slot last in use.
constexpr size_t kGlobalSlotLine = 13;

// The stored bytes as the game reads them (the substitution undone).
std::string Plain(const std::string& stored)
{
    std::string plain = stored;
    for (char& c : plain)
        c = static_cast<char>(g_SaveUnscrambleTable[static_cast<uint8_t>(c)]);
    return plain;
}

// Where each line of the plain text starts.
std::vector<size_t> LineStarts(const std::string& plain)
{
    std::vector<size_t> starts = {0};
    for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i] == '\n' && i + 1 < plain.size())
            starts.push_back(i + 1);
    return starts;
}

// The plain text with line `index` replaced by `text`.
std::string WithLine(const std::string& plain, size_t index, const std::string& text)
{
    const std::vector<size_t> starts = LineStarts(plain);
    if (index >= starts.size())
        return plain;
    const size_t end = plain.find('\n', starts[index]);
    return plain.substr(0, starts[index]) + text + plain.substr(end);
}

bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '-'; }

// A random offset in [from, to).
size_t Between(std::mt19937& random, size_t from, size_t to)
{
    return std::uniform_int_distribution<size_t>(from, to - 1)(random);
}

// The file cut at a random byte in [from, to).
std::string CutWithin(const std::string& stored, size_t from, size_t to, std::mt19937& random)
{
    return stored.substr(0, Between(random, from, to));
}

// One stored byte with one bit flipped, chosen so that the byte it reads as
// is no part of a number, space or line end: the value can no longer scan.
std::string FlipAt(const std::string& stored, size_t at)
{
    std::string damaged = stored;
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t flipped = static_cast<uint8_t>(static_cast<uint8_t>(stored[at]) ^ (1u << bit));
        const char reads = static_cast<char>(g_SaveUnscrambleTable[flipped]);
        if (!IsNumberByte(reads) && !std::strchr(" \r\n", reads) && reads != '\0') {
            damaged[at] = static_cast<char>(flipped);
            return damaged;
        }
    }
    ADD_FAILURE() << "no bit of byte " << at << " makes a non-number";
    return damaged;
}

// A random digit of a number line past the summary.
size_t RandomDigitInBody(const std::string& plain, std::mt19937& random)
{
    const std::vector<size_t> starts = LineStarts(plain);
    std::vector<size_t> digits;
    for (size_t line = kSummaryLines; line < starts.size(); ++line) {
        const size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : plain.size();
        const std::string text = plain.substr(starts[line], end - starts[line]);
        const bool numbers = std::all_of(text.begin(), text.end(), [](char c) { return IsNumberByte(c) || c == ' '; });
        for (size_t i = starts[line]; numbers && i < end; ++i)
            if (plain[i] >= '0' && plain[i] <= '9')
                digits.push_back(i);
    }
    return digits.at(Between(random, 0, digits.size()));
}

enum class Damage { CutInSummary, FlipInSummary, CutInBody, FlipInBody, Folder };

const char* Name(Damage d)
{
    switch (d) {
    case Damage::CutInSummary: return "cut within the summary";
    case Damage::FlipInSummary: return "a byte of the difficulty flipped";
    case Damage::CutInBody: return "cut past the summary";
    case Damage::FlipInBody: return "a digit past the summary flipped";
    case Damage::Folder: return "a folder in place of the file";
    }
    return "";
}

// Damages the slot file at `path` as `damage` says.
void DamageSlot(const std::string& path, Damage damage, std::mt19937& random)
{
    const std::string stored = FileBytes(path);
    ASSERT_FALSE(stored.empty()) << path;
    const std::string plain = Plain(stored);
    const std::vector<size_t> starts = LineStarts(plain);
    ASSERT_GT(starts.size(), static_cast<size_t>(kSummaryLines + 1));
    std::string damaged;
    switch (damage) {
    case Damage::CutInSummary:
        // From the difficulty line up to the end of the chapter line.
        damaged = CutWithin(stored, starts[1], starts[3] - 1, random);
        break;
    case Damage::FlipInSummary:
        damaged = FlipAt(stored, starts[1]);
        break;
    case Damage::CutInBody:
        // Past the summary, before the last line: whatever remains, the
        // rest of the file is missing.
        damaged = CutWithin(stored, starts[kSummaryLines], starts.back(), random);
        break;
    case Damage::FlipInBody:
        damaged = FlipAt(stored, RandomDigitInBody(plain, random));
        break;
    case Damage::Folder:
        fs::remove(path);
        fs::create_directory(path);
        return;
    }
    campplay::WriteBytes(path, damaged);
}

// Every slot file's bytes ("" for a folder).
std::map<int, std::string> SlotBytes(const SaveHome& home)
{
    std::map<int, std::string> bytes;
    for (int s = 0; s < campplay::kSampleSlots; ++s)
        bytes[s] = FileBytes(home.SlotPath(s));
    return bytes;
}

class DamagedSave : public ::testing::Test {
protected:
    void SetUp() override { BuildSaveScrambleTables(); }
};

// ---- Summaries ----

TEST_F(DamagedSave, DamagedSummariesShowEmptySlotsAndTheGameGoesOn)
{
    SaveHome home;
    std::mt19937 random(kDamageSeed);
    // Slot 1 cut, slot 3 flipped, slot 4 a folder; slots 0 and 2 intact.
    const std::map<int, Damage> damages = {
        {1, Damage::CutInSummary}, {3, Damage::FlipInSummary}, {4, Damage::Folder}};
    for (const auto& [slot, damage] : damages)
        DamageSlot(home.SlotPath(slot), damage, random);
    const std::map<int, std::string> before = SlotBytes(home);

    Player player(home);
    ASSERT_TRUE(player.Boot());
    ASSERT_TRUE(player.ChooseTitleEntry(0, TITLE_LOAD_MENU));
    ASSERT_EQ(g_TitleState, TITLE_LOAD_MENU);
    ASSERT_TRUE(player.Step(20));
    for (const auto& [slot, damage] : damages)
        EXPECT_EQ(g_SaveData.slotDifficulty[slot], 0) << "slot " << slot << ": " << Name(damage);
    const std::pair<int, int> intact[] = {{0, 2}, {2, 25}};
    for (const auto& [slot, chapter] : intact) {
        EXPECT_NE(g_SaveData.slotDifficulty[slot], 0) << "slot " << slot;
        EXPECT_EQ(g_SaveData.slotChapter[slot], chapter) << "slot " << slot;
    }
    // The menu moves over the damaged boxes and closes again.
    ASSERT_TRUE(player.TapTimes(play::Key(KEYMAP_DOWN), 3));
    ASSERT_TRUE(player.TapTimes(play::Key(KEYMAP_RIGHT), 1));
    EXPECT_EQ(g_SaveData.cursor, 7);
    ASSERT_TRUE(player.Tap(play::CancelKey()));
    ASSERT_TRUE(player.StepUntil([] { return g_TitleState == TITLE_MENU; }, 60));
    ASSERT_TRUE(player.Step(30));
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_TRUE(player.Game().MessageBoxes().empty());
    EXPECT_EQ(player.Finish(), 0);
    EXPECT_EQ(SlotBytes(home), before) << "a slot file changed";
    EXPECT_TRUE(fs::is_directory(home.SlotPath(4)));
}

// ---- Loading a damaged slot ----

TEST_F(DamagedSave, AFolderInPlaceOfASlotFileLoadsAsAnEmptySlotANewGame)
{
    SaveHome home;
    std::mt19937 random(kDamageSeed);
    const int slot = 1;
    DamageSlot(home.SlotPath(slot), Damage::Folder, random);
    const std::map<int, std::string> before = SlotBytes(home);

    Player player(home);
    ASSERT_TRUE(player.Boot());
    ASSERT_TRUE(player.ChooseSlotToLoad(slot));
    ASSERT_TRUE(player.StepUntil([] { return g_Scene != SCENE_TITLE; }, 240)) << "nothing was loaded";
    EXPECT_EQ(g_Chapter, 0) << "a new game starts at chapter 0";
    EXPECT_EQ(g_ChapterStep, 0);
    ASSERT_TRUE(player.Step(30));
    EXPECT_TRUE(player.Running());
    EXPECT_TRUE(player.Game().MessageBoxes().empty());
    EXPECT_EQ(player.Finish(), 0);
    EXPECT_TRUE(fs::is_directory(home.SlotPath(slot)));
    EXPECT_EQ(SlotBytes(home), before) << "a slot file changed";
}

class DamagedSlotLoad : public DamagedSave, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedSlotLoad, TakesTheErrorPathAndLosesNothingElse)
{
    SaveHome home;
    std::mt19937 random(kDamageSeed + static_cast<uint32_t>(GetParam()));
    const int slot = 1;
    DamageSlot(home.SlotPath(slot), GetParam(), random);
    const std::map<int, std::string> before = SlotBytes(home);
    const std::string global = FileBytes(home.GlobalPath());
    ASSERT_FALSE(global.empty());

    Player player(home);
    ASSERT_TRUE(player.Boot());
    // The summary is whole: the box shows chapter 9.
    EXPECT_EQ(g_SaveData.slotChapter[slot], 9);
    EXPECT_NE(g_SaveData.slotDifficulty[slot], 0);
    // The global save goes, so that the error path has to write it again.
    fs::remove(home.GlobalPath());
    ASSERT_TRUE(player.ChooseSlotToLoad(slot));
    const bool ended = !static_cast<bool>(player.Step(240));
    EXPECT_TRUE(ended) << "the program went on after a failed load (scene " << g_Scene << ")";
    const std::vector<plat::MessageBoxRecord> boxes = player.Game().MessageBoxes();
    EXPECT_EQ(player.Finish(), 1);
    // The run's holdings went with it, as at a real end.
    EXPECT_EQ(g_ADVManager, nullptr);
    EXPECT_TRUE(g_Field.players.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].flags & plat::MSGBOX_ICONERROR, 0u);
    // Written again: the volumes and clear count as read, the slot in use.
    EXPECT_EQ(Plain(FileBytes(home.GlobalPath())), WithLine(Plain(global), kGlobalSlotLine, std::to_string(slot)));
    EXPECT_EQ(SlotBytes(home), before) << "a slot file changed";
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedSlotLoad,
                         ::testing::Values(Damage::CutInBody, Damage::FlipInBody),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return info.param == Damage::CutInBody ? std::string("Cut") : std::string("Flip");
                         });

}  // namespace
