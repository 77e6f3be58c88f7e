#include "game/battle/PhaseBanner.h"

PhaseBanner g_PhaseBanner;

void ResetPhaseBanner()
{
    g_PhaseBanner.stripX = -800.0f;
    g_PhaseBanner.stripY = 310.0f;
    g_PhaseBanner.textX = 320.0f;
    g_PhaseBanner.textY = 310.0f;
    g_PhaseBanner.stripAlpha = 255;
    g_PhaseBanner.textAlpha = 0;
}
