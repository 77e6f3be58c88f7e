// The title scene (scene 0): a backdrop with two counter-rotating circles,
// the title artwork and a menu of five entries. The load menu, the resume
// menu, the options screen and the key configuration are panels of this
// scene, chosen by the title state. Every way back to the title goes through
// ResetTitle. Two drawings the save and preparation screens share live here
// too: DrawScreenBars and DrawTitleBackground.
#pragma once

#include <cstdint>

// Values of g_TitleState; no other value is ever set.
enum TitleState : int32_t {
    TITLE_MENU = 0,
    TITLE_LOAD_MENU = 1,
    TITLE_RESUME_MENU = 2,
    TITLE_OPTIONS = 3,
    TITLE_KEY_CONFIG = 6,
};

constexpr int32_t kTitleEntryCount = 5;
// The state-frame counter stops here.
constexpr int32_t kTitleStateFramesMax = 100000;

// The rest of the title record; zero at start, reset by ResetTitle (all but
// the title-call latch).
struct TitleRecord {
    int32_t cursor = 0;          // highlighted menu entry, 0-4
    int32_t highlightAlpha = 0;  // alpha of the cursor band: 40 on a move, +10 a frame up to 255
    uint8_t titleCallPlayed = 0;  // never cleared: the call plays once per run
    // The circles' angles in 1/65536 turns, +14 and -22 a frame, kept
    // within 0-65535 (the same picture as unbounded counting).
    int32_t outerAngle = 0;
    int32_t innerAngle = 0;
};

extern TitleRecord g_TitleRecord;
// The title state (a TitleState); the save menus store 0 to go back.
extern int32_t g_TitleState;
// Frames spent in the current state, up to 100000; every change of state
// sets it to 0.
extern int32_t g_TitleStateFrames;

// The ten images LoadTitleImages puts into their slots.
struct TitleImage {
    int slot;
    const char* file;
    int capacity;
};
inline constexpr TitleImage kTitleImages[] = {
    {0, "img/system/title/titlebg.png", 600},
    {1, "img/system/title/titlebg2.png", 600},
    {2, "img/system/title/titlecircle_i.png", 300},
    {3, "img/system/title/titlecircle_o.png", 300},
    {4, "img/system/title/title_system.png", 600},
    {13, "img/system/title/config.png", 600},
    {25, "img/system/levelselect.png", 600},
    {98, "img/system/ending/gojitudan_chara.png", 600},
    {99, "img/system/ending/gojitudan.png", 600},
    {97, "img/system/ending/chapterresult.png", 600},
};

// One frame of the scene: the update of the current state and the drawing.
void UpdateTitleScene();
// The menu's input in state 0.
void UpdateTitleMenu();
// The scene's drawing for the current state, on the title group of queues.
void DrawTitleScene();
// The circles, the menu entries, the artwork and, in state 0, the guide line.
void DrawTitleMenu();
// Back to the title's main menu: the title and the story state cleared, the
// slot summaries read again, the load menu's opening state, the uncovering
// wipe and the title music. The caller then stores SCENE_TITLE.
void ResetTitle();
// The ten images of the title, the epilogue gallery and the options, each
// into its slot; once at start-up.
void LoadTitleImages();
// The top bar and the bottom panel (slot 59), queued on the title group.
void DrawScreenBars();
// The title backdrop (slot 0) below the top bar, queued on the title group.
void DrawTitleBackground();

// The title record and state as at program start, the latch included; for tests.
void ResetTitleScene();
