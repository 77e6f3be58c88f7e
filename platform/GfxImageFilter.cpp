#include "platform/GfxImageFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <immintrin.h>

namespace plat::img {

namespace {

constexpr uint32_t kWeightBits = 12;
constexpr uint32_t kOne = 1u << kWeightBits;

struct Tap {
    uint32_t index;   // source pixel, from the start of the span
    uint32_t weight;  // in 1/4096
};

// The source taps of every destination pixel along one axis: destination
// pixel i uses taps[first[i]] to taps[first[i + 1] - 1]. No taps: the pixel
// lies beyond the source (IMAGE_FILTER_NONE) and is transparent black.
struct AxisTaps {
    std::vector<uint32_t> first;
    std::vector<Tap> taps;
};

// Weights of a tent of radius `radius` around source position `centre`,
// edge samples repeated, scaled to sum to exactly 4096.
void AddTent(double centre, double radius, uint32_t sourceSize, std::vector<Tap>* taps)
{
    const size_t begin = taps->size();
    std::vector<double> weights;
    double total = 0.0;
    for (double j = std::ceil(centre - radius); j <= std::floor(centre + radius); j += 1.0) {
        const double w = 1.0 - std::fabs(j - centre) / radius;
        if (w <= 0.0)
            continue;
        const double clamped = std::clamp(j, 0.0, static_cast<double>(sourceSize - 1));
        taps->push_back({static_cast<uint32_t>(clamped), 0});
        weights.push_back(w);
        total += w;
    }
    if (weights.empty())
        return;  // a radius of at least one always reaches a pixel
    uint32_t sum = 0;
    size_t largest = begin;
    for (size_t k = 0; k < weights.size(); ++k) {
        Tap& tap = (*taps)[begin + k];
        tap.weight = static_cast<uint32_t>(std::lround(weights[k] / total * kOne));
        sum += tap.weight;
        if (tap.weight > (*taps)[largest].weight)
            largest = begin + k;
    }
    // Rounding may miss 4096 by a little; the largest weight takes it up.
    (*taps)[largest].weight += kOne - sum;
}

AxisTaps BuildTaps(uint32_t sourceSize, uint32_t size, ImageFilter filter)
{
    AxisTaps axis;
    axis.first.reserve(size + 1);
    const double scale = static_cast<double>(sourceSize) / size;
    const double radius = filter == IMAGE_FILTER_TRIANGLE ? std::max(1.0, scale) : 1.0;
    for (uint32_t i = 0; i < size; ++i) {
        axis.first.push_back(static_cast<uint32_t>(axis.taps.size()));
        switch (filter) {
        case IMAGE_FILTER_NONE:
            if (i < sourceSize)
                axis.taps.push_back({i, kOne});
            break;
        case IMAGE_FILTER_POINT:
            axis.taps.push_back(
                {static_cast<uint32_t>((uint64_t{2} * i + 1) * sourceSize / (uint64_t{2} * size)), kOne});
            break;
        default:
            AddTent((2.0 * i + 1.0) * sourceSize / (2.0 * size) - 0.5, radius, sourceSize, &axis.taps);
            break;
        }
    }
    axis.first.push_back(static_cast<uint32_t>(axis.taps.size()));
    return axis;
}

// The taps of one axis laid out for the vector passes: every destination
// pixel has `count` taps, a multiple of the pass's step; its own are padded
// with weight-0 taps, which add nothing, on the source pixel its first tap
// takes (the one before it when it has none), so the padding reads no source
// row or column the pixel does not already use.
struct TapTable {
    uint32_t count = 0;
    std::vector<uint32_t> index;   // size x count
    std::vector<uint32_t> weight;  // size x count
};

TapTable PadTaps(const AxisTaps& axis, uint32_t size, uint32_t step)
{
    TapTable table;
    for (uint32_t i = 0; i < size; ++i)
        table.count = std::max(table.count, axis.first[i + 1] - axis.first[i]);
    table.count = std::max(step, (table.count + step - 1) / step * step);
    table.index.resize(size_t{size} * table.count);
    table.weight.assign(size_t{size} * table.count, 0);
    uint32_t pad = 0;
    for (uint32_t i = 0; i < size; ++i) {
        const size_t at = size_t{i} * table.count;
        const uint32_t own = axis.first[i + 1] - axis.first[i];
        if (own > 0)
            pad = axis.taps[axis.first[i]].index;
        for (uint32_t k = 0; k < table.count; ++k) {
            const bool real = k < own;
            table.index[at + k] = real ? axis.taps[axis.first[i] + k].index : pad;
            table.weight[at + k] = real ? axis.taps[axis.first[i] + k].weight : 0;
        }
    }
    return table;
}

// Destination pixels are handled four at a time; rows are padded to that.
uint32_t PaddedWidth(uint32_t width) { return (width + 3) & ~3u; }

// One source row scaled across: per destination pixel its b, g, r, a sums in
// 1/4096 steps (each below 256 x 4096). Taps are taken two at a time: the two
// pixels' channels interleaved as 16-bit pairs and multiplied by the pair of
// weights, summed into 32 bits.
void ScaleAcross(const uint32_t* src, const TapTable& xs, uint32_t width, uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const uint32_t* index = xs.index.data();
    const uint32_t* weight = xs.weight.data();
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        __m128i sum = zero;
        for (uint32_t k = 0; k < xs.count; k += 2, index += 2, weight += 2) {
            const __m128i pixels = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(src[index[0]])),
                                                     _mm_cvtsi32_si128(static_cast<int>(src[index[1]])));
            const __m128i weights = _mm_set1_epi32(static_cast<int>(weight[0] | weight[1] << 16));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sum);
    }
}

// The low 32 bits of each lane of `a` times `w` (the same in every lane).
__m128i MulLow32(__m128i a, __m128i w)
{
    const __m128i even = _mm_mul_epu32(a, w);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), w);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// The down pass: sums `count` scaled rows weighted by `weights` into 8-bit
// ARGB pixels, rounded, four pixels at a time. Sums are in 1/4096^2 steps;
// both axes' weights sum to 4096, so a sum and its rounding stay below
// 256 x 4096^2 = 2^32 and no channel passes 255.
using DownPass = void (*)(const uint32_t* const* rows, const uint32_t* weights, uint32_t count,
                          uint32_t paddedWidth, uint32_t* out);

constexpr uint32_t kHalf = 1u << (2 * kWeightBits - 1);

// Four pixels' channel sums as 8-bit ARGB words.
__m128i PackSums(__m128i p0, __m128i p1, __m128i p2, __m128i p3)
{
    const int shift = 2 * kWeightBits;
    return _mm_packus_epi16(_mm_packs_epi32(_mm_srli_epi32(p0, shift), _mm_srli_epi32(p1, shift)),
                            _mm_packs_epi32(_mm_srli_epi32(p2, shift), _mm_srli_epi32(p3, shift)));
}

void DownSse2(const uint32_t* const* rows, const uint32_t* weights, uint32_t count, uint32_t paddedWidth,
              uint32_t* out)
{
    for (uint32_t x = 0; x < paddedWidth; x += 4) {
        __m128i pixel[4];
        for (int p = 0; p < 4; ++p) {
            __m128i sum = _mm_set1_epi32(static_cast<int>(kHalf));
            for (uint32_t k = 0; k < count; ++k) {
                const __m128i scaled = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + (x + p) * 4));
                sum = _mm_add_epi32(sum, MulLow32(scaled, _mm_set1_epi32(static_cast<int>(weights[k]))));
            }
            pixel[p] = sum;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), PackSums(pixel[0], pixel[1], pixel[2], pixel[3]));
    }
}

// The same on 256-bit vectors, two pixels a register, for processors with
// AVX2 (its 32-bit multiply saves the SSE2 pass's shuffles). Only intrinsics
// are used inside, so nothing shared is compiled for AVX2.
__attribute__((target("avx2"))) void DownAvx2(const uint32_t* const* rows, const uint32_t* weights, uint32_t count,
                                              uint32_t paddedWidth, uint32_t* out)
{
    for (uint32_t x = 0; x < paddedWidth; x += 4) {
        __m256i low = _mm256_set1_epi32(static_cast<int>(kHalf));
        __m256i high = low;
        for (uint32_t k = 0; k < count; ++k) {
            const __m256i w = _mm256_set1_epi32(static_cast<int>(weights[k]));
            const __m256i* scaled = reinterpret_cast<const __m256i*>(rows[k] + x * 4);
            low = _mm256_add_epi32(low, _mm256_mullo_epi32(_mm256_loadu_si256(scaled), w));
            high = _mm256_add_epi32(high, _mm256_mullo_epi32(_mm256_loadu_si256(scaled + 1), w));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         PackSums(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1),
                                  _mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1)));
    }
}

DownPass PickDownPass(ScaleVectors vectors)
{
    if (vectors == ScaleVectors::kAuto)
        vectors = __builtin_cpu_supports("avx2") ? ScaleVectors::kAvx2 : ScaleVectors::kSse2;
    return vectors == ScaleVectors::kAvx2 ? DownAvx2 : DownSse2;
}

// The source rows scaled across, kept while destination rows use them. The
// rows one destination row uses lie in a run as long as its taps at most,
// and runs never move up, so a ring of the longest run's length holds them.
class ScaledRows {
public:
    ScaledRows(const DecodedImage& image, const Rect& from, const TapTable& xs, const TapTable& ys, uint32_t width)
        : image_(image), from_(from), xs_(xs), width_(width), stride_(size_t{PaddedWidth(width)} * 4)
    {
        uint32_t longest = 1;
        for (size_t at = 0; at < ys.index.size(); at += ys.count) {
            const auto [low, high] = std::minmax_element(ys.index.begin() + at, ys.index.begin() + at + ys.count);
            longest = std::max(longest, *high - *low + 1);
        }
        rowOf_.assign(longest, kNone);
        rows_.assign(stride_ * longest, 0);
    }

    const uint32_t* Row(uint32_t sourceRow)
    {
        const size_t slot = sourceRow % rowOf_.size();
        uint32_t* out = &rows_[slot * stride_];
        if (rowOf_[slot] != sourceRow) {
            const size_t first = (static_cast<size_t>(from_.top) + sourceRow) * image_.info.width + from_.left;
            ScaleAcross(&image_.argb[first], xs_, width_, out);
            rowOf_[slot] = sourceRow;
        }
        return out;
    }

private:
    static constexpr uint32_t kNone = ~0u;
    const DecodedImage& image_;
    Rect from_;
    const TapTable& xs_;
    uint32_t width_;
    size_t stride_;
    std::vector<uint32_t> rowOf_;
    std::vector<uint32_t> rows_;
};

}  // namespace

void ScaleImage(const DecodedImage& image, const Rect& from, uint32_t width, uint32_t height, ImageFilter filter,
                const RowSink& sink, ScaleVectors vectors)
{
    const uint32_t sourceWidth = static_cast<uint32_t>(from.right - from.left);
    const uint32_t sourceHeight = static_cast<uint32_t>(from.bottom - from.top);

    if (sourceWidth == width && sourceHeight == height) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint32_t* src = &image.argb[static_cast<size_t>(from.top + y) * image.info.width + from.left];
            sink(y, src);
        }
        return;
    }

    const TapTable xs = PadTaps(BuildTaps(sourceWidth, width, filter), width, 2);
    const TapTable ys = PadTaps(BuildTaps(sourceHeight, height, filter), height, 1);
    ScaledRows scaled(image, from, xs, ys, width);
    const DownPass down = PickDownPass(vectors);
    std::vector<const uint32_t*> rows(ys.count);
    std::vector<uint32_t> row(PaddedWidth(width));
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* weights = &ys.weight[size_t{y} * ys.count];
        for (uint32_t k = 0; k < ys.count; ++k)
            rows[k] = scaled.Row(ys.index[size_t{y} * ys.count + k]);
        down(rows.data(), weights, ys.count, PaddedWidth(width), row.data());
        sink(y, row.data());
    }
}

}  // namespace plat::img
