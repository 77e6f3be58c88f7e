// The path an AI unit walks to its goal, built from its movement search.
#pragma once

#include <cstdint>

class CBaseCharacter;

// Follows the unit's direction grid back from the goal to its cell (at most
// `bound` codes) and writes the way there into CMapCursor::path, each code
// as 10 minus the grid's, zeros left out, at most the path's 20 codes (the
// first 20 steps from the unit). The unit's cell goes to CField::aiStartX
// and aiStartY. A unit held by a leg-hold trap gets no path, nor one whose
// chain does not lead back to it within the bound.
void BuildAiPath(const CBaseCharacter& unit, int32_t goalX, int32_t goalY, int32_t bound);
