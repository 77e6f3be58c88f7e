// The fast span kernels on 256-bit vectors: eight pixels at a time, for
// processors with AVX2. Everything compiled for AVX2 stays inside this file
// (unnamed namespace), so no shared inline function is built with it.
#include "platform/GfxSpanFast.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace plat::gfx {

// clang takes the target through an attribute applied to every function
// below; g++ through its option stack.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

struct Avx2 {
    using R = __m256i;
    static constexpr int kLanes = 8;

    static R Zero() { return _mm256_setzero_si256(); }
    static R Set1(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static R Iota() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static R Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, R v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static R And(R a, R b) { return _mm256_and_si256(a, b); }
    static R Or(R a, R b) { return _mm256_or_si256(a, b); }
    static R AndNot(R a, R b) { return _mm256_andnot_si256(a, b); }
    static R Add(R a, R b) { return _mm256_add_epi32(a, b); }
    static R Sub(R a, R b) { return _mm256_sub_epi32(a, b); }
    static R Select(R mask, R a, R b) { return _mm256_blendv_epi8(b, a, mask); }
    static R CmpEq(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
    static R CmpGt(R a, R b) { return _mm256_cmpgt_epi32(a, b); }
    static R Srl(R a, int n) { return _mm256_srli_epi32(a, n); }
    static R Sll(R a, int n) { return _mm256_slli_epi32(a, n); }
    static bool Any(R a) { return _mm256_movemask_epi8(a) != 0; }
    static bool All(R a) { return _mm256_movemask_epi8(a) == -1; }

    // A step's offsets from the first lane, worked out once for the
    // steppers of many rows.
    struct StepLanes {
        R first, second, step;
    };
    static StepLanes LanesOf(int64_t step)
    {
        return {_mm256_setr_epi64x(0, step, 2 * step, 3 * step), _mm256_set1_epi64x(4 * step),
                _mm256_set1_epi64x(8 * step)};
    }

    // Eight 64-bit positions in two registers; the indices are their high
    // words, in lane order.
    class Stepper {
    public:
        Stepper(int64_t start, int64_t step) : Stepper(start, LanesOf(step)) {}
        Stepper(int64_t start, const StepLanes& lanes)
            : first_(_mm256_add_epi64(_mm256_set1_epi64x(start), lanes.first)),
              second_(_mm256_add_epi64(first_, lanes.second)), step_(lanes.step)
        {
        }
        R Indices() const
        {
            const R mixed = _mm256_blend_epi32(_mm256_srli_epi64(first_, 32), second_, 0xAA);
            return _mm256_permutevar8x32_epi32(mixed, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
        }
        void Next()
        {
            first_ = _mm256_add_epi64(first_, step_);
            second_ = _mm256_add_epi64(second_, step_);
        }

    private:
        R first_, second_, step_;
    };
    static R MulLo(R a, uint32_t b) { return _mm256_mullo_epi32(a, Set1(b)); }
    static R Gather(const uint32_t* base, R offsets)
    {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 4);
    }

    // Sixteen words from `first`, picked by lane.
    static R Near(const uint32_t* first, R offsets)
    {
        const R low = _mm256_permutevar8x32_epi32(Load(first), offsets);
        const R high = _mm256_permutevar8x32_epi32(Load(first + 8), offsets);
        return Select(CmpGt(offsets, Set1(7)), high, low);
    }

    static R LoadDepth(const uint16_t* p)
    {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // Packing works inside each 128-bit half; the two useful quarters are
    // then brought together.
    static void StoreDepth(uint16_t* p, R v)
    {
        const R packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    }

    static R Lo(R a) { return _mm256_unpacklo_epi8(a, Zero()); }
    static R Hi(R a) { return _mm256_unpackhi_epi8(a, Zero()); }
    static R Pack(R lo, R hi) { return _mm256_packus_epi16(lo, hi); }
    static R Mul16(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static R MulHi16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static R Alpha16(R a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
    static R AlphaLanes16()
    {
        return _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    }
    static R AddSat8(R a, R b) { return _mm256_adds_epu8(a, b); }
};

#include "platform/GfxSpanKernel.inc"

// ---- Linear filtering, four samples to a register -----------------------------------

// Four samples' positions (1/2^32 texel, already less half a texel) and how
// they step to the next four.
struct FilterSteps {
    __m256i u, v, du, dv;
};

FilterSteps StartFilter(int64_t u, int64_t du, int64_t v, int64_t dv)
{
    const int64_t half = int64_t{1} << 31;
    return {_mm256_add_epi64(_mm256_set1_epi64x(u - half), _mm256_setr_epi64x(0, du, 2 * du, 3 * du)),
            _mm256_add_epi64(_mm256_set1_epi64x(v - half), _mm256_setr_epi64x(0, dv, 2 * dv, 3 * dv)),
            _mm256_set1_epi64x(4 * du), _mm256_set1_epi64x(4 * dv)};
}

// A sample's weight along one axis (the eight bits below the texel index)
// in each 16-bit field of its 64-bit lane.
__m256i FilterWeights(__m256i at)
{
    const __m256i w = _mm256_and_si256(_mm256_srli_epi64(at, 24), _mm256_set1_epi64x(0xFF));
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, 0), 0);
}

// The four samples of `at` whose lanes are set in `lanes` (all ones in
// their 64 bits): in each 128-bit half, the channels of its two samples as
// 16-bit fields, as the 128-bit filter weighs them. A sample's two texels
// of a row are one 8-byte read. Reads, not AVX2 gathers: on the processors
// measured the gathers took a fifth longer.
__attribute__((always_inline)) inline __m256i FilterFour(const uint8_t* base, size_t pitch, const FilterSteps& at,
                                                         __m256i lanes)
{
    const __m256i offsets = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(at.v, 32), _mm256_set1_epi64x(static_cast<long long>(pitch))),
                                             _mm256_slli_epi64(_mm256_srli_epi64(at.u, 32), 2));
    // Lanes left out read the texture's first two rows' first texel pairs,
    // which exist: a sample inside the texture touches two rows of two.
    alignas(32) int64_t o[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(o), _mm256_and_si256(offsets, lanes));
    const auto read = [&](const uint8_t* from) {
        const auto pair = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + o[k])); };
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(pair(0), pair(1))),
                                       _mm_unpacklo_epi64(pair(2), pair(3)), 1);
    };
    const __m256i upper = read(base);
    const __m256i lower = read(base + pitch);
    const __m256i zero = _mm256_setzero_si256();
    // [left a, right a, left b, right b] -> left texels' channels, then right's.
    const auto left = [&](__m256i pairs) { return _mm256_unpacklo_epi8(_mm256_shuffle_epi32(pairs, 0xD8), zero); };
    const auto right = [&](__m256i pairs) { return _mm256_unpackhi_epi8(_mm256_shuffle_epi32(pairs, 0xD8), zero); };
    const __m256i all = _mm256_set1_epi16(256);
    const __m256i across = FilterWeights(at.u), down = FilterWeights(at.v);
    const __m256i notAcross = _mm256_sub_epi16(all, across), notDown = _mm256_sub_epi16(all, down);
    const __m256i top =
        _mm256_add_epi16(_mm256_mullo_epi16(left(upper), notAcross), _mm256_mullo_epi16(right(upper), across));
    const __m256i bottom =
        _mm256_add_epi16(_mm256_mullo_epi16(left(lower), notAcross), _mm256_mullo_epi16(right(lower), across));
    const __m256i topLo = _mm256_mullo_epi16(top, notDown), topHi = _mm256_mulhi_epu16(top, notDown);
    const __m256i bottomLo = _mm256_mullo_epi16(bottom, down), bottomHi = _mm256_mulhi_epu16(bottom, down);
    const __m256i round = _mm256_set1_epi32(0x8000);
    const __m256i first = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(topLo, topHi), _mm256_unpacklo_epi16(bottomLo, bottomHi)),
                         round),
        16);
    const __m256i second = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(topLo, topHi), _mm256_unpackhi_epi16(bottomLo, bottomHi)),
                         round),
        16);
    return _mm256_packs_epi32(first, second);
}

void Advance(FilterSteps* at)
{
    at->u = _mm256_add_epi64(at->u, at->du);
    at->v = _mm256_add_epi64(at->v, at->dv);
}

// Eight samples' channels from two FilterFour results, in sample order.
__m256i PackEight(__m256i first, __m256i second)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// The samples of a turned picture walk across texture rows, each a cache
// line of its own: the rows eight samples ahead are asked for early.
// Prefetching never faults, so the address is a number and may lie past
// the texture.
void PrefetchAhead(const uint8_t* base, size_t pitch, const FilterSteps& at)
{
    alignas(32) int64_t u[4], v[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(u), _mm256_add_epi64(at.u, _mm256_add_epi64(at.du, at.du)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(v), _mm256_add_epi64(at.v, _mm256_add_epi64(at.dv, at.dv)));
    for (int k = 0; k < 4; k += 2) {
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(v[k] >> 32) * pitch +
                                static_cast<uintptr_t>(u[k] >> 32) * 4;
        __builtin_prefetch(reinterpret_cast<const void*>(ahead));
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + pitch));
    }
}

void FilterInside(const uint8_t* base, size_t pitch, int64_t u, int64_t du, int64_t v, int64_t dv, int32_t count,
                  uint32_t* out)
{
    FilterSteps at = StartFilter(u, du, v, dv);
    const __m256i every = _mm256_set1_epi64x(-1);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        PrefetchAhead(base, pitch, at);
        const __m256i first = FilterFour(base, pitch, at, every);
        Advance(&at);
        const __m256i second = FilterFour(base, pitch, at, every);
        Advance(&at);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), PackEight(first, second));
    }
    if (i < count) {
        // The last samples: lanes past the end store nothing.
        const __m256i left = _mm256_set1_epi64x(count - i);
        const __m256i first = FilterFour(base, pitch, at, _mm256_cmpgt_epi64(left, _mm256_setr_epi64x(0, 1, 2, 3)));
        Advance(&at);
        const __m256i second = FilterFour(base, pitch, at, _mm256_cmpgt_epi64(left, _mm256_setr_epi64x(4, 5, 6, 7)));
        const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), keep, PackEight(first, second));
    }
}

SpanKernelTable MakeTable()
{
    SpanKernelTable t = SpanKernels<Avx2>::Table();
    t.filter = FilterInside;
    return t;
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const SpanKernelTable& Avx2SpanKernels()
{
    static const SpanKernelTable table = MakeTable();
    return table;
}

}  // namespace plat::gfx
