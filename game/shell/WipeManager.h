// The screen wipe: one full-screen overlay for every change of screen,
// started by transitions and talk scripts and drawn by the current scene
// once a frame. The wipe work completes the patterns and their drawing.
#pragma once

#include <cstdint>

class cWipeManager {
public:
    enum WipePaternNum : int32_t {
        None = 0,
        None_White = 1,
        Normal = 2,
        LeftSide = 3,
        Check = 4,
        LeftFeed = 5,
        LeftBlind = 6,
        LeftFeed_white = 7,
        Blank = 8,
    };

    // Starts a pattern from its first frame.
    void WipeSet(WipePaternNum pattern);
    // Advances the wipe by one frame and queues its overlay.
    void Draw();

    int32_t counter = 0;  // frames drawn since the wipe started
    int32_t pattern = None;
    float x = 0.0f;
    float y = 0.0f;
    int32_t blindFrames = 0;
};

extern cWipeManager cWipeManagerObj;
