// The enemy machine, the interrupt, the status ticks, the battle talks and
// the third faction's machine, traced frame by frame on small fixture maps.
#include "game/battle/AiPath.h"

#include "tests/game/battle/EnemyWorld.h"

namespace {

using enemytest::Bare;
using enemytest::EnemyWorld;
using enemytest::StepRun;
using enemytest::Sword;
using fighttest::Fighter;

// Adds nothing to EnemyWorld and only gives these tests a suite of their own. They read its trace,
// a list of steps with the frames spent in each, its list of talks played and its count of fight
// frames.
class EnemyPhase : public EnemyWorld {};

// An aggressive enemy two cells from a player: picked, decides on the first
// frame and leaves after 20, the path waits 20 settled frames, the walk
// takes 6 frames a cell, then the fight; the phase ends in 61.
TEST_F(EnemyPhase, AnEnemysTurnIsTracedStepByStep)
{
    CEnemyCharacter& u = Enemy(5, 5, Sword(8), 3, BHV_AGGRESSIVE);
    Hero(0, 8, 5, Bare(0, 60));
    ASSERT_TRUE(RunWhile(BMS_ENEMY_AI));
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_PHASE_END);
    // Guards the iterators below, which step six entries into the trace.
    ASSERT_GE(trace.size(), 7u);
    // Only the steps before the fight are compared with their frame counts; from there on the
    // order alone is checked. The walk from column 5 to 7 takes 13 frames: two cells of 6 and one
    // more.
    const std::vector<StepRun> start(trace.begin(), trace.begin() + 6);
    EXPECT_EQ(start, (std::vector<StepRun>{{AI_PICK, 1}, {AI_REACH, 1}, {AI_DECIDE, 20}, {AI_PATH, 20}, {AI_WALK, 13},
                                           {AI_ACT, 1}}));
    const std::vector<int32_t> steps = StepsOf();
    const std::vector<int32_t> rest(steps.begin() + 6, steps.end());
    // The closing AI_PICK is the one that finds no enemy left to act and ends the phase.
    EXPECT_EQ(rest, (std::vector<int32_t>{AI_PRE_TALK, AI_FIGHT, AI_POST_TALK, AI_FLAGS, AI_PICK}));
    EXPECT_GT(fightFrames, 0);
    EXPECT_EQ(u.cellX, 7);
    EXPECT_EQ(u.cellY, 5);
    EXPECT_EQ(u.actionState, ACTION_DONE);
}

TEST_F(EnemyPhase, CancelHeldShortensThePauseAndSkipsTheViewWait)
{
    Enemy(5, 5, Sword(8), 3, BHV_AGGRESSIVE);
    Hero(0, 8, 5, Bare(0, 60));
    // The view never settles here, so the path step can only be passed because the button is held.
    // The pause in AI_DECIDE falls from 20 frames to 5 as well.
    g_MapScroll.settled = 0;
    g_InputHold = INPUT_BUTTON2;
    ASSERT_TRUE(RunToStep(AI_WALK));
    EXPECT_EQ(trace, (std::vector<StepRun>{{AI_PICK, 1}, {AI_REACH, 1}, {AI_DECIDE, 5}, {AI_PATH, 1}}));
}

TEST_F(EnemyPhase, EnemiesActInListOrderAndNothingMeansAnEmptyWalk)
{
    CEnemyCharacter& a = Enemy(2, 2, Sword(8), 3, BHV_STAND);
    CEnemyCharacter& b = Enemy(15, 15, Sword(8), 3, BHV_IN_REACH);
    CEnemyCharacter& c = Enemy(10, 2, Sword(8), 3, 7);  // no rule: decides nothing
    Hero(0, 5, 10, Bare());
    std::vector<int32_t> picked;
    // Driven frame by frame instead of through RunWhile, to note the unit whenever the machine
    // stands in AI_REACH. That step lasts one frame, so a unit is noted once per turn.
    for (int i = 0; i < 2000 && g_BattleMap.subState == BMS_ENEMY_AI; ++i) {
        MachineFrame();
        if (g_Field.enemyAiStep == AI_REACH)
            picked.push_back(g_Field.enemyAiUnit);
    }
    EXPECT_EQ(picked, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_PHASE_END);
    EXPECT_EQ(fightFrames, 0);
    // A unit that decides nothing still has to end as done, or the machine would pick it again and
    // the phase would not end.
    for (CEnemyCharacter* u : {&a, &b, &c})
        EXPECT_EQ(u->actionState, ACTION_DONE);
    EXPECT_EQ(a.cellX, 2);
    EXPECT_EQ(b.cellX, 15);
    EXPECT_EQ(c.cellX, 10);
}

TEST_F(EnemyPhase, NoEnemyIsPickedWhileASpringThrows)
{
    Enemy(5, 5, Sword(8), 3, BHV_STAND);
    // A sprung trap of this type holds the machine in AI_PICK for as long as it stays sprung; once
    // it is armed again, the next frame picks the enemy.
    CTrapBaseObject* spring = PutTrap(1, 1, 145);
    spring->state = TRAP_SPRUNG;
    for (int i = 0; i < 10; ++i)
        MachineFrame();
    EXPECT_EQ(g_Field.enemyAiStep, AI_PICK);
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_AI);
    spring->state = TRAP_ARMED;
    MachineFrame();
    EXPECT_EQ(g_Field.enemyAiStep, AI_REACH);
}

// Asleep with 2 turns: the turn start leaves 1 and the unit sits the phase
// out (the phase start keeps it done); the next turn it wakes and acts.
TEST_F(EnemyPhase, AnEnemyAsleepForTwoTurnsSitsOnePhaseOut)
{
    CEnemyCharacter& u = Enemy(5, 5, Sword(8), 3, BHV_STAND);
    u.ailment = STATUS_SLEEP;
    u.ailmentTurns = 2;
    // The tick must come before the reset: the reset readies only units that are awake, so it has
    // to see the ailment as the tick leaves it.
    TickEnemyStatus();
    ResetEnemyActions();
    EXPECT_EQ(u.ailmentTurns, 1);
    EXPECT_EQ(u.actionState, ACTION_DONE);
    ASSERT_TRUE(RunWhile(BMS_ENEMY_AI));
    // One frame of AI_PICK is the whole phase, because the only enemy is already done.
    EXPECT_EQ(trace, (std::vector<StepRun>{{AI_PICK, 1}}));
    ResetEnemyActions();  // the phase end: still asleep
    EXPECT_EQ(u.actionState, ACTION_DONE);

    // This tick takes the last turn off and clears the ailment, so the reset that follows makes
    // the unit ready.
    TickEnemyStatus();
    ResetEnemyActions();
    EXPECT_EQ(u.ailment, STATUS_NONE);
    EXPECT_EQ(u.actionState, ACTION_READY);
    // The first run left the sub-state at the phase end and its AI_PICK in the trace. Both are put
    // back, so that trace[1] is the step after the new pick.
    g_BattleMap.subState = BMS_ENEMY_AI;
    trace.clear();
    ASSERT_TRUE(RunWhile(BMS_ENEMY_AI));
    EXPECT_EQ(trace[1].step, AI_REACH);
}

TEST_F(EnemyPhase, TurnStartTickReleasesHeldRosterUnitsWithFlagFifty)
{
    struct Case {
        int32_t rosterId;
        int32_t mode;
        int32_t flag;
        int32_t ailmentAfter;
        int32_t turnsAfter;
    };
    // 80 is released only outside the interrupt mode; 85 and 86 whatever it is.
    const Case cases[] = {{80, BHV_STAND, 1, STATUS_NONE, 0}, {80, BHV_STAND, 0, STATUS_SLEEP, 0},
                          {80, BHV_INTERRUPT, 1, STATUS_SLEEP, 5}, {85, BHV_INTERRUPT, 1, STATUS_NONE, 0},
                          {86, BHV_STAND, 0, STATUS_SLEEP, 0}, {12, BHV_STAND, 1, STATUS_SLEEP, 4}};
    for (const Case& c : cases) {
        ResetWorld();
        CEnemyCharacter& u = Enemy(5, 5, Sword(8), 2, c.mode);
        u.unitId = c.rosterId;
        // The unit is built with a move of 2, so a move of 6 after the release can only have come
        // from this last initial stat.
        u.initialStats[kInitialStatCount - 1] = 6;
        u.ailment = STATUS_SLEEP;
        u.ailmentTurns = 5;
        g_StageFlags[50] = c.flag;
        TickEnemyStatus();
        EXPECT_EQ(u.ailment, c.ailmentAfter) << c.rosterId << " mode " << c.mode;
        EXPECT_EQ(u.ailmentTurns, c.turnsAfter) << c.rosterId << " mode " << c.mode;
        if (c.ailmentAfter == STATUS_NONE) {
            EXPECT_EQ(u.effStats[STAT_MOVE], 6);
            EXPECT_EQ(u.actionState, ACTION_READY);
        }
    }
}

TEST_F(EnemyPhase, ALegHeldUnitAttacksFromItsCellButDoesNotMove)
{
    // This unit has its player on the next cell and can strike without walking. The other one's
    // player is two cells off, so it would need one step, which the hold denies.
    CEnemyCharacter& near = Enemy(5, 5, Sword(8), 4, BHV_AGGRESSIVE);
    near.trapHold = TRAP_HOLD_LEGHOLD;
    CEnemyCharacter& far = Enemy(12, 12, Sword(8), 4, BHV_AGGRESSIVE);
    far.trapHold = TRAP_HOLD_LEGHOLD;
    Hero(0, 6, 5, Bare(0, 60));
    Hero(1, 14, 12, Bare(0, 60));
    ASSERT_TRUE(RunWhile(BMS_ENEMY_AI));
    EXPECT_EQ(near.cellX, 5);
    EXPECT_EQ(far.cellX, 12);
    const std::vector<int32_t> steps = StepsOf();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), AI_FIGHT), 1);
    // Tells whose fight it was: player 0 is the neighbour of the first unit.
    EXPECT_EQ(g_BattleScene.playerUnit, 0);
}

TEST_F(EnemyPhase, ThePathKeepsTheFirstTwentyStepsOfALongMove)
{
    // Widens the map to 40 columns, so that column 27 lies on it.
    g_MapMaxX = 39;
    CEnemyCharacter& u = Enemy(2, 5, Sword(8), 30, BHV_AGGRESSIVE);
    g_Field.RebuildLayers();
    u.ComputeMoveRange();
    // Columns 2 to 27 are 25 steps, more than the path can hold, so the last ones are cut off. The
    // way is a straight row, which gives all the kept steps the same code.
    BuildAiPath(u, 27, 5, 30);
    EXPECT_EQ(g_MapCursor.stepsLeft, kCursorPathLength);
    for (int32_t code : g_MapCursor.path)
        EXPECT_EQ(code, 6);
    // A goal on the unit's own cell is valid and gives an empty path.
    BuildAiPath(u, 2, 5, 30);
    EXPECT_EQ(g_MapCursor.stepsLeft, 0);
    EXPECT_EQ(g_Field.aiStartX, 2);
}

// ---- The interrupt ----

TEST_F(EnemyPhase, AnInterruptingEnemyActsAfterItsThresholdAndThePlayerPhaseResumes)
{
    CEnemyCharacter& u = Enemy(5, 5, Sword(8), 3, BHV_INTERRUPT);
    u.aiParam = 2;
    Hero(0, 7, 5, Bare(0, 60));
    // The threshold counts player actions: with aiParam 2, one action is too few and the second
    // makes the interrupt due.
    g_PlayerActionCount = 1;
    EXPECT_FALSE(EnemyInterruptDue());
    g_PlayerActionCount = 2;
    ASSERT_TRUE(EnemyInterruptDue());
    g_BattleMap.subState = BMS_ENEMY_INTERRUPT;
    MachineFrame();
    // The count goes back to 0 as soon as the unit is picked, not when its turn is over, so a
    // further interrupt needs two new actions.
    EXPECT_EQ(g_PlayerActionCount, 0);
    EXPECT_EQ(g_Field.enemyAiStep, AI_REACH);
    ASSERT_TRUE(RunWhile(BMS_ENEMY_INTERRUPT));
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_GT(fightFrames, 0);
    EXPECT_EQ(u.cellX, 6);
    // Unlike a turn in the enemy phase, an interrupt leaves the unit ready instead of done, and
    // control returns to the player rather than to a phase end.
    EXPECT_EQ(u.actionState, ACTION_READY);
    EXPECT_EQ(g_PlayerActionCount, 0);
    EXPECT_FALSE(EnemyInterruptDue());
}

TEST_F(EnemyPhase, AThresholdBelowOneNeverInterrupts)
{
    // A bare comparison of count with threshold would let these through, since 0 actions already
    // meet a threshold of 0 or -3. The map is not reset in between, so the second pass has both
    // units on it.
    for (int32_t threshold : {0, -3}) {
        CEnemyCharacter& u = Enemy(5, 5, Sword(8), 3, BHV_INTERRUPT);
        u.aiParam = threshold;
        for (int32_t count : {0, 1, 5}) {
            g_PlayerActionCount = count;
            EXPECT_FALSE(EnemyInterruptDue()) << threshold << " at " << count;
        }
        // Even when the interrupt state is entered by force, a single frame hands control back
        // without picking anyone.
        g_BattleMap.subState = BMS_ENEMY_INTERRUPT;
        g_PlayerActionCount = 0;
        MachineFrame();
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
        EXPECT_EQ(g_Field.enemyAiStep, AI_PICK);
    }
}

TEST_F(EnemyPhase, AnInterruptingEnemyDoesNothingInTheEnemyPhase)
{
    CEnemyCharacter& u = Enemy(5, 5, Sword(8), 3, BHV_INTERRUPT);
    // The threshold is valid and the player stands next to the unit, so it is the mode alone that
    // keeps it from fighting in this phase.
    u.aiParam = 1;
    Hero(0, 6, 5, Bare());
    ASSERT_TRUE(RunWhile(BMS_ENEMY_AI));
    EXPECT_EQ(fightFrames, 0);
    EXPECT_EQ(u.actionState, ACTION_DONE);
}

TEST_F(EnemyPhase, ASleepingInterrupterCountsDownInsteadOfActing)
{
    CEnemyCharacter& u = Enemy(5, 5, Sword(8), 3, BHV_INTERRUPT);
    u.aiParam = 1;
    u.ailment = STATUS_SLEEP;
    // The interrupt itself takes off the last turn of sleep. The unit wakes but does not act, and
    // the count is spent, so it must wait for another player action.
    u.ailmentTurns = 1;
    g_PlayerActionCount = 1;
    g_BattleMap.subState = BMS_ENEMY_INTERRUPT;
    MachineFrame();
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(u.ailment, STATUS_NONE);
    EXPECT_EQ(g_PlayerActionCount, 0);
}

// ---- Battle talks and flags ----

TEST_F(EnemyPhase, TwoPreFightTalksPlayInTurnAndNeverAgain)
{
    CEnemyCharacter& u = Enemy(5, 5, Sword(8), 3, BHV_STAND);
    Hero(0, 6, 5, Bare(0, 60));
    // A talk row holds its slot, its kind, the partner's id and the talk to play. Kind 1 plays
    // before a fight.
    Row(u.fightTalks, 0, 1, 0, 11);
    Row(u.fightTalks, 1, 1, 4, 99);  // another partner
    Row(u.fightTalks, 2, 1, 0, 12);
    ASSERT_TRUE(RunWhile(BMS_ENEMY_AI));
    EXPECT_EQ(talks.talks, (std::vector<std::string>{"map 11 unit 0", "map 12 unit 0"}));
    const std::vector<int32_t> steps = StepsOf();
    const auto fight = std::find(steps.begin(), steps.end(), AI_FIGHT);
    // The machine returns to AI_PRE_TALK after a talk to look for another, so two talks give five
    // steps, and the third look finds nothing and lets the fight begin.
    EXPECT_EQ(std::vector<int32_t>(fight - 5, fight),
              (std::vector<int32_t>{AI_PRE_TALK, AI_PRE_TALK_RUN, AI_PRE_TALK, AI_PRE_TALK_RUN, AI_PRE_TALK}));
    // The same two units fight again, so silence in the second phase shows that played rows stay
    // used up.
    talks.talks.clear();
    ResetEnemyActions();
    g_BattleMap.subState = BMS_ENEMY_AI;
    ASSERT_TRUE(RunWhile(BMS_ENEMY_AI));
    EXPECT_TRUE(talks.talks.empty());
}

TEST_F(EnemyPhase, AfterTheFightTheFelledPlayerSpeaksFirstThenTheFlagsFire)
{
    CEnemyCharacter& u = Enemy(5, 5, Sword(8), 3, BHV_STAND);
    CPlayerCharacter& p = Hero(2, 6, 5, Bare());
    // Partner -1 stands for any partner. The player has been felled, so its kind 3 row plays and
    // its kind 2 row does not; the enemy, still standing, uses its own kind 2 row.
    Row(p.fightTalks, 0, 2, -1, 20);
    Row(p.fightTalks, 1, 3, -1, 30);
    Row(u.fightTalks, 0, 2, 2, 40);
    Row(u.fightFlags, 0, 2, 2, 150);  // no stage flag: never fires
    Row(u.fightFlags, 1, 2, 2, 7);
    Row(u.fightFlags, 2, 2, 2, 9);
    // The scene and the machine are set by hand as a finished fight would leave them, and the run
    // starts at AI_POST_TALK.
    g_BattleScene.leftSide = SIDE_ENEMY;
    g_BattleScene.rightSide = SIDE_PLAYER;
    g_BattleScene.enemyUnit = 0;
    g_BattleScene.playerUnit = 2;
    g_Field.enemyAiUnit = 0;
    g_Field.aiTarget = 2;
    p.defeated = 1;
    g_Field.enemyAiStep = AI_POST_TALK;
    ASSERT_TRUE(RunToStep(AI_PICK));
    EXPECT_EQ(talks.talks, (std::vector<std::string>{"map 30 unit -1", "map 40 unit 2"}));
    // The flags are also taken one at a time: two that fire give two AI_FLAGS_NEXT steps, and the
    // last AI_FLAGS finds none left.
    EXPECT_EQ(StepsOf(), (std::vector<int32_t>{AI_POST_TALK, AI_POST_TALK_RUN, AI_POST_TALK, AI_POST_TALK_RUN,
                                               AI_POST_TALK, AI_FLAGS, AI_FLAGS_NEXT, AI_FLAGS, AI_FLAGS_NEXT,
                                               AI_FLAGS}));
    EXPECT_EQ(g_StageFlags[7], 1);
    EXPECT_EQ(g_StageFlags[9], 1);
    // The row with 150 is passed over without being marked done, and it does not stop the rows
    // behind it.
    EXPECT_EQ(u.fightFlags.done[0], 0);
    EXPECT_EQ(u.actionState, ACTION_DONE);
}

TEST_F(EnemyPhase, AFightWithTheThirdFactionUsesItsOwnTalkKinds)
{
    CEnemyCharacter& u = Enemy(5, 5, Sword(8), 3, BHV_STAND);
    COtherCharacter& o = Other(6, 5, Bare(), 3, BHV_STAND);
    // Its partner of -1 would fit anyone, so only the kind keeps this row silent. Against the
    // third faction, kind 8 on the other unit plays before the fight and kind 6 on the enemy after
    // it.
    Row(u.fightTalks, 0, 1, -1, 10);  // only for player units
    Row(o.fightTalks, 0, 8, -1, 80);
    Row(u.fightTalks, 1, 6, -1, 60);
    g_BattleScene.leftSide = SIDE_ENEMY;
    // playerUnit serves as the index of the right-hand unit whatever its faction; rightSide tells
    // which list it belongs to.
    g_BattleScene.rightSide = SIDE_OTHER;
    g_BattleScene.enemyUnit = 0;
    g_BattleScene.playerUnit = 0;
    g_Field.aiTarget = 0;
    g_Field.enemyAiStep = AI_PRE_TALK;
    ASSERT_TRUE(RunToStep(AI_FIGHT));
    // Jumps over the fight, as only the talks on both sides of it matter here.
    g_Field.enemyAiStep = AI_POST_TALK;
    ASSERT_TRUE(RunToStep(AI_FLAGS));
    EXPECT_EQ(talks.talks, (std::vector<std::string>{"map 80 unit -1", "map 60 unit -1"}));
}

// ---- The third faction ----

TEST_F(EnemyPhase, AThirdFactionUnitAttacksAnEnemyStrikingFirstFromTheRight)
{
    Enemy(8, 5, Sword(4), 3, BHV_STAND);
    COtherCharacter& o = Other(5, 5, Sword(10), 3, BHV_AGGRESSIVE);
    // The same kind of row that speaks when an enemy attacks this unit. It stays silent here,
    // where the unit is the attacker.
    Row(o.fightTalks, 0, 8, -1, 80);
    g_BattleMap.subState = BMS_OTHER_AI;
    ResetOtherMachine();
    ASSERT_TRUE(RunToStep(6, true));
    EXPECT_EQ(g_BattleScene.leftSide, SIDE_ENEMY);
    EXPECT_EQ(g_BattleScene.rightSide, SIDE_OTHER);
    EXPECT_EQ(g_BattleScene.enemyUnit, 0);
    EXPECT_EQ(g_BattleScene.playerUnit, 0);
    // The enemy keeps the left side although it is the one attacked, so the striking order has to
    // be turned round: 1 lets the right side begin.
    EXPECT_EQ(g_BattleScene.firstStriker, 1);
    EXPECT_EQ(o.cellX, 7);
    ASSERT_TRUE(RunWhile(BMS_OTHER_AI));
    EXPECT_EQ(g_BattleMap.subState, BMS_OTHER_PHASE_END);
    EXPECT_GT(fightFrames, 0);
    EXPECT_TRUE(talks.talks.empty());
    EXPECT_EQ(o.actionState, ACTION_DONE);
}

TEST_F(EnemyPhase, AStandingThirdFactionUnitIsFinishedInItsDecisionFrame)
{
    Enemy(6, 5, Sword(4), 3, BHV_STAND);
    COtherCharacter& o = Other(5, 5, Sword(10), 3, BHV_STAND);
    g_BattleMap.subState = BMS_OTHER_AI;
    ResetOtherMachine();
    ASSERT_TRUE(RunWhile(BMS_OTHER_AI));
    // The decision takes one frame, without the pause the enemy machine makes, and no path or walk
    // follows. The last 0 is the pick that finds nobody left.
    EXPECT_EQ(trace, (std::vector<StepRun>{{0, 1}, {1, 1}, {2, 1}, {0, 1}}));
    EXPECT_EQ(o.actionState, ACTION_DONE);
    EXPECT_EQ(fightFrames, 0);
}

TEST_F(EnemyPhase, AThirdFactionHealerMendsItsComrade)
{
    Fighter staff = Sword(0, 0, 30, 2);
    staff.kind = ITEM_ENEMY_HEAL_STAFF;
    Other(5, 5, staff, 2, BHV_AGGRESSIVE);
    // Four cells away: a move of 2 to column 7 and a staff reach of 2 just cover it.
    Other(9, 5, Bare(0, 30), 2, BHV_STAND).hp = 12;
    g_BattleMap.subState = BMS_OTHER_AI;
    ResetOtherMachine();
    ASSERT_TRUE(RunToStep(6, true));
    EXPECT_EQ(g_BattleScene.leftSide, SIDE_OTHER);
    EXPECT_EQ(g_BattleScene.rightSide, SIDE_OTHER);
    // Both sides belong to the same faction, so the index shows who is mended: 1 is the wounded
    // comrade. The healer on the left goes first.
    EXPECT_EQ(g_BattleScene.playerUnit, 1);
    EXPECT_EQ(g_BattleScene.firstStriker, 0);
}

TEST_F(EnemyPhase, ThirdFactionTicksFallByOneACallAndSleepersSitOut)
{
    COtherCharacter& o = Other(5, 5, Bare(), 2, BHV_STAND);
    o.ailment = STATUS_SLEEP;
    o.ailmentTurns = 2;
    o.actionState = ACTION_DONE;
    // One call both counts down and settles the action state, so no separate reset is needed: 2
    // turns become 1 and the unit stays done, then 0 and it is ready.
    TickOtherUnitStatus();
    EXPECT_EQ(o.ailmentTurns, 1);
    EXPECT_EQ(o.actionState, ACTION_DONE);
    TickOtherUnitStatus();
    EXPECT_EQ(o.ailment, STATUS_NONE);
    EXPECT_EQ(o.actionState, ACTION_READY);
}

// ---- The thief's work ----

TEST_F(EnemyPhase, AThiefWorksOnTheEventItReached)
{
    struct Case {
        int32_t typeId;
        int32_t target;  // the event's serial, or one outside the list
        int32_t runState;
        uint8_t gone;
        int32_t spriteU;
        int32_t icons;
    };
    const Case cases[] = {
        {200, 0, EVENT_FINISHED, 0, 120, 0},  // chest: opened, contents left
        {202, 0, EVENT_FINISHED, 1, 0, 1},    // door
        {224, 0, EVENT_FINISHED, 1, 0, 1},    // house
        {209, 0, EVENT_IDLE, 1, 0, 1},        // food store: gone, run state kept
        {230, 0, EVENT_IDLE, 0, 0, 0},        // anything else: nothing
        {200, 9, EVENT_IDLE, 0, 0, 0},        // a serial outside the list
    };
    for (const Case& c : cases) {
        ResetWorld();
        // The effect ring must exist before the icons can be counted, and its capacity is the
        // divisor below.
        g_Field.AllocateEffects();
        CEnemyCharacter& u = Enemy(5, 5, Sword(8), 3, BHV_THIEF);
        CEventBaseObject* event = PutEvent(6, 5, c.typeId);
        // Starts from 0, so that 120 can only have been written by opening the chest.
        event->spriteU = 0;
        const int32_t cursor = g_Field.effectCursor;
        g_Field.enemyAiUnit = 0;
        g_Field.aiActionKind = AI_ACT_EVENT;
        g_Field.aiTarget = c.target;
        // Enters the machine at the step that works on the event, so one frame covers the whole
        // action.
        g_Field.enemyAiStep = AI_ACT;
        MachineFrame();
        EXPECT_EQ(event->runState, c.runState) << c.typeId;
        EXPECT_EQ(event->gone, c.gone) << c.typeId;
        EXPECT_EQ(event->spriteU, c.spriteU) << c.typeId;
        // The cursor runs round a ring, so the capacity is added before the remainder is taken: a
        // step from the last slot to slot 0 still counts as 1.
        EXPECT_EQ((g_Field.effectCursor - cursor + g_Field.effectCapacity) % g_Field.effectCapacity, c.icons)
            << c.typeId;
        // The turn ends in all the cases, even when the event is of no use or the serial matches
        // nothing.
        EXPECT_EQ(u.actionState, ACTION_DONE);
        EXPECT_EQ(g_Field.enemyAiStep, AI_PICK);
    }
}

TEST_F(EnemyPhase, AThirdFactionUnitSearchesOnlyWithinItsBaseMove)
{
    Enemy(10, 5, Sword(4), 3, BHV_STAND);
    COtherCharacter& o = Other(5, 5, Sword(10), 2, BHV_AGGRESSIVE);
    // The two values lead to different results: with 6 the unit could reach column 9 and fight the
    // enemy on column 10, with 2 it gets no further than column 7.
    o.effStats[STAT_MOVE] = 6;  // a bonus beyond the base move of 2
    g_BattleMap.subState = BMS_OTHER_AI;
    ResetOtherMachine();
    ASSERT_TRUE(RunWhile(BMS_OTHER_AI));
    // Out of range every cell scores -20 and the counter term alike: the
    // first candidate wins, the smallest column two moves away, not six.
    EXPECT_EQ(o.cellX, 3);
    EXPECT_EQ(o.cellY, 5);
    EXPECT_EQ(fightFrames, 0);
}

}  // namespace
