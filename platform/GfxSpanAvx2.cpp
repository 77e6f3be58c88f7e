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

    // Eight 64-bit positions in two registers; the indices are their high
    // words, in lane order.
    class Stepper {
    public:
        Stepper(int64_t start, int64_t step)
            : first_(_mm256_add_epi64(_mm256_set1_epi64x(start), _mm256_setr_epi64x(0, step, 2 * step, 3 * step))),
              second_(_mm256_add_epi64(first_, _mm256_set1_epi64x(4 * step))),
              step_(_mm256_set1_epi64x(8 * step))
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

SpanKernelTable MakeTable() { return SpanKernels<Avx2>::Table(); }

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
