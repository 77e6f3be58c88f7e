// The decisions within reach: the attack-scoring table term by term, and
// small fixtures whose goal, target and best score are worked out by hand.
#include "tests/game/battle/EnemyWorld.h"

namespace {

using enemytest::Bare;
using enemytest::EnemyWorld;
using enemytest::Sword;
using fighttest::Fighter;

class EnemyDecisions : public EnemyWorld {};

// One row of the scoring table: the deciding unit, the target and where it
// stands, with the expected score.
struct ScoreCase {
    const char* name;
    int column;
    int32_t attack, def, res, speed, kind0, rangeMax;  // deciding unit
    int32_t tAttack, tDef, tRes, tSpeed, tHp, tKind, tRangeMax, tAilment;  // target; tKind 0 unarmed
    int32_t d, moved, difficulty;
    int32_t expected;
};

// The scores, worked out from the table's terms in order.
const ScoreCase kScoreCases[] = {
    // 12-2=10, speed +20 = 30, kill (30-30) +50 = 80, normal +30 = 110, +70 = 180, moved -2.
    {"aggressive physical kill", COL_AGGRESSIVE_PLAYER, 12, 0, 0, 10, 16, 1, 0, 2, 0, 5, 30, 0, 1, 0, 1, 2, 1, 178},
    {"aggressive on hard", COL_AGGRESSIVE_PLAYER, 12, 0, 0, 10, 16, 1, 0, 2, 0, 5, 30, 0, 1, 0, 1, 2, 2, 158},
    // Without the speed edge: 10, no kill, +30, +70; the armed target
    // counters: (4 - 9) + 30, its speed edge doubles the risk term.
    {"aggressive with counter", COL_AGGRESSIVE_PLAYER, 12, 4, 0, 0, 16, 1, 9, 2, 0, 5, 30, 16, 1, 0, 1, 0, 1, 110 - 10 + 30},
    // Out of range: -10 - 3 = -13, - 20 = -33, moved -2.
    {"aggressive out of range", COL_AGGRESSIVE_PLAYER, 12, 0, 0, 0, 16, 1, 0, 2, 0, 0, 30, 0, 1, 0, 3, 2, 1, -35},
    // Range 3, out of range at 5: -15 - 20, + 7 per cell moved.
    {"aggressive long range moves", COL_AGGRESSIVE_PLAYER, 12, 0, 0, 0, 16, 3, 0, 2, 0, 0, 30, 0, 1, 0, 5, 2, 1, -15 - 20 + 14},
    // Magic: 12 - 4 = 8, +30, +70.
    {"aggressive magic", COL_AGGRESSIVE_PLAYER, 12, 0, 0, 0, 18, 1, 0, 2, 4, 0, 30, 0, 1, 0, 1, 0, 1, 108},
    // Thrown blades get no physical speed bonus: 10 + 30 + 70.
    {"aggressive thrown blade", COL_AGGRESSIVE_PLAYER, 12, 0, 0, 10, 31, 1, 0, 2, 0, 5, 30, 0, 1, 0, 1, 0, 1, 110},
    // Status staff: 2 x 9 + 30 - 60 (ailment) = -12, - 20; counter (0 - 9) + 30.
    {"aggressive status staff", COL_AGGRESSIVE_PLAYER, 12, 0, 0, 0, 20, 1, 9, 2, 0, 0, 30, 16, 1, 1, 1, 0, 1, -32 - 9 + 30},
    // Third faction: 10, +20 speed, kill +50 = 80, +30, +80; counter (4 - 9)
    // unranged; moved -1.
    {"aggressive vs third faction", COL_AGGRESSIVE_OTHER, 12, 4, 0, 10, 16, 1, 9, 2, 0, 5, 30, 16, 1, 0, 1, 1, 1, 184},
    // In reach: 12 - 2 - 10 = 0, speed +20, +30, +30 = 80, moved -2.
    {"in reach physical", COL_IN_REACH_PLAYER, 12, 0, 0, 10, 16, 1, 0, 2, 0, 5, 30, 0, 1, 0, 1, 2, 1, 78},
    // Magic doubled: 2 x 8 = 16, + 10 (hard), + 30; counter with res: (3 - 9).
    {"in reach magic on hard", COL_IN_REACH_PLAYER, 12, 0, 3, 0, 18, 1, 9, 2, 4, 0, 30, 16, 1, 0, 1, 0, 2, 56 - 6},
    {"in reach out of range", COL_IN_REACH_PLAYER, 12, 0, 0, 0, 16, 1, 0, 2, 0, 0, 30, 0, 1, 0, 3, 2, 1, -22},
    // In reach vs third faction on hard: 10, no difficulty, +20; counter (4 - 9).
    {"in reach vs third faction hard", COL_IN_REACH_OTHER, 12, 4, 0, 0, 16, 1, 9, 2, 0, 0, 30, 16, 1, 0, 1, 1, 2, 30 - 5 - 1},
    // Stand: 10, kill (10 - 10) +50, +50; counter (4 - 9).
    {"stand", COL_STAND, 12, 4, 0, 0, 16, 1, 9, 2, 0, 0, 10, 16, 1, 0, 1, 0, 1, 105},
    {"stand out of range", COL_STAND, 12, 0, 0, 0, 16, 1, 0, 2, 0, 0, 30, 0, 1, 0, 4, 0, 1, -20},
};

TEST_F(EnemyDecisions, ScoresFollowTheTableTermByTerm)
{
    for (const ScoreCase& c : kScoreCases) {
        ResetWorld();
        MakePlayers();
        g_SaveData.difficulty = c.difficulty;
        Fighter uf = Sword(c.attack, c.def, 30, c.rangeMax);
        uf.kind = c.kind0;
        uf.res = c.res;
        uf.speed = c.speed;
        CEnemyCharacter& u = Enemy(0, 0, uf, 3, BHV_AGGRESSIVE);
        Fighter tf = Sword(c.tAttack, c.tDef, c.tHp, c.tRangeMax);
        tf.kind = c.tKind;
        tf.res = c.tRes;
        tf.speed = c.tSpeed;
        CPlayerCharacter& t = Hero(0, 5, 5, tf);
        t.ailment = c.tAilment;
        EXPECT_EQ(ScoreAttack(c.column, u, t, c.d, c.moved), c.expected) << c.name;
    }
}

TEST_F(EnemyDecisions, AnUnarmedUnitIsNeverInRange)
{
    CEnemyCharacter& u = Enemy(0, 0, Bare(), 3, BHV_IN_REACH);
    u.equippedItem = 7;  // past the list
    EXPECT_FALSE(InWeaponRange(u, 1));
    EXPECT_FALSE(WeaponUsable(u));
    u.equippedItem = -1;
    EXPECT_FALSE(InWeaponRange(u, 1));
}

// Attack 5 against def 35 in range scores 0 before moving; a range of 3
// adds 7 per cell moved. The cells three moves away within range of the
// player at (9, 5) are (7, 4), (7, 6) and (8, 5): the smaller column, then
// the smaller row wins, with 21, too little for a target.
TEST_F(EnemyDecisions, AggressiveMovesWithoutTargetBelowFiftyAndTiesGoToSmallerColumnThenRow)
{
    Enemy(5, 5, Sword(5, 0, 30, 3), 3, BHV_AGGRESSIVE);
    Hero(0, 9, 5, Bare(35));
    Decide(0, &CField::DecideAggressive);
    EXPECT_EQ(g_Field.aiBestScore, 21);
    EXPECT_EQ(g_Field.aiGoalX, 7);
    EXPECT_EQ(g_Field.aiGoalY, 4);
    EXPECT_EQ(g_Field.aiTarget, -1);
}

TEST_F(EnemyDecisions, EqualTargetsGoToTheEarlierInListPlayersBeforeThirdFaction)
{
    struct Case {
        int32_t otherDef;
        int32_t target;
        int32_t kind;
        int32_t best;
    };
    // Players 1 and 3: 10 - 5 + 30 + 70 = 105. The third-faction unit: 10 -
    // def + 30 + 80: equal with def 15, better with def 5.
    const Case cases[] = {{15, 1, AI_ACT_PLAYER, 105}, {5, 0, AI_ACT_OTHER, 115}};
    for (const Case& c : cases) {
        ResetWorld();
        MakePlayers();
        CEnemyCharacter& u = Enemy(5, 5, Sword(10), 3, BHV_AGGRESSIVE);
        u.trapHold = TRAP_HOLD_LEGHOLD;
        Hero(3, 5, 4, Bare(5, 100));
        Hero(1, 5, 6, Bare(5, 100));
        Other(4, 5, Bare(c.otherDef, 100), 3, BHV_AGGRESSIVE);
        Decide(0, &CField::DecideAggressive);
        EXPECT_EQ(g_Field.aiTarget, c.target);
        EXPECT_EQ(g_Field.aiActionKind, c.kind);
        EXPECT_EQ(g_Field.aiBestScore, c.best);
        EXPECT_EQ(g_Field.aiGoalX, 5);
        EXPECT_EQ(g_Field.aiGoalY, 5);
    }
}

TEST_F(EnemyDecisions, AggressiveWithoutWeaponScoresNothing)
{
    Enemy(5, 5, Bare(), 3, BHV_AGGRESSIVE);
    Hero(0, 6, 5, Bare());
    Decide(0, &CField::DecideAggressive);
    EXPECT_EQ(g_Field.aiScore, kNoBestScore);
    EXPECT_EQ(g_Field.aiBestScore, kNoBestScore);
    EXPECT_EQ(g_Field.aiTarget, -1);
}

TEST_F(EnemyDecisions, InReachKeepsItsCellWhenNothingScores)
{
    Enemy(5, 5, Sword(5), 2, BHV_IN_REACH);
    Hero(0, 12, 5, Bare(50));
    Decide(0, &CField::DecideInReach);
    EXPECT_LT(g_Field.aiBestScore, 0);
    EXPECT_EQ(g_Field.aiGoalX, 5);
    EXPECT_EQ(g_Field.aiGoalY, 5);
    EXPECT_EQ(g_Field.aiTarget, -1);
}

TEST_F(EnemyDecisions, InReachAttacksFromTheBestCell)
{
    Enemy(5, 5, Sword(12), 2, BHV_IN_REACH);
    Hero(0, 7, 5, Bare(2));
    Decide(0, &CField::DecideInReach);
    // From (6, 5), the one cell within two moves in range: 12 - 2 - 10 = 0,
    // + 30 (normal), + 30 (positive), - 1 moved.
    EXPECT_EQ(g_Field.aiTarget, 0);
    EXPECT_EQ(g_Field.aiGoalX, 6);
    EXPECT_EQ(g_Field.aiGoalY, 5);
    EXPECT_EQ(g_Field.aiBestScore, 59);
}

TEST_F(EnemyDecisions, StandScoresOnlyItsOwnCell)
{
    Enemy(5, 5, Sword(12), 4, BHV_STAND);
    Hero(0, 7, 5, Bare(2));
    Decide(0, &CField::DecideStand);
    EXPECT_EQ(g_Field.aiGoalX, 5);
    EXPECT_EQ(g_Field.aiGoalY, 5);
    EXPECT_EQ(g_Field.aiBestScore, -20);
    Hero(1, 5, 6, Bare(2));
    Decide(0, &CField::DecideStand);
    // 10 + 50; the unarmed player counters: + (0 - 0).
    EXPECT_EQ(g_Field.aiBestScore, 60);
    EXPECT_EQ(g_Field.aiTarget, 1);
}

TEST_F(EnemyDecisions, HealStaffHealsTheAllyMissingTheMostHp)
{
    Fighter staff = Sword(0, 0, 30, 2);
    staff.kind = ITEM_ENEMY_HEAL_STAFF;
    Enemy(5, 5, staff, 0, BHV_AGGRESSIVE);
    Enemy(6, 5, Bare(0, 30), 3, BHV_AGGRESSIVE).hp = 20;  // 10 missing: 110
    Enemy(5, 7, Bare(0, 30), 3, BHV_AGGRESSIVE).hp = 5;   // 25 missing, low: 135
    Decide(0, &CField::DecideHeal);
    EXPECT_EQ(g_Field.aiTarget, 2);
    EXPECT_EQ(g_Field.aiBestScore, 135);
    EXPECT_EQ(g_BattleScene.leftSide, SIDE_ENEMY);
    EXPECT_EQ(g_BattleScene.rightSide, SIDE_ENEMY);
    EXPECT_EQ(g_BattleScene.playerUnit, 2);
}

TEST_F(EnemyDecisions, WaitingUnitWakesOnlyWhenHurt)
{
    CEnemyCharacter& u = Enemy(5, 5, Sword(5), 3, BHV_WAIT_HURT);
    u.aiMode1 = BHV_IN_REACH;
    Decide(0, &CField::CheckWakeUp);
    EXPECT_EQ(u.aiMode, BHV_WAIT_HURT);
    u.hp = 29;
    Decide(0, &CField::CheckWakeUp);
    EXPECT_EQ(u.aiMode, BHV_IN_REACH);
    EXPECT_EQ(g_Field.aiBestScore, kNoBestScore);
}

// From (4, 5), earlier in the column order, the third-faction unit out of
// range scores -19 (-18, - 10, counter + 10, moved - 1) and becomes the
// target; from (6, 5) the armed player scores 39 (5 - 35 + 30 = 0, counter
// 10 - 0 + 30, moved - 1): a best below 50 is a cell, not an attack, so the
// earlier third-faction index must not stay behind under the player kind.
TEST_F(EnemyDecisions, APlayerBestBelowFiftyLeavesNoEarlierThirdFactionTarget)
{
    Enemy(5, 5, Sword(5, 10), 1, BHV_AGGRESSIVE);
    Hero(3, 7, 5, Sword(0, 35, 100));
    Other(5, 12, Bare(0, 100), 0, BHV_STAND);
    Decide(0, &CField::DecideAggressive);
    EXPECT_EQ(g_Field.aiBestScore, 39);
    EXPECT_EQ(g_Field.aiGoalX, 6);
    EXPECT_EQ(g_Field.aiGoalY, 5);
    EXPECT_EQ(g_Field.aiTarget, -1);
    EXPECT_EQ(g_Field.aiActionKind, AI_ACT_PLAYER);
}

}  // namespace
