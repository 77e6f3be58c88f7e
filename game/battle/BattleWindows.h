// The battle map's windows: options (state 5, shared with the preparation
// screen), status (6), army situation (7), system menu (50) and the sub
// menu with the how-to-play pages and the return-to-title prompt (51). Each
// has its input step, run by UpdateBattleMap, and its drawing, run by
// DrawBattleMap.
#pragma once

#include <cstdint>

// Held-key repeat count of the options window's row moves.
extern int32_t g_ConfigRepeatFrames;

void UpdateConfigWindow();
void UpdateStatusWindow();
void UpdateArmySituation();
// Runs after the frame's drawing (state 50).
void UpdateSystemMenu();
void UpdateSubMenu();
// The sub menu's ten members zeroed before it opens.
void ResetSubMenu();

void DrawConfigWindow();
void DrawStatusWindow();
void DrawArmySituation();
void DrawSystemMenu();
void DrawSubMenu();

// Rows of the status window and the army situation (also for tests).
void DrawStatusRowUnit(int32_t unit, float y);
void DrawStatusRowStats(int32_t unit, float y);
void DrawStatusRowWeapon(int32_t unit, float y);
void DrawStatusRowAilments(int32_t unit, float y);
void DrawSituationRowMark(int32_t row);

// The army situation's side name and leader of `side` (0-2) in `chapter`;
// "" where the chapter has none (chapter 12's second side until stage flag
// 33 is set, chapters outside the table).
const char* SituationSideName(int32_t chapter, int32_t side);
const char* SituationLeaderName(int32_t chapter, int32_t side);
// The situation's last row: 2 in chapter 3 (three sides), else 1.
int32_t SituationRowMax(int32_t chapter);
