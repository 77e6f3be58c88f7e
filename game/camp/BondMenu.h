// The bond sub-screen's menu of the preparation screen. Only what other
// subsystems read is here yet; the bond-menu work completes it.
#pragma once

#include <cstdint>

// 0: the unit list is active; 1: the partner list is active.
extern int32_t g_BondMenuState;

// One frame of the sub-screen and its picture. Until the sub-screen's own
// work: cancel returns to the top menu and nothing is drawn.
void UpdateBondMenu();
void DrawBondScreen();
