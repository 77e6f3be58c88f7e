/*
 * Turns units standing on certain cells into stage flags, and acts once a whole group of flags is
 * 1. Each circle or switch writes the flag its value picks and reads the whole group, so separate
 * events see one another through the shared flag table. A switch's Update moves through steps: 0
 * waits for Press to accept the leader, 1 runs SetCharge on the next call, and 5 waits for the
 * talk to end before the stage is cleared.
 */
#include "game/field/EventSwitches.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/Victory.h"
#include "game/field/CEventEnemyCreate.h"
#include "game/field/CField.h"
#include "game/field/FieldEffect.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"

namespace {

constexpr int32_t kBridgeLeft = 4;
constexpr int32_t kBridgeRight = 24;
constexpr int32_t kBridgeTop = 3;
constexpr int32_t kBridgeBottom = 13;
constexpr int32_t kFalsePrincess = 84;  // must be on the bridge
constexpr int32_t kLeader = 0;          // only this player sets the charge off
constexpr int32_t kChargeNote = 100;    // "起爆装置をセット！"
constexpr int32_t kDetonationTalk = 174;
constexpr int32_t kPressedIcon = 1;

// An index outside the flag table reads as 0, so it makes the answer false.
bool AllFlags(int32_t first, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (StageFlag(first + i) != 1)
            return false;
    return true;
}

// The circle's or switch's own flag; -1 for a value that names none.
int32_t OwnFlag(int32_t first, int32_t count, int32_t value)
{
    // SetStageFlag ignores the -1, and the switch's Update returns on it.
    return value >= 0 && value < count ? first + value : -1;
}

bool PlayerOnBridge()
{
    for (const CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP && IsOnBridge(unit->cellX, unit->cellY))
            return true;
    return false;
}

bool PrincessOnBridge()
{
    for (const CEnemyCharacter* enemy : g_Field.enemies)
        if (enemy && enemy->unitId == kFalsePrincess && IsOnBridge(enemy->cellX, enemy->cellY))
            return true;
    return false;
}

}  // namespace

bool IsOnBridge(int32_t x, int32_t y)
{
    // Both ends count: x 24 is on the bridge, x 25 is not.
    return x >= kBridgeLeft && x <= kBridgeRight && y >= kBridgeTop && y <= kBridgeBottom;
}

void CEvent_Special_Push_Mahoujin::Update()
{
    if (runState >= EVENT_FINISHED)
        return;
    const int32_t flag = OwnFlag(FLAG_CIRCLE_FIRST, FLAG_CIRCLE_COUNT, value);
    const bool held = PlayerOnCell(*this);
    // The flag is written only when the held state changes; step remembers the state from the last
    // call.
    if (step == 0 && held) {
        step = 1;
        SetStageFlag(flag, 1);
    } else if (step != 0 && !held) {
        step = 0;
        SetStageFlag(flag, 0);
    }
    runState = EVENT_IDLE;
    // Gone, a circle is no longer updated, so its flag stays 1.
    if (AllFlags(FLAG_CIRCLE_FIRST, FLAG_CIRCLE_COUNT))
        gone = 1;
}

void CEvent_Special_Push::Update()
{
    const int32_t flag = OwnFlag(FLAG_SWITCH_FIRST, FLAG_SWITCH_COUNT, value);
    // The cell must lie in the layers before the reads below.
    if (runState >= EVENT_FINISHED || flag < 0 || !IsCellInLayers(cellX, cellY))
        return;
    if (step == 0) {
        const int32_t kind = g_Field.Cell(LAYER_UNIT_KIND, cellX, cellY);
        // Only an empty cell clears the flag; a unit of another kind leaves it alone.
        if (kind == 0)
            SetStageFlag(flag, 0);
        const int32_t unit = g_Field.Cell(LAYER_UNIT_INDEX, cellX, cellY);
        if (kind == CELL_PLAYER && unit >= 0)
            Press(unit);
    } else if (step == 1) {
        SetCharge();
    } else if (step == 5 && !ReturningTalkRunning()) {
        // Finished makes later calls return at the top, so the stage is cleared once.
        runState = EVENT_FINISHED;
        gone = 1;
        StageClear();
        g_BattleMap.subState = BMS_STAGE_CLEAR;
    }
}

// Called on each update while a player stands here at step 0, so a leader who arrives first can
// wait for the other flags.
void CEvent_Special_Push::Press(int32_t unit)
{
    // A switch whose conditions fail keeps its flag as it was.
    if (PlayerOnBridge() || !PrincessOnBridge())
        return;
    // Set before the group is tested, so the last switch pressed counts itself.
    SetStageFlag(OwnFlag(FLAG_SWITCH_FIRST, FLAG_SWITCH_COUNT, value), 1);
    if (!AllFlags(FLAG_SWITCH_FIRST, FLAG_SWITCH_COUNT) || unit != kLeader)
        return;
    AddCellIcon(*this, kPressedIcon);
    AddEventNote(FX_PICKUP_NOTE, kChargeNote);
    ForbidUndo(kLeader);
    runState = EVENT_RUNNING;
    step = 1;
}

void CEvent_Special_Push::SetCharge()
{
    if (CPlayerCharacter* leader = PlayerUnit(kLeader)) {
        leader->SetCell(cellX, cellY);
        leader->FinishAction();
    }
    // Update takes a step of 5 with no talk running as the end of the stage, so the talk is
    // started here.
    PlayReturningTalk(kDetonationTalk, false);
    step = 5;
}
