// The C runtime's pseudo-random generator as the game was balanced against
// it: a linear congruential generator with multiplier 214013, increment
// 2531011 and seed 1, returning bits 16 to 30 (0 to 32767). The game never
// seeds it, so visual jitter and tie-breaks repeat from run to run no
// matter which C library the program links.
#pragma once

#include <cstdint>

namespace plat {

constexpr int kCrtRandMax = 0x7FFF;

int CrtRand();
void CrtSrand(uint32_t seed);
// Back to the state of a fresh process (seed 1); used by tests.
void CrtRandReset();

}  // namespace plat
