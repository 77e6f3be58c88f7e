// The generator's one source of variation: SplitMix64, seeded from the run's
// seed and the name of what is being made, so every member varies with the
// seed yet does not depend on the order in which members are made.
#pragma once

#include <cstdint>
#include <string_view>

namespace mvsample {

// FNV-1a over the bytes of `text`.
constexpr uint64_t Fnv1a(std::string_view text, uint64_t hash = 0xcbf29ce484222325ull)
{
    for (char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

class Rng {
public:
    Rng(uint64_t seed, std::string_view stream) : m_state(Fnv1a(stream, seed ^ 0x9e3779b97f4a7c15ull)) {}

    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1; n must be positive.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    // lo to hi, both included.
    int Range(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1))); }

private:
    uint64_t m_state;
};

}  // namespace mvsample
