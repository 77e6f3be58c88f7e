// A suite's own boot of the game on the sample data in which the battle
// map runs through a scene function of the test's (its buttons, say) and
// reports each frame's sub-state to an observer; the finish puts both back.
#pragma once

#include "tests/harness/Harness.h"
#include "tests/harness/SampleGame.h"

#include "game/battle/BattleMapScene.h"
#include "game/shell/SceneDispatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace battleboot {

inline void (*g_gameBattleMap)() = nullptr;

// Boots into `game` and steps it 3 frames; fails the suite's set-up when
// that does not work.
inline void BootWithBattleMap(std::unique_ptr<harness::Harness>& game, void (*scene)(),
                              void (*observer)(int32_t subState))
{
    game = harness::BootOnSampleData();
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->Step(3));
    g_gameBattleMap = g_SceneTable.scenes[SCENE_BATTLE_MAP];
    g_SceneTable.scenes[SCENE_BATTLE_MAP] = scene;
    g_BattleStepObserver = observer;
}

inline void FinishWithBattleMap(std::unique_ptr<harness::Harness>& game)
{
    g_BattleStepObserver = nullptr;
    if (g_gameBattleMap)
        g_SceneTable.scenes[SCENE_BATTLE_MAP] = g_gameBattleMap;
    g_gameBattleMap = nullptr;
    harness::FinishGame(game);
}

}  // namespace battleboot
