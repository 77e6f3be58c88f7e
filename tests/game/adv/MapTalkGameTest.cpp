// A map talk in the booted game on the sample data: the chapter flow leaves
// chapter 2's preparation for its battle-before talk, which runs over the
// battle map with the player's keys until it ends, and the flow goes on to
// the battle. Golden frame of the talk window over the map.
#include "game/adv/ADVManager.h"
#include "game/adv/BasicADVLayer.h"
#include "game/battle/CBattleMap.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CPlayerCharacter.h"
#include "platform/PlatInputInject.h"
#include "tests/game/battle/ChapterStage.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SampleGame.h"
#include "tests/platform/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr int kZ = 44;

TEST(MapTalkGame, TheBattleBeforeTalkRunsOverTheMapUntilThePlayerEndsIt)
{
    if (access(MV_DATA_BIN, R_OK) != 0)
        GTEST_SKIP() << "no sample data in this build";
    harness::Harness h(harness::kGameOnSampleData);
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(3));
    ASSERT_NE(g_ADVMapManager, nullptr);

    // Chapter 2's preparation is done: the flow starts the map talk.
    DestroyStageObjects();
    PlayChapterWithSixUnits(2);
    g_BattleMap.StartStage();
    g_ChapterStep = STEP_PREPARATION;
    g_ChapterStepDone = 1;
    g_StoryFlowActive = 1;
    g_Scene = SCENE_PREPARATION;
    ASSERT_TRUE(h.Step(1));
    ASSERT_EQ(g_Scene, SCENE_MAP_TALK);
    EXPECT_EQ(g_ADVMapManager->layer()->requestedScript(), "talk/script/scenario/talk02_battlebefore.lua");
    ASSERT_TRUE(h.Step(60));
    EXPECT_FALSE(g_ADVMapManager->isFinished());
    EXPECT_EQ(g_Scene, SCENE_MAP_TALK);

    // The window is drawn over the map.
    const auto frame = h.Draws().LastFrame();
    const auto windows = harness::DrawRecorder::OnTexture(frame, "mapwindow.png");
    ASSERT_FALSE(windows.empty());
    ASSERT_FALSE(frame.empty());
    EXPECT_LT(frame.front().sequence, windows.front().sequence);
    const plat::GfxRef<plat::GfxSurface> backBuffer = harness::BackBuffer();
    ASSERT_TRUE(backBuffer);
    EXPECT_TRUE(gfxtest::MatchesGolden(backBuffer.Get(), "map_talk_over_battle_map"));

    // Decide ends the one line; the flow ends the talk and starts the battle.
    for (int i = 0; i < 20 && g_Scene == SCENE_MAP_TALK; ++i) {
        if (i % 2 == 0)
            harness::PressKey(kZ);
        else
            harness::ReleaseKey(kZ);
        ASSERT_TRUE(h.Step(1));
    }
    harness::ReleaseKey(kZ);
    EXPECT_EQ(g_Scene, SCENE_BATTLE_MAP);
    EXPECT_EQ(g_ChapterStep, STEP_BATTLE);
    EXPECT_TRUE(g_ADVMapManager->isFinished());
    ASSERT_TRUE(h.Step(2));
    EXPECT_EQ(g_ADVMapManager->layer()->container()->size(), 0u);

    g_StoryFlowActive = 0;
    g_Scene = SCENE_TITLE;
    EXPECT_EQ(h.Finish(), 0);
    // The game's exit destroyed both managers.
    EXPECT_EQ(g_ADVManager, nullptr);
    EXPECT_EQ(g_ADVMapManager, nullptr);
    plat::ResetInputInjection();
    ResetGameShell();
}

}  // namespace
