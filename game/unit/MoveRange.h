// The node of the movement search: the growable array of one search holds
// them and is also its queue, taken in the order the nodes were appended.
#pragma once

#include <cstdint>

struct MoveNode {
    int32_t x;
    int32_t y;
    int32_t cost;    // the cell's cost when the node was made
    int32_t parent;  // index of the node that produced it; -1 for the start
};
static_assert(sizeof(MoveNode) == 16, "a search node is four ints");

// Nodes reserved for a search of move m: the diamond of radius m, never more
// than the cells of the loaded map.
int64_t MoveNodeReserve(int32_t move);
