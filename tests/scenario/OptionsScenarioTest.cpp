// The options as a player uses them: the volumes changed on the title's
// options screen by keys, the program ended and started again on the same
// save folder, and the kept volumes shown by the screen and used by the
// music and the sound effects; and a new key map bound in the key
// configuration and used in the next battle.
#include "tests/scenario/CampPlay.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/KeyConfigManager.h"
#include "game/shell/KeyMap.h"
#include "game/shell/OptionsScreen.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/unit/CPlayerCharacter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using campplay::Player;
using campplay::SaveHome;
using harness::DrawRecord;

using Volumes = std::array<int, 3>;  // music, effects, narration

Volumes Stored() { return {g_SaveData.bgmVolume, g_SaveData.seVolume, g_SaveData.voiceVolume}; }

// The three-digit number the options screen drew on row `row` (-1 when its
// digits are not all there), read from the digit strip's cells.
int DrawnVolume(Player& player, int row)
{
    constexpr float kStripX = 856.0f, kStripY = 308.0f, kDigitW = 23.0f;
    int digits[3] = {-1, -1, -1};
    for (const DrawRecord& r : harness::DrawRecorder::OnTexture(player.Game().Draws().LastFrame(), "color.png")) {
        const int column = static_cast<int>(r.dest.x - 519.0f) / 16;
        if (!r.IsRequest() || r.source.y != kStripY || r.dest.y != 138.0f + 76.0f * static_cast<float>(row) ||
            column < 0 || column > 2 || r.dest.x != 519.0f + 16.0f * static_cast<float>(column))
            continue;
        digits[column] = static_cast<int>((r.source.x - kStripX) / kDigitW);
    }
    for (int d : digits)
        if (d < 0 || d > 9)
            return -1;
    return digits[0] * 100 + digits[1] * 10 + digits[2];
}

Volumes DrawnVolumes(Player& player) { return {DrawnVolume(player, 0), DrawnVolume(player, 1), DrawnVolume(player, 2)}; }

// Opens the options from the title and lets the panel settle.
void OpenOptions(Player& player)
{
    ASSERT_TRUE(player.ChooseTitleEntry(2, TITLE_OPTIONS));
    ASSERT_EQ(g_TitleState, TITLE_OPTIONS);
    ASSERT_TRUE(player.Step(30));
}

// Left or right `steps` times (negative: left) on the current row.
void StepRow(Player& player, int steps)
{
    ASSERT_TRUE(player.TapTimes(steps < 0 ? play::Key(KEYMAP_LEFT) : play::Key(KEYMAP_RIGHT), steps < 0 ? -steps : steps));
}

TEST(OptionsScenario, VolumesChangedByKeysAreKeptAcrossARestartShownAndUsed)
{
    SaveHome home;
    Volumes before{}, changed{};
    {
        Player player(home);
        ASSERT_TRUE(player.Boot());
        before = Stored();
        OpenOptions(player);
        EXPECT_EQ(DrawnVolumes(player), before);
        // Music up three steps, effects down two, narration up four.
        const int steps[3] = {3, -2, 4};
        for (int row = 0; row < 3; ++row) {
            ASSERT_EQ(g_OptionsRow, row);
            StepRow(player, steps[row]);
            changed[row] = VolumeShown(before[row] + steps[row] * kVolumeStep);
            ASSERT_TRUE(player.Tap(play::Key(KEYMAP_DOWN)));
        }
        EXPECT_EQ(Stored(), changed);
        ASSERT_TRUE(player.Step(2));
        EXPECT_EQ(DrawnVolumes(player), changed);
        ASSERT_TRUE(player.Tap(play::CancelKey()));
        EXPECT_EQ(g_TitleState, TITLE_MENU);
        EXPECT_EQ(player.Finish(), 0);
    }
    ASSERT_NE(changed, before);

    Player player(home);
    ASSERT_TRUE(player.Boot());
    EXPECT_EQ(Stored(), changed) << "the volumes were not kept";
    // The title music plays at the kept music volume.
    float musicVolume = -1.0f;
    for (const plat::MusicCall& c : player.Game().MusicCalls())
        if (c.call == "SetVolume")
            musicVolume = c.value;
    EXPECT_FLOAT_EQ(musicVolume, static_cast<float>(changed[0]) / 100.0f);
    // A cursor move sounds at the kept effect volume.
    const size_t mark = player.Game().SoundCalls().size();
    ASSERT_TRUE(player.Tap(play::Key(KEYMAP_DOWN)));
    const std::vector<plat::SoundCall>& sounds = player.Game().SoundCalls();
    ASSERT_GT(sounds.size(), mark);
    for (size_t i = mark; i < sounds.size(); ++i)
        EXPECT_FLOAT_EQ(sounds[i].volume, static_cast<float>(changed[1])) << sounds[i].file;
    ASSERT_TRUE(player.Tap(play::Key(KEYMAP_UP)));
    OpenOptions(player);
    EXPECT_EQ(DrawnVolumes(player), changed);
    EXPECT_EQ(player.Finish(), 0);
}

// ---- The key configuration ----

constexpr int kKeyJ = 36, kKeyK = 37, kKeyC = 46, kKeyV = 47, kKeyA = 30, kKeyS = 31, kKeySpace = 57, kKeyQ = 16;
constexpr int kKeyZ = 44;  // decide in the default key map

TEST(OptionsScenario, DecideBoundToAnotherKeySelectsAUnitInTheNextBattle)
{
    SaveHome home;
    home.PutSlot(campplay::BondTalkReadySave(), campplay::kScenarioSlot);
    Player player(home);
    ASSERT_TRUE(player.Boot());
    ASSERT_EQ(play::DecideKey(), kKeyZ) << "the save folder's key map is not the default one";
    OpenOptions(player);
    ASSERT_TRUE(player.TapTimes(play::Key(KEYMAP_DOWN), OPTIONS_KEYS));
    ASSERT_TRUE(player.Tap(kKeyZ));
    ASSERT_EQ(g_TitleState, TITLE_KEY_CONFIG);
    ASSERT_TRUE(player.Step(40));

    // The keyboard binding: the arrows as they were, decide on J, cancel on
    // K, the other six buttons on keys of their own.
    ASSERT_TRUE(player.Tap(kKeyZ));
    ASSERT_TRUE(player.Step(1));
    ASSERT_EQ(g_KeyConfigManager.mode, KEYCONFIG_BINDING);
    const std::vector<int> bound = {play::Key(KEYMAP_UP), play::Key(KEYMAP_DOWN), play::Key(KEYMAP_LEFT),
                                    play::Key(KEYMAP_RIGHT), kKeyJ, kKeyK, kKeyC, kKeyV, kKeyA, kKeyS, kKeySpace,
                                    kKeyQ};
    for (int key : bound)
        ASSERT_TRUE(player.Tap(key));
    EXPECT_EQ(std::vector<int>(std::begin(g_KeyboardKeyMap), std::end(g_KeyboardKeyMap)), bound);
    ASSERT_TRUE(player.Step(1));
    ASSERT_EQ(g_KeyConfigManager.mode, KEYCONFIG_MENU);
    // The old decide does nothing now; the new one leaves by the third item.
    ASSERT_TRUE(player.Tap(kKeyZ));
    EXPECT_EQ(g_TitleState, TITLE_KEY_CONFIG);
    ASSERT_TRUE(player.Tap(kKeyJ));
    ASSERT_EQ(g_TitleState, TITLE_OPTIONS);
    ASSERT_TRUE(player.Tap(kKeyK));
    ASSERT_EQ(g_TitleState, TITLE_MENU);

    // The next battle: the chapter-9 save loaded, its preparation screen's
    // sortie, the map talk read through, all with the new decide.
    ASSERT_EQ(play::DecideKey(), kKeyJ) << "the hands would not decide with the new key";
    ASSERT_TRUE(player.LoadToPreparation(campplay::kScenarioSlot));
    ASSERT_TRUE(player.SortieToPlayerPhase());
    const CPlayerCharacter& leader = *g_Field.players[0];
    ASSERT_EQ(g_MapCursor.cellX, leader.cellX);
    ASSERT_EQ(g_MapCursor.cellY, leader.cellY);
    // Z, decide before, is no button now: the unit stays unselected.
    ASSERT_TRUE(player.Tap(kKeyZ));
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    // J selects the unit under the cursor and shows where it may go; K,
    // the new cancel, puts it back.
    ASSERT_TRUE(player.Tap(kKeyJ));
    EXPECT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
    ASSERT_TRUE(player.Tap(kKeyK));
    EXPECT_TRUE(player.StepUntil([] { return g_BattleMap.subState == BMS_PLAYER_IDLE; }, 30));
    EXPECT_EQ(player.Finish(), 0);
}

}  // namespace
