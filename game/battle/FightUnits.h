// The units and items a fight works on, looked up by the fight's side codes
// (0 players, 1 enemies, 2 third faction); null for any other side or an
// index outside its list.
#pragma once

#include <cstdint>
#include <initializer_list>

class CBaseCharacter;
class CBaseItem;
struct CombatantSnapshot;

CBaseCharacter* FightUnit(int32_t side, int32_t index);
CBaseItem* FightItem(int32_t side, int32_t index);

// Uses left of the snapshot's weapon in its side's list (0 without one).
int32_t UsesLeftOf(int32_t side, const CombatantSnapshot& s);
// The distance lies within the snapshot's weapon reach.
bool InReach(int32_t distance, const CombatantSnapshot& s);
bool KindIn(int32_t kind, std::initializer_list<int32_t> kinds);
