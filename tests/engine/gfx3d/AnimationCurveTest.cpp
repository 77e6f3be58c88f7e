// Keyframe curves: evaluation by mode over tables of keys and times, the
// slot table's limits, and curves such as a model file may give (no keys,
// keys out of order, two keys at one time, slot numbers that name nothing).
#include "engine/gfx3d/KestaAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Key {
    float time, value;
};

// Each test starts with a newly initialised slot table, so a curve that a test leaves unreleased
// takes no slot from the next one.
class AnimationCurveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(KestaAnimation::Initialize()); }
    void TearDown() override
    {
        KestaAnimation::Finalize();
        // The full-table test sets a count of 4, which must not carry over into the next
        // Initialize. With 0 put back, the tests expect the default count again.
        KestaAnimation::SetSlotCount(0);
    }

    // Makes a curve whose keys carry no tangents of their own (both flags false) and returns its
    // slot. If Create gives -1, the SetKey calls go to a slot that names no curve, and the caller
    // sees the -1.
    static int32_t Curve(const std::vector<Key>& keys)
    {
        const int32_t slot = KestaAnimation::Create(uint32_t(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i)
            KestaAnimation::SetKey(slot, uint32_t(i), keys[i].time, keys[i].value, false, false, 0.0f, 0.0f);
        return slot;
    }
};

// No key in these tests has the value -7, so this result shows that a curve gave no value of its
// own.
constexpr float kDefault = -7.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(AnimationCurveTest, ValuesByModeAndTime)
{
    struct Case {
        std::vector<Key> keys;
        int32_t mode;
        float time;
        float expected;
    };
    const std::vector<Key> peak = {{0, 0}, {10, 10}, {20, 0}};
    const std::vector<Key> flat = {{0, 4}, {10, 4}};
    // Mode 1 interpolates: at 12.5 the peak has gone a quarter of the way from 10 to 0, giving
    // 7.5. Mode 0 holds the earlier key's value, so 9.9 still gives 0 and 10 gives 10. Times
    // outside the keys take the nearest end's value, a single key gives its value at any time, and
    // modes 4 and -1 give the default.
    const Case cases[] = {
        {peak, 1, 5.0f, 5.0f},    {peak, 1, 15.0f, 5.0f},  {peak, 1, 0.0f, 0.0f},   {peak, 1, -3.0f, 0.0f},
        {peak, 1, 20.0f, 0.0f},   {peak, 1, 25.0f, 0.0f},  {peak, 1, 12.5f, 7.5f},  {peak, 0, 9.9f, 0.0f},
        {peak, 0, 10.0f, 10.0f},  {peak, 0, 15.0f, 10.0f}, {peak, 2, 5.0f, 0.0f},   {peak, 4, 5.0f, kDefault},
        {peak, -1, 5.0f, kDefault}, {flat, 1, 2.5f, 4.0f}, {flat, 1, 7.0f, 4.0f},   {flat, 3, 2.5f, 4.0f},
        {flat, 3, 9.0f, 4.0f},    {flat, 0, 5.0f, 4.0f},   {{{3, 8}}, 1, 1.0f, 8.0f}, {{{3, 8}}, 3, 1.0f, 8.0f},
    };
    for (const Case& c : cases) {
        const int32_t slot = Curve(c.keys);
        ASSERT_GE(slot, 0);
        EXPECT_FLOAT_EQ(KestaAnimation::GetValue(slot, c.time, c.mode, kDefault), c.expected)
            << "mode " << c.mode << " time " << c.time << " keys " << c.keys.size();
        KestaAnimation::Release(slot);
    }
}

TEST_F(AnimationCurveTest, TwoKeySplineRisesSmoothlyFromFirstToLastValue)
{
    // Each of the two keys is the other's neighbour in the ring, so the
    // computed tangents have no time span to divide by: they fall back to
    // the difference of the values, which makes the spline a straight line.
    const int32_t slot = Curve({{0, 0}, {10, 10}});
    // Starts at the first key's value, so the strict rise is also checked for the first sample, at
    // 0.5.
    float previous = 0.0f;
    for (float t = 0.5f; t < 10.0f; t += 0.5f) {
        const float v = KestaAnimation::GetValue(slot, t, KESTA_ANIMATION_SPLINE, kDefault);
        ASSERT_TRUE(std::isfinite(v)) << t;
        EXPECT_GT(v, previous) << t;
        // On a straight line from (0, 0) to (10, 10) the value equals the time. At 2.5, s = 0.25
        // and both tangents are 10: 1.5625 + 1.40625 - 0.46875 = 2.5.
        EXPECT_NEAR(v, t, 1e-5f) << t;
        previous = v;
    }
}

TEST_F(AnimationCurveTest, SplineUsesGivenTangentsAndRingNeighbours)
{
    // Keys (0, 0), (10, 10), (20, 0): at 5, s = 0.5 gives weights 1/2, 1/2,
    // 1/8, -1/8. The start tangent of the first interval uses the last key
    // as the previous key: 10 / (10 - 20) x (10 - 0) = -10; the end tangent
    // uses key 2: 10 / (20 - 0) x (0 - 0) = 0.
    const int32_t slot = Curve({{0, 0}, {10, 10}, {20, 0}});
    // The expected value is 5 - 1.25 - 0 = 3.75, below the 5 that a straight line would give.
    EXPECT_FLOAT_EQ(KestaAnimation::GetValue(slot, 5.0f, KESTA_ANIMATION_SPLINE, kDefault),
                    0.5f * 10.0f + 0.125f * -10.0f - 0.125f * 0.0f);
    // Given tangents replace the computed ones.
    KestaAnimation::SetKey(slot, 0, 0.0f, 0.0f, false, true, 0.0f, 8.0f);
    // In the interval from key 0 to key 1, key 0's second flag and number give the start tangent,
    // 8, and key 1's first flag and number give the end tangent, 4. The result is 5 + 1 - 0.5 =
    // 5.5. The curve has already been evaluated once, so SetKey must also take effect after a
    // read.
    KestaAnimation::SetKey(slot, 1, 10.0f, 10.0f, true, false, 4.0f, 0.0f);
    EXPECT_FLOAT_EQ(KestaAnimation::GetValue(slot, 5.0f, KESTA_ANIMATION_SPLINE, kDefault),
                    5.0f + 0.125f * 8.0f - 0.125f * 4.0f);
}

TEST_F(AnimationCurveTest, EvaluationOrderDoesNotChangeValues)
{
    // A curve remembers where its last search ended; values must not depend
    // on the times asked before, key times included.
    const std::vector<Key> keys = {{0, 1}, {10, 5}, {20, 2}, {30, 8}, {40, 3}, {50, 9}};
    // The steps run from -1 to 49 and hit no key time. The five times added below supply three key
    // times and a point just either side of 10, and they make the forward pass jump back from 49
    // to 10.
    std::vector<float> times;
    for (float t = -1.0f; t <= 51.0f; t += 2.5f)
        times.push_back(t);
    for (float t : {10.0f, 20.0f, 30.0f, 9.999f, 10.001f})
        times.push_back(t);
    for (int32_t mode = 0; mode < 4; ++mode) {
        const int32_t forward = Curve(keys), backward = Curve(keys);
        std::vector<float> there, back;
        for (float t : times)
            there.push_back(KestaAnimation::GetValue(forward, t, mode, kDefault));
        // Counts down with an unsigned index: the test comes before the decrement, so the loop
        // body sees the last index down to 0 and then stops.
        for (size_t i = times.size(); i-- > 0;)
            back.push_back(KestaAnimation::GetValue(backward, times[i], mode, kDefault));
        for (size_t i = 0; i < times.size(); ++i) {
            // A new curve for each time has no earlier search to remember, so its value is the
            // reference. The comparison is exact, since the same inputs should give the same float
            // whatever was asked before.
            const int32_t fresh = Curve(keys);
            const float once = KestaAnimation::GetValue(fresh, times[i], mode, kDefault);
            EXPECT_EQ(there[i], once) << "mode " << mode << " time " << times[i];
            // back was filled from the last time to the first, so the value for times[i] sits at
            // the mirrored index: with 26 times, i = 0 is at 25.
            EXPECT_EQ(back[times.size() - 1 - i], once) << "mode " << mode << " time " << times[i];
            KestaAnimation::Release(fresh);
        }
        KestaAnimation::Release(forward);
        KestaAnimation::Release(backward);
    }
}

TEST_F(AnimationCurveTest, HermiteWeights)
{
    // Each row is s, then the weights of the start value, end value, start tangent and end
    // tangent. For s = 0.25 the start value's weight is 2/64 - 3/16 + 1 = 0.84375, and the two
    // value weights add up to 1.
    const float cases[][5] = {
        {0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.5f, 0.125f, -0.125f},
        {0.25f, 0.84375f, 0.15625f, 0.140625f, -0.046875f},
    };
    for (const auto& c : cases) {
        float h[4];
        KestaAnimation::HermiteBasis(c[0], &h[0], &h[1], &h[2], &h[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(h[i], c[1 + i]) << "s " << c[0] << " weight " << i;
    }
}

TEST_F(AnimationCurveTest, KeysFormARingAndSetKeyWrapsItsIndex)
{
    const int32_t slot = KestaAnimation::Create(3);
    // Fetched once and read again after each SetKey below, so the test also relies on keys being
    // changed in place.
    const KestaAnimationCurve* curve = KestaAnimation::GetCurve(slot);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->keys[0].previous, &curve->keys[2]);
    EXPECT_EQ(curve->keys[2].next, &curve->keys[0]);
    EXPECT_EQ(curve->keys[1].next, &curve->keys[2]);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(curve->coefficients[i], 0.0f);
    // The index is taken modulo the key count: 5 mod 3 is 2, and 3 mod 3 is 0 further down.
    // Setting the last key must also update lastTime, and setting key 0 must update firstTime.
    KestaAnimation::SetKey(slot, 5, 30.0f, 1.0f, false, false, 0, 0);  // key 2
    EXPECT_EQ(curve->keys[2].time, 30.0f);
    EXPECT_EQ(curve->lastTime, 30.0f);
    KestaAnimation::SetKey(slot, 3, -2.0f, 1.0f, false, false, 0, 0);  // key 0
    EXPECT_EQ(curve->firstTime, -2.0f);
}

TEST_F(AnimationCurveTest, FindKeyReturnsTheIntervalStart)
{
    // The ring links are null, so the search has to work from the array, the key times and the
    // count alone.
    const KestaAnimationKey keys[] = {
        {0, 0, 0, 0, 0, 0, nullptr, nullptr},  {10, 0, 0, 0, 0, 0, nullptr, nullptr},
        {20, 0, 0, 0, 0, 0, nullptr, nullptr}, {30, 0, 0, 0, 0, 0, nullptr, nullptr},
    };
    // A time equal to a key's belongs to the interval that key starts, so 10 gives key 1 while
    // 29.9 still gives key 2. Times before the first key give key 0; the last key's time and later
    // ones give key 3.
    const struct {
        float time;
        int index;
    } cases[] = {{-1, 0}, {0, 0}, {5, 0}, {10, 1}, {10.5f, 1}, {25, 2}, {29.9f, 2}, {30, 3}, {99, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(KestaAnimation::FindKey(keys, c.time, 4), &keys[c.index]) << c.time;
    // Out of order: no interval holds 15, and the search stays on the keys.
    const KestaAnimationKey shuffled[] = {
        {0, 0, 0, 0, 0, 0, nullptr, nullptr}, {20, 0, 0, 0, 0, 0, nullptr, nullptr},
        {5, 0, 0, 0, 0, 0, nullptr, nullptr}, {30, 0, 0, 0, 0, 0, nullptr, nullptr},
    };
    const KestaAnimationKey* found = KestaAnimation::FindKey(shuffled, 15.0f, 4);
    // Accepts null or one of the first three keys, each of which has another key after it in the
    // array.
    EXPECT_TRUE(found == nullptr || (found >= shuffled && found < shuffled + 3));
}

TEST_F(AnimationCurveTest, DamagedCurvesGiveFiniteValuesOrTheDefault)
{
    // Two keys at one time with different values: no span to divide by.
    int32_t slot = Curve({{0, 0}, {5, 1}, {5, 3}, {10, 3}});
    // The default is finite too, so a mode may either evaluate the curve or decline it; what must
    // not come out is infinity or NaN from dividing by 5 - 5.
    for (int32_t mode = 0; mode < 4; ++mode)
        for (float t : {4.0f, 5.0f, 6.0f})
            EXPECT_TRUE(std::isfinite(KestaAnimation::GetValue(slot, t, mode, kDefault))) << mode << " " << t;
    KestaAnimation::Release(slot);

    // Keys out of order and times that are not numbers.
    slot = Curve({{0, 1}, {30, 2}, {10, 3}, {20, 4}, {5, 5}});
    for (float t : {1.0f, 7.0f, 12.0f, 19.0f, kNaN}) {
        const float v = KestaAnimation::GetValue(slot, t, KESTA_ANIMATION_LINEAR, kDefault);
        EXPECT_TRUE(std::isfinite(v)) << t;
        // The key values run from 1 to 5, and interpolating between two of them cannot leave that
        // range. A value outside it would mean that the fraction along the interval was not
        // between 0 and 1.
        EXPECT_TRUE(v == kDefault || (v >= 1.0f && v <= 5.0f)) << t << " gives " << v;
    }
    KestaAnimation::Release(slot);
    // Every ordered comparison with the NaN key time is false, so a search cannot place 4 on
    // either side of that key. Only a finite result is asked for.
    slot = Curve({{0, 1}, {kNaN, 2}, {10, 3}});
    for (int32_t mode = 0; mode < 4; ++mode)
        EXPECT_TRUE(std::isfinite(KestaAnimation::GetValue(slot, 4.0f, mode, kDefault))) << mode;
    KestaAnimation::Release(slot);
}

TEST_F(AnimationCurveTest, SlotsThatNameNoCurveActAsNone)
{
    // A curve needs at least one key; asking for none gives the same -1 as a full table.
    EXPECT_EQ(KestaAnimation::Create(0), -1);
    const int32_t live = Curve({{0, 1}, {10, 2}});
    const int32_t count = int32_t(KestaAnimation::GetSlotCount());
    // Covers negative numbers, the slot after the live one, the first number past the table
    // (count) and numbers far beyond it.
    for (int32_t slot : {-1, -2, live + 1, count, count + 5, std::numeric_limits<int32_t>::max()}) {
        KestaAnimation::SetKey(slot, 0, 1.0f, 1.0f, false, false, 0, 0);
        EXPECT_EQ(KestaAnimation::GetValue(slot, 5.0f, KESTA_ANIMATION_LINEAR, kDefault), kDefault) << slot;
        EXPECT_FALSE(KestaAnimation::FreeSlot(slot)) << slot;
        KestaAnimation::Release(slot);
        EXPECT_EQ(KestaAnimation::GetCurve(slot), nullptr) << slot;
    }
    // Shows that the calls on the other slots left the live curve alone: halfway from 1 to 2 is
    // 1.5.
    EXPECT_FLOAT_EQ(KestaAnimation::GetValue(live, 5.0f, KESTA_ANIMATION_LINEAR, kDefault), 1.5f);
    EXPECT_TRUE(KestaAnimation::FreeSlot(live));
    // A slot can be freed only once; after that it acts like one that never held a curve.
    EXPECT_FALSE(KestaAnimation::FreeSlot(live));
    EXPECT_EQ(KestaAnimation::GetValue(live, 5.0f, KESTA_ANIMATION_LINEAR, kDefault), kDefault);
}

TEST_F(AnimationCurveTest, FullTableGivesMinusOneAndAFreedSlotIsReused)
{
    // SetUp has already built a table of the default size, so it is ended before the count changes
    // and Initialize builds one with 4 slots.
    KestaAnimation::Finalize();
    KestaAnimation::SetSlotCount(4);
    ASSERT_TRUE(KestaAnimation::Initialize());
    // A new table hands out its slots from 0 upwards.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(KestaAnimation::Create(2), i);
    EXPECT_EQ(KestaAnimation::Create(1), -1);
    KestaAnimation::Release(2);
    // Slot 2 is the only free one, and it takes a curve of 7 keys although its former curve had 2.
    EXPECT_EQ(KestaAnimation::Create(7), 2);
    KestaAnimation::Finalize();
    EXPECT_EQ(KestaAnimation::Create(1), -1) << "no table, no slot";
    // Slot 0 held a curve until Finalize, yet now gives the default. TearDown calls Finalize once
    // more after this, so ending twice has to be allowed.
    EXPECT_EQ(KestaAnimation::GetValue(0, 1.0f, 1, kDefault), kDefault);
}

TEST_F(AnimationCurveTest, InitializeTakesTheDefaultCount)
{
    // SetUp sets no count itself, so after the full-table test this holds only because TearDown
    // puts the count back to 0.
    EXPECT_EQ(KestaAnimation::GetSlotCount(), KestaAnimation::kDefaultSlotCount);
}

}  // namespace
