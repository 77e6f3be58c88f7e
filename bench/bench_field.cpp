// The field's per-frame layer rebuild on a full 100 x 100 map, and the
// decoding and conversion of a 100 x 100 stage file against msgpack-c's
// bare unpack of the same bytes.
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/StageFile.h"
#include "game/field/StageWriter.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <benchmark/benchmark.h>

#include <msgpack.hpp>

#include <memory>

namespace {

// A cell of the 100 x 100 map for the i-th object of a list, spread so that
// lists overlap on some cells as on a real map.
void CellOf(int i, int stride, int32_t* x, int32_t* y)
{
    // The index runs across the whole map and wraps at its cell count; x is the quotient and y the
    // remainder. With stride 97, i = 3 gives cell 291, so x = 2 and y = 91. The strides and counts
    // used below stay under 10,000, so no list puts two of its own objects on one cell; overlaps
    // come only between lists.
    const int cell = (i * stride) % (kFieldSize * kFieldSize);
    *x = cell / kFieldSize;
    *y = cell % kFieldSize;
}

// 14 player units, 100 enemies, 20 third-faction units, 2,000 map objects,
// 200 traps and 300 events.
void FillField()
{
    // The field is global and the library may call a benchmark several times, so each fill starts
    // from a reset.
    ResetField();
    g_MapMaxX = g_MapMaxY = kFieldSize - 1;
    // Writes the coordinates straight into the object, whatever its type, as long as it has cellX
    // and cellY.
    auto place = [](auto& unit, int i, int stride) { CellOf(i, stride, &unit.cellX, &unit.cellY); };
    for (int i = 0; i < 14; ++i) {
        auto* unit = new CPlayerCharacter();
        unit->unitId = i;
        unit->mapPresence = PRESENCE_ON_MAP;
        place(*unit, i, 97);
        g_Field.players.push_back(unit);
    }
    for (int i = 0; i < 100; ++i) {
        auto* unit = new CEnemyCharacter();
        unit->serial = i;
        // Units 0, 10, ... 90 are defeated, so the rebuild also meets ten such enemies.
        unit->defeated = i % 10 == 0;
        place(*unit, i, 89);
        g_Field.enemies.push_back(unit);
    }
    for (int i = 0; i < 20; ++i) {
        auto* unit = new COtherCharacter();
        unit->serial = i;
        place(*unit, i, 83);
        g_Field.others.push_back(unit);
    }
    for (int i = 0; i < 2000; ++i)
        g_Field.CreateMapObject(0, 0, i % 3 == 0 ? MAP_OBJECT_WALL : MAP_OBJECT_GRASS);
    // Indexes the list from 0, which relies on the reset above: the objects just made at (0, 0)
    // must be the first 2,000. They end up on every fifth cell.
    for (int i = 0; i < 2000; ++i)
        place(*g_Field.mapObjects[i], i, 5);
    for (int i = 0; i < 200; ++i) {
        int32_t x, y;
        CellOf(i, 43, &x, &y);
        g_Field.AppendPlacedTrap(std::make_unique<CTrapBaseObject>(), x, y, 140, 0);
    }
    for (int i = 0; i < 300; ++i) {
        CObjectChip placement;
        placement.typeId = 200;
        CellOf(i, 31, &placement.x, &placement.y);
        // Odd events block, even ones do not: 150 of each.
        g_Field.AppendEvent(std::make_unique<CEventBaseObject>(), placement)->blocks = i % 2;
    }
}

void BM_RebuildLayers(benchmark::State& state)
{
    FillField();
    for (auto _ : state) {
        g_Field.RebuildLayers();
        benchmark::DoNotOptimize(g_Field.layers[LAYER_UNIT_KIND][0]);
    }
    ResetField();
}
BENCHMARK(BM_RebuildLayers)->Unit(benchmark::kMicrosecond);

// A 100 x 100 stage: 10,000 chips and 1,000 placements.
std::vector<uint8_t> BigStage()
{
    CStageModel stage;
    CMapModel map;
    map.width = map.height = kFieldSize;
    for (int i = 0; i < kFieldSize * kFieldSize; ++i) {
        CMapChip chip;
        // The test for 7 comes first, so a multiple of both, such as 77, becomes grass.
        chip.value = i % 7 == 0 ? MAP_OBJECT_GRASS : i % 11 == 0 ? 200 : 0;
        map.chips.push_back(chip);
    }
    for (int i = 0; i < 1000; ++i) {
        CObjectChip c;
        c.typeId = 1 + i % 99;
        c.items[0] = 1 + i % 20;
        c.level = 1.0f + static_cast<float>(i % 30);
        c.state = 0.5f;
        c.value1 = static_cast<float>(i % 3);
        c.value2 = 2.25f;
        c.x = i % kFieldSize;
        // Each row gets ten neighbouring cells: i = 123 lands on (23, 12), i = 999 on (99, 99). No
        // two placements share a cell.
        c.y = i / 10;
        map.objects.push_back(c);
    }
    stage.maps.push_back(map);
    return WriteStageFile(stage);
}

void BM_StageDecode(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = BigStage();
    for (auto _ : state) {
        // A fresh object each time, so its construction and destruction are timed along with the
        // decoding.
        CStageInfo info;
        if (!info.DecodeBytes(bytes.data(), bytes.size()))
            state.SkipWithError(info.error.c_str());
        benchmark::DoNotOptimize(info.model.maps.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_StageDecode)->Unit(benchmark::kMicrosecond);

// The baseline for BM_StageDecode: the same bytes become msgpack's generic object tree, with no
// conversion to a stage model. Both report bytes per second over the same size, so the gap is the
// cost of the conversion.
void BM_StageBareUnpack(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = BigStage();
    for (auto _ : state) {
        msgpack::object_handle handle = msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        benchmark::DoNotOptimize(handle.get().type);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_StageBareUnpack)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
