// The map view following the cursor frame by frame: the velocity steps of
// both axes in float with the double damping constants, the idle drift that
// both axes take from the horizontal keys, the limits of the map, the
// settled flag and the screen shake from the runtime generator.
#include "game/shell/MapScroll.h"

#include "engine/core/KestaMath.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/shell/GameShell.h"
#include "game/shell/VirtualButtons.h"
#include "platform/PlatRand.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

// g_InputIdle with every direction up, and with one of them held.
constexpr uint16_t kAllIdle = 0xF00F;
constexpr uint16_t kRightHeld = kAllIdle & ~INPUT_RIGHT;
constexpr uint16_t kLeftHeld = kAllIdle & ~INPUT_LEFT;
constexpr uint16_t kUpHeld = kAllIdle & ~INPUT_UP;

// A damping constant applied as the program does: in double, stored as float.
float Damped(float v, double c)
{
    return static_cast<float>(static_cast<double>(v) + c);
}

class MapScrollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGameShell();
        plat::CrtRandReset();
        g_MapMaxX = 99;
        g_MapMaxY = 99;
        g_MapCursor = CMapCursor();
    }
    void TearDown() override
    {
        ResetGameShell();
        g_MapMaxX = 0;
        g_MapMaxY = 0;
        g_MapCursor = CMapCursor();
    }

    // The cursor `dx`, `dy` pixels from the rest point of the current view.
    static void CursorFromRest(float dx, float dy)
    {
        g_MapCursor.pixelX = g_MapScroll.scrollX + 400.5f + dx;
        g_MapCursor.pixelY = g_MapScroll.scrollY + 200.5f + dy;
    }
};

TEST(MapScrollLimits, FollowTheMapSizeAndNeverOverflow)
{
    const struct {
        int32_t max;
        float x, y;
    } cases[] = {
        {99, 5260.0f, 5640.0f},
        {30, 1120.0f, 1500.0f},
        {12, 40.0f, 420.0f},
        {11, -20.0f, 360.0f},
        {5, -380.0f, 0.0f},
        {0, -680.0f, -300.0f},
        {-7, -1100.0f, -720.0f},
        {INT32_MAX, static_cast<float>(int64_t{INT32_MAX} * 60 - 680),
         static_cast<float>((int64_t{INT32_MAX} - 5) * 60)},
        {INT32_MIN, static_cast<float>(int64_t{INT32_MIN} * 60 - 680),
         static_cast<float>((int64_t{INT32_MIN} - 5) * 60)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapScrollLimitX(c.max), c.x) << c.max;
        EXPECT_EQ(MapScrollLimitY(c.max), c.y) << c.max;
    }
}

// Far to the right of and below the rest point: horizontally 3 + 1 a frame
// up to 15, vertically 15 at once; with both horizontal keys up each
// velocity also loses 0.05 (in double) every frame.
TEST_F(MapScrollTest, FarCursorSpeedsUpAxisByAxis)
{
    const float idleX1 = Damped(0.0f + 3.0f + 1.0f, -0.05);
    const float idleX2 = Damped(idleX1 + 3.0f + 1.0f, -0.05);
    const float idleX3 = Damped(idleX2 + 3.0f + 1.0f, -0.05);
    const float idleY = Damped(15.0f, -0.05);
    const struct {
        uint16_t idle;
        float vx[4], vy[4];
    } cases[] = {
        // Frame 4: 15.85 less the drift, then clamped.
        {kAllIdle, {idleX1, idleX2, idleX3, 15.0f}, {idleY, idleY, idleY, idleY}},
        {kRightHeld, {4.0f, 8.0f, 12.0f, 15.0f}, {15.0f, 15.0f, 15.0f, 15.0f}},
        {kLeftHeld, {4.0f, 8.0f, 12.0f, 15.0f}, {15.0f, 15.0f, 15.0f, 15.0f}},
        // The vertical keys do not count for either axis.
        {kUpHeld, {idleX1, idleX2, idleX3, 15.0f}, {idleY, idleY, idleY, idleY}},
    };
    for (const auto& c : cases) {
        ResetMapScroll();
        g_InputIdle = c.idle;
        g_MapCursor.pixelX = 2000.5f;
        g_MapCursor.pixelY = 1000.5f;
        float sx = 0.0f, sy = 0.0f;
        for (int frame = 0; frame < 4; ++frame) {
            g_MapScroll.UpdateMapScroll();
            sx += c.vx[frame];
            sy += c.vy[frame];
            EXPECT_EQ(g_MapScroll.velocityX, c.vx[frame]) << c.idle << " frame " << frame;
            EXPECT_EQ(g_MapScroll.velocityY, c.vy[frame]) << c.idle << " frame " << frame;
            EXPECT_EQ(g_MapScroll.scrollX, sx) << c.idle << " frame " << frame;
            EXPECT_EQ(g_MapScroll.scrollY, sy) << c.idle << " frame " << frame;
            // Still 800 pixels too high and inside the map: not settled.
            EXPECT_EQ(g_MapScroll.settled, 0);
        }
    }
}

// The bands nearer the rest point, one frame from a known velocity.
TEST_F(MapScrollTest, BandsNearTheRestPointEaseTheVelocity)
{
    const struct {
        float d;     // offset on both axes
        float v;     // velocity on both axes before the frame
        float vx, vy;
    } cases[] = {
        // 150 pixels: +1, then the approach band (0.8 up to 9, easing above 4).
        {150.0f, 2.0f, Damped(3.0f, 0.8), Damped(3.0f, 0.8)},
        // At 9 after the +1 the 0.8 no longer applies; the easing does.
        {150.0f, 8.0f, Damped(9.0f, -0.3), Damped(9.0f, -0.2)},
        {-100.0f, -10.0f, Damped(-10.0f, 0.3), Damped(-10.0f, 0.2)},
        {-100.0f, -5.0f, Damped(Damped(-5.0f, -0.8), 0.3), Damped(Damped(-5.0f, -0.8), 0.2)},
        // 70 exactly lies in neither band.
        {70.0f, 3.0f, 3.0f, 3.0f},
        // The near band: beyond 2.2 eased first; then +0.4 below 2 and -0.4
        // above -2, each on the value as it then stands.
        {60.0f, 3.0f, Damped(Damped(3.0f, -0.6), -0.4), Damped(Damped(3.0f, -0.5), -0.4)},
        {-60.0f, -3.0f, Damped(Damped(-3.0f, 0.6), 0.4), Damped(Damped(-3.0f, 0.5), 0.4)},  // x ends at -2 exactly
        // The rest band: 0.1 towards 0, and 0 within 0.2.
        {0.0f, 1.0f, Damped(Damped(Damped(1.0f, 0.4), -0.4), -0.1), Damped(Damped(Damped(1.0f, 0.4), -0.4), -0.1)},
        {39.0f, 0.3f, 0.0f, 0.0f},
        {-39.0f, -0.25f, 0.0f, 0.0f},
        {-39.0f, -0.5f, Damped(Damped(Damped(-0.5f, 0.4), -0.4), 0.1), Damped(Damped(Damped(-0.5f, 0.4), -0.4), 0.1)},
    };
    for (const auto& c : cases) {
        ResetMapScroll();
        g_InputIdle = kRightHeld;
        g_MapScroll.scrollX = 2000.0f;
        g_MapScroll.scrollY = 2000.0f;
        g_MapScroll.velocityX = c.v;
        g_MapScroll.velocityY = c.v;
        CursorFromRest(c.d, c.d);
        g_MapScroll.UpdateMapScroll();
        EXPECT_EQ(g_MapScroll.velocityX, c.vx) << c.d << ", " << c.v;
        EXPECT_EQ(g_MapScroll.velocityY, c.vy) << c.d << ", " << c.v;
    }
}

// At the rest point a velocity dies away and the view is settled all along;
// with a horizontal key held it ends at exactly 0, with both up the drift of
// step 6 leaves a remainder far below a pixel.
TEST_F(MapScrollTest, AtTheRestPointTheVelocityDecaysAndStaysSettled)
{
    for (uint16_t idle : {kRightHeld, kAllIdle}) {
        ResetMapScroll();
        g_InputIdle = idle;
        g_MapScroll.scrollX = 1000.0f;
        g_MapScroll.scrollY = 1000.0f;
        g_MapScroll.velocityX = 1.5f;
        g_MapScroll.velocityY = -1.5f;
        CursorFromRest(0.0f, 0.0f);
        for (int frame = 0; frame < 30; ++frame) {
            g_MapScroll.UpdateMapScroll();
            EXPECT_EQ(g_MapScroll.settled, 1) << idle << " frame " << frame;
        }
        if (idle == kRightHeld) {
            EXPECT_EQ(g_MapScroll.velocityX, 0.0f);
            EXPECT_EQ(g_MapScroll.velocityY, 0.0f);
        } else {
            EXPECT_LT(std::fabs(g_MapScroll.velocityX), 1e-6f);
            EXPECT_LT(std::fabs(g_MapScroll.velocityY), 1e-6f);
        }
        // A few pixels of travel (1.4 + 1.3 + ... without the drift) before
        // it stops.
        EXPECT_GT(g_MapScroll.scrollX, 1005.0f);
        EXPECT_LT(g_MapScroll.scrollX, 1012.0f);
        EXPECT_LT(g_MapScroll.scrollY, 995.0f);
        EXPECT_GT(g_MapScroll.scrollY, 988.0f);
    }
}

// At an edge, and on a map too small to scroll, the offset stops at the
// limit and the view counts as settled although the cursor is still far.
TEST_F(MapScrollTest, EdgesStopTheOffsetAndSettleTheView)
{
    const struct {
        const char* name;
        int32_t maxX, maxY;
        float sx, sy, vx, vy;  // before the frame
        float cx, cy;          // cursor pixels
        float wantX, wantY;
        uint8_t settled;
    } cases[] = {
        {"right edge", 30, 99, 1110.0f, 1000.0f, 15.0f, 0.0f, 3000.5f, 1200.5f, 1120.0f, 1000.0f, 1},
        {"left edge", 99, 99, 5.0f, 1000.0f, -15.0f, 0.0f, 0.0f, 1200.5f, 0.0f, 1000.0f, 1},
        {"bottom edge", 99, 20, 1000.0f, 890.0f, 0.0f, 15.0f, 1400.5f, 3000.5f, 1000.0f, 900.0f, 1},
        {"top edge", 99, 99, 1000.0f, 8.0f, 0.0f, -15.0f, 1400.5f, 0.0f, 1000.0f, 0.0f, 1},
        {"bottom right corner", 30, 20, 1110.0f, 890.0f, 15.0f, 15.0f, 9000.5f, 9000.5f, 1120.0f, 900.0f, 1},
        {"too small", 5, 3, 0.0f, 0.0f, 0.0f, 0.0f, 4000.5f, 4000.5f, 0.0f, 0.0f, 1},
        {"map size 0", 0, 0, 0.0f, 0.0f, 15.0f, 15.0f, 4000.5f, 4000.5f, 0.0f, 0.0f, 1},
        {"negative size", -7, -99, 0.0f, 0.0f, 15.0f, 15.0f, 4000.5f, 4000.5f, 0.0f, 0.0f, 1},
        {"smallest int", INT32_MIN, INT32_MIN, 0.0f, 0.0f, 0.0f, 0.0f, 4000.5f, 4000.5f, 0.0f, 0.0f, 1},
        // Far only sideways, inside the map: not settled.
        {"far sideways", 99, 99, 1000.0f, 1000.0f, 0.0f, 0.0f, 3000.5f, 1200.5f, 1004.0f, 1000.0f, 0},
        // Far only downwards, inside the map: not settled either.
        {"far downwards", 99, 99, 1000.0f, 1000.0f, 0.0f, 0.0f, 1400.5f, 3000.5f, 1000.0f, 1015.0f, 0},
    };
    for (const auto& c : cases) {
        ResetMapScroll();
        g_InputIdle = kRightHeld;
        g_MapMaxX = c.maxX;
        g_MapMaxY = c.maxY;
        g_MapScroll.scrollX = c.sx;
        g_MapScroll.scrollY = c.sy;
        g_MapScroll.velocityX = c.vx;
        g_MapScroll.velocityY = c.vy;
        g_MapCursor.pixelX = c.cx;
        g_MapCursor.pixelY = c.cy;
        g_MapScroll.UpdateMapScroll();
        EXPECT_EQ(g_MapScroll.scrollX, c.wantX) << c.name;
        EXPECT_EQ(g_MapScroll.scrollY, c.wantY) << c.name;
        EXPECT_EQ(g_MapScroll.settled, c.settled) << c.name;
        // Another frame does not move past the limit.
        g_MapScroll.UpdateMapScroll();
        if (c.settled) {
            EXPECT_EQ(g_MapScroll.scrollX, c.wantX) << c.name;
            EXPECT_EQ(g_MapScroll.scrollY, c.wantY) << c.name;
        }
    }
}

// A cursor far outside the map (a damaged position) only saturates the
// velocities; nothing becomes infinite or not a number.
TEST_F(MapScrollTest, CursorFarOutsideOnlySaturates)
{
    const float far = 3.0e38f;
    for (float c : {far, -far}) {
        ResetMapScroll();
        g_InputIdle = kRightHeld;
        g_MapCursor.pixelX = c;
        g_MapCursor.pixelY = c;
        for (int frame = 0; frame < 20; ++frame)
            g_MapScroll.UpdateMapScroll();
        const float v = c > 0 ? 15.0f : -15.0f;
        EXPECT_EQ(g_MapScroll.velocityX, v);
        EXPECT_EQ(g_MapScroll.velocityY, v);
        EXPECT_TRUE(std::isfinite(g_MapScroll.scrollX));
        EXPECT_TRUE(std::isfinite(g_MapScroll.scrollY));
        EXPECT_GE(g_MapScroll.scrollX, 0.0f);
        EXPECT_LE(g_MapScroll.scrollX, MapScrollLimitX(g_MapMaxX));
    }
}

// A shake of 10 frames: five calls each push once by the magnitude along a
// random direction and swing by half of it along another; then nothing.
// The same generator state gives the same offsets again.
TEST_F(MapScrollTest, ShakeMovesTheViewForHalfItsFrames)
{
    auto run = [this]() {
        ResetMapScroll();
        g_InputIdle = kRightHeld;
        g_MapScroll.scrollX = 1000.0f;
        g_MapScroll.scrollY = 1000.0f;
        CursorFromRest(0.0f, 0.0f);
        g_MapScroll.shakeFrames = 10;
        g_MapScroll.shakeMagnitude = 4.0f;
        std::vector<std::pair<float, float>> offsets;
        for (int call = 0; call < 8; ++call) {
            g_MapScroll.UpdateMapScroll();
            offsets.emplace_back(g_MapScroll.scrollX, g_MapScroll.scrollY);
        }
        return offsets;
    };

    plat::CrtRandReset();
    const int r1 = plat::CrtRand(), r2 = plat::CrtRand(), r3 = plat::CrtRand();
    plat::CrtRandReset();
    const auto first = run();
    // The first call's push takes the x and y directions from two draws and
    // the swing's direction from a third.
    const float wantX = 1000.0f + KestaMath::Cos(2 * r1) * 4.0f + KestaMath::Cos(2 * r3) * 2.0f;
    const float wantY = 1000.0f + KestaMath::Sin(2 * r2) * 4.0f + KestaMath::Sin(2 * r3) * 2.0f;
    EXPECT_EQ(first[0].first, wantX);
    EXPECT_EQ(first[0].second, wantY);

    float prevX = 1000.0f, prevY = 1000.0f;
    for (int call = 0; call < 8; ++call) {
        const bool moved = first[call].first != prevX || first[call].second != prevY;
        EXPECT_EQ(moved, call < 5) << "call " << call;
        EXPECT_LE(std::fabs(first[call].first - prevX), 6.0f);
        EXPECT_LE(std::fabs(first[call].second - prevY), 6.0f);
        prevX = first[call].first;
        prevY = first[call].second;
    }
    EXPECT_EQ(g_MapScroll.shakeFrames, 0);

    plat::CrtRandReset();
    EXPECT_EQ(run(), first);
}

// An odd count swings back along the stored direction; a count of 0 or
// below does nothing and is left as it is.
TEST_F(MapScrollTest, OddShakeSwingsBackAndNoFramesDoNothing)
{
    g_InputIdle = kRightHeld;
    g_MapScroll.scrollX = 1000.0f;
    g_MapScroll.scrollY = 1000.0f;
    CursorFromRest(0.0f, 0.0f);
    g_MapScroll.shakeFrames = 3;
    g_MapScroll.shakeMagnitude = 8.0f;
    g_MapScroll.shakeAngle = 16384;  // a quarter turn: straight down
    plat::CrtRandReset();
    const int r1 = plat::CrtRand(), r2 = plat::CrtRand();
    plat::CrtRandReset();
    g_MapScroll.UpdateMapScroll();
    EXPECT_EQ(g_MapScroll.shakeFrames, 1);
    EXPECT_EQ(g_MapScroll.shakeAngle, 16384);
    EXPECT_EQ(g_MapScroll.scrollX, 1000.0f + KestaMath::Cos(2 * r1) * 8.0f - KestaMath::Cos(16384) * 4.0f);
    EXPECT_EQ(g_MapScroll.scrollY, 1000.0f + KestaMath::Sin(2 * r2) * 8.0f - KestaMath::Sin(16384) * 4.0f);

    for (int32_t frames : {0, -1, INT32_MIN}) {
        g_MapScroll.scrollX = 1000.0f;
        g_MapScroll.scrollY = 1000.0f;
        g_MapScroll.velocityX = 0.0f;
        g_MapScroll.velocityY = 0.0f;
        CursorFromRest(0.0f, 0.0f);
        g_MapScroll.shakeFrames = frames;
        g_MapScroll.UpdateMapScroll();
        EXPECT_EQ(g_MapScroll.scrollX, 1000.0f) << frames;
        EXPECT_EQ(g_MapScroll.scrollY, 1000.0f) << frames;
        EXPECT_EQ(g_MapScroll.shakeFrames, frames);
    }
}

// A shake magnitude that is not a number leaves the view at 0, not broken.
TEST_F(MapScrollTest, NotANumberShakeEndsAtZero)
{
    g_InputIdle = kRightHeld;
    g_MapScroll.scrollX = 1000.0f;
    g_MapScroll.scrollY = 1000.0f;
    CursorFromRest(0.0f, 0.0f);
    g_MapScroll.shakeFrames = 2;
    g_MapScroll.shakeMagnitude = NAN;
    g_MapScroll.UpdateMapScroll();
    EXPECT_EQ(g_MapScroll.scrollX, 0.0f);
    EXPECT_EQ(g_MapScroll.scrollY, 0.0f);
}

TEST_F(MapScrollTest, StopMotionClearsVelocitiesAndAngleOnly)
{
    g_MapScroll.settled = 1;
    g_MapScroll.scrollX = 12.0f;
    g_MapScroll.scrollY = 34.0f;
    g_MapScroll.velocityX = 5.0f;
    g_MapScroll.velocityY = -5.0f;
    g_MapScroll.shakeMagnitude = 6.0f;
    g_MapScroll.shakeFrames = 18;
    g_MapScroll.shakeAngle = 999;
    g_MapScroll.StopMotion();
    EXPECT_EQ(g_MapScroll.velocityX, 0.0f);
    EXPECT_EQ(g_MapScroll.velocityY, 0.0f);
    EXPECT_EQ(g_MapScroll.shakeAngle, 0);
    EXPECT_EQ(g_MapScroll.settled, 1);
    EXPECT_EQ(g_MapScroll.scrollX, 12.0f);
    EXPECT_EQ(g_MapScroll.scrollY, 34.0f);
    EXPECT_EQ(g_MapScroll.shakeMagnitude, 6.0f);
    EXPECT_EQ(g_MapScroll.shakeFrames, 18);
}

}  // namespace
