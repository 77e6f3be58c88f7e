// The bombs: what sets them off, the nine-cell blast with each kind's
// damage, the time bomb's countdown and the attack bomb a bomb imp leaves.
#include "TrapTestWorld.h"

namespace {

// Puts bombs and units of known hp, defence and resistance on the field, runs frames or turn ends,
// and checks who is hurt and by how much. Damage is the bomb's power less the unit's defence or
// resistance, never below 0: the magic and time bombs go by resistance, the attack bomb by
// defence. A bomb waiting for a unit goes off only when one is on its own cell, though the blast
// then reaches the neighbouring cells too. The time bomb moves on only through RunAtTurnEnd.
class TrapBombs : public TrapTestWorld {};

// Power 10 against resistances 4, 12 and 0 gives 6, 0 and 10. The enemy loses nothing but still
// gets a popup showing 0.
TEST_F(TrapBombs, MagicBombHurtsEverySideByResistance)
{
    auto* bomb = TrapAs<CTrap_MagicBomb>(5, 5, TRAP_TARGETS_BOTH);
    CPlayerCharacter& ally = Ally(1, 4, 4, 40, 0, 4);
    CEnemyCharacter& enemy = Enemy(6, 4, 40, 0, 12);
    COtherCharacter& other = Other(4, 6, 40, 0, 0);
    bomb->param = 1;  // set off
    Frame();
    EXPECT_EQ(ally.hp, 34);
    EXPECT_EQ(enemy.hp, 40);
    EXPECT_EQ(other.hp, 30);
    EXPECT_EQ(ally.damageTaken, 6);
    const std::vector<FieldEffect> popups = Effects(FX_NUMBER);
    ASSERT_EQ(popups.size(), 3u);
    // Row by row: (4, 4), (6, 4), (4, 6).
    EXPECT_EQ(popups[0].value, 6.0f);
    EXPECT_EQ(popups[1].value, 0.0f);
    EXPECT_EQ(popups[2].value, 10.0f);
    EXPECT_EQ(popups[2].x, 4 * 60.0f);
    EXPECT_EQ(popups[2].y, 6 * 60 + 20.0f);
    EXPECT_EQ(bomb->removed, 1);
    // Going off does not use up turns: the bomb is taken away through removed, with its count
    // still at 3.
    EXPECT_EQ(bomb->turnsLeft, 3);
}

TEST_F(TrapBombs, PlayerPlacedMagicBombGoesOffUnderAnEnemy)
{
    CTrapBaseObject* bomb = g_Field.PlaceTrap(5, 5, 146, 0);
    ASSERT_EQ(bomb->targetSide, TRAP_TARGETS_BOTH);
    // One cell to the left is inside the blast but does not set the bomb off. Stepping onto (5, 5)
    // does, for 10 - 3 = 7 damage.
    CEnemyCharacter& enemy = Enemy(4, 5, 40, 0, 3);
    Frame();
    EXPECT_EQ(bomb->removed, 0);
    enemy.SetCell(5, 5);
    Frame();
    EXPECT_EQ(bomb->removed, 1);
    EXPECT_EQ(enemy.hp, 33);
    EXPECT_EQ(Count(FX_NEWS_ENEMY, 146.0f), 1);
}

TEST_F(TrapBombs, TimeBombCountsThreeTurnEndsAndHurtsTheUnitOnIt)
{
    CTrapBaseObject* bomb = g_Field.PlaceTrap(5, 5, 151, 0);
    CPlayerCharacter& onIt = Ally(1, 5, 5, 40, 0, 5);
    for (int shown : {3, 2, 1}) {
        EXPECT_EQ(bomb->turnsLeft, shown);
        Frame();  // the per-frame step leaves a turn-end trap alone
        EXPECT_EQ(bomb->turnsLeft, shown);
        // Each turn end takes a single frame and lowers the count by one. The third one, starting
        // from 1, sets the bomb off.
        EXPECT_EQ(RunAtTurnEnd(*bomb), 1);
    }
    EXPECT_EQ(bomb->removed, 1);
    EXPECT_EQ(onIt.hp, 40 - (25 - 5));
    EXPECT_EQ(Count(FX_NEWS_PLAYER, 151.0f), 1);
}

TEST_F(TrapBombs, TimeBombWithNoTurnsLeftExplodesAtTheNextTurnEnd)
{
    CTrapBaseObject* bomb = g_Field.PlaceTrap(5, 5, 151, 0);
    // A count already below 0 never passes through 0 on the way down, so a test for exactly 0
    // would leave this bomb lying forever.
    bomb->turnsLeft = -4;
    EXPECT_EQ(RunAtTurnEnd(*bomb, 5), 1);
    EXPECT_EQ(bomb->removed, 1);
}

TEST_F(TrapBombs, CornerBombsBlastOnlyTheCellsInsideTheMap)
{
    struct Corner {
        int32_t x, y, dx, dy;
    };
    // dx and dy point into the map. For (19, 19) the four cells inside are (19, 19), (18, 19),
    // (19, 18) and (18, 18).
    for (const Corner& c : {Corner{0, 0, 1, 1}, Corner{19, 19, -1, -1}, Corner{0, 19, 1, -1}}) {
        ResetWorld();
        SetUp();
        // Player 0 is kept out of the blast so that exactly the four allies below are counted.
        Player(0).mapPresence = PRESENCE_OFF_MAP;
        auto* bomb = TrapAs<CTrap_Bomb>(c.x, c.y, TRAP_TARGETS_PLAYERS);
        Ally(1, c.x, c.y, 40, 0);
        Ally(2, c.x + c.dx, c.y, 40, 0);
        Ally(3, c.x, c.y + c.dy, 40, 0);
        Ally(4, c.x + c.dx, c.y + c.dy, 40, 0);
        Frame();
        EXPECT_EQ(bomb->removed, 1);
        EXPECT_EQ(Effects(FX_NUMBER).size(), 4u);
        for (int id = 1; id <= 4; ++id)
            EXPECT_EQ(Player(id).hp, 30) << id;
        EXPECT_EQ(Played().size(), 4u);
    }
}

TEST_F(TrapBombs, BombImpLeavesAStrengthTwoBombThatHurtsByDefence)
{
    CEnemyCharacter& imp = Enemy(5, 5);
    imp.unitId = 34;
    g_Field.RebuildLayers();
    imp.OnDefeated();
    ASSERT_EQ(g_Field.traps.size(), 1u);
    auto* bomb = dynamic_cast<CTrap_Bomb*>(g_Field.traps[0]);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->name, FindTrapKind(154)->name);
    CPlayerCharacter& near = Ally(1, 6, 6, 40, 8);
    // Defence 30 exceeds the bomb's power of 20, so the walker can set it off without losing hp,
    // yet still counts as one of the two hits played below.
    CPlayerCharacter& walker = Ally(2, 5, 4, 40, 30);
    walker.canUndoMove = 1;
    Frame();
    EXPECT_EQ(bomb->power, 20);
    EXPECT_EQ(bomb->removed, 0);
    walker.SetCell(5, 5);
    Frame();
    EXPECT_EQ(walker.canUndoMove, 0);
    // 20 - 8 = 12 damage, leaving 28 of 40.
    EXPECT_EQ(near.hp, 28);
    EXPECT_EQ(near.damageTaken, 12);
    ASSERT_EQ(Played().size(), 2u);
    EXPECT_EQ(Played()[1].number, 15);
    EXPECT_EQ(Played()[1].x, 6 * 60 + 210.0f);
    EXPECT_EQ(Played()[1].y, 6 * 60 + 240.0f);
}

TEST_F(TrapBombs, AttackBombStrengthOutsideTheTableKeepsItsPower)
{
    // Strength 7 has no power of its own, so the 13 set by hand must survive the frame: 13 - 3 =
    // 10 damage.
    auto* bomb = TrapAs<CTrap_Bomb>(5, 5, TRAP_TARGETS_PLAYERS, 7);
    bomb->power = 13;
    CPlayerCharacter& unit = Ally(1, 5, 5, 40, 3);
    Frame();
    EXPECT_EQ(unit.hp, 40 - 10);
}

TEST_F(TrapBombs, BombAppendedDuringTheTrapStepGoesOffInTheSameFrame)
{
    // A trap step that defeats a bomb imp beside the player: the bomb it
    // leaves is updated in the same frame and goes off under the unit.
    struct Killer : CTrapBaseObject {
        void Update() override
        {
            // The defeated check keeps a later update from defeating the same imp again and
            // leaving a second bomb.
            if (!g_Field.enemies.empty() && !g_Field.enemies[0]->defeated)
                g_Field.enemies[0]->OnDefeated();
        }
    };
    // The killer must be in the list before the bomb it causes. The bomb then lands at traps[1],
    // behind the trap being updated, so the walk over the traps has to cope with the list growing
    // under it.
    g_Field.AppendPlacedTrap(std::make_unique<Killer>(), 1, 1, 142, 0);
    CEnemyCharacter& imp = Enemy(7, 7);
    imp.unitId = 32;
    CPlayerCharacter& unit = Ally(1, 7, 7, 40, 0);
    Frame();
    ASSERT_EQ(g_Field.traps.size(), 2u);
    EXPECT_EQ(g_Field.traps[1]->removed, 1);
    EXPECT_EQ(unit.hp, 30);
}

}  // namespace
