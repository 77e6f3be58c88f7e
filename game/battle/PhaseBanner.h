// The phase-start banner: a strip that slides across the screen and the
// phase's text, with two turning circles, advanced and drawn frame by frame
// from the battle map's state frames.
#pragma once

#include <cstdint>

struct PhaseBanner {
    float stripX = 0.0f;  // first point: the sliding strip
    float stripY = 0.0f;
    float textX = 0.0f;   // second point: the phase text
    float textY = 0.0f;
    int32_t stripAlpha = 0;
    int32_t textAlpha = 0;
    int32_t spinA = 0;    // circle angles in 65536ths of a turn
    int32_t spinB = 0;
};

extern PhaseBanner g_PhaseBanner;

// The enemy phase's start: strip at (-800, 310), text at (320, 310), strip
// alpha 255, text alpha 0; the spins keep their values.
void ResetPhaseBanner();

// Depths of the banner's pictures (in front of the units and panels).
constexpr float kBannerCircleDepth = 32766.0f;
constexpr float kBannerStripDepth = 32765.0f;
constexpr float kBannerTextDepth = 32764.0f;
