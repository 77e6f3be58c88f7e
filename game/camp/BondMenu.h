// The bond sub-screen's menu of the preparation screen (g_PrepScreen 3): a
// unit, then a partner, from the same list of party members; decide on the
// partner runs the bond talk request (Bonds.h).
#pragma once

#include "game/camp/BondScreen.h"

#include <cstdint>

// 0: the unit list is active; 1: the partner list is active.
extern int32_t g_BondMenuState;
// Frames up or down has been held (one counter for both keys).
extern int32_t g_BondKeyRepeat;

// Both lists: the player units in the party whose ailment is not 10, in
// index order.
struct BondList {
    int32_t units[14];
    int32_t count;
};
BondList BuildBondList();

// One frame of input: the active list's cursor, both cursors wrapped, the
// chosen unit and partner walked from the list, decide, then cancel.
void UpdateBondMenu();

// Every global of the menu and the screen as at program start; for tests.
void ResetBondMenu();
