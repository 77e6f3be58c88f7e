/*
 * Checks the pseudo-random generator from both starting points: after a reset it must give a fixed
 * run of ten numbers, and setting seed 1 again must repeat its first number, with values staying
 * within 0 and kCrtRandMax.
 */
#include "platform/PlatRand.h"

#include <gtest/gtest.h>

TEST(PlatRand, UnseededSequenceMatchesTheRuntimeLibrary)
{
    plat::CrtRandReset();
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected)
        EXPECT_EQ(plat::CrtRand(), e);
}

TEST(PlatRand, SeedRestartsTheSequence)
{
    plat::CrtSrand(1);
    const int first = plat::CrtRand();
    plat::CrtSrand(12345);
    const int other = plat::CrtRand();
    plat::CrtSrand(1);
    EXPECT_EQ(plat::CrtRand(), first);
    EXPECT_NE(other, first);
    for (int i = 0; i < 1000; ++i) {
        const int v = plat::CrtRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, plat::kCrtRandMax);
    }
    plat::CrtRandReset();
}
