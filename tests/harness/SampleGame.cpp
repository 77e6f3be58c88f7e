#include "tests/harness/SampleGame.h"

#include "engine/file/KestaFile.h"
#include "game/shell/SceneDispatcher.h"
#include "platform/PlatInputInject.h"

#include <filesystem>

namespace harness {

namespace {

std::unique_ptr<Harness> s_shared;

}  // namespace

bool InitOnSampleData()
{
    if (!GameInit())
        return false;
    KestaFile::SetPackFile(1, "data", MV_DATA_BIN);
    return true;
}

::testing::AssertionResult SampleDataExists()
{
    if (std::filesystem::exists(MV_DATA_BIN))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << MV_DATA_BIN << ": build the normal tree first";
}

std::unique_ptr<Harness> BootOnSampleData(const Options& options)
{
    const ::testing::AssertionResult exists = SampleDataExists();
    if (!exists) {
        ADD_FAILURE() << exists.message();
        return nullptr;
    }
    auto game = std::make_unique<Harness>(kGameOnSampleData, options);
    if (!game->Boot()) {
        ADD_FAILURE() << "the game did not boot on " << MV_DATA_BIN;
        return nullptr;
    }
    return game;
}

int FinishGame(std::unique_ptr<Harness>& game)
{
    // A game that ended its process (an error path) skipped its own end:
    // what it holds goes now, while the engine still runs, as the game's end
    // would have released it (not after Finish has freed the engine's
    // objects under it).
    if (game && game->EndedItsProcess())
        ReleaseAfterProcessEnd();
    const int result = game ? game->Finish() : 0;
    game.reset();
    plat::ResetInputInjection();
    ResetGameShell();
    return result;
}

Harness& SharedGame(const Options& options)
{
    if (!s_shared) {
        EXPECT_TRUE(SampleDataExists());
        ResetGameShell();
        s_shared = std::make_unique<Harness>(kGameOnSampleData, options);
        EXPECT_TRUE(s_shared->Boot());
        for (int i = 0; i < 20 && g_Scene != SCENE_TITLE; ++i)
            s_shared->Step(1);
        EXPECT_EQ(g_Scene, SCENE_TITLE);
    }
    return *s_shared;
}

void EndSharedGame()
{
    if (s_shared)
        EXPECT_EQ(FinishGame(s_shared), 0);
    else
        ResetGameShell();
}

}  // namespace harness
