// The sample stages' tables (data/sample/stage): for each chapter the
// background image number, the map's size in cells and its cell grid, one
// character a cell, the characters named in legend.txt beside them.
//
//   image 5
//   size 20 11
//   grid
//   ....................    (one row of `width` characters per map row)
//
// After the grid, the placements of the stage file, one a line:
//   enemy TYPE X Y LEVEL [ITEM...]   enemy or boss (type 1-99), up to 5 items
//   other TYPE X Y LEVEL [ITEM...]   third-faction unit (type 120-139)
//   trap TYPE X Y [AIM]              stage trap (type 140-179); AIM 1 acts on enemies
//   event TYPE X Y [VALUE [TURN [FLAG [GOAL]]]]
//                                    event (type 200-239); FLAG the stage flag
//                                    it sets or waits for; GOAL its goal id
//                                    (a waypoint's, matched by the units
//                                    whose threshold names it)
//   start PLAYER X Y [STATE]         a player start cell (player 0-13); in
//                                    chapters 1 and 2 STATE 10 fixes the guest
//   ai MODE [STORED [THRESHOLD]]     after an enemy or other line: the unit's
//                                    behaviour mode, the mode it takes on
//                                    waking or at a waypoint, its threshold
//
// The stage files of the field are written from these tables too, so the
// backgrounds and the maps always agree.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace mvsample {

// The largest map whose background stays within 4096 pixels a side: a map
// of W x H cells needs 60 W + 540 by 60 H + 360 pixels.
constexpr int kMaxMapWidth = 59;
constexpr int kMaxMapHeight = 62;

constexpr int kPlacementItems = 5;

// One placement, in the stage file's terms (type id 300 + player for a
// start cell); what a line leaves out is 0.
struct StagePlacement {
    int typeId = 0;
    int x = 0, y = 0;
    int level = 0;
    int state = 0;   // events: their value; start cells: the ailment
    int value1 = 0;  // traps: 1 aims them at enemy units
    int param1 = 0;  // events: the stage flag they set or wait for
    int mode = 0;       // units: the behaviour mode (0 aggressive)
    int storedMode = 0; // units: the mode taken on waking or at a waypoint
    int threshold = 0;  // units: player-action threshold, waypoint or hunted id;
                        // events: the goal id (a waypoint's)
    int items[kPlacementItems] = {};
};

struct StageTable {
    std::string name;  // the file's name, for messages
    int chapter = -1;  // NN of the file's name
    int image = -1;
    int width = 0, height = 0;
    std::vector<int> chips;  // row by row
    std::vector<StagePlacement> placements;

    int Chip(int x, int y) const { return chips[static_cast<size_t>(y) * width + x]; }
};

// Character -> chip value.
using ChipLegend = std::map<char, int>;

bool ParseChipLegend(const std::string& text, ChipLegend* legend, std::string* error);
bool ParseStageTable(const std::string& name, const std::string& text, const ChipLegend& legend, StageTable* stage,
                     std::string* error);
// legend.txt and every NN.txt of the folder, in name order.
bool ReadStageTables(const std::string& folder, std::vector<StageTable>* stages, std::string* error);

}  // namespace mvsample
