// The unit rosters: one class per row of the enemy and boss table, one
// `_HARD` twin per row of the hard table (the normal row with the listed
// values changed), one class per player and per third-faction row, and the
// factories' type-id switches.
#pragma once

#include <string>

namespace genunits {

struct RosterTables {
    std::string enemy;   // enemies and bosses, normal classes
    std::string hard;    // the hard twins as differences from their normal class
    std::string player;
    std::string other;   // third faction
};

// Reads the four tables and writes `outDir`/game/unit/UnitClasses.h and
// `outDir`/UnitClasses.cpp.
void EmitUnits(const std::string& outDir, const RosterTables& tables);

}  // namespace genunits
