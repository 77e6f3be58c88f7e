// The movement search with its weapon reach on a 100 x 100 map: one unit of
// move 7 with a 1-2 weapon, the thirty units whose reach the enemy-range
// view computes in one frame, and the worst case the data allows (move 20,
// range 3-10) on open ground. The allocations counter counts every heap
// allocation made inside the searches, per search.
#include "bench/AllocationCounter.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "platform/PlatRand.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <type_traits>
#include <vector>

namespace {

struct Map {
    std::vector<std::unique_ptr<CMapBaseObject>> objects;

    // Terrain with extra costs on a quarter of the cells, walls and holes on
    // one in twenty, and 60 units of both sides scattered over the map.
    void Scatter()
    {
        Clear();
        std::mt19937 random(7);
        auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        for (int x = 0; x < kFieldSize; ++x)
            for (int y = 0; y < kFieldSize; ++y) {
                const int roll = pick(0, 99);
                if (roll < 25)
                    Put(x, y, 6, pick(1, 3));
                else if (roll < 30)
                    Put(x, y, pick(7, 9), 0);
                else if (roll < 36)
                    g_Field.Cell(LAYER_UNIT_KIND, x, y) = pick(1, 2);
            }
    }

    void Clear()
    {
        objects.clear();
        g_Field.mapObjects.clear();
        ClearFieldLayers();
        g_MapMaxX = g_MapMaxY = kFieldSize - 1;
    }

    void Put(int x, int y, int kind, int cost)
    {
        objects.push_back(std::make_unique<CMapBaseObject>());
        objects.back()->moveCost = cost;
        g_Field.Cell(LAYER_OBJECT_KIND, x, y) = kind;
        g_Field.Cell(LAYER_OBJECT_INDEX, x, y) = static_cast<int32_t>(g_Field.mapObjects.size());
        g_Field.mapObjects.push_back(objects.back().get());
    }
};

template <typename Unit>
std::unique_ptr<Unit> MakeUnit(int x, int y, int move, int rangeMin, int rangeMax)
{
    auto unit = std::make_unique<Unit>();
    if (std::is_same<Unit, CEnemyCharacter>::value) {
        unit->kind = UNIT_HUMAN_ENEMY;
        unit->side = SIDE_ENEMY;
        unit->equippedItem = g_ItemPool.CreateEnemyItem(10);
    } else {
        unit->equippedItem = g_ItemPool.CreatePlayerItem(25);
    }
    unit->cellX = x;
    unit->cellY = y;
    unit->effStats[STAT_MOVE] = move;
    unit->rangeMin = rangeMin;
    unit->rangeMax = rangeMax;
    return unit;
}

// Runs the searches of one iteration with the allocation counter on and
// reports allocations per search.
template <typename Search>
void Measure(benchmark::State& state, int searchesPerIteration, Search search)
{
    long searches = 0;
    bench::ResetAllocationCount();
    for (auto _ : state) {
        bench::CountAllocations(true);
        search();
        bench::CountAllocations(false);
        searches += searchesPerIteration;
    }
    state.counters["allocations"] = searches ? static_cast<double>(bench::AllocationCount()) / searches : 0.0;
}

void BM_Move7Range1to2(benchmark::State& state)
{
    Map map;
    map.Scatter();
    g_ItemPool.Reset();
    plat::CrtRandReset();
    auto unit = MakeUnit<CPlayerCharacter>(50, 50, 7, 1, 2);
    g_Field.Cell(LAYER_UNIT_KIND, 50, 50) = 1;
    Measure(state, 1, [&] {
        unit->ComputeMoveRange();
        benchmark::DoNotOptimize(unit->attackGrid[50][50]);
    });
    map.Clear();
}
BENCHMARK(BM_Move7Range1to2);

void BM_ThirtyUnitsReach(benchmark::State& state)
{
    Map map;
    map.Scatter();
    g_ItemPool.Reset();
    plat::CrtRandReset();
    std::vector<std::unique_ptr<CEnemyCharacter>> units;
    std::mt19937 random(11);
    for (int i = 0; i < 30; ++i) {
        const int x = std::uniform_int_distribution<int>(0, 99)(random);
        const int y = std::uniform_int_distribution<int>(0, 99)(random);
        const int move = std::uniform_int_distribution<int>(4, 7)(random);
        units.push_back(MakeUnit<CEnemyCharacter>(x, y, move, 1, i % 3 == 0 ? 2 : 1));
    }
    Measure(state, 30, [&] {
        for (auto& unit : units)
            unit->ComputeMoveRange();
        benchmark::DoNotOptimize(units.back()->attackGrid[0][0]);
    });
    map.Clear();
}
BENCHMARK(BM_ThirtyUnitsReach);

void BM_WorstCaseMove20Range3to10(benchmark::State& state)
{
    Map map;
    map.Clear();
    g_ItemPool.Reset();
    plat::CrtRandReset();
    auto unit = MakeUnit<CPlayerCharacter>(50, 50, 20, 3, 10);
    Measure(state, 1, [&] {
        unit->ComputeMoveRange();
        benchmark::DoNotOptimize(unit->attackGrid[50][50]);
    });
    map.Clear();
}
BENCHMARK(BM_WorstCaseMove20Range3to10);

}  // namespace

BENCHMARK_MAIN();
