// The image loader's scaler: a start-up picture of 1280 x 720 stretched over
// its 2048 x 1024 texture with the triangle filter, the rows written into a
// 32-bit buffer as the loader writes a texture, per vector width.
#include "platform/GfxImageFilter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace plat;
using namespace plat::img;

DecodedImage Picture(uint32_t width, uint32_t height)
{
    DecodedImage image;
    image.info.width = width;
    image.info.height = height;
    image.argb.resize(size_t{width} * height);
    std::mt19937 random(7);
    for (uint32_t& p : image.argb)
        p = static_cast<uint32_t>(random());
    return image;
}

void BM_ScaleStartUpPicture(benchmark::State& state)
{
    const auto vectors = static_cast<ScaleVectors>(state.range(0));
    if (vectors == ScaleVectors::kAvx2 && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2 here");
        return;
    }
    const DecodedImage image = Picture(1280, 720);
    const Rect from{0, 0, 1280, 720};
    constexpr uint32_t kWidth = 2048, kHeight = 1024;
    std::vector<uint32_t> texture(size_t{kWidth} * kHeight);
    for (auto _ : state) {
        ScaleImage(image, from, kWidth, kHeight, IMAGE_FILTER_TRIANGLE,
                   [&](uint32_t y, const uint32_t* argb) {
                       std::memcpy(&texture[size_t{y} * kWidth], argb, kWidth * 4);
                   },
                   vectors);
        benchmark::DoNotOptimize(texture.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_ScaleStartUpPicture)
    ->Arg(static_cast<int>(ScaleVectors::kSse2))
    ->Arg(static_cast<int>(ScaleVectors::kAvx2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
