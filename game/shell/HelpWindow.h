// The help line at the bottom of the screen: one global object holding the
// current text, its position, the ticker that scrolls long texts and the
// pointer icon of the status screens' help mode. The providers below, one per
// kind of menu, choose the text from the state of the screen that calls them
// and queue it with the strip (DrawHelpBar); screens call them between the
// begin and the close of their sprite queues.
#pragma once

#include <cstdint>
#include <string>

class CHelpWindow {
public:
    // The status screens' cursor over their 27 fields, with key repeat;
    // called each frame while help mode is on.
    void UpdateStatusCursor();
    // The pointer icon, while help mode is on.
    void DrawCursor();

    std::string text;          // Shift-JIS; a provider without a row keeps it
    uint8_t enabled = 0;       // help mode of the status screens and the preparation map
    int32_t x = 60;            // text position
    int32_t y = 670;
    float tickerOffset = 0.0f; // horizontal scroll of the ticker
    int32_t tickerFrames = 0;  // frames since the ticker started
    int32_t cursorX = 0;       // pointer icon
    int32_t cursorY = 0;
    int32_t page = 0;          // status field under the cursor, 0 to 26
    int32_t repeatFrames = 0;  // frames the cursor key has been held
};

extern CHelpWindow g_HelpWindow;

// g_HelpWindow as the program starts with it: empty text, help mode off,
// page 0, text at (60, 670), ticker at rest. It is built so before main;
// tests call it to start again.
void InitHelpWindow();

// Restarts the ticker: what the battle map does whenever its sub-state
// changes.
void RestartHelpTicker();

// The strip under the text, at the depth the current screen needs.
void DrawHelpBar();
// The pointer beside the battle map's system menu row (rows 0 to 4).
void SetSystemMenuCursor();

// The providers.
void DrawStatusHelp();
void DrawSystemMenuHelp();
void DrawEquippedItemHelp();
void DrawItemHelp(int32_t playerItem);
void DrawTrapPlacementHelp();
void DrawMapHelp();
void DrawSaveMenuHelp();
void DrawPreparationHelp();
void DrawConfigHelp();
