// The organise sub-screen of the preparation screen: who sorties. Only what
// other subsystems read is here yet; the preparation-screen work completes it.
#pragma once

#include <cstdint>

// g_OrganiseCursor on the entry under the list that starts the battle.
constexpr int32_t ORGANISE_SORTIE_ENTRY = 14;

// 0 to N-1 a listed unit, ORGANISE_SORTIE_ENTRY the sortie entry.
extern int32_t g_OrganiseCursor;
