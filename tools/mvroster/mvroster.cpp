// Prints what the unit module's factories build, in the column order of the
// data tables under game/unit/data, so the output can be compared with them.
//
//   mvroster items [player|enemy|other]
//       every number from -100 to 9999 through each item factory: a header
//       line, then one tab-separated UTF-8 row per item made;
//   mvroster units [enemy|hard|player|other]
//       every roster class with its constructor's values: the enemies and
//       bosses, their hard twins (in full), the player characters and the
//       third faction, each roster with its table's header line;
//   mvroster grow TYPE LEVEL [--hard]
//       the enemy (or third-faction unit) the field's factory would place
//       for type TYPE at level LEVEL: built, then raised with GrowToLevel.
#include "RosterText.h"

#include <cstdio>
#include <cstring>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: mvroster items [player|enemy|other]\n"
                 "       mvroster units [enemy|hard|player|other]\n"
                 "       mvroster grow TYPE LEVEL [--hard]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "items" && argc <= 3)
        return mvroster::PrintItems(argc == 3 ? argv[2] : nullptr);
    if (command == "units" && argc <= 3)
        return mvroster::PrintUnits(argc == 3 ? argv[2] : nullptr);
    if (command == "grow" && argc == 4)
        return mvroster::PrintGrown(argv[2], argv[3], false);
    if (command == "grow" && argc == 5 && std::strcmp(argv[4], "--hard") == 0)
        return mvroster::PrintGrown(argv[2], argv[3], true);
    return Usage();
}
