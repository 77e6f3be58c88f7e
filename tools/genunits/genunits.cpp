// Generates the unit module's classes from its data tables at build time:
//   genunits items OUT_DIR PLAYER.tsv ENEMY.tsv OTHER.tsv [USE.tsv]
// writes the 145 item classes, the item factories' switches and the
// consumables' Use;
//   genunits units OUT_DIR ENEMY.tsv HARD.tsv PLAYER.tsv OTHER.tsv
// writes the roster classes (enemies, bosses, their hard twins, players and
// the third faction) and the roster factories' switches.
#include "ItemEmitter.h"
#include "Table.h"
#include "UnitEmitter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: genunits items OUT_DIR PLAYER.tsv ENEMY.tsv OTHER.tsv [USE.tsv]\n"
                 "       genunits units OUT_DIR ENEMY.tsv HARD.tsv PLAYER.tsv OTHER.tsv\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool items = argc >= 2 && std::strcmp(argv[1], "items") == 0 && (argc == 6 || argc == 7);
    const bool units = argc == 7 && std::strcmp(argv[1], "units") == 0;
    if (!items && !units)
        return Usage();
    try {
        std::filesystem::create_directories(std::filesystem::path(argv[2]) / "game" / "unit");
        if (items)
            genunits::EmitItems(argv[2], argv[3], argv[4], argv[5], argc == 7 ? argv[6] : "");
        else
            genunits::EmitUnits(argv[2], {argv[3], argv[4], argv[5], argv[6]});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "genunits: %s\n", e.what());
        return 1;
    }
    return 0;
}
