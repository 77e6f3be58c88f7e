// What every trap shares (the kinds' values through the factories, the
// experience rule, the trap step of the battle map) and the traps that act
// on the unit standing on them, driven frame by frame.
#include "TrapTestWorld.h"

#include "game/field/FieldEffectDraw.h"

namespace {

// Places traps in the global g_Field, puts units on their cells and checks what the traps do to
// them. Most cases advance with Frame, which rebuilds the layers from the units and then runs
// UpdateTraps, so a SetCell or a defeated flag shows its effect with the next Frame. Results are
// read back from the trap, the unit and the active field effects. This state is global, so a case
// relies on SetUp for a new field with player 0 as the level 10 lead, who receives the experience.
class Traps : public TrapTestWorld {};

TEST_F(Traps, FactoriesMakeEachKindWithItsValues)
{
    struct Case {
        int32_t type;
        bool stage;
        int32_t placedSide;
        int32_t placedCount;
        int32_t hook;
    };
    const Case cases[] = {
        {140, true, 0, 5, 0},  {141, true, 0, 2, 0}, {142, true, 0, 3, 0},  {143, true, 0, 3, 0},
        {144, true, 0, 3, 2},  {145, true, 0, 2, 0}, {146, true, 3, 2, 0},  {147, true, 0, 3, 0},
        {148, true, 0, 2, 0},  {149, true, 0, 2, 0}, {150, false, 0, 2, 0}, {151, false, 0, 3, 2},
        {152, false, 0, 2, 0}, {153, false, 0, 5, 0}, {154, false, 1, 2, 0},
    };
    for (const Case& c : cases) {
        CTrapBaseObject* placed = g_Field.PlaceTrap(4, 5, c.type, 0);
        ASSERT_NE(placed, nullptr) << c.type;
        // Type 149 is looked up under 141: the trap must carry the name of row 141 while its type
        // field stays 149.
        const TrapKindRow* row = FindTrapKind(c.type == 149 ? 141 : c.type);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(placed->type, c.type);
        EXPECT_EQ(placed->name, row->name) << c.type;
        EXPECT_EQ(placed->targetSide, c.placedSide) << c.type;
        EXPECT_EQ(placed->turnsLeft, c.placedCount) << c.type;
        EXPECT_EQ(placed->hook, c.hook) << c.type;
        EXPECT_EQ(placed->visible, 1);
        EXPECT_EQ(placed->serial, static_cast<int32_t>(g_Field.traps.size()) - 1);

        CObjectChip p;
        p.typeId = c.type;
        p.x = 2;
        p.y = 3;
        // Types 150 to 154 must give null here. A stage trap that is made aims at the players,
        // whatever side its placed twin has.
        CTrapBaseObject* staged = g_Field.CreateStageTrap(p);
        EXPECT_EQ(staged != nullptr, c.stage) << c.type;
        if (staged) {
            EXPECT_EQ(staged->targetSide, TRAP_TARGETS_PLAYERS);
            // Hidden unless the kind shows itself (the arrow).
            EXPECT_EQ(staged->visible, c.type == 144 ? 1 : 0) << c.type;
        }
    }
    EXPECT_EQ(g_Field.PlaceTrap(1, 1, 155, 0), nullptr);
}

TEST_F(Traps, LeadExperienceFollowsTheLevelDifference)
{
    struct Case {
        int32_t lead, victim, exp;
    };
    // An equal level gives 20. A higher victim adds 1 per level (14 against 10 gives 24), a lower
    // one takes off 3 per level (9 gives 17), and the result never drops below 3: level 3 would
    // give 20 - 21.
    for (const Case& c : {Case{10, 10, 20}, Case{10, 14, 24}, Case{10, 3, 3}, Case{10, 9, 17}, Case{1, 99, 99 + 20 - 1}})
        EXPECT_EQ(TrapExpFor(c.lead, c.victim), c.exp) << c.lead << "/" << c.victim;
    // This difference does not fit in 32 bits. Wrapped around it would be 1 and give 21, so the
    // expected 3 needs wider or clamped arithmetic.
    EXPECT_EQ(TrapExpFor(INT32_MAX, INT32_MIN), 3);

    Player(0).level = 10;
    Player(0).exp = 90;
    // A level 14 victim is worth 24 to the level 10 lead; 90 + 24 would be 114, so the total stops
    // at 99.
    AwardTrapExp(14);
    EXPECT_EQ(Player(0).exp, 99);  // capped
    EXPECT_EQ(Count(FX_PICKUP_NOTE, 4.0f), 1);
}

// A trap that counts its calls and, once, places another of its kind.
struct SpawningTrap : CTrapBaseObject {
    static int calls;
    bool spawn = false;
    void Update() override
    {
        ++calls;
        if (spawn) {
            // Cleared before the append, so this trap places one more and not one per frame. The
            // new trap starts with spawn false, which ends the chain.
            spawn = false;
            g_Field.AppendPlacedTrap(std::make_unique<SpawningTrap>(), 1, 1, 142, 0);
        }
    }
};
int SpawningTrap::calls = 0;

TEST_F(Traps, TrapStepSkipsRemovedAndTurnEndTrapsAndRunsAppendedOnes)
{
    SpawningTrap::calls = 0;
    auto first = std::make_unique<SpawningTrap>();
    first->spawn = true;
    g_Field.AppendPlacedTrap(std::move(first), 1, 1, 142, 0);
    g_Field.AppendPlacedTrap(std::make_unique<SpawningTrap>(), 2, 1, 142, 0)->removed = 1;
    g_Field.AppendPlacedTrap(std::make_unique<SpawningTrap>(), 3, 1, 142, 0)->hook = kTrapHookTurnEnd;
    Frame();
    EXPECT_EQ(g_Field.traps.size(), 4u);
    EXPECT_EQ(SpawningTrap::calls, 2);  // the first and the one it placed
}

TEST_F(Traps, LegHoldLatchesUnderAFlyerAndHoldsFiveTurns)
{
    CTrapBaseObject* trap = Trap(140, 5, 5, TRAP_TARGETS_ENEMIES);
    CEnemyCharacter& flyer = Enemy(5, 5);
    flyer.flying = 1;
    CEnemyCharacter& walker = Enemy(8, 8);
    Frame();
    // A flyer does not spring the trap, yet its visit sets stoodOn. The latch clears in a frame
    // that finds the cell empty.
    EXPECT_EQ(trap->state, TRAP_ARMED);
    EXPECT_EQ(trap->stoodOn, 1);
    EXPECT_EQ(flyer.trapHold, TRAP_HOLD_FREE);

    // The walker takes the cell the very next frame: the latch keeps it free.
    flyer.SetCell(6, 6);
    walker.SetCell(5, 5);
    Frame();
    EXPECT_EQ(trap->state, TRAP_ARMED);
    EXPECT_EQ(walker.trapHold, TRAP_HOLD_FREE);

    walker.SetCell(4, 4);
    Frame();
    EXPECT_EQ(trap->stoodOn, 0);
    walker.SetCell(5, 5);
    Frame();
    EXPECT_EQ(trap->state, TRAP_SPRUNG);
    EXPECT_EQ(walker.trapHold, TRAP_HOLD_LEGHOLD);
    ASSERT_EQ(Count(FX_NEWS_PLAYER, 140.0f), 1);
    EXPECT_STREQ(FieldEffectTextOf(FX_NEWS_PLAYER, 140), "トラバサミが発動！");
    EXPECT_EQ(Player(0).exp, 5);  // lead level 10, victim 5: 20 + 3 x (5 - 10)

    // Five turn starts later the enemy is free and the trap gone.
    for (int turn = 1; turn <= 5; ++turn) {
        // One pass enters BMS_ENEMY_AI once and stays there for two frames, and must take one turn
        // off the count of 5. If the second frame counted as well, the trap would be gone in the
        // third pass.
        g_BattleMap.subState = 0;
        Frame();
        g_BattleMap.subState = BMS_ENEMY_AI;
        Frame();
        Frame();
        EXPECT_EQ(trap->removed, turn == 5 ? 1 : 0) << turn;
        EXPECT_EQ(walker.trapHold, turn == 5 ? TRAP_HOLD_FREE : TRAP_HOLD_LEGHOLD) << turn;
    }
}

TEST_F(Traps, HeldEnemyDefeatedFreesTheTrapAndNoOtherUnit)
{
    CTrapBaseObject* trap = Trap(140, 5, 5, TRAP_TARGETS_ENEMIES);
    CEnemyCharacter& other = Enemy(2, 2);  // enemy 0, held elsewhere
    other.trapHold = TRAP_HOLD_LEGHOLD;
    CEnemyCharacter& walker = Enemy(5, 5);
    Frame();
    ASSERT_EQ(walker.trapHold, TRAP_HOLD_LEGHOLD);
    walker.defeated = 1;
    trap->turnsLeft = 0;  // and its count runs out while the cell is empty
    Frame();
    EXPECT_EQ(trap->removed, 1);
    // The trap may free the unit it caught, but not whichever unit an empty cell seems to name:
    // taking index 0 for the empty cell would release this enemy.
    EXPECT_EQ(other.trapHold, TRAP_HOLD_LEGHOLD);
}

// Each stepping kind by target side, unit kind, flying and the boss flags.
TEST_F(Traps, SteppingKindsReactByTheirRules)
{
    enum Who { PLAYER, ENEMY, OTHER };
    struct Case {
        // For type 140, side 0 catches enemies, side 1 players, and side 3 does not catch an
        // enemy. Type 147 takes side 3 as both.
        int32_t type, side;
        Who who;
        // `breaker` sets trapBreaker[0] and `immune` trapBreaker[1]. With the first, 142 and 147
        // still do their harm and are then used up, while 140 is used up without holding. With the
        // second, 142, 147 and 148 are used up without harm. Type 143 hurts despite both and
        // stays.
        bool flying, breaker, immune;
        bool reacts;
        int32_t hpLoss, hold, ailment;
        bool removed;
    };
    const Case cases[] = {
        {140, 0, ENEMY, false, false, false, true, 0, 1, 0, false},
        {140, 0, ENEMY, true, false, false, false, 0, 0, 0, false},
        {153, 0, ENEMY, true, false, false, true, 0, 1, 0, false},
        {153, 0, ENEMY, false, false, false, false, 0, 0, 0, false},
        {140, 1, PLAYER, false, false, false, true, 0, 1, 0, false},
        {140, 0, PLAYER, false, false, false, false, 0, 0, 0, false},
        {140, 0, OTHER, false, false, false, false, 0, 0, 0, false},
        {140, 3, ENEMY, false, false, false, false, 0, 0, 0, false},
        {140, 0, ENEMY, false, true, false, true, 0, 0, 0, true},
        {141, 0, ENEMY, false, false, false, true, 0, 2, 0, false},
        {141, 1, PLAYER, true, false, false, false, 0, 0, 0, false},
        {149, 1, PLAYER, false, false, false, true, 0, 2, 0, false},
        {142, 1, PLAYER, true, false, false, true, 5, 0, 0, false},
        {142, 0, ENEMY, true, false, false, true, 5, 0, 0, false},
        {142, 0, OTHER, false, false, false, false, 0, 0, 0, false},
        {142, 0, ENEMY, false, false, true, true, 0, 0, 0, true},
        {142, 0, ENEMY, false, true, false, true, 5, 0, 0, true},
        {143, 0, ENEMY, false, true, true, true, 20, 0, 0, false},
        {143, 1, PLAYER, false, false, false, true, 30, 0, 0, false},
        {147, 3, PLAYER, false, false, false, true, 0, 0, STATUS_ACID, false},
        {147, 3, ENEMY, false, false, false, true, 0, 0, STATUS_ACID, false},
        {147, 0, PLAYER, false, false, false, false, 0, 0, 0, false},
        {147, 0, ENEMY, false, false, true, true, 0, 0, 0, true},
        {147, 0, ENEMY, false, true, false, true, 0, 0, STATUS_ACID, true},
        {148, 1, PLAYER, false, false, false, true, 10, 0, 0, false},
        {148, 0, ENEMY, false, false, false, true, 10, 0, 0, false},
        {148, 0, ENEMY, false, false, true, true, 0, 0, 0, true},
        {150, 0, ENEMY, false, false, false, true, 0, 0, 0, false},
        {150, 1, PLAYER, false, false, false, true, 0, 0, 0, false},
        {150, 0, ENEMY, false, true, false, true, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        // Without a new world, the last row's trap and unit would still be on cell 5, 5 and its
        // news would add to the effect counts.
        ResetWorld();
        SetUp();
        g_Field.selectedUnit = 1;
        CTrapBaseObject* trap = Trap(c.type, 5, 5, c.side);
        CBaseCharacter* unit = c.who == PLAYER  ? static_cast<CBaseCharacter*>(&Ally(1, 5, 5))
                               : c.who == ENEMY ? static_cast<CBaseCharacter*>(&Enemy(5, 5))
                                                : &Other(5, 5);
        unit->flying = c.flying;
        unit->trapBreaker[0] = c.breaker;
        unit->trapBreaker[1] = c.immune;
        Frame();
        const bool reacted = trap->state != TRAP_ARMED || trap->removed;
        EXPECT_EQ(reacted, c.reacts) << c.type << " case " << (&c - cases);
        EXPECT_EQ(40 - unit->hp, c.hpLoss) << c.type << " case " << (&c - cases);
        EXPECT_EQ(unit->trapHold, c.hold) << c.type << " case " << (&c - cases);
        EXPECT_EQ(unit->ailment, c.ailment) << c.type << " case " << (&c - cases);
        EXPECT_EQ(trap->removed, c.removed ? 1 : 0) << c.type << " case " << (&c - cases);
        EXPECT_EQ(Count(FX_NEWS_ENEMY, 500.0f), c.removed ? 1 : 0) << c.type << " case " << (&c - cases);
        if (c.type == 150 && c.reacts) {
            EXPECT_EQ(unit->drain[STAT_RES], 5);
            EXPECT_EQ(unit->drain[STAT_MOVE], 3);
        }
        // A held player unit loses its action, while one that is only hurt, poisoned by acid or
        // drained can still act.
        if (c.who == PLAYER && c.reacts) {
            EXPECT_EQ(Player(1).actionState, c.hold ? ACTION_DONE : ACTION_READY) << c.type;
        }
    }
}

TEST_F(Traps, SpikeDefeatsAWeakPlayerAndFiresOncePerVisit)
{
    CTrapBaseObject* trap = Trap(142, 5, 5, TRAP_TARGETS_PLAYERS);
    CPlayerCharacter& unit = Ally(1, 5, 5, 5);
    g_Field.selectedUnit = 1;
    g_BattleMap.subState = BMS_COMMAND_MENU;
    Frame();
    EXPECT_EQ(unit.defeated, 1);
    EXPECT_EQ(unit.actionState, ACTION_DONE);
    // The command menu was open when the selected unit fell, so the map has to return to the idle
    // state.
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    EXPECT_EQ(unit.damageTaken, 5);
    EXPECT_EQ(unit.canUndoMove, 0);
    EXPECT_EQ(trap->turnsLeft, 2);

    // A second unit on the same visit is not stabbed until the cell empties.
    unit.mapPresence = PRESENCE_OFF_MAP;
    CPlayerCharacter& next = Ally(2, 4, 5);
    Frame();
    EXPECT_EQ(trap->state, TRAP_ARMED);
    // Each visit takes 5 hp, from 40 down to 30, and ends with an empty-cell frame that lets the
    // trap fire again. The two visits use up the last two of its three counts.
    for (int visit = 0; visit < 2; ++visit) {
        next.SetCell(5, 5);
        Frame();
        next.SetCell(4, 5);
        Frame();
    }
    EXPECT_EQ(next.hp, 30);
    Frame();
    EXPECT_EQ(trap->removed, 1);
}

TEST_F(Traps, RedSpikeAgainstHighDefenceShowsZero)
{
    Trap(143, 5, 5, TRAP_TARGETS_ENEMIES);
    CEnemyCharacter& enemy = Enemy(5, 5, 40, 35);
    Frame();
    EXPECT_EQ(enemy.hp, 40);
    ASSERT_EQ(Effects(FX_NUMBER).size(), 1u);
    // Defence 35 outweighs the damage: the number shown stops at 0, and the enemy gains no hp from
    // a negative loss.
    EXPECT_EQ(Effects(FX_NUMBER)[0].value, 0.0f);
}

TEST_F(Traps, AcidUnderAStayingUnitIsGoneThreeFramesLater)
{
    CTrapBaseObject* trap = Trap(147, 5, 5, TRAP_TARGETS_ENEMIES);
    CEnemyCharacter& enemy = Enemy(5, 5);
    Frame();
    EXPECT_EQ(enemy.ailmentTurns, 5);
    EXPECT_EQ(trap->state, TRAP_SPRUNG);
    // The enemy never leaves the cell. The trap is sprung in the first frame, spent in the second
    // and removed in the fifth.
    Frame();
    EXPECT_EQ(trap->state, TRAP_SPENT);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(trap->removed, 0) << i;
        Frame();
    }
    EXPECT_EQ(trap->removed, 1);
}

TEST_F(Traps, FlareShowsTwoThenThreeAndIsUsedUp)
{
    CTrapBaseObject* trap = Trap(148, 5, 5, TRAP_TARGETS_ENEMIES);
    EXPECT_EQ(trap->turnsLeft, 2);
    Enemy(5, 5);
    Frame();
    EXPECT_EQ(trap->turnsLeft, 3);
    EXPECT_EQ(trap->removed, 0);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_EQ(Played()[0].number, 10);
    // Cell 5 lies at 5 x 60 = 300; with the offsets the effect plays at 510, 540, the map scroll
    // having been reset in SetUp.
    EXPECT_EQ(Played()[0].x, 5 * 60 + 210.0f);
    EXPECT_EQ(Played()[0].y, 5 * 60 + 240.0f);
    Frame();
    EXPECT_EQ(trap->removed, 1);
}

TEST_F(Traps, HiddenStageTrapActsAndShowsItselfWhenItFires)
{
    CObjectChip p;
    p.typeId = 142;
    p.x = 5;
    p.y = 5;
    // Stage traps aim at the players, so an ally has to step on it. Being hidden does not stop it
    // from taking 5 of the 40 hp.
    CTrapBaseObject* trap = g_Field.CreateStageTrap(p);
    ASSERT_EQ(trap->visible, 0);
    CPlayerCharacter& unit = Ally(1, 5, 5);
    Frame();
    EXPECT_EQ(unit.hp, 35);
    EXPECT_EQ(trap->visible, 1);
}

}  // namespace
