#include "game/shell/MapScroll.h"

#include "engine/core/KestaMath.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/shell/VirtualButtons.h"
#include "platform/PlatRand.h"

CMapScroll g_MapScroll;

namespace {

constexpr float kMaxVelocity = 15.0f;
constexpr float kRestX = 400.0f;  // the cursor's rest point in the view
constexpr float kRestY = 200.0f;

// Where the two axes differ: far from the rest point the vertical velocity
// jumps to full speed at once, and two of its damping constants are smaller.
struct AxisRule {
    bool farJumpsToFull;
    double approachDamping;  // the easing pair of the approach band
    double nearDamping;      // the first pair of the near band
};

constexpr AxisRule kAxisX = {false, 0.3, 0.6};
constexpr AxisRule kAxisY = {true, 0.2, 0.5};

// The damping constants are double literals: the sum is taken in double and
// stored back as float, which gives different roundings than float sums.
float AddDouble(float v, double c)
{
    return static_cast<float>(static_cast<double>(v) + c);
}

// One frame of one axis's velocity for the cursor's offset `d` from the rest
// point. Every test reads the velocity as the previous test left it.
float StepVelocity(float v, float d, const AxisRule& rule, bool sidewaysIdle)
{
    if (d <= -300.0f && v > -kMaxVelocity)
        v = rule.farJumpsToFull ? -kMaxVelocity : v - 3.0f;
    if (d >= 300.0f && v < kMaxVelocity)
        v = rule.farJumpsToFull ? kMaxVelocity : v + 3.0f;

    if (d <= -150.0f && v > -kMaxVelocity)
        v -= 1.0f;
    if (d >= 150.0f && v < kMaxVelocity)
        v += 1.0f;

    if (d >= -150.0f && d < -70.0f) {
        if (v > -9.0f)
            v = AddDouble(v, -0.8);
        if (v < -4.0f)
            v = AddDouble(v, rule.approachDamping);
    }
    if (d > 70.0f && d <= 150.0f) {
        if (v < 9.0f)
            v = AddDouble(v, 0.8);
        if (v > 4.0f)
            v = AddDouble(v, -rule.approachDamping);
    }

    if (d > -70.0f && d < 70.0f) {
        if (v < -2.2)
            v = AddDouble(v, rule.nearDamping);
        if (v > 2.2)
            v = AddDouble(v, -rule.nearDamping);
        if (v < 2.0)
            v = AddDouble(v, 0.4);
        if (v > -2.0)
            v = AddDouble(v, -0.4);
    }

    if (d > -40.0f && d < 40.0f) {
        if (v < 0.0f)
            v = AddDouble(v, 0.1);
        if (v > 0.0f)
            v = AddDouble(v, -0.1);
        if (v >= -0.2 && v <= 0.2)
            v = 0.0f;
    }

    if (sidewaysIdle) {
        if (v < 0.1)
            v = AddDouble(v, 0.05);
        if (v > -0.1)
            v = AddDouble(v, -0.05);
    }

    if (v < -kMaxVelocity)
        v = -kMaxVelocity;
    if (v > kMaxVelocity)
        v = kMaxVelocity;
    return v;
}

// A random direction of the runtime generator: twice a value of 0 to 32767.
int32_t RandomAngle()
{
    return 2 * plat::CrtRand();
}

// Caps an offset at its limit, then at 0. Written so that an offset that is
// not a number (a shake magnitude that was not one) also ends at 0, instead
// of staying unusable for every later frame.
float ClampOffset(float offset, float limit)
{
    if (offset >= limit)
        offset = limit;
    if (!(offset > 0.0f))
        offset = 0.0f;
    return offset;
}

}  // namespace

// In 64 bits: a map size from a damaged stage cannot overflow the product.
float MapScrollLimitX(int32_t maxX) { return static_cast<float>(static_cast<int64_t>(maxX) * kFieldCellPixels - 680); }

float MapScrollLimitY(int32_t maxY) { return static_cast<float>((static_cast<int64_t>(maxY) - 5) * kFieldCellPixels); }

void CMapScroll::UpdateMapScroll()
{
    settled = 0;
    const float dx = g_MapCursor.pixelX - 0.5f - kRestX - scrollX;
    const float dy = g_MapCursor.pixelY - 0.5f - kRestY - scrollY;

    // The vertical axis also drifts by the horizontal keys.
    const uint16_t sideways = INPUT_LEFT | INPUT_RIGHT;
    const bool sidewaysIdle = (g_InputIdle & sideways) == sideways;
    velocityX = StepVelocity(velocityX, dx, kAxisX, sidewaysIdle);
    velocityY = StepVelocity(velocityY, dy, kAxisY, sidewaysIdle);

    // A push in a random direction, then a half swing: out along a fresh
    // direction on an even count, back along it on an odd one.
    if (shakeFrames > 0) {
        shakeFrames -= 1;
        scrollX += KestaMath::Cos(RandomAngle()) * shakeMagnitude;
        scrollY += KestaMath::Sin(RandomAngle()) * shakeMagnitude;
    }
    if (shakeFrames > 0) {
        shakeFrames -= 1;
        const float half = shakeMagnitude * 0.5f;
        if (shakeFrames % 2 == 0) {
            shakeAngle = RandomAngle();
            scrollX += KestaMath::Cos(shakeAngle) * half;
            scrollY += KestaMath::Sin(shakeAngle) * half;
        } else {
            scrollX -= KestaMath::Cos(shakeAngle) * half;
            scrollY -= KestaMath::Sin(shakeAngle) * half;
        }
    }

    scrollX += velocityX;
    scrollY += velocityY;

    const float limitX = MapScrollLimitX(g_MapMaxX);
    const float limitY = MapScrollLimitY(g_MapMaxY);
    scrollX = ClampOffset(scrollX, limitX);
    scrollY = ClampOffset(scrollY, limitY);

    const bool farVertically = dy < -120.0f || dy > 120.0f;
    if (farVertically && scrollY != 0.0f && scrollY != limitY)
        return;
    if (dx >= -150.0f && dx <= 150.0f)
        settled = 1;
    else if (scrollX == 0.0f || scrollX == limitX)
        settled = 1;
}

void CMapScroll::StopMotion()
{
    velocityX = 0.0f;
    velocityY = 0.0f;
    shakeAngle = 0;
}

void ResetMapScroll()
{
    g_MapScroll = CMapScroll();
}
