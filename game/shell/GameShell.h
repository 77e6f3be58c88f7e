// The game's two entry points into the engine's boot.
#pragma once

// The start-up hook: fixes the engine configuration before the window exists.
bool GameInit();
// The main function: starts the engine and runs the frame loop until the
// program ends.
void GameMain();
