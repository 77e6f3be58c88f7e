/*
 * Boots one headless shell game for a whole suite and lets a test draw single frames in it.
 * BootSuite installs a frame callback that runs the suite's hook and then the callable held in
 * s_scene. Frame fills that slot, steps the harness once, empties the slot and returns what was
 * drawn. BootSuite has to succeed before SetUpMap or Frame, since both work on s_harness.
 */
#include "tests/game/unit/MapDrawScene.h"

#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/shell/GameShell.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "tests/game/field/ShellGameTest.h"
#include "tests/harness/SampleGame.h"

namespace {

constexpr int kUncoverFrames = 60;

void (*s_beforeScene)() = nullptr;

}  // namespace

int SpriteSlotOf(const void* sprite)
{
    for (size_t i = 0; i < g_SpriteTable.size(); ++i)
        if (sprite && g_SpriteTable[i].sprite == sprite)
            return static_cast<int>(i);
    return -1;
}

std::unique_ptr<harness::Harness> MapDrawScene::s_harness;
std::function<void()> MapDrawScene::s_scene;

void MapDrawScene::BootSuite(void (*beforeScene)())
{
    ASSERT_TRUE(harness::SampleDataExists());
    s_beforeScene = beforeScene;
    s_harness = BootShellGame(MV_DATA_BIN, [] {
        // The callback looks the hook and the scene up again on every frame, so a test can swap
        // scenes without booting the game again.
        shelltest::BattleMapFrame([] {
            if (s_beforeScene)
                s_beforeScene();
            if (s_scene)
                s_scene();
        });
    });
    ASSERT_TRUE(s_harness);
    LoadSharedSprites();
    LoadSharedFonts();
    ASSERT_TRUE(s_harness->Step(kUncoverFrames));
}

void MapDrawScene::FinishSuite()
{
    s_scene = nullptr;
    FinishShellGame(s_harness);
    s_beforeScene = nullptr;
}

void MapDrawScene::SetUpMap(int32_t subState)
{
    ASSERT_NE(s_harness, nullptr);
    UnitTestWorld::SetUp();
    ResetMapScroll();
    InitHelpWindow();
    g_MapCursor = CMapCursor();
    g_PrepScreen = PREP_TOP_MENU;
    g_InputTrigger = 0;
    g_BattleMap.subState = subState;
    MakePlayers();
}

void MapDrawScene::TearDown()
{
    s_scene = nullptr;
    UnitTestWorld::TearDown();
}

std::vector<harness::DrawRecord> MapDrawScene::Frame(std::function<void()> scene)
{
    s_scene = std::move(scene);
    EXPECT_TRUE(s_harness->Step(1));
    // A scene may capture a test's locals by reference, so it is dropped before they go out of
    // scope and a later step cannot call it.
    s_scene = nullptr;
    return s_harness->Draws().LastFrame();
}
