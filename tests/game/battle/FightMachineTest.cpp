// The fight's step machine with scripted rolls: the strike timings, the
// counter and second-attack rules, experience and level-up, the records
// written at the end, the strike sounds and effects, and the guards.
#include "tests/game/battle/FightWorld.h"

#include "game/battle/CMapCursor.h"
#include "game/battle/EnemyPhase.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using fighttest::Effects;
using fighttest::Fighter;
using fighttest::FightWorld;
using fighttest::Heard;
using fighttest::Rolls;
using fighttest::UnscriptedRolls;

// Plays whole fights frame by frame and checks what they leave behind in units, weapons, popups,
// effects and sounds. A test places two units, queues the random draws and calls Frame or RunFight
// while g_BattleScene.step moves on: 1 is the first strike, 2 the counter, 3 and 4 the second
// attack of the first striker or of the counter-striker, 6 the experience, 7 to 9 the level-up,
// and 0 the end. The queue, the logs and the scene are shared globals or fixture members, so tests
// that loop over cases reset the world for each case and clear the logs they count. Draws must be
// queued before the frame that takes them.
Fighter Armed(int32_t kind, int32_t power, int32_t speed = 0)
{
    Fighter f;
    f.kind = kind;
    f.power = power;
    f.speed = speed;
    f.hp = 40;
    f.maxHp = 40;
    return f;
}

// Replaces the queue instead of adding to it, so draws left from an earlier script cannot leak
// into the next strike.
void Script(std::initializer_list<int32_t> rolls) { Rolls().assign(rolls.begin(), rolls.end()); }

class Fight : public FightWorld {};

// ---- Timings ----

struct TimingCase {
    const char* name;
    int32_t gameSpeed;
    int32_t animation;
    bool cancelHeld;
    // Chooses both the side that holds the weapon and the side that strikes first.
    bool rightStrikes;
    // Frame numbers counted within the strike: the effect appears, the damage number appears, and
    // the step is left.
    int32_t hit, popup, end;
};

// With the animation off the popup comes with the hit moment, and the
// strike ends at t3.
const TimingCase kTimings[] = {
    {"normal speed", 0, 1, false, true, 12, 20, 70},
    {"fast", 1, 1, false, true, 5, 15, 50},
    {"animation off", 0, 0, false, true, 10, 10, 24},
    {"cancel held, right strike", 0, 1, true, true, 5, 10, 30},
    {"cancel held, left strike", 0, 1, true, false, 10, 18, 25},
    {"normal speed, left strike", 0, 1, false, false, 12, 20, 70},
};

// Holding cancel shortens a strike by a different amount for each side: the right ends at frame 30
// and the left at 25, while both end at 70 at normal speed. That is why the table has a row for
// each side.
TEST_F(Fight, StrikeTimingsByTheSettings)
{
    for (const TimingCase& c : kTimings) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        // The checks below expect exactly one effect and one popup, so entries from the previous
        // row have to go first.
        Effects().clear();
        popups.clear();
        g_BattleMap.gameSpeed = c.gameSpeed;
        g_BattleMap.battleAnimation = c.animation;
        g_BattleMap.expWindowMode = 2;
        // Written in both cases, so a button held in one row is released for the next.
        g_InputHold = c.cancelHeld ? INPUT_BUTTON2 : 0;
        // The striker hits for 4; the other side is unarmed and cannot answer.
        Fighter striker = Armed(c.rightStrikes ? ITEM_SWORD : ITEM_ENEMY_SWORD, 4);
        striker.hit = 50;
        if (c.rightStrikes)
            Meet(Fighter{}, striker, SIDE_ENEMY, 1);
        else
            Meet(striker, Fighter{}, SIDE_ENEMY, 0);
        // The first draw of 0 hits at a rate of 50, and the second draw of 100 avoids a critical,
        // so the damage stays at the weapon's 4.
        Script({0, 100});
        int32_t end = 0;
        // The bound stops a strike that never ends from hanging the test; end then stays 0 and the
        // comparison fails.
        for (int i = 0; i < 200 && !end; ++i) {
            Frame();
            // The step has already changed when this is seen, so the strike's final frame is taken
            // from lastFrame and not from the scene.
            if (g_BattleScene.step != 1)
                end = lastFrame;
        }
        ASSERT_EQ(Effects().size(), 1u);
        EXPECT_EQ(Effects()[0].frame, c.hit);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].frame, c.popup);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(g_BattleScene.step, 6);  // the player unit's experience
        EXPECT_EQ(popups[0].kind, FX_NUMBER);
        EXPECT_EQ(popups[0].value, 4.0f);
        // The sign follows the striker's side: negative when the right strikes, positive when the
        // left does.
        EXPECT_EQ(popups[0].param, c.rightStrikes ? -0.5f : 0.5f);
    }
}

// Separates the HP shown in the scene from the HP of the unit. The scene counts down over many
// frames, and the unit must end at the value the count arrives at.
TEST_F(Fight, ShownHpCountsByTwoWhileFarThenByOne)
{
    Fighter striker = Armed(ITEM_SWORD, 14);
    striker.hit = 50;
    Meet(Fighter{}, striker);
    Script({0, 100});
    std::vector<int32_t> shown;
    while (g_BattleScene.step == 1) {
        Frame();
        // Only these two phases are sampled; they take in the value before the count starts as
        // well as the count itself.
        if (g_BattleScene.strikePhase == 2 || g_BattleScene.strikePhase == 3)
            shown.push_back(g_BattleScene.left.hp);
    }
    // 30 down to 16: by 2 while more than 10 away, then by 1.
    std::vector<int32_t> counted;
    // The shown value can stand still for several frames, so repeats are dropped and only the
    // steps of the count are compared.
    for (int32_t v : shown)
        if (counted.empty() || counted.back() != v)
            counted.push_back(v);
    // The target is 16. At 30 and 28 the gap is 14 and 12, so the count drops by 2; at 26 the gap
    // is exactly 10 and the steps of 1 begin.
    EXPECT_EQ(counted, (std::vector<int32_t>{30, 28, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16}));
    EXPECT_EQ(g_Field.enemies[0]->hp, 16);
}

// ---- Counter and second attack ----

struct ExchangeCase {
    const char* name;
    Fighter left;
    Fighter right;
    // 1 lets the right side strike first, 0 the left.
    int32_t firstStriker;
    std::vector<int32_t> rolls;
    // The steps the fight passes through, in order. A missing 2 means no counter, and a 3 or 4
    // names who attacked twice.
    std::vector<int32_t> steps;
    int32_t leftHp;
    int32_t rightHp;
    // Uses spent during this fight only. A miss costs nothing, which is why the last row expects 0
    // for both sides.
    int32_t leftUsesSpent;
    int32_t rightUsesSpent;
};

// Every hit from this fighter takes 3 from an opponent without defence, so 37 and 34 in the table
// mean one and two hits on 40 HP. The uses are those still left out of 20.
Fighter Speedy(int32_t kind, int32_t speed, int32_t uses = 20)
{
    Fighter f = Armed(kind, 3, speed);
    f.hit = 50;
    f.uses = uses;
    return f;
}

// Rolls per strike at hit 50: the hit draw, then on a hit the critical draw.
const ExchangeCase kExchanges[] = {
    {"a speed lead of exactly 5 attacks twice", Speedy(ITEM_ENEMY_SWORD, 5), Speedy(ITEM_SWORD, 10), 1,
     {0, 100, 0, 100, 0, 100}, {1, 2, 3, 6}, 34, 37, 1, 2},
    {"a lead of 4 does not", Speedy(ITEM_ENEMY_SWORD, 6), Speedy(ITEM_SWORD, 10), 1, {0, 100, 0, 100},
     {1, 2, 6}, 37, 37, 1, 1},
    {"the counter-striker's own second attack", Speedy(ITEM_ENEMY_SWORD, 10), Speedy(ITEM_SWORD, 5), 1,
     {0, 100, 0, 100, 0, 100}, {1, 2, 4, 6}, 37, 34, 2, 1},
    {"an enemy weapon with 2 uses that hits first has no second attack", Speedy(ITEM_ENEMY_SWORD, 10, 2),
     Speedy(ITEM_SWORD, 5), 0, {0, 100, 0, 100}, {1, 2, 6}, 37, 37, 1, 1},
    {"after a miss it still has 2 and attacks again", Speedy(ITEM_ENEMY_SWORD, 10, 2), Speedy(ITEM_SWORD, 5), 0,
     {99, 0, 100, 0, 100}, {1, 2, 3, 6}, 37, 37, 1, 1},
    {"a player weapon with 2 uses left attacks twice", Speedy(ITEM_ENEMY_SWORD, 5), Speedy(ITEM_SWORD, 10, 2), 1,
     {0, 100, 0, 100, 0, 100}, {1, 2, 3, 6}, 34, 37, 1, 2},
    {"a defender without a use left does not counter", Speedy(ITEM_ENEMY_SWORD, 5, 0), Speedy(ITEM_SWORD, 5), 1,
     {0, 100}, {1, 6}, 37, 40, 0, 1},
    {"a defender out of reach does not counter", [] { Fighter f = Speedy(ITEM_ENEMY_SWORD, 5); f.rangeMin = 2;
                                                      // The reach is exactly 2, so this unit cannot answer
                                                      // an opponent on the next cell.
                                                      f.rangeMax = 2; return f; }(),
     Speedy(ITEM_SWORD, 5), 1, {0, 100}, {1, 6}, 37, 40, 0, 1},
    {"an enemy heal staff does not counter", Speedy(ITEM_ENEMY_HEAL_STAFF, 5), Speedy(ITEM_SWORD, 5), 1,
     {0, 100}, {1, 6}, 37, 40, 0, 1},
    {"a right player with a staff does not counter", Speedy(ITEM_ENEMY_SWORD, 5), Speedy(ITEM_HEAL_STAFF, 5), 0,
     {0, 100}, {1, 6}, 40, 37, 1, 0},
    {"a felling first strike: no counter, experience", [] { Fighter f = Speedy(ITEM_ENEMY_SWORD, 5); f.hp = 3;
                                                           // 3 HP equals the damage of one hit, so the first
                                                           // strike brings the unit to exactly 0.
                                                           return f; }(),
     Speedy(ITEM_SWORD, 10), 1, {0, 100}, {1, 6}, 0, 40, 0, 1},
    {"the right attacker felled by the counter ends the fight", Speedy(ITEM_ENEMY_SWORD, 5),
     [] { Fighter f = Speedy(ITEM_SWORD, 5); f.hp = 2; return f; }(), 1, {0, 100, 0, 100}, {1, 2}, 37, 0, 1, 1},
    {"a miss leaves the HP", Speedy(ITEM_ENEMY_SWORD, 5), Speedy(ITEM_SWORD, 5), 1, {51, 51}, {1, 2, 6}, 40, 40, 0,
     0},
};

// Checks the order of steps and the number of draws together. A strike too many would take an
// unscripted draw and a strike too few would leave one in the queue, so a row can fail even when
// its HP come out right.
TEST_F(Fight, CounterAndSecondAttackRules)
{
    for (const ExchangeCase& c : kExchanges) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        // Set to 0 for each row, because the check at the end of the row must count this fight's
        // draws alone.
        UnscriptedRolls() = 0;
        // Only the outcome matters here, and with the animation off a strike ends at frame 24
        // instead of 70.
        g_BattleMap.battleAnimation = 0;
        g_BattleMap.expWindowMode = 2;
        CBaseCharacter& foe = Meet(c.left, c.right, SIDE_ENEMY, c.firstStriker);
        Rolls().assign(c.rolls.begin(), c.rolls.end());
        EXPECT_EQ(RunFight(), c.steps);
        EXPECT_EQ(foe.hp, c.leftHp);
        EXPECT_EQ(Player(0).hp, c.rightHp);
        // A side without a weapon gives null, and its uses are then not compared.
        if (CBaseItem* w = EnemyWeapon()) {
            // The weapon starts with 20 - uses already spent. With 2 uses left it starts at 18, so
            // 19 after one hit counts as 1.
            EXPECT_EQ(w->usesSpent - (20 - c.left.uses), c.leftUsesSpent);
        }
        if (CBaseItem* w = PlayerWeapon()) {
            EXPECT_EQ(w->usesSpent - (20 - c.right.uses), c.rightUsesSpent);
        }
        EXPECT_EQ(UnscriptedRolls(), 0);
        EXPECT_TRUE(Rolls().empty());
    }
}

// A weapon with no use left drops to a reach of 0 to 0 in the scene once the first strike is over.
// An opponent on the next cell is then out of its reach.
TEST_F(Fight, DefenderWithoutUseShowsReachZero)
{
    Meet(Speedy(ITEM_ENEMY_SWORD, 5, 0), Speedy(ITEM_SWORD, 5));
    g_BattleMap.battleAnimation = 0;
    Script({0, 100});
    while (g_BattleScene.step == 1)
        Frame();
    EXPECT_EQ(g_BattleScene.left.rangeMin, 0);
    EXPECT_EQ(g_BattleScene.left.rangeMax, 0);
}

TEST_F(Fight, FelledEnemyIsDefeatedWithItsSound)
{
    Fighter weak = Speedy(ITEM_ENEMY_SWORD, 5);
    // One hit does 3 damage, so the enemy falls to the first strike and never counters.
    weak.hp = 3;
    CBaseCharacter& foe = Meet(weak, Speedy(ITEM_SWORD, 5));
    g_BattleMap.battleAnimation = 0;
    Script({0, 100});
    RunFight();
    EXPECT_EQ(foe.defeated, 1);
    // The strike has a sound of its own, so the defeat sound is looked for anywhere in the log.
    EXPECT_NE(std::find(Heard().begin(), Heard().end(), g_SeEnemydead), Heard().end());
    EXPECT_EQ(Player(0).winCount, 1);
    EXPECT_EQ(Player(0).damageDealt, 3);
    // Hit 2 + kill 3.
    EXPECT_EQ(Player(0).stageScore, 5);
}

TEST_F(Fight, CriticalDoublesAndShakes)
{
    Fighter striker = Speedy(ITEM_SWORD, 5);
    striker.crit = 50;
    striker.power = 6;
    CBaseCharacter& foe = Meet(Fighter{}, striker);
    // A draw of 49 against a critical rate of 50 makes the hit critical. Power 6 becomes 12, and
    // 30 HP fall to 18.
    Script({0, 49});
    while (g_BattleScene.step == 1)
        Frame();
    EXPECT_TRUE(g_BattleScene.critRolled || foe.hp == 18);
    EXPECT_EQ(foe.hp, 18);
    EXPECT_EQ(g_MapScroll.shakeFrames, 18);
    EXPECT_EQ(g_MapScroll.shakeMagnitude, 6.0f);
    ASSERT_EQ(popups.size(), 1u);
    // The popup shows the doubled damage, not the weapon's plain 6.
    EXPECT_EQ(popups[0].value, 12.0f);
}

// A draw hits when it is at most the rate, so 0 hits even at a rate of 0. From a rate of 60 a
// second draw is always taken, even when the first already hit: at 60, a first draw of 61 misses,
// then 30 lands and 31 does not. Below 60 a single draw decides, so 60 misses at a rate of 59.
TEST_F(Fight, SecondDrawFromAHitOfSixty)
{
    struct Case {
        int32_t hit;
        // Holds every draw the strike takes: one or two for the hit, then the critical draw if it
        // landed. The row fails if one is left over.
        std::vector<int32_t> rolls;
        bool hits;
    };
    const Case cases[] = {
        {60, {61, 30, 100}, true}, {60, {61, 31}, false}, {60, {60, 99, 100}, true}, {59, {60}, false},
        {100, {100, 100, 100}, true}, {0, {0, 100}, true}, {0, {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        UnscriptedRolls() = 0;
        Fighter striker = Speedy(ITEM_SWORD, 5);
        striker.hit = c.hit;
        CBaseCharacter& foe = Meet(Fighter{}, striker);
        // The waiting mode and the mode to change to are set up here, so the check at the end can
        // tell whether the strike woke the enemy.
        foe.aiMode = BHV_WAIT_HURT;
        foe.aiMode1 = BHV_HUNT;
        Rolls().assign(c.rolls.begin(), c.rolls.end());
        // One frame is enough, because all draws of a strike are taken in its first frame.
        Frame();
        EXPECT_EQ(g_BattleScene.struck, c.hits);
        EXPECT_TRUE(Rolls().empty());
        EXPECT_EQ(UnscriptedRolls(), 0);
        // The change of mode goes with the rate and not with the result. The strike at 60 that
        // misses still switches the enemy to hunting, while the hit at rate 0 leaves it waiting at
        // this point.
        EXPECT_EQ(foe.aiMode, c.hit >= 60 ? BHV_HUNT : BHV_WAIT_HURT);
    }
}

// ---- Experience and level-up ----

TEST_F(Fight, ExperienceWrapsAndLevelsUp)
{
    Fighter foe = Fighter{};
    foe.level = 7;
    // not used
    foe.hp = 90;
    foe.maxHp = 90;
    Fighter me = Armed(ITEM_SWORD, 5);
    me.level = 5;
    CPlayerCharacter& unit = Player(0);
    // Set before Meet so that the fight starts from 95, close enough to 100 for the gain to wrap.
    unit.exp = 95;
    unit.totalExp = 500;
    unit.stats[STAT_STR] = 8;
    unit.stats[STAT_LUCK] = 3;
    unit.stats[STAT_MAG] = 4;
    // With every growth at 50, a draw of 10 gains a point and a draw of 90 does not.
    for (int i = 0; i < kGrowthCount; ++i)
        unit.growth[i] = 50;
    g_BattleMap.battleAnimation = 0;
    g_BattleMap.expWindowMode = 0;
    // The counter is compared with its value before the fight, so the test does not depend on
    // where it started.
    const int32_t actions = g_PlayerActionCount;
    Meet(foe, me);
    Script({0, 100});
    while (g_BattleScene.step == 1)
        Frame();
    ASSERT_EQ(g_BattleScene.step, 6);

    std::vector<int32_t> shown;
    int expSounds = 0;
    // Drops the sounds of the strike, so that only those of the experience step are counted.
    Heard().clear();
    while (g_BattleScene.step == 6) {
        Frame();
        shown.push_back(g_BattleScene.right.exp);
    }
    for (int32_t h : Heard())
        expSounds += h == g_SeExp ? 1 : 0;
    // Equal levels give 20 for a damaging hit that does not kill; the foe's two levels above the
    // unit add 2.
    EXPECT_EQ(g_BattleScene.expGained, 22);
    // 95 .. 99, the wrap to 0, then up to 17.
    ASSERT_GE(shown.size(), 23u);
    EXPECT_EQ(std::vector<int32_t>(shown.begin(), shown.begin() + 23),
              (std::vector<int32_t>{96, 97, 98, 99, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                    17}));
    EXPECT_EQ(expSounds, 2);  // frames 8 and 16 of the count
    EXPECT_EQ(Heard().back(), g_SeLevelup);
    EXPECT_EQ(g_BattleScene.step, 7);
    // The running total takes the whole gain, 500 + 22, and does not wrap as the shown experience
    // does.
    EXPECT_EQ(unit.totalExp, 522);

    // The eight growth rolls: str, luck, res, speed and HP gain.
    Script({10, 90, 10, 90, 10, 90, 10, 10});
    // The first frame of the level-up takes all eight draws at once and raises the level in the
    // scene. The unit's own stats are checked only after the fight has ended.
    Frame();
    EXPECT_EQ(g_BattleScene.right.level, 6);
    EXPECT_EQ(std::vector<bool>(std::begin(g_BattleScene.growthHits), std::end(g_BattleScene.growthHits)),
              (std::vector<bool>{true, false, true, false, true, false, true, true}));
    // Starts at 1 because the frame that took the growth draws already belongs to the count.
    int frames = 1;
    while (g_BattleScene.step != 9 && frames < 500) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 60 + 60);
    // The first press only moves the display on to frame 150; it takes a second press to close it
    // and end the fight.
    g_InputTrigger = INPUT_BUTTON1;
    Frame();
    EXPECT_EQ(g_BattleScene.frame, 150);
    // A frame without the trigger separates the two presses.
    g_InputTrigger = 0;
    Frame();
    g_InputTrigger = INPUT_BUTTON1;
    Frame();
    g_InputTrigger = 0;
    EXPECT_EQ(g_BattleScene.step, 0);

    EXPECT_EQ(unit.level, 6);
    EXPECT_EQ(unit.exp, 17);
    EXPECT_EQ(unit.stats[STAT_STR], 9);
    EXPECT_EQ(unit.stats[STAT_MAG], 4);
    EXPECT_EQ(unit.stats[STAT_LUCK], 4);
    // The HP growth raises the maximum and the current HP together. The unarmed foe never hit
    // back, so both go from 40 to 41.
    EXPECT_EQ(unit.maxHp, 41);
    EXPECT_EQ(unit.hp, 41);
    EXPECT_EQ(unit.battleCount, 1);
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    // Ending the fight spends the unit's action exactly once, although the level-up took several
    // more steps.
    EXPECT_EQ(g_PlayerActionCount, actions + 1);
    EXPECT_EQ(g_BattleMap.subState, BMS_AFTER_FIGHT_TALK_CHECK);
}

struct ExpCase {
    const char* name;
    int32_t myLevel;
    int32_t foeLevel;
    bool damage;  // the strike does damage
    bool kill;
    int32_t exp;
};

const ExpCase kExpCases[] = {
    {"equal levels", 5, 5, true, false, 20},
    {"equal levels, a kill", 5, 5, true, true, 60},
    {"five levels above the foe", 10, 5, true, false, 5},
    {"five above, a kill", 10, 5, true, true, 15},
    {"no damage against a lower foe", 10, 3, false, false, 1},
    {"far above: at least 3", 20, 5, true, false, 3},
    {"far below: at most 99", 1, 30, true, true, 99},
};

// Strikes once per row and reads the gain. The level gap, the damage and the kill are the only
// things that differ, and the rows include both limits: 3 for a unit far above its foe and 99 for
// one far below.
TEST_F(Fight, ExperienceFormula)
{
    for (const ExpCase& c : kExpCases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        g_BattleMap.battleAnimation = 0;
        Fighter foe;
        foe.level = c.foeLevel;
        // The strike does 5 damage, so 3 HP makes it a kill and 90 HP leaves the foe standing.
        foe.hp = c.kill ? 3 : 90;
        // Power 0 still hits but does no damage, which leads to the gain of 1.
        Fighter me = Armed(ITEM_SWORD, c.damage ? 5 : 0);
        me.level = c.myLevel;
        Meet(foe, me);
        Script({0, 100});
        while (g_BattleScene.step == 1)
            Frame();
        // The loop stops on entering the experience step, and the gain is worked out in that
        // step's first frame.
        Frame();
        EXPECT_EQ(g_BattleScene.expGained, c.exp);
    }
}

TEST_F(Fight, LevelFortyGetsNothingAndLosesItsExperience)
{
    Fighter me = Armed(ITEM_SWORD, 5);
    me.level = 40;
    // Starts above 0 so that the loss of the experience can be seen; without it the final 0 would
    // prove nothing.
    Player(0).exp = 50;
    g_BattleMap.battleAnimation = 0;
    Meet(Fighter{}, me);
    Script({0, 100});
    RunFight();
    EXPECT_EQ(Player(0).exp, 0);
    EXPECT_EQ(Player(0).level, 40);
    EXPECT_EQ(Player(0).totalExp, 0);
}

// Mode 2 closes by itself at frame 161. Mode 1 waits until 221 unless the button is pressed, and
// mode 0 is tried with the button alone. The press comes at 171 in each case that uses it.
TEST_F(Fight, ExperienceWindowClosingByMode)
{
    struct Case {
        int32_t mode;
        uint16_t triggerAt171;
        int32_t lastFrame;  // the frame of step 6 that ends the fight
    };
    const Case cases[] = {{2, 0, 161}, {1, 0, 221}, {1, INPUT_BUTTON1, 171}, {0, INPUT_BUTTON1, 171}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        g_BattleMap.battleAnimation = 0;
        g_BattleMap.expWindowMode = c.mode;
        Meet(Fighter{}, Armed(ITEM_SWORD, 5));
        Script({0, 100});
        while (g_BattleScene.step == 1)
            Frame();
        int32_t ended = 0;
        for (int i = 0; i < 400 && g_BattleScene.step == 6; ++i) {
            // The trigger has to be set before the frame that reads it, so the test looks one
            // frame ahead. It is 0 at all other frames, so no earlier press can close the window.
            g_InputTrigger = g_BattleScene.frame + 1 == 171 ? c.triggerAt171 : 0;
            Frame();
            if (g_BattleScene.step == 0)
                ended = lastFrame;
        }
        // Released here so that the press does not carry over into the next case.
        g_InputTrigger = 0;
        EXPECT_EQ(ended, c.lastFrame);
    }
}

// ---- Sounds and effects by weapon kind ----

struct SoundCase {
    bool right;
    int32_t kind;
    // The item number refines the kind: on the right, kind 10 plays effect 11 for number 45 but 12
    // for 46 and 47.
    int32_t number;
    // A pointer to the global handle, so its value is read while the test runs and not when the
    // table is built.
    const int32_t* sound;  // null: none
    int32_t effect;        // -1: none
};

// The same kind can differ by side, so both sides need rows: kind 2 has a sound and an effect only
// on the right, and kind 22 only on the left.
const SoundCase kSoundCases[] = {
    {true, 1, 0, &g_SeSword1, 2},     {true, 2, 0, &g_SeSword1, 1},    {true, 3, 0, &g_SeHammer1, 5},
    {true, 4, 0, &g_SeTachi, 15},     {true, 5, 0, &g_SeSword1, 6},    {true, 6, 0, &g_SeLance, 7},
    {true, 7, 0, &g_SeArrow, 4},      {true, 8, 0, &g_SePachinko, 3},  {true, 9, 0, &g_SeFire, 10},
    {true, 10, 46, &g_SeIce, 12},     {true, 10, 47, &g_SeIce, 12},    {true, 10, 45, &g_SeIce, 11},
    {true, 16, 0, nullptr, -1},       {true, 22, 0, nullptr, -1},
    {false, 1, 0, &g_SeSword1, 2},    {false, 22, 0, &g_SeSword1, 2},  {false, 16, 0, &g_SeSword1, 1},
    {false, 16, 114, &g_SeThunder, 16}, {false, 17, 0, &g_SeArrow, 4}, {false, 18, 0, &g_SeThunder, 13},
    {false, 23, 0, &g_SeSword1, 7},   {false, 30, 0, &g_SeSword1, 7},  {false, 25, 0, &g_SeThunder, 13},
    {false, 26, 0, &g_SeSword1, 15},  {false, 27, 0, &g_SeSword1, 5},  {false, 29, 0, &g_SeSword1, 5},
    {false, 31, 0, &g_SeSword1, 3},   {false, 2, 0, nullptr, -1},      {false, 24, 0, nullptr, -1},
};

TEST_F(Fight, StrikeSoundAndEffectByWeaponKind)
{
    for (const SoundCase& c : kSoundCases) {
        // A miss must give the same sound and effect as a hit, so each row is played both ways.
        for (bool hit : {true, false}) {
            SCOPED_TRACE(std::string(c.right ? "right " : "left ") + std::to_string(c.kind) + "/" +
                         std::to_string(c.number) + (hit ? " hit" : " miss"));
            ResetWorld();
            g_Field.AllocateEffects();
            MakePlayers();
            Heard().clear();
            Effects().clear();
            Fighter striker = Speedy(c.kind, 1);
            striker.number = c.number;
            if (c.right)
                Meet(Fighter{}, striker, SIDE_ENEMY, 1);
            else
                Meet(striker, Fighter{}, SIDE_ENEMY, 0);
            Script({hit ? 0 : 99, 100});
            // 15 frames pass the hit moment at frame 12 but stop well before the strike ends at
            // 70, so no later step can add sounds or effects.
            for (int i = 0; i < 15; ++i)
                Frame();
            EXPECT_EQ(Heard(), c.sound ? std::vector<int32_t>{*c.sound} : std::vector<int32_t>{});
            if (c.effect < 0) {
                EXPECT_TRUE(Effects().empty());
                continue;
            }
            ASSERT_EQ(Effects().size(), 1u);
            // The effect belongs over the unit that is struck: the foe's cell when the right
            // strikes, the player's when the left does.
            const int32_t cellX = c.right ? kFoeX : kPlayerX;
            const int32_t cellY = c.right ? kFoeY : kPlayerY;
            EXPECT_EQ(Effects()[0].number, c.effect);
            EXPECT_EQ(Effects()[0].x, cellX * 60 + 210.0f);
            EXPECT_EQ(Effects()[0].y, cellY * 60 + 240.0f);
        }
    }
}

TEST_F(Fight, DreamMagicPlaysAtTheViewCentreWithoutSound)
{
    Fighter striker = Speedy(ITEM_ENEMY_MAGIC, 1);
    striker.number = 114;
    // A scrolled view is what tells this effect from the others. The expected 740 and 400 are the
    // scroll plus 640 and 360, with no part taken from either unit's cell.
    g_MapScroll.scrollX = 100.0f;
    g_MapScroll.scrollY = 40.0f;
    Meet(striker, Fighter{}, SIDE_ENEMY, 0);
    Script({0, 100});
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_TRUE(Heard().empty());
    ASSERT_EQ(Effects().size(), 1u);
    EXPECT_EQ(Effects()[0].number, 17);
    EXPECT_EQ(Effects()[0].x, 740.0f);
    EXPECT_EQ(Effects()[0].y, 400.0f);
}

// ---- Guards and mended faults ----

TEST_F(Fight, EnemyCountersPlayersAttackEvenWithoutAnAiTarget)
{
    // The enemy has no AI target, but this is the player's attack, so the counter must not depend
    // on one.
    g_Field.aiTarget = -1;
    g_BattleMap.battleAnimation = 0;
    Meet(Speedy(ITEM_ENEMY_SWORD, 5), Speedy(ITEM_SWORD, 5));
    // The player's 51 misses at a rate of 50. The remaining two draws are the enemy's hit and its
    // critical, which takes the player from 40 to 37.
    Script({51, 0, 100});
    EXPECT_EQ(RunFight(), (std::vector<int32_t>{1, 2, 6}));
    EXPECT_EQ(Player(0).hp, 37);
}

TEST_F(Fight, EnemyPhaseFightWithoutAnAiTargetDoesNotStrike)
{
    // Both states in which the enemy machine runs the fight must behave alike.
    for (int32_t state : {BMS_ENEMY_AI, BMS_ENEMY_INTERRUPT}) {
        SCOPED_TRACE(state);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        g_Field.aiTarget = -1;
        g_BattleMap.subState = state;
        g_BattleMap.battleAnimation = 0;
        g_BattleMap.expWindowMode = 2;
        Meet(Speedy(ITEM_ENEMY_SWORD, 5), Speedy(ITEM_SWORD, 5), SIDE_ENEMY, 0);
        Script({51, 51});
        RunFight();
        EXPECT_EQ(Player(0).hp, 40);
        // Even without a strike the enemy machine is sent on to step 9, so its turn does not hang
        // on this unit.
        EXPECT_EQ(g_Field.enemyAiStep, 9);
        EXPECT_EQ(Player(0).battleCount, 1);
        // Being attacked counts as a battle but does not use up the player's own action.
        EXPECT_EQ(Player(0).actionState, ACTION_READY);
    }
}

TEST_F(Fight, UnarmedLeftMakesNoStrikeAndIsCountered)
{
    g_BattleMap.battleAnimation = 0;
    g_BattleMap.subState = BMS_ENEMY_AI;
    CBaseCharacter& foe = Meet(Fighter{}, Armed(ITEM_SWORD, 3), SIDE_ENEMY, 0);
    // Step 1 is still passed through but takes no draw, so both of these go to the counter. Its 3
    // damage leaves the foe 27 of 30.
    Script({0, 100});
    EXPECT_EQ(RunFight(), (std::vector<int32_t>{1, 2, 6}));
    EXPECT_EQ(foe.hp, 27);
    EXPECT_EQ(Player(0).hp, 40);
    // The single effect is that of the counter; the unarmed side shows none.
    EXPECT_TRUE(Effects().size() == 1u);
}

TEST_F(Fight, ThirdFactionOnTheRightGetsNoExperienceWhenTheFoeCannotAnswer)
{
    // A third-faction unit strikes first on the right; the enemy's weapon is
    // spent, so it cannot counter.
    g_BattleMap.battleAnimation = 0;
    g_BattleMap.subState = BMS_OTHER_AI;
    COtherCharacter* other = PutOther(kPlayerX, kPlayerY, 0);
    Apply(*other, SIDE_OTHER, Speedy(ITEM_ENEMY_SWORD, 5));
    CEnemyCharacter* enemy = PutEnemy(kFoeX, kFoeY);
    // With 0 uses left the enemy cannot counter, so the fight has to end straight after the first
    // strike.
    Apply(*enemy, SIDE_ENEMY, Speedy(ITEM_ENEMY_SWORD, 5, 0));
    g_BattleScene.StartFight(SIDE_ENEMY, 0, SIDE_OTHER, 0, 1, 1);
    Script({0, 100});
    // No player unit takes part, so step 6 is skipped and the machine of the third faction, not
    // the enemy's, is sent on.
    EXPECT_EQ(RunFight(), (std::vector<int32_t>{1}));
    EXPECT_EQ(g_Field.otherAiStep, 9);
    EXPECT_EQ(g_BattleScene.expGained, 0);
    EXPECT_EQ(enemy->hp, 37);
}

TEST_F(Fight, IndexesOutsideTheListsEndAtOnceWithoutWriting)
{
    // Covers a negative index, one past the single enemy placed here and one far outside the list.
    for (int32_t bad : {-1, 3, 9999}) {
        SCOPED_TRACE(bad);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        g_BattleMap.subState = BMS_FIGHT;
        Meet(Speedy(ITEM_ENEMY_SWORD, 5), Speedy(ITEM_SWORD, 5));
        // Changed after Meet, so the fight is already running when its index goes bad.
        g_BattleScene.enemyUnit = bad;
        Frame();
        EXPECT_EQ(g_BattleScene.step, 0);
        EXPECT_EQ(g_BattleMap.subState, BMS_AFTER_FIGHT_TALK_CHECK);
        // The fight ends without counting a battle or spending the action, though it still hands
        // over to the talk check as a finished one does.
        EXPECT_EQ(Player(0).battleCount, 0);
        EXPECT_EQ(Player(0).actionState, ACTION_READY);
        // Nothing was scripted, so any draw at all would be counted here.
        EXPECT_EQ(UnscriptedRolls(), 0);
    }
}

// ---- Staves and ribbons ----

TEST_F(Fight, HealStaffCountsUpAndWritesTheTarget)
{
    g_BattleMap.gameSpeed = 1;  // use 12, count 20, end 70
    CPlayerCharacter& ally = PutPlayer(1, kFoeX, kFoeY);
    Fighter hurt;
    hurt.hp = 10;
    hurt.maxHp = 30;
    Apply(ally, SIDE_PLAYER, hurt);
    Fighter healer = Armed(ITEM_HEAL_STAFF, 10);
    healer.mag = 5;
    Apply(PutPlayer(0, kPlayerX, kPlayerY), SIDE_PLAYER, healer);
    // Both sides are player units: the hurt ally stands on the left as the target, and the healer
    // acts first on the right.
    g_BattleScene.StartFight(SIDE_PLAYER, 1, SIDE_PLAYER, 0, 1, 1);
    EXPECT_EQ(g_BattleScene.healPreview, 25);
    std::vector<int32_t> steps;
    int32_t useFrame = 0;
    for (int i = 0; i < 200 && g_BattleScene.step == 1; ++i) {
        Frame();
        // Keeps the frame of the first effect only; later frames leave it alone.
        if (!Effects().empty() && !useFrame)
            useFrame = Effects()[0].frame;
    }
    EXPECT_EQ(useFrame, 12);
    EXPECT_EQ(Effects()[0].number, 0);
    EXPECT_EQ(Heard()[0], g_SeHeal);
    EXPECT_EQ(ally.hp, 25);
    EXPECT_EQ(g_BattleScene.step, 6);
    EXPECT_TRUE(g_BattleScene.hitLanded);
    // Healed HP are recorded as damage dealt: 10 + 5 = 15. The heal also costs one use.
    EXPECT_EQ(Player(0).damageDealt, 15);
    EXPECT_EQ(PlayerWeapon()->usesSpent, 1);
}

TEST_F(Fight, ReActionStaffReadiesAndCures)
{
    CPlayerCharacter& ally = PutPlayer(1, kFoeX, kFoeY);
    Fighter a;
    a.hp = 50;  // above its maximum: clamped
    a.maxHp = 30;
    Apply(ally, SIDE_PLAYER, a);
    // The ally is spent and poisoned first, so that readiness and the cure are real changes.
    ally.actionState = ACTION_DONE;
    ally.ailment = STATUS_POISON;
    ally.ailmentTurns = 4;
    Fighter healer = Armed(ITEM_HEAL_STAFF, 10);
    healer.number = 70;
    Apply(PutPlayer(0, kPlayerX, kPlayerY), SIDE_PLAYER, healer);
    g_BattleScene.StartFight(SIDE_PLAYER, 1, SIDE_PLAYER, 0, 1, 1);
    while (g_BattleScene.step == 1)
        Frame();
    EXPECT_EQ(ally.actionState, ACTION_READY);
    EXPECT_EQ(ally.ailment, STATUS_NONE);
    EXPECT_EQ(ally.ailmentTurns, 0);
    EXPECT_EQ(ally.hp, 30);
    // Clamping 50 HP down to 30 must count as no healing, not as a negative amount.
    EXPECT_EQ(Player(0).damageDealt, 0);
}

// The item number picks the result: 35 puts to sleep, and 37, 38 and 39 each drain 3 from one
// stat. Item 36 lands with a draw of 0 but changes nothing, so it gives neither news nor score.
TEST_F(Fight, StatusStaffRightByItem)
{
    struct Case {
        int32_t item;
        int32_t roll;
        int32_t ailment;
        int32_t strDrain;
        int32_t defDrain;
        int32_t magDrain;
        bool news;
    };
    const Case cases[] = {
        {35, 50, STATUS_SLEEP, 0, 0, 0, true}, {37, 50, STATUS_NONE, 3, 0, 0, true},
        {38, 50, STATUS_NONE, 0, 3, 0, true},  {39, 50, STATUS_NONE, 0, 0, 3, true},
        {35, 51, STATUS_NONE, 0, 0, 0, false}, {36, 0, STATUS_NONE, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        popups.clear();
        Heard().clear();
        Fighter user = Speedy(ITEM_STATUS_STAFF, 1);
        user.number = c.item;
        user.mag = 10;
        Fighter target;
        target.res = 10;  // hit 50
        CBaseCharacter& foe = Meet(target, user);
        // One draw is enough, since a status staff makes no critical draw. At a rate of 50, a draw
        // of 50 lands and 51 misses.
        Script({c.roll});
        while (g_BattleScene.step == 1)
            Frame();
        EXPECT_EQ(foe.ailment, c.ailment);
        EXPECT_EQ(foe.drain[STAT_STR], c.strDrain);
        EXPECT_EQ(foe.drain[STAT_DEF], c.defDrain);
        EXPECT_EQ(foe.drain[STAT_MAG], c.magDrain);
        // The sound plays even when the staff misses.
        EXPECT_EQ(Heard(), std::vector<int32_t>{g_SeBadstatus});
        const bool miss = c.roll > 50;
        ASSERT_EQ(popups.size(), (c.news || miss) ? 1u : 0u);
        if (!popups.empty()) {
            EXPECT_EQ(popups[0].kind, miss ? FX_MISS : FX_NEWS_PLAYER);
        }
        EXPECT_EQ(Player(0).stageScore, c.news ? 1 : 0);
        // The user goes on to the experience step whatever came of the staff.
        EXPECT_EQ(g_BattleScene.step, 6);
    }
}

TEST_F(Fight, EnemyStatusStaffPutsThePlayerToSleep)
{
    g_BattleMap.subState = BMS_ENEMY_AI;
    Fighter user = Speedy(ITEM_ENEMY_STATUS_STAFF, 1);
    user.number = 56;
    Meet(user, Fighter{}, SIDE_ENEMY, 0);
    Script({0});
    RunFight();
    EXPECT_EQ(Player(0).ailment, STATUS_SLEEP);
    // The sleep is stored with a length of 2 turns, and the news popup is the enemy kind because
    // the enemy used the staff.
    EXPECT_EQ(Player(0).ailmentTurns, 2);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].kind, FX_NEWS_ENEMY);
    EXPECT_EQ(popups[0].value, 1001.0f);
    EXPECT_EQ(g_Field.enemyAiStep, 9);
}

TEST_F(Fight, RibbonsByItem)
{
    struct Case {
        int32_t item;
        int32_t effect;
        // The index of the stat that gains 3; -1 stands for the ribbon that readies the ally
        // instead.
        int32_t stat;  // -1: acts again
    };
    const Case cases[] = {{60, 8, -1}, {61, 9, STAT_STR}, {62, 9, STAT_DEF}, {63, 9, STAT_RES}, {64, 9, STAT_SPEED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        Effects().clear();
        Heard().clear();
        CPlayerCharacter& ally = PutPlayer(1, kFoeX, kFoeY);
        Apply(ally, SIDE_PLAYER, Fighter{});
        // The ally starts with its action spent and no undo. The first ribbon must restore both,
        // and the others must leave the action spent.
        ally.actionState = ACTION_DONE;
        ally.canUndoMove = 0;
        Fighter dancer = Speedy(ITEM_RIBBON, 1);
        dancer.number = c.item;
        Apply(PutPlayer(0, kPlayerX, kPlayerY), SIDE_PLAYER, dancer);
        g_BattleScene.StartFight(SIDE_PLAYER, 1, SIDE_PLAYER, 0, 1, 1);
        while (g_BattleScene.step == 1)
            Frame();
        ASSERT_EQ(Effects().size(), 1u);
        EXPECT_EQ(Effects()[0].number, c.effect);
        EXPECT_EQ(Heard(), std::vector<int32_t>{g_SeDance});
        if (c.stat < 0) {
            EXPECT_EQ(ally.actionState, ACTION_READY);
            EXPECT_EQ(ally.canUndoMove, 1);
        } else {
            EXPECT_EQ(ally.danceBoost[c.stat], 3);
            EXPECT_EQ(ally.actionState, ACTION_DONE);
        }
        EXPECT_EQ(Player(0).stageScore, 1);
    }
}

TEST_F(Fight, EnemyHealsAnEnemy)
{
    g_BattleMap.subState = BMS_ENEMY_AI;
    Fighter healer = Armed(ITEM_ENEMY_HEAL_STAFF, 5);
    healer.mag = 3;
    healer.attack = 8;
    CEnemyCharacter* a = PutEnemy(kFoeX, kFoeY);
    Apply(*a, SIDE_ENEMY, healer);
    CEnemyCharacter* b = PutEnemy(kPlayerX, kPlayerY);
    Fighter hurt;
    hurt.hp = 5;
    hurt.maxHp = 30;
    Apply(*b, SIDE_ENEMY, hurt);
    // Both units are enemies: number 0 heals from the left and acts first, number 1 is the target
    // on the right.
    g_BattleScene.StartFight(SIDE_ENEMY, 0, SIDE_ENEMY, 1, 0, 1);
    RunFight();
    // The heal is 8, which takes the target from 5 to 13.
    EXPECT_EQ(b->hp, 13);
    EXPECT_EQ(g_Field.enemyAiStep, 9);
}

}  // namespace

namespace {

class FightRecords : public fighttest::FightWorld {};

// Leaves speed at its default for both units, so neither has a lead and no second attack disturbs
// the records.
Fighter Blade(int32_t kind, int32_t power)
{
    Fighter f;
    f.kind = kind;
    f.power = power;
    f.hp = 40;
    f.maxHp = 40;
    return f;
}

// An enemy fells the player unit that it attacked: the loss is counted once,
// the unit leaves the map and the enemy machine goes on to its step 9.
TEST_F(FightRecords, PlayerFelledInTheEnemyPhase)
{
    g_BattleMap.subState = BMS_ENEMY_AI;
    g_BattleMap.battleAnimation = 0;
    Fighter weak = Blade(ITEM_SWORD, 1);
    // 4 HP against a strike of 9 means that the first hit fells the unit.
    weak.hp = 4;
    Meet(Blade(ITEM_ENEMY_SWORD, 9), weak, SIDE_ENEMY, 0);
    Script({0, 100});
    // A felled player neither counters nor enters the experience step, so step 1 stands alone.
    EXPECT_EQ(RunFight(), (std::vector<int32_t>{1}));
    const CPlayerCharacter& unit = Player(0);
    EXPECT_EQ(unit.hp, 0);
    EXPECT_EQ(unit.defeated, 1);
    EXPECT_EQ(unit.lossCount, 1);
    // The full strike of 9 is recorded, although the unit had only 4 HP to lose.
    EXPECT_EQ(unit.damageTaken, 9);
    EXPECT_EQ(unit.mapPresence, PRESENCE_OFF_MAP);
    EXPECT_EQ(g_Field.enemyAiStep, 9);
    EXPECT_FALSE(g_BattleScene.hitLanded);
}

// A player attacked in the enemy phase that cannot answer still gets its
// experience step, with the formula of a unit that did no damage.
TEST_F(FightRecords, AttackedPlayerGainsExperienceWithoutAnswering)
{
    g_BattleMap.subState = BMS_ENEMY_AI;
    g_BattleMap.battleAnimation = 0;
    Fighter foe = Blade(ITEM_ENEMY_SWORD, 2);
    foe.level = 6;
    // Without a weapon the unit cannot counter, which leaves step 2 out of the list below.
    Fighter me;
    me.level = 4;
    Meet(foe, me, SIDE_ENEMY, 0);
    Script({0, 100});
    EXPECT_EQ(RunFight(), (std::vector<int32_t>{1, 6}));
    EXPECT_EQ(g_BattleScene.expGained, 5);  // 6 - 4 + 3
    EXPECT_EQ(Player(0).exp, 5);
    EXPECT_EQ(Player(0).battleCount, 1);
    EXPECT_EQ(g_Field.enemyAiStep, 9);
}

// Unit 0 ending its own attack reveals the hidden traps around it.
TEST_F(FightRecords, UnitZeroRevealsNearbyTrapsWhenItsActionEnds)
{
    g_BattleMap.battleAnimation = 0;
    // The two traps stand 2 and 3 cells away in the same row, so they mark both sides of the
    // limit: the first is revealed and the second stays hidden.
    CTrapBaseObject* near = PutTrap(kPlayerX + 2, kPlayerY);
    CTrapBaseObject* far = PutTrap(kPlayerX + 3, kPlayerY);
    near->visible = 0;
    far->visible = 0;
    // The traps were placed by hand, so the map layers are rebuilt to include them before the
    // fight starts.
    g_Field.RebuildLayers();
    Meet(Fighter{}, Blade(ITEM_SWORD, 1));
    Script({0, 100});
    RunFight();
    EXPECT_EQ(near->visible, 1);
    EXPECT_EQ(far->visible, 0);
    EXPECT_EQ(Player(0).actionState, ACTION_DONE);
}

TEST_F(FightRecords, StageStartResetsTheFight)
{
    Meet(Blade(ITEM_ENEMY_SWORD, 2), Blade(ITEM_SWORD, 2));
    // A leftover value from a finished fight, so that the reset has something to clear besides
    // what Meet filled in.
    g_BattleScene.expGained = 7;
    g_BattleScene.ResetForStage();
    EXPECT_EQ(g_BattleScene.step, 0);
    EXPECT_EQ(g_BattleScene.distance, 99);
    // -1 is the value of an unarmed side, so no weapon of the previous stage stays selected.
    EXPECT_EQ(g_BattleScene.left.weapon, -1);
    EXPECT_EQ(g_BattleScene.right.weapon, -1);
    EXPECT_EQ(g_BattleScene.expGained, 0);
    EXPECT_EQ(g_BattleScene.enemyUnit, 0);
    EXPECT_FALSE(g_BattleScene.rightDoubles);
}

}  // namespace
