/*
 * Runs the chapter title card as two timed phases, showing and closing, that share one frame
 * counter in g_ChapterTitleCard. Each update first moves the timing on, then queues the picture,
 * plate, bar and wipe, and finally renders the queues. The state has to be reset before a new
 * card, or it would start already faded in and closing. The card reports its end only through
 * g_ChapterStepDone, which the chapter flow reads.
 */
#include "game/shell/ChapterTitleCard.h"

#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/sound/KestaSound.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"

#include <algorithm>
#include <array>

ChapterTitleCardState g_ChapterTitleCard;

namespace {

constexpr int32_t kDecideGuardFrames = 30;  // decide counts only after these
constexpr int32_t kShownFrames = 450;       // the card closes by itself after these
constexpr int32_t kClosingFrames = 60;      // the step is done after these
constexpr int32_t kFadeStep = 5;
constexpr int32_t kOpaque = 255;

constexpr float kDepth = 32767.0f;
constexpr float kBarDepth = 32828.0f;

constexpr KestaRect kScreenRect{0.0f, 0.0f, 1280.0f, 720.0f};
constexpr KestaRect kPlatePlace{350.0f, 270.0f, 580.0f, 150.0f};
constexpr KestaRect kBarSource = SheetRects::AsKestaRect(SheetRects::At(SheetRects::kJougeBar, "bottom"));
constexpr KestaRect kBarPlace{0.0f, 660.0f, 1280.0f, 60.0f};

constexpr int32_t kPlateCount = kFinalChapter + 1;

constexpr std::array<KestaRect, kPlateCount> PlateTable()
{
    std::array<KestaRect, kPlateCount> plates{};
    for (int32_t c = 0; c < kPlateCount; ++c)
        plates[c] = SheetRects::AsKestaRect(SheetRects::At(SheetRects::kChapterTitleFont, "plate", c));
    return plates;
}
constexpr std::array<KestaRect, kPlateCount> kPlates = PlateTable();

// One list serves begin, end and rendering, so a slot added here is handled in all three. The wipe
// stays last because its queue has to be rendered over the card.
constexpr int32_t kCardSlots[] = {kChapterCardSlot, kChapterPlateSlot, kChapterBarSlot, kWipeSlot};

bool DecidePressed() { return (g_InputTrigger & INPUT_BUTTON1) != 0; }

}  // namespace

void ResetChapterTitleCard() { g_ChapterTitleCard = ChapterTitleCardState(); }

bool ChapterPlateSource(int32_t chapter, KestaRect* source)
{
    if (chapter < kFirstChapter || chapter > kFinalChapter)
        return false;
    *source = kPlates[chapter];
    return true;
}

void UpdateChapterTitleCard()
{
    ChapterTitleCardState& card = g_ChapterTitleCard;
    ++card.frames;
    // The counter was raised just before, so decide first works on frame 31 and the card closes by
    // itself on frame 451. Testing closing keeps a second press from restarting the wipe.
    const bool closeNow =
        card.closing == 0 && ((DecidePressed() && card.frames > kDecideGuardFrames) || card.frames > kShownFrames);
    if (closeNow) {
        cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
        card.closing = 1;
        // Restarts the count so the closing phase is timed from the wipe, however long the card
        // was shown.
        card.frames = 0;
    } else if (card.closing == 1 && card.frames > kClosingFrames) {
        // The card is still drawn after this, so the frame that ends the step is not left empty;
        // the flow sees the flag at the start of the next frame.
        g_ChapterStepDone = 1;
        KestaSound::Stop(g_SeChaptertitleA, 0);
    }
    DrawChapterTitleCard();
}

void DrawChapterTitleCard()
{
    for (int32_t slot : kCardSlots)
        KestaSprite::Begin(SpriteOfSlot(slot));
    ChapterTitleCardState& card = g_ChapterTitleCard;
    // Steps of 5 reach 255 on the 51st frame, and the minimum holds it there so the alpha cannot
    // spill out of its byte.
    card.fadeAlpha = std::min(card.fadeAlpha + kFadeStep, kOpaque);
    // Alpha goes in the top byte over white: the first frame's 5 gives 0x05FFFFFF.
    const KestaColor faded = static_cast<KestaColor>(card.fadeAlpha) << 24 | 0xFFFFFF;
    DrawSpriteSlot(kChapterCardSlot, kScreenRect, kScreenRect, faded, kDepth);
    KestaRect plate{};
    // A chapter without a plate still gets the picture, the bar and the wipe.
    if (ChapterPlateSource(g_Chapter, &plate))
        DrawSpriteSlot(kChapterPlateSlot, plate, kPlatePlace, faded, kDepth);
    DrawSpriteSlot(kChapterBarSlot, kBarSource, kBarPlace, 0xFFFFFFFF, kBarDepth);
    cWipeManagerObj.Draw();
    RenderChapterTitleCard();
}

void RenderChapterTitleCard()
{
    for (int32_t slot : kCardSlots)
        KestaSprite::End(SpriteOfSlot(slot));
    if (Kesta3D::BeginScene()) {
        Kesta3D::SetBlendingType(BLEND_ALPHA);
        for (int32_t slot : kCardSlots)
            KestaSprite::Rendering(SpriteOfSlot(slot));
    }
    // A failed begin still counts a scene level in the engine.
    Kesta3D::EndScene();
}
