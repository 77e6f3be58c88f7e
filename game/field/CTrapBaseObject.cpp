/*
 * Shared behaviour of the traps: finding who stands on the cell, firing, releasing, hurting and
 * defeating units, and drawing the trap with its panel. UpdateTraps runs the traps that do not
 * wait for the turn end, and the helpers read the victim from the field layers, then change the
 * unit, g_Field and g_BattleMap directly and report through field effects. Drawing has a fixed
 * order: screen position first, then the pictures, then the lift for a standing unit, so that the
 * lift moves the panel alone.
 */
#include "game/field/CTrapBaseObject.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/field/CEffectSystem.h"
#include "game/field/CField.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"
#include "game/unit/UnitSound.h"

#include <algorithm>
#include <cstdio>

int32_t g_NextTrapIndex = 0;

namespace {

constexpr int32_t kTrapSheetSlot = 38;
constexpr float kTrapDepth = 32859.0f;
constexpr float kUnitPanelLift = 68.0f;
constexpr KestaRect kHintPanelSource{1038, 354, 256, 94};
constexpr KestaRect kHeldMarkerSource{996, 81, 14, 26};
constexpr KestaRect kEmptySource{0, 0, 0, 0};
constexpr int32_t kLastInfoState = BMS_ENEMY_PHASE_START;  // 53

constexpr int32_t kNewsBroken = 500;
constexpr int32_t kPickupLeadExp = 4;
constexpr float kNewsX = 20.0f;
constexpr float kNewsY = 650.0f;
constexpr float kPopupParam = -0.5f;
constexpr int32_t kLeadPlayer = 0;
constexpr int32_t kEnemyDefeatedStep = 5;  // enemy machine: the defeat step

TrapEffectListener g_TrapEffectListener = nullptr;

// Column x 60 of a cell as the effect ring expects it.
float FieldX(int32_t cell) { return static_cast<float>(cell) * kFieldCellPixels; }

// The tile in row 0 (side) or rows 60-180 (side and direction) of the sheet.
int32_t SideRow(int32_t side)
{
    // The sides are 0, 1 and 3 but their tiles lie at 0, 1 and 2, so the value cannot serve as the
    // index itself. -1 tells the callers that the side has no tile.
    switch (side) {
    case TRAP_TARGETS_ENEMIES: return 0;
    case TRAP_TARGETS_PLAYERS: return 1;
    case TRAP_TARGETS_BOTH: return 2;
    default: return -1;
    }
}

int32_t DirectionColumn(int32_t direction)
{
    switch (direction) {
    case 2: return 0;
    case 4: return 1;
    case 6: return 2;
    case 8: return 3;
    default: return -1;
    }
}

void DrawPanelText(const std::string& text, float x, float y)
{
    if (!text.empty())
        DrawFontStringEx(kObjectPanelFont, text.c_str(), static_cast<int32_t>(x), static_cast<int32_t>(y),
                         kObjectPanelDepth, kOpaqueWhite);
}

}  // namespace

CTrapBaseObject::CTrapBaseObject() : name("わな") {}

void CTrapBaseObject::Update() {}
void CTrapBaseObject::Reset() {}

int32_t CTrapBaseObject::UnitKindOnCell() const
{
    // The bounds test comes before the layer read; a trap outside the layers reports 0 and so
    // looks like one on an empty cell.
    return IsCellInLayers(cellX, cellY) ? g_Field.Cell(LAYER_UNIT_KIND, cellX, cellY) : 0;
}

CEnemyCharacter* CTrapBaseObject::EnemyOnCell() const
{
    // The index layer holds 0 on an empty cell: the kind is tested first.
    if (UnitKindOnCell() != CELL_ENEMY)
        return nullptr;
    return ListEntry(g_Field.enemies, g_Field.Cell(LAYER_UNIT_INDEX, cellX, cellY));
}

CPlayerCharacter* CTrapBaseObject::PlayerOnCell() const
{
    if (UnitKindOnCell() != CELL_PLAYER)
        return nullptr;
    return ListEntry(g_Field.players, g_Field.Cell(LAYER_UNIT_INDEX, cellX, cellY));
}

CEnemyCharacter* CTrapBaseObject::EnemyVictim(bool bothToo) const
{
    // A trap aimed at both sides yields a victim only when the caller passes bothToo; by default
    // just the pure enemy side does.
    const bool reacts = targetSide == TRAP_TARGETS_ENEMIES || (bothToo && targetSide == TRAP_TARGETS_BOTH);
    return reacts ? EnemyOnCell() : nullptr;
}

CPlayerCharacter* CTrapBaseObject::PlayerVictim(bool bothToo) const
{
    const bool reacts = targetSide == TRAP_TARGETS_PLAYERS || (bothToo && targetSide == TRAP_TARGETS_BOTH);
    return reacts ? PlayerOnCell() : nullptr;
}

void CTrapBaseObject::ShowBurst() const
{
    g_Field.AddEffect(FX_TRAP_BURST, 0.0f, 0.0f, FieldX(cellX) + 30.0f, FieldX(cellY) + 30.0f);
}

void CTrapBaseObject::ShowCellIcon() const
{
    g_Field.AddEffect(FX_CELL_ICON, 0.0f, 0.0f, FieldX(cellX) + 50.0f, FieldX(cellY) + 20.0f);
}

void CTrapBaseObject::PostNews(int32_t kind) const
{
    g_Field.AddEffect(kind, static_cast<float>(type), 0.0f, kNewsX, kNewsY);
}

void CTrapBaseObject::MarkSprung()
{
    // RearmWhenClear resets the state but not `visible`, so a trap that has sprung once stays
    // drawn after it is armed again.
    state = TRAP_SPRUNG;
    visible = 1;
}

void CTrapBaseObject::FireStandard()
{
    ShowBurst();
    PlayUnitSound(g_SeTrap);
    ShowCellIcon();
    MarkSprung();
}

void CTrapBaseObject::ReleaseUnitOnCell() const
{
    // The layer gives the cell a single kind, so at most one of the two lookups finds a unit.
    if (CEnemyCharacter* enemy = EnemyOnCell())
        enemy->trapHold = TRAP_HOLD_FREE;
    else if (CPlayerCharacter* player = PlayerOnCell())
        player->trapHold = TRAP_HOLD_FREE;
}

void CTrapBaseObject::Break()
{
    // The news carries the fixed number 500 where PostNews would send the trap's type.
    g_Field.AddEffect(FX_NEWS_ENEMY, static_cast<float>(kNewsBroken), 0.0f, kNewsX, kNewsY);
    // The unit is freed here because UpdateTraps skips a removed trap, whose own Update can then
    // no longer release it.
    ReleaseUnitOnCell();
    removed = 1;
}

void CTrapBaseObject::Hurt(CBaseCharacter& unit, int32_t damage) const
{
    // The loss is not clamped, so hp may fall below 0, and defeat is not decided here:
    // DefeatPlayer and DefeatEnemy are separate steps for the caller.
    unit.hp -= damage;
    g_Field.AddEffect(FX_NUMBER, static_cast<float>(damage), kPopupParam, FieldX(cellX), FieldX(cellY) + 20.0f);
}

void CTrapBaseObject::LockSelectedMove()
{
    if (CPlayerCharacter* unit = ListEntry(g_Field.players, g_Field.selectedUnit))
        unit->canUndoMove = 0;
}

void CTrapBaseObject::EndWalkHere()
{
    CMapCursor& c = g_MapCursor;
    // Outside the walk state, or with an index beyond the path array, there is no walk to cut and
    // the path stays untouched.
    if (g_BattleMap.subState != BMS_MOVE_WALK || c.pathIndex < 0 || c.pathIndex >= kCursorPathLength)
        return;
    // Clears from the current step to the end of the array. With pathIndex 3, entries 0 to 2
    // remain and entry 3 onward becomes DIR_NONE.
    std::fill(c.path + c.pathIndex, c.path + kCursorPathLength, DIR_NONE);
}

void CTrapBaseObject::DefeatPlayer(CPlayerCharacter& unit)
{
    unit.defeated = 1;
    PlayUnitSound(g_SeEnemydead);
    unit.FinishAction();
}

void CTrapBaseObject::DefeatEnemy(CEnemyCharacter& unit)
{
    // Unlike a player unit, an enemy does not go through FinishAction: its action state is set
    // directly and the enemy machine is sent to its defeat step.
    unit.actionState = ACTION_DONE;
    unit.defeated = 1;
    PlayUnitSound(g_SeEnemydead);
    g_Field.enemyAiStep = kEnemyDefeatedStep;
}

void CTrapBaseObject::RearmWhenClear()
{
    if (UnitKindOnCell() != 0)
        return;
    // A trap for enemies re-arms as soon as its cell is empty. One for players also waits for the
    // idle sub-state, so it cannot re-arm while a player unit is still being moved or commanded.
    if (targetSide == TRAP_TARGETS_ENEMIES ||
        (targetSide == TRAP_TARGETS_PLAYERS && g_BattleMap.subState == BMS_PLAYER_IDLE))
        state = TRAP_ARMED;
}

int32_t TrapExpFor(int32_t leadLevel, int32_t victimLevel)
{
    // Levels come from units and saves: work in 64 bits so no difference
    // overflows.
    const int64_t d = static_cast<int64_t>(victimLevel) - leadLevel;
    // Lead 5 against victim 8 gives 20 + 3 = 23; lead 10 against victim 8 gives 20 - 6 = 14; lead
    // 10 against victim 4 gives 20 - 18 = 2, which the clamp raises to 3.
    const int64_t exp = 20 + (leadLevel <= victimLevel ? d : 3 * d);
    return static_cast<int32_t>(std::clamp<int64_t>(exp, 3, INT32_MAX));
}

void AwardTrapExp(int32_t victimLevel)
{
    // The experience goes to the player unit at index 0, whichever unit is selected. Without that
    // unit neither experience nor note appears.
    CPlayerCharacter* lead = ListEntry(g_Field.players, kLeadPlayer);
    if (!lead)
        return;
    lead->AddExp(TrapExpFor(lead->level, victimLevel));
    g_Field.AddEffect(FX_PICKUP_NOTE, static_cast<float>(kPickupLeadExp), 0.0f, kNewsX, kNewsY);
}

void CField::UpdateTraps()
{
    // Going by index and re-reading the size keeps the loop valid if an Update appends a trap,
    // where an iterator could dangle.
    for (size_t i = 0; i < traps.size(); ++i) {
        CTrapBaseObject* trap = traps[i];
        if (trap && !trap->removed && trap->hook != kTrapHookTurnEnd)
            trap->Update();
    }
}

void SetTrapEffectListener(TrapEffectListener listener)
{
    g_TrapEffectListener = listener;
}

void PlayTrapEffect(int32_t number, float x, float y)
{
    // The listener hears of the effect even when no effect system exists, and it does not replace
    // the real effect when one does.
    if (g_TrapEffectListener)
        g_TrapEffectListener(number, x, y);
    if (g_EffectSystem)
        g_EffectSystem->Play(number, x, y);
}

// ---- Drawing ----

void CTrapBaseObject::PlaceOnScreen()
{
    screenX = FieldX(cellX) - g_MapScroll.scrollX + kFieldScreenOrigin;
    screenY = FieldX(cellY) - g_MapScroll.scrollY + kFieldScreenOrigin;
}

void CTrapBaseObject::DrawSheet(const KestaRect& source, uint32_t color) const
{
    DrawSpriteSlot(kTrapSheetSlot, source, KestaRect{screenX, screenY, kFieldCellPixels, kFieldCellPixels}, color,
                   kTrapDepth);
}

void CTrapBaseObject::DrawSheetQuad(const KestaRect& source, const KestaRect& dest, float depth)
{
    DrawSpriteSlot(kTrapSheetSlot, source, dest, kOpaqueWhite, depth);
}

KestaRect CTrapBaseObject::SideTile() const
{
    const int32_t row = SideRow(targetSide);
    if (row < 0)
        return kEmptySource;
    // The side's number selects a column here, since the plain side tiles lie next to each other
    // in the sheet's top row: side 3 reads from x 120.
    return KestaRect{static_cast<float>(row) * kFieldCellPixels, 0.0f, kFieldCellPixels, kFieldCellPixels};
}

void CTrapBaseObject::LiftOverUnit()
{
    const int32_t kind = UnitKindOnCell();
    // The position is worked out from the cell again instead of subtracting from screenY, so
    // repeated calls do not lift the panel further each time.
    if (kind == CELL_PLAYER || kind == CELL_ENEMY)
        screenY = FieldX(cellY) - g_MapScroll.scrollY + kFieldScreenOrigin - kUnitPanelLift;
}

bool CTrapBaseObject::InPanelState()
{
    return g_BattleMap.subState >= BMS_TURN_START_STATUS && g_BattleMap.subState <= BMS_COMMAND_MENU;
}

void CTrapBaseObject::DrawQuads(const KestaRect& first, const KestaRect& second, bool panel, uint32_t secondColor)
{
    if (removed)
        return;
    PlaceOnScreen();
    DrawSheet(first);
    DrawSheet(second, secondColor);
    LiftOverUnit();
    if (panel)
        DrawInfo();
}

void CTrapBaseObject::Draw()
{
    // A hidden trap is drawn only once it has sprung, which is how an unseen trap reveals itself.
    if (removed == 1 || (visible != 1 && state != TRAP_SPRUNG))
        return;
    PlaceOnScreen();
    const KestaRect own{static_cast<float>(imageX), static_cast<float>(imageY), kFieldCellPixels, kFieldCellPixels};
    DrawSheet(own);
    const int32_t row = SideRow(targetSide);
    const int32_t column = DirectionColumn(param);
    // With param 0 the plain side tile goes on top. With a direction, the tile comes from the rows
    // below: side 1 and param 6 give column 2 and row 2, so the source starts at (120, 120). For
    // other values the trap's own picture is drawn a second time.
    if (row >= 0 && param == 0)
        DrawSheet(SideTile());
    else if (row >= 0 && column >= 0)
        DrawSheet(KestaRect{static_cast<float>(column) * kFieldCellPixels,
                            static_cast<float>(row + 1) * kFieldCellPixels, kFieldCellPixels, kFieldCellPixels});
    else
        DrawSheet(own);
    LiftOverUnit();
    if (g_PrepScreen == 1 || InPanelState())
        DrawInfo();
}

void CTrapBaseObject::DrawInfo()
{
    // The panel follows the cursor, so of all the traps drawn only those on the cursor's cell show
    // one, and none do in sub-states above 53.
    if (g_MapCursor.cellX != cellX || g_MapCursor.cellY != cellY || g_BattleMap.subState > kLastInfoState)
        return;
    const float sx = screenX;
    const float sy = screenY;
    DrawSpriteSlot(kObjectPanelSlot, kObjectPanelSource,
                   KestaRect{sx - 10, sy - 100, kObjectPanelSource.w, kObjectPanelSource.h}, kOpaqueWhite,
                   kObjectPanelDepth);
    const int32_t kind = UnitKindOnCell();
    // The marker needs both a unit on the cell and a sprung trap, so a unit standing on an armed
    // trap does not show it.
    if ((kind == CELL_PLAYER || kind == CELL_ENEMY) && state == TRAP_SPRUNG)
        DrawSpriteSlot(kObjectPanelSlot, kHeldMarkerSource,
                       KestaRect{sx + 164, sy - 38, kHeldMarkerSource.w, kHeldMarkerSource.h}, kOpaqueWhite,
                       kObjectPanelDepth);
    DrawPanelText(name, sx + 20, sy - 94);
    DrawPanelText(description, sx, sy - 63);
    // A negative count hides the number, while 0 is still printed. Ten digits and the terminator
    // fit the 16 bytes.
    if (turnsLeft >= 0) {
        char count[16];
        std::snprintf(count, sizeof count, "%d", turnsLeft);
        DrawPanelText(count, sx + 179, sy - 92);
    }
    if (hintPanel == 1) {
        DrawSpriteSlot(kObjectPanelSlot, kHintPanelSource,
                       KestaRect{sx - 10, sy - 175, kHintPanelSource.w, kHintPanelSource.h}, kOpaqueWhite,
                       kObjectPanelDepth);
        DrawPanelText(hint, sx, sy - 165);
    }
}
