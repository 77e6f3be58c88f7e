// The random generator and the sine table on the game's hot paths.
#include "engine/core/KestaMath.h"

#include <benchmark/benchmark.h>

static void BM_Rand0To100(benchmark::State& state)
{
    KestaMath::SetRandSeed(5489);
    for (auto _ : state)
        benchmark::DoNotOptimize(KestaMath::Rand(0, 100));
}
BENCHMARK(BM_Rand0To100);

static void BM_RotatePoint(benchmark::State& state)
{
    float p[2] = {10.0f, 20.0f};
    uint32_t angle = 0;
    for (auto _ : state) {
        KestaMath::RotatePoint(p, angle += 123);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_RotatePoint);

BENCHMARK_MAIN();
