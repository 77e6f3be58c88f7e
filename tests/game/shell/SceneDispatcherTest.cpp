// The dispatcher on its own: the chapter flow first while the story flow is
// on, one entry per scene id, nothing for ids without a scene, and the talk
// scenes' sequence with their managers.
#include "game/shell/SceneDispatcher.h"

#include "game/adv/ADVManager.h"
#include "game/shell/GameShell.h"
#include "tests/game/shell/RecordingTalkManagers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Shared log of the recording entries and the recording chapter flow. Expectations compare its
// whole contents, so it is cleared before each dispatch that is checked.
std::vector<std::string> g_calls;

// A template because the scene table takes plain function pointers, which cannot carry an id: each
// id needs a function of its own. RecordScene<7> logs "scene 7".
template <int Id>
void RecordScene()
{
    g_calls.push_back("scene " + std::to_string(Id));
}

// SetUp does not put this back, so a test that turns the story flow on must set it first.
SceneId g_flowStores = SCENE_TITLE;
void RecordChapterFlow()
{
    g_calls.push_back("flow");
    g_Scene = g_flowStores;
}

class SceneDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGameShell();
        g_calls.clear();
        g_SceneTable.chapterFlow = &RecordChapterFlow;
        Fill<0>();
    }
    void TearDown() override { ResetGameShell(); }

    template <int Id>
    void Fill()
    {
        // Ends the recursion at compile time: for Id equal to kSceneIdCount the body is discarded
        // and no further Fill is instantiated. Id 2 is left null, as in the game's own table.
        if constexpr (Id < kSceneIdCount) {
            g_SceneTable.scenes[Id] = Id == 2 ? nullptr : &RecordScene<Id>;
            Fill<Id + 1>();
        }
    }
};

TEST_F(SceneDispatcherTest, EachIdRunsItsOwnEntryAndOthersRunNothing)
{
    for (int32_t id = 0; id < kSceneIdCount; ++id) {
        g_calls.clear();
        g_Scene = static_cast<SceneId>(id);
        DispatchScene();
        if (id == 2)
            EXPECT_TRUE(g_calls.empty());
        else
            EXPECT_EQ(g_calls, std::vector<std::string>{"scene " + std::to_string(id)}) << id;
    }
    // Both neighbours of the valid range and both extremes of the type. None may index the table,
    // and the id itself must survive the dispatch.
    for (int32_t id : {INT32_MIN, -1, 13, 14, 1000, INT32_MAX}) {
        g_calls.clear();
        g_Scene = static_cast<SceneId>(id);
        DispatchScene();
        EXPECT_TRUE(g_calls.empty()) << id;
        EXPECT_EQ(g_Scene, id);
    }
}

TEST_F(SceneDispatcherTest, TheChapterFlowRunsFirstOnlyWhileTheStoryFlowIsOne)
{
    g_Scene = SCENE_BATTLE_MAP;
    g_flowStores = SCENE_CHAPTER_TITLE;
    // Only exactly 1 turns the flow on, so 2 and 255 must behave like 0. If the flow ran, the log
    // would hold "flow" and "scene 5" instead of "scene 7".
    for (uint8_t flag : {0, 2, 255}) {
        g_calls.clear();
        g_StoryFlowActive = flag;
        DispatchScene();
        EXPECT_EQ(g_calls, std::vector<std::string>{"scene 7"}) << int(flag);
    }
    // A store by the chapter flow is dispatched in the same frame.
    g_calls.clear();
    // g_Scene is still 7 here. The flow stores 5, and "scene 5" appears only if the dispatcher
    // reads g_Scene after the flow has run.
    g_StoryFlowActive = 1;
    DispatchScene();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"flow", "scene 5"}));
}

TEST_F(SceneDispatcherTest, TheGameTableComesBackWithTheReset)
{
    // Replaces the recorders that SetUp put in, so the checks below see the game's own functions.
    ResetSceneTable();
    EXPECT_EQ(g_SceneTable.scenes[2], nullptr);
    EXPECT_EQ(g_SceneTable.scenes[SCENE_SAVE], &RunSaveScene);
    EXPECT_EQ(g_SceneTable.scenes[SCENE_TALK], &RunTalkScene);
    EXPECT_EQ(g_SceneTable.scenes[SCENE_PREPARATION_TALK], &RunPreparationTalkScene);
    EXPECT_EQ(g_SceneTable.scenes[SCENE_MAP_TALK], &RunMapTalkScene);
    for (int32_t id = 0; id < kSceneIdCount; ++id)
        EXPECT_EQ(g_SceneTable.scenes[id] == nullptr, id == 2) << id;
    EXPECT_NE(g_SceneTable.chapterFlow, nullptr);
}

TEST_F(SceneDispatcherTest, TalkScenesUpdateAndDrawTheirOwnManager)
{
    ResetSceneTable();
    RecordingTalkManagers talk;
    const struct {
        SceneId scene;
        std::vector<std::string> want;
    } cases[] = {
        {SCENE_TALK, {"adv update", "adv draw"}},
        {SCENE_PREPARATION_TALK, {"adv update", "adv draw", "adv finished?"}},
        {SCENE_MAP_TALK, {"map update", "map draw"}},
    };
    for (const auto& c : cases) {
        talk.calls.clear();
        g_Scene = c.scene;
        DispatchScene();
        EXPECT_EQ(talk.calls, c.want) << c.scene;
        // Holds for the preparation talk too, because the recorder's finished flag is still false.
        EXPECT_EQ(g_Scene, c.scene);
    }
}

TEST_F(SceneDispatcherTest, APreparationTalkReturnsInTheFrameItFirstReportsFinished)
{
    ResetSceneTable();
    RecordingTalkManagers talk;
    g_Scene = SCENE_PREPARATION_TALK;
    // Being asked and answering false must not leave the scene, however many frames pass.
    for (int frame = 0; frame < 3; ++frame) {
        DispatchScene();
        EXPECT_EQ(g_Scene, SCENE_PREPARATION_TALK) << frame;
    }
    talk.adv->finished = true;
    DispatchScene();
    EXPECT_EQ(g_Scene, SCENE_PREPARATION);
}

}  // namespace
