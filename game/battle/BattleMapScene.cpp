// The battle map's frame: the twenty steps of UpdateBattleMap and the
// handlers of the sub-states, held as one table.
#include "game/battle/BattleMapScene.h"

#include "engine/input/KestaInput.h"
#include "engine/sound/KestaSound.h"
#include "game/battle/BattleWindows.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/EnemyPhase.h"
#include "game/battle/MapHooks.h"
#include "game/battle/PhaseBanner.h"
#include "game/battle/PlayerPhase.h"
#include "game/battle/Victory.h"
#include "game/camp/Shop.h"
#include "game/field/CEffectSystem.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/ItemTrade.h"
#include "platform/PlatParticle.h"

#include <iterator>

// When set, it is called once in each state step with the sub-state as it stands before any
// handler has run.
void (*g_BattleStepObserver)(int32_t subState) = nullptr;

namespace {

constexpr int32_t kSoftResetButtons = INPUT_BUTTON8 | INPUT_BUTTON1 | INPUT_BUTTON2;
constexpr int kKeyF12 = 0x58;
// The last sub-state in which the soft reset keys work; the later ones ignore them.
constexpr int32_t kLastSoftResetState = BMS_COMMAND_MENU;
constexpr int32_t kPlayerBannerFrames = 65;
constexpr int32_t kPhaseBannerFrames = 90;
constexpr int32_t kReturnToTitleFrames = 60;
constexpr int32_t kTurnOneChapterNone = -1;

// The player phase's jingle on turn 1 of some chapters.
struct JingleRow {
    int32_t chapter;
    const int32_t* sound;
};

// The last row must stay last: PlayerBanner takes it as the default for chapters without a row and
// for every turn after the first.
const JingleRow kTurnOneJingles[] = {
    {4, &g_SeFanfare01},  {9, &g_SeFanfare01},  {13, &g_SeFanfare01},
    {16, &g_SeFanfare02}, {19, &g_SeFanfare03}, {kTurnOneChapterNone, &g_SePhasestartPlayer},
};

void PlaySound(int32_t handle) { KestaSound::Play(static_cast<uint32_t>(handle), 0); }

// Gives null for a negative index, one past the end or an empty slot, so callers need just one
// test.
template <class Unit>
Unit* At(const std::vector<Unit*>& units, int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(units.size()) ? units[index] : nullptr;
}

CPlayerCharacter* Selected() { return At(g_Field.players, g_Field.selectedUnit); }

// ---- Block one: turn start ----

void TurnStart()
{
    // The cursor goes to the first player unit in list order that is on the map; with none there
    // it stays where it was.
    if (!g_BattleMap.keepCursorAtTurnStart) {
        for (const CPlayerCharacter* unit : g_Field.players) {
            if (unit && unit->mapPresence == PRESENCE_ON_MAP) {
                g_MapCursor.SetCell(unit->cellX, unit->cellY);
                break;
            }
        }
    }
    // Puts the banner back to its starting pose before the banner sub-state comes: the strip
    // opaque at x 1280, the text at x 320 with alpha 0.
    g_PhaseBanner.stripX = 1280.0f;
    g_PhaseBanner.stripY = 310.0f;
    g_PhaseBanner.textX = 320.0f;
    g_PhaseBanner.textY = 310.0f;
    g_PhaseBanner.stripAlpha = 255;
    g_PhaseBanner.textAlpha = 0;
    g_PhaseBanner.spinA = 16384;
    g_PhaseBanner.spinB = 0;
    TickEnemyStatus();
    SetState(BMS_TURN_START_EVENTS);
}

void PlayerBanner()
{
    // The frame count is raised before the handlers run, so a sub-state entered with a count of 0
    // sees 1 on its first frame. Testing for 1 plays the jingle once.
    if (g_BattleMap.stateFrames == 1) {
        // On turn 1 of chapter 9 the search replaces this default with g_SeFanfare01; on turn 2 of
        // the same chapter the search is skipped and the default plays.
        const JingleRow* row = std::end(kTurnOneJingles) - 1;
        if (g_TurnCount == 1)
            for (const JingleRow& r : kTurnOneJingles)
                if (r.chapter == g_Chapter) {
                    row = &r;
                    break;
                }
        PlaySound(*row->sound);
    }
    if (g_BattleMap.stateFrames < kPlayerBannerFrames)
        return;
    // The turn-start status step begins from these two values, so they are cleared before it is
    // entered. The modifiers below tick once a turn, because this same frame leaves the banner.
    g_Field.statusUnit = 0;
    g_Field.statusFrame = 0;
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit)
            unit->TickModifiers();
    SetState(BMS_TURN_START_STATUS);
}

// ---- Block two: the player phase ----

void PlayerIdle()
{
    if (EnemyInterruptDue())
        g_BattleMap.subState = BMS_ENEMY_INTERRUPT;
    // While the phase-end delay is still running, input for the free cursor is held back.
    if (g_Field.phaseEndDelay <= 0)
        UpdatePlayerPhaseInput();
}

// Returns true when it left the status screen (the step ends there).
bool UnitStatus()
{
    // With the help window open, the map's input is not read. The leave buttons below still work
    // and close the help along with the status page.
    if (!g_HelpWindow.enabled)
        UpdatePlayerPhaseInput();
    if (!(g_InputTrigger & (INPUT_BUTTON2 | INPUT_BUTTON3)))
        return false;
    PlaySound(g_SeFocusCancel);
    g_HelpWindow.page = 0;
    g_HelpWindow.enabled = 0;
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    return true;
}

// The order matters: the menu is built from fresh derived stats and only then updated. All three
// run on every frame of the sub-state, so the menu follows the unit's present condition.
void CommandMenu()
{
    g_BattleScene.rightSide = 0;
    CPlayerCharacter* unit = At(g_Field.players, g_BattleScene.playerUnit);
    if (!unit)
        return;
    unit->UpdateDerivedStats();
    unit->BuildCommandMenu();
    unit->UpdateCommandMenu();
}

// A command of player unit 13 or of the selected unit.
template <void (CPlayerCharacter::*Op)()>
void CarrierCommand()
{
    // Unlike SelectedCommand, a missing carrier changes nothing here and the sub-state stays as it
    // is.
    if (CPlayerCharacter* unit = At(g_Field.players, kCarrierId))
        (unit->*Op)();
}

// A selected index that names no player unit goes back to the free cursor.
template <void (CPlayerCharacter::*Op)()>
void SelectedCommand()
{
    if (CPlayerCharacter* unit = Selected())
        (unit->*Op)();
    else
        SetState(BMS_PLAYER_IDLE);
}

void ItemCommand()
{
    if (CPlayerCharacter* unit = At(g_Field.players, g_BattleScene.playerUnit))
        unit->UpdateUnitItemMenu();
}

void Shop() { UpdateShop(); }

void Trade() { UpdateItemTrade(g_BattleScene.playerUnit, g_BattleScene.enemyUnit); }

void Minimap()
{
    // The sub-state is written directly, so the frame count runs on into the free cursor's state.
    if (g_InputTrigger & (INPUT_BUTTON2 | INPUT_BUTTON6))
        g_BattleMap.subState = BMS_PLAYER_IDLE;
}

// ---- Block three: the enemy and third-faction phases and the turn end ----

void EnemyPhaseStart()
{
    // The sub-state is written directly below, so the count is cleared by hand.
    g_BattleMap.stateFrames = 0;
    ResetPlayerActions();
    ResetPhaseBanner();
    ResetEnemyActions();
    for (CEnemyCharacter* enemy : g_Field.enemies)
        if (enemy && !enemy->defeated)
            enemy->rangeShown = 0;
    g_BattleMap.subState = BMS_ENEMY_EVENTS;
}

// Shared by both non-player banners: the sound plays on frame 1, nothing more happens until frame
// 90, then the two operations run once and the next sub-state follows. The reset comes before the
// change, so the AI step starts from a fresh machine.
template <void (*TurnStartOp)(), void (*ResetOp)(), BattleMapState Next>
void PhaseBanner()
{
    if (g_BattleMap.stateFrames == 1)
        PlaySound(g_SePhasestartEnemy);
    if (g_BattleMap.stateFrames < kPhaseBannerFrames)
        return;
    TurnStartOp();
    ResetOp();
    SetState(Next);
}

void NoOp() {}

void EnemyPhaseEnd()
{
    g_BattleMap.stateFrames = 0;
    ResetEnemyActions();
    // Without third-faction units the turn goes straight to its end traps. The test is on the
    // list's size, so a list holding only defeated units still gets its phase.
    g_BattleMap.subState = g_Field.others.empty() ? BMS_TURN_END_TRAPS : BMS_OTHER_EVENTS;
}

void OtherPhaseEnd()
{
    TickOtherUnitStatus();
    SetState(BMS_TURN_END_TRAPS);
}

// Marking and running are separate sub-states: the traps are marked once here, while the run step
// may take many frames.
void TurnEndTraps()
{
    MarkTurnEndTraps();
    g_BattleMap.subState = BMS_TURN_END_TRAPS_RUN;
}

void TurnEndTrapsRun()
{
    RunTurnEndTraps();
    // Traps can cost lives, so the living units are counted again after every run step.
    g_Field.CountLivingUnits();
}

void NextTurn()
{
    // Raised before the new turn starts, so the turn-start events and the banner already see the
    // new number.
    ++g_TurnCount;
    SetState(BMS_TURN_START);
}

// ---- The hooks through their table ----

void HookMark() { MarkEventHook(HookOfState(g_BattleMap.subState)); }
void HookRun() { RunEventHook(HookOfState(g_BattleMap.subState)); }
void HookTalk() { UpdateEventHookTalk(HookOfState(g_BattleMap.subState)); }
// The hook sub-states come in four groups, 1-4, 54-57, 62-65 and 72-75, and all share these four
// handlers. The current sub-state tells which hook is meant, so it must be read before it is
// changed.
void HookDone()
{
    const int32_t next = HookDoneState(HookOfState(g_BattleMap.subState));
    // The turn-end hook leaves its frame count as it is.
    if (next == BMS_NEXT_TURN)
        g_BattleMap.subState = next;
    else
        SetState(next);
}

// ---- The table ----

void TurnStartStatus() { g_Field.UpdateTurnStartStatus(); }
void CommandWindow() { g_BattleScene.UpdateCommandWindow(); }
void Push() { g_BattleScene.UpdatePush(); }
void TradeTarget() { g_BattleScene.UpdateTradeTarget(); }
void Fight() { g_BattleScene.Update(); }
// Only hands over. Its row ends the step, so the flag handler gets its turn on the next frame.
void FightFlagsNext() { g_BattleMap.subState = BMS_FIGHT_FLAGS; }
void EnemyInterrupt() { g_Field.UpdateEnemyInterrupt(); }
void ForcedMoves() { g_Field.UpdateForcedMoves(); }
void EnemyAi() { g_Field.UpdateEnemyPhase(); }
void TurnEndTrapsDone() { SetState(BMS_TURN_END_EVENTS); }
void EnemyBanner() { PhaseBanner<NoOp, ResetEnemyMachine, BMS_ENEMY_AI>(); }
void OtherBanner() { PhaseBanner<TickOtherUnitStatus, ResetOtherMachine, BMS_OTHER_AI>(); }

// The blocks run in this order within a step; BLOCK_NONE marks rows whose work is done elsewhere
// in the frame.
enum StepBlock { BLOCK_NONE, BLOCK_TURN_START, BLOCK_PLAYER, BLOCK_OTHERS };

// What a handler does to the rest of the step.
enum StepEnd { STEP_GOES_ON, STEP_ENDS };

// `run` may be null. `end` is fixed for each row, so a handler that decides while running whether
// the step ends cannot be expressed here.
struct StateHandler {
    int32_t state;
    StepBlock block;
    void (*run)();
    StepEnd end;
};

// Relies on BMS_STAGE_CLEAR being the highest sub-state; one added above it would lie outside the
// table and be ignored by RunBlock.
constexpr int32_t kStateCount = BMS_STAGE_CLEAR + 1;

// Indexed by sub-state; a row without a handler only counts and draws.
constexpr StateHandler kHandlers[kStateCount] = {
    {0, BLOCK_TURN_START, TurnStart, STEP_GOES_ON},
    {1, BLOCK_TURN_START, HookMark, STEP_GOES_ON},
    {2, BLOCK_TURN_START, HookRun, STEP_GOES_ON},
    {3, BLOCK_TURN_START, HookTalk, STEP_GOES_ON},
    {4, BLOCK_TURN_START, HookDone, STEP_GOES_ON},
    {5, BLOCK_NONE, nullptr, STEP_GOES_ON},  // the windows run in step 12
    {6, BLOCK_NONE, nullptr, STEP_GOES_ON},
    {7, BLOCK_NONE, nullptr, STEP_GOES_ON},
    {8, BLOCK_TURN_START, PlayerBanner, STEP_GOES_ON},
    {9, BLOCK_TURN_START, TurnStartStatus, STEP_GOES_ON},
    {10, BLOCK_PLAYER, PlayerIdle, STEP_GOES_ON},
    {11, BLOCK_PLAYER, UpdateMoveSelect, STEP_GOES_ON},
    {12, BLOCK_PLAYER, UpdateMoveWalk, STEP_GOES_ON},
    {13, BLOCK_NONE, nullptr, STEP_GOES_ON},  // UnitStatus, below
    {14, BLOCK_PLAYER, CommandMenu, STEP_GOES_ON},
    {15, BLOCK_PLAYER, CommandWindow, STEP_GOES_ON},
    {16, BLOCK_PLAYER, CarrierCommand<&CPlayerCharacter::UpdateCarry>, STEP_GOES_ON},
    {17, BLOCK_PLAYER, CarrierCommand<&CPlayerCharacter::UpdateDrop>, STEP_GOES_ON},
    {18, BLOCK_PLAYER, SelectedCommand<&CPlayerCharacter::UpdateChestChoice>, STEP_GOES_ON},
    {19, BLOCK_PLAYER, SelectedCommand<&CPlayerCharacter::UpdateDoorChoice>, STEP_GOES_ON},
    {20, BLOCK_PLAYER, SelectedCommand<&CPlayerCharacter::UpdateBlockChoice>, STEP_GOES_ON},
    {21, BLOCK_PLAYER, RunVisitEvents, STEP_GOES_ON},
    {22, BLOCK_PLAYER, RunVisitEvents, STEP_GOES_ON},
    {23, BLOCK_PLAYER, UpdateVisitTalk, STEP_GOES_ON},
    {24, BLOCK_PLAYER, RunVisitEvents, STEP_GOES_ON},
    {25, BLOCK_PLAYER, FinishTalkCommand, STEP_GOES_ON},
    {26, BLOCK_PLAYER, StartTalkCommand, STEP_GOES_ON},
    {27, BLOCK_PLAYER, UpdateTalkCommand, STEP_GOES_ON},
    {28, BLOCK_PLAYER, FinishTalkCommand, STEP_GOES_ON},
    {29, BLOCK_PLAYER, WithdrawSelectedUnit, STEP_GOES_ON},
    {30, BLOCK_PLAYER, StartWithdrawTalk, STEP_GOES_ON},
    {31, BLOCK_PLAYER, UpdateWithdrawTalk, STEP_GOES_ON},
    {32, BLOCK_PLAYER, WithdrawSelectedUnit, STEP_GOES_ON},
    {33, BLOCK_PLAYER, Shop, STEP_GOES_ON},
    {34, BLOCK_PLAYER, Push, STEP_GOES_ON},
    {35, BLOCK_PLAYER, Push, STEP_GOES_ON},
    {36, BLOCK_PLAYER, TradeTarget, STEP_GOES_ON},
    {37, BLOCK_PLAYER, Trade, STEP_GOES_ON},
    {38, BLOCK_PLAYER, ItemCommand, STEP_GOES_ON},
    {39, BLOCK_PLAYER, SelectedCommand<&CPlayerCharacter::UpdateTrapChoice>, STEP_GOES_ON},
    {40, BLOCK_PLAYER, SelectedCommand<&CPlayerCharacter::UpdateStaffChoice>, STEP_GOES_ON},
    {41, BLOCK_PLAYER, SelectedCommand<&CPlayerCharacter::UpdateRibbonChoice>, STEP_GOES_ON},
    {42, BLOCK_PLAYER, Fight, STEP_GOES_ON},
    {43, BLOCK_PLAYER, StartPreFightTalk, STEP_GOES_ON},
    {44, BLOCK_PLAYER, UpdatePreFightTalk, STEP_GOES_ON},
    {45, BLOCK_PLAYER, StartPostFightTalk, STEP_GOES_ON},
    {46, BLOCK_PLAYER, UpdatePostFightTalk, STEP_GOES_ON},
    {47, BLOCK_PLAYER, ApplyFightFlagTriggers, STEP_GOES_ON},
    {48, BLOCK_PLAYER, FightFlagsNext, STEP_ENDS},
    {49, BLOCK_PLAYER, Minimap, STEP_ENDS},
    {50, BLOCK_NONE, nullptr, STEP_GOES_ON},  // after the drawing
    {51, BLOCK_PLAYER, UpdateSubMenu, STEP_GOES_ON},
    {52, BLOCK_OTHERS, EnemyInterrupt, STEP_GOES_ON},
    {53, BLOCK_OTHERS, EnemyPhaseStart, STEP_GOES_ON},
    {54, BLOCK_OTHERS, HookMark, STEP_GOES_ON},
    {55, BLOCK_OTHERS, HookRun, STEP_GOES_ON},
    {56, BLOCK_OTHERS, HookTalk, STEP_GOES_ON},
    {57, BLOCK_OTHERS, HookDone, STEP_GOES_ON},
    {58, BLOCK_OTHERS, EnemyBanner, STEP_GOES_ON},
    {59, BLOCK_OTHERS, ForcedMoves, STEP_GOES_ON},
    {60, BLOCK_OTHERS, EnemyAi, STEP_GOES_ON},
    {61, BLOCK_OTHERS, EnemyPhaseEnd, STEP_GOES_ON},
    {62, BLOCK_OTHERS, HookMark, STEP_GOES_ON},
    {63, BLOCK_OTHERS, HookRun, STEP_GOES_ON},
    {64, BLOCK_OTHERS, HookTalk, STEP_GOES_ON},
    {65, BLOCK_OTHERS, HookDone, STEP_GOES_ON},
    {66, BLOCK_OTHERS, OtherBanner, STEP_GOES_ON},
    {67, BLOCK_OTHERS, RunOtherPhase, STEP_GOES_ON},
    {68, BLOCK_OTHERS, OtherPhaseEnd, STEP_GOES_ON},
    {69, BLOCK_OTHERS, TurnEndTraps, STEP_GOES_ON},
    {70, BLOCK_OTHERS, TurnEndTrapsRun, STEP_GOES_ON},
    {71, BLOCK_OTHERS, TurnEndTrapsDone, STEP_GOES_ON},
    {72, BLOCK_OTHERS, HookMark, STEP_GOES_ON},
    {73, BLOCK_OTHERS, HookRun, STEP_GOES_ON},
    {74, BLOCK_OTHERS, HookTalk, STEP_GOES_ON},
    {75, BLOCK_OTHERS, HookDone, STEP_GOES_ON},
    {76, BLOCK_OTHERS, UpdateReturnTalk, STEP_GOES_ON},
    {77, BLOCK_OTHERS, NextTurn, STEP_GOES_ON},
    {78, BLOCK_OTHERS, nullptr, STEP_GOES_ON},  // the pending return fires in step 19
    {79, BLOCK_OTHERS, UpdateGameOver, STEP_GOES_ON},
    {80, BLOCK_OTHERS, UpdateStageClear, STEP_GOES_ON},
};

// RunBlock takes a row by index and never compares its state number, so a missing or swapped row
// would run another sub-state's handler. The check turns that into a compile error.
constexpr bool RowsInStateOrder()
{
    for (int32_t i = 0; i < kStateCount; ++i)
        if (kHandlers[i].state != i)
            return false;
    return true;
}
static_assert(RowsInStateOrder(), "one row per sub-state, in order");

// Runs the handler of the current sub-state when it belongs to `block`;
// true when the handler ends the step.
bool RunBlock(StepBlock block)
{
    const int32_t state = g_BattleMap.subState;
    if (state < 0 || state >= kStateCount)
        return false;
    // The status screen is taken before the table because its handler tells by its result whether
    // the step ends.
    if (state == BMS_UNIT_STATUS)
        return block == BLOCK_PLAYER && UnitStatus();
    const StateHandler& handler = kHandlers[state];
    if (handler.block != block || !handler.run)
        return handler.block == block && handler.end == STEP_ENDS;
    handler.run();
    // The row was chosen before the handler ran, so its own `end` counts even when the handler has
    // changed the sub-state.
    return handler.end == STEP_ENDS;
}

// Each block reads the sub-state anew. A handler that moves to a sub-state of a later block
// therefore gets that one run in the same frame, unless its row ends the step: from the free
// cursor (10), a change to the enemy interrupt (52) is handled at once. A change to a sub-state of
// the same or an earlier block waits for the next frame.
void StateStep()
{
    if (g_BattleStepObserver)
        g_BattleStepObserver(g_BattleMap.subState);
    if (RunBlock(BLOCK_TURN_START))
        return;
    // A tutorial on show holds back the player's block only; turn start and the other phases go
    // on.
    if (!g_BattleMap.tutorialShowing && RunBlock(BLOCK_PLAYER))
        return;
    RunBlock(BLOCK_OTHERS);
}

void SoftResetKeys()
{
    if (g_BattleMap.subState > kLastSoftResetState)
        return;
    // All three bits must be set in the trigger in the same frame; one or two of them do nothing.
    if ((g_InputTrigger & kSoftResetButtons) == kSoftResetButtons)
        g_BattleMap.ReturnToTitle();
    if (KestaInput::GetKeyData(kKeyF12))
        g_BattleMap.ReturnToTitle();
}

void PerFrameEvents()
{
    // By index: an update may add events.
    for (size_t i = 0; i < g_Field.events.size(); ++i) {
        // The size is read again on each pass, so an event added by an update is itself visited in
        // this frame. The pointer is copied first because such an addition may move the vector's
        // storage.
        CEventBaseObject* event = g_Field.events[i];
        if (event && !event->gone && event->perFrame)
            event->Update();
    }
}

// Runs ahead of the state step. A window that closes into another sub-state therefore has that
// sub-state's handler run in the same frame.
void WindowStep()
{
    if (g_BattleMap.subState == BMS_CONFIG)
        UpdateConfigWindow();
    if (g_BattleMap.subState == BMS_STATUS)
        UpdateStatusWindow();
    if (g_BattleMap.subState == BMS_ARMY_SITUATION)
        UpdateArmySituation();
}

// Turns the scroll position, the view's corner, into its centre for the effects. It must follow
// the map scroll's update, or the effects would trail the map by a frame.
void EffectCamera()
{
    if (!g_EffectSystem)
        return;
    g_EffectSystem->centerX = g_MapScroll.scrollX + kViewCentreX;
    g_EffectSystem->centerY = g_MapScroll.scrollY + kViewCentreY;
    g_EffectSystem->UpdateCamera();
}

void AdvanceParticles()
{
    // Both the system and its manager may be absent. The step is a fixed 1.0 per call, not
    // measured time.
    if (g_EffectSystem && g_EffectSystem->manager)
        g_EffectSystem->manager->Update(1.0f);
}

}  // namespace

// Runs one frame, and the order carries meaning: scrolling comes before the effect camera,
// counting before the handlers, derived stats before the state step that uses them, and drawing
// after it, so the picture shows the sub-state the step has left behind.
void UpdateBattleMap()
{
    CBattleMap& map = g_BattleMap;
    // Compares with the sub-state at the start of the previous frame. A change made by a handler
    // is thus noticed one frame later, and the help ticker then starts from the beginning.
    if (map.subState != map.lastSubState) {
        g_HelpWindow.tickerOffset = 0.0f;
        g_HelpWindow.tickerFrames = 0;
    }
    map.lastSubState = map.subState;
    g_Field.RebuildLayers();
    CountPlayerInventories();
    // The defeat test stops once the game over screen is running.
    if (map.subState != BMS_GAME_OVER)
        CheckDefeat();
    g_MapScroll.UpdateMapScroll();
    EffectCamera();
    ++map.stateFrames;
    g_Field.UpdateTraps();
    PerFrameEvents();
    SoftResetKeys();
    g_Field.CheckPlayerPhaseEnd();
    WindowStep();
    g_Field.UpdateDerivedStatsOnMap();
    StateStep();
    AdvanceParticles();
    map.DrawBattleMap();
    // Comes after the drawing, so what the menu changes is seen on the next frame. The sub-state
    // is read afresh, so a menu opened in this frame's step is already updated here.
    if (map.subState == BMS_SYSTEM_MENU)
        UpdateSystemMenu();
    if (VictoryTestRuns(map.subState))
        CheckVictory();
    // A pending return waits until the current sub-state has counted 60 frames; a change of
    // sub-state that clears the count starts the wait again.
    if (map.returnToTitle && map.stateFrames >= kReturnToTitleFrames)
        map.ReturnToTitle();
    // Kept for the end of the frame, when the handlers and the drawing have finished with their
    // item pointers. While a return to the title is pending, the pool is left alone.
    if (!map.returnToTitle)
        g_ItemPool.DropSpentItems();
}
