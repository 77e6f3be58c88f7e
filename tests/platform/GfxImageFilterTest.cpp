// The image scaler against the straightforward per-channel loops it was
// first written as: the vector passes must give the same bytes for every
// filter, enlarging, shrinking, odd widths and rectangles inside the image,
// with either vector width.
#include "platform/GfxImageFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace plat;
using namespace plat::img;

namespace {

// ---- The reference: one tap list per destination pixel, channels summed one
// by one, rows scaled across kept until no destination row needs them.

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


void ReferenceScale(const DecodedImage& image, const Rect& from, uint32_t width, uint32_t height, ImageFilter filter,
                const RowSink& sink)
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

    const AxisTaps xs = BuildTaps(sourceWidth, width, filter);
    const AxisTaps ys = BuildTaps(sourceHeight, height, filter);

    // Each source row is scaled across once, into per-channel sums in 1/4096
    // steps, and kept while destination rows still use it: a row's taps are
    // ascending and their first index never falls from one row to the next.
    std::vector<std::vector<uint32_t>> across(sourceHeight);
    uint32_t released = 0;
    const auto acrossRow = [&](uint32_t sourceRow) -> const std::vector<uint32_t>& {
        std::vector<uint32_t>& out = across[sourceRow];
        if (!out.empty())
            return out;
        out.assign(static_cast<size_t>(width) * 4, 0);
        const uint32_t* src = &image.argb[(static_cast<size_t>(from.top) + sourceRow) * image.info.width + from.left];
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t* channels = &out[size_t{x} * 4];
            for (uint32_t tx = xs.first[x]; tx < xs.first[x + 1]; ++tx) {
                const uint32_t argb = src[xs.taps[tx].index];
                for (int ch = 0; ch < 4; ++ch)
                    channels[ch] += ((argb >> (8 * ch)) & 0xFF) * xs.taps[tx].weight;
            }
        }
        return out;
    };

    // Each destination row: the source rows it uses, weighted, summed per
    // channel (b, g, r, a) in 1/4096^2 steps. Both axes' weights sum to
    // 4096, so a sum and its rounding stay below 256 x 4096^2 = 2^32.
    std::vector<uint32_t> sum(static_cast<size_t>(width) * 4);
    std::vector<uint32_t> row(width);
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0);
        if (ys.first[y] < ys.first[y + 1]) {
            for (const uint32_t lowest = ys.taps[ys.first[y]].index; released < lowest; ++released)
                std::vector<uint32_t>().swap(across[released]);
        }
        for (uint32_t ty = ys.first[y]; ty < ys.first[y + 1]; ++ty) {
            const std::vector<uint32_t>& scaled = acrossRow(ys.taps[ty].index);
            const uint32_t wy = ys.taps[ty].weight;
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += scaled[i] * wy;
        }
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t argb = 0;
            for (int ch = 0; ch < 4; ++ch) {
                const uint32_t v = (sum[size_t{x} * 4 + ch] + (1u << (2 * kWeightBits - 1))) >> (2 * kWeightBits);
                argb |= std::min<uint32_t>(v, 255) << (8 * ch);
            }
            row[x] = argb;
        }
        sink(y, row.data());
    }
}


// ---- The comparison

DecodedImage RandomImage(uint32_t width, uint32_t height, std::mt19937& random)
{
    DecodedImage image;
    image.info.width = width;
    image.info.height = height;
    image.argb.resize(size_t{width} * height);
    // Extremes half of the time, so the largest sums are met.
    for (uint32_t& p : image.argb)
        p = random() % 2 ? static_cast<uint32_t>(random()) : (random() % 2 ? 0xFFFFFFFFu : 0u);
    return image;
}

using Scaler = std::function<void(const DecodedImage&, const Rect&, uint32_t, uint32_t, ImageFilter,
                                   const RowSink&)>;

Scaler WithVectors(ScaleVectors vectors)
{
    return [vectors](const DecodedImage& image, const Rect& from, uint32_t width, uint32_t height,
                     ImageFilter filter, const RowSink& sink) {
        ScaleImage(image, from, width, height, filter, sink, vectors);
    };
}

std::vector<uint32_t> Collect(const Scaler& scale, const DecodedImage& image, const Rect& from, uint32_t width,
                              uint32_t height, ImageFilter filter)
{
    std::vector<uint32_t> out(size_t{width} * height, 0x12345678);
    std::vector<bool> seen(height, false);
    scale(image, from, width, height, filter, [&](uint32_t y, const uint32_t* argb) {
        seen.at(y) = true;
        std::copy(argb, argb + width, out.begin() + static_cast<ptrdiff_t>(size_t{y} * width));
    });
    if (std::find(seen.begin(), seen.end(), false) != seen.end())
        out.clear();  // a row never handed out
    return out;
}

struct Case {
    uint32_t sourceWidth, sourceHeight, width, height;
};

TEST(GfxImageFilter, TheVectorScalerMatchesTheReferenceByteForByte)
{
    const Case cases[] = {
        {517, 130, 1024, 256},  // start-up sizes: enlarged to powers of two
        {200, 352, 256, 512},
        {54, 15, 64, 16},
        {1, 1, 5, 3},           // one pixel stretched
        {7, 5, 1, 1},           // everything into one pixel
        {9, 9, 9, 4},           // one axis only
        {33, 17, 13, 29},       // shrinking across, enlarging down
        {300, 40, 7, 3},        // strong shrinking: many taps a pixel
        {5, 6, 6, 5},
        {3, 2, 17, 19},
    };
    const ImageFilter filters[] = {IMAGE_FILTER_NONE, IMAGE_FILTER_POINT, IMAGE_FILTER_LINEAR,
                                   IMAGE_FILTER_TRIANGLE};
    std::vector<std::pair<const char*, ScaleVectors>> vectorSets = {{"SSE2", ScaleVectors::kSse2}};
    if (__builtin_cpu_supports("avx2"))
        vectorSets.emplace_back("AVX2", ScaleVectors::kAvx2);
    else
        std::printf("no AVX2 here: only the SSE2 scaler is compared\n");
    std::mt19937 random(52);
    for (const Case& c : cases) {
        // The whole image, and the same size cut out of a larger one.
        const DecodedImage whole = RandomImage(c.sourceWidth, c.sourceHeight, random);
        const DecodedImage larger = RandomImage(c.sourceWidth + 5, c.sourceHeight + 3, random);
        const Rect all{0, 0, static_cast<int32_t>(c.sourceWidth), static_cast<int32_t>(c.sourceHeight)};
        const Rect inside{3, 2, static_cast<int32_t>(c.sourceWidth) + 3, static_cast<int32_t>(c.sourceHeight) + 2};
        for (const ImageFilter filter : filters) {
            for (const auto& [image, from] : {std::pair{&whole, all}, std::pair{&larger, inside}}) {
                const std::vector<uint32_t> want = Collect(ReferenceScale, *image, from, c.width, c.height, filter);
                ASSERT_FALSE(want.empty());
                for (const auto& [name, vectors] : vectorSets) {
                    EXPECT_EQ(Collect(WithVectors(vectors), *image, from, c.width, c.height, filter), want)
                        << name << ": " << c.sourceWidth << "x" << c.sourceHeight << " -> " << c.width << "x"
                        << c.height << ", filter " << filter << ", from (" << from.left << ", " << from.top << ")";
                }
            }
        }
    }
}

}  // namespace
