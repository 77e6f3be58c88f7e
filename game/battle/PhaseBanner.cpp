// The three phase banners. Each frame first advances the banner's points,
// alphas and spins by the state's frame count, then queues the strip, the
// text and the two circles.
#include "game/battle/PhaseBanner.h"

#include "engine/gfx/KestaSprite.h"
#include "game/battle/BattleMapDraw.h"
#include "game/battle/CBattleMap.h"
#include "game/camp/CampDraw.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"

#include <algorithm>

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

namespace {

constexpr int32_t kSlotPhaseStart = 28;

// One side's banner: the way its strip moves, the frame its text fades and
// its spins speed up again, its rows of the phase sheet and its circles.
struct BannerStyle {
    float direction;       // -1 the strip moves left, +1 right
    int32_t lateFrame;     // text fades out and the spins speed up from here
    int32_t row;           // strip and text row of the sheet
    int32_t outerSlot;
    int32_t innerSlot;
};

constexpr BannerStyle kPlayerBanner = {-1.0f, 55, 0, 32, 29};
constexpr BannerStyle kEnemyBanner = {1.0f, 60, 1, 33, 30};
constexpr BannerStyle kOtherBanner = {1.0f, 60, 2, 34, 31};

constexpr KestaRect kOuterPlace = {46.0f, -120.0f, 974.0f, 974.0f};
constexpr KestaRect kInnerPlace = {140.0f, -30.0f, 782.0f, 782.0f};
constexpr KestaRect kOuterCell = {0.0f, 0.0f, 974.0f, 974.0f};
constexpr KestaRect kInnerCell = {0.0f, 0.0f, 782.0f, 782.0f};

// The strip's step this frame: fast in, slow through the middle, a pause,
// then fast out.
float StripStep(int32_t f)
{
    if (f <= 15)
        return 60.0f;
    if (f < 40)
        return 8.0f;
    if (f >= 50)
        return 50.0f;
    return 0.0f;
}

// The spins' step: fast while the banner opens, slow, and fast again from
// the late frame on (added to the slow step).
int32_t SpinStep(int32_t f, int32_t late, int32_t fast, int32_t slow)
{
    int32_t step = f <= 15 ? fast : f < 60 ? slow : 0;
    if (f >= late)
        step += fast;
    return step;
}

int32_t Turn(int32_t angle, int32_t step)
{
    return static_cast<int32_t>((static_cast<uint32_t>(angle) + static_cast<uint32_t>(step)) & 0xFFFFu);
}

void Advance(const BannerStyle& style, int32_t f)
{
    PhaseBanner& b = g_PhaseBanner;
    b.stripX += style.direction * StripStep(f);
    if (f >= 10)
        b.textAlpha = std::min(255, b.textAlpha + 20);
    if (f >= style.lateFrame)
        b.textAlpha = std::max(0, b.textAlpha - 40);
    b.spinA = Turn(b.spinA, SpinStep(f, style.lateFrame, 250, 50));
    b.spinB = Turn(b.spinB, -SpinStep(f, style.lateFrame, 220, 40));
}

void DrawCircle(int32_t slot, const KestaRect& place, const KestaRect& cell, int32_t angle, KestaColor color)
{
    if (slot < 0 || slot >= static_cast<int32_t>(g_SpriteTable.size()))
        return;
    KestaSprite::DrawSquareRotate(g_SpriteTable[slot].sprite, place, kBannerCircleDepth, &cell, color, angle, 1, 0.0f,
                                  0.0f, false);
}

void DrawBanner(const BannerStyle& style)
{
    Advance(style, g_BattleMap.stateFrames);
    const PhaseBanner& b = g_PhaseBanner;
    const SheetRects::Rect strip = SheetRects::At(SheetRects::kPhaseStart, "strip", style.row);
    const SheetRects::Rect text = SheetRects::At(SheetRects::kPhaseStart, "text", style.row);
    campdraw::Cell(kSlotPhaseStart, strip, b.stripX, b.stripY, campdraw::White(b.stripAlpha), kBannerStripDepth);
    campdraw::Cell(kSlotPhaseStart, text, b.textX, b.textY, campdraw::White(b.textAlpha), kBannerTextDepth);
    const KestaColor circles = campdraw::White(b.textAlpha);
    DrawCircle(style.outerSlot, kOuterPlace, kOuterCell, b.spinA, circles);
    DrawCircle(style.innerSlot, kInnerPlace, kInnerCell, b.spinB, circles);
}

}  // namespace

void DrawPlayerPhaseBanner() { DrawBanner(kPlayerBanner); }
void DrawEnemyPhaseBanner() { DrawBanner(kEnemyBanner); }

// Nothing resets the banner between the enemy's and the third faction's
// banner, so its strip would stay beyond the right edge; it starts again
// from the enemy-style start on the state's first drawn frame.
void DrawOtherPhaseBanner()
{
    if (g_BattleMap.stateFrames == 0)
        ResetPhaseBanner();
    DrawBanner(kOtherBanner);
}
