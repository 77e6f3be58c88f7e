// Play time: a second every 60 frames, the current game's only outside the
// title, both stopping at 999:59:59.
#include "game/save/SaveData.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"

#include <gtest/gtest.h>

namespace {

class PlayTime : public ::testing::Test {
protected:
    void SetUp() override { ResetGameShell(); }
    void TearDown() override { ResetGameShell(); }

    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            AdvancePlayTime();
    }
};

TEST_F(PlayTime, ASecondEverySixtyFramesAndTheGamesOnlyOutsideTheTitle)
{
    g_Scene = SCENE_BATTLE_MAP;
    Frames(59);
    EXPECT_EQ(g_PlayFrameCounter, 59);
    EXPECT_EQ(g_SaveData.totalPlaySeconds, 0);
    Frames(1);
    EXPECT_EQ(g_PlayFrameCounter, 0);
    EXPECT_EQ(g_SaveData.totalPlaySeconds, 1);
    EXPECT_EQ(g_SaveData.gamePlaySeconds, 1);
    g_Scene = SCENE_TITLE;
    Frames(120);
    EXPECT_EQ(g_SaveData.totalPlaySeconds, 3);
    EXPECT_EQ(g_SaveData.gamePlaySeconds, 1);
    // Any other id counts as outside the title.
    g_Scene = static_cast<SceneId>(-1);
    Frames(60);
    EXPECT_EQ(g_SaveData.gamePlaySeconds, 2);
}

TEST_F(PlayTime, BothCountersStandStillAt999Hours59Minutes59Seconds)
{
    g_Scene = SCENE_PREPARATION;
    g_SaveData.totalPlaySeconds = kMaxPlaySeconds;
    g_SaveData.gamePlaySeconds = kMaxPlaySeconds - 1;
    Frames(60);
    EXPECT_EQ(g_SaveData.totalPlaySeconds, kMaxPlaySeconds);
    EXPECT_EQ(g_SaveData.gamePlaySeconds, kMaxPlaySeconds);
    Frames(600);
    EXPECT_EQ(g_SaveData.totalPlaySeconds, 3599999);
    EXPECT_EQ(g_SaveData.gamePlaySeconds, 3599999);
    // A counter beyond the cap (a damaged save) stays where it is.
    g_SaveData.gamePlaySeconds = 5000000;
    Frames(60);
    EXPECT_EQ(g_SaveData.gamePlaySeconds, 5000000);
}

}  // namespace
