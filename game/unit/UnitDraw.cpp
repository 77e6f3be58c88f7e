// The units on the battle map: the map sprite with its shadow, icons, HP bar
// and bond hearts, and the move, attack and reach overlays.
#include "game/unit/UnitDraw.h"

#include "engine/gfx/CTexture.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CBaseCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>

namespace unitdraw {

namespace {
// Both the cycle length in PlaceAndAnimate and the clamp in WalkImage use this count, so the
// sheets must hold that many images per unit.
constexpr int32_t kWalkImages = 4;
}  // namespace

// Draws a cell only if the slot exists, has a texture and the whole source lies inside it. A cell
// that sticks out is dropped, not clipped, so callers can pass offsets computed from unit data
// without testing them first.
void DrawCell(int32_t slot, const KestaRect& source, const KestaRect& dest, float depth, KestaColor color)
{
    if (slot < 0 || static_cast<size_t>(slot) >= g_SpriteTable.size())
        return;
    const CTexture* texture = g_SpriteTable[static_cast<size_t>(slot)].texture;
    if (!texture || source.x < 0.0f || source.y < 0.0f || source.w <= 0.0f || source.h <= 0.0f)
        return;
    // A cell that ends exactly on the texture's edge still passes.
    if (source.x + source.w > static_cast<float>(texture->GetImageWidth()) ||
        source.y + source.h > static_cast<float>(texture->GetImageHeight()))
        return;
    DrawSpriteSlot(slot, source, dest, color, depth);
}

// Draws at the source's own size; callers that stretch a cell, such as the HP bars, use DrawCell
// with a separate destination.
void DrawCellAt(int32_t slot, float sx, float sy, float w, float h, float x, float y, float depth, KestaColor color)
{
    DrawCell(slot, {sx, sy, w, h}, {x, y, w, h}, depth, color);
}

void DrawText(int32_t font, Pitch pitch, const std::string& text, float x, float y, float depth, KestaColor color)
{
    // Positions from a damaged unit (a pixel position far off the map) are
    // not turned into ints they do not fit.
    constexpr float kLimit = 1.0e9f;
    // The test is written as a negated range so that a NaN, which fails every comparison, is
    // turned away too. The limit of 1.0e9 lies well within a 32-bit int.
    if (!(x >= -kLimit && x <= kLimit && y >= -kLimit && y <= kLimit))
        return;
    const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
    if (pitch == Pitch::Fixed)
        DrawFontString(font, text.c_str(), ix, iy, depth, color);
    else
        DrawFontStringEx(font, text.c_str(), ix, iy, depth, color);
}

void DrawInt(int32_t font, int32_t value, float x, float y, float depth, KestaColor color)
{
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    DrawText(font, Pitch::Fixed, text, x, y, depth, color);
}

// The kind itself serves as the sheet number, which callers add to a base slot or use as a table
// index. Any other kind gives -1, which they must catch before doing so.
int32_t SheetOf(const CBaseCharacter& unit)
{
    return unit.kind >= UNIT_PLAYER && unit.kind <= UNIT_BOSS ? unit.kind : -1;
}

namespace {

// w and h are the size of one image; stepX and stepY lead from one image to the next, so a sheet
// can run sideways or downward.
struct WalkSheet {
    float w, h, stepX, stepY;
};

// The walk images' cell and step by kind; the one boss drawn larger steps
// downward.
constexpr WalkSheet kWalkSheets[] = {
    {62.0f, 62.0f, 62.0f, 0.0f},  // player
    {60.0f, 62.0f, 60.0f, 0.0f},  // human enemy
    {63.0f, 63.0f, 63.0f, 0.0f},  // monster
    {60.0f, 62.0f, 60.0f, 0.0f},  // third faction
    {60.0f, 62.0f, 60.0f, 0.0f},  // boss
};
constexpr WalkSheet kLargeBossSheet = {74.0f, 78.0f, 0.0f, 78.0f};
constexpr int32_t kLargeBossId = 85;

int32_t WalkImage(const CBaseCharacter& unit)
{
    // Without a positive step there is no cycle, and the division below would fail on 0; the first
    // image is shown instead.
    if (unit.animStep <= 0)
        return 0;
    // With a step of 10, a counter of 25 gives image 2. The clamp covers a counter that does not
    // fit the current step, so the cell stays within the four images.
    return std::clamp(unit.animCounter / unit.animStep, 0, kWalkImages - 1);
}

}  // namespace

KestaRect WalkCell(const CBaseCharacter& unit)
{
    // A unit of unknown kind is measured like a player, because -1 must not index the table.
    const int32_t sheet = std::max(SheetOf(unit), 0);
    const WalkSheet& s =
        unit.kind == UNIT_BOSS && unit.unitId == kLargeBossId ? kLargeBossSheet : kWalkSheets[sheet];
    const float image = static_cast<float>(WalkImage(unit));
    // spriteX and spriteY locate the first image. For the large boss, image 2 lies 156 pixels
    // below it.
    return {static_cast<float>(unit.spriteX) + image * s.stepX, static_cast<float>(unit.spriteY) + image * s.stepY,
            s.w, s.h};
}

bool CursorOnUnit(const CBaseCharacter& unit)
{
    return g_MapCursor.cellX == unit.cellX && g_MapCursor.cellY == unit.cellY;
}

// Turns a map cell into a screen position: the cell's pixel offset less the scroll, plus the
// margin of cells before cell 0.
float CellScreenX(int32_t x)
{
    return static_cast<float>(x) * kFieldCellPixels - g_MapScroll.scrollX + kFieldMarginCells * kFieldCellPixels;
}

float CellScreenY(int32_t y)
{
    return static_cast<float>(y) * kFieldCellPixels - g_MapScroll.scrollY + kFieldMarginCells * kFieldCellPixels;
}

}  // namespace unitdraw

using namespace unitdraw;

namespace {

constexpr float kIcon = 24.0f;

bool InSubStates(int32_t first, int32_t last)
{
    return g_BattleMap.subState >= first && g_BattleMap.subState <= last;
}

// Step 1 of every unit's drawing: the screen position and the walk cycle.
void PlaceAndAnimate(CBaseCharacter& unit)
{
    // Whole pixels only. The shadow, icons, bars and panels are all placed from these two values,
    // so this has to run before them in each Draw.
    unit.screenX = std::trunc(unit.pixelX - g_MapScroll.scrollX);
    unit.screenY = std::trunc(unit.pixelY - g_MapScroll.scrollY);
    // A stopped or damaged cycle is put back to the start, for which WalkImage gives the first
    // image.
    if (unit.animStep <= 0 || unit.animCounter < 0) {
        unit.animCounter = 0;
        return;
    }
    // Counted in 64 bits: a counter or step from a damaged save may lie
    // near the int limit.
    const int64_t next = int64_t{unit.animCounter} + 1;
    // One cycle lasts four steps: with a step of 10 the counter runs from 0 to 39, and 40 wraps to
    // 0, so each image stays for ten draws.
    unit.animCounter = next >= int64_t{kWalkImages} * unit.animStep ? 0 : static_cast<int32_t>(next);
}

void DrawShadow(const CBaseCharacter& unit, bool allyShadow)
{
    DrawCellAt(kSlotDot, allyShadow ? 108.0f : 0.0f, 0.0f, 54.0f, 30.0f, unit.screenX + 3.0f, unit.screenY + 35.0f,
               kDepthShadow);
}

void DrawAilmentAndTrapIcons(const CBaseCharacter& unit)
{
    if (unit.ailment >= STATUS_POISON && unit.ailment <= STATUS_ACID)
        DrawCellAt(kSlotStatusIcon, kIcon * static_cast<float>(unit.ailment - 1), 0.0f, kIcon, kIcon,
                   unit.screenX + 16.0f, unit.screenY - 20.0f, kDepthMapIcon);
    // Both holds share one icon; the side panel is where their names tell them apart.
    if (unit.trapHold == TRAP_HOLD_LEGHOLD || unit.trapHold == TRAP_HOLD_PIT)
        DrawCellAt(kSlotStatusIcon, 96.0f, 0.0f, kIcon, kIcon, unit.screenX - 10.0f, unit.screenY - 20.0f,
                   kDepthMapIcon);
}

// The stats the raised and lowered icons stand for, in the order they are
// tested; the icon's column is the position in this list.
constexpr int32_t kIconStats[] = {STAT_STR, STAT_MAG, STAT_DEF, STAT_RES, STAT_SPEED, STAT_LUCK, STAT_MOVE};

// There is room for one icon, so later matches replace earlier ones. With strength and speed both
// raised, speed shows, being later in the list; a drained stat then replaces any raised one,
// whatever its place.
void DrawStatIcon(const CBaseCharacter& unit)
{
    float column = -1.0f, row = 0.0f;
    for (size_t i = 0; i < std::size(kIconStats); ++i) {
        const int32_t s = kIconStats[i];
        if (unit.danceBoost[s] > 0 || unit.itemBoost[s] > 0) {
            column = static_cast<float>(i);
            row = 24.0f;
        }
    }
    for (size_t i = 0; i < std::size(kIconStats); ++i)
        if (unit.drain[kIconStats[i]] > 0) {
            column = static_cast<float>(i);
            row = 48.0f;
        }
    if (column >= 0.0f)
        DrawCellAt(kSlotStatusIcon, kIcon * column, row, kIcon, kIcon, unit.screenX + 40.0f, unit.screenY - 20.0f,
                   kDepthMapIcon);
}

void DrawMovementIcon(const CBaseCharacter& unit)
{
    const float x = unit.screenX + 30.0f, y = unit.screenY + 30.0f;
    // Armour is tested first, so a unit that is both armoured and flying shows the armour icon.
    if (unit.armoured)
        DrawCellAt(kSlotStatusIcon, 192.0f, 24.0f, kIcon, kIcon, x, y, kDepthMapIcon);
    else if (unit.flying)
        DrawCellAt(kSlotStatusIcon, 169.0f, 24.0f, 23.0f, kIcon, x, y, kDepthMapIcon);
}

// The HP bar: the frame, and the fill in the colour of the HP band. A max
// HP of 0 or less (a damaged save, a negative raise) leaves the frame only.
void DrawHpBar(const CBaseCharacter& unit)
{
    if (g_BattleMap.hpGaugeMode != 0)
        return;
    DrawCellAt(kSlotHpGauge, 0.0f, 0.0f, 54.0f, 10.0f, unit.screenX + 3.0f, unit.screenY + 50.0f, kDepthMapSprite);
    if (unit.hp <= 0 || unit.maxHp <= 0)
        return;
    // Capping hp at maxHp keeps the fill inside the frame, and 64 bits leave room for the 2 * hp
    // and 4 * hp below.
    const int64_t hp = std::min(unit.hp, unit.maxHp), maxHp = unit.maxHp;
    float column = 6.0f;
    // With a maxHp of 40 the bands are 40, 20 to 39, 10 to 19 and below 10. Multiplying hp instead
    // of dividing maxHp avoids rounding: 20 of 41 is under half and falls in the third band.
    if (hp >= maxHp)
        column = 0.0f;
    else if (2 * hp >= maxHp)
        column = 2.0f;
    else if (4 * hp >= maxHp)
        column = 4.0f;
    // The fill is 50 pixels at full, so 20 of 40 hp draws 25.
    const float width = static_cast<float>(hp) / static_cast<float>(maxHp) * 50.0f;
    DrawCell(kSlotHpGauge, {column, 9.0f, 1.0f, 6.0f}, {unit.screenX + 4.0f, unit.screenY + 51.0f, width, 6.0f},
             kDepthMapSprite);
}

// Mark 1 is cut at x 32 and each further mark 25 pixels on; 0 or less means no mark.
void DrawMapMark(const CBaseCharacter& unit)
{
    if (unit.mapMark > 0)
        DrawCellAt(kSlotStatusIcon, 25.0f * static_cast<float>(unit.mapMark) + 7.0f, 73.0f, kIcon, kIcon,
                   unit.screenX + 42.0f, unit.screenY - 20.0f, kDepthMapIcon);
}

// A carried unit shows no panels, and neither does any player unit during BMS_MOVE_SELECT, not
// even on the preparation map.
bool ShowsUnitPanels(const CBaseCharacter& unit)
{
    return (g_PrepScreen == PREP_MAP || InSubStates(BMS_TURN_START_STATUS, 42)) && unit.actionState != ACTION_CARRIED &&
           g_BattleMap.subState != BMS_MOVE_SELECT;
}

}  // namespace

void CBaseCharacter::Draw() {}

// Placing and animating come first because everything after reads the screen position or the walk
// counter. DrawMoveRange is more than a drawing call: it advances the range animation and may
// recompute the unit's grids.
void CPlayerCharacter::Draw()
{
    PlaceAndAnimate(*this);
    const KestaRect walk = WalkCell(*this);
    const KestaRect dest = {screenX, screenY - 9.0f, walk.w, walk.h};
    DrawCell(kSlotMapSprite + UNIT_PLAYER, walk, dest, kDepthMapSprite);
    // A unit that has acted gets the same walk cell from the acted sheet in addition to its normal
    // sprite, so the two sheets must share one layout.
    if (actionState == ACTION_DONE)
        DrawCell(kSlotActedSprite + UNIT_PLAYER, walk, dest, kDepthMapSprite);
    if (ShowsUnitPanels(*this)) {
        DrawHoverPanel();
        DrawStatusPanel();
    }
    // A player unit with STATUS_WAITING_ALLY takes the shadow of the third faction; ComputeReach
    // likewise gives its move cells the non-player tile.
    DrawShadow(*this, ailment == STATUS_WAITING_ALLY);
    DrawMoveRange();
    DrawAilmentAndTrapIcons(*this);
    DrawStatIcon(*this);
    DrawMovementIcon(*this);
    // The carried unit's index picks the icon column, so the range test also keeps a bad index
    // from cutting a wrong cell.
    if (unitId == kCarrierId && carriedUnit >= 0 && carriedUnit < kPlayerCount)
        DrawCellAt(kSlotStatusIcon, kIcon * static_cast<float>(carriedUnit), 104.0f, kIcon, kIcon, screenX + 40.0f,
                   screenY - 20.0f, kDepthMapIcon);
    DrawHpBar(*this);
    DrawBondHearts();
}

// Hearts appear over the other units on the map, not over this one, and only while this unit is
// the selected one. A carried comrade is skipped.
void CPlayerCharacter::DrawBondHearts() const
{
    if (!InSubStates(BMS_MOVE_SELECT, 42) || defeated || PlayerUnit(g_Field.selectedUnit) != this)
        return;
    for (const CPlayerCharacter* other : g_Field.players) {
        if (!other || other == this || other->mapPresence != PRESENCE_ON_MAP || other->actionState == ACTION_CARRIED)
            continue;
        const int32_t rank = GetBondRank(unitId, other->unitId);
        // Rank 0, which GetBondRank also gives for bad indices, has no heart. Rank 3 is cut at 700
        // + 2 * 34 = 768.
        if (rank < 1 || rank > kBondRanks)
            continue;
        DrawCellAt(kSlotMapWindow, 700.0f + 34.0f * static_cast<float>(rank - 1), 337.0f, 34.0f, 42.0f,
                   other->screenX + 3.0f, other->screenY - 25.0f, kDepthMapIcon);
    }
}

void COtherCharacter::Draw()
{
    PlaceAndAnimate(*this);
    const KestaRect walk = WalkCell(*this);
    DrawCell(kSlotMapSprite + UNIT_OTHER, walk, {screenX, screenY - 9.0f, walk.w, walk.h}, kDepthMapSprite);
    // The two panels have separate conditions here: the side panel stays available in far more
    // sub-states than the hover panel. Each still makes its own cursor test.
    if (g_BattleMap.subState == BMS_PLAYER_IDLE || g_PrepScreen == PREP_MAP)
        DrawHoverPanel();
    if (g_BattleMap.subState < 54 || g_PrepScreen == PREP_MAP)
        DrawStatusPanel();
    DrawShadow(*this, true);
    DrawMoveRange();
    DrawAilmentAndTrapIcons(*this);
    DrawStatIcon(*this);
    DrawMovementIcon(*this);
    DrawMapMark(*this);
    DrawHpBar(*this);
}

// ---- Range overlays ------------------------------------------------------------------------

namespace {

constexpr float kTile = 60.0f;
constexpr KestaColor kCursorRangeColor = 0xBEFFFFFFu;
constexpr KestaColor kReachColor = 0xAAFFFFFFu;
constexpr int32_t kModePlaced = 12;

bool HealsOrDances(const CBaseCharacter& unit)
{
    return unit.weaponKind == 11 || unit.weaponKind == 13;
}

// The square of half-size move + rangeMax around the unit, inside the
// layers and the map; each bound worked out in 64 bits.
struct CellSquare {
    int32_t x0, y0, x1, y1;
};

// For cell 5 with move 4 and rangeMax 2 the span is -1 to 11, cut to 0 to 11 or the map's edge.
// The upper bound may fall to -1, so a unit far off the left or top yields an empty loop and not a
// wrong cell.
CellSquare ReachSquare(const CBaseCharacter& unit, int64_t move)
{
    const int64_t half = std::max<int64_t>(0, move + unit.rangeMax);
    auto lo = [&](int32_t c) { return static_cast<int32_t>(std::clamp<int64_t>(c - half, 0, kGridSize - 1)); };
    auto hi = [&](int32_t c, int32_t last) {
        return static_cast<int32_t>(std::clamp<int64_t>(c + half, -1, std::min<int64_t>(last, kGridSize - 1)));
    };
    return {lo(unit.cellX), lo(unit.cellY), hi(unit.cellX, g_MapMaxX), hi(unit.cellY, g_MapMaxY)};
}

void DrawTile(const CBaseCharacter& unit, int32_t x, int32_t y, float row, float depth, KestaColor color)
{
    // The counter runs from 0 to 29, so each of the three frames lasts ten draws; the clamp keeps
    // a stray value on a valid frame.
    const float frame = static_cast<float>(std::clamp(unit.rangeAnimCounter / 10, 0, 2));
    DrawCellAt(kSlotDot, frame * kTile, row, kTile, kTile, CellScreenX(x), CellScreenY(y), depth, color);
}

}  // namespace

void CBaseCharacter::DrawMoveRange()
{
    // Advances on every call, even when no tile is drawn, and a value outside the cycle starts
    // again at 0.
    rangeAnimCounter = rangeAnimCounter >= 0 && rangeAnimCounter < 29 ? rangeAnimCounter + 1 : 0;
    // This changes the unit's own effective move, not just the overlay, so whatever reads the stat
    // afterwards sees 0 as well.
    if (side != SIDE_PLAYER && (aiMode == kBehaviourStand || aiMode == kModePlaced))
        effStats[STAT_MOVE] = 0;
    const int32_t state = g_BattleMap.subState;
    const bool overlayState = side == SIDE_PLAYER
                                  ? state == BMS_PLAYER_IDLE || state == BMS_UNIT_STATUS
                                  : (state >= BMS_PLAYER_IDLE && state <= BMS_UNIT_STATUS) || state == BMS_SYSTEM_MENU;
    // The overlay under the cursor is for units whose range is not switched on. It reads the cost
    // and attack grids as they stand, without recomputing them.
    if (overlayState && rangeShown == 0 && CursorOnUnit(*this)) {
        const int32_t move = effStats[STAT_MOVE];
        const CellSquare sq = ReachSquare(*this, move);
        for (int32_t x = sq.x0; x <= sq.x1; ++x)
            for (int32_t y = sq.y0; y <= sq.y1; ++y) {
                // Move cells are tested first, so a cell the unit can both enter and attack is
                // shown as a move cell.
                if (moveCostGrid[x][y] <= move)
                    DrawTile(*this, x, y, 30.0f, 32861.0f, kCursorRangeColor);
                else if (attackGrid[x][y] == 1)
                    DrawTile(*this, x, y, HealsOrDances(*this) ? 150.0f : 90.0f, 32861.0f, kCursorRangeColor);
            }
    }
    if (side == SIDE_ENEMY) {
        if (!InSubStates(BMS_PLAYER_IDLE, BMS_ENEMY_PHASE_START))
            return;
        // With all enemy ranges shown, rangeShown does not matter. The return keeps an enemy that
        // also has its own range on from being computed twice.
        if (g_MapCursor.showEnemyRanges) {
            ComputeReach();
            return;
        }
    }
    if (rangeShown == 1 && actionState != ACTION_DONE)
        ComputeReach();
}

// Recomputes the unit's grids, then draws its move and attack cells. The LAYER_REACH_MARK layer is
// shared by all units and keeps the translucent tiles of overlapping ranges from piling up. Marks
// left from an earlier drawing suppress tiles, and this method does not clear them.
void CBaseCharacter::ComputeReach()
{
    // Has to come before the loop, which reads the cost and attack grids it refreshes.
    ComputeMoveRange();
    const int32_t move = effStats[STAT_MOVE];
    const CellSquare sq = ReachSquare(*this, move);
    const bool selectedOnly = g_BattleMap.subState == BMS_MOVE_SELECT;
    const bool isSelected = side == SIDE_PLAYER && PlayerUnit(g_Field.selectedUnit) == this;
    for (int32_t x = sq.x0; x <= sq.x1; ++x)
        for (int32_t y = sq.y0; y <= sq.y1; ++y) {
            int32_t& mark = g_Field.Cell(LAYER_REACH_MARK, x, y);
            if (moveCostGrid[x][y] > move) {
                if (attackGrid[x][y] != 1)
                    continue;
                if (mark == 0) {
                    if (HealsOrDances(*this))
                        DrawTile(*this, x, y, 150.0f, 32862.0f, kReachColor);
                    else if (side == SIDE_PLAYER)
                        DrawTile(*this, x, y, 90.0f, 32862.0f, kReachColor);
                    else
                        DrawTile(*this, x, y, 210.0f, 32863.0f, kReachColor);
                }
                mark = 1;
            } else if (side == SIDE_PLAYER && ailment != STATUS_WAITING_ALLY) {
                // A move tile is still drawn over a cell marked 1, so a player's move range shows
                // on top of attack cells; 2 stops a second move tile. During BMS_MOVE_SELECT only
                // the selected unit draws its move cells.
                if (mark < 2 && (!selectedOnly || isSelected)) {
                    DrawTile(*this, x, y, 30.0f, 32860.0f, kReachColor);
                    mark = 2;
                }
            } else if (mark == 0) {
                // Move cells of enemies, the third faction and waiting allies use the same tile
                // row as non-player attack cells, so their whole reach reads as one area.
                DrawTile(*this, x, y, 210.0f, 32864.0f, kReachColor);
                mark = 1;
            }
        }
    if (side == SIDE_ENEMY || side == SIDE_OTHER)
        DrawCellAt(kSlotStatusIcon, 1.0f, 73.0f, 30.0f, 30.0f, screenX + 15.0f, screenY - 30.0f, kDepthPanel);
}

// Draws the attack cells only, from attackGrid as it was last computed. It ignores existing marks
// but sets them, so a ComputeReach that follows does not lay a second attack tile on the same
// cells.
void CBaseCharacter::DrawAttackRange()
{
    const int64_t reach = int64_t{rangeMax} + effStats[STAT_MOVE];
    // For cellX 3 and a reach of 6 the start is clamped from -3 to 0.
    const int32_t x0 = static_cast<int32_t>(std::clamp<int64_t>(cellX - reach, 0, kGridSize - 1));
    const int32_t y0 = static_cast<int32_t>(std::clamp<int64_t>(cellY - reach, 0, kGridSize - 1));
    const int32_t x1 = std::min(g_MapMaxX, kGridSize - 1), y1 = std::min(g_MapMaxY, kGridSize - 1);
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
            if (attackGrid[x][y] == 1) {
                DrawTile(*this, x, y, 210.0f, 32864.0f, 0xAAFFFFFFu);
                g_Field.Cell(LAYER_REACH_MARK, x, y) = 1;
            }
}
