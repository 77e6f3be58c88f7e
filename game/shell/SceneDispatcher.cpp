#include "game/shell/SceneDispatcher.h"

#include "engine/gfx/Kesta3D.h"
#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/camp/Ending.h"
#include "game/camp/Preparation.h"
#include "game/camp/StorySoFar.h"
#include "game/save/SaveData.h"
#include "game/save/UpdateCheckScene.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/ChapterTitleCard.h"
#include "game/shell/OptionsScreen.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/TitleScene.h"
#include "game/shell/WipeManager.h"

SceneId g_Scene = SCENE_TITLE;
uint8_t g_StoryFlowActive = 0;

namespace {

constexpr SceneTable kGameSceneTable = {
    &UpdateChapterFlow,
    {
        &UpdateTitleScene,         // 0
        &UpdateOptionsScreen,      // 1
        nullptr,                   // 2: no scene
        &UpdatePreparation,        // 3
        &UpdateStorySoFar,         // 4
        &UpdateChapterTitleCard,   // 5
        &RunSaveScene,             // 6
        &UpdateBattleMap,          // 7
        &RunTalkScene,             // 8
        &RunPreparationTalkScene,  // 9
        &RunMapTalkScene,          // 10
        &UpdateEnding,             // 11
        &UpdateVersionCheckScene,  // 12
    },
};

// One frame of a talk scene on manager M: the talk advances even while
// nothing can be drawn.
template <class Manager>
void RunTalkSequence(Manager* manager, bool battleMapBelow)
{
    manager->update();
    const bool begun = Kesta3D::BeginScene();
    if (begun) {
        if (battleMapBelow)
            g_BattleMap.DrawBattleMap();
        manager->draw();
        BeginSpriteQueues();
        cWipeManagerObj.Draw();
        CloseSpriteQueues();
        // Nested in the scene begun above, so it cannot fail; the render
        // ends this inner level.
        if (Kesta3D::BeginScene())
            RenderSpriteQueues();
    }
    // A failed begin still raised the scene count: ending it here keeps
    // every later scene able to reach the device.
    Kesta3D::EndScene();
}

}  // namespace

SceneTable g_SceneTable = kGameSceneTable;

void ResetSceneTable() { g_SceneTable = kGameSceneTable; }

void DispatchScene()
{
    if (g_StoryFlowActive == 1 && g_SceneTable.chapterFlow)
        g_SceneTable.chapterFlow();
    const int32_t id = g_Scene;
    if (id >= 0 && id < kSceneIdCount && g_SceneTable.scenes[id])
        g_SceneTable.scenes[id]();
}

void RunSaveScene()
{
    BeginTitleQueues();
    g_SaveData.UpdateSaveMenu();
    DrawTitleBackground();
    DrawScreenBars();
    g_SaveData.DrawSaveMenu();
    RenderTitleQueues();
}

void RunTalkScene() { RunTalkSequence(ADVManager::getInstance(), false); }

void RunPreparationTalkScene()
{
    ADVManager* manager = ADVManager::getInstance();
    RunTalkSequence(manager, false);
    if (manager->isFinished())
        ReturnToPreparationAfterTalk();
}

void RunMapTalkScene() { RunTalkSequence(ADVMapManager::getInstance(), true); }

void ResetSceneDispatcher()
{
    g_Scene = SCENE_TITLE;
    g_StoryFlowActive = 0;
    ResetSceneTable();
}
