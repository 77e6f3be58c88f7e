// The map drawing of every enemy and boss: the idle animation from the
// normal or the acted sheet, the shadow, the unit's own panels, the status
// icons and the HP gauge. Every cell is read through the guarded draws, so
// a sprite cell, kind or map mark no sheet holds draws nothing.
#include "game/unit/CEnemyCharacter.h"

#include "game/battle/CBattleMap.h"
#include "game/camp/Preparation.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/unit/UnitDraw.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

using unitdraw::DrawCell;
using unitdraw::DrawCellAt;

constexpr int32_t kSlotHuman = 61;
constexpr int32_t kSlotMonster = 62;
constexpr int32_t kSlotBoss = 64;
constexpr int32_t kActedOffset = 5;  // 66, 67, 69: the same sheets greyed
constexpr int32_t kSlotShadow = 37;
constexpr int32_t kSlotIcons = 75;
constexpr int32_t kSlotGauge = 48;

constexpr float kBodyDepth = 32837.0f;
constexpr float kShadowDepth = 32840.0f;
constexpr float kIconDepth = 32832.0f;
constexpr float kIcon = 24.0f;
constexpr int32_t kFrames = 4;
constexpr int32_t kLargeBossId = 85;
constexpr int32_t kTintChapter = 12;
constexpr KestaColor kTint = 0xB4E6E6FFu;  // alpha 180, red 230, green 230, blue 255
constexpr int32_t kLastPanelState = 53;

// A body's cell by kind: the frame steps across (or down for the large
// boss) and the place below the unit's position.
struct BodyCell {
    int32_t slot;
    float stepX, stepY, w, h, dx, dy, srcY;
};

constexpr BodyCell kHuman = {kSlotHuman, 60.0f, 0.0f, 60.0f, 61.0f, 0.0f, -9.0f, 1.0f};
constexpr BodyCell kMonster = {kSlotMonster, 63.0f, 0.0f, 63.0f, 63.0f, 0.0f, -9.0f, 0.0f};
constexpr BodyCell kBoss = {kSlotBoss, 60.0f, 0.0f, 60.0f, 62.0f, 0.0f, -9.0f, 0.0f};
constexpr BodyCell kLargeBoss = {kSlotBoss, 0.0f, 78.0f, 74.0f, 78.0f, -7.0f, -12.0f, 0.0f};

const BodyCell* BodyOf(const CBaseCharacter& unit)
{
    switch (unit.kind) {
    case UNIT_HUMAN_ENEMY: return &kHuman;
    case UNIT_MONSTER_ENEMY: return &kMonster;
    case UNIT_BOSS: return unit.unitId == kLargeBossId ? &kLargeBoss : &kBoss;
    default: return nullptr;
    }
}

bool DrawnActed(const CBaseCharacter& unit)
{
    return unit.actionState == ACTION_DONE || unit.ailment == STATUS_SLEEP || unit.trapHold == TRAP_HOLD_PIT;
}

// The screen position and the idle cycle: four frames of animStep frames.
int32_t PlaceAndAnimate(CBaseCharacter& unit)
{
    unit.screenX = std::trunc(unit.pixelX - std::floor(g_MapScroll.scrollX));
    unit.screenY = std::trunc(unit.pixelY - std::floor(g_MapScroll.scrollY));
    if (unit.animStep <= 0 || unit.animCounter < 0) {
        unit.animCounter = 0;
        return 0;
    }
    const int64_t next = int64_t{unit.animCounter} + 1;
    unit.animCounter = next >= int64_t{kFrames} * unit.animStep ? 0 : static_cast<int32_t>(next);
    return std::min(unit.animCounter / unit.animStep, kFrames - 1);
}

void DrawBody(const CBaseCharacter& unit, int32_t frame, KestaColor tint)
{
    const BodyCell* body = BodyOf(unit);
    if (!body)
        return;
    const float f = static_cast<float>(frame);
    const KestaRect source = {static_cast<float>(unit.spriteX) + body->stepX * f,
                              static_cast<float>(unit.spriteY) + body->srcY + body->stepY * f, body->w, body->h};
    const KestaRect dest = {unit.screenX + body->dx, unit.screenY + body->dy, body->w, body->h};
    DrawCell(body->slot + (DrawnActed(unit) ? kActedOffset : 0), source, dest, kBodyDepth, tint);
}

bool BattleMapPanels()
{
    return g_Scene == SCENE_BATTLE_MAP && g_BattleMap.subState <= kLastPanelState;
}

void DrawOwnPanels(CBaseCharacter& unit)
{
    unit.DrawMoveRange();
    const bool prepMap = g_Scene == SCENE_PREPARATION && g_PrepScreen == PREP_MAP;
    if (g_BattleMap.subState == BMS_PLAYER_IDLE || g_PrepScreen == PREP_MAP)
        unit.DrawHoverPanel();
    if (BattleMapPanels() || prepMap)
        unit.DrawStatusPanel();
}

void Icon(float sx, float sy, float w, float x, float y)
{
    DrawCellAt(kSlotIcons, sx, sy, w, kIcon, x, y, kIconDepth);
}

// The stats with an icon, in the order they are tested; the column is the
// place in this list. Skill has none.
constexpr int32_t kIconStats[] = {STAT_STR, STAT_MAG, STAT_DEF, STAT_RES, STAT_SPEED, STAT_LUCK, STAT_MOVE};

// The last change in the list that holds: raised ones first, then lowered.
void DrawStatChange(const CBaseCharacter& unit)
{
    int32_t column = -1;
    float row = 0.0f;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kIconStats)); ++i)
        if (unit.itemBoost[kIconStats[i]] > 0 || unit.danceBoost[kIconStats[i]] > 0) {
            column = i;
            row = kIcon;
        }
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kIconStats)); ++i)
        if (unit.drain[kIconStats[i]] > 0) {
            column = i;
            row = 2.0f * kIcon;
        }
    if (column >= 0)
        Icon(kIcon * static_cast<float>(column), row, kIcon, unit.screenX + 40.0f, unit.screenY - 20.0f);
}

void DrawIcons(const CBaseCharacter& unit)
{
    const float x = unit.screenX, y = unit.screenY;
    if (unit.ailment >= 1 && unit.ailment <= 4)
        Icon(kIcon * static_cast<float>(unit.ailment - 1), 0.0f, kIcon, x + 16.0f, y - 20.0f);
    if (unit.trapHold == TRAP_HOLD_LEGHOLD || unit.trapHold == TRAP_HOLD_PIT)
        Icon(96.0f, 0.0f, kIcon, x - 10.0f, y - 20.0f);
    DrawStatChange(unit);
    if (unit.armoured)
        Icon(192.0f, kIcon, kIcon, x + 30.0f, y + 30.0f);
    else if (unit.flying)
        Icon(169.0f, kIcon, 23.0f, x + 30.0f, y + 30.0f);
    // A mark beyond the sheet's marks is refused by the guarded draw.
    if (unit.mapMark > 0)
        Icon(25.0f * static_cast<float>(unit.mapMark) + 7.0f, 73.0f, kIcon, x + 42.0f, y - 20.0f);
}

// The gauge's colour column: full, from half, from a quarter, below.
float GaugeColumn(int64_t hp, int64_t maxHp)
{
    if (hp == maxHp)
        return 0.0f;
    if (hp < maxHp && 2 * hp >= maxHp)
        return 2.0f;
    if (hp < maxHp && 4 * hp >= maxHp)
        return 4.0f;
    return 6.0f;
}

// The frame, then the bar. A maximum HP of 0 or less leaves the frame
// alone instead of dividing by it.
void DrawGauge(const CBaseCharacter& unit)
{
    if (g_BattleMap.hpGaugeMode != 0)
        return;
    DrawCellAt(kSlotGauge, 0.0f, 0.0f, 54.0f, 10.0f, unit.screenX + 3.0f, unit.screenY + 50.0f, kBodyDepth);
    if (unit.hp <= 0 || unit.maxHp <= 0)
        return;
    const int64_t hp = unit.hp, maxHp = unit.maxHp;
    const float width = 50.0f * static_cast<float>(hp) / static_cast<float>(maxHp);
    DrawCell(kSlotGauge, {GaugeColumn(hp, maxHp), 9.0f, 1.0f, 6.0f},
             {unit.screenX + 4.0f, unit.screenY + 51.0f, width, 6.0f}, kBodyDepth);
}

}  // namespace

void CEnemyCharacter::Draw()
{
    if (defeated)
        return;
    const int32_t frame = PlaceAndAnimate(*this);
    const KestaColor tint = g_Chapter == kTintChapter ? kTint : kOpaqueWhite;
    DrawBody(*this, frame, tint);
    DrawCellAt(kSlotShadow, 54.0f, 0.0f, 54.0f, 30.0f, screenX + 3.0f, screenY + 35.0f, kShadowDepth, tint);
    DrawOwnPanels(*this);
    DrawIcons(*this);
    DrawGauge(*this);
}
