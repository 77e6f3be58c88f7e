// The player phase in the real game on the generated sample data, booted
// once for the binary: a chapter's stage started as the chapter flow starts
// it, then a unit selected, moved and told to wait with buttons as a player
// presses them, checked by per-frame traces of the cursor, the path, the
// unit's cell and pixels, the sub-states and the sounds.
#include "tests/game/battle/BattleMapBoot.h"
#include "tests/game/battle/ChapterStage.h"
#include "tests/harness/FontGolden.h"
#include "tests/harness/DrawRecorder.h"
#include "tests/harness/Harness.h"
#include "tests/harness/SampleGame.h"

#include "game/battle/BattleMapScene.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/FightSeams.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/StageSetup.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"
#include "game/unit/UnitCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The buttons down in the coming frame; the scene sees them as the virtual
// buttons would derive them.
uint16_t g_next = 0;
std::vector<int32_t> g_states;

void ButtonsThenBattleMap()
{
    SetInputMasks(g_next);
    UpdateBattleMap();
}

void Record(int32_t state) { g_states.push_back(state); }

template <class Unit>
void RestartAnimations(const std::vector<Unit*>& units)
{
    for (Unit* unit : units)
        if (unit)
            unit->animCounter = unit->rangeAnimCounter = 0;
}

struct Trace {
    int32_t state, cursorX, cursorY, steps, unitX, unitY;
    float pixelX, pixelY;
};

class PlayerPhaseScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { battleboot::BootWithBattleMap(s_h, &ButtonsThenBattleMap, &Record); }
    static void TearDownTestSuite() { battleboot::FinishWithBattleMap(s_h); }

    // Chapter 3's stage with the first six units of a new game's party, run
    // to the free cursor of turn 1.
    static void StartChapterThree()
    {
        DestroyStageObjects();
        ResetPartyForNewGame();
        PlayChapterWithSixUnits(3);
        g_StoryFlowActive = 1;
        g_BattleMap.StartStage();
        StartBattleMap();
        for (int i = 0; i < 400 && g_BattleMap.subState != BMS_PLAYER_IDLE; ++i)
            Frame();
        Frames(5);
    }

    static void Frame(uint16_t down = 0)
    {
        g_next = down;
        ASSERT_TRUE(s_h->Step(1));
        const CPlayerCharacter& unit = *g_Field.players[0];
        const CMapCursor& c = g_MapCursor;
        trace.push_back({g_BattleMap.subState, c.cellX, c.cellY, c.stepsLeft, unit.cellX, unit.cellY, unit.pixelX,
                         unit.pixelY});
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    static void Press(uint16_t button)
    {
        Frame(button);
        Frame();
    }
    // One frame of the game as it runs in the current sub-state, from a
    // picture that is the same whatever ran before (the view at rest at the
    // map's corner, every walk cycle, the cursor and the help ticker at
    // their start), then the back buffer against the golden frame `name`.
    static ::testing::AssertionResult FrameMatches(const std::string& name)
    {
        g_MapScroll = CMapScroll();
        RestartAnimations(g_Field.players);
        RestartAnimations(g_Field.enemies);
        RestartAnimations(g_Field.others);
        g_MapCursor.animFrames = 0;
        g_MapCursor.pixelX = static_cast<float>(g_MapCursor.cellX) * 60.0f;
        g_MapCursor.pixelY = static_cast<float>(g_MapCursor.cellY) * 60.0f;
        RestartHelpTicker();
        g_next = 0;
        if (!s_h->Step(1))
            return ::testing::AssertionFailure() << "the frame did not run";
        return harness::FrameMatchesFontGolden(name);
    }
    // The command menu's cursor down to `command`, then decide.
    static ::testing::AssertionResult ChooseCommand(const CPlayerCharacter& unit, int32_t command)
    {
        const int32_t* end = unit.menuCommands + unit.menuCount;
        const int32_t* at = std::find(static_cast<const int32_t*>(unit.menuCommands), end, command);
        if (at == end)
        {
            auto failure = ::testing::AssertionFailure() << "command " << command << " is not offered:";
            for (const int32_t* c = unit.menuCommands; c != end; ++c)
                failure << " " << *c;
            return failure;
        }
        for (int32_t i = 0; i < at - unit.menuCommands; ++i)
            Press(INPUT_DOWN);
        Press(INPUT_BUTTON1);
        return ::testing::AssertionSuccess();
    }
    // Frames without input until the battle map is in `state` (at most `limit`).
    static bool RunUntil(int32_t state, int limit)
    {
        for (int i = 0; i < limit && g_BattleMap.subState != state; ++i)
            Frame();
        return g_BattleMap.subState == state;
    }
    static int32_t Give(CPlayerCharacter& unit, int32_t number)
    {
        const int32_t index = g_ItemPool.CreatePlayerItem(number);
        unit.TakeItem(index);
        return index;
    }

    static size_t SoundMark() { return s_h->SoundCalls().size(); }

    static inline std::vector<Trace> trace;
    static std::unique_ptr<harness::Harness> s_h;
};

std::unique_ptr<harness::Harness> PlayerPhaseScene::s_h;

TEST_F(PlayerPhaseScene, SelectMoveAndWait)
{
    StartChapterThree();
    ASSERT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    CPlayerCharacter& unit = *g_Field.players[0];
    ASSERT_EQ(unit.mapPresence, PRESENCE_ON_MAP);
    // The turn start put the cursor on unit 0.
    EXPECT_EQ(g_MapCursor.cellX, unit.cellX);
    EXPECT_EQ(g_MapCursor.cellY, unit.cellY);
    const int32_t fromX = unit.cellX, fromY = unit.cellY;

    // The first direction that leads onto a free cell.
    struct Dir {
        uint16_t button;
        int32_t code;
    };
    const Dir dirs[] = {{INPUT_UP, DIR_UP}, {INPUT_RIGHT, DIR_RIGHT}, {INPUT_LEFT, DIR_LEFT}, {INPUT_DOWN, DIR_DOWN}};
    const Dir* way = nullptr;
    int32_t toX = 0, toY = 0;
    for (const Dir& d : dirs)
        if (NeighbourCell(fromX, fromY, d.code, toX, toY) && IsWalkableCell(toX, toY) &&
            g_Field.Cell(LAYER_UNIT_KIND, toX, toY) == 0) {
            way = &d;
            break;
        }
    ASSERT_NE(way, nullptr);

    size_t sounds = SoundMark();
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
    EXPECT_EQ(unit.rangeShown, 1);
    Press(way->button);
    EXPECT_EQ(g_MapCursor.cellX, toX);
    EXPECT_EQ(g_MapCursor.cellY, toY);
    EXPECT_EQ(g_MapCursor.path[0], way->code);
    EXPECT_EQ(s_h->SoundsPlayedSince(sounds), (std::vector<std::string>{"SE/shaki.wav", "SE/cursor3.wav"}));

    // Decide: the walk, 5 pixels a frame for 12 frames at the normal speed.
    sounds = SoundMark();
    trace.clear();
    Frame(INPUT_BUTTON1);
    Frames(14);
    EXPECT_EQ(s_h->SoundsPlayedSince(sounds).front(), "SE/shaki.wav");
    ASSERT_GE(trace.size(), 14u);
    EXPECT_EQ(trace[0].state, BMS_MOVE_WALK);
    for (int f = 1; f <= 11; ++f) {
        EXPECT_EQ(trace[f].unitX, fromX) << f;
        EXPECT_FLOAT_EQ(std::abs((trace[f].pixelX - (fromX + 3) * 60.0f) + (trace[f].pixelY - (fromY + 3) * 60.0f)),
                        5.0f * static_cast<float>(f))
            << f;
    }
    EXPECT_EQ(trace[12].unitX, toX);
    EXPECT_EQ(trace[12].unitY, toY);
    EXPECT_EQ(trace[13].state, BMS_COMMAND_MENU);

    // Wait (once the menu takes buttons): the unit is done and the free
    // cursor is back.
    Frames(6);
    const int32_t* end = unit.menuCommands + unit.menuCount;
    const int32_t* wait = std::find(static_cast<const int32_t*>(unit.menuCommands), end, int32_t{CMD_WAIT});
    ASSERT_NE(wait, end);
    for (int32_t i = 0; i < wait - unit.menuCommands; ++i)
        Press(INPUT_DOWN);
    EXPECT_EQ(unit.menuCursor, wait - unit.menuCommands);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    EXPECT_EQ(unit.cellX, toX);

    // A decide on the unit that has acted does nothing.
    g_MapCursor.SetCell(toX, toY);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
}

// Trap setting through the menus as a player does it: own cell, the trap
// command, the trap item, the first free neighbour, decide.
TEST_F(PlayerPhaseScene, SettingATrapThroughTheMenus)
{
    StartChapterThree();
    CPlayerCharacter& unit = *g_Field.players[0];
    unit.ClearInventory();
    const int32_t trapItem = Give(unit, 103);
    int32_t* kinds = std::end(unit.usableKinds);
    if (std::find(unit.usableKinds, kinds, int32_t{ITEM_TRAP}) == kinds)
        unit.usableKinds[kUsableKindSlots - 1] = ITEM_TRAP;
    const int32_t battles = unit.battleCount;
    const size_t traps = g_Field.traps.size();

    g_MapCursor.SetCell(unit.cellX, unit.cellY);
    Press(INPUT_BUTTON1);
    Press(INPUT_BUTTON1);
    Frames(8);
    ASSERT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    const int32_t* end = unit.menuCommands + unit.menuCount;
    const int32_t* trap = std::find(static_cast<const int32_t*>(unit.menuCommands), end, int32_t{CMD_TRAP});
    ASSERT_NE(trap, end);
    for (int32_t i = 0; i < trap - unit.menuCommands; ++i)
        Press(INPUT_DOWN);
    Press(INPUT_BUTTON1);
    ASSERT_EQ(g_BattleMap.subState, BMS_TRAP_SET);
    Press(INPUT_BUTTON1);
    ASSERT_EQ(g_BattleMap.subState, BMS_ATTACK);
    EXPECT_EQ(g_BattleScene.leftSide, 3);
    Frames(3);
    // The cursor went to the first neighbour that takes a trap.
    const int32_t x = g_MapCursor.cellX, y = g_MapCursor.cellY;
    EXPECT_EQ(std::abs(x - unit.cellX) + std::abs(y - unit.cellY), 1);
    const size_t sounds = SoundMark();
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(s_h->SoundsPlayedSince(sounds), (std::vector<std::string>{"SE/shaki.wav"}));
    ASSERT_EQ(g_Field.traps.size(), traps + 1);
    const CTrapBaseObject& set = *g_Field.traps.back();
    EXPECT_EQ(set.type, 144);
    EXPECT_EQ(set.cellX, x);
    EXPECT_EQ(set.cellY, y);
    EXPECT_EQ(set.param, unit.commandDir);
    EXPECT_EQ(set.visible, 1);
    EXPECT_EQ(g_ItemPool.PlayerItem(trapItem)->usesSpent, 1);
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    EXPECT_EQ(unit.battleCount, battles + 1);
    EXPECT_EQ(g_BattleMap.subState, BMS_AFTER_FIGHT_TALK_CHECK);
    for (int i = 0; i < 20 && g_BattleMap.subState != BMS_PLAYER_IDLE; ++i)
        Frame();
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
}

// What the fight played and where its effects started.
std::vector<int32_t> g_fightSounds;
std::vector<std::pair<float, float>> g_fightEffects;
int32_t AlwaysZero() { return 0; }

// A whole attack as a player makes it: the unit selected, moved next to an
// enemy, attack chosen, the forecast shown, decide, and the fight run to its
// end by the game alone. Every roll is 0: each strike hits, and with the
// luck of both units high none is critical, so the HP follow the forecast.
TEST_F(PlayerPhaseScene, AttackThroughTheMenusToTheFightsEnd)
{
    StartChapterThree();
    CPlayerCharacter& unit = *g_Field.players[0];
    // The walk's cell and the foe's cell one further on, both free.
    int32_t toX = 0, toY = 0, foeX = 0, foeY = 0;
    uint16_t button = 0;
    struct Dir {
        uint16_t button;
        int32_t code;
    };
    for (const Dir& d : {Dir{INPUT_UP, DIR_UP}, Dir{INPUT_RIGHT, DIR_RIGHT}, Dir{INPUT_LEFT, DIR_LEFT},
                         Dir{INPUT_DOWN, DIR_DOWN}})
        if (NeighbourCell(unit.cellX, unit.cellY, d.code, toX, toY) && NeighbourCell(toX, toY, d.code, foeX, foeY) &&
            IsWalkableCell(toX, toY) && IsWalkableCell(foeX, foeY) && g_Field.IsCellFree(toX, toY) &&
            g_Field.IsCellFree(foeX, foeY)) {
            button = d.button;
            break;
        }
    ASSERT_NE(button, 0);
    CEnemyCharacter* foe = nullptr;
    for (CEnemyCharacter* e : g_Field.enemies)
        if (e && !e->defeated && e->hp > 0) {
            foe = e;
            break;
        }
    ASSERT_NE(foe, nullptr);
    foe->SetCell(foeX, foeY);
    g_Field.RebuildLayers();
    foe->maxHp = foe->hp = 60;
    foe->stats[STAT_LUCK] = 80;
    foe->stats[STAT_SPEED] = unit.stats[STAT_SPEED];
    foe->ClearInventory();
    foe->TakeItem(g_ItemPool.CreateEnemyItem(1));
    foe->equippedItem = foe->items[0];
    unit.maxHp = unit.hp = 60;
    unit.stats[STAT_LUCK] = 80;
    // A weapon of reach 1 that the unit can use, the same for the foe.
    unit.ClearInventory();
    const CBaseItem& weapon = *g_ItemPool.PlayerItem(Give(unit, 1));
    ASSERT_EQ(weapon.rangeMin, 1);
    int32_t* kinds = std::end(unit.usableKinds);
    if (std::find(unit.usableKinds, kinds, weapon.kind) == kinds)
        unit.usableKinds[kUsableKindSlots - 1] = weapon.kind;
    CountPlayerInventories();
    const int32_t battles = unit.battleCount, actions = g_PlayerActionCount;
    const int32_t progress = unit.level * 100 + unit.exp, dealt = unit.damageDealt;

    SetFightRoll(&AlwaysZero);
    g_fightSounds.clear();
    g_fightEffects.clear();
    SetFightListeners([](int32_t handle) { g_fightSounds.push_back(handle); },
                      [](int32_t, float x, float y) { g_fightEffects.push_back({x, y}); });
    g_MapCursor.SetCell(unit.cellX, unit.cellY);
    Press(INPUT_BUTTON1);
    ASSERT_EQ(g_BattleMap.subState, BMS_MOVE_SELECT);
    Press(button);
    Press(INPUT_BUTTON1);
    ASSERT_TRUE(RunUntil(BMS_COMMAND_MENU, 40));
    EXPECT_EQ(unit.cellX, toX);
    EXPECT_EQ(unit.cellY, toY);
    Frames(6);
    ASSERT_TRUE(ChooseCommand(unit, CMD_ATTACK));
    ASSERT_EQ(g_BattleMap.subState, BMS_ATTACK);

    // The command window's forecast: the foe under the cursor, both sides'
    // damage, and the right-hand damage drawn in the fight window.
    Frames(3);
    const CBattleScene& f = g_BattleScene;
    EXPECT_EQ(g_MapCursor.cellX, foeX);
    EXPECT_EQ(g_MapCursor.cellY, foeY);
    EXPECT_EQ(f.enemyUnit, foe->serial);
    EXPECT_EQ(f.distance, 1);
    ASSERT_GT(f.right.damage, 0);
    ASSERT_FALSE(f.rightDoubles);
    ASSERT_FALSE(f.leftDoubles);
    EXPECT_EQ(f.right.critRate, 0);
    EXPECT_EQ(f.left.critRate, 0);
    const int32_t rightDamage = f.right.damage;
    const int32_t leftDamage = f.left.damage;
    ASSERT_GT(f.left.damage, 0);
    ASSERT_GE(f.left.weapon, 0);
    const auto texts = harness::DrawRecorder::FontStrings(s_h->Draws().LastFrame());
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const harness::DrawRecord& r) {
        return r.text == std::to_string(rightDamage) && r.dest.x == 650.0f && r.dest.y == 75.0f;
    }));

    g_states.clear();
    const size_t sounds = SoundMark();
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(s_h->SoundsPlayedSince(sounds), (std::vector<std::string>{"SE/shaki.wav"}));
    EXPECT_EQ(f.step, 1);
    EXPECT_EQ(f.firstStriker, 1);
    // The experience window waits for decide (the option's default).
    bool expWindow = false;
    for (int i = 0; i < 900 && g_BattleMap.subState != BMS_PLAYER_IDLE; ++i) {
        expWindow = expWindow || f.step == 6;
        Frame(f.step == 6 && i % 2 == 0 ? INPUT_BUTTON1 : 0);
    }
    ASSERT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_TRUE(expWindow);
    std::vector<int32_t> states;
    for (int32_t state : g_states)
        if (states.empty() || states.back() != state)
            states.push_back(state);
    EXPECT_EQ(states, (std::vector<int32_t>{BMS_ATTACK, BMS_FIGHT_TALK_CHECK, BMS_FIGHT,
                                            BMS_AFTER_FIGHT_TALK_CHECK, BMS_FIGHT_FLAGS}));

    // The strike and the counter, each with its sound and its effect on the
    // defender's cell, then the experience count.
    EXPECT_EQ(g_fightEffects, (std::vector<std::pair<float, float>>{{foeX * 60.0f + 210.0f, foeY * 60.0f + 240.0f},
                                                                     {toX * 60.0f + 210.0f, toY * 60.0f + 240.0f}}));
    std::vector<std::string> played = s_h->SoundsPlayedSince(sounds);
    played.erase(std::unique(played.begin(), played.end()), played.end());
    EXPECT_EQ(played, (std::vector<std::string>{"SE/shaki.wav", "SE/sword1.wav", "SE/exp.wav"}));
    EXPECT_EQ(std::count(g_fightSounds.begin(), g_fightSounds.end(), g_SeExp) + 2,
              static_cast<std::ptrdiff_t>(g_fightSounds.size()));
    EXPECT_EQ(foe->hp, 60 - rightDamage);
    EXPECT_EQ(unit.hp, 60 - leftDamage);
    EXPECT_EQ(unit.damageDealt, dealt + rightDamage);
    // The records the end of the fight writes, and the unit's action done.
    EXPECT_EQ(unit.battleCount, battles + 1);
    EXPECT_GT(unit.level * 100 + unit.exp, progress);
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    EXPECT_EQ(g_PlayerActionCount, actions + 1);
    EXPECT_EQ(f.step, 0);
    SetFightRoll(nullptr);
    SetFightListeners(nullptr, nullptr);
}

// A free cell beside `unit` in one of the four directions whose next cell on
// is free as well: the direction's code, or 0.
int32_t FreeLine(const CBaseCharacter& unit, int32_t& nearX, int32_t& nearY, int32_t& farX, int32_t& farY)
{
    for (int32_t dir : {DIR_UP, DIR_RIGHT, DIR_DOWN, DIR_LEFT})
        if (NeighbourCell(unit.cellX, unit.cellY, dir, nearX, nearY) && NeighbourCell(nearX, nearY, dir, farX, farY) &&
            IsWalkableCell(nearX, nearY) && IsWalkableCell(farX, farY) && g_Field.IsCellFree(nearX, nearY) &&
            g_Field.IsCellFree(farX, farY))
            return dir;
    return 0;
}

// Push in the booted game: an enemy put beside unit 3 (a unit that pushes)
// with a free cell behind it, the push command from the unit's own cell, the
// enemy preselected, decide, and the enemy walks one cell on.
TEST_F(PlayerPhaseScene, PushThroughTheMenus)
{
    StartChapterThree();
    CPlayerCharacter& unit = *g_Field.players[3];
    ASSERT_TRUE(IsPushingUnit(unit.unitId));
    ASSERT_EQ(unit.mapPresence, PRESENCE_ON_MAP);
    int32_t nearX, nearY, farX, farY;
    const int32_t dir = FreeLine(unit, nearX, nearY, farX, farY);
    ASSERT_NE(dir, 0);
    CEnemyCharacter* foe = nullptr;
    for (CEnemyCharacter* e : g_Field.enemies)
        if (e && !e->defeated && e->hp > 0 && e->trapHold == TRAP_HOLD_FREE) {
            foe = e;
            break;
        }
    ASSERT_NE(foe, nullptr);
    foe->SetCell(nearX, nearY);
    g_Field.RebuildLayers();
    const int32_t actions = g_PlayerActionCount;

    g_MapCursor.SetCell(unit.cellX, unit.cellY);
    Press(INPUT_BUTTON1);
    Press(INPUT_BUTTON1);  // on its own cell: the command menu at once
    ASSERT_TRUE(RunUntil(BMS_COMMAND_MENU, 10));
    Frames(6);
    ASSERT_TRUE(ChooseCommand(unit, CMD_PUSH));
    ASSERT_EQ(g_BattleMap.subState, BMS_PUSH);
    const CBattleScene& f = g_BattleScene;
    EXPECT_TRUE(f.forcedMoveFound);
    EXPECT_EQ(f.forcedMoveX, unit.cellX);
    EXPECT_EQ(f.forcedMoveY, unit.cellY);
    EXPECT_EQ(f.forcedMoveDir, dir);
    EXPECT_EQ(g_MapCursor.cellX, nearX);
    EXPECT_EQ(g_MapCursor.cellY, nearY);
    EXPECT_EQ(g_Field.aiTarget, foe->serial);

    const size_t sounds = SoundMark();
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(s_h->SoundsPlayedSince(sounds), (std::vector<std::string>{"SE/punch.wav"}));
    EXPECT_EQ(g_BattleMap.subState, BMS_PUSH_WALK);
    ASSERT_TRUE(RunUntil(BMS_PLAYER_IDLE, 60));
    EXPECT_EQ(foe->cellX, farX);
    EXPECT_EQ(foe->cellY, farY);
    EXPECT_EQ(g_Field.Cell(LAYER_UNIT_KIND, farX, farY), CELL_ENEMY);
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    EXPECT_EQ(g_PlayerActionCount, actions + 1);
}

// Trade partner choice in the booted game: an ally beside unit 0, the trade
// command, the cursor on the ally; cancel goes back to the menu, and decide
// opens the trade screen with that ally.
TEST_F(PlayerPhaseScene, TradePartnerThroughTheMenus)
{
    StartChapterThree();
    CPlayerCharacter& unit = *g_Field.players[0];
    CPlayerCharacter& ally = *g_Field.players[1];
    ASSERT_EQ(ally.mapPresence, PRESENCE_ON_MAP);
    int32_t nearX, nearY, farX, farY;
    ASSERT_NE(FreeLine(unit, nearX, nearY, farX, farY), 0);
    ally.SetCell(nearX, nearY);
    g_Field.RebuildLayers();

    g_MapCursor.SetCell(unit.cellX, unit.cellY);
    Press(INPUT_BUTTON1);
    Press(INPUT_BUTTON1);
    ASSERT_TRUE(RunUntil(BMS_COMMAND_MENU, 10));
    Frames(6);
    ASSERT_TRUE(ChooseCommand(unit, CMD_TRADE));
    ASSERT_EQ(g_BattleMap.subState, BMS_TRADE_SELECT);
    EXPECT_EQ(g_BattleScene.enemyUnit, ally.unitId);
    EXPECT_EQ(g_MapCursor.cellX, nearX);
    EXPECT_EQ(g_MapCursor.cellY, nearY);

    size_t sounds = SoundMark();
    Press(INPUT_BUTTON2);
    EXPECT_EQ(s_h->SoundsPlayedSince(sounds), (std::vector<std::string>{"SE/focus_cancel.wav"}));
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_EQ(unit.actionState, ACTION_READY);

    Frames(6);
    ASSERT_TRUE(ChooseCommand(unit, CMD_TRADE));
    ASSERT_EQ(g_BattleMap.subState, BMS_TRADE_SELECT);
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_TRADE);
    EXPECT_EQ(g_BattleScene.enemyUnit, ally.unitId);
}

// The item-use window on a healing item shows "HP回復" with the HP before
// and after; the trap-setting window shows the cells the trap may take.
TEST_F(PlayerPhaseScene, ItemWindowGoldenFrames)
{
    StartChapterThree();
    CPlayerCharacter& unit = *g_Field.players[0];
    unit.ClearInventory();
    Give(unit, 152);
    const int32_t trap = Give(unit, 103);
    CountPlayerInventories();
    unit.hp = 7;
    unit.itemCursor = 0;
    g_BattleScene.playerUnit = 0;
    g_Field.selectedUnit = 0;
    g_BattleMap.subState = BMS_ITEM;
    EXPECT_TRUE(FrameMatches("battle_item_use_window"));
    EXPECT_EQ(g_BattleMap.subState, BMS_ITEM);

    // The trap cell choice marks the allowed cells, then the window shows them.
    unit.commandItem = trap;
    unit.commandItemSlot = 1;
    g_BattleScene.leftSide = 3;
    g_MapCursor.SetCell(unit.cellX, unit.cellY);
    g_BattleMap.subState = BMS_ATTACK;
    g_BattleMap.stateFrames = 0;
    // The window as it opens: its panel fades in over 13 frames.
    g_BattleScene.ResetActorPositions();
    Frame();
    ASSERT_EQ(g_BattleMap.subState, BMS_ATTACK);
    EXPECT_EQ(g_BattleScene.windowFade, 20);
    const auto panels = harness::DrawRecorder::OnTexture(s_h->Draws().LastFrame(), "mapwindow.png");
    EXPECT_TRUE(std::any_of(panels.begin(), panels.end(), [](const harness::DrawRecord& r) {
        return r.dest.x == 560.0f && r.dest.y == 190.0f && r.color >> 24 == 20u;
    }));
    Frames(12);
    EXPECT_EQ(g_BattleScene.windowFade, 255);
    // The fight's drawing shows the trap window for the chosen trap item.
    EXPECT_TRUE(FrameMatches("battle_trap_window"));
    EXPECT_EQ(g_BattleScene.rightChosenSlot, 1);
    Frames(2);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
}

}  // namespace
