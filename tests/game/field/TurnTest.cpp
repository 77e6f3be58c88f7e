// The field's turn helpers: living counts and the defeat of player units on
// both difficulties, the phase-start reset, the automatic end of the player
// phase, the turn-start countdown, the forced-move queue and the end of an
// enemy's action; and the effect ring's starts.
#include "game/battle/EnemyPhase.h"

#include "tests/game/field/FieldTestWorld.h"

namespace {

// Calls the turn helpers of g_Field directly, without the battle map's own loop around them. A
// case first sets the state a helper reads, such as g_BattleMap.subState, the acting enemy's index
// or a unit's flags, then makes one call or repeats it as successive frames, and checks the units,
// counters and sub-state left behind. SetUp makes the party, whose units are addressed by id and
// stay off the map until PutPlayer. Many fields get a wrong value beforehand, so that a reset
// which skipped them would show.
class Turn : public FieldTestWorld {
protected:
    void SetUp() override
    {
        FieldTestWorld::SetUp();
        MakePlayers();
    }

    static void Frame()
    {
        g_Field.RebuildLayers();
        g_Field.CountLivingUnits();
    }
};

TEST_F(Turn, CountsLivingUnitsOfEverySide)
{
    PutPlayer(0, 1, 1);
    PutPlayer(1, 2, 1);
    PutPlayer(2, 3, 1).mapPresence = PRESENCE_WITHDRAWN;
    PutEnemy(5, 5);
    PutEnemy(6, 5)->defeated = 1;
    PutEnemy(7, 5);
    PutOther(8, 8, 0)->defeated = 1;
    // A stale count: the expected 0 shows that the call counts afresh and does not add to what is
    // there.
    g_Field.livingOthers = 9;
    g_Field.CountLivingUnits();
    EXPECT_EQ(g_Field.livingPlayers, 2);
    EXPECT_EQ(g_Field.livingEnemies, 2);
    EXPECT_EQ(g_Field.livingOthers, 0);
}

TEST_F(Turn, DefeatedPlayerLeavesTheMapOnceByDifficulty)
{
    struct Case {
        int32_t difficulty;
        int32_t presence;
    };
    for (const Case c : {Case{1, PRESENCE_OFF_MAP}, Case{2, PRESENCE_DEFEATED}}) {
        SCOPED_TRACE(c.difficulty);
        g_SaveData.difficulty = c.difficulty;
        CPlayerCharacter& unit = PutPlayer(3, 4, 4);
        unit.lossCount = 0;
        unit.actionState = ACTION_READY;
        unit.defeated = 1;
        // The same defeat is seen in three frames, but lossCount must end at 1, not 3.
        for (int frame = 0; frame < 3; ++frame)
            Frame();
        EXPECT_EQ(unit.mapPresence, c.presence);
        EXPECT_EQ(unit.actionState, ACTION_DEFEATED);
        EXPECT_EQ(unit.lossCount, 1);
        EXPECT_EQ(g_Field.livingPlayers, 0);
        EXPECT_EQ(g_Field.Cell(LAYER_UNIT_KIND, 4, 4), 0);
        // The next chapter brings a unit defeated on hard back.
        RestorePartyForChapter();
        EXPECT_EQ(unit.mapPresence, PRESENCE_OFF_MAP);
        EXPECT_EQ(unit.defeated, 0);
        EXPECT_EQ(unit.hp, unit.maxHp);
    }
}

TEST_F(Turn, FallenCarrierSetsItsComradeDown)
{
    struct Case {
        int32_t subState;
        int32_t action;
    };
    // 57 and 58 bracket the switch: in the two lower states the comrade set down has its action
    // spent, in 58 and 60 it can still act.
    for (const Case c : {Case{10, ACTION_DONE}, Case{57, ACTION_DONE}, Case{58, ACTION_READY}, Case{60, ACTION_READY}}) {
        SCOPED_TRACE(c.subState);
        g_BattleMap.subState = c.subState;
        CPlayerCharacter& carrier = PutPlayer(13, 6, 7);
        carrier.defeated = 1;
        carrier.actionState = ACTION_READY;
        carrier.carriedUnit = 4;
        carrier.carryCandidate = 4;
        CPlayerCharacter& carried = Player(4);
        carried.actionState = ACTION_CARRIED;
        carried.SetCell(0, 0);
        g_Field.CountLivingUnits();
        EXPECT_EQ(carried.actionState, c.action);
        EXPECT_EQ(carried.cellX, 6);
        EXPECT_EQ(carried.cellY, 7);
        EXPECT_EQ(carried.pixelX, 540.0f);
        EXPECT_EQ(carrier.carriedUnit, -1);
        EXPECT_EQ(carrier.carryCandidate, -1);
    }
    // A carried index that names no unit is dropped without being followed.
    CPlayerCharacter& carrier = PutPlayer(13, 6, 7);
    carrier.defeated = 1;
    // No party unit has index 40, so the index must be checked before it is used to reach a unit.
    carrier.carriedUnit = 40;
    g_Field.CountLivingUnits();
    EXPECT_EQ(carrier.carriedUnit, -1);
}

TEST_F(Turn, PhaseStartResetsEveryPlayer)
{
    // No unit is put on the map in this case, so the reset has to go through the whole party and
    // not just the units in play.
    for (CPlayerCharacter* unit : g_Field.players) {
        unit->actionState = ACTION_DONE;
        unit->rangeShown = 1;
        unit->commandItemSlot = 3;
        unit->canUndoMove = 0;
    }
    Player(2).actionState = ACTION_CARRIED;
    // A unit in a pit stays done for the new phase, while one in a leg hold gets its action back,
    // and a carried unit stays carried.
    Player(3).trapHold = TRAP_HOLD_PIT;
    Player(4).trapHold = TRAP_HOLD_LEGHOLD;
    Player(13).stats[STAT_MOVE] = 2;
    Player(12).stats[STAT_MOVE] = 2;
    ResetPlayerActions();
    for (CPlayerCharacter* unit : g_Field.players) {
        EXPECT_EQ(unit->rangeShown, 0);
        EXPECT_EQ(unit->commandItemSlot, -1);
        EXPECT_EQ(unit->canUndoMove, 1);
    }
    EXPECT_EQ(Player(0).actionState, ACTION_READY);
    EXPECT_EQ(Player(2).actionState, ACTION_CARRIED);
    EXPECT_EQ(Player(3).actionState, ACTION_DONE);
    EXPECT_EQ(Player(4).actionState, ACTION_READY);
    // The reset puts the move of unit 13 back to 7; unit 12, given the same 2, keeps it.
    EXPECT_EQ(Player(13).stats[STAT_MOVE], 7);
    EXPECT_EQ(Player(12).stats[STAT_MOVE], 2);
}

TEST_F(Turn, PlayerPhaseEndsOnTheTenthIdleFrame)
{
    PutPlayer(0, 1, 1).actionState = ACTION_DONE;
    PutPlayer(1, 2, 1).actionState = ACTION_READY;
    Player(1).ailment = STATUS_WAITING_ALLY;  // a waiting ally never holds the phase open
    Player(5).actionState = ACTION_READY;    // off the map
    // A marker: starting the banner sets its strip and text values but must leave spinA as it
    // stands.
    g_PhaseBanner.spinA = 123;
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    for (int frame = 1; frame <= 9; ++frame) {
        g_Field.CheckPlayerPhaseEnd();
        ASSERT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE) << "frame " << frame;
    }
    // The nine calls before only counted. The tenth resets the party, starts the banner, changes
    // the state and sets the delay back to 0 for the next phase.
    g_Field.CheckPlayerPhaseEnd();
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_PHASE_START);
    EXPECT_EQ(g_Field.phaseEndDelay, 0);
    EXPECT_EQ(Player(0).actionState, ACTION_READY);  // the phase reset ran
    EXPECT_EQ(g_PhaseBanner.stripX, -800.0f);
    EXPECT_EQ(g_PhaseBanner.stripY, 310.0f);
    EXPECT_EQ(g_PhaseBanner.textX, 320.0f);
    EXPECT_EQ(g_PhaseBanner.textY, 310.0f);
    EXPECT_EQ(g_PhaseBanner.stripAlpha, 255);
    EXPECT_EQ(g_PhaseBanner.textAlpha, 0);
    EXPECT_EQ(g_PhaseBanner.spinA, 123);
}

TEST_F(Turn, AUnitThatCanActRestartsTheCount)
{
    PutPlayer(0, 1, 1).actionState = ACTION_DONE;
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    for (int frame = 0; frame < 9; ++frame)
        g_Field.CheckPlayerPhaseEnd();
    Player(0).actionState = ACTION_READY;
    // A single frame with a unit able to act throws away the nine already counted, so nine more
    // are still not enough.
    g_Field.CheckPlayerPhaseEnd();
    EXPECT_EQ(g_Field.phaseEndDelay, 0);
    Player(0).actionState = ACTION_DONE;
    for (int frame = 0; frame < 9; ++frame)
        g_Field.CheckPlayerPhaseEnd();
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    // Outside the idle state, or with the manual end option, nothing counts.
    g_BattleMap.manualPhaseEnd = 1;
    g_Field.CheckPlayerPhaseEnd();
    g_BattleMap.manualPhaseEnd = 0;
    g_BattleMap.subState = 11;
    g_Field.CheckPlayerPhaseEnd();
    // Neither call counted or cleared the delay: it is still 9, and the next idle call is the
    // tenth that ends the phase.
    EXPECT_EQ(g_Field.phaseEndDelay, 9);
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    g_Field.CheckPlayerPhaseEnd();
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_PHASE_START);
}

TEST_F(Turn, TurnStartCountdownRunsEveryUnitInOneCall)
{
    struct Case {
        int id;
        int32_t ailment;
        int32_t turns;
        int32_t maxHp;
        int32_t ailmentAfter;
        int32_t turnsAfter;
        int32_t hpAfter;
        int32_t actionAfter;
    };
    // Poison takes a tenth of maxHp, rounded up (40 loses 4, 7 loses 1), and still does so in the
    // turn that ends it. Sleep spends the action while turns remain after the countdown: 2 goes to
    // 1 and the unit is done, 1 goes to 0 and it wakes ready. An ailment with no turns left is
    // cleared, except STATUS_WAITING_ALLY, which stays at 0.
    const Case cases[] = {
        {0, STATUS_POISON, 2, 25, STATUS_POISON, 1, 22, ACTION_READY},  // 10 % of 25 rounds up to 3
        {2, STATUS_POISON, 1, 40, STATUS_NONE, 0, 36, ACTION_READY},
        {4, STATUS_POISON, 3, 7, STATUS_POISON, 2, 6, ACTION_READY},
        {5, STATUS_SLEEP, 2, 30, STATUS_SLEEP, 1, 30, ACTION_DONE},
        {6, STATUS_SLEEP, 1, 30, STATUS_NONE, 0, 30, ACTION_READY},
        {7, STATUS_ACID, 0, 30, STATUS_NONE, 0, 30, ACTION_READY},
        {8, STATUS_WAITING_ALLY, 0, 30, STATUS_WAITING_ALLY, 0, 30, ACTION_READY},
        {9, STATUS_WAITING_ALLY, 1, 30, STATUS_WAITING_ALLY, 0, 30, ACTION_READY},
    };
    for (const Case& c : cases) {
        CPlayerCharacter& unit = PutPlayer(c.id, c.id, 3);
        unit.ailment = c.ailment;
        unit.ailmentTurns = c.turns;
        unit.maxHp = unit.hp = c.maxHp;
    }
    // Off the map: untouched.
    Player(11).ailment = STATUS_POISON;
    Player(11).ailmentTurns = 2;
    Player(11).maxHp = Player(11).hp = 20;
    g_BattleMap.subState = BMS_TURN_START_STATUS;
    // The walk starts at unit 0. Ids 1 and 3 are not on the map, so the call must step over gaps
    // to reach unit 9.
    g_Field.statusUnit = 0;
    g_Field.UpdateTurnStartStatus();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const CPlayerCharacter& unit = Player(c.id);
        EXPECT_EQ(unit.ailment, c.ailmentAfter);
        EXPECT_EQ(unit.ailmentTurns, c.turnsAfter);
        EXPECT_EQ(unit.hp, c.hpAfter);
        EXPECT_EQ(unit.actionState, c.actionAfter);
    }
    EXPECT_EQ(Player(11).hp, 20);
    EXPECT_EQ(Player(11).ailmentTurns, 2);
    // Three drains, three message lines, the cursor on the last unit with turns.
    const std::vector<FieldEffect> news = ActiveEffects();
    ASSERT_EQ(news.size(), 3u);
    for (const FieldEffect& e : news) {
        EXPECT_EQ(e.kind, FX_NEWS_ENEMY);
        EXPECT_EQ(e.value, 1002.0f);
        EXPECT_EQ(e.x, 20.0f);
        EXPECT_EQ(e.y, 650.0f);
    }
    // Unit 8 had no turns to count, unit 9 had one, so the cursor ends on 9. Its pixels are the
    // plain cell times 60: 9 x 60 = 540 and 3 x 60 = 180.
    EXPECT_EQ(g_MapCursor.cellX, 9);
    EXPECT_EQ(g_MapCursor.cellY, 3);
    EXPECT_EQ(g_MapCursor.pixelX, 540.0f);
    EXPECT_EQ(g_MapCursor.pixelY, 180.0f);
    EXPECT_EQ(g_Field.statusFrame, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
}

TEST_F(Turn, ForcedMovesRunUntilNoEntryIsBusy)
{
    g_MapMaxX = g_MapMaxY = 19;
    CEnemyCharacter* enemy = PutEnemy(5, 5);
    enemy->SetCell(5, 5);
    // Direction 6 raises x and 2 raises y; the second argument is the number of cells. The enemy
    // goes from x 5 to 6, the player from y 2 to 4.
    enemy->SetForcedMove(6, 1);
    PutEnemy(1, 1);
    g_Field.enemyAiUnit = 1;
    CPlayerCharacter& player = PutPlayer(0, 2, 2);
    player.SetForcedMove(2, 2);
    g_Field.forcedMoveUnits[0] = 0;
    g_Field.forcedMoveSides[0] = FORCED_MOVE_ENEMY;
    // Slots 1 and 2 stay empty, so a scan that stopped at the first free slot would miss this
    // move.
    g_Field.forcedMoveUnits[3] = 0;
    g_Field.forcedMoveSides[3] = FORCED_MOVE_PLAYER;
    g_Field.forcedMoveUnits[4] = 55;  // names no unit: never busy
    g_Field.forcedMoveSides[4] = FORCED_MOVE_PLAYER;
    g_BattleMap.subState = BMS_FORCED_MOVE;
    g_BattleMap.returnState = 60;

    int frames = 0;
    while (g_BattleMap.subState == BMS_FORCED_MOVE && frames < 100) {
        g_Field.UpdateForcedMoves();
        ++frames;
    }
    // The enemy lands after six frames, but the state holds until the longer move is over as well.
    EXPECT_EQ(frames, 12);  // the player unit's two cells at six frames each
    EXPECT_EQ(g_BattleMap.subState, 60);
    EXPECT_EQ(enemy->cellX, 6);
    EXPECT_EQ(player.cellY, 4);
    // The landed enemy ended the acting enemy's action.
    EXPECT_EQ(g_Field.enemies[1]->actionState, ACTION_DONE);
    EXPECT_EQ(g_Field.enemyAiUnit, 0);
    for (int i = 0; i < kForcedMoveSlots; ++i) {
        EXPECT_EQ(g_Field.forcedMoveUnits[i], -1);
        EXPECT_EQ(g_Field.forcedMoveSides[i], -1);
    }
}

TEST_F(Turn, FinishingAnEnemyResetsTheMachine)
{
    struct Case {
        int32_t mode;
        int32_t subState;
        int32_t action;
    };
    // Only an interrupting enemy in the interrupt state keeps its action. The same mode in state
    // 60, or another mode in the interrupt state, ends it.
    const Case cases[] = {
        {BHV_AGGRESSIVE, 60, ACTION_DONE},
        {BHV_INTERRUPT, 60, ACTION_DONE},
        {BHV_INTERRUPT, BMS_ENEMY_INTERRUPT, ACTION_READY},
        {BHV_AGGRESSIVE, BMS_ENEMY_INTERRUPT, ACTION_DONE},
    };
    PutEnemy(0, 0);
    CEnemyCharacter* unit = PutEnemy(1, 0);
    for (const Case& c : cases) {
        unit->aiMode = c.mode;
        unit->actionState = 4;
        g_BattleMap.subState = c.subState;
        g_Field.enemyAiUnit = 1;
        g_Field.aiTarget = 3;
        g_Field.aiScore = 8;
        g_Field.aiBestScore = 40;
        g_Field.enemyAiStep = 9;
        g_BattleScene.forcedMoveDir = 6;
        g_Field.FinishEnemyAction();
        EXPECT_EQ(unit->actionState, c.action);
        EXPECT_EQ(g_Field.enemyAiUnit, 0);
        EXPECT_EQ(g_Field.aiTarget, 0);
        EXPECT_EQ(g_Field.aiScore, 0);
        // The best score restarts at -100 here, while a field fresh from ResetField has 0.
        EXPECT_EQ(g_Field.aiBestScore, -100);
        EXPECT_EQ(g_Field.enemyAiStep, AI_PICK);
        EXPECT_EQ(g_BattleScene.forcedMoveDir, 0);
    }
    // An acting index that names no enemy only resets the machine.
    g_Field.enemyAiUnit = 9;
    g_Field.FinishEnemyAction();
    EXPECT_EQ(g_Field.enemyAiStep, AI_PICK);
}

TEST_F(Turn, EffectRingOverwritesTheOldestAndWraps)
{
    g_Field.AddEffect(FX_NUMBER, 7.0f, 1.5f, 10.0f, 20.0f);
    // The reference stays valid for the whole case because the ring reuses its entries in place;
    // it shows slot 0 being overwritten later.
    const FieldEffect& first = *g_Field.effects[0];
    EXPECT_EQ(first.kind, FX_NUMBER);
    EXPECT_EQ(first.active, 1);
    EXPECT_EQ(first.frame, 0);
    EXPECT_EQ(first.alpha, 255);
    EXPECT_EQ(first.value, 7.0f);
    EXPECT_EQ(first.param, 1.5f);
    EXPECT_EQ(first.x, 10.0f);
    EXPECT_EQ(first.y, 20.0f);
    // Counting from 1, since slot 0 is already used: these starts fill the ring exactly, and the
    // cursor wraps to 0.
    for (int i = 1; i < kEffectRingSize; ++i)
        g_Field.AddEffect(FX_MISS, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(g_Field.effectCursor, 0);
    g_Field.effects[0]->frame = 40;
    g_Field.effects[0]->alpha = 3;
    g_Field.AddEffect(FX_CELL_ICON, 2.0f, 0.0f, 1.0f, 1.0f);  // the 201st start
    EXPECT_EQ(first.kind, FX_CELL_ICON);
    EXPECT_EQ(first.frame, 0);
    EXPECT_EQ(first.alpha, 255);
    EXPECT_EQ(g_Field.effectCursor, 1);

    // The reset makes the effects inactive but keeps the entries themselves, so the size is
    // unchanged and `first` can still be read.
    ResetFieldEffects();
    EXPECT_TRUE(ActiveEffects().empty());
    EXPECT_EQ(first.kind, FX_CELL_ICON);  // the kind stays
    EXPECT_EQ(g_Field.effects[5]->alpha, 255);
    EXPECT_EQ(g_Field.effects.size(), static_cast<size_t>(kEffectRingSize));
}

TEST_F(Turn, FieldStartsAsStaticConstructionLeavesIt)
{
    g_Field.phaseEndDelay = 4;
    g_Field.forcedMoveUnits[2] = 7;
    g_Field.effectCapacity = 3;
    ResetField();
    EXPECT_TRUE(g_Field.players.empty());
    EXPECT_TRUE(g_Field.effects.empty());
    // The capacity reads 200 while the effects list is still empty, so AddEffect cannot take the
    // capacity as proof that a slot exists.
    EXPECT_EQ(g_Field.effectCapacity, 200);
    EXPECT_EQ(g_Field.phaseEndDelay, 0);
    EXPECT_EQ(g_Field.aiBestScore, 0);
    for (int i = 0; i < kForcedMoveSlots; ++i) {
        EXPECT_EQ(g_Field.forcedMoveUnits[i], -1);
        EXPECT_EQ(g_Field.forcedMoveSides[i], -1);
    }
    EXPECT_EQ(g_Field.layers[LAYER_OBJECT_INDEX][0], 0);
    // Before the ring exists a start shows nothing and changes nothing.
    g_Field.AddEffect(FX_NUMBER, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(g_Field.effectCursor, 0);
}

}  // namespace
