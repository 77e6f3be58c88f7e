// The game played with a game pad alone, as the default key map binds it
// (no KeyMap.ini): the title's menu moved by the hat and the stick, the load
// menu opened, closed by the cancel button and opened again, a chapter-1 slot
// loaded, the story passed and the sortie chosen, then on the battle map a
// unit picked, moved, its command window closed by cancel and opened again,
// told to wait, the unit's status, the minimap and the sub menu each opened
// by its button and closed by cancel, the enemies' ranges shown and hidden,
// the jump to the next ready unit, the cursor run on by the held hat, and
// the turn ended from the system menu. No key goes down all along.
#include "tests/harness/FontGolden.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SampleGame.h"
#include "tests/scenario/ChapterSave.h"
#include "tests/scenario/FailureScreen.h"
#include "tests/scenario/PadPlay.h"
#include "tests/support/TempFolder.h"

#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using play::PadPlayer;
using play::PadWay;
using play::kSystemRowEndTurn;

constexpr int kSlot = 0;
constexpr int32_t kChapter = 1;
constexpr int kTitleLoadEntry = 0;
constexpr int32_t kChoiceYes = 0;
// The title's menu and the battle map's free cursor take input once their
// entrance is over.
constexpr int kTitleRestFrames = 60;
constexpr int kMapRestFrames = 10;

constexpr int kDecide = play::ButtonEntry(1);
constexpr int kCancel = play::ButtonEntry(2);
// Button 8 opens the battle map's sub menu and fast-forwards a talk.
constexpr int kSubMenu = play::ButtonEntry(8);
constexpr int kFastForward = kSubMenu;

// Windows of the free cursor: the pad button (of the default map) that
// opens each, the state it shows, and whether its closing sounds.
struct PadWindow {
    const char* name;
    int opens;
    int32_t state;
    bool cancelSound;
};
const PadWindow kPadWindows[] = {
    {"the status of the unit under the cursor (pad 2)", play::ButtonEntry(3), BMS_UNIT_STATUS, true},
    {"the minimap (pad 7)", play::ButtonEntry(6), BMS_MINIMAP, false},
    {"the sub menu (pad 9)", kSubMenu, BMS_SUB_MENU, true},
};

bool PlayerIdle()
{
    return g_Scene == SCENE_BATTLE_MAP && g_BattleMap.subState == BMS_PLAYER_IDLE && g_Field.phaseEndDelay == 0;
}

// A full-screen talk whose script runs.
bool TalkRunning()
{
    return g_Scene == SCENE_TALK && ADVManager::getInstance()->layer() && !ADVManager::getInstance()->isFinished();
}

// Battle-map states that wait on a talk.
bool MapTalk()
{
    switch (g_BattleMap.subState) {
    case BMS_TURN_START_EVENT_TALK:
    case BMS_MAP_TALK:
    case BMS_FIGHT_TALK:
    case BMS_AFTER_FIGHT_TALK:
    case BMS_ENEMY_EVENT_TALK:
    case BMS_OTHER_EVENT_TALK:
    case BMS_TURN_END_EVENT_TALK:
        return true;
    default:
        return g_Scene == SCENE_MAP_TALK;
    }
}

// The first ready player unit standing on the map (list index), or -1.
int FirstReadyUnit()
{
    for (size_t i = 0; i < g_Field.players.size(); ++i) {
        const CPlayerCharacter* u = g_Field.players[i];
        if (u && !u->defeated && u->mapPresence == PRESENCE_ON_MAP && u->actionState == ACTION_READY)
            return static_cast<int>(i);
    }
    return -1;
}

// The free cell of the unit's move search farthest from it (the first in
// column order among equals).
bool FarthestStop(const CPlayerCharacter& unit, int32_t& x, int32_t& y)
{
    int best = 0;
    for (int32_t cx = 0; cx <= g_MapMaxX; ++cx)
        for (int32_t cy = 0; cy <= g_MapMaxY; ++cy) {
            const int d = std::abs(cx - unit.cellX) + std::abs(cy - unit.cellY);
            if (d > best && unit.moveCostGrid[cx][cy] <= unit.effStats[STAT_MOVE] &&
                g_Field.Cell(LAYER_UNIT_KIND, cx, cy) == 0) {
                best = d;
                x = cx;
                y = cy;
            }
        }
    return best > 0;
}

// A cell without unit, object or event nearest the cursor: a decide there
// opens the system menu.
bool PlainCellNearCursor(int32_t& x, int32_t& y)
{
    int best = 1 << 30;
    for (int32_t cx = 0; cx <= g_MapMaxX; ++cx)
        for (int32_t cy = 0; cy <= g_MapMaxY; ++cy) {
            bool plain = true;
            for (FieldLayer layer : {LAYER_UNIT_KIND, LAYER_OBJECT_KIND, LAYER_EVENT_KIND, LAYER_EVENT2_KIND})
                plain = plain && g_Field.Cell(layer, cx, cy) == 0;
            const int d = std::abs(cx - g_MapCursor.cellX) + std::abs(cy - g_MapCursor.cellY);
            if (plain && d < best) {
                best = d;
                x = cx;
                y = cy;
            }
        }
    return best < (1 << 30);
}

int CommandIndex(const CPlayerCharacter& unit, int32_t command)
{
    const int32_t* end = unit.menuCommands + unit.menuCount;
    const int32_t* at = std::find(static_cast<const int32_t*>(unit.menuCommands), end, command);
    return at == end ? -1 : static_cast<int>(at - unit.menuCommands);
}

class PadScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::ResetInputInjection();
        ResetGameShell();
    }
    void TearDown() override { harness::FinishGame(m_game); }

    // A fresh save folder holding a chapter-1 slot, the pad plugged in,
    // then the boot.
    ::testing::AssertionResult Boot()
    {
        // The game's own map options: the talk and the end-of-turn question
        // are part of what the pad is checked on.
        const std::string written = scenario::WriteSlotFile(
            m_home.Path(), kSlot,
            scenario::ChapterSlotText(kChapter, scenario::PartyStrength::Strong, scenario::MapOptions::AsSaved));
        if (!written.empty())
            return ::testing::AssertionFailure() << written;
        m_pad = harness::AttachPad(play::ScenarioPadDesc());
        if (m_pad < 0)
            return ::testing::AssertionFailure() << "no pad could be attached";
        harness::Options options;
        options.dataHome = m_home.Path();
        m_game = harness::BootOnSampleData(options);
        if (!m_game)
            return ::testing::AssertionFailure() << "the game did not boot";
        m_player = std::make_unique<PadPlayer>(*m_game, m_pad);
        return ::testing::AssertionSuccess();
    }

    PadPlayer& P() { return *m_player; }
    size_t SoundMark() const { return m_game->SoundCalls().size(); }
    bool PlayedSince(size_t mark, const std::string& file) const
    {
        const std::vector<std::string> played = m_game->SoundsPlayedSince(mark);
        return std::find(played.begin(), played.end(), file) != played.end();
    }
    std::string SoundsSince(size_t mark) const { return ::testing::PrintToString(m_game->SoundsPlayedSince(mark)); }

    // Frames until the free cursor of the player phase takes input; talks
    // are fast-forwarded by the pad.
    ::testing::AssertionResult SettleMap(int limit)
    {
        const uint64_t end = P().Frame() + static_cast<uint64_t>(limit);
        while (!PlayerIdle() || g_BattleMap.stateFrames < kMapRestFrames) {
            if (P().Frame() >= end || g_Scene != SCENE_BATTLE_MAP)
                return ::testing::AssertionFailure()
                       << "no free cursor (frame " << P().Frame() << ", scene " << g_Scene << ", map state "
                       << g_BattleMap.subState << ")";
            if (::testing::AssertionResult r = MapTalk() ? P().Tap(kSubMenu) : P().Step(); !r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }

    testfiles::TempFolder m_home{"mv_scenario_pad"};
    std::unique_ptr<harness::Harness> m_game;
    std::unique_ptr<PadPlayer> m_player;
    int m_pad = -1;
};

TEST_F(PadScenario, FromTheTitleToTheEndOfATurnWithThePadAlone)
{
    play::FailureScreen evidence(m_game);
    play::KeyWatch keys;
    ASSERT_TRUE(Boot());
    // Without KeyMap.ini the default map reads pad 0 beside the keyboard.
    ASSERT_EQ(g_KeyboardFlag, 0);
    ASSERT_EQ(g_PadNumber, m_pad);

    // The title's menu: down by the hat, back up by the stick.
    ASSERT_TRUE(P().StepUntil([] { return g_Scene == SCENE_TITLE && g_TitleState == TITLE_MENU; }, 300, "the title"));
    ASSERT_TRUE(P().Step(kTitleRestFrames));
    ASSERT_EQ(g_TitleRecord.cursor, kTitleLoadEntry);
    size_t sounds = SoundMark();
    ASSERT_TRUE(P().Tap(KEYMAP_DOWN));
    EXPECT_EQ(g_TitleRecord.cursor, 1);
    EXPECT_TRUE(PlayedSince(sounds, "SE/title_focus.wav")) << SoundsSince(sounds);
    P().UseWay(PadWay::Stick);
    ASSERT_TRUE(P().Tap(KEYMAP_UP));
    EXPECT_EQ(g_TitleRecord.cursor, kTitleLoadEntry);

    // The load menu opened by the decide button, closed by the cancel
    // button, opened again.
    sounds = SoundMark();
    ASSERT_TRUE(P().TapUntil(kDecide, [] { return g_TitleState == TITLE_LOAD_MENU; }, 3, "the load menu"));
    EXPECT_TRUE(PlayedSince(sounds, "SE/title_focusdecide.wav")) << SoundsSince(sounds);
    ASSERT_TRUE(P().Step(30));
    sounds = SoundMark();
    ASSERT_TRUE(P().TapUntil(kCancel, [] { return g_TitleState == TITLE_MENU; }, 3, "the load menu closed"));
    EXPECT_TRUE(PlayedSince(sounds, "SE/focus_cancel.wav")) << SoundsSince(sounds);
    ASSERT_TRUE(P().Step(30));
    ASSERT_TRUE(P().TapUntil(kDecide, [] { return g_TitleState == TITLE_LOAD_MENU; }, 3, "the load menu again"));
    ASSERT_TRUE(P().Step(30));

    // The slot loaded: chapter 1's story, passed by the pad.
    ASSERT_EQ(g_SaveData.cursor, kSlot);
    ASSERT_TRUE(P().Tap(kDecide));
    ASSERT_TRUE(P().StepUntil(play::InStoryScene, 200, "the slot loaded"));
    EXPECT_EQ(g_Chapter, kChapter);
    // The story's screens by decide; the first talk fast-forwarded to its
    // end by the button bound to button 8.
    ASSERT_TRUE(P().TapUntil(kDecide, TalkRunning, 60, "chapter 1's first talk"));
    ASSERT_TRUE(P().Tap(kFastForward));
    ASSERT_TRUE(P().StepUntil([] { return !TalkRunning(); }, 10, "the talk fast-forwarded"));
    ASSERT_TRUE(P().PassStory());
    ASSERT_EQ(g_Scene, SCENE_PREPARATION);

    // The sortie entry of the preparation's top menu.
    ASSERT_TRUE(P().StepUntil([] { return g_PrepScreen == PREP_TOP_MENU || g_PrepScreen == PREP_TUTORIAL; }, 200,
                              "the preparation's menu"));
    ASSERT_TRUE(P().Step(60));
    if (g_PrepScreen == PREP_TUTORIAL) {
        ASSERT_TRUE(P().TapUntil(kDecide, [] { return g_PrepScreen == PREP_TOP_MENU; }, 10, "the tutorial closed"));
    }
    P().UseWay(PadWay::Hat);
    ASSERT_TRUE(P().ChooseRow([] { return g_PrepTopCursor; }, kPrepTopSortieEntry, kPrepTopEntryCount, "the sortie"));
    ASSERT_TRUE(P().TapUntil(kDecide, [] { return g_Scene == SCENE_BATTLE_MAP; }, 3, "the battle map"));
    ASSERT_TRUE(SettleMap(3000));
    EXPECT_EQ(g_Chapter, kChapter);
    EXPECT_EQ(g_TurnCount, 1);

    // A unit picked on the free cursor and walked as far as it goes.
    const int unitIndex = FirstReadyUnit();
    ASSERT_GE(unitIndex, 0);
    const CPlayerCharacter& unit = *g_Field.players[static_cast<size_t>(unitIndex)];
    const int32_t fromX = unit.cellX, fromY = unit.cellY;
    ASSERT_TRUE(P().CursorTo(fromX, fromY));
    EXPECT_EQ(g_MapCursor.onPlayer, 1);
    sounds = SoundMark();
    ASSERT_TRUE(P().Tap(kDecide));
    ASSERT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
    int32_t toX = fromX, toY = fromY;
    ASSERT_TRUE(FarthestStop(unit, toX, toY));
    P().UseWay(PadWay::Stick);
    ASSERT_TRUE(P().PathTo(unitIndex, toX, toY));
    EXPECT_TRUE(PlayedSince(sounds, "SE/shaki.wav")) << SoundsSince(sounds);
    EXPECT_TRUE(PlayedSince(sounds, "SE/cursor3.wav")) << SoundsSince(sounds);
    ASSERT_TRUE(P().Tap(kDecide));
    ASSERT_TRUE(P().StepUntil([] { return g_BattleMap.subState == BMS_COMMAND_MENU; }, 120, "the command window"));
    EXPECT_EQ(unit.cellX, toX);
    EXPECT_EQ(unit.cellY, toY);

    // Cancel closes the command window and takes the move back: the unit
    // on its cell, the free cursor on it. Picked again, the same path.
    ASSERT_TRUE(P().Step(6));
    sounds = SoundMark();
    ASSERT_TRUE(P().TapUntil(kCancel, [] { return g_BattleMap.subState != BMS_COMMAND_MENU; }, 3,
                             "the command window closed"));
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_TRUE(PlayedSince(sounds, "SE/focus_cancel.wav")) << SoundsSince(sounds);
    EXPECT_EQ(unit.cellX, fromX);
    EXPECT_EQ(unit.cellY, fromY);
    EXPECT_EQ(g_MapCursor.cellX, fromX);
    EXPECT_EQ(g_MapCursor.cellY, fromY);
    EXPECT_EQ(unit.actionState, ACTION_READY);
    ASSERT_TRUE(P().Step(3));
    ASSERT_TRUE(P().Tap(kDecide));
    ASSERT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
    ASSERT_TRUE(P().PathTo(unitIndex, toX, toY));
    ASSERT_TRUE(P().Tap(kDecide));
    ASSERT_TRUE(P().StepUntil([] { return g_BattleMap.subState == BMS_COMMAND_MENU; }, 120, "the command window"));
    ASSERT_TRUE(P().Step(6));

    // Wait: the unit stays on its new cell, its action done.
    const int waitRow = CommandIndex(unit, CMD_WAIT);
    ASSERT_GE(waitRow, 0);
    ASSERT_TRUE(P().ChooseRow([&] { return unit.menuCursor; }, waitRow, unit.menuCount, "wait"));
    ASSERT_TRUE(P().Tap(kDecide));
    ASSERT_TRUE(SettleMap(300));
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    EXPECT_EQ(unit.cellX, toX);
    EXPECT_EQ(unit.cellY, toY);
    EXPECT_EQ(g_MapCursor.cellX, toX);
    EXPECT_EQ(g_MapCursor.cellY, toY);
    EXPECT_TRUE(harness::FrameMatchesFontGolden("scenario_pad_battle_map"));

    // The free cursor's windows, each opened by its pad button and closed
    // by the cancel button.
    for (const PadWindow& w : kPadWindows) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(P().Tap(w.opens));
        ASSERT_EQ(g_BattleMap.subState, w.state);
        ASSERT_TRUE(P().Step(3));
        sounds = SoundMark();
        ASSERT_TRUE(P().Tap(kCancel));
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
        EXPECT_EQ(PlayedSince(sounds, "SE/focus_cancel.wav"), w.cancelSound) << SoundsSince(sounds);
        ASSERT_TRUE(P().Step(kMapRestFrames));
    }
    EXPECT_EQ(g_MapCursor.cellX, toX);
    EXPECT_EQ(g_MapCursor.cellY, toY);

    // Pad 3 shows the enemies' ranges and hides them again; pad 6 takes the
    // cursor from the unit that has acted to one that is ready.
    for (uint8_t shown : {1, 0}) {
        ASSERT_TRUE(P().Tap(play::ButtonEntry(4)));
        EXPECT_EQ(g_MapCursor.showEnemyRanges, shown);
    }
    ASSERT_TRUE(P().Tap(play::ButtonEntry(5)));
    const int32_t nextX = g_MapCursor.cellX, nextY = g_MapCursor.cellY;
    EXPECT_TRUE(std::any_of(g_Field.players.begin(), g_Field.players.end(), [&](const CPlayerCharacter* u) {
        return u && u->actionState == ACTION_READY && u->cellX == nextX && u->cellY == nextY;
    })) << "the cursor went to " << nextX << "," << nextY;

    // The hat held: the free cursor runs on by the map's key repeat.
    const int32_t heldFromX = g_MapCursor.cellX;
    const int run = heldFromX < g_MapMaxX / 2 ? KEYMAP_RIGHT : KEYMAP_LEFT;
    P().UseWay(PadWay::Hat);
    ASSERT_TRUE(P().Hold(run, g_MapCursor.repeatDelay + 4 * (g_MapCursor.repeatInterval + 1) + 2));
    ASSERT_TRUE(P().Step(1));
    EXPECT_GE(std::abs(g_MapCursor.cellX - heldFromX), 3) << "repeat delay " << g_MapCursor.repeatDelay
                                                           << ", interval " << g_MapCursor.repeatInterval;

    // The system menu from a plain cell; its last row ends the turn once
    // the prompt (other units could still act) is answered yes.
    int32_t plainX = 0, plainY = 0;
    ASSERT_TRUE(PlainCellNearCursor(plainX, plainY));
    ASSERT_TRUE(P().CursorTo(plainX, plainY));
    ASSERT_TRUE(P().Step(3));
    sounds = SoundMark();
    ASSERT_TRUE(P().Tap(kDecide));
    ASSERT_EQ(g_BattleMap.subState, BMS_SYSTEM_MENU);
    EXPECT_TRUE(PlayedSince(sounds, "SE/mainfocusdecide.wav")) << SoundsSince(sounds);
    ASSERT_TRUE(P().Step(2));
    ASSERT_TRUE(P().ChooseRow([] { return g_BattleMap.systemMenuRow; }, kSystemRowEndTurn, kSystemRowEndTurn + 1,
                              "end of the turn"));
    ASSERT_TRUE(P().Tap(kDecide));
    if (g_BattleMap.systemMenuConfirmOpen) {
        ASSERT_TRUE(P().TapUntil(KEYMAP_LEFT, [] { return g_BattleMap.systemMenuConfirmChoice == kChoiceYes; }, 2,
                                 "yes"));
        ASSERT_TRUE(P().Tap(kDecide));
    }
    EXPECT_NE(g_BattleMap.subState, BMS_SYSTEM_MENU);
    ASSERT_TRUE(SettleMap(6000));
    EXPECT_EQ(g_TurnCount, 2);
    EXPECT_EQ(unit.actionState, ACTION_READY);

    EXPECT_EQ(keys.KeyChanges(), 0) << "a key reached the game";
}

}  // namespace
