/*
 * Cross-fades the staff pictures from g_EndingState.step: each frame raises the current panel's
 * alpha, lowers the previous one's and draws both.
 */
#include "game/camp/StaffRoll.h"

#include "game/camp/CampDraw.h"
#include "game/camp/Ending.h"

#include <algorithm>

namespace {

constexpr float kPanelDepth = 32787;
constexpr int kPanelsPerImage = 3;
// In this step the outgoing panel is requested after the incoming one.
constexpr int kSwappedStep = 7;

// Neighbouring panels differ in parity, so two alphas serve all nine; a panel reuses the alpha
// that the panel two before it faded out.
int32_t& PanelAlpha(int panel) { return panel % 2 == 0 ? g_EndingState.layerAlphaA : g_EndingState.layerAlphaB; }

void DrawPanel(int panel)
{
    // Three panels share an image: panel 7 is cell 1 of the third image.
    const SheetRects::Rect source = SheetRects::kStaffRoll1[0].At(panel % kPanelsPerImage);
    campdraw::Cell(kStaffRollSlot + panel / kPanelsPerImage, source, 121, 58, campdraw::White(PanelAlpha(panel)),
                   kPanelDepth);
}

}  // namespace

void DrawStaffRoll()
{
    EndingState& e = g_EndingState;
    e.fadeAlpha = std::min(e.fadeAlpha + 5, 255);
    const int incoming = e.step;
    if (incoming < 0 || incoming >= kStaffPanelCount)
        return;
    const int outgoing = incoming - 1;
    // From 0 to 255 takes 26 frames in, while the outgoing panel is gone after 17.
    PanelAlpha(incoming) = std::min(PanelAlpha(incoming) + 10, 255);
    if (outgoing >= 0)
        PanelAlpha(outgoing) = std::max(PanelAlpha(outgoing) - 15, 0);
    // Step 7 has panel 6 before it, so outgoing needs no check here.
    if (incoming == kSwappedStep) {
        DrawPanel(incoming);
        DrawPanel(outgoing);
        return;
    }
    if (outgoing >= 0)
        DrawPanel(outgoing);
    DrawPanel(incoming);
}
