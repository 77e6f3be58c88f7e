// The sample stages' tables (data/sample/stage): for each chapter the
// background image number, the map's size in cells and its cell grid, one
// character a cell, the characters named in legend.txt beside them.
//
//   image 5
//   size 20 11
//   grid
//   ....................    (one row of `width` characters per map row)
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

struct StageTable {
    std::string name;  // the file's name, for messages
    int image = -1;
    int width = 0, height = 0;
    std::vector<int> chips;  // row by row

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
