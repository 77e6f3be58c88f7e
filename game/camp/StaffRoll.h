// The ending's staff roll (phase 0): nine panels of names, each fading in
// over the one before it. The names are pictures; the program holds no
// credit text.
#pragma once

constexpr int kStaffPanelCount = 9;

// The phase's picture for one frame; raises fadeAlpha and the two panel
// alphas of g_EndingState.
void DrawStaffRoll();
