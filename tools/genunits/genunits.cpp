// Generates the unit module's classes from its data tables at build time:
// `genunits items OUT_DIR PLAYER.tsv ENEMY.tsv OTHER.tsv` writes the 145 item
// classes and the item factories' switches.
#include "ItemEmitter.h"
#include "Table.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 6 || std::strcmp(argv[1], "items") != 0) {
        std::fprintf(stderr, "usage: genunits items OUT_DIR PLAYER.tsv ENEMY.tsv OTHER.tsv\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(std::filesystem::path(argv[2]) / "game" / "unit");
        genunits::EmitItems(argv[2], argv[3], argv[4], argv[5]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "genunits: %s\n", e.what());
        return 1;
    }
    return 0;
}
