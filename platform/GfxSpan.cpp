#include "platform/GfxSpan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <utility>
#include <vector>

namespace plat::gfx {

namespace {

uint32_t PackChannels(const int64_t c[4])
{
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch)
        out |= ColorValue(c[ch]) << (ch * 8);
    return out;
}

const SpanKernelTable* g_kernels = nullptr;

// ---- What the stage takes from where ---------------------------------------------

struct Sources {
    bool ok, texture, diffuse;
};

Sources SourceOf(uint32_t arg)
{
    if (arg == TA_TEXTURE)
        return {true, true, false};
    if (arg == TA_DIFFUSE || arg == TA_CURRENT)
        return {true, false, true};
    return {false, false, false};
}

// One operation as a product of texture and diffuse, either possibly left out.
Sources SourcesOf(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    switch (op) {
    case TOP_DISABLE: return {true, false, true};
    case TOP_SELECTARG1: return SourceOf(arg1);
    case TOP_SELECTARG2: return SourceOf(arg2);
    case TOP_MODULATE: {
        const Sources a = SourceOf(arg1), b = SourceOf(arg2);
        return {a.ok && b.ok && a.texture != b.texture, true, true};
    }
    default: return {false, false, false};
    }
}

bool BlendOf(const BlendState& b, SpanBlend* out)
{
    struct Known {
        uint32_t src, dest, srcAlpha, destAlpha;
        SpanBlend blend;
    };
    static constexpr Known kKnown[] = {
        {BLEND_ONE, BLEND_ZERO, BLEND_ONE, BLEND_ZERO, SpanBlend::None},
        {BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLEND_SRCALPHA, BLEND_INVSRCALPHA, SpanBlend::SrcAlpha},
        {BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLEND_ONE, BLEND_INVSRCALPHA, SpanBlend::SrcAlphaOneAlpha},
        {BLEND_SRCALPHA, BLEND_ONE, BLEND_SRCALPHA, BLEND_ONE, SpanBlend::AddSrcAlpha},
    };
    if (!b.enable) {
        *out = SpanBlend::None;
        return true;
    }
    if (b.op != BLENDOP_ADD || b.opAlpha != BLENDOP_ADD)
        return false;
    for (const Known& k : kKnown)
        if (b.src == k.src && b.dest == k.dest && b.srcAlpha == k.srcAlpha && b.destAlpha == k.destAlpha) {
            *out = k.blend;
            return true;
        }
    return false;
}

// ---- Texels of one span --------------------------------------------------------------

// Whether the texels along one axis need no addressing, or only a mask
// (wrapping a power-of-two size).
bool AxisMask(int64_t first, int64_t last, int32_t size, bool wrap, uint32_t* mask)
{
    const int64_t a = first >> kTexelBits, b = last >> kTexelBits;
    if (std::min(a, b) >= 0 && std::max(a, b) < size) {
        *mask = ~0u;
        return true;
    }
    if (wrap && (size & (size - 1)) == 0) {
        *mask = static_cast<uint32_t>(size - 1);
        return true;
    }
    return false;
}

// How the kernels find the texels of the pixels (x, y) with x - x0 in
// 0 .. count - 1 and y - y0 in 0 .. rows - 1, which start at (u, v), step by
// (du, dv) along a row and by (uRow, vRow) down. False when some need
// clamping a kernel does not do.
bool ChooseFetch(const Sampler& s, SpanJob* j, SpanFetch* fetch)
{
    const auto range = [&](int64_t start, int64_t step, int64_t rowStep, int64_t* low, int64_t* high) {
        const int64_t corners[4] = {start, start + step * (j->count - 1), start + rowStep * (j->rows - 1),
                                    start + step * (j->count - 1) + rowStep * (j->rows - 1)};
        *low = *std::min_element(corners, corners + 4), *high = *std::max_element(corners, corners + 4);
    };
    int64_t uLow, uHigh, vLow, vHigh;
    range(j->u, j->du, j->uRow, &uLow, &uHigh);
    range(j->v, j->dv, j->vRow, &vLow, &vHigh);
    if (!AxisMask(uLow, uHigh, s.width, s.wrapU, &j->uMask))
        return false;
    if (!AxisMask(vLow, vHigh, s.height, s.wrapV, &j->vMask)) {
        // A single row along one texture row can still clamp or wrap v:
        // the texture row is worked out here once.
        if (j->rows != 1 || j->dv != 0)
            return false;
        j->v = int64_t{Address(j->v >> kTexelBits, s.height, s.wrapV)} << kTexelBits;
        j->vMask = ~0u;
    }
    const int64_t texel = int64_t{1} << kTexelBits;
    const bool inside = j->uMask == ~0u;
    if (j->dv != 0)
        *fetch = SpanFetch::Free;
    else if (inside && j->du == texel)
        *fetch = SpanFetch::Contiguous;
    else if (inside && j->du > 0 && j->du < 2 * texel)
        *fetch = SpanFetch::Near;
    else
        *fetch = SpanFetch::Row;
    return true;
}

// Where the job's `rows` rows of `count` pixels from (x0, y) lie in the
// target and the depth buffer.
void PlaceJob(const Pipeline& p, int32_t y, int32_t x0, int32_t count, int32_t rows, SpanJob* j)
{
    j->count = count, j->rows = rows;
    const uint32_t ux = static_cast<uint32_t>(x0), uy = static_cast<uint32_t>(y);
    j->target = reinterpret_cast<uint32_t*>(p.target->At(ux, uy));
    j->targetEnd = reinterpret_cast<uint32_t*>(p.target->Row(0) + p.target->Bytes());
    j->targetPitch = p.target->Pitch() / 4;
    if (p.depthTest) {
        j->depth = reinterpret_cast<uint16_t*>(p.depth->At(ux, uy));
        j->depthEnd = reinterpret_cast<uint16_t*>(p.depth->Row(0) + p.depth->Bytes());
        j->depthPitch = p.depth->Pitch() / 2;
    }
}

// Fills in where the rows lie and how their texels are found; false when the
// kernels cannot take them.
bool PrepareJob(const Pipeline& p, const SpanStart& first, int64_t uRow, int64_t vRow, int32_t y, int32_t x0,
                int32_t count, int32_t rows, SpanJob* j, SpanFetch* fetch)
{
    *j = p.fast.job;
    j->count = count, j->rows = rows;  // ChooseFetch reads them
    j->u = first.u, j->du = first.du, j->uRow = uRow;
    j->v = first.v, j->dv = first.dv, j->vRow = vRow;
    *fetch = SpanFetch::None;
    if (p.usesTexture && !ChooseFetch(p.sampler, j, fetch))
        return false;
    PlaceJob(p, y, x0, count, rows, j);
    return true;
}

// The filtered texels of two samples, as BilerpPacked gives them, from the
// texel pairs of their upper and lower rows (left texel in the low word) and
// their weights: each channel is widened to 16 bits, weighted across, then
// down in 32 bits and rounded.
uint64_t BilerpTwo(uint64_t top0, uint64_t bottom0, uint64_t top1, uint64_t bottom1, uint32_t fu0, uint32_t fv0,
                   uint32_t fu1, uint32_t fv1)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_set_epi64x(static_cast<int64_t>(top1), static_cast<int64_t>(top0));
    const __m128i lower = _mm_set_epi64x(static_cast<int64_t>(bottom1), static_cast<int64_t>(bottom0));
    const auto left = [&](__m128i pairs) { return _mm_unpacklo_epi8(_mm_shuffle_epi32(pairs, 0x08), zero); };
    const auto right = [&](__m128i pairs) { return _mm_unpacklo_epi8(_mm_shuffle_epi32(pairs, 0x0D), zero); };
    const auto weights = [](uint32_t w0, uint32_t w1) {
        const short a = static_cast<short>(w0), b = static_cast<short>(w1);
        return _mm_set_epi16(b, b, b, b, a, a, a, a);
    };
    const __m128i all = _mm_set1_epi16(256);
    const __m128i across = weights(fu0, fu1), down = weights(fv0, fv1);
    const __m128i notAcross = _mm_sub_epi16(all, across), notDown = _mm_sub_epi16(all, down);
    const __m128i top = _mm_add_epi16(_mm_mullo_epi16(left(upper), notAcross), _mm_mullo_epi16(right(upper), across));
    const __m128i bottom =
        _mm_add_epi16(_mm_mullo_epi16(left(lower), notAcross), _mm_mullo_epi16(right(lower), across));
    const __m128i topLo = _mm_mullo_epi16(top, notDown), topHi = _mm_mulhi_epu16(top, notDown);
    const __m128i bottomLo = _mm_mullo_epi16(bottom, down), bottomHi = _mm_mulhi_epu16(bottom, down);
    const __m128i round = _mm_set1_epi32(0x8000);
    const __m128i first = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(topLo, topHi),
                                                                     _mm_unpacklo_epi16(bottomLo, bottomHi)),
                                                       round),
                                         16);
    const __m128i second = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(topLo, topHi),
                                                                      _mm_unpackhi_epi16(bottomLo, bottomHi)),
                                                        round),
                                          16);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(first, second), zero);
    return static_cast<uint64_t>(_mm_cvtsi128_si64(bytes));
}

// FilterTexels where every texel the samples touch lies inside the
// texture: a sample's two texels of a row are one 8-byte read, and two
// samples are weighted at once.
void FilterInside(const uint8_t* base, size_t pitch, int64_t u, int64_t du, int64_t v, int64_t dv, int32_t count,
                  uint32_t* out)
{
    const int64_t half = int64_t{1} << (kTexelBits - 1);
    u -= half, v -= half;
    constexpr int32_t kAhead = 8;
    struct Sample {
        uint64_t top, bottom;
        uint32_t fu, fv;
    };
    const auto sample = [&](int64_t su, int64_t sv) {
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(base) +
                                static_cast<uintptr_t>((sv + dv * kAhead) >> kTexelBits) * pitch +
                                static_cast<uintptr_t>((su + du * kAhead) >> kTexelBits) * 4;
        __builtin_prefetch(reinterpret_cast<const void*>(ahead));
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + pitch));
        const uint8_t* at = base + static_cast<size_t>(sv >> kTexelBits) * pitch + static_cast<size_t>(su >> kTexelBits) * 4;
        Sample s;
        std::memcpy(&s.top, at, 8);
        std::memcpy(&s.bottom, at + pitch, 8);
        s.fu = static_cast<uint32_t>(su >> (kTexelBits - 8)) & 0xFF;
        s.fv = static_cast<uint32_t>(sv >> (kTexelBits - 8)) & 0xFF;
        return s;
    };
    int32_t i = 0;
    for (; i + 1 < count; i += 2, u += 2 * du, v += 2 * dv) {
        const Sample a = sample(u, v), b = sample(u + du, v + dv);
        const uint64_t two = BilerpTwo(a.top, a.bottom, b.top, b.bottom, a.fu, a.fv, b.fu, b.fv);
        std::memcpy(out + i, &two, 8);
    }
    if (i < count) {
        const Sample a = sample(u, v);
        out[i] = BilerpPacked(static_cast<uint32_t>(a.top), static_cast<uint32_t>(a.top >> 32),
                              static_cast<uint32_t>(a.bottom), static_cast<uint32_t>(a.bottom >> 32), a.fu, a.fv);
    }
}

// The linearly filtered texels of `count` pixels from (u, v) stepping by
// (du, dv), as SampleLinear gives them, from a 32-bit texture's words. When
// every texel the samples touch lies inside the texture, or wraps a
// power-of-two size, a mask addresses them; otherwise each is addressed.
void FilterTexels(const Sampler& sampler, FilterKernel inside, int64_t u, int64_t du, int64_t v, int64_t dv,
                  int32_t count, uint32_t* out)
{
    const PixelBuffer& t = *sampler.texture;
    const int64_t half = int64_t{1} << (kTexelBits - 1), texel = int64_t{1} << kTexelBits;
    const int64_t uEnd = u + du * (count - 1), vEnd = v + dv * (count - 1);
    uint32_t uMask = 0, vMask = 0;
    const bool masked =
        AxisMask(std::min(u, uEnd) - half, std::max(u, uEnd) - half + texel, sampler.width, sampler.wrapU, &uMask) &&
        AxisMask(std::min(v, vEnd) - half, std::max(v, vEnd) - half + texel, sampler.height, sampler.wrapV, &vMask);
    if (masked) {
        const uint8_t* base = t.Row(0);
        const size_t pitch = t.Pitch();
        const auto fetch = [&](int64_t iu, int64_t iv) {
            uint32_t word;
            std::memcpy(&word, base + (static_cast<uint32_t>(iv) & vMask) * pitch + (static_cast<uint32_t>(iu) & uMask) * 4u, 4);
            return word;
        };
        // The samples of a turned picture walk across texture rows, each a
        // cache line of its own: the two rows a few pixels ahead are asked
        // for early. Prefetching never faults, so the address is a number
        // and may lie past the texture.
        if (uMask == ~0u && vMask == ~0u) {
            if (inside)
                inside(base, pitch, u, du, v, dv, count, out);
            else
                FilterInside(base, pitch, u, du, v, dv, count, out);
            return;
        }
        constexpr int32_t kAhead = 8;
        const int64_t aheadU = du * kAhead - half, aheadV = dv * kAhead - half;
        const uintptr_t start = reinterpret_cast<uintptr_t>(base);
        for (int32_t i = 0; i < count; ++i, u += du, v += dv) {
            const uintptr_t at = start + (static_cast<uint32_t>((u + aheadU) >> kTexelBits) & uMask) * uintptr_t{4} +
                                 (static_cast<uint32_t>((v + aheadV) >> kTexelBits) & vMask) * uintptr_t{pitch};
            __builtin_prefetch(reinterpret_cast<const void*>(at));
            __builtin_prefetch(reinterpret_cast<const void*>(at + pitch));
            out[i] = SampleLinearWith(u, v, fetch, BilerpPacked);
        }
        return;
    }
    const auto fetch = [&](int64_t iu, int64_t iv) {
        uint32_t word;
        std::memcpy(&word, t.At(Address(iu, sampler.width, sampler.wrapU), Address(iv, sampler.height, sampler.wrapV)),
                    4);
        return word;
    };
    for (int32_t i = 0; i < count; ++i, u += du, v += dv)
        out[i] = SampleLinearWith(u, v, fetch, BilerpPacked);
}

// Filtered texels are worked out for stretches of this many pixels; the
// kernels read up to two registers past a stretch.
constexpr int32_t kStretch = 256;
constexpr int32_t kPad = 16;

// Shades `count` pixels from (x, y) with the kernels, as if `texels` (valid
// up to `end`) were a texture row met one to one.
void ShadeFiltered(const Pipeline& p, int32_t y, int32_t x, int32_t count, const uint32_t* texels,
                   const uint32_t* end)
{
    SpanJob j = p.fast.job;
    PlaceJob(p, y, x, count, 1, &j);
    j.texture = reinterpret_cast<const uint8_t*>(texels);
    j.textureEnd = reinterpret_cast<const uint8_t*>(end);
    j.pitch = 0;
    j.u = 0, j.du = int64_t{1} << kTexelBits, j.uRow = 0;
    j.v = 0, j.dv = 0, j.vRow = 0;
    j.uMask = j.vMask = ~0u;
    p.fast.kernels->Get(SpanFetch::Contiguous, p.fast.blend)(j);
}

// The filtered texels of pixels a .. b - 1 of a row, into out.
void FilterRowPart(const Pipeline& p, const SpanRow& row, int32_t a, int32_t b, uint32_t* out)
{
    const int64_t k = a - row.x0;
    FilterTexels(p.sampler, p.fast.kernels->filter, row.s.u + k * row.s.du, row.s.du, row.s.v + k * row.s.dv, row.s.dv, b - a, out);
}

// Where a row's samples touch only texels inside the texture, and the
// filter FilterTexels takes for such parts (the kernels' own, or the
// 128-bit one), looked up once for a row filtered part by part. A turned
// picture's rows start and end on its edges, where a sample or two reach
// past the texture: those are left to FilterTexels to address.
struct RowFilter {
    FilterKernel inside = nullptr;  // null: every part through FilterTexels
    int32_t from = 0, to = 0;       // the pixels whose samples lie inside
};

RowFilter InsideFilter(const Pipeline& p, const SpanRow& row)
{
    const int64_t half = int64_t{1} << (kTexelBits - 1);
    const auto inside = [&](int32_t x) {
        const int64_t k = x - row.x0;
        const int64_t u = (row.s.u + k * row.s.du - half) >> kTexelBits, v = (row.s.v + k * row.s.dv - half) >> kTexelBits;
        return u >= 0 && u + 1 < p.sampler.width && v >= 0 && v + 1 < p.sampler.height;
    };
    // The pixels inside are one run: each bound moves one way along the row.
    constexpr int32_t kMaxOutside = 16;
    RowFilter f;
    f.from = row.x0, f.to = row.x1;
    while (f.from < f.to && f.from - row.x0 < kMaxOutside && !inside(f.from))
        ++f.from;
    while (f.to > f.from && row.x1 - f.to < kMaxOutside && !inside(f.to - 1))
        --f.to;
    if (f.from < f.to && inside(f.from) && inside(f.to - 1))
        f.inside = p.fast.kernels->filter ? p.fast.kernels->filter : FilterInside;
    return f;
}

// A linearly filtered span: the filtered texels of a stretch of pixels are
// worked out first, as the generic path samples them, and the kernels then
// shade the stretch as if those texels were a texture row met one to one.
// The fast states hold only for 32-bit textures, whose words the kernels
// take as ARGB; a texture without alpha gets its alpha from texelOr.
void LinearSpan(const Pipeline& p, const SpanStart& s, int32_t y, int32_t x0, int32_t x1)
{
    alignas(32) uint32_t texels[kStretch + kPad] = {};
    const SpanRow row{y, x0, x1, s};
    for (int32_t at = x0; at < x1; at += kStretch) {
        const int32_t end = std::min(kStretch, x1 - at) + at;
        FilterRowPart(p, row, at, end, texels);
        ShadeFiltered(p, y, at, end - at, texels, texels + kStretch + kPad);
    }
}

bool ClearTexelsChangeNothing(const Pipeline& p);

// The maps of clear runs of the texture rows a band of turned rows reads,
// looked up once for the band and kept so that whether a block of texture
// rows is clear across some runs is a couple of reads: level k holds, for
// each row, the runs clear in it and the 2^k - 1 rows below it.
class BandClearRuns {
public:
    BandClearRuns() = default;  // nothing clear
    // Nothing clear either when the texture keeps no map.
    BandClearRuns(const PixelBuffer& t, const SpanRow* rows, int32_t count)
        : width_(t.Width()), words_(t.ClearRunWords())
    {
        int64_t low = INT64_MAX, high = INT64_MIN;
        for (int32_t r = 0; r < count; ++r)
            for (const int64_t v : {Start(rows[r], rows[r].x0).v, Start(rows[r], rows[r].x1 - 1).v})
                low = std::min(low, v), high = std::max(high, v);
        top_ = std::max<int64_t>(0, low >> kTexelBits);
        const int64_t bottom = std::min<int64_t>(int64_t{t.Height()} - 1, (high >> kTexelBits) + 1);
        if (bottom < top_)
            return;
        const int32_t height = static_cast<int32_t>(bottom - top_ + 1);
        const uint64_t* map = t.ClearRunRows(static_cast<uint32_t>(top_), static_cast<uint32_t>(bottom + 1));
        if (!map)
            return;
        const size_t words = static_cast<size_t>(height) * words_;
        uint64_t any = 0;
        for (size_t i = 0; i < words; ++i)
            any |= map[i];
        if (any == 0)
            return;  // a picture seen through everywhere pays no more
        bits_.assign(map, map + words);
        height_ = height;
        for (int32_t span = 1, level = 0; 2 * span <= height_; span *= 2, ++level) {
            const size_t from = static_cast<size_t>(level) * height_ * words_, to = from + static_cast<size_t>(height_) * words_;
            bits_.resize(to + static_cast<size_t>(height_) * words_);
            for (size_t i = 0; i + static_cast<size_t>(span) * words_ < static_cast<size_t>(height_) * words_; ++i)
                bits_[to + i] = bits_[from + i] & bits_[from + i + static_cast<size_t>(span) * words_];
        }
    }

    // Whether any texel the band reads is clear; Clear asks only then.
    bool Any() const { return height_ != 0; }

    // Whether every texel the samples of pixels a .. b - 1 of the row read
    // lies inside the texture on a run of texels with alpha 0 (so that each
    // sample filters to alpha 0).
    bool Clear(const SpanRow& row, int32_t a, int32_t b) const
    {
        const Position first = Start(row, a), last = Start(row, b - 1);
        const int64_t left = std::min(first.u, last.u) >> kTexelBits, right = (std::max(first.u, last.u) >> kTexelBits) + 1;
        const int64_t top = (std::min(first.v, last.v) >> kTexelBits) - top_;
        const int64_t bottom = (std::max(first.v, last.v) >> kTexelBits) + 1 - top_;
        if (left < 0 || right >= int64_t{width_} || top < 0 || bottom >= height_)
            return false;
        // Rows top .. bottom are those of two overlapping blocks of 2^level.
        const int level = 63 - __builtin_clzll(static_cast<uint64_t>(bottom - top + 1));
        const size_t block = static_cast<size_t>(level) * height_ * words_;
        const uint64_t* upper = bits_.data() + block + static_cast<size_t>(top) * words_;
        const uint64_t* lower = bits_.data() + block + static_cast<size_t>(bottom + 1 - (int64_t{1} << level)) * words_;
        constexpr int64_t kRun = PixelBuffer::kClearRunTexels;
        const int64_t firstRun = left / kRun, lastRun = right / kRun;
        for (int64_t word = firstRun / 64; word <= lastRun / 64; ++word) {
            const int64_t from = std::max(firstRun, word * 64) % 64, to = std::min(lastRun, word * 64 + 63) % 64;
            const uint64_t mask = (~uint64_t{0} >> (63 - (to - from))) << from;
            if ((upper[word] & lower[word] & mask) != mask)
                return false;
        }
        return true;
    }

private:
    struct Position {
        int64_t u, v;  // less half a texel: the first texel a sample reads
    };
    static Position Start(const SpanRow& row, int32_t x)
    {
        const int64_t half = int64_t{1} << (kTexelBits - 1), k = x - row.x0;
        return {row.s.u + k * row.s.du - half, row.s.v + k * row.s.dv - half};
    }

    uint32_t width_ = 0, words_ = 0;
    int64_t top_ = 0;
    int32_t height_ = 0;  // rows kept; 0: nothing clear
    std::vector<uint64_t> bits_;
};

// Where a row's pixels in a window of kStretch columns lie on clear texels,
// block by block: bit k stands for the pixels window + 8 k .. window + 8 k + 7
// of the row (those of them the row has). Parts of kClearPart are looked up
// first; from the ends of their clear runs the runs are then grown block by
// block, so that a picture's clear parts are passed over up to a few pixels
// from their edges, for a couple of look-ups an edge.
constexpr int32_t kBlock = 8;  // the filter's samples a register
constexpr int32_t kBlocks = kStretch / kBlock;
constexpr int32_t kClearPart = 64;
static_assert(kBlocks <= 64 && kClearPart % kBlock == 0, "a window's blocks are one word, a part whole blocks");

uint64_t ClearBlocks(const BandClearRuns& clearRuns, const SpanRow& row, int32_t window, int32_t windowEnd)
{
    const int32_t a = std::max(row.x0, window), b = std::min(row.x1, windowEnd);
    constexpr int32_t kBlocksPerPart = kClearPart / kBlock;
    constexpr uint64_t kPartBlocks = (uint64_t{1} << kBlocksPerPart) - 1;
    const auto part = [&](int32_t k, int32_t blocks) {
        return std::make_pair(std::max(a, window + k * kBlock), std::min(b, window + (k + blocks) * kBlock));
    };
    uint64_t clear = 0, wanted = 0;  // blocks clear; blocks with pixels of the row
    for (int32_t k = 0; k < kBlocks; k += kBlocksPerPart) {
        const auto [from, to] = part(k, kBlocksPerPart);
        if (from >= to)
            continue;
        wanted |= kPartBlocks << k;
        if (clearRuns.Clear(row, from, to))
            clear |= kPartBlocks << k;
    }
    // The blocks beside a clear run, each way, until one is not clear.
    const auto grow = [&](uint64_t edges, int step) {
        for (; edges; edges &= edges - 1) {
            for (int32_t k = __builtin_ctzll(edges); k >= 0 && k < kBlocks && (wanted >> k & 1) && !(clear >> k & 1);
                 k += step) {
                const auto [from, to] = part(k, 1);
                if (from >= to || !clearRuns.Clear(row, from, to))
                    break;
                clear |= uint64_t{1} << k;
            }
        }
    };
    if (clear != 0) {
        const uint64_t right = (clear << 1) & ~clear & wanted, left = (clear >> 1) & ~clear & wanted;
        grow(right, 1);
        grow(left, -1);
    }
    return clear;
}

// The first block at or after k (below 64) whose bit is `set`, or 64.
int32_t NextBlock(uint64_t blocks, int32_t k, bool set)
{
    const uint64_t rest = (set ? blocks : ~blocks) >> k;
    return rest ? k + __builtin_ctzll(rest) : 64;
}

// Linearly filtered rows of a turned texture, whose samples walk across
// texture rows: a band of rows is filtered in tiles a few dozen columns
// wide, so that the texels one tile reads stay in the cache from row to
// row, and then shaded stretch by stretch. Every pixel gets the values its
// own row would give it. Where pixels whose texels all have alpha 0 change
// nothing, the blocks of a row on such texels are neither filtered nor
// shaded (the rings and round pictures of a title are mostly clear). Such
// runs are at least kClearPart wide but at a row's ends, each worth the
// kernel's starting again.
void LinearBand(const Pipeline& p, const SpanRow* rows, int32_t count)
{
    constexpr int32_t kTileColumns = 64;  // measured best of 16 to 128 with bands of 32 rows
    // Kept from band to band: the kernels read past the texels filtered,
    // values that then change nothing, and the buffer is set once.
    alignas(32) static thread_local uint32_t texels[kSpanBandRows][kStretch + kPad] = {};
    uint64_t clear[kSpanBandRows];  // the row's clear blocks in the window
    RowFilter inside[kSpanBandRows];
    const uint8_t* const base = p.sampler.texture->Row(0);
    const size_t pitch = static_cast<size_t>(p.sampler.texture->Pitch());
    const bool skipClear = ClearTexelsChangeNothing(p);
    const BandClearRuns clearRuns = skipClear ? BandClearRuns(*p.sampler.texture, rows, count) : BandClearRuns();
    int32_t left = rows[0].x0, right = rows[0].x1;
    for (int32_t r = 1; r < count; ++r)
        left = std::min(left, rows[r].x0), right = std::max(right, rows[r].x1);
    for (int32_t r = 0; r < count; ++r)
        inside[r] = InsideFilter(p, rows[r]);
    // The filtered texels of pixels a .. b - 1 of row r, to out.
    const auto filter = [&](int32_t r, int32_t a, int32_t b, uint32_t* out) {
        const SpanRow& row = rows[r];
        const RowFilter& f = inside[r];
        if (!f.inside) {
            FilterRowPart(p, row, a, b, out);
            return;
        }
        const int32_t from = std::clamp(f.from, a, b), to = std::clamp(f.to, from, b);
        if (a < from)
            FilterRowPart(p, row, a, from, out);
        if (from < to) {
            const int64_t k = from - row.x0;
            f.inside(base, pitch, row.s.u + k * row.s.du, row.s.du, row.s.v + k * row.s.dv, row.s.dv, to - from,
                     out + (from - a));
        }
        if (to < b)
            FilterRowPart(p, row, to, b, out + (to - a));
    };
    const auto blockOf = [](int32_t offset) { return offset / kBlock; };
    for (int32_t window = left; window < right; window += kStretch) {
        const int32_t windowEnd = std::min(kStretch, right - window) + window;
        for (int32_t r = 0; r < count; ++r)
            clear[r] = clearRuns.Any() ? ClearBlocks(clearRuns, rows[r], window, windowEnd) : 0;
        for (int32_t tile = window; tile < windowEnd; tile += kTileColumns) {
            const int32_t tileEnd = std::min(kTileColumns, windowEnd - tile) + tile;
            for (int32_t r = 0; r < count; ++r) {
                const int32_t a = std::max(rows[r].x0, tile), b = std::min(rows[r].x1, tileEnd);
                for (int32_t x = a; x < b;) {
                    const int32_t k = blockOf(x - window);
                    const bool passed = clear[r] >> k & 1;
                    const int32_t end = std::min(b, window + NextBlock(clear[r], k, !passed) * kBlock);
                    if (!passed)
                        filter(r, x, end, texels[r] + (x - window));
                    x = end;
                }
            }
        }
        for (int32_t r = 0; r < count; ++r) {
            const int32_t a = std::max(rows[r].x0, window), b = std::min(rows[r].x1, windowEnd);
            uint32_t* const row = texels[r];
            const auto shade = [&](int32_t from, int32_t to) {
                if (from < to)
                    ShadeFiltered(p, rows[r].y, from, to - from, row + (from - window), row + kStretch + kPad);
            };
            int32_t from = a;
            for (int32_t x = a; clear[r] != 0 && x < b;) {
                const int32_t k = blockOf(x - window);
                if (!(clear[r] >> k & 1)) {
                    x = std::min(b, window + NextBlock(clear[r], k, true) * kBlock);
                    continue;
                }
                shade(from, x);
                x = from = std::min(b, window + NextBlock(clear[r], k, false) * kBlock);
            }
            shade(from, b);
        }
    }
}

// ---- Pixels that change nothing -------------------------------------------------------

// Whether a pixel whose shaded alpha is 0 leaves the target and the depth
// buffer as they were: the alpha test rejects it, or a blend by source
// alpha gives back the target's bytes (x 255 / 255 is exact) and no depth
// is written. A target without alpha is left out: the kernels set its
// unused byte.
bool ZeroAlphaChangesNothing(const Pipeline& p)
{
    const SpanJob& j = p.fast.job;
    if (j.alphaTesting && !(j.alphaTest.low < 0 && j.alphaTest.high > 0))
        return true;
    return p.fast.blend != SpanBlend::None && !j.depthWrite && j.targetOr == 0;
}

// Whether a pixel whose texel has alpha 0 changes nothing: the stage takes
// the alpha from the texture (alone or times the diffuse alpha), and the
// texture is not the target the pixels change.
bool ClearTexelsChangeNothing(const Pipeline& p)
{
    return (p.fast.job.texelOr & 0xFF000000u) == 0 && p.sampler.texture != p.target && ZeroAlphaChangesNothing(p);
}

// Whether every pixel of the primitive FastSpanFor was last given shades
// to alpha 0 and so changes nothing: its diffuse alpha 0 is the alpha or
// multiplies it.
bool ShadesNothing(const Pipeline& p) { return (p.fast.job.diffuse >> 24) == 0 && ZeroAlphaChangesNothing(p); }

void NoSpan(const Pipeline&, const SpanStart&, int32_t, int32_t, int32_t) {}

// Spans narrower than this are shaded whole: looking their rows up costs
// sprites more than the few clear pixels they hold would save. Layers
// stretched over the screen are far wider.
constexpr int32_t kMinClearSpan = 256;

// The texture's map of texels with alpha 0, when pixels on them change
// nothing and the job reads each span along one texture row, inside it,
// stepping forward; null otherwise.
const PixelBuffer* ClearRunSource(const Pipeline& p, const SpanJob& j, SpanFetch fetch)
{
    const bool rowFetch = fetch == SpanFetch::Contiguous || fetch == SpanFetch::Near || fetch == SpanFetch::Row;
    if (!rowFetch || j.count < kMinClearSpan || j.uMask != ~0u || j.du <= 0 || !ClearTexelsChangeNothing(p))
        return nullptr;
    return p.sampler.texture;
}

// The first pixel of a span from u stepping by du > 0 whose texel column
// is `column` or beyond, within 0 .. count.
int32_t PixelAtColumn(int64_t u, int64_t du, int64_t column, int32_t count)
{
    const int64_t ahead = (column << kTexelBits) - u;
    if (ahead <= 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(count, (ahead + du - 1) / du));
}

// The first run at or after `from` and before `end` whose bit is `set`, or end.
uint32_t NextRun(const uint64_t* bits, uint32_t from, uint32_t end, bool set)
{
    while (from < end) {
        const uint64_t word = (set ? bits[from / 64] : ~bits[from / 64]) >> (from % 64);
        if (word != 0)
            return std::min(end, from + static_cast<uint32_t>(__builtin_ctzll(word)));
        from = (from / 64 + 1) * 64;
    }
    return end;
}

// Pixels of one row of a job, from u, that lie on runs of clear texels, as
// stretches [first, second) in pixels, at least kMinSkip long: a stretch in
// the middle of a span costs one more kernel call, about what shading a few
// dozen pixels does (sprite sheets' small gaps are cheaper shaded); returns
// how many were found, up to max.
constexpr int32_t kMinSkip = 32;

int32_t ClearStretches(const uint64_t* bits, int64_t u, int64_t du, int32_t count, std::pair<int32_t, int32_t>* out,
                       int32_t max)
{
    constexpr int64_t kRun = PixelBuffer::kClearRunTexels;
    const uint32_t first = static_cast<uint32_t>((u >> kTexelBits) / kRun);
    const uint32_t end = static_cast<uint32_t>(((u + du * (count - 1)) >> kTexelBits) / kRun) + 1;
    int32_t found = 0;
    for (uint32_t run = first; run < end && found < max;) {
        const uint32_t clear = NextRun(bits, run, end, true);
        if (clear == end)
            break;
        run = NextRun(bits, clear, end, false);
        const int32_t a = PixelAtColumn(u, du, clear * kRun, count), b = PixelAtColumn(u, du, run * kRun, count);
        if (b - a >= kMinSkip)
            out[found++] = {a, b};
    }
    return found;
}

// Runs the job row by row, leaving out the stretches whose texels all have
// alpha 0 (they change nothing); rows with no such stretch go to the kernel
// together.
void RunPassingClearTexels(const PixelBuffer& texture, const SpanJob& job, SpanKernel kernel)
{
    constexpr int32_t kMaxStretches = 64;
    std::pair<int32_t, int32_t> clear[kMaxStretches];
    int32_t pending = 0;  // rows before `row` not yet drawn
    const auto drawRows = [&](int32_t firstRow, int32_t rows, int32_t from, int32_t to) {
        if (rows == 0 || from >= to)
            return;
        SpanJob j = job;
        j.rows = rows, j.count = to - from;
        j.u += j.uRow * firstRow + j.du * from, j.v += j.vRow * firstRow;
        j.target += static_cast<ptrdiff_t>(j.targetPitch) * firstRow + from;
        if (j.depth)
            j.depth += static_cast<ptrdiff_t>(j.depthPitch) * firstRow + from;
        kernel(j);
    };
    for (int32_t row = 0; row < job.rows; ++row) {
        const int64_t u = job.u + job.uRow * row, v = job.v + job.vRow * row;
        const uint64_t* bits = texture.ClearRuns(static_cast<uint32_t>(v >> kTexelBits) & job.vMask);
        const int32_t found = bits ? ClearStretches(bits, u, job.du, job.count, clear, kMaxStretches) : 0;
        if (found == 0) {
            ++pending;
            continue;
        }
        drawRows(row - pending, pending, 0, job.count);
        pending = 0;
        int32_t from = 0;
        for (int32_t k = 0; k < found; ++k) {
            drawRows(row, 1, from, clear[k].first);
            from = clear[k].second;
        }
        drawRows(row, 1, from, job.count);
    }
    drawRows(job.rows - pending, pending, 0, job.count);
}

// Shades a prepared job with the kernels, passing over clear texels where
// that changes no byte.
void RunJob(const Pipeline& p, const SpanJob& j, SpanFetch fetch)
{
    const SpanKernel kernel = p.fast.kernels->Get(fetch, p.fast.blend);
    if (const PixelBuffer* texture = ClearRunSource(p, j, fetch))
        RunPassingClearTexels(*texture, j, kernel);
    else
        kernel(j);
}

void FastSpan(const Pipeline& p, const SpanStart& s, int32_t y, int32_t x0, int32_t x1)
{
    SpanJob j;
    SpanFetch fetch;
    if (!PrepareJob(p, s, 0, 0, y, x0, x1 - x0, 1, &j, &fetch)) {
        GenericSpan(p, s, y, x0, x1);
        return;
    }
    RunJob(p, j, fetch);
}

}  // namespace

bool RangeOf(uint32_t func, int32_t b, int32_t maxValue, RangeTest* range)
{
    switch (func) {
    case CMP_NEVER: *range = {0, 0}; return true;
    case CMP_LESS: *range = {-1, b}; return true;
    case CMP_EQUAL: *range = {b - 1, b + 1}; return true;
    case CMP_LESSEQUAL: *range = {-1, b + 1}; return true;
    case CMP_GREATER: *range = {b, maxValue + 1}; return true;
    case CMP_NOTEQUAL: return false;
    case CMP_GREATEREQUAL: *range = {b - 1, maxValue + 1}; return true;
    default: *range = {-1, maxValue + 1}; return true;
    }
}

bool RangeOfSwapped(uint32_t func, int32_t a, int32_t maxValue, RangeTest* range)
{
    switch (func) {
    case CMP_LESS: return RangeOf(CMP_GREATER, a, maxValue, range);
    case CMP_LESSEQUAL: return RangeOf(CMP_GREATEREQUAL, a, maxValue, range);
    case CMP_GREATER: return RangeOf(CMP_LESS, a, maxValue, range);
    case CMP_GREATEREQUAL: return RangeOf(CMP_LESSEQUAL, a, maxValue, range);
    default: return RangeOf(func, a, maxValue, range);
    }
}

void GenericSpan(const Pipeline& p, const SpanStart& start, int32_t y, int32_t x0, int32_t x1)
{
    SpanStart s = start;
    for (int32_t x = x0;;) {
        ShadePixel(p, {s.z, s.u, s.v, PackChannels(s.diffuse), PackChannels(s.specular)}, x, y);
        if (++x == x1)
            break;
        // Only stepped to the next covered pixel: beyond the span the values
        // are not bounded by the primitive's.
        s.z += s.dz, s.u += s.du, s.v += s.dv;
        for (int ch = 0; ch < 4; ++ch)
            s.diffuse[ch] += s.dDiffuse[ch], s.specular[ch] += s.dSpecular[ch];
    }
}

void PrepareFastSpans(Pipeline* p)
{
    FastStates& f = p->fast;
    f = FastStates{};
    const Stage& st = p->stage;
    const Sources color = SourcesOf(st.colorOp, st.colorArg1, st.colorArg2);
    const Sources alpha = st.colorOp == TOP_DISABLE ? color : SourcesOf(st.alphaOp, st.alphaArg1, st.alphaArg2);
    const FormatLayout& target = p->target->Layout();
    const bool textureOk = !p->usesTexture || p->sampler.texture->Layout().bytesPerPixel == 4;
    if (target.bytesPerPixel != 4 || !color.ok || !alpha.ok || !textureOk || p->usesSpecular || p->Extended() ||
        !BlendOf(p->blend, &f.blend))
        return;
    SpanJob& j = f.job;
    j.targetOr = target.a.bits ? 0 : 0xFF000000u;
    j.texelOr = (color.texture ? 0 : 0x00FFFFFFu) | (alpha.texture ? 0 : 0xFF000000u);
    if (p->usesTexture) {
        const PixelBuffer& t = *p->sampler.texture;
        j.texture = t.Row(0);
        j.textureEnd = j.texture + t.Bytes();
        j.pitch = t.Pitch();
        if (t.Layout().a.bits == 0)
            j.texelOr |= 0xFF000000u;
    }
    f.diffuseOr = (color.diffuse ? 0 : 0x00FFFFFFu) | (alpha.diffuse ? 0 : 0xFF000000u);
    j.depthWrite = p->depthWrite;
    f.depthFunc = p->depthFunc;
    j.alphaTesting = p->alphaTest;
    if (p->alphaTest && !RangeOf(p->alphaFunc, static_cast<int32_t>(p->alphaRef), 255, &j.alphaTest))
        return;
    f.kernels = &ActiveSpanKernels();
    f.usable = true;
    if (p->usesTexture)
        p->sampler.texture->NoteSampled();
}

SpanFunc FastSpanFor(Pipeline* p, const SpanHints& hints)
{
    FastStates& f = p->fast;
    const bool fits = f.usable && (!p->depthTest || hints.constantZ) && (!p->usesDiffuse || hints.constantDiffuse);
    if (!fits)
        return nullptr;
    SpanJob& j = f.job;
    j.z = DepthValue(hints.z);
    if (p->depthTest && !RangeOfSwapped(f.depthFunc, static_cast<int32_t>(j.z), 0xFFFF, &j.depthTest))
        return nullptr;
    j.diffuse = (p->usesDiffuse ? hints.diffuse : 0u) | f.diffuseOr;
    j.modulate = j.diffuse == ~0u                    ? SpanModulate::None
                 : (j.diffuse & 0x00FFFFFF) == 0x00FFFFFF ? SpanModulate::Alpha
                                                          : SpanModulate::All;
    if (ShadesNothing(*p))
        return NoSpan;
    return p->usesTexture && p->sampler.linear ? LinearSpan : FastSpan;
}

bool WantsBands(const Pipeline& p, SpanFunc span, int64_t du, int64_t dv)
{
    // Only pixels of a turned texture gain from another order; one read
    // from the target being drawn must keep the row order.
    return span == LinearSpan && du != 0 && dv != 0 && p.sampler.texture != p.target;
}

void DrawSpanRows(const Pipeline& p, SpanFunc span, const SpanRow* rows, int32_t count)
{
    if (count > 1 && WantsBands(p, span, rows[0].s.du, rows[0].s.dv)) {
        LinearBand(p, rows, count);
        return;
    }
    for (int32_t r = 0; r < count; ++r)
        span(p, rows[r].s, rows[r].y, rows[r].x0, rows[r].x1);
}

bool DrawFastRect(const Pipeline& p, const SpanStart& first, const SpanStart& rowStep, int32_t y0, int32_t y1,
                  int32_t x0, int32_t x1)
{
    if (ShadesNothing(p))
        return true;
    if (p.usesTexture && p.sampler.linear)
        return false;  // filtered span by span
    SpanJob j;
    SpanFetch fetch;
    if (!PrepareJob(p, first, rowStep.u, rowStep.v, y0, x0, x1 - x0, y1 - y0, &j, &fetch))
        return false;
    RunJob(p, j, fetch);
    return true;
}

bool TakesShapes(SpanFunc span) { return span == FastSpan; }

bool DrawsNothing(SpanFunc span) { return span == NoSpan; }

bool DrawFastShape(const Pipeline& p, const SpanStart& first, const SpanStart& rowStep, const SpanShape& shape)
{
    SpanJob j;
    SpanFetch fetch;
    if (!PrepareJob(p, first, rowStep.u, rowStep.v, shape.y0, shape.x0, shape.width, shape.rows, &j, &fetch) ||
        ClearRunSource(p, j, fetch))
        return false;
    j.extents = shape.extents;
    p.fast.kernels->Get(fetch, p.fast.blend)(j);
    return true;
}

bool DrawFastJoinedShape(const Pipeline& p, const SpanStart& first, const SpanStart& rowStep,
                         const SpanStart& second, const SpanStart& secondRowStep, const SpanShape& shape)
{
    SpanJob j, other;
    SpanFetch fetch, otherFetch;
    if (!p.usesTexture ||
        !PrepareJob(p, first, rowStep.u, rowStep.v, shape.y0, shape.x0, shape.width, shape.rows, &j, &fetch) ||
        !PrepareJob(p, second, secondRowStep.u, secondRowStep.v, shape.y0, shape.x0, shape.width, shape.rows, &other,
                    &otherFetch) ||
        fetch != SpanFetch::Free || otherFetch != SpanFetch::Free)
        return false;
    // Wrapping masks serve texels inside the texture too.
    j.uMask &= other.uMask, j.vMask &= other.vMask;
    j.extents = shape.extents;
    j.joined = true;
    j.u2 = other.u, j.du2 = other.du, j.uRow2 = other.uRow;
    j.v2 = other.v, j.dv2 = other.dv, j.vRow2 = other.vRow;
    p.fast.kernels->Get(fetch, p.fast.blend)(j);
    return true;
}

const SpanKernelTable& ActiveSpanKernels()
{
    if (!g_kernels)
        g_kernels = __builtin_cpu_supports("avx2") ? &Avx2SpanKernels() : &Sse2SpanKernels();
    return *g_kernels;
}

void UseSpanKernels(const SpanKernelTable* kernels) { g_kernels = kernels; }

}  // namespace plat::gfx
