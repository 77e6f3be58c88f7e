/*
 * Keeps a battle unit's state: its item slots, scripted behaviour, derived fight values, rewards
 * on defeat, walking and pushing, and stat changes. The slots hold only indexes, so item access
 * goes through ItemAt, and a change of slots ends in CompactInventory, which also picks the weapon
 * again. UpdateDerivedStats rebuilds the fight values from the base stats, the equipped weapon and
 * the cell; they stay as they were until it is called again. The two step methods move the unit by
 * one frame per call and share walkFrame, so only one kind of movement can run at a time.
 */
#include "game/unit/CBaseCharacter.h"

#include "game/battle/CBattleMap.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/TrapKinds.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"
#include "game/unit/UnitMath.h"
#include "game/unit/UnitSound.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCellPixels = 60;
constexpr int kMapMargin = 3;  // cells of margin in map pixel positions
// Must stay kCellPixels / kFramesPerCell (60 / 6 = 10); otherwise the pixel position and the cell
// drift apart during a walk.
constexpr int kStepPixels = 10;
constexpr int kFramesPerCell = 6;
constexpr int kStageFlagTurn = 10;  // behaviour trigger that switches by turn

// Cell 0 lies at 180 and cell 5 at (5 + 3) x 60 = 480.
float CellToPixel(int32_t cell)
{
    return static_cast<float>((cell + kMapMargin) * kCellPixels);
}

bool IsEnemyKind(int32_t kind)
{
    return kind == UNIT_HUMAN_ENEMY || kind == UNIT_MONSTER_ENEMY || kind == UNIT_BOSS;
}

// The range is checked before the array is read, so number 0 and numbers past the table count as
// not set.
bool StageFlagSet(int32_t number)
{
    return number >= 1 && number < kStageFlagCount && g_StageFlags[number] >= 1;
}

}  // namespace

CBaseCharacter::CBaseCharacter()
{
    // This grid has no initialiser in the class, so without the loop its cells would hold
    // indeterminate values.
    for (auto& column : moveCostGrid)
        std::fill(std::begin(column), std::end(column), 100);
}

CBaseCharacter::~CBaseCharacter() = default;

// Chooses the list by the unit's kind, where ItemOfSide goes by its side.
CBaseItem* CBaseCharacter::ItemAt(int32_t index) const
{
    if (kind == UNIT_PLAYER)
        return g_ItemPool.PlayerItem(index);
    if (IsEnemyKind(kind))
        return g_ItemPool.EnemyItem(index);
    if (kind == UNIT_OTHER)
        return g_ItemPool.OtherItem(index);
    return nullptr;
}

CBaseItem* CBaseCharacter::ItemOfSide(int32_t index) const
{
    switch (side) {
    case SIDE_PLAYER: return g_ItemPool.PlayerItem(index);
    case SIDE_ENEMY: return g_ItemPool.EnemyItem(index);
    case SIDE_OTHER: return g_ItemPool.OtherItem(index);
    default: return nullptr;
    }
}

void CBaseCharacter::TestCellOccupied(int32_t x, int32_t y)
{
    // A cell off the map is never looked up and counts as unoccupied.
    const int32_t unit = IsCellOnMap(x, y) ? g_Field.Cell(LAYER_UNIT_KIND, x, y) : 0;
    cellOccupied = (unit >= 1 && unit <= 5) ? 1 : 0;
}

void CBaseCharacter::TickModifiers()
{
    standGuard = 0;
    // The stored value is both the size of a modifier and its time left: a boost of 3 is worth 2
    // after one call and is gone after three. Zero and negative entries stay as they are.
    for (int32_t* block : {itemBoost, danceBoost, drain})
        for (int i = 0; i < STAT_COUNT; ++i)
            if (block[i] >= 1)
                --block[i];
}

void CBaseCharacter::ResetEffectiveStats()
{
    effMaxHp = maxHp;
    std::copy(std::begin(stats), std::end(stats), std::begin(effStats));
}

void CBaseCharacter::TakeItem(int32_t index)
{
    CBaseItem* item = ItemAt(index);
    if (!item)
        return;
    if (IsEnemyKind(kind) || kind == UNIT_OTHER)
        item->holder = serial;
    // Clears stale indexes first, so that their slots count as free and slot 0 is given up only
    // when all five name real items.
    DropStaleSlots();
    int32_t* slot = std::find(std::begin(items), std::end(items), -1);
    if (slot == std::end(items))
        slot = &items[0];  // a full inventory gives up slot 0
    *slot = index;
    CompactInventory();
}

void CBaseCharacter::ClearInventory()
{
    equippedItem = -1;
    std::fill(std::begin(items), std::end(items), -1);
}

// Standing leaves the move stat alone; every other mode restores the unit's initial move, undoing
// later changes to it.
void CBaseCharacter::SwitchBehaviour(int32_t mode)
{
    aiMode = mode;
    if (mode != kBehaviourStand)
        stats[STAT_MOVE] = InitialMove();
}

void CBaseCharacter::UpdateScriptedBehaviour()
{
    if (aiTrigger1 >= 1 && aiSwitched1 == 0 && StageFlagSet(aiTrigger1)) {
        aiSwitched1 = 1;
        SwitchBehaviour(aiMode1);
    }
    // The second trigger counts only once the first has switched. If both flags are set in the
    // same call, aiMode2 is applied last and wins.
    if (aiSwitched1 != 0 && aiTrigger2 >= 1 && StageFlagSet(aiTrigger2)) {
        aiSwitched2 = 1;
        SwitchBehaviour(aiMode2);
    }
    if (aiTrigger1 == kStageFlagTurn && aiSwitchTurn <= g_TurnCount)
        SwitchBehaviour(aiMode1);
    if (aiTrigger2 == kStageFlagTurn && aiSwitchTurn <= g_TurnCount)
        SwitchBehaviour(aiMode2);
}

void CBaseCharacter::UpdateDerivedStats()
{
    // Starts again from the base stats, so that repeated calls don't add the dance boost and drain
    // twice.
    ResetEffectiveStats();
    if (IsEnemyKind(kind))
        for (int i = 0; i < STAT_COUNT; ++i)
            effStats[i] += danceBoost[i] - drain[i];

    if (const CBaseItem* weapon = ItemAt(equippedItem)) {
        const bool magic = weapon->kind == ITEM_ENEMY_MAGIC || weapon->kind == ITEM_ENEMY_HEAL_STAFF ||
                           weapon->kind == ITEM_ENEMY_ROD;
        const int32_t str = kind == UNIT_OTHER ? stats[STAT_STR] : effStats[STAT_STR];
        attack = weapon->power + (magic ? stats[STAT_MAG] : str);
        critical = weapon->critical + stats[STAT_SKILL];
        // Skill counts double: weapon hit 70, luck 5 and skill 8 give 70 + 5 + 16 = 91.
        hit = weapon->hit + stats[STAT_LUCK] + 2 * stats[STAT_SKILL];
        rangeMin = weapon->rangeMin;
        rangeMax = weapon->rangeMax;
        weaponKind = weapon->kind;
        weaponName = weapon->name;
    } else {
        attack = effStats[STAT_STR];
        critical = stats[STAT_SKILL];
        hit = stats[STAT_LUCK] + 2 * stats[STAT_SKILL];
        rangeMin = rangeMax = 0;
        weaponKind = 0;
    }
    // Halves the base defence and drops the fraction, so 7 becomes 3. It overwrites the value
    // above, and with it any dance boost or drain on defence.
    if (ailment == STATUS_ACID)
        effStats[STAT_DEF] = static_cast<int32_t>(stats[STAT_DEF] * 0.5);
    // Luck 7 and speed 8 give 4.2 + 8 = 12.2, cut to 12, before the cell's bonus is added.
    avoid = SaturatingAdd(SaturatingInt(std::trunc(stats[STAT_LUCK] * 0.6 + stats[STAT_SPEED])), CellAvoidBonus());
}

// The drawing slots are in game/unit/UnitDraw.cpp and StatusPanels.cpp.

void CBaseCharacter::DropStaleSlots()
{
    for (int32_t& slot : items)
        if (slot != -1 && !ItemAt(slot))
            slot = -1;
}

// The order has to survive because PickEquippedWeapon prefers the lowest slot.
void CBaseCharacter::PackSlots()
{
    std::stable_partition(std::begin(items), std::end(items), [](int32_t slot) { return slot != -1; });
}

void CBaseCharacter::CompactInventory()
{
    // Stale slots must become -1 before packing, and the weapon is picked last, from the final
    // order: {-1, 4, stale, 7, -1} ends as {4, 7, -1, -1, -1}.
    DropStaleSlots();
    PackSlots();
    PickEquippedWeapon();
}

void CBaseCharacter::Nop17() {}

void CBaseCharacter::PickEquippedWeapon()
{
    equippedItem = -1;
    // Walks from the last slot to the first and lets each match overwrite the one before, so the
    // usable item in the lowest slot wins. With no match equippedItem stays -1.
    for (int slot = kInventorySlots - 1; slot >= 0; --slot) {
        const CBaseItem* item = ItemAt(items[slot]);
        if (!item || item->kind == ITEM_TRAP)
            continue;
        if (std::find(std::begin(usableKinds), std::end(usableKinds), item->kind) != std::end(usableKinds))
            equippedItem = items[slot];
    }
}

// Meant to run once per defeat: the defeated flag isn't tested here and the slots aren't emptied,
// so another call would pay the rewards again.
void CBaseCharacter::OnDefeated()
{
    defeated = 1;
    PlayUnitSound(g_SeEnemydead);
    if (IsEnemyKind(kind))
        DropItemsOnDefeat();
    LeaveBombOnDefeat();
}

// An item's number decides the reward. 3000, 3001 and 3002 pay 200, 500 and 1000; 1000 to 2999
// create the player item numbered 1000 lower, so 1005 gives item 5. Numbers below 1000 are the
// unit's own gear and drop nothing.
void CBaseCharacter::DropItemsOnDefeat()
{
    for (int32_t slot : items) {
        const CBaseItem* item = ItemAt(slot);
        if (!item)
            continue;
        const int32_t number = item->number;
        if (number >= 3000 && number <= 3002) {
            static const int32_t kMoney[] = {200, 500, 1000};
            g_BattleMap.money = SaturatingAdd(g_BattleMap.money, kMoney[number - 3000]);
        } else if (number >= 1000 && number <= 2999) {
            const int32_t dropped = g_ItemPool.CreatePlayerItem(number - 1000);
            // Without a unit to receive it (a trap or the enemy phase did the
            // killing), the new item stays in the bag.
            if (CPlayerCharacter* receiver = PlayerUnit(g_Field.selectedUnit); receiver && dropped >= 0)
                receiver->TakeItem(dropped);
        }
        if (number >= 1000)
            g_Field.AddEffect(FX_REWARD_NOTE, static_cast<float>(number), 0.0f, 20.0f, 650.0f);
    }
}

void CBaseCharacter::LeaveBombOnDefeat()
{
    // Only unit ids 32 to 34 leave a bomb, and the id's offset, 0 to 2, becomes its param. The map
    // check comes before the cell's layers are read.
    if (unitId < 32 || unitId > 34 || !IsCellOnMap(cellX, cellY))
        return;
    const int32_t object = g_Field.Cell(LAYER_OBJECT_KIND, cellX, cellY);
    if (object == 7 || object == 8 || object == 9 || g_Field.Cell(LAYER_TRAP, cellX, cellY) >= 1 ||
        HasBlockingEvent(cellX, cellY))
        return;
    // The field's trap list takes over the pointer; nothing here keeps or deletes it.
    auto* bomb = new CTrap_Bomb();
    bomb->removed = 0;
    bomb->serial = g_NextTrapIndex++;
    bomb->type = CTrap_Bomb::kType;
    bomb->visible = 1;
    bomb->targetSide = TRAP_TARGETS_PLAYERS;
    bomb->param = unitId - 32;
    bomb->cellX = cellX;
    bomb->cellY = cellY;
    bomb->pixelX = CellToPixel(cellX);
    bomb->pixelY = CellToPixel(cellY);
    g_Field.traps.push_back(bomb);
    g_Field.AddEffect(FX_NEWS_ENEMY, 502.0f, 0.0f, 20.0f, 650.0f);
}

int32_t CBaseCharacter::CellAvoidBonus() const
{
    const CMapBaseObject* object = MapObjectAt(cellX, cellY);
    return object ? object->avoidBonus : 0;
}

// Moves one tenth-pixel step per call and changes the cell on every sixth. The next cell is tested
// on each call, and a blocked one ends the walk. Two cells take twelve calls; the thirteenth finds
// no steps left and ends the walk.
void CBaseCharacter::StepScriptedWalk()
{
    int32_t dx, dy;
    if (DirectionStep(walkDir, dx, dy) && !g_Field.IsCellFree(cellX + dx, cellY + dy)) {
        walkSteps = 0;
        walkDir = 0;
    }
    const bool moving = DirectionStep(walkDir, dx, dy);
    if (walkSteps >= 1 && moving) {
        pixelX += static_cast<float>(dx * kStepPixels);
        pixelY += static_cast<float>(dy * kStepPixels);
    }
    if (++walkFrame < kFramesPerCell) {
        if (walkSteps < 1) {
            walkFrame = 0;
            walkDir = 0;
            // Ending the walk also moves the battle's sub-state on: up to 53 it becomes 10, 54 to
            // 61 become 60, and higher values stay.
            int32_t& subState = g_BattleMap.subState;
            if (subState <= 53)
                subState = 10;
            else if (subState <= 61)
                subState = 60;
        }
        return;
    }
    cellX += dx;
    cellY += dy;
    walkFrame = 0;
    --walkSteps;
}

// Unlike the scripted walk, a push checks only the map's edge, not whether the next cell is free.
// It finishes in the same call that enters the last cell.
void CBaseCharacter::StepForcedMove()
{
    int32_t dx, dy;
    const bool moving = DirectionStep(pushDir, dx, dy);
    // A push that would carry the unit off the map ends at its edge.
    if (moving && pushSteps >= 1 && !IsCellOnMap(cellX + dx, cellY + dy))
        pushSteps = 0;
    if (pushSteps >= 1) {
        if (moving) {
            pixelX += static_cast<float>(dx * kStepPixels);
            pixelY += static_cast<float>(dy * kStepPixels);
        }
        if (++walkFrame >= kFramesPerCell) {
            cellX += dx;
            cellY += dy;
            walkFrame = 0;
            --pushSteps;
        }
    }
    // Also runs when no push is active: it clears the shared walkFrame and snaps the pixels to the
    // cell, which would upset a scripted walk in progress.
    if (pushSteps < 1) {
        walkFrame = 0;
        pushDir = 0;
        pixelX = CellToPixel(cellX);
        pixelY = CellToPixel(cellY);
    }
}

void CBaseCharacter::SetScriptedWalk(int32_t dir, int32_t cells)
{
    walkDir = dir;
    walkSteps = cells;
    walkFrame = 0;
}

void CBaseCharacter::SetForcedMove(int32_t dir, int32_t cells)
{
    pushDir = dir;
    pushSteps = cells;
    walkFrame = 0;
}

// Takes damage as a negative n and keeps hp between 0 and maxHp: 18 + 10 with a maximum of 20
// gives 20, and 5 - 9 gives 0. Reaching 0 doesn't call OnDefeated.
void CBaseCharacter::AddHp(int32_t n)
{
    hp = std::min(SaturatingAdd(hp, n), maxHp);
    if (hp < 1)
        hp = 0;
}

// The caps must be filled in first, since they start at 0 and would pull a positive stat down to
// 0. There is no lower limit.
void CBaseCharacter::AddStat(int32_t stat, int32_t n)
{
    stats[stat] = std::min(SaturatingAdd(stats[stat], n), statCaps[stat]);
}

void CBaseCharacter::AddStr(int32_t n) { AddStat(STAT_STR, n); }
void CBaseCharacter::AddMag(int32_t n) { AddStat(STAT_MAG, n); }
void CBaseCharacter::AddLuck(int32_t n) { AddStat(STAT_LUCK, n); }
void CBaseCharacter::AddDef(int32_t n) { AddStat(STAT_DEF, n); }
void CBaseCharacter::AddRes(int32_t n) { AddStat(STAT_RES, n); }
void CBaseCharacter::AddSkill(int32_t n) { AddStat(STAT_SKILL, n); }
void CBaseCharacter::AddSpeed(int32_t n) { AddStat(STAT_SPEED, n); }

// Move has no entry in statCaps, so it can't go through AddStat and is bounded only by the integer
// range.
void CBaseCharacter::AddMove(int32_t n)
{
    stats[STAT_MOVE] = SaturatingAdd(stats[STAT_MOVE], n);
}

// Leaves hp unchanged, even when a negative n takes the maximum below it.
void CBaseCharacter::AddMaxHp(int32_t n)
{
    maxHp = std::min(SaturatingAdd(maxHp, n), hpCap);
}

void CBaseCharacter::SetCell(int32_t x, int32_t y)
{
    if (!IsCellOnMap(x, y))
        return;
    cellX = x;
    cellY = y;
    pixelX = CellToPixel(x);
    pixelY = CellToPixel(y);
}

void CBaseCharacter::GrowToLevel(int32_t n)
{
    // Must be worked out before level is raised. The 64-bit difference can't overflow, and a
    // target at or below the current level gives 0 levels and no gains.
    const int64_t levels = std::max<int64_t>(int64_t{n} - level, 0);
    if (level <= n)
        level = n;
    // Exact halves round up: trunc(rate x 0.01 x levels + 0.5) in double.
    auto gain = [levels](int32_t rate) {
        // Rounds the total, not each level: a rate of 10 over ten levels gives trunc(1.5) = 1,
        // while ten calls of one level each give trunc(0.6) = 0. Raise a unit in one call.
        return SaturatingInt(std::trunc(rate * 0.01 * static_cast<double>(levels) + 0.5));
    };
    // The last growth entry belongs to HP, not to move, so move doesn't grow. The stat caps aren't
    // applied here.
    const int32_t hpGain = gain(growth[STAT_COUNT - 1]);
    maxHp = SaturatingAdd(maxHp, hpGain);
    hp = SaturatingAdd(hp, hpGain);
    for (int stat = STAT_STR; stat <= STAT_SPEED; ++stat)
        stats[stat] = SaturatingAdd(stats[stat], gain(growth[stat]));
}
