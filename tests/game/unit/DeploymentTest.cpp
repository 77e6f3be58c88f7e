// The party's deployment per chapter on fixture start cells: the required
// units, the sortie counted against the start cells, fixed, reserved and
// taken cells, waiting allies, and stages with fewer start cells than the
// chapter's fixed cells.
#include "game/camp/DeploySlots.h"
#include "game/unit/PartyDeployment.h"

#include "tests/game/unit/UnitTestWorld.h"

#include <map>
#include <set>

namespace {

// Start cell i of a fixture stage is (i + 1, 2); a cell the stage does not
// have holds (18, 18), on the map, so that reading it would show.
constexpr int32_t kUnreadX = 18;
constexpr int32_t kUnreadY = 18;

class Deployment : public UnitTestWorld {
protected:
    void SetUp() override
    {
        UnitTestWorld::SetUp();
        MakePlayers();
        for (CPlayerCharacter* unit : g_Field.players) {
            unit->mapPresence = PRESENCE_OFF_MAP;
            unit->SetCell(0, 0);
        }
    }

    void TearDown() override
    {
        StartCells(0);
        std::fill(std::begin(g_DeploySlotFixed), std::end(g_DeploySlotFixed), 0);
        g_Chapter = 0;
        UnitTestWorld::TearDown();
    }

    static void StartCells(int32_t count)
    {
        g_DeploySlotCount = count;
        for (int32_t i = 0; i < kDeploySlotMax; ++i) {
            g_DeploySlotX[i] = i < count ? i + 1 : kUnreadX;
            g_DeploySlotY[i] = i < count ? 2 : kUnreadY;
        }
    }

    static CPlayerCharacter& Unit(int32_t id) { return *g_Field.players[id]; }

    // Units that joined, with their presence.
    static void Party(std::initializer_list<std::pair<int32_t, int32_t>> members)
    {
        for (const auto& [id, presence] : members) {
            Unit(id).joined = 1;
            Unit(id).mapPresence = presence;
        }
    }

    // Deployed unit -> start cell index, from the cells they stand on.
    static std::map<int32_t, int32_t> Placement()
    {
        std::map<int32_t, int32_t> out;
        for (CPlayerCharacter* unit : g_Field.players) {
            EXPECT_FALSE(unit->cellX == kUnreadX && unit->cellY == kUnreadY) << "unit " << unit->unitId;
            if (unit->mapPresence == PRESENCE_ON_MAP)
                out[unit->unitId] = unit->cellY == 2 ? unit->cellX - 1 : -1;
        }
        return out;
    }

    static void Deploy(int32_t chapter)
    {
        g_Chapter = chapter;
        DeployPartyForChapter();
    }
};

}  // namespace

TEST_F(Deployment, RequiredUnitsByChapter)
{
    const std::map<int32_t, std::set<int32_t>> required = {
        {3, {0, 1, 7}}, {5, {0, 1, 8}}, {6, {2, 3, 10}}, {7, {4, 7, 11}}, {8, {9}}, {11, {0, 1, 12}}};
    Unit(10).mapPresence = PRESENCE_DEFEATED;  // never marked
    for (int32_t chapter = 0; chapter <= 20; ++chapter) {
        for (CPlayerCharacter* unit : g_Field.players)
            unit->mustDeploy = 1;  // cleared first
        g_Chapter = chapter;
        MarkForcedDeployment();
        const auto found = required.find(chapter);
        std::set<int32_t> expected = found == required.end() ? std::set<int32_t>{0, 1} : found->second;
        expected.erase(10);
        std::set<int32_t> marked;
        for (CPlayerCharacter* unit : g_Field.players)
            if (unit->mustDeploy)
                marked.insert(unit->unitId);
        EXPECT_EQ(marked, expected) << "chapter " << chapter;
    }
}

TEST_F(Deployment, ChapterThreePutsUnitSevenOnItsCell)
{
    StartCells(8);
    Party({{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}});
    Deploy(3);
    // 0, 1 and 7 are required; 2, 3, 4, 8 and 9 fill up to the eight cells,
    // and 10 stays behind.
    const std::map<int32_t, int32_t> expected = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 7}, {8, 5}, {9, 6}};
    EXPECT_EQ(Placement(), expected);
    EXPECT_EQ(Unit(10).mapPresence, PRESENCE_OFF_MAP);
    for (int32_t i = 0; i < kDeploySlotMax; ++i)
        EXPECT_EQ(g_DeploySlotFixed[i], i < 8 ? 1 : 0) << i;

    // With fewer units 7 still stands on cell 7 and the cells before it are
    // not all filled.
    SetUp();
    StartCells(8);
    Party({{0, 1}, {1, 1}, {7, 0}, {8, 1}});
    Deploy(3);
    const std::map<int32_t, int32_t> few = {{0, 0}, {1, 1}, {7, 7}, {8, 2}};
    EXPECT_EQ(Placement(), few);
}

TEST_F(Deployment, ChapterFifteenDeploysOnlyTheRequiredUnits)
{
    StartCells(6);
    Party({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}});
    Deploy(15);
    const std::map<int32_t, int32_t> expected = {{0, 0}, {1, 1}};
    EXPECT_EQ(Placement(), expected);
    EXPECT_EQ(Unit(0).mustDeploy, 1);
    EXPECT_EQ(Unit(2).mapPresence, PRESENCE_OFF_MAP);

    // Units still deployed from the last battle are neither counted nor
    // filled in: they take the cells that remain, and without one they stay
    // behind; a withdrawn unit stays withdrawn.
    SetUp();
    StartCells(3);
    Party({{0, 0}, {1, 0}, {3, 1}, {5, 1}, {6, 2}});
    Deploy(15);
    const std::map<int32_t, int32_t> carried = {{0, 0}, {1, 1}, {3, 2}};
    EXPECT_EQ(Placement(), carried);
    EXPECT_EQ(Unit(5).mapPresence, PRESENCE_OFF_MAP);
    EXPECT_EQ(Unit(6).mapPresence, PRESENCE_WITHDRAWN);
}

TEST_F(Deployment, TheSortieIsCountedAgainstTheStartCells)
{
    // 2, withdrawn in the last battle, sorties again; 3 is one too many.
    StartCells(3);
    Party({{0, 1}, {1, 1}, {2, 2}, {3, 1}});
    Deploy(4);
    const std::map<int32_t, int32_t> expected = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_EQ(Placement(), expected);
    EXPECT_EQ(Unit(3).mapPresence, PRESENCE_OFF_MAP);

    // The filling: 6, defeated on hard, takes up a cell's count without
    // being placed, 9 fills the last cell and 10 stays behind.
    SetUp();
    StartCells(4);
    Party({{0, 1}, {1, 1}, {6, 3}, {9, 0}, {10, 0}});
    Deploy(4);
    const std::map<int32_t, int32_t> filled = {{0, 0}, {1, 1}, {9, 2}};
    EXPECT_EQ(Placement(), filled);
    EXPECT_EQ(Unit(6).mapPresence, PRESENCE_DEFEATED);
    EXPECT_EQ(Unit(10).mapPresence, PRESENCE_OFF_MAP);

    // A unit that has not joined is never filled in.
    SetUp();
    StartCells(5);
    Party({{0, 1}, {1, 1}});
    Deploy(4);
    const std::map<int32_t, int32_t> onlyTwo = {{0, 0}, {1, 1}};
    EXPECT_EQ(Placement(), onlyTwo);
}

TEST_F(Deployment, ReservedAndTakenCellsOfTheFixedChapters)
{
    struct Case {
        int32_t chapter;
        int32_t cells;
        std::map<int32_t, int32_t> expected;  // unit -> start cell
    };
    const Case cases[] = {
        // 0 and 1 on 1 and 2, 12 on 4 (reserved); 3 skips both taken cells.
        {11, 9, {{0, 1}, {1, 2}, {2, 0}, {3, 3}, {4, 5}, {5, 6}, {6, 7}, {12, 4}}},
        // 1 on 0, which nobody else takes.
        {16, 7, {{0, 1}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
        // 0 on 5, 1 on 4; the others jump from 4 to 6.
        {18, 8, {{0, 5}, {1, 4}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 6}, {12, 7}}},
        // 0 on 10, 1 on 9; the others jump from 9 to 11.
        {19, 12, {{0, 10}, {1, 9}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 8},
                  {11, 11}}},
        // 1 on 10 although chapter 8 only requires 9.
        {8, 11, {{0, 0}, {1, 10}, {2, 1}, {9, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        SetUp();
        StartCells(c.cells);
        for (const auto& entry : c.expected)
            Party({{entry.first, 1}});
        Deploy(c.chapter);
        EXPECT_EQ(Placement(), c.expected);
    }
}

TEST_F(Deployment, AWaitingAllyKeepsItsCellAndUsesAnIndex)
{
    StartCells(5);
    Party({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    Unit(2).ailment = STATUS_WAITING_ALLY;
    Unit(2).SetCell(9, 9);  // where the stage put it
    Unit(0).actionState = ACTION_DONE;
    Deploy(4);
    EXPECT_EQ(Unit(2).cellX, 9);
    EXPECT_EQ(Unit(2).cellY, 9);
    EXPECT_EQ(Unit(3).cellX, 4);  // start cell 3: cell 2 went to the ally
    EXPECT_EQ(g_DeploySlotFixed[2], 0);
    for (CPlayerCharacter* unit : g_Field.players)
        EXPECT_EQ(unit->actionState, ACTION_READY);
}

TEST_F(Deployment, StagesWithFewerStartCellsThanTheChapterFixes)
{
    // Chapter 19 fixes 0 and 1 on cells 10 and 9; a stage of three cells
    // gives them the next free cells and reads nothing beyond cell 2.
    StartCells(3);
    Party({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 0}});
    Deploy(19);
    const std::map<int32_t, int32_t> expected = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_EQ(Placement(), expected);
    EXPECT_EQ(Unit(3).mapPresence, PRESENCE_OFF_MAP);
    for (int32_t i = 3; i < kDeploySlotMax; ++i)
        EXPECT_EQ(g_DeploySlotFixed[i], 0) << i;

    // Chapter 11 fixes 12 on cell 4 of a stage of four: 12 takes the next
    // free cell, and a unit left without one is not deployed.
    SetUp();
    StartCells(4);
    Party({{0, 1}, {1, 1}, {2, 1}, {12, 0}});
    Deploy(11);
    const std::map<int32_t, int32_t> eleven = {{0, 1}, {1, 2}, {2, 0}, {12, 3}};
    EXPECT_EQ(Placement(), eleven);
}

TEST_F(Deployment, NoStartCellsOrMoreThanTheTablesHold)
{
    StartCells(0);
    Party({{0, 1}, {1, 1}, {2, 1}});
    Deploy(2);
    EXPECT_TRUE(Placement().empty());
    for (CPlayerCharacter* unit : g_Field.players)
        EXPECT_EQ(unit->mapPresence, PRESENCE_OFF_MAP) << unit->unitId;

    // A count past the fifteen cells of the tables reads fifteen cells.
    SetUp();
    StartCells(kDeploySlotMax);
    g_DeploySlotCount = 40;
    for (int32_t id = 0; id < kPlayerCount; ++id)
        Party({{id, 1}});
    Deploy(2);
    EXPECT_EQ(Placement().size(), 14u);
    g_DeploySlotCount = -5;
    Deploy(2);
    EXPECT_TRUE(Placement().empty());
}

TEST_F(Deployment, PresencesAndRanksFromASaveBreakNothing)
{
    StartCells(4);
    Party({{0, 1}, {1, 7}, {2, -3}, {3, 0}});
    Deploy(4);
    // 1 is required and so deployed; 2's unknown presence is left alone and
    // the unit is not placed.
    EXPECT_EQ(Unit(1).mapPresence, PRESENCE_ON_MAP);
    EXPECT_EQ(Unit(2).mapPresence, -3);
    const std::map<int32_t, int32_t> expected = {{0, 0}, {1, 1}, {3, 2}};
    EXPECT_EQ(Placement(), expected);
}
