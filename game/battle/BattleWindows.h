// The battle map's windows: options, status, army situation, system menu
// and sub menu. The window work fills them; until then each closes on
// cancel (back to state 10) and draws nothing.
#pragma once

void UpdateConfigWindow();
void UpdateStatusWindow();
void UpdateArmySituation();
// Runs after the frame's drawing (state 50).
void UpdateSystemMenu();
void UpdateSubMenu();

void DrawConfigWindow();
void DrawStatusWindow();
void DrawArmySituation();
void DrawSystemMenu();
void DrawSubMenu();
