// The cell layers: what the rebuild writes for every list, which write wins,
// the event pairs, cells outside the layers; the three passability tests over
// every unit, object and event kind; and the layer clear.
#include "tests/game/field/FieldTestWorld.h"

namespace {

using Layers = FieldTestWorld;

// What a kind layer and its index layer hold for one cell. The kind must be read first: an index
// of 0 can mean an empty unit cell as well as the unit with serial 0.
struct CellValues {
    int32_t kind;
    int32_t index;
};

// The two layers must belong together, such as LAYER_TRAP with LAYER_TRAP_INDEX; nothing here
// checks the pairing.
CellValues At(FieldLayer kind, FieldLayer index, int32_t x, int32_t y)
{
    return {g_Field.Cell(kind, x, y), g_Field.Cell(index, x, y)};
}

// Both values are tested without stopping at the first mismatch. The messages carry the cell
// because a failure is reported at these lines, not at the caller's.
void ExpectCell(FieldLayer kindLayer, FieldLayer indexLayer, int32_t x, int32_t y, int32_t kind, int32_t index)
{
    const CellValues v = At(kindLayer, indexLayer, x, y);
    EXPECT_EQ(v.kind, kind) << "kind at " << x << "," << y;
    EXPECT_EQ(v.index, index) << "index at " << x << "," << y;
}

TEST_F(Layers, ClearGivesEmptyValues)
{
    // A fresh world is already cleared, so the far corner, entry 9999 of each layer, is dirtied
    // first to show that the clear reaches the end.
    for (int layer = 0; layer < LAYER_COUNT; ++layer)
        g_Field.Cell(static_cast<FieldLayer>(layer), 99, 99) = 77;
    ClearFieldLayers();
    // The four -1 values are the index layers of objects, traps and both event pairs. The unit
    // index layer empties to 0 instead.
    const int32_t expected[LAYER_COUNT] = {0, 0, 0, -1, 0, -1, 0, -1, 0, -1, 0};
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        EXPECT_EQ(g_Field.Cell(static_cast<FieldLayer>(layer), 99, 99), expected[layer]) << "layer " << layer;
        EXPECT_EQ(g_Field.layers[layer][0], expected[layer]) << "layer " << layer;
    }
    // Column-major: cell (x, y) is entry x * 100 + y.
    g_Field.Cell(LAYER_REACH_MARK, 3, 7) = 5;
    EXPECT_EQ(g_Field.layers[LAYER_REACH_MARK][307], 5);
}

TEST_F(Layers, UnitsByListWithLaterWritesWinning)
{
    MakePlayers();
    CEnemyCharacter* enemy = PutEnemy(2, 2);
    PutEnemy(3, 3)->defeated = 1;
    PutOther(4, 4, 0);
    PutOther(5, 4, 1);
    PutOther(6, 4, 2)->defeated = 1;
    PutOther(7, 4, 2);
    PutPlayer(5, 8, 8);
    PutPlayer(6, 9, 9).mapPresence = PRESENCE_WITHDRAWN;
    PutPlayer(7, 10, 9).mapPresence = PRESENCE_DEFEATED;
    // A player unit on the enemy's cell is written after it.
    PutPlayer(9, 2, 2);
    // This enemy and the first third-faction unit, moved here from (4, 4), share a cell to show
    // which list is written last.
    PutEnemy(1, 1);
    g_Field.others[0]->cellX = 1;
    g_Field.others[0]->cellY = 1;
    // A stale mark, which the rebuild must wipe along with the other layers.
    g_Field.Cell(LAYER_REACH_MARK, 0, 0) = 2;
    g_Field.RebuildLayers();

    ExpectCell(LAYER_UNIT_KIND, LAYER_UNIT_INDEX, 2, 2, CELL_PLAYER, 9);
    ExpectCell(LAYER_UNIT_KIND, LAYER_UNIT_INDEX, 3, 3, 0, 0);
    ExpectCell(LAYER_UNIT_KIND, LAYER_UNIT_INDEX, 1, 1, 3, 0);  // the third faction after the enemy
    // The third faction's kind is 3 plus targetsPlayers, here 3 + 1 = 4.
    ExpectCell(LAYER_UNIT_KIND, LAYER_UNIT_INDEX, 5, 4, 4, 1);
    ExpectCell(LAYER_UNIT_KIND, LAYER_UNIT_INDEX, 6, 4, 0, 0);
    // The index is 3, not 2, because the defeated unit before it stays in the list and keeps its
    // place.
    ExpectCell(LAYER_UNIT_KIND, LAYER_UNIT_INDEX, 7, 4, 5, 3);
    ExpectCell(LAYER_UNIT_KIND, LAYER_UNIT_INDEX, 8, 8, CELL_PLAYER, 5);
    ExpectCell(LAYER_UNIT_KIND, LAYER_UNIT_INDEX, 9, 9, 0, 0);
    ExpectCell(LAYER_UNIT_KIND, LAYER_UNIT_INDEX, 10, 9, 0, 0);
    EXPECT_EQ(g_Field.Cell(LAYER_REACH_MARK, 0, 0), 0);
    EXPECT_EQ(enemy->serial, 0);
}

TEST_F(Layers, MapObjectsByTheirFlags)
{
    struct Case {
        int32_t chip;
        bool broken;
        int32_t kind;
    };
    // Breaking changes only the low wall and the hole, whose kinds drop to 0; a broken field stays
    // 6 and a broken high wall stays 8.
    const Case cases[] = {
        {MAP_OBJECT_GRASS, false, 6},     {MAP_OBJECT_PILLAR, false, 6}, {MAP_OBJECT_FIELD, false, 6},
        {MAP_OBJECT_WALL, false, 7},      {MAP_OBJECT_HIGH_WALL, false, 8}, {MAP_OBJECT_HOLE, false, 9},
        {MAP_OBJECT_FIELD, true, 6},      {MAP_OBJECT_WALL, true, 0},    {MAP_OBJECT_HIGH_WALL, true, 8},
        {MAP_OBJECT_HOLE, true, 0},
    };
    int32_t x = 0;
    for (const Case& c : cases)
        PutObject(x++, 0, c.chip)->broken = c.broken ? 1 : 0;
    g_Field.RebuildLayers();
    for (int32_t i = 0; i < x; ++i) {
        SCOPED_TRACE(i);
        // Each object stands in the column equal to its list position. A broken wall still writes
        // its index, so the cell in column 7 reads kind 0 with index 7: an index other than -1
        // does not prove that something stands there.
        ExpectCell(LAYER_OBJECT_KIND, LAYER_OBJECT_INDEX, i, 0, cases[i].kind, i);
    }
    ExpectCell(LAYER_OBJECT_KIND, LAYER_OBJECT_INDEX, x, 0, 0, -1);
}

TEST_F(Layers, TrapsAndEventPairs)
{
    PutTrap(1, 1);
    PutTrap(2, 1)->removed = 1;
    PutEvent(3, 3, 200);
    PutEvent(3, 3, 202, true);  // second pair
    PutEvent(3, 3, 224);        // a third overwrites the second pair
    PutEvent(4, 3, 207, true);
    PutEvent(5, 3, 200)->gone = 1;
    g_Field.RebuildLayers();

    ExpectCell(LAYER_TRAP, LAYER_TRAP_INDEX, 1, 1, CELL_TRAP, 0);
    ExpectCell(LAYER_TRAP, LAYER_TRAP_INDEX, 2, 1, 0, -1);
    ExpectCell(LAYER_EVENT_KIND, LAYER_EVENT_INDEX, 3, 3, CELL_EVENT, 0);
    // The first event keeps the first pair, and the third replaces the second one here, so index 1
    // appears in neither pair.
    ExpectCell(LAYER_EVENT2_KIND, LAYER_EVENT2_INDEX, 3, 3, CELL_EVENT, 2);
    ExpectCell(LAYER_EVENT_KIND, LAYER_EVENT_INDEX, 4, 3, CELL_EVENT_BLOCKING, 3);
    ExpectCell(LAYER_EVENT2_KIND, LAYER_EVENT2_INDEX, 4, 3, 0, -1);
    ExpectCell(LAYER_EVENT_KIND, LAYER_EVENT_INDEX, 5, 3, 0, -1);
}

TEST_F(Layers, NothingIsWrittenOutsideTheLayers)
{
    MakePlayers();
    // Each coordinate needs its own range check before the entry is computed: (5, 100) would give
    // 5 * 100 + 100 = 600, which is cell (6, 0), and the extreme values would overflow.
    const int32_t bad[][2] = {{-1, 0}, {0, -1}, {100, 5}, {5, 100}, {INT32_MIN, INT32_MAX}};
    for (const auto& c : bad) {
        PutEnemy(c[0], c[1]);
        PutOther(c[0], c[1], 0);
        PutObject(c[0], c[1], MAP_OBJECT_WALL);
        PutTrap(c[0], c[1]);
        PutEvent(c[0], c[1], 200);
    }
    Player(0).mapPresence = PRESENCE_ON_MAP;
    // Here too the entry alone looks valid: 100 * 100 - 7 = 9993, which is cell (99, 93).
    Player(0).cellX = 100;
    Player(0).cellY = -7;
    g_Field.RebuildLayers();
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        // None of the bad cells computes to entry 0, so one stray write makes a layer uneven.
        const int32_t empty = g_Field.layers[layer][0];
        EXPECT_TRUE(std::all_of(std::begin(g_Field.layers[layer]), std::end(g_Field.layers[layer]),
                                [empty](int32_t v) { return v == empty; }))
            << "layer " << layer;
    }
}

// The passability table: each layer's value either passes a test or refuses
// it, and a cell passes when all three of its layers pass.
struct Verdict {
    // The value stored in the layer, followed by the results expected from IsCellFree,
    // IsWalkableCell and IsFlyableCell.
    int32_t value;
    bool free;
    bool walk;
    bool fly;
};

// Any unit keeps a cell from being free, but kinds 1, 3 and 5 can be walked or flown through.
const Verdict kUnitKinds[] = {
    {0, true, true, true},   {1, false, true, true}, {2, false, false, false},
    {3, false, true, true},  {4, false, false, false}, {5, false, true, true},
};
// Kinds 7 and 9 stop walking but not flying; 8 stops both.
const Verdict kObjectKinds[] = {
    {0, true, true, true},    {6, true, true, true},    {7, false, false, true},
    {8, false, false, false}, {9, false, false, true},
};
const Verdict kEventKinds[] = {
    {0, true, true, true},
    {11, true, true, true},
    {12, false, false, false},
};

TEST_F(Layers, PassabilityOverEveryKind)
{
    const int32_t x = 4, y = 6;
    int checked = 0;
    for (const Verdict& unit : kUnitKinds)
        for (const Verdict& object : kObjectKinds)
            for (const Verdict& event : kEventKinds)
                for (FieldLayer eventLayer : {LAYER_EVENT_KIND, LAYER_EVENT2_KIND}) {
                    // Without this, a 12 left in one event layer would hide a missed check of the
                    // other, then spoil the following round with event 0.
                    ClearFieldLayers();
                    g_Field.Cell(LAYER_UNIT_KIND, x, y) = unit.value;
                    g_Field.Cell(LAYER_OBJECT_KIND, x, y) = object.value;
                    g_Field.Cell(eventLayer, x, y) = event.value;
                    SCOPED_TRACE(testing::Message() << "unit " << unit.value << " object " << object.value
                                                    << " event " << event.value << " on layer " << eventLayer);
                    // One refusal is enough: unit 1 on object 7 with event 0 is neither free nor
                    // walkable, yet flyable.
                    EXPECT_EQ(g_Field.IsCellFree(x, y), unit.free && object.free && event.free);
                    EXPECT_EQ(IsWalkableCell(x, y), unit.walk && object.walk && event.walk);
                    EXPECT_EQ(IsFlyableCell(x, y), unit.fly && object.fly && event.fly);
                    ++checked;
                }
    // Guards against a loop or table that silently covers less than the 180 combinations.
    EXPECT_EQ(checked, 6 * 5 * 3 * 2);
}

TEST_F(Layers, CellsOffTheMapPassNoTest)
{
    g_MapMaxX = 9;
    g_MapMaxY = 4;
    ClearFieldLayers();
    // The last valid corner passes, so the refusals below come from the bounds and not from the
    // cell contents.
    EXPECT_TRUE(g_Field.IsCellFree(9, 4));
    // (10, 0) and (0, 5) lie one step off the map but inside the layers, where only the map size
    // can refuse them; (100, 0) lies outside both.
    const int32_t off[][2] = {{-1, 0}, {0, -1}, {10, 0}, {0, 5}, {99, 99}, {100, 0}, {INT32_MAX, 0}, {0, INT32_MIN}};
    for (const auto& c : off) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1]);
        EXPECT_FALSE(g_Field.IsCellFree(c[0], c[1]));
        EXPECT_FALSE(IsWalkableCell(c[0], c[1]));
        EXPECT_FALSE(IsFlyableCell(c[0], c[1]));
    }
    // A map size beyond the layers never makes cells past them valid.
    g_MapMaxX = 500;
    g_MapMaxY = 500;
    EXPECT_FALSE(g_Field.IsCellFree(100, 3));
    EXPECT_TRUE(g_Field.IsCellFree(99, 99));
}

}  // namespace
