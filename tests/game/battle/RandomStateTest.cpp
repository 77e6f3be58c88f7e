// Random sub-states, return states, stage flags and buttons over a fixture
// stage: the scene keeps running, and a sub-state without a handler only
// counts its frames.
#include "tests/game/battle/BattleWorld.h"

#include <random>

namespace {

using battletest::BattleWorld;
using stagetest::Map;
using stagetest::Place;

class RandomStates : public BattleWorld {};

bool HasHandler(int32_t state)
{
    // 5-7 run in the windows' step, 50 after the drawing, 13 by itself.
    return state >= 0 && state <= BMS_STAGE_CLEAR && state != BMS_LEAVING;
}

TEST_F(RandomStates, TheSceneNeverStops)
{
    CStageModel s;
    CMapModel m = Map(0, 12, 10);
    m.objects = {Place(300, 1, 8), Place(301, 2, 8), Place(302, 3, 8), Place(4, 7, 5, {56}, 2.0f),
                 Place(4, 8, 5, {1}, 1.0f), Place(120, 9, 8, {1}, 1.0f), Place(140, 2, 7, {}, 1.0f),
                 Place(144, 3, 7, {}, 1.0f, 6.0f, 1.0f), Place(202, 10, 1), Place(224, 10, 2),
                 Place(226, 4, 4), Place(209, 5, 4)};
    s.maps.push_back(m);
    StartChapter(3, s);
    ASSERT_FALSE(g_Field.enemies.empty());

    std::mt19937 random(36);
    auto pick = [&random](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    };
    int32_t unhandledFrames = 0;
    for (int frame = 0; frame < 4000; ++frame) {
        if (frame % 7 == 0) {
            g_BattleMap.subState = pick(-10, 100);
            g_BattleMap.returnState = pick(-10, 100);
            g_BattleMap.mapTalkKind = pick(0, 3);
            g_Field.selectedUnit = pick(-3, 16);
            g_BattleScene.playerUnit = pick(-3, 16);
            g_BattleScene.enemyUnit = pick(-3, 4);
            g_BattleScene.leftSide = pick(-1, 4);
            g_BattleScene.rightSide = pick(-1, 2);
            g_Field.enemyAiStep = pick(-2, 12);
            g_Field.otherAiStep = pick(-2, 12);
            g_StageFlags[pick(0, kStageFlagCount - 1)] = pick(-5, 5);
            g_Chapter = pick(-2, 31);
        }
        // No defeat, and buttons without the soft reset's three.
        for (CPlayerCharacter* unit : g_Field.players)
            unit->defeated = 0;
        const uint16_t buttons = static_cast<uint16_t>(pick(0, 0xFFFF) & ~INPUT_BUTTON8);
        const int32_t before = g_BattleMap.subState;
        const int32_t framesBefore = g_BattleMap.stateFrames;
        g_InputTrigger = buttons;
        UpdateBattleMap();
        g_InputTrigger = 0;
        if (!HasHandler(before) && before > BMS_STAGE_CLEAR) {
            // Only the defeat test may move it (to 79).
            ASSERT_TRUE(g_BattleMap.subState == before || g_BattleMap.subState == BMS_GAME_OVER) << before;
            if (g_BattleMap.subState == before) {
                ++unhandledFrames;
                ASSERT_EQ(g_BattleMap.stateFrames, framesBefore + 1) << "state " << before;
            }
        }
        if (g_Scene != SCENE_BATTLE_MAP) {
            // A decided game over or a return from a window reached the
            // title: the next frames run on the emptied map.
            g_Scene = SCENE_BATTLE_MAP;
        }
    }
    EXPECT_GT(unhandledFrames, 0);
}

}  // namespace
