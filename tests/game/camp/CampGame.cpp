/*
 * Holds the one game that the scene tests share and the state each test begins and ends with.
 * SetUp boots the game on first use and then resets the modules and the recorded audio, so counts
 * from SoundOps start at zero. TearDown drops injected input, returns the scene to the title and
 * runs one frame there.
 */
#include "tests/game/camp/CampGame.h"

#include "engine/sound/KestaSound.h"
#include "game/camp/Ending.h"
#include "game/camp/StorySoFar.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/WipeManager.h"
#include "platform/PlatInputInject.h"
#include "tests/harness/SampleGame.h"

#include <algorithm>

namespace camptest {

namespace {

class GameEnvironment : public ::testing::Environment {
public:
    void TearDown() override { harness::EndSharedGame(); }
};
// googletest owns the environment and deletes it; the constant exists so that registration runs
// during static initialisation, before the tests start.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GameEnvironment);

}  // namespace

harness::Harness& Game() { return harness::SharedGame(); }

void CampScene::SetUp()
{
    Game();
    plat::ResetInputInjection();
    ResetStorySoFar();
    ResetEnding();
    ResetWipeManager();
    Game().ClearAudio();
}

void CampScene::TearDown()
{
    plat::ResetInputInjection();
    g_StoryFlowActive = 0;
    g_Scene = SCENE_TITLE;
    Steps(1);
}

void CampScene::StartEndingFromFlow()
{
    g_Chapter = kEndingChapter;
    g_StoryFlowActive = 1;
    g_ChapterStep = STEP_EPILOGUE_2;
    g_Scene = SCENE_ENDING;
    StartEnding();
}

void CampScene::Steps(int n) { ASSERT_TRUE(Game().Step(n)); }

int CampScene::SoundOps(int op, const std::string& file)
{
    const auto& calls = Game().SoundCalls();
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.op == op && c.file == file; }));
}

int CampScene::SoundSlotsInUse()
{
    int used = 0;
    // GetSlot may give null, so the pointer is tested before inUse is read.
    for (uint32_t i = 0; i < KestaSound::GetSlotCount(); ++i)
        if (const KestaSoundSlot* slot = KestaSound::GetSlot(i); slot && slot->inUse)
            ++used;
    return used;
}

}  // namespace camptest
