// The fast span kernels on 128-bit vectors: four pixels at a time, on every
// x86-64 processor.
#include "platform/GfxSpanFast.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace plat::gfx {

namespace {

// Supplies the 128-bit operations that the shared kernel template is built from and hands out the
// finished table. Pixels and depths travel as four 32-bit lanes; for channel arithmetic Lo and Hi
// widen the bytes to 16-bit fields and Pack narrows them again with saturation. Texture positions
// are 64-bit numbers with the texel index in the high word, which Stepper turns into lane indices
// for Gather or Near. The names and meanings match those of the AVX2 struct, since the same kernel
// source is included after both.
struct Sse2 {
    using R = __m128i;
    static constexpr int kLanes = 4;

    static R Zero() { return _mm_setzero_si128(); }
    static R Set1(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static R Iota() { return _mm_setr_epi32(0, 1, 2, 3); }
    static R Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, R v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static R And(R a, R b) { return _mm_and_si128(a, b); }
    static R Or(R a, R b) { return _mm_or_si128(a, b); }
    static R AndNot(R a, R b) { return _mm_andnot_si128(a, b); }
    static R Add(R a, R b) { return _mm_add_epi32(a, b); }
    static R Sub(R a, R b) { return _mm_sub_epi32(a, b); }
    // SSE2 has no blend instruction, so the mask picks bit by bit; a lane is taken whole when its
    // mask is all ones or all zeros.
    static R Select(R mask, R a, R b) { return Or(And(mask, a), AndNot(mask, b)); }
    static R CmpEq(R a, R b) { return _mm_cmpeq_epi32(a, b); }
    static R CmpGt(R a, R b) { return _mm_cmpgt_epi32(a, b); }
    static R Srl(R a, int n) { return _mm_srli_epi32(a, n); }
    static R Sll(R a, int n) { return _mm_slli_epi32(a, n); }
    // Looks at the top bit of each byte, so it needs a comparison mask: a lane holding 1 would
    // count as empty.
    static bool Any(R a) { return _mm_movemask_epi8(a) != 0; }
    static bool All(R a) { return _mm_movemask_epi8(a) == 0xFFFF; }

    // A step as steppers of many rows take it.
    using StepLanes = int64_t;
    static StepLanes LanesOf(int64_t step) { return step; }

    class Stepper {
    public:
        Stepper(int64_t start, int64_t step) : at_(start), step_(step) {}
        R Indices() const
        {
            // Lane k is the high word of at_ + k * step_: from 0 with a step of 1.5 texels the
            // lanes are 0, 1, 3, 4.
            return _mm_setr_epi32(static_cast<int>(at_ >> 32), static_cast<int>((at_ + step_) >> 32),
                                  static_cast<int>((at_ + 2 * step_) >> 32), static_cast<int>((at_ + 3 * step_) >> 32));
        }
        void Next() { at_ += 4 * step_; }

    private:
        int64_t at_, step_;
    };
    static R MulLo(R a, uint32_t b)
    {
        const R m = Set1(b);
        // SSE2 multiplies just lanes 0 and 2, so lanes 1 and 3 are shifted down for a second
        // product; the low words are then interleaved back into lane order.
        const R even = _mm_mul_epu32(a, m), odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), m);
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
    }
    static R Gather(const uint32_t* base, R offsets)
    {
        alignas(16) uint32_t o[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(o), offsets);
        return _mm_setr_epi32(static_cast<int>(base[o[0]]), static_cast<int>(base[o[1]]),
                              static_cast<int>(base[o[2]]), static_cast<int>(base[o[3]]));
    }

    static R Near(const uint32_t* first, R offsets) { return Gather(first, offsets); }

    static R LoadDepth(const uint16_t* p)
    {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), Zero());
    }
    // Lanes hold 0 to 65535: shifted into the signed range, packed, shifted back.
    static void StoreDepth(uint16_t* p, R v)
    {
        // The signed pack would cap depths above 32767: 65535 goes in as 32767 and the wrapping
        // 16-bit add turns it back into 65535.
        const R packed = _mm_packs_epi32(_mm_sub_epi32(v, _mm_set1_epi32(0x8000)), Zero());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_add_epi16(packed, _mm_set1_epi16(-0x8000)));
    }

    static R Lo(R a) { return _mm_unpacklo_epi8(a, Zero()); }
    static R Hi(R a) { return _mm_unpackhi_epi8(a, Zero()); }
    static R Pack(R lo, R hi) { return _mm_packus_epi16(lo, hi); }
    static R Mul16(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R MulHi16(R a, R b) { return _mm_mulhi_epu16(a, b); }
    static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    // Copies field 3 of each widened pixel, its alpha, over all four fields.
    static R Alpha16(R a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    static R AlphaLanes16() { return _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0); }
    static R AddSat8(R a, R b) { return _mm_adds_epu8(a, b); }
};

#include "platform/GfxSpanKernel.inc"

}  // namespace

const SpanKernelTable& Sse2SpanKernels()
{
    static const SpanKernelTable table = SpanKernels<Sse2>::Table();
    return table;
}

}  // namespace plat::gfx
