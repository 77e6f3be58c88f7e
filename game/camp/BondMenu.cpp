#include "game/camp/BondMenu.h"

#include "game/camp/Preparation.h"
#include "game/camp/SubScreenExit.h"

int32_t g_BondMenuState = 0;

void UpdateBondMenu() { LeaveSubScreenOnCancel(); }

void DrawBondScreen() {}
