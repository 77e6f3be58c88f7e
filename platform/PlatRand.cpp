/*
 * Steps one process-wide seed modulo 2^32; from seed 1 the first CrtRand returns 41.
 */
#include "platform/PlatRand.h"

namespace plat {
namespace {
uint32_t g_crtSeed = 1;
}

int CrtRand()
{
    g_crtSeed = g_crtSeed * 214013u + 2531011u;
    return static_cast<int>((g_crtSeed >> 16) & 0x7FFF);
}

void CrtSrand(uint32_t seed) { g_crtSeed = seed; }

void CrtRandReset() { g_crtSeed = 1; }

}  // namespace plat
