// The enemy AI's search beyond reach on 100 x 100 maps: the path search
// across an open map with scattered walls to a target in the far corner,
// the same towards a walled-off target (every reachable cell visited), and
// one whole decision frame of an aggressive enemy with nothing in reach
// (movement search with move 20, scoring against 14 player and 20
// third-faction units, then the approach).
//
// Counters: heap allocations per search after the first (the allocation
// counter counts every operator new of the timed loop; one search runs
// before it) and minor page faults per search (getrusage). The same three
// run once more at the end with a pre-faulted heap: a heap of 64 MiB
// touched once and kept (no trimming, no separate mappings), so that no
// search can fault memory in; a search that keeps its memory runs as fast
// without it.
#include "bench/AllocationCounter.h"
#include "game/battle/AttackSearch.h"
#include "game/battle/EnemyPhase.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// A 100 x 100 field whose lists the benchmark owns; emptied at the end.
class World {
public:
    World()
    {
        ClearFieldLayers();
        g_ItemPool.Reset();
        g_MapMaxX = g_MapMaxY = kFieldSize - 1;
        enemy_ = std::make_unique<CEnemyCharacter>();
        enemy_->side = SIDE_ENEMY;
        enemy_->equippedItem = g_ItemPool.CreateEnemyItem(10);
        enemy_->SetCell(0, 0);
        enemy_->hp = enemy_->maxHp = 30;
        g_Field.enemies.push_back(enemy_.get());
        for (int id = 0; id < 14; ++id) {
            players_.push_back(std::make_unique<CPlayerCharacter>());
            CPlayerCharacter& p = *players_.back();
            p.unitId = id;
            p.side = SIDE_PLAYER;
            p.mapPresence = PRESENCE_OFF_MAP;
            p.hp = p.maxHp = 30;
            g_Field.players.push_back(&p);
        }
    }

    ~World()
    {
        g_Field.enemies.clear();
        g_Field.players.clear();
        g_Field.others.clear();
        g_Field.mapObjects.clear();
        ClearFieldLayers();
    }

    // High walls on `percent` of the cells, never on the corners.
    void ScatterWalls(int percent)
    {
        std::mt19937 random(41);
        for (int x = 0; x < kFieldSize; ++x)
            for (int y = 0; y < kFieldSize; ++y)
                if (std::uniform_int_distribution<int>(0, 99)(random) < percent && (x + y) > 2 && (x + y) < 196)
                    Wall(x, y);
    }

    void Wall(int x, int y)
    {
        walls_.push_back(std::make_unique<CMapBaseObject>());
        CMapBaseObject& w = *walls_.back();
        w.serial = static_cast<int32_t>(g_Field.mapObjects.size());
        w.cellX = x;
        w.cellY = y;
        w.blocksFlyers = 1;
        g_Field.mapObjects.push_back(&w);
    }

    CPlayerCharacter& Player(int id, int x, int y)
    {
        CPlayerCharacter& p = *players_[static_cast<size_t>(id)];
        p.mapPresence = PRESENCE_ON_MAP;
        p.SetCell(x, y);
        return p;
    }

    void Other(int x, int y)
    {
        others_.push_back(std::make_unique<COtherCharacter>());
        COtherCharacter& o = *others_.back();
        o.side = SIDE_OTHER;
        o.serial = static_cast<int32_t>(g_Field.others.size());
        o.hp = o.maxHp = 30;
        o.SetCell(x, y);
        g_Field.others.push_back(&o);
    }

    CEnemyCharacter& Enemy() { return *enemy_; }

private:
    std::unique_ptr<CEnemyCharacter> enemy_;
    std::vector<std::unique_ptr<CPlayerCharacter>> players_;
    std::vector<std::unique_ptr<COtherCharacter>> others_;
    std::vector<std::unique_ptr<CMapBaseObject>> walls_;
};

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Runs `search` once untimed, then in the timed loop with the allocations
// and minor faults counted per search.
template <class Search>
void CountedLoop(benchmark::State& state, Search search)
{
    search();
    bench::ResetAllocationCount();
    const long faults = MinorFaults();
    bench::CountAllocations(true);
    for (auto _ : state)
        search();
    bench::CountAllocations(false);
    const double searches = static_cast<double>(state.iterations());
    state.counters["allocs/search"] = static_cast<double>(bench::AllocationCount()) / searches;
    state.counters["faults/search"] = static_cast<double>(MinorFaults() - faults) / searches;
}

// A heap of 64 MiB touched once and kept: blocks up to that size come from
// it and nothing is handed back, so nothing a search allocates is faulted in.
void PrefaultHeap()
{
    constexpr size_t kBytes = size_t{64} << 20;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kBytes));
    mallopt(M_TOP_PAD, static_cast<int>(kBytes));
    void* block = std::malloc(kBytes);
    std::memset(block, 1, kBytes);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

void RunSearch(benchmark::State& state, World& world)
{
    g_Field.RebuildLayers();
    CEnemyCharacter& u = world.Enemy();
    std::vector<ApproachTarget> targets;
    std::vector<AttackPosition> positions;
    CollectAttackPositions(u, 1, 1, *g_Field.players[0], targets, positions);
    size_t steps = 0;
    CountedLoop(state, [&] {
        const ApproachResult& r = FindApproachPath(u, targets, positions, false, -1);
        steps = r.steps.size();
        benchmark::DoNotOptimize(steps);
    });
    state.counters["path steps"] = static_cast<double>(steps);
}

void BM_PathAcrossOpenMap(benchmark::State& state)
{
    World world;
    world.ScatterWalls(10);
    world.Player(0, 99, 99);
    RunSearch(state, world);
}

void BM_PathToWalledOffTarget(benchmark::State& state)
{
    World world;
    world.ScatterWalls(10);
    world.Player(0, 99, 99);
    world.Wall(98, 99);
    world.Wall(99, 98);
    RunSearch(state, world);
}

void BM_AggressiveDecisionFrame(benchmark::State& state)
{
    World world;
    world.ScatterWalls(10);
    std::mt19937 random(42);
    auto far = [&random] { return std::uniform_int_distribution<int>(70, 99)(random); };
    for (int id = 0; id < 14; ++id)
        world.Player(id, far(), far());
    for (int i = 0; i < 20; ++i)
        world.Other(far(), far());
    CEnemyCharacter& u = world.Enemy();
    u.effStats[STAT_MOVE] = u.stats[STAT_MOVE] = 20;
    u.aiMode = BHV_AGGRESSIVE;
    g_Field.RebuildLayers();
    g_Field.enemyAiUnit = 0;
    CountedLoop(state, [&] {
        u.ComputeMoveRange();
        g_Field.DecideAggressive();
        benchmark::DoNotOptimize(g_Field.aiGoalX);
    });
    state.counters["goal x+y"] = g_Field.aiGoalX + g_Field.aiGoalY;
}

// The same on a pre-faulted heap; the heap stays so for the rest of the run,
// so these come last.
template <void (*Bench)(benchmark::State&)>
void Prefaulted(benchmark::State& state)
{
    static const bool prefaulted = (PrefaultHeap(), true);
    benchmark::DoNotOptimize(prefaulted);
    Bench(state);
}

BENCHMARK(BM_PathAcrossOpenMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathToWalledOffTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AggressiveDecisionFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Prefaulted, BM_PathAcrossOpenMap)->Name("BM_PathAcrossOpenMap/prefaulted_heap")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Prefaulted, BM_PathToWalledOffTarget)->Name("BM_PathToWalledOffTarget/prefaulted_heap")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Prefaulted, BM_AggressiveDecisionFrame)->Name("BM_AggressiveDecisionFrame/prefaulted_heap")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
