// The rules every roster constructor follows on top of its row: what the
// enemies, the player characters and the third faction set besides their
// table values.
#include "game/unit/UnitRosterRow.h"

#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>

namespace {

constexpr int32_t kPlayerHpCap = 80;
constexpr int32_t kPlayerTalkCondition = 3;
constexpr int32_t kPlayerTalkBase = 1050;  // fight-talk id 1050 + unitId

// Copies no more than kFightRows rows, whatever count says. Rows from count upward keep what they
// held before, and a count of zero or less copies nothing.
void ApplyTalkRows(FightTriggerRows& rows, const RosterTalk* talks, int32_t count)
{
    for (int32_t i = 0; i < count && i < kFightRows; ++i) {
        rows.done[i] = 0;
        rows.condition[i] = talks[i].condition;
        rows.partner[i] = talks[i].partner;
        rows.id[i] = talks[i].id;
    }
}

// The values every roster sets from its row.
void ApplyCommon(CBaseCharacter& unit, const UnitRosterRow& row)
{
    unit.name = row.name;
    unit.className = row.className;
    unit.description = row.description;
    unit.classDescription = row.classDescription;
    unit.unitId = row.unitId;
    unit.kind = row.kind;
    unit.spriteX = 0;
    unit.spriteY = row.spriteY;
    unit.faceX = row.faceX;
    unit.faceY = row.faceY;
    unit.level = row.level;
    unit.exp = 0;
    // The unit starts at full HP.
    unit.maxHp = unit.hp = row.hp;
    std::copy(std::begin(row.stats), std::end(row.stats), unit.stats);
    std::copy(std::begin(row.growth), std::end(row.growth), unit.growth);
    std::copy(std::begin(row.usableKinds), std::end(row.usableKinds), unit.usableKinds);
    unit.flying = row.flying;
    unit.armoured = row.armoured;
    unit.statusImmune = row.statusImmune;
    unit.trapBreaker[0] = row.trapBreaker[0];
    unit.trapBreaker[1] = row.trapBreaker[1];
    unit.mapMark = row.mapMark;
    ApplyTalkRows(unit.fightTalks, row.talks, row.talkCount);
    ApplyTalkRows(unit.fightFlags, row.flags, row.flagCount);
}

}  // namespace

void ApplyEnemyRow(CEnemyCharacter& unit, const UnitRosterRow& row)
{
    ApplyCommon(unit, row);
    // ApplyCommon leaves side alone. A boss row therefore also gets SIDE_ENEMY, although its kind
    // stays UNIT_BOSS.
    unit.side = SIDE_ENEMY;
    unit.animStep = 11;
    // Only the last slot is filled for an enemy; this function leaves the others as they were.
    unit.initialStats[kInitialStatCount - 1] = row.initialMove;
}

void ApplyPlayerRow(CPlayerCharacter& unit, const UnitRosterRow& row)
{
    ApplyCommon(unit, row);
    unit.joined = 1;
    // Level, exp, max HP and the eight stats: what a new game restores.
    unit.initialStats[0] = row.level;
    unit.initialStats[1] = 0;
    unit.initialStats[2] = row.hp;
    // The eight stats follow the three values above in StatId order: STAT_STR lands in slot 3 and
    // STAT_MOVE in slot 3 + 7 = 10.
    std::copy(std::begin(row.stats), std::end(row.stats), unit.initialStats + 3);
    // Of the effective stats only the move is set here; the rest are left untouched.
    unit.effStats[STAT_MOVE] = row.stats[STAT_MOVE];
    unit.hpCap = kPlayerHpCap;
    std::copy(std::begin(row.statCaps), std::end(row.statCaps), unit.statCaps);
    // Bond stats are BondStat codes, so they need StatOfBond before they index a stat block: code
    // 2 is BOND_SKILL, which maps to STAT_SKILL (5), while stat 2 is STAT_LUCK.
    unit.bondStatA = row.bondStatA;
    std::copy(std::begin(row.bondAmountA), std::end(row.bondAmountA), unit.bondAmountA);
    unit.bondStatB = row.bondStatB;
    std::copy(std::begin(row.bondAmountB), std::end(row.bondAmountB), unit.bondAmountB);
    // Must follow ApplyCommon, because it replaces the first talk row copied from the table; later
    // rows stay. Partner -1 accepts any player, and unitId 4 gives talk id 1054.
    unit.fightTalks.done[0] = 0;
    unit.fightTalks.condition[0] = kPlayerTalkCondition;
    unit.fightTalks.partner[0] = -1;
    unit.fightTalks.id[0] = kPlayerTalkBase + row.unitId;
}

void ApplyOtherRow(COtherCharacter& unit, const UnitRosterRow& row)
{
    ApplyCommon(unit, row);
    unit.side = SIDE_OTHER;
    unit.targetsPlayers = 0;
}
