// The key map: which pad, which pad buttons and which keys make the virtual
// buttons. LoadKeyMap reads it at start-up from "KeyMap.ini" in the save
// folder; the key configuration screen changes it and writes it back with
// SaveKeyMap.
#pragma once

#include <cstdint>
#include <string>

namespace plat {
class ProfileFile;
}

// Entries of g_KeyboardKeyMap (left before right).
enum KeyMapEntry {
    KEYMAP_UP = 0,
    KEYMAP_DOWN = 1,
    KEYMAP_LEFT = 2,
    KEYMAP_RIGHT = 3,
    KEYMAP_BUTTON1 = 4,  // to KEYMAP_BUTTON1 + 7 for button 8
};

constexpr int kKeyMapKeyCount = 12;
// The key code of Escape.
constexpr uint8_t kKeyCodeEscape = 0x01;
constexpr int kKeyMapPadButtonCount = 8;
// Pads that LoadKeyMap looks for (0, 1, 2) and pads the engine can hold.
constexpr int kKeyMapPadsCounted = 3;
constexpr int kEnginePadCount = 16;

// The pad to read (a signed byte; only 0-15 name a pad).
extern int8_t g_PadNumber;
// 1: the keyboard alone; 0: the pad and the keyboard together.
extern uint8_t g_KeyboardFlag;
// The pad button number (0-46 are buttons) for buttons 1 to 8.
extern uint8_t g_PadButtonMap[kKeyMapPadButtonCount];
// The key code for up, down, left, right and buttons 1 to 8.
extern uint8_t g_KeyboardKeyMap[kKeyMapKeyCount];

// The defaults when "KeyMap.ini" or a key of it is missing.
extern const uint8_t kDefaultPadButtons[kKeyMapPadButtonCount];
extern const uint8_t kDefaultKeys[kKeyMapKeyCount];

// "KeyMap.ini" in the save folder.
std::string KeyMapPath();

// Reads the key map at start-up (after the engine's input start). Nothing
// is reported and nothing is written back; a missing file or key gives the
// defaults, and a stored pad that is not connected gives the keyboard alone.
void LoadKeyMap();
// The conversions of LoadKeyMap from a read file and the number of
// connected pads among the first three.
void ApplyKeyMapProfile(const plat::ProfileFile& profile, int connectedPads);
// The connected pads counted from pad 0 up to the first missing one (at most 3).
int CountConnectedPads();

// Writes the whole map (22 lines, CR LF, no "KEYBOARD" line), replacing the
// old file only once the new one is complete. A failed write keeps the old
// file and the map in memory, and reports nothing.
void SaveKeyMap();
// The text SaveKeyMap writes.
std::string KeyMapText();

// True while the keyboard alone is in use and `keyCode` is one of the
// twelve keys of the map.
bool IsKeyAssigned(int32_t keyCode);

// The map back to its state before the first load (all zero); for tests.
void ResetKeyMap();
