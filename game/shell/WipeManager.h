// The screen wipe: one full-screen overlay for every change of screen,
// started by transitions and talk scripts and drawn by the current scene
// once a frame, on the wipe image of sprite slot 86 above everything else.
// Talk scripts reach the class, WipeSet, WipePaternNum and the object by
// these names.
#pragma once

#include <cstdint>

class cWipeManager {
public:
    // The patterns. Any other value (talk scripts may pass any integer)
    // draws nothing, as Blank does.
    enum WipePaternNum : int32_t {
        None = 0,            // uncover from the plain overlay
        None_White = 1,      // uncover from white
        Normal = 2,          // cover: the plain overlay fades in
        LeftSide = 3,        // cover: a panel slides in from the left
        Check = 4,           // cover: a growing rectangle, then a sweep
        LeftFeed = 5,        // cover: picture B fades in, then the plain overlay
        LeftBlind = 6,       // cover: blinds closing from left to right
        LeftFeed_white = 7,  // cover: the white picture, then white
        Blank = 8,           // nothing
    };

    // Starts a pattern from its first frame (replacing a running one).
    void WipeSet(WipePaternNum pattern);
    // Advances the wipe by one frame and queues its quads on slot 86.
    void Draw();

    // Fields in their order.
    int32_t counter = 0;  // frames drawn since the wipe started
    int32_t pattern = None;
    float x = 0.0f;       // pixels (LeftSide), or frames (Check)
    float y = 0.0f;
    int32_t blindFrames = 0;  // frames a strip of LeftBlind grows

private:
    // Adds one frame until `last`, the frame from which the pattern's
    // picture no longer changes, and returns the frame to draw (1 for the
    // first frame, never above `last`).
    int32_t Advance(int32_t last);
    void DrawFade(bool white);
    void DrawNormal();
    void DrawLeftSide();
    void DrawCheck();
    void DrawLeftFeed(bool white);
    void DrawLeftBlind();
};

// The image slot the wipe draws with ("img/system/wipe.png").
constexpr int32_t kWipeSlot = 86;

extern cWipeManager cWipeManagerObj;

// Back to the zeroed object of a fresh process; for tests between boots.
void ResetWipeManager();
