// One frame of the battle map's drawing: the queues, the background, the
// sub-state's windows and pictures, the field's objects and the panel, then
// the map talk and the wipe on top.
#include "game/battle/BattleMapDraw.h"

#include "engine/gfx/Kesta3D.h"
#include "game/adv/ADVManager.h"
#include "game/battle/BattleWindows.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/EnemyPhase.h"
#include "game/battle/PlayerPhase.h"
#include "game/camp/Shop.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/FieldEffectDraw.h"
#include "game/field/StageSetup.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/ItemTrade.h"

#include <algorithm>
#include <iterator>

namespace {

bool StateIn(std::initializer_list<int32_t> states)
{
    return std::find(states.begin(), states.end(), g_BattleMap.subState) != states.end();
}

// Looks at the AI step alone. The callers pair it with a sub-state test, because the step by
// itself does not tell whose phase is running.
bool EnemyMachineAt(std::initializer_list<int32_t> steps)
{
    return std::find(steps.begin(), steps.end(), g_Field.enemyAiStep) != steps.end();
}

bool OtherMachineAt(std::initializer_list<int32_t> steps)
{
    return std::find(steps.begin(), steps.end(), g_Field.otherAiStep) != steps.end();
}

// The index is checked against the list and the slot against null, so a playerUnit that names
// nobody draws no menu.
void DrawActingCommandMenu()
{
    const int32_t id = g_BattleScene.playerUnit;
    if (id >= 0 && id < static_cast<int32_t>(g_Field.players.size()) && g_Field.players[id])
        g_Field.players[id]->DrawCommandMenu();
}

void DrawFight() { g_BattleScene.Draw(); }
void DrawTrade() { DrawItemTrade(g_BattleScene.playerUnit, g_BattleScene.enemyUnit); }
void DrawItemUse() { g_BattleScene.DrawItemUseWindow(); }
void DrawItemChoice() { g_BattleScene.DrawItemChoiceWindow(); }

// One row ties a sub-state to a drawing function. Several sub-states may share a function, as the
// fight's four do.
struct StateDrawing {
    int32_t state;
    void (*draw)();
};

// Step 2 and 3 of the frame by sub-state.
constexpr StateDrawing kStateDrawings[] = {
    {BMS_CONFIG, DrawConfigWindow},       {BMS_STATUS, DrawStatusWindow},
    {BMS_ARMY_SITUATION, DrawArmySituation}, {BMS_PLAYER_BANNER, DrawPlayerPhaseBanner},
    {BMS_UNIT_STATUS, DrawUnitStatusAtCursor}, {BMS_MOVE_SELECT, DrawMovePath},
    {BMS_COMMAND_MENU, DrawActingCommandMenu}, {BMS_ATTACK, DrawFight},
    {BMS_FIGHT, DrawFight},               {BMS_FIGHT_TALK_CHECK, DrawFight},
    {BMS_AFTER_FIGHT_TALK_CHECK, DrawFight}, {BMS_TRADE_SELECT, DrawTrade},
    {BMS_TRADE, DrawTrade},               {BMS_ITEM, DrawItemUse},
    {BMS_TRAP_SET, DrawItemChoice},       {BMS_STAFF, DrawItemChoice},
    {BMS_DANCE, DrawItemChoice},          {BMS_SHOP, DrawShop},
    {BMS_SYSTEM_MENU, DrawSystemMenu},    {BMS_SUB_MENU, DrawSubMenu},
    {BMS_MINIMAP, DrawMinimap},           {BMS_ENEMY_BANNER, DrawEnemyPhaseBanner},
    {BMS_OTHER_BANNER, DrawOtherPhaseBanner}, {BMS_GAME_OVER, DrawGameOver},
    {BMS_STAGE_CLEAR, DrawStageClear},
};

void DrawForState()
{
    // The loop does not stop at a match: two rows for one sub-state would both draw, in table
    // order. A sub-state without a row adds nothing here.
    for (const StateDrawing& row : kStateDrawings)
        if (row.state == g_BattleMap.subState)
            row.draw();
    // Fights in the AI phases have no sub-state of their own; they are a step inside the AI
    // sub-state. The table cannot tell that step from the others, so these fights are tested
    // separately.
    const bool enemyFight = StateIn({BMS_ENEMY_INTERRUPT, BMS_ENEMY_AI}) && EnemyMachineAt({kAiStepFight});
    const bool otherFight = StateIn({BMS_OTHER_AI}) && OtherMachineAt({kAiStepFight});
    if (enemyFight || otherFight)
        g_BattleScene.Draw();
}

// The player's talks show by sub-state alone, and the talks of the AI phases also need one of the
// two talk steps. The event talks share their sub-states with other kinds of talk, so they show
// here only when mapTalkKind is 2.
bool MapTalkShows()
{
    if (StateIn({BMS_VISIT_TALK, BMS_TALK_COMMAND_TALK, BMS_WITHDRAW_TALK, BMS_FIGHT_TALK, BMS_AFTER_FIGHT_TALK,
                 BMS_MAP_TALK}))
        return true;
    if (StateIn({BMS_ENEMY_INTERRUPT, BMS_ENEMY_AI}) && EnemyMachineAt({kAiStepTalkA, kAiStepTalkB}))
        return true;
    if (StateIn({BMS_OTHER_AI}) && OtherMachineAt({kAiStepTalkA, kAiStepTalkB}))
        return true;
    return StateIn({BMS_TURN_START_EVENT_TALK, BMS_ENEMY_EVENT_TALK, BMS_OTHER_EVENT_TALK,
                    BMS_TURN_END_EVENT_TALK}) &&
           g_BattleMap.mapTalkKind == 2;
}

// Renders the closed queues when a scene can begin; a failed begin still
// raised the scene count, so it is ended here.
void RenderQueues()
{
    if (Kesta3D::BeginScene())
        RenderSpriteQueues();
    else
        Kesta3D::EndScene();
}

}  // namespace

namespace {

// Gives the first living unit on the cursor's cell in list order, or null when there is none.
template <class Unit>
Unit* OnCursorCell(const std::vector<Unit*>& units)
{
    for (Unit* unit : units)
        if (unit && !unit->defeated && unit->cellX == g_MapCursor.cellX && unit->cellY == g_MapCursor.cellY)
            return unit;
    return nullptr;
}

// A carried unit is passed over, so the search finds its carrier; the status page then reaches the
// carried unit through CarriedBy.
CPlayerCharacter* DeployedOnCursorCell()
{
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP && unit->actionState != ACTION_CARRIED &&
            unit->cellX == g_MapCursor.cellX && unit->cellY == g_MapCursor.cellY)
            return unit;
    return nullptr;
}

// The unit a carrier holds, when it holds one.
CPlayerCharacter* CarriedBy(const CPlayerCharacter& unit)
{
    // The id is tested against both ends of the list, so a carrier with empty hands gives null
    // instead of a read outside it.
    const int32_t id = unit.carriedUnit;
    return id >= 0 && id < static_cast<int32_t>(g_Field.players.size()) ? g_Field.players[id] : nullptr;
}

}  // namespace

// The status page of the unit on the cursor's cell: a deployed player unit
// (or, toggled by decide, left or right, the unit it carries), else an
// enemy or third-faction unit.
void DrawUnitStatusAtCursor()
{
    if (CPlayerCharacter* unit = DeployedOnCursorCell()) {
        CPlayerCharacter* carried = CarriedBy(*unit);
        // The toggle is part of the drawing, so a second call in one frame would flip the page
        // back. The flag outlives the unit under the cursor, which is why the choice below tests
        // `carried` again: a unit that carries nobody shows its own page whatever the flag says.
        if (carried && (g_InputTrigger & (INPUT_BUTTON1 | INPUT_LEFT | INPUT_RIGHT)))
            g_BattleMap.statusShowsCarried = g_BattleMap.statusShowsCarried ? 0 : 1;
        (carried && g_BattleMap.statusShowsCarried ? carried : unit)->DrawStatusScreen();
    } else if (CEnemyCharacter* enemy = OnCursorCell(g_Field.enemies)) {
        enemy->DrawStatusScreen();
    } else if (COtherCharacter* other = OnCursorCell(g_Field.others)) {
        other->DrawStatusScreen();
    }
    // The screen follows the cursor.
    JumpToNextUnit();
    // The hover updates come after the jump so that they work from the cell it may have moved the
    // cursor to. The page above was drawn for the old cell; the new unit's page follows on the
    // next frame.
    UpdateHoverPlayer();
    UpdateHoverEnemy();
    UpdateHoverOther();
}

// Queues the objects in a fixed order: events, third faction, enemies, field effects, player
// units, traps. Each list may hold null slots and units or objects out of play, so every entry is
// tested before it draws. A carried player unit is left out.
void DrawFieldObjects()
{
    for (CEventBaseObject* event : g_Field.events)
        if (event && !event->gone && event->visible)
            event->Draw();
    for (COtherCharacter* unit : g_Field.others)
        if (unit && !unit->defeated)
            unit->Draw();
    for (CEnemyCharacter* unit : g_Field.enemies)
        if (unit && !unit->defeated)
            unit->Draw();
    UpdateDrawFieldEffects();
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP && unit->actionState != ACTION_CARRIED)
            unit->Draw();
    for (CTrapBaseObject* trap : g_Field.traps)
        if (trap && trap->visible && !trap->removed)
            trap->Draw();
}

// The frame has two queue passes. The first holds the map, its windows and its objects, the second
// only the wipe. Each pass must be closed before it is rendered.
void CBattleMap::DrawBattleMap()
{
    BeginSpriteQueues();
    DrawStageBackground();
    g_MapCursor.Draw();
    DrawMapHelp();
    DrawForState();
    DrawFieldObjects();
    if (subState != BMS_STAGE_CLEAR)
        DrawMapInfoPanel();
    CloseSpriteQueues();
    RenderQueues();
    // The talk is drawn straight after the first pass is rendered, so it lies over the map and its
    // windows.
    if (MapTalkShows())
        ADVMapManager::getInstance()->draw();
    // The wipe needs a pass of its own: queued with the map, it would be rendered before the talk
    // and could not cover it.
    BeginSpriteQueues();
    cWipeManagerObj.Draw();
    CloseSpriteQueues();
    RenderQueues();
    // Leaves the queues open on return; the next frame starts by beginning them afresh.
    BeginSpriteQueues();
}
