// Random fixture maps played turn after turn: every enemy and third-faction
// phase ends within a bounded number of frames whatever the modes,
// thresholds, weapons, ailments, traps, events, map objects (damaged
// costs too) and map sizes.
#include "tests/game/battle/EnemyWorld.h"

#include <random>

namespace {

using enemytest::EnemyWorld;
using fighttest::Fighter;

class EnemyRandom : public EnemyWorld {
protected:
    int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }

    Fighter RandomFighter()
    {
        static constexpr int32_t kKinds[] = {0, ITEM_ENEMY_SWORD, ITEM_ENEMY_BOW, ITEM_ENEMY_MAGIC,
                                             ITEM_ENEMY_HEAL_STAFF, ITEM_ENEMY_STATUS_STAFF, ITEM_ENEMY_ROD,
                                             ITEM_ENEMY_THROWN_BLADE};
        Fighter f;
        f.kind = kKinds[Pick(0, 7)];
        f.attack = Pick(0, 30);
        f.def = Pick(0, 20);
        f.res = Pick(0, 20);
        f.speed = Pick(0, 20);
        f.maxHp = Pick(1, 40);
        f.hp = Pick(1, f.maxHp);
        f.rangeMin = Pick(1, 2);
        f.rangeMax = f.rangeMin + Pick(0, 2);
        f.uses = Pick(0, 3);
        return f;
    }

    // A unit's mode, threshold, ailment, trap hold and weapon index, any of
    // them odd.
    void Scramble(CBaseCharacter& u)
    {
        u.aiMode = Pick(-2, 14);
        u.aiMode1 = Pick(0, 12);
        u.aiParam = Pick(0, 9) == 0 ? Pick(14, 1000) : Pick(-1, 4);
        u.ailment = Pick(0, 5) == 0 ? STATUS_SLEEP : STATUS_NONE;
        u.ailmentTurns = Pick(-1, 3);
        u.trapHold = Pick(0, 6) == 0 ? Pick(1, 2) : TRAP_HOLD_FREE;
        if (Pick(0, 8) == 0)
            u.equippedItem = Pick(0, 1) == 0 ? -1 : 500;
        for (int i = 0; i < 3; ++i)
            Row(u.fightTalks, i, Pick(0, 10), Pick(-1, 3), Pick(0, 50));
        Row(u.fightFlags, 0, 2, Pick(-1, 3), Pick(-5, 120));
    }

    void BuildMap()
    {
        ResetWorld();
        MakePlayers();
        // The experience window closes by itself: no one presses a button.
        g_BattleMap.battleAnimation = 1;
        g_BattleMap.expWindowMode = 2;
        g_MapScroll.settled = 1;
        const int32_t w = Pick(0, 5) == 0 ? 100 : Pick(1, 24);
        const int32_t h = Pick(0, 5) == 0 ? 100 : Pick(1, 24);
        g_MapMaxX = w - 1;
        g_MapMaxY = h - 1;
        const auto cellX = [&] { return Pick(0, w - 1); };
        const auto cellY = [&] { return Pick(0, h - 1); };
        for (int i = Pick(0, 4); i > 0; --i)
            Hero(i, cellX(), cellY(), RandomFighter());
        for (int i = Pick(0, 6); i > 0; --i)
            Scramble(Enemy(cellX(), cellY(), RandomFighter(), Pick(0, 25), 0));
        for (int i = Pick(0, 3); i > 0; --i)
            Scramble(Other(cellX(), cellY(), RandomFighter(), Pick(0, 8), 0));
        for (int i = Pick(0, 3); i > 0; --i)
            PutTrap(cellX(), cellY(), Pick(140, 154));
        // Waypoints, withdrawal points, loot and doors for the modes that
        // look beyond reach, goal ids matching a threshold or not.
        for (int i = Pick(0, 6); i > 0; --i) {
            static constexpr int32_t kBeyondReach[] = {200, 202, 203, 209, 222, 224, 225};
            const int32_t type = Pick(0, 1) == 0 ? Pick(200, 233) : kBeyondReach[Pick(0, 6)];
            CEventBaseObject* event = PutEvent(cellX(), cellY(), type, Pick(0, 1) == 1);
            event->param12 = Pick(-1, 4);
            event->runState = Pick(0, 4) == 0 ? EVENT_FINISHED : EVENT_IDLE;
        }
        for (int i = Pick(0, 8); i > 0; --i)
            PutObject(cellX(), cellY(), Pick(1, 12));
        // A damaged stage's extra move costs, negative or huge.
        for (int i = Pick(0, 2); i > 0; --i)
            if (CMapBaseObject* object = PutObject(cellX(), cellY(), Pick(1, 12)))
                object->moveCost = Pick(0, 1) == 0 ? -Pick(1, 50) : Pick(1000, 1000000);
    }

    // Runs one sub-state's machine; false when it does not end in `limit`.
    bool Phase(int32_t state, int limit)
    {
        g_BattleMap.subState = state;
        g_BattleMap.stateFrames = 0;
        return RunWhile(state, limit);
    }

    std::mt19937 random{40};
};

TEST_F(EnemyRandom, EveryPhaseEndsOnRandomMaps)
{
    constexpr int kFramesPerPhase = 40000;
    int interrupts = 0;
    for (int map = 0; map < 150; ++map) {
        BuildMap();
        for (int turn = 0; turn < 3; ++turn) {
            TickEnemyStatus();
            g_PlayerActionCount = Pick(0, 4);
            if (EnemyInterruptDue()) {
                ResetEnemyMachine();
                ++interrupts;
                ASSERT_TRUE(Phase(BMS_ENEMY_INTERRUPT, kFramesPerPhase)) << "map " << map << " turn " << turn;
                EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
            }
            ResetEnemyActions();
            ResetEnemyMachine();
            ASSERT_TRUE(Phase(BMS_ENEMY_AI, kFramesPerPhase))
                << "map " << map << " turn " << turn << " step " << g_Field.enemyAiStep << " unit "
                << g_Field.enemyAiUnit << " fight step " << g_BattleScene.step << " sides " << g_BattleScene.leftSide
                << g_BattleScene.rightSide;
            EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_PHASE_END);
            TickOtherUnitStatus();
            ResetOtherMachine();
            ASSERT_TRUE(Phase(BMS_OTHER_AI, kFramesPerPhase)) << "map " << map << " turn " << turn;
            EXPECT_EQ(g_BattleMap.subState, BMS_OTHER_PHASE_END);
            TickOtherUnitStatus();
        }
    }
    // The maps were not idle: fights were fought and interrupts taken.
    EXPECT_GT(fightFrames, 1000);
    EXPECT_GT(interrupts, 0);
}

}  // namespace
