// The item catalogue: one class per distinct class name of the three
// factories' tables, the three factories' number-to-class switches, and the
// Use of the consumable classes.
#pragma once

#include <string>

namespace genunits {

// Reads the player, enemy and third-faction tables and, unless `useTable` is
// empty, the consumables' use table, and writes
// `outDir`/game/unit/ItemClasses.h and `outDir`/ItemClasses.cpp.
void EmitItems(const std::string& outDir, const std::string& playerTable, const std::string& enemyTable,
               const std::string& otherTable, const std::string& useTable);

}  // namespace genunits
