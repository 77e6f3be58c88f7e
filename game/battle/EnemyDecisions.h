// What the behaviour decisions share with the machines that call them: the
// candidate cells within reach, the weapon tests and the cursor update of an
// improved best.
#pragma once

#include <cstdint>

class CBaseCharacter;
class CBaseItem;
class CEnemyCharacter;
class CPlayerCharacter;

// The enemy whose decision runs (CField::enemyAiUnit), or null.
CEnemyCharacter* DecidingEnemy();
// A player unit that may be attacked: on the map, not carried, of side 0.
bool PlayerTargetable(const CPlayerCharacter* p);
// The aggressive rule's approach: the walk towards the nearest hostile unit
// over the whole map, as far as the reach allows (EnemyModes.cpp).
void ApproachNearestHostile(CEnemyCharacter& u);

// The unit's weapon when it has one in its side's list, else null (an index
// of -1 or past the list: the unit is unarmed).
CBaseItem* UnitWeapon(const CBaseCharacter& unit);
// The weapon exists and has uses left.
bool WeaponUsable(const CBaseCharacter& unit);
// Distance d lies within the unit's weapon range; never for an unarmed unit.
bool InWeaponRange(const CBaseCharacter& unit, int32_t d);
// The unit's first usable kind is a magic kind (18 or 25).
bool UsesMagic(const CBaseCharacter& unit);
// The unit's weapon kind lets it strike back (not 11, 12 or 13).
bool CanCounter(const CBaseCharacter& unit);
// Sum of the column and row distances.
int32_t CellDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Calls visit(x, y, moved) for every candidate cell of `unit` with reach R:
// the square of side 2R + 1 around it clipped to 0-99, columns then rows,
// whose movement cost is at most R (and reached by the search), that is the
// unit's own cell or holds no unit.
template <class Visit>
void ForEachCandidateCell(const CBaseCharacter& unit, int32_t reach, Visit visit);

// A heal-staff holder's score for mending `ally` from distance d, before
// any movement term: the missing HP in range (+ 10 for an ally at 10 HP or
// less, + 100 when above 0), 0 in range with the staff used up (when
// `checkUses`), 2 x missing - d out of range.
int32_t HealScore(const CBaseCharacter& healer, const CBaseCharacter& ally, int32_t d, bool checkUses);
// How well a cell at distance d keeps the fleeing unit u away from player
// unit p: 0 against an unarmed one, d + 50 beyond its weapon's reach, else
// the guard minus its attack plus d (-20 when below 0).
int32_t KeepAwayScore(const CBaseCharacter& u, const CBaseCharacter& p, int32_t d);
// The forecast for `healer` mending `target` of one side; none without target.
void RefreshHealForecast(int32_t healer, int32_t target, int32_t side);

// The map cursor onto the deciding unit's cell and the fight distance := d.
void MarkBestImproved(const CBaseCharacter& unit, int32_t d);

#include "game/battle/EnemyDecisions.inl"

// The columns of the attack-scoring table.
enum ScoreColumn { COL_AGGRESSIVE_PLAYER, COL_AGGRESSIVE_OTHER, COL_IN_REACH_PLAYER, COL_IN_REACH_OTHER, COL_STAND, COL_HUNT };
// Scores target t of the deciding unit u from a cell at distance d that is
// `moved` cells from u's own, by one column of the table.
int32_t ScoreAttack(int column, const CBaseCharacter& u, const CBaseCharacter& t, int32_t d, int32_t moved);
