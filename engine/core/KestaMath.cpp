/*
 * Keeps one MT19937 generator in g_state and g_index, shared by the whole process, and turns its
 * 32-bit draws into ranged integers and floats. SetRandSeed fills the state, GenRand hands out its
 * words and calls Regenerate when they run out. GenRand takes no lock itself, so the public
 * functions around it do. The angle functions are separate: they read the sine table and share no
 * state with the generator.
 */
#include "engine/core/KestaMath.h"

#include "engine/core/CCriticalSection.h"

namespace KestaMath {
namespace {

// These are the MT19937 parameters; changing one changes the sequence that a given seed produces.
constexpr uint32_t kN = 624;
constexpr uint32_t kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;

uint32_t g_state[kN];
// 625 before the first seeding: the first draw regenerates from the zero state.
uint32_t g_index = kN + 1;

CCriticalSection& Lock() { return KestaLock(KestaLockId::Random); }

uint32_t Twist(uint32_t current, uint32_t next, uint32_t far)
{
    // Joins the top bit of one word to the low 31 bits of the next; the lowest bit of the result
    // decides whether kMatrixA is mixed in.
    const uint32_t y = (current & kUpper) | (next & kLower);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

void Regenerate()
{
    // Works in place, so the order matters: from k = 227 on, (k + 397) % 624 wraps to 0 and reads
    // words already renewed in this pass.
    for (uint32_t k = 0; k < kN - 1; ++k)
        g_state[k] = Twist(g_state[k], g_state[k + 1], g_state[(k + kM) % kN]);
    // The last word pairs with the new g_state[0], so it has to come after the loop.
    g_state[kN - 1] = Twist(g_state[kN - 1], g_state[0], g_state[kM - 1]);
    g_index = 0;
}

}  // namespace

void SetRandSeed(uint32_t seed)
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    g_state[0] = seed;
    for (uint32_t i = 1; i < kN; ++i)
        g_state[i] = 1812433253u * (g_state[i - 1] ^ (g_state[i - 1] >> 30)) + i;
    // Marks the words as used up, so the next draw regenerates before it returns anything.
    g_index = kN;
}

uint32_t GenRand()
{
    if (g_index >= kN)
        Regenerate();
    // y is a copy; the mixing below shapes the output and leaves the stored word as Regenerate
    // needs it.
    uint32_t y = g_state[g_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t RandNext()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    return GenRand();
}

int32_t Rand(int32_t min, int32_t max)
{
    if (max < min) {
        const int32_t t = min;
        min = max;
        max = t;
    }
    // The span can reach 2^32 when the bounds cover the whole range, so it is
    // counted in 64 bits; for every narrower span this equals the 32-bit result.
    const int64_t span = static_cast<int64_t>(max) - min + 1;
    // The shift leaves a non-negative 31-bit draw. For Rand(1, 6) the span is 6, and a shifted
    // draw of 10 gives 10 % 6 + 1 = 5.
    const int64_t value = static_cast<int64_t>(RandNext() >> 1) % span + min;
    return static_cast<int32_t>(value);
}

float RandFloat()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    // The remainder runs from 0 to 100000000, which is why 1.0 itself can come out.
    return static_cast<float>(GenRand() % 100000001u) / 100000000.0f;
}

double RandF(double min, double max) { return min + (max - min) * static_cast<double>(RandFloat()); }

void ResetRand()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    for (uint32_t& w : g_state)
        w = 0;
    g_index = kN + 1;
}

float Sin(uint32_t angle) { return g_SineTable[angle & 0xFFFFu]; }

// Cosine is sine a quarter turn (16384 units) ahead; at 49152 the sum is 65536 and the mask brings
// it back to index 0.
float Cos(uint32_t angle) { return g_SineTable[(angle + 16384u) & 0xFFFFu]; }

void RotatePoint(float* point, uint32_t angle)
{
    const float s = Sin(angle);
    const float c = Cos(angle);
    // Both coordinates are copied first, because the store to point[0] would otherwise spoil the
    // second formula.
    const float x = point[0];
    const float y = point[1];
    point[0] = x * c - y * s;
    point[1] = x * s + y * c;
}

}  // namespace KestaMath
