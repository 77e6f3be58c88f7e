// The battle map's pictures that DrawBattleMap dispatches to by sub-state.
// The drawing work fills them; until then they draw nothing.
#pragma once

void DrawMapInfoPanel();
void DrawPlayerPhaseBanner();
void DrawEnemyPhaseBanner();
void DrawOtherPhaseBanner();
void DrawGameOver();
void DrawStageClear();
void DrawMovePath();
void DrawUnitStatusAtCursor();
