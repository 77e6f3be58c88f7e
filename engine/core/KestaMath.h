// The engine's random numbers (MT19937) and its 16-bit angle sine table.
#pragma once

#include <cstdint>

namespace KestaMath {

// 65,536 sines, one per unit of the engine's angle (65,536 units per turn).
extern const float g_SineTable[65536];

// ---- Mersenne Twister MT19937 ----
void SetRandSeed(uint32_t seed);
// One output; the caller holds the random lock.
uint32_t GenRand();
// One output under the random lock.
uint32_t RandNext();
// A value from min to max inclusive. Bounds given the wrong way round are
// swapped, so every call has a defined result.
int32_t Rand(int32_t min, int32_t max);
// A float from 0 to 1, both included.
float RandFloat();
// min + (max - min) * RandFloat(), in double precision.
double RandF(double min, double max);
// Back to the unseeded state of a fresh process; used by tests.
void ResetRand();

// ---- Angles: only the low 16 bits count ----
float Sin(uint32_t angle);
float Cos(uint32_t angle);
// Rotates (point[0], point[1]) in place, clockwise on the screen for positive angles.
void RotatePoint(float* point, uint32_t angle);

}  // namespace KestaMath
