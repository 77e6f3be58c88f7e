/*
 * Checks KestaMath's random numbers against std::mt19937 and its sine table against known values.
 * The random tests seed both generators alike and draw from them in step, so one extra or missing
 * draw on either side makes later comparisons fail. Angles are whole numbers with 65536 to the
 * full turn, so 16384 is a quarter turn. The generator is shared state, which the random fixture
 * resets after each test.
 */
#include "engine/core/KestaMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

class KestaMathRand : public ::testing::Test {
protected:
    void TearDown() override { KestaMath::ResetRand(); }
};

TEST_F(KestaMathRand, MatchesTheReferenceGeneratorForAnySeed)
{
    for (uint32_t seed : {5489u, 0u, 1u, 0xFFFFFFFFu, 19650218u}) {
        KestaMath::SetRandSeed(seed);
        std::mt19937 reference(seed);
        // The generator's state is 624 words, so 2000 draws cross several refills of it.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(KestaMath::RandNext(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST_F(KestaMathRand, TenThousandthOutputOfTheDefaultSeed)
{
    KestaMath::SetRandSeed(5489u);
    uint32_t v = 0;
    for (int i = 0; i < 10000; ++i)
        v = KestaMath::RandNext();
    // The C++ standard fixes this value as the 10000th output of a default-seeded mt19937.
    EXPECT_EQ(v, 4123659995u);
}

TEST_F(KestaMathRand, UnseededGeneratorGivesZeros)
{
    // 700 draws go past the 624-word state, so the refill of an unseeded state is covered too.
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(KestaMath::RandNext(), 0u);
}

TEST_F(KestaMathRand, RandCoversItsInclusiveRange)
{
    KestaMath::SetRandSeed(42);
    bool saw0 = false, saw100 = false;
    for (int i = 0; i < 20000; ++i) {
        const int32_t v = KestaMath::Rand(0, 100);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 100);
        saw0 |= v == 0;
        saw100 |= v == 100;
    }
    EXPECT_TRUE(saw0);
    EXPECT_TRUE(saw100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(KestaMath::Rand(5, 5), 5);
}

TEST_F(KestaMathRand, RandFollowsTheShiftAndModuloRule)
{
    KestaMath::SetRandSeed(7);
    std::mt19937 reference(7);
    // The range -20 to 30 holds 51 values. A draw of 103 shifts to 51, leaves remainder 0 and
    // gives -20. The cast comes before the subtraction, which would otherwise wrap as unsigned.
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(KestaMath::Rand(-20, 30), static_cast<int32_t>((reference() >> 1) % 51) - 20);
}

TEST_F(KestaMathRand, RandWithSwappedOrExtremeBoundsIsDefined)
{
    KestaMath::SetRandSeed(9);
    std::mt19937 reference(9);
    // Bounds the wrong way round behave as if given in order.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(KestaMath::Rand(10, 3), static_cast<int32_t>((reference() >> 1) % 8) + 3);
    // Adjacent bounds given backwards once divided by zero.
    for (int i = 0; i < 200; ++i) {
        // Taken as given, these bounds make a span of 0 - 1 + 1 = 0, which cannot serve as a
        // modulus.
        const int32_t v = KestaMath::Rand(1, 0);
        ASSERT_TRUE(v == 0 || v == 1);
    }
    // The whole 32-bit range.
    for (int i = 0; i < 200; ++i)
        (void)KestaMath::Rand(INT_MIN, INT_MAX);
}

TEST_F(KestaMathRand, RandFloatAndRandF)
{
    KestaMath::SetRandSeed(3);
    std::mt19937 reference(3);
    for (int i = 0; i < 1000; ++i) {
        // The remainder runs from 0 to 100000000 inclusive, so 1.0 can be reached. It is rounded
        // to float before the division, and the exact comparison depends on that order.
        const float expected = static_cast<float>(reference() % 100000001u) / 100000000.0f;
        const float v = KestaMath::RandFloat();
        ASSERT_EQ(v, expected);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    // RandF is expected to use one draw, matched by this one from the reference.
    const float f = static_cast<float>(reference() % 100000001u) / 100000000.0f;
    EXPECT_EQ(KestaMath::RandF(2.0, 4.0), 2.0 + 2.0 * static_cast<double>(f));
    // The ends of the range map to exactly 0 and 1.
    EXPECT_EQ(static_cast<float>(100000000u) / 100000000.0f, 1.0f);
}

TEST(KestaMathSine, TableValues)
{
    EXPECT_EQ(KestaMath::Sin(0), 0.0f);
    EXPECT_EQ(KestaMath::Sin(16384), 1.0f);
    // Half a turn gives the sine of pi rounded to float, not 0, so exact comparisons need this
    // residue.
    EXPECT_EQ(KestaMath::Sin(32768), -8.742278e-8f);
    EXPECT_EQ(KestaMath::Sin(49152), -1.0f);
    EXPECT_EQ(KestaMath::Sin(65536 + 100), KestaMath::Sin(100));
    EXPECT_EQ(KestaMath::Cos(0), 1.0f);
    EXPECT_EQ(KestaMath::Cos(16384), -8.742278e-8f);
    // A quarter turn is added with 32-bit wrap: 0xFFFFFFFF + 16384 becomes 16383.
    EXPECT_EQ(KestaMath::Cos(0xFFFFFFFFu), KestaMath::Sin(16383));
    // Every entry is the sine of the single-precision angle, rounded once.
    for (uint32_t i = 0; i < 65536; i += 97) {
        const float angle = static_cast<float>(i) * 9.58738e-5f;
        ASSERT_NEAR(KestaMath::Sin(i), static_cast<float>(std::sin(static_cast<double>(angle))), 1e-7f) << i;
    }
}

TEST(KestaMathSine, RotatePoint)
{
    float p[2] = {1.0f, 0.0f};
    KestaMath::RotatePoint(p, 16384);
    // The new y must come from the old x: using the overwritten p[0] would make p[1] about -8.7e-8
    // instead of 1.
    EXPECT_EQ(p[0], -8.742278e-8f);
    EXPECT_EQ(p[1], 1.0f);

    float q[2] = {3.0f, 4.0f};
    KestaMath::RotatePoint(q, 32768);
    EXPECT_FLOAT_EQ(q[0], -3.0f);
    EXPECT_FLOAT_EQ(q[1], -4.0f);
}
