// The key configuration screen, a panel of the title (title state 6), as
// the single object g_KeyConfigManager: it binds the twelve virtual buttons
// to one pad or to the keyboard, resets the bindings, and writes the live
// key map and "KeyMap.ini" when a binding completes or a reset is confirmed.
// It reads the pads and the buffered keys itself, beside the virtual buttons.
#pragma once

#include "engine/gfx/KestaRect.h"
#include "engine/input/KestaInput.h"
#include "game/shell/SheetRects.h"

#include <cstdint>

// The settings of one binding.
struct KeyConfigRecord {
    int32_t padNumber;
    // Up, down, left, right (always -1: a pad's directions are its stick and
    // hat), then the pad button numbers of buttons 1 to 8.
    int32_t padEntries[12];
    int32_t keys[12];  // key codes in the same order
    int32_t keyboard;  // 1: binds the keyboard; 0: binds a pad
};
static_assert(sizeof(KeyConfigRecord) == 26 * sizeof(int32_t), "26 signed 32-bit values");

enum KeyConfigMode : int32_t {
    KEYCONFIG_MENU = 0,
    KEYCONFIG_BINDING = 1,
    KEYCONFIG_CONFIRM = 2,
};

// Menu direction flags.
enum KeyConfigDirection { DIR_UP = 0, DIR_DOWN = 1, DIR_LEFT = 2, DIR_RIGHT = 3 };

constexpr int kKeyConfigPadButtons = 47;  // buttons 0-46 can be bound
constexpr int kKeyConfigBindSteps = 12;   // step 12 ends a binding
constexpr int32_t kKeyConfigFrameMax = 10000;

class CKeyConfigManager {
public:
    // One frame of input and state while the title state is 6.
    virtual void Update();
    // Menu row := 0.
    virtual void ResetCursor();
    // Takes the live key map into record 0 and resets the screen; the first
    // Update after each entry calls it.
    virtual void Load();
    // Ready for the next entry: frame counter 0, loaded and finished flags cleared.
    virtual void Restart();
    // The panel's drawing requests on the title group (beneath it the
    // options in title state 6).
    virtual void Draw();
    // True once the player has chosen the last menu item (the title state is
    // then back at 3).
    virtual bool IsFinished();
    // Asks the next Update to go straight into a binding of that row's
    // record. Only row 0 exists to bind; other rows are ignored.
    virtual void OpenRow(int32_t row);
    virtual void Unused();

    float targetY = 0.0f, targetX = 0.0f;
    float cursorY = 0.0f, cursorX = 0.0f;
    int32_t alpha = 0;
    int32_t requestedRow = -1;
    int32_t menuRow = 0;  // 0-2
    int32_t choice = 0;   // 0 reset, 1 cancel
    // Record 0 is shown; record 1 is the working copy during a binding.
    KeyConfigRecord records[2] = {};
    KestaPadState pads[KestaInput::kPadCount] = {};
    KestaPadState previousPads[KestaInput::kPadCount] = {};
    uint8_t directions[KestaInput::kPadCount][4] = {};
    uint8_t previousDirections[KestaInput::kPadCount][4] = {};
    uint8_t menuDirections[4] = {};
    int32_t key = 0;
    int32_t previousKey = 0;
    uint8_t connected[KestaInput::kPadCount] = {};
    uint8_t pressed[kKeyConfigPadButtons] = {};
    int32_t step = 0;
    int32_t mode = KEYCONFIG_MENU;
    int32_t requestedMode = KEYCONFIG_MENU;
    int32_t frameCounter = 0;
    uint8_t loaded = 0;
    uint8_t finished = 0;

private:
    void ReadPads();
    void ReadKey();
    void ReadTrigger();
    void UpdateMenu();
    void UpdateBinding();
    void UpdateConfirm();
    void BindDevice();
    void BindKey();
    void BindPadButton();
    void FinishBinding();
    void ResetBindings();
    void KeepFrame();
    bool ButtonZeroPressed() const;
    void DrawPanel();
    void DrawList(const KeyConfigRecord& record, int rows) const;
};

extern CKeyConfigManager g_KeyConfigManager;

// The live key map as a record (directions -1, the keyboard flag 0 or 1).
KeyConfigRecord LiveKeyConfigRecord();
// The map a confirmed reset writes (pad 0 with buttons 0-7, the arrows, Z,
// X, C, V, A, S, D and SPACE, pad and keyboard together).
void ApplyResetKeyMap();

// A key code the keyboard binding takes at all: not 0, not F1-F12.
bool IsBindableKey(int32_t code);
// Whether the keyboard binding at `step` (1-11) takes `code` after the keys
// already in `keys[0..step-1]`: buttons 3-8 may repeat the decide and
// cancel keys, nothing else may repeat.
bool IsKeyFreeAtStep(const int32_t* keys, int32_t step, int32_t code);
// Whether the pad binding at `step` (4-11) takes button `button` after the
// buttons already in `padEntries[4..step-1]`.
bool IsPadButtonFreeAtStep(const int32_t* padEntries, int32_t step, int32_t button);

// One frame of a drawn cursor's move towards its target: 30 beyond a gap of
// 70, 4 beyond 20, 2 beyond 5, otherwise onto the target.
float EaseCursor(float drawn, float target);

// One frame of a panel's alpha towards `goal` (255 shown, 120 dimmed), by 10.
int32_t PanelAlpha(int32_t alpha, int32_t goal);
constexpr int32_t kAlphaFull = 255, kAlphaDimmed = 120;

// A cell of the colour sheet (slot 27), which both panels draw from.
constexpr int kColorSheetSlot = 27;
constexpr KestaRect ColorCell(const char* name, int index = 0)
{
    const SheetRects::Rect r = SheetRects::At(SheetRects::kColor, name, index);
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
}

// `source` of the colour sheet drawn over `place`.
void ColorQuad(const KestaRect& source, const KestaRect& place, KestaColor color, float depth);

// The screen as at program start; for tests.
void ResetKeyConfigManager();
