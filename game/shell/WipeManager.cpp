/*
 * Draws the running screen wipe as quads whose place, size or opacity follows from a frame count.
 * WipeSet zeroes the count and stores the pattern; each Draw picks the pattern's method, which
 * moves on by one frame and queues its quads, so a wipe runs as fast as Draw is called. A finished
 * cover goes on being drawn until WipeSet starts another pattern. A new object holds None at count
 * 0, so its first draws play the fade from the plain overlay.
 */
#include "game/shell/WipeManager.h"

#include "engine/gfx/KestaRect.h"
#include "engine/gfx/KestaSprite.h"
#include "game/shell/SharedResources.h"

#include <algorithm>
#include <cstdint>

cWipeManager cWipeManagerObj;

namespace {

// Regions of the wipe image.
constexpr KestaRect kPlainCell{0, 0, 50, 50};
constexpr KestaRect kWhiteCell{400, 300, 50, 50};
constexpr KestaRect kPictureA{0, 0, 400, 300};
constexpr KestaRect kPictureALeft{0, 0, 100, 300};
constexpr KestaRect kPictureB{0, 300, 400, 300};
constexpr KestaRect kWhitePicture{0, 600, 400, 300};
constexpr float kCheckRegionX = 400.0f;
constexpr KestaRect kStrip{0, 0, 20, 20};

constexpr float kScreenWidth = 1280.0f, kScreenHeight = 720.0f;
constexpr KestaRect kScreen{0, 0, kScreenWidth, kScreenHeight};
constexpr float kDepth = 32767.0f;
constexpr int64_t kOpaque = 255;

// The frame from which each counting pattern's picture stands still.
constexpr int32_t kFadeLastFrame = 26;        // 255 - 10n reaches 0
constexpr int32_t kNormalLastFrame = 37;      // 7n reaches 255
constexpr int32_t kLeftFeedLastFrame = 51;    // 10n - 250 reaches 255
constexpr int32_t kWhiteFeedLastFrame = 34;   // 11(n - 10) reaches 255
constexpr int32_t kBlindStrips = 62;
constexpr int32_t kBlindGrowFrames = 20;
// The last strip starts at frame 60 and has grown by frame 80.
constexpr int32_t kBlindLastFrame = kBlindStrips - 2 + kBlindGrowFrames;

constexpr float kLeftSideStart = -800.0f, kLeftSideStep = 20.0f, kLeftSideStop = 200.0f;
constexpr int32_t kLeftSideFrames = 50;
constexpr float kCheckSweepFrom = 40.0f, kCheckSweepStep = 48.0f, kCheckSweepHeight = 768.0f;

// The clamp lets callers pass formulas that overshoot: 255 - 10 x 26 = -5 becomes 0 and 7 x 37 =
// 259 becomes 255.
KestaColor White(int64_t alpha) { return static_cast<KestaColor>(std::clamp<int64_t>(alpha, 0, kOpaque)) << 24 | 0xFFFFFF; }

void Quad(const KestaRect& source, const KestaRect& dest, int64_t alpha)
{
    KestaSprite::DrawSquare(SpriteOfSlot(kWipeSlot), dest, kDepth, &source, White(alpha), 1, false);
}

KestaRect Screen(float x, float y) { return {x, y, kScreenWidth, kScreenHeight}; }

}  // namespace

void cWipeManager::WipeSet(WipePaternNum newPattern)
{
    counter = 0;
    pattern = newPattern;
    x = 0.0f;
    y = 0.0f;
}

int32_t cWipeManager::Advance(int32_t last)
{
    // Counting on past the last frame would change nothing on the screen
    // and, after months of frames, overflow the alpha products.
    if (counter < last)
        ++counter;
    return std::min(counter, last);
}

void cWipeManager::Draw()
{
    switch (pattern) {
    case None:
        DrawFade(false);
        break;
    case None_White:
        DrawFade(true);
        break;
    case Normal:
        DrawNormal();
        break;
    case LeftSide:
        DrawLeftSide();
        break;
    case Check:
        DrawCheck();
        break;
    case LeftFeed:
        DrawLeftFeed(false);
        break;
    case LeftBlind:
        DrawLeftBlind();
        break;
    case LeftFeed_white:
        DrawLeftFeed(true);
        break;
    default:  // Blank and every value outside the patterns
        break;
    }
}

void cWipeManager::DrawFade(bool white)
{
    const int64_t n = Advance(kFadeLastFrame);
    Quad(white ? kWhiteCell : kPlainCell, kScreen, kOpaque - 10 * n);
}

void cWipeManager::DrawNormal()
{
    if (counter == 0)
        x = y = 0.0f;
    const int64_t n = Advance(kNormalLastFrame);
    Quad(kPlainCell, kScreen, 7 * n);
}

void cWipeManager::DrawLeftSide()
{
    if (counter == 0) {
        x = kLeftSideStart;
        y = 0.0f;
    }
    // Frame 50 reaches -800 + 50 x 20 = 200. The condition allows one more pass, which the min
    // holds at 200, and counter then rests at 51.
    if (counter <= kLeftSideFrames) {
        x = std::min(x + kLeftSideStep, kLeftSideStop);
        ++counter;
    }
    Quad(kPictureA, Screen(x, y), kOpaque);
    // Trails the panel by 800 pixels to fill what it leaves open: at the stop the panel starts at
    // 200 and this quad spans -600 to 680.
    Quad(kPictureALeft, Screen(x + kLeftSideStart, y), kOpaque);
}

void cWipeManager::DrawCheck()
{
    if (counter == 0)
        x = y = 0.0f;
    x += 1.0f;
    // Here x counts the frames; counter only marks the wipe as started, so that the reset above
    // doesn't run again.
    counter = 1;
    Quad({kCheckRegionX, 0, 8 * x, 6 * x}, {0, 0, 16 * x, 12 * x}, kOpaque);
    // The sweep widens by 48 pixels a frame and passes the screen's 1280 at x = 67, with 48 x 27 =
    // 1296.
    if (x >= kCheckSweepFrom)
        Quad(kPlainCell, {0, 0, kCheckSweepStep * (x - kCheckSweepFrom), kCheckSweepHeight}, kOpaque);
}

void cWipeManager::DrawLeftFeed(bool white)
{
    if (counter == 0)
        x = y = 0.0f;
    const int64_t n = Advance(white ? kWhiteFeedLastFrame : kLeftFeedLastFrame);
    Quad(white ? kWhitePicture : kPictureB, Screen(x, y), 10 * n);
    // The overlay's alpha stays at 0 up to frame 10 (white) or 25 (plain), so the picture shows
    // alone first.
    Quad(white ? kWhiteCell : kPlainCell, kScreen, white ? 11 * (n - 10) : 10 * n - 250);
}

void cWipeManager::DrawLeftBlind()
{
    const int64_t n = Advance(kBlindLastFrame);
    blindFrames = kBlindGrowFrames;
    for (int64_t k = 0; k < kBlindStrips; ++k) {
        const int64_t start = k - 1;
        if (n < start)
            continue;
        // A growing strip moves its left edge back 1 pixel and widens by 4 each frame. Strip 2
        // starts at frame 1; at frame 5 it is at 82 - 31 - 5 = 46 and 16 wide, and from frame 21
        // it rests at 40. Resting strips are 50 wide and 40 apart, so they overlap and leave no
        // gaps.
        const KestaRect dest =
            n < start + blindFrames
                ? KestaRect{static_cast<float>(41 * k - 31 - n), 0, static_cast<float>(4 * (n - start)), 768}
                : KestaRect{static_cast<float>(40 * k - 40), 0, 50, 768};
        Quad(kStrip, dest, kOpaque);
    }
}

void ResetWipeManager() { cWipeManagerObj = cWipeManager(); }
