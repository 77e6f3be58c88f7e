// The bond sub-screen's picture: the party list with the unit's and the
// partner's rows, the chosen unit's portrait, name and talks left, one
// panel per party member with the pair's rank and the bonus it grants, the
// marks of partners a talk would start with, and, while a partner is being
// chosen, its portrait and a preview of its bonus now and after the next
// talk.
#pragma once

#include <cstdint>

// Frame counter of the talk-available mark, 0 to 179; the only value the
// drawing changes.
extern int32_t g_BondMarkBlink;

// The labels of a BondStat code: the panels' form with "＋" and the
// preview's short form, with the x offsets their widths give. Null for a
// code outside 0 to 6.
struct BondStatLabel {
    const char* withPlus;
    const char* shortForm;
    int32_t panelOffset;  // from the panel's label column
    int32_t previewX;
};
const BondStatLabel* FindBondStatLabel(int32_t bondStat);

void DrawBondScreen();
