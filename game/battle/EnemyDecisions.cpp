// The enemy decisions within reach: the attack scoring of the aggressive,
// in-reach and stand rules, the heal-staff rule and the wake check. Each
// fills the goal, the best score, the target and the action kind of g_Field;
// candidates replace the best only on a strictly greater score.
#include "game/battle/EnemyDecisions.h"

#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/EnemyPhase.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <cstdlib>

CBaseItem* UnitWeapon(const CBaseCharacter& unit) { return unit.ItemOfSide(unit.equippedItem); }

bool WeaponUsable(const CBaseCharacter& unit)
{
    const CBaseItem* weapon = UnitWeapon(unit);
    return weapon && weapon->HasUsesLeft();
}

bool InWeaponRange(const CBaseCharacter& unit, int32_t d)
{
    const CBaseItem* weapon = UnitWeapon(unit);
    return weapon && weapon->rangeMin <= d && d <= weapon->rangeMax;
}

bool UsesMagic(const CBaseCharacter& unit)
{
    return unit.usableKinds[0] == ITEM_ENEMY_MAGIC || unit.usableKinds[0] == ITEM_ENEMY_ROD;
}

bool CanCounter(const CBaseCharacter& unit)
{
    return unit.weaponKind != ITEM_HEAL_STAFF && unit.weaponKind != ITEM_STATUS_STAFF && unit.weaponKind != ITEM_RIBBON;
}

int32_t CellDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return std::abs(x0 - x1) + std::abs(y0 - y1); }

int32_t HealScore(const CBaseCharacter& healer, const CBaseCharacter& ally, int32_t d, bool checkUses)
{
    const int32_t m = ally.maxHp - ally.hp;
    if (!InWeaponRange(healer, d))
        return 2 * m - d;
    if (checkUses && !WeaponUsable(healer))
        return 0;
    int32_t s = m;
    if (m >= 1 && ally.hp <= 10)
        s += 10;
    if (s > 0)
        s += 100;
    else if (s < 0)
        s = -20;
    return s;
}

void RefreshHealForecast(int32_t healer, int32_t target, int32_t side)
{
    if (target < 0)
        return;
    g_BattleScene.enemyUnit = healer;
    g_BattleScene.playerUnit = target;
    g_BattleScene.leftSide = side;
    g_BattleScene.rightSide = side;
    g_BattleScene.ComputeForecast();
}

void MarkBestImproved(const CBaseCharacter& unit, int32_t d)
{
    g_MapCursor.SetCell(unit.cellX, unit.cellY);
    g_BattleScene.distance = d;
}

void SetAiGoal(int32_t x, int32_t y)
{
    g_Field.aiGoalX = x;
    g_Field.aiGoalY = y;
}

CEnemyCharacter* DecidingEnemy()
{
    const int32_t i = g_Field.enemyAiUnit;
    return i >= 0 && i < static_cast<int32_t>(g_Field.enemies.size()) ? g_Field.enemies[i] : nullptr;
}

bool PlayerTargetable(const CPlayerCharacter* p)
{
    return p && p->mapPresence == PRESENCE_ON_MAP && p->actionState != ACTION_CARRIED && p->side == SIDE_PLAYER;
}

namespace {

// One column of the attack-scoring table (in ScoreColumn order). Rows
// without a sign assign the score; the bonuses add to it.

struct ColumnRule {
    int32_t outOfRangeBase;    // not in range: base - d
    int32_t unusable;          // in range, weapon used up
    int32_t magicFactor;       // damage, magic: factor x (attack - res)
    bool effectiveDoubles;     // physical: attack doubled by an effective weapon
    int32_t physicalOffset;    // physical: + offset
    int speedBonus;            // 0 none, 1 both kinds (not kind 31 physical), 2 both kinds, 3 physical only
    int32_t statusStaff;       // status staff base (2 x T.attack + this); -1 no status-staff term
    bool ailmentPenalty;       // status staff: - 60 when the target already has an ailment
    bool killBonus;
    int32_t difficultyNormal;
    int32_t difficultyHard;
    int32_t positive;          // + when the score is above 0
    int32_t negative;          // score below 0: subtract this, or assign it
    bool negativeAssigns;
    int counter;               // 0 none, 1 ranged with speed and difficulty, 2 ranged (magic uses res), 3 unranged (magic uses res), 4 unranged def
    int32_t damageOffset = 0;  // added to the damage of either kind (the hunt's pursuit bonus)
};

constexpr ColumnRule kColumns[] = {
    {-10, 0, 1, true, 0, 1, 30, true, true, 30, 10, 70, 20, false, 1},
    {-10, 0, 1, false, 0, 3, -1, true, true, 30, 30, 80, 10, false, 3},
    {-50, -10, 2, true, -10, 2, 20, true, true, 30, 10, 30, -20, true, 2},
    {-50, 0, 1, false, 0, 0, 30, false, false, 30, 0, 20, -10, true, 4},
    {-10, 0, 1, false, 0, 0, -1, true, true, 0, 0, 50, -20, true, 4},
    {-1, 0, 1, false, 0, 0, 230, false, true, 0, 0, 50, -20, true, 4, 350},
};

bool HardMode() { return g_SaveData.difficulty == 2; }

bool CarriesStatusStaff(const CBaseCharacter& u)
{
    if (UsesMagic(u))
        return false;
    for (int32_t kind : u.usableKinds)
        if (kind == ITEM_ENEMY_STATUS_STAFF)
            return true;
    return false;
}

bool EffectiveAgainst(const CBaseCharacter& u, const CBaseCharacter& t)
{
    const CBaseItem* weapon = UnitWeapon(u);
    return weapon && ((weapon->effective[EFFECTIVE_VS_ARMOURED] && t.armoured) ||
                      (weapon->effective[EFFECTIVE_VS_FLYING] && t.flying));
}

// The damage, speed, status-staff, kill and difficulty terms of an attack in
// range with a usable weapon.
int32_t InRangeScore(const ColumnRule& c, const CBaseCharacter& u, const CBaseCharacter& t)
{
    const bool magic = UsesMagic(u);
    if (c.statusStaff >= 0 && CarriesStatusStaff(u)) {
        int32_t s = 2 * t.attack + c.statusStaff;
        if (c.ailmentPenalty && t.ailment != STATUS_NONE)
            s -= 60;
        return s;
    }
    const int32_t plain = magic ? u.attack - t.stats[STAT_RES] : u.attack - t.stats[STAT_DEF];
    int32_t s;
    if (magic)
        s = c.magicFactor * plain + c.damageOffset;
    else
        s = (c.effectiveDoubles && EffectiveAgainst(u, t) ? 2 * u.attack : u.attack) - t.stats[STAT_DEF] +
            c.physicalOffset + c.damageOffset;
    if (u.stats[STAT_SPEED] >= t.stats[STAT_SPEED] + 5) {
        const bool applies = c.speedBonus == 2 || (c.speedBonus == 1 && (magic || u.usableKinds[0] != ITEM_ENEMY_THROWN_BLADE)) ||
                             (c.speedBonus == 3 && !magic);
        if (applies)
            s += 2 * plain;
    }
    if (c.killBonus && t.hp - s <= 0)
        s += 50;
    s += HardMode() ? c.difficultyHard : c.difficultyNormal;
    return s;
}

// The counter-risk term of a column.
int32_t CounterRisk(const ColumnRule& c, const CBaseCharacter& u, const CBaseCharacter& t, int32_t d)
{
    if (!CanCounter(t))
        return 0;
    const int32_t guard = UsesMagic(u) ? u.stats[STAT_RES] : u.stats[STAT_DEF];
    switch (c.counter) {
    case 1: {
        if (!InWeaponRange(t, d))
            return 0;
        int32_t risk = u.stats[STAT_DEF] - t.attack;
        if (t.stats[STAT_SPEED] >= u.stats[STAT_SPEED] + 5)
            risk += u.stats[STAT_DEF] - t.attack;
        return risk + (HardMode() ? 10 : 30);
    }
    case 2: return InWeaponRange(t, d) ? guard - t.attack : 0;
    case 3: return guard - t.attack;
    case 4: return u.stats[STAT_DEF] - t.attack;
    default: return 0;
    }
}

}  // namespace

int32_t ScoreAttack(int column, const CBaseCharacter& u, const CBaseCharacter& t, int32_t d, int32_t moved)
{
    const ColumnRule& c = kColumns[column];
    int32_t s;
    if (!InWeaponRange(u, d))
        s = c.outOfRangeBase - d;
    else if (!WeaponUsable(u))
        s = c.unusable;
    else
        s = InRangeScore(c, u, t);
    if (s > 0)
        s += c.positive;
    else if (s < 0)
        s = c.negativeAssigns ? c.negative : s - c.negative;
    s += CounterRisk(c, u, t, d);
    if (column == COL_AGGRESSIVE_PLAYER) {
        const CBaseItem* weapon = UnitWeapon(u);
        s -= moved;
        if (weapon && weapon->rangeMax >= 3)
            s += 8 * moved;
    } else if (column != COL_STAND) {
        s -= moved;
    }
    return s;
}

namespace {


bool OtherTargetable(const COtherCharacter* o) { return o && o->side == SIDE_OTHER && !o->defeated; }

// Scores every player unit and then every third-faction unit from a cell by
// the columns given; `improve` runs on each strict improvement.
template <class Improve>
void ScoreTargets(const CBaseCharacter& u, int32_t x, int32_t y, int32_t moved, int playerColumn, int otherColumn,
                  Improve improve)
{
    for (size_t i = 0; i < g_Field.players.size(); ++i) {
        const CPlayerCharacter* p = g_Field.players[i];
        if (!PlayerTargetable(p))
            continue;
        const int32_t d = CellDistance(x, y, p->cellX, p->cellY);
        const int32_t s = ScoreAttack(playerColumn, u, *p, d, moved);
        if (s > g_Field.aiBestScore)
            improve(s, static_cast<int32_t>(i), d, AI_ACT_PLAYER);
    }
    if (otherColumn < 0)
        return;
    for (size_t i = 0; i < g_Field.others.size(); ++i) {
        const COtherCharacter* o = g_Field.others[i];
        if (!OtherTargetable(o))
            continue;
        const int32_t d = CellDistance(x, y, o->cellX, o->cellY);
        const int32_t s = ScoreAttack(otherColumn, u, *o, d, moved);
        if (s > g_Field.aiBestScore)
            improve(s, static_cast<int32_t>(i), d, AI_ACT_OTHER);
    }
}

void SetGoal(int32_t x, int32_t y)
{
    g_Field.aiGoalX = x;
    g_Field.aiGoalY = y;
}

}  // namespace

void CField::PrepareEnemyDecision()
{
    const CEnemyCharacter* u = DecidingEnemy();
    aiReach = u && u->trapHold != TRAP_HOLD_LEGHOLD ? u->effStats[STAT_MOVE] : 0;
    aiBestScore = kNoBestScore;
    if (u)
        SetGoal(u->cellX, u->cellY);
    aiTarget = -1;
}

void CField::DecideAggressive()
{
    PrepareEnemyDecision();
    CEnemyCharacter* u = DecidingEnemy();
    const CBaseItem* weapon = u ? UnitWeapon(*u) : nullptr;
    if (!weapon) {
        aiScore = kNoBestScore;
        return;
    }
    u->rangeMin = weapon->rangeMin;
    u->rangeMax = weapon->rangeMax;
    ForEachCandidateCell(*u, aiReach, [&](int32_t x, int32_t y, int32_t moved) {
        ScoreTargets(*u, x, y, moved, COL_AGGRESSIVE_PLAYER, COL_AGGRESSIVE_OTHER,
                     [&](int32_t s, int32_t target, int32_t d, int32_t kind) {
                         aiBestScore = s;
                         SetGoal(x, y);
                         // A player best below 50 is a cell to stand on, not an
                         // attack: an earlier third-faction target must not stay
                         // behind under the player action kind.
                         aiTarget = kind == AI_ACT_OTHER || s >= 50 ? target : -1;
                         aiActionKind = kind;
                         MarkBestImproved(*u, d);
                     });
    });
    // Nothing scoring 0 or more: approach the nearest hostile unit instead.
    if (aiBestScore < 0 && aiReach >= 1) {
        PrepareEnemyDecision();
        g_MapCursor.SetCell(u->cellX, u->cellY);
        ApproachNearestHostile(*u);
    }
}

void CField::DecideInReach()
{
    PrepareEnemyDecision();
    const CEnemyCharacter* u = DecidingEnemy();
    if (!u)
        return;
    ForEachCandidateCell(*u, aiReach, [&](int32_t x, int32_t y, int32_t moved) {
        ScoreTargets(*u, x, y, moved, COL_IN_REACH_PLAYER, COL_IN_REACH_OTHER,
                     [&](int32_t s, int32_t target, int32_t d, int32_t kind) {
                         aiBestScore = s;
                         aiActionKind = kind;
                         if (s < 0)
                             return;
                         SetGoal(x, y);
                         aiTarget = target;
                         MarkBestImproved(*u, d);
                     });
    });
}

void CField::DecideStand()
{
    PrepareEnemyDecision();
    const CEnemyCharacter* u = DecidingEnemy();
    if (!u)
        return;
    ScoreTargets(*u, u->cellX, u->cellY, 0, COL_STAND, -1, [&](int32_t s, int32_t target, int32_t d, int32_t kind) {
        aiBestScore = s;
        aiTarget = target;
        aiActionKind = kind;
        MarkBestImproved(*u, d);
    });
}

void CField::DecideHeal()
{
    PrepareEnemyDecision();
    const CEnemyCharacter* u = DecidingEnemy();
    if (!u)
        return;
    const bool usable = WeaponUsable(*u);
    ForEachCandidateCell(*u, aiReach, [&](int32_t x, int32_t y, int32_t moved) {
        for (size_t i = 0; i < enemies.size(); ++i) {
            const CEnemyCharacter* a = enemies[i];
            if (!a || a->defeated || a == u)
                continue;
            const int32_t d = CellDistance(x, y, a->cellX, a->cellY);
            int32_t s = HealScore(*u, *a, d, true);
            if (usable && InWeaponRange(*u, d))
                s -= moved;
            if (s <= aiBestScore)
                continue;
            aiBestScore = s;
            SetGoal(x, y);
            if (s >= 100)
                aiTarget = static_cast<int32_t>(i);
            MarkBestImproved(*u, d);
            RefreshHealForecast(enemyAiUnit, aiTarget, SIDE_ENEMY);
        }
    });
}

void CField::CheckWakeUp()
{
    PrepareEnemyDecision();
    CEnemyCharacter* u = DecidingEnemy();
    if (u && u->hp < u->maxHp)
        u->aiMode = u->aiMode1;
}
