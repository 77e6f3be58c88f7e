// The decisions that look beyond reach on small text maps: the aggressive
// approach, the hunt, the waypoint, the escape and the thief, with the
// checks before the decision and the machine around them.
#include "tests/game/battle/ApproachWorld.h"

namespace {

using approachtest::ApproachWorld;
using approachtest::Cells;
using enemytest::Bare;
using enemytest::Sword;
using fighttest::Fighter;

// A decision rule can be run alone through Decide, which leaves its outcome in the ai fields of
// g_Field, or as part of a whole enemy phase through PlayPhase. Build must come first in either
// case, and again for every new map.
class EnemyModes : public ApproachWorld {
protected:
    // A fresh map from the grid: 'U' the deciding enemy (index 0), 'p' player
    // units from id 1 (too strong to be worth an attack), 'e' allied enemies.
    CEnemyCharacter& Build(const std::vector<std::string>& rows, int32_t move, int32_t mode,
                           const Fighter& f = Sword(5))
    {
        // Build runs once per case inside loops, so the units and events of the previous grid have
        // to go before the next one is loaded.
        ResetWorld();
        MakePlayers();
        // The experience window closes by itself: no one presses a button.
        g_BattleMap.battleAnimation = 1;
        g_BattleMap.expWindowMode = 2;
        // The path step waits for a settled map view before the walk starts.
        g_MapScroll.settled = 1;
        const Cells cells = Load(rows);
        // Every grid needs a 'U'; at() fails on a grid without one.
        const auto& at = cells.at('U').front();
        // Created before the 'e' units, because enemies are numbered in the order they are added
        // and the tests decide for index 0.
        CEnemyCharacter& u = Enemy(at.first, at.second, f, move, mode);
        // The first 'p' becomes player 1, so an attack on it shows up as aiTarget 1.
        int id = 1;
        if (cells.count('p'))
            for (const auto& c : cells.at('p'))
                Hero(id++, c.first, c.second, Bare(99, 99));
        if (cells.count('e'))
            for (const auto& c : cells.at('e'))
                Enemy(c.first, c.second, Bare(), 3, BHV_STAND);
        // Done after the last unit is placed, so that the layers used by the decision know all of
        // them.
        g_Field.RebuildLayers();
        return u;
    }

    // nth drops only on an event of the right type, because the type test comes first: nth 1
    // passes over the first match and returns the second. Null when there are too few.
    static CEventBaseObject* EventOfType(int32_t type, int nth = 0)
    {
        for (CEventBaseObject* e : g_Field.events)
            if (e->typeId == type && nth-- == 0)
                return e;
        return nullptr;
    }

    // The enemy phase played to its end.
    bool PlayPhase()
    {
        // Readies the enemies and rewinds the machine, so that a Decide call made earlier in the
        // test does not carry over into the phase.
        ResetEnemyActions();
        ResetEnemyMachine();
        g_BattleMap.subState = BMS_ENEMY_AI;
        g_BattleMap.stateFrames = 0;
        return RunWhile(BMS_ENEMY_AI, 3000);
    }
};

// One grid and the decision expected on it. A best of -100 with target -1 is a plain approach, or
// staying put, with nothing to attack.
struct Choice {
    const char* name;
    std::vector<std::string> rows;
    int32_t move;
    int32_t goalX, goalY;
    int32_t best;
    int32_t target;
};

void ExpectChoice(const Choice& c)
{
    EXPECT_EQ(g_Field.aiGoalX, c.goalX) << c.name;
    EXPECT_EQ(g_Field.aiGoalY, c.goalY) << c.name;
    EXPECT_EQ(g_Field.aiBestScore, c.best) << c.name;
    EXPECT_EQ(g_Field.aiTarget, c.target) << c.name;
}

TEST_F(EnemyModes, AggressiveApproachWalksWithinReachAndNeverEndsOnAnAlly)
{
    // In the wall case the unit at (0, 0) must go down to row 2 to pass column 2. Two steps down
    // and two right use up its move of 4 at (2, 2), one step short of the cell below the player.
    const Choice cases[] = {
        {"walks as far as its move", {"U.........p"}, 3, 3, 0, -100, -1},
        {"backs off an ally's cell", {"U..e......p"}, 3, 2, 0, -100, -1},
        {"walled-off target: stays", {"U....#p", ".....##"}, 3, 0, 0, -100, -1},
        {"reaches and attacks", {"U...p"}, 3, 3, 0, 100, 1},
        {"around a wall", {"U.#.", "..#p", "...."}, 4, 2, 2, -100, -1},
    };
    for (const Choice& c : cases) {
        CEnemyCharacter& u = Build(c.rows, c.move, BHV_AGGRESSIVE);
        Decide(0, &CField::DecideAggressive);
        ExpectChoice(c);
        // The direction grid leads from the goal back to the unit.
        int32_t x = g_Field.aiGoalX, y = g_Field.aiGoalY, n = 0;
        // The cap turns a grid that runs in circles into a failure instead of a hang: n would end
        // at 101, above any move used here. A unit that stays has n 0, as its goal is its own
        // cell.
        while (!(x == u.cellX && y == u.cellY) && n++ < 100) {
            int32_t dx = 0, dy = 0;
            ASSERT_TRUE(DirectionStep(u.fromDirGrid[x][y], dx, dy)) << c.name;
            x += dx;
            y += dy;
        }
        EXPECT_LE(n, c.move) << c.name;
    }
}

TEST_F(EnemyModes, AggressiveWalkStopsBeforeAnAllyAndAttacksWhatItReaches)
{
    struct Case {
        std::vector<std::string> rows;
        int32_t move;
        int32_t endX;
        bool fights;
    };
    const Case cases[] = {{{"U..e......p"}, 3, 2, false}, {{"U.........p"}, 4, 4, false}, {{"U.#.", "..#p", "...."}, 4, 2, false}, {{"U....p"}, 5, 4, true}};
    for (const Case& c : cases) {
        CEnemyCharacter& u = Build(c.rows, c.move, BHV_AGGRESSIVE);
        // Cleared per case, so that the count belongs to this phase alone.
        fightFrames = 0;
        ASSERT_TRUE(PlayPhase()) << c.rows[0] << " step " << g_Field.enemyAiStep << " unit " << g_Field.enemyAiUnit
                                 << " state " << g_BattleMap.subState;
        EXPECT_EQ(u.cellX, c.endX) << c.rows[0];
        // The wall grid is the only one with more than one row, and its walk ends on row 2.
        EXPECT_EQ(u.cellY, c.rows.size() > 1 ? 2 : 0) << c.rows[0];
        EXPECT_EQ(fightFrames > 0, c.fights) << c.rows[0];
    }
}

TEST_F(EnemyModes, HuntAttacksAHostileInTheWayFromTheCheapestCell)
{
    // A minimum range of 2 rules out the adjacent cell (2, 0), so the bow has to shoot at column 3
    // from column 1.
    Fighter bow = Sword(5, 0, 30, 2);
    bow.rangeMin = 2;
    struct Case {
        const char* name;
        Fighter weapon;
        int32_t goalX;
        int32_t distance;
    };
    const Case cases[] = {{"sword", Sword(5), 2, 1}, {"bow: never adjacent", bow, 1, 2}};
    for (const Case& c : cases) {
        CEnemyCharacter& u = Build({"U..p......p"}, 4, BHV_HUNT, c.weapon);
        // The quarry is player 2 on column 10, yet the expected target is player 1, who blocks the
        // row at column 3.
        u.aiParam = 2;
        Decide(0, &CField::DecideHunt);
        EXPECT_EQ(g_Field.aiGoalX, c.goalX) << c.name;
        EXPECT_EQ(g_Field.aiBestScore, 100) << c.name;
        EXPECT_EQ(g_Field.aiTarget, 1) << c.name;
        EXPECT_EQ(g_Field.aiActionKind, AI_ACT_PLAYER) << c.name;
        EXPECT_EQ(g_BattleScene.distance, c.distance) << c.name;
    }
}

TEST_F(EnemyModes, HuntPursuesTheCarrierAndIgnoresThresholdsOutsideTheRoster)
{
    struct Case {
        const char* name;
        int32_t threshold;
        int32_t quarryX;  // -1: no quarry of id 2
        int32_t goalX;
    };
    // Player 1 stands on (6, 0); quarry 2 is carried.
    const Case cases[] = {
        {"carried: its carrier", 2, 6, 2},   {"carried with nobody there", 2, 5, 0},
        {"on the map", 1, -1, 2},            {"threshold past the roster", 20, -1, 0},
        {"negative threshold", -1, -1, 0},
    };
    for (const Case& c : cases) {
        CEnemyCharacter& u = Build({"U.....p"}, 2, BHV_HUNT);
        u.aiParam = c.threshold;
        // The carried quarry is tied to its carrier only by its cell: on column 6 it shares the
        // cell of player 1, on column 5 nobody stands there and the hunter stays.
        if (c.quarryX >= 0) {
            CPlayerCharacter& quarry = Hero(2, c.quarryX, 0, Bare(99, 99));
            quarry.actionState = ACTION_CARRIED;
            quarry.mapPresence = PRESENCE_OFF_MAP;
        }
        Decide(0, &CField::DecideHunt);
        EXPECT_EQ(g_Field.aiGoalX, c.goalX) << c.name;
        EXPECT_EQ(g_Field.aiGoalY, 0) << c.name;
        EXPECT_EQ(g_Field.aiBestScore, -100) << c.name;
        EXPECT_EQ(g_Field.aiTarget, -1) << c.name;
    }
}

TEST_F(EnemyModes, WaypointTakesItsStoredModeWhenItDecidesToStepOnIt)
{
    struct Case {
        int32_t threshold;
        int32_t goalX;
        int32_t best;
        int32_t mode;
    };
    // Waypoint 7 within reach, 8 beyond it, 9 nowhere.
    const Case cases[] = {{7, 2, 10, BHV_AGGRESSIVE}, {8, 3, -100, BHV_WAYPOINT}, {9, 0, -100, BHV_WAYPOINT}};
    for (const Case& c : cases) {
        CEnemyCharacter& u = Build({"U.P......P"}, 3, BHV_WAYPOINT);
        // param12 is the number that a unit's aiParam is matched against.
        EventOfType(EVENT_MOVE_TO_POINT, 0)->param12 = 7;
        EventOfType(EVENT_MOVE_TO_POINT, 1)->param12 = 8;
        u.aiParam = c.threshold;
        u.aiMode1 = BHV_AGGRESSIVE;
        Decide(0, &CField::DecideWaypoint);
        EXPECT_EQ(g_Field.aiGoalX, c.goalX) << c.threshold;
        EXPECT_EQ(g_Field.aiBestScore, c.best) << c.threshold;
        EXPECT_EQ(g_Field.aiTarget, -1) << c.threshold;
        EXPECT_EQ(u.aiMode, c.mode) << c.threshold;
        EXPECT_EQ(u.aiSwitched1, c.mode == BHV_AGGRESSIVE ? 1 : 0) << c.threshold;
    }
    // Standing on its waypoint, the check switches the mode before deciding.
    CEnemyCharacter& u = Build({"P.U"}, 3, BHV_WAYPOINT);
    EventOfType(EVENT_MOVE_TO_POINT)->param12 = 4;
    u.aiParam = 4;
    u.aiMode1 = BHV_STAND;
    // A grid cell holds one character, so the unit is put on the waypoint by hand and the layers
    // are rebuilt for its new cell.
    u.SetCell(0, 0);
    g_Field.RebuildLayers();
    // CheckWaypointReached takes no argument and works on the machine's current unit.
    g_Field.enemyAiUnit = 0;
    g_Field.CheckWaypointReached();
    EXPECT_EQ(u.aiMode, BHV_STAND);
    EXPECT_EQ(u.aiSwitched1, 1);
}

TEST_F(EnemyModes, EscapeHeadsForAWithdrawalPointOrKeepsAway)
{
    // In the last case the unit on column 6 uses its full move of 3 away from the player and ends
    // on column 9.
    const Choice cases[] = {
        {"withdrawal point within reach", {"U.X......"}, 3, 2, 0, 10, -1},
        {"withdrawal point beyond reach", {"U.......X"}, 3, 3, 0, -100, -1},
        {"none: keeps out of the player's reach", {"p.....U...."}, 3, 9, 0, 59, -1},
    };
    for (const Choice& c : cases) {
        Build(c.rows, c.move, BHV_ESCAPE);
        // Build hands out players without a sword; this one is placed again with one, so that it
        // has a reach to keep out of. The first two grids have no player.
        if (Player(1).mapPresence == PRESENCE_ON_MAP)
            Hero(1, Player(1).cellX, Player(1).cellY, Sword(10));
        g_Field.RebuildLayers();
        Decide(0, &CField::DecideEscape);
        ExpectChoice(c);
    }
}

TEST_F(EnemyModes, ThiefTakesAChestWithinItsMoveWithoutHandingItOut)
{
    CEnemyCharacter& u = Build({"U...C"}, 5, BHV_THIEF);
    CEventBaseObject* chest = EventOfType(EVENT_CHEST);
    Decide(0, &CField::DecideThief);
    EXPECT_EQ(g_Field.aiGoalX, 3);
    EXPECT_EQ(g_Field.aiBestScore, 100);
    EXPECT_EQ(g_Field.aiActionKind, AI_ACT_EVENT);
    // An event target is named by its serial, not by a player id.
    EXPECT_EQ(g_Field.aiTarget, chest->serial);
    ASSERT_TRUE(PlayPhase());
    EXPECT_EQ(u.cellX, 3);
    EXPECT_EQ(chest->runState, EVENT_FINISHED);
    EXPECT_EQ(chest->spriteU, 120);
    EXPECT_EQ(fightFrames, 0);
}

TEST_F(EnemyModes, ThiefStopsBesideADoorInItsWayAndOpensIt)
{
    // The door on column 4 bars the way to the chest on column 7. Even a move of 4 ends on column
    // 3, since the door is worked from the cell beside it.
    for (int32_t move : {3, 4}) {
        CEnemyCharacter& u = Build({"U...D..C"}, move, BHV_THIEF);
        CEventBaseObject* door = EventOfType(EVENT_DOOR);
        Decide(0, &CField::DecideThief);
        EXPECT_EQ(g_Field.aiGoalX, 3) << move;
        EXPECT_EQ(g_Field.aiBestScore, 100) << move;
        EXPECT_EQ(g_Field.aiActionKind, AI_ACT_EVENT) << move;
        EXPECT_EQ(g_Field.aiTarget, door->serial) << move;
        ASSERT_TRUE(PlayPhase());
        EXPECT_EQ(u.cellX, 3);
        EXPECT_EQ(door->gone, 1);
    }
}

TEST_F(EnemyModes, ThiefWithNothingLeftEscapesAndLeavesOnAWithdrawalPoint)
{
    CEnemyCharacter& u = Build({"U.X.C"}, 3, BHV_THIEF);
    // A finished chest no longer counts as loot, so the thief has nothing to go for.
    EventOfType(EVENT_CHEST)->runState = EVENT_FINISHED;
    ASSERT_TRUE(PlayPhase());
    EXPECT_EQ(u.aiMode, BHV_ESCAPE);
    EXPECT_EQ(u.cellX, 2);
    // Leaving the map is recorded as defeated, although no fight took place.
    EXPECT_EQ(u.defeated, 1);
    EXPECT_EQ(fightFrames, 0);
}

}  // namespace
