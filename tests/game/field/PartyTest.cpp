// The party resets: after a battle (modifiers cleared but for skill, the
// carried comrade released, per-chapter items restored) and for a new game
// (starting values, units 0 and 1 alone on the map, unit 7 flying).
#include "game/unit/PlayerBonds.h"

#include "tests/game/field/FieldTestWorld.h"

namespace {

// The fixture makes the player units in g_Field before each test. A test then spoils their fields,
// calls one of the reset functions and reads the same fields back, so a reset that skips a field
// leaves the spoiled value and fails the check.
class Party : public FieldTestWorld {
protected:
    void SetUp() override
    {
        FieldTestWorld::SetUp();
        g_Field.CreatePlayers();
    }
};

TEST_F(Party, AfterBattleRestoresTheUnitsButKeepsSkillModifiers)
{
    // The reference is kept across the reset and read at the end, so the reset has to restore this
    // very item in place.
    const int32_t restoring = g_ItemPool.CreatePlayerItem(1);
    CBaseItem& item = *g_ItemPool.PlayerItem(restoring);
    item.restoresEachChapter = 1;
    item.usesSpent = 3;
    for (CPlayerCharacter* unit : g_Field.players) {
        unit->hp = 1;
        unit->defeated = 1;
        unit->trapHold = TRAP_HOLD_LEGHOLD;
        unit->ailment = STATUS_POISON;
        unit->standGuard = 1;
        unit->stageScore = 40;
        unit->side = SIDE_ENEMY;
        // Each stat gets stat + 1, never 0, so stat 0 is spoiled as well and the kept skill value
        // can be told from a cleared one.
        for (int stat = 0; stat < STAT_COUNT; ++stat)
            unit->itemBoost[stat] = unit->danceBoost[stat] = unit->drain[stat] = stat + 1;
    }
    // The carry is held on both sides: unit 13 names unit 6, and unit 6 has ACTION_CARRIED. The
    // reset must undo both, or one of them would still believe in the carry.
    Player(13).carriedUnit = 6;
    Player(13).carryCandidate = 6;
    Player(6).actionState = ACTION_CARRIED;
    RestorePartyAfterBattle();
    for (const CPlayerCharacter* unit : g_Field.players) {
        SCOPED_TRACE(unit->unitId);
        EXPECT_EQ(unit->hp, unit->maxHp);
        EXPECT_EQ(unit->defeated, 0);
        EXPECT_EQ(unit->trapHold, TRAP_HOLD_FREE);
        EXPECT_EQ(unit->ailment, STATUS_NONE);
        EXPECT_EQ(unit->standGuard, 0);
        EXPECT_EQ(unit->stageScore, 0);
        EXPECT_EQ(unit->side, SIDE_PLAYER);
        for (int stat = 0; stat < STAT_COUNT; ++stat) {
            // Skill keeps the stat + 1 written above in all three arrays, drain included; the
            // other stats go to 0.
            const int32_t kept = stat == STAT_SKILL ? stat + 1 : 0;
            EXPECT_EQ(unit->itemBoost[stat], kept);
            EXPECT_EQ(unit->danceBoost[stat], kept);
            EXPECT_EQ(unit->drain[stat], kept);
        }
    }
    EXPECT_EQ(Player(6).actionState, ACTION_READY);
    EXPECT_EQ(Player(13).carriedUnit, -1);
    EXPECT_EQ(Player(13).carryCandidate, -1);
    EXPECT_EQ(item.usesSpent, 0);
}

TEST_F(Party, NewGameLeavesUnitsZeroAndOneOnTheMapAndUnitSevenFlying)
{
    for (CPlayerCharacter* unit : g_Field.players) {
        std::fill(std::begin(unit->items), std::end(unit->items), 3);
        unit->defeated = 1;
        unit->actionState = ACTION_DONE;
        unit->trapHold = TRAP_HOLD_PIT;
        unit->ailment = STATUS_SLEEP;
        unit->winCount = unit->lossCount = unit->damageTaken = unit->totalExp = 9;
        unit->bondRank[3] = 2;
        unit->level = 17;
        unit->exp = 50;
        unit->maxHp = unit->hp = 99;
        unit->stats[STAT_SPEED] = 30;
        unit->mapPresence = PRESENCE_ON_MAP;
        unit->joined = 1;
        unit->flying = 1;
    }
    // The flying flags are now the reverse of the expected result, so the reset has to clear them
    // on the others and set it on unit 7.
    Player(7).flying = 0;
    g_PairSortieCount[2][5] = 4;
    ResetPartyForNewGame();
    int onMap = 0;
    for (const CPlayerCharacter* unit : g_Field.players) {
        SCOPED_TRACE(unit->unitId);
        for (int32_t slot : unit->items)
            EXPECT_EQ(slot, -1);
        EXPECT_EQ(unit->defeated, 0);
        EXPECT_EQ(unit->actionState, ACTION_READY);
        EXPECT_EQ(unit->trapHold, TRAP_HOLD_FREE);
        EXPECT_EQ(unit->ailment, STATUS_NONE);
        EXPECT_EQ(unit->winCount + unit->lossCount + unit->damageTaken + unit->totalExp, 0);
        EXPECT_EQ(unit->bondRank[3], 0);
        // initialStats holds the level, the experience and the maximum HP at 0 to 2, then the
        // stats from index 3 on in the order of the STAT_ values.
        EXPECT_EQ(unit->level, unit->initialStats[0]);
        EXPECT_EQ(unit->exp, unit->initialStats[1]);
        EXPECT_EQ(unit->maxHp, unit->initialStats[2]);
        EXPECT_EQ(unit->hp, unit->initialStats[2]);
        EXPECT_EQ(unit->stats[STAT_SPEED], unit->initialStats[3 + STAT_SPEED]);
        EXPECT_EQ(unit->stats[STAT_MOVE], unit->initialStats[3 + STAT_MOVE]);
        EXPECT_EQ(unit->flying, unit->unitId == 7 ? 1 : 0);
        EXPECT_EQ(unit->joined, unit->unitId < 2 ? 1 : 0);
        onMap += unit->mapPresence == PRESENCE_ON_MAP;
    }
    // A count of two, with units 0 and 1 checked by name, rules out a third unit on the map.
    EXPECT_EQ(onMap, 2);
    EXPECT_EQ(Player(0).mapPresence, PRESENCE_ON_MAP);
    EXPECT_EQ(Player(1).mapPresence, PRESENCE_ON_MAP);
    EXPECT_EQ(g_PairSortieCount[2][5], 0);
}

TEST_F(Party, ChapterRestoreTouchesOnlyHardDefeats)
{
    struct Case {
        int32_t difficulty;
        int32_t presence;
        int32_t after;
    };
    // Only a defeated unit at difficulty 2 changes its presence, to off the map; the HP is
    // refilled in all four cases.
    const Case cases[] = {{1, PRESENCE_DEFEATED, PRESENCE_DEFEATED}, {2, PRESENCE_DEFEATED, PRESENCE_OFF_MAP},
                          {2, PRESENCE_WITHDRAWN, PRESENCE_WITHDRAWN}, {2, PRESENCE_ON_MAP, PRESENCE_ON_MAP}};
    for (const Case& c : cases) {
        g_SaveData.difficulty = c.difficulty;
        Player(3).mapPresence = c.presence;
        Player(3).hp = 0;
        RestorePartyForChapter();
        EXPECT_EQ(Player(3).mapPresence, c.after);
        EXPECT_EQ(Player(3).hp, Player(3).maxHp);
    }
}

}  // namespace
