// The units and items a fight works on, looked up by the fight's side codes
// (0 players, 1 enemies, 2 third faction); null for any other side or an
// index outside its list.
#pragma once

#include <cstdint>

class CBaseCharacter;
class CBaseItem;

CBaseCharacter* FightUnit(int32_t side, int32_t index);
CBaseItem* FightItem(int32_t side, int32_t index);
