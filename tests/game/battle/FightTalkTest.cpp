// The talks and flag triggers around a fight, and the talk, withdraw and
// house commands.
#include "tests/game/battle/BattleWorld.h"

namespace {

using battletest::BattleWorld;

constexpr int32_t kAttacker = 3;

class FightTalks : public BattleWorld {
protected:
    // The scene's sides and units are written directly, with no StartFight; the talk and flag code
    // finds the attacker and the enemy through them.
    void SetUp() override
    {
        BattleWorld::SetUp();
        MakePlayers();
        PutPlayer(kAttacker, 2, 2);
        PutPlayer(7, 3, 2);
        g_Chapter = 3;
        enemy = PutEnemy(2, 3);
        g_BattleScene.leftSide = SIDE_ENEMY;
        g_BattleScene.rightSide = SIDE_PLAYER;
        g_BattleScene.enemyUnit = 0;
        g_BattleScene.playerUnit = kAttacker;
        g_Field.selectedUnit = kAttacker;
    }

    // Fills one row across the parallel arrays. In these tests condition 1 plays before the fight,
    // 2 after it, and 3 after it for a unit that fell; partner -1 names no particular opponent.
    static void Row(FightTriggerRows& rows, int i, int32_t kind, int32_t partner, int32_t id)
    {
        rows.condition[i] = kind;
        rows.partner[i] = partner;
        rows.id[i] = id;
    }

    CEnemyCharacter* enemy = nullptr;
};

TEST_F(FightTalks, TalksBeforeAndAfterTheFightThenTheFlagsOneAFrame)
{
    Row(enemy->fightTalks, 0, 1, -1, 90);        // any partner: not for this attacker
    Row(enemy->fightTalks, 1, 1, kAttacker, 11);
    Row(enemy->fightTalks, 2, 2, kAttacker, 31);
    Row(enemy->fightTalks, 3, 1, kAttacker, 12);
    Row(Player(kAttacker).fightTalks, 0, 2, -1, 21);
    Row(enemy->fightFlags, 0, 2, -1, 5);
    Row(enemy->fightFlags, 1, 2, -1, 150);        // no stage flag: never fires
    Row(enemy->fightFlags, 2, 2, -1, 7);
    Row(enemy->fightFlags, 3, 2, 9, 8);           // another partner
    g_BattleMap.subState = BMS_FIGHT_TALK_CHECK;
    ASSERT_TRUE(RunUntil(BMS_PLAYER_IDLE, 40));
    // 43 and 44 are the check and the talk before the fight, 42 the fight, 45 and 46 the same pair
    // after it, 47 and 48 the flags. Each talk or flag returns to its check, which moves on once
    // no row is left.
    EXPECT_EQ(StatesOf(Runs()),
              (std::vector<int32_t>{43, 44, 43, 44, 43, 42, 45, 46, 45, 46, 45, 47, 48, 47, 48, 47, 10}));
    // Before the fight the enemy's rows play in row order; after it the attacker's own 21 comes
    // ahead of the enemy's 31, which carries the attacker's number.
    EXPECT_EQ(talks.talks, (std::vector<std::string>{"map 11 unit -1", "map 12 unit -1", "map 21 unit -1",
                                                     "map 31 unit 3"}));
    EXPECT_EQ(g_StageFlags[5], 1);
    EXPECT_EQ(g_StageFlags[7], 1);
    EXPECT_EQ(g_StageFlags[8], 0);
    EXPECT_EQ(enemy->fightFlags.done[1], 0);
    EXPECT_EQ(enemy->fightTalks.done[0], 0);
}

TEST_F(FightTalks, AFallenAttackersOwnTalkComesFirst)
{
    Row(Player(kAttacker).fightTalks, 0, 2, -1, 21);
    Row(Player(kAttacker).fightTalks, 1, 3, -1, 22);
    Row(enemy->fightTalks, 0, 3, -1, 40);
    Row(enemy->fightTalks, 1, 2, -1, 41);
    Player(kAttacker).defeated = 1;
    g_BattleMap.subState = BMS_AFTER_FIGHT_TALK_CHECK;
    // Each Start and Update pair plays one talk: the fallen attacker's 22, then the enemy's 41. 21
    // is left out because the attacker fell and 40 because the enemy did not, so the third Start
    // goes on to the flags.
    StartPostFightTalk();
    UpdatePostFightTalk();
    StartPostFightTalk();
    UpdatePostFightTalk();
    StartPostFightTalk();
    EXPECT_EQ(talks.talks, (std::vector<std::string>{"map 22 unit -1", "map 41 unit 3"}));
    EXPECT_EQ(g_BattleMap.subState, BMS_FIGHT_FLAGS);
}

TEST_F(FightTalks, FightsNotOfThePlayerOrWithoutAnOpponentTalkNot)
{
    Row(enemy->fightTalks, 0, 1, -1, 11);
    Row(enemy->fightFlags, 0, 2, -1, 5);
    struct Case {
        int32_t left, right, enemyUnit;
    };
    // Each case spoils one value of the good set, left SIDE_ENEMY, right 0 and enemy 0; enemy
    // numbers 1 and -4 lie outside the list of one.
    for (const Case c : {Case{SIDE_PLAYER, 0, 0}, Case{SIDE_ENEMY, 1, 0}, Case{3, 0, 0}, Case{SIDE_ENEMY, 0, 1},
                         Case{SIDE_ENEMY, 0, -4}, Case{SIDE_OTHER, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right << " " << c.enemyUnit);
        g_BattleScene.leftSide = c.left;
        g_BattleScene.rightSide = c.right;
        g_BattleScene.enemyUnit = c.enemyUnit;
        // With nothing to play the states must still move on, or the turn would hang around the
        // fight.
        StartPreFightTalk();
        EXPECT_EQ(g_BattleMap.subState, BMS_FIGHT);
        StartPostFightTalk();
        EXPECT_EQ(g_BattleMap.subState, BMS_FIGHT_FLAGS);
        ApplyFightFlagTriggers();
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    }
    EXPECT_TRUE(talks.talks.empty());
    EXPECT_EQ(g_StageFlags[5], 0);
}

TEST_F(FightTalks, TalkCommandOfChaptersOneAndTwo)
{
    struct Case {
        int32_t chapter, unit;
        const char* talk;
        int32_t cured;
    };
    // cured is the unit the talk frees, -1 for none: in chapter 1 unit 0 cures unit 4, while unit
    // 1 gets the same talk without a cure; in chapter 2 both talks cure unit 6.
    for (const Case c : {Case{1, 0, "map 5 unit -1", 4}, Case{1, 1, "map 5 unit -1", -1},
                         Case{2, 5, "map 11 unit -1", 6}, Case{2, 1, "map 12 unit -1", 6}}) {
        SCOPED_TRACE(testing::Message() << c.chapter << " " << c.unit);
        talks.talks.clear();
        for (int id : {4, 6}) {
            Player(id).ailment = STATUS_WAITING_ALLY;
            Player(id).side = SIDE_ENEMY;
        }
        Player(c.unit).canUndoMove = 1;
        g_Chapter = c.chapter;
        g_Field.selectedUnit = c.unit;
        g_BattleMap.subState = BMS_TALK_COMMAND;
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
        EXPECT_EQ(talks.talks, std::vector<std::string>{c.talk});
        for (int id : {4, 6})
            EXPECT_EQ(Player(id).ailment, id == c.cured ? STATUS_NONE : STATUS_WAITING_ALLY) << id;
        EXPECT_EQ(Player(6).side, c.cured == 6 ? SIDE_PLAYER : SIDE_ENEMY);
        // Only a talk that cured someone takes away the right to undo the move.
        EXPECT_EQ(Player(c.unit).canUndoMove, c.cured >= 0 ? 0 : 1);
    }
}

TEST_F(FightTalks, WithdrawTakesTheCarriedUnitAlong)
{
    PutPlayer(13, 4, 4).carriedUnit = 2;
    PutPlayer(2, 4, 4).actionState = ACTION_CARRIED;
    g_Field.selectedUnit = 13;
    g_BattleMap.subState = BMS_WITHDRAW;
    // Holding the talk open shows that the command waits for its end, however many frames pass.
    talks.hold = true;
    Frames(5);
    EXPECT_EQ(g_BattleMap.subState, BMS_WITHDRAW_TALK);
    talks.hold = false;
    Frames(2);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(talks.talks, (std::vector<std::string>{"map 1013 unit -1"}));
    EXPECT_EQ(Player(13).mapPresence, PRESENCE_WITHDRAWN);
    EXPECT_EQ(Player(2).mapPresence, PRESENCE_WITHDRAWN);
}

TEST_F(FightTalks, CommandsOfAUnitThatIsNoPlayerUnitGoBackToTheMap)
{
    for (int32_t state : {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}) {
        // One below the list, one just past the unit 13 used above, one far beyond: a command that
        // indexed before checking would read out of bounds.
        for (int32_t selected : {-1, 14, 1 << 30}) {
            SCOPED_TRACE(testing::Message() << state << " " << selected);
            g_Field.selectedUnit = selected;
            g_BattleMap.subState = state;
            Frame();
            EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
        }
    }
    EXPECT_TRUE(talks.talks.empty());
}

}  // namespace
