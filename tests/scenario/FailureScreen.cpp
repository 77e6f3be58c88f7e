/*
 * When the guard is destroyed after a test failure, prints the frame reached and tries to save the
 * game's screen to a PNG named after the test.
 */
#include "tests/scenario/FailureScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace play {

std::string FailureScreen::PathForCurrentTest()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "scenario";
    // Slashes go before the name is joined to the folder, since each would add a directory level:
    // Menu.Opens/0 ends as Menu.Opens_0.failed.png.
    for (char& c : name)
        if (c == '/')
            c = '_';
    return (std::filesystem::current_path() / (name + ".failed.png")).string();
}

FailureScreen::~FailureScreen()
{
    if (!::testing::Test::HasFailure())
        return;
    const harness::Harness* game = m_game->get();
    // Without a game there is neither a frame count nor a screen to take.
    if (!game) {
        std::printf("scenario failed with no game running\n");
        return;
    }
    const std::string path = PathForCurrentTest();
    const bool saved = game->SaveScreenshot(path);
    std::printf("scenario failed at frame %llu; last screen %s%s\n",
                static_cast<unsigned long long>(game->FrameCount()), saved ? "saved as " : "not saved: ",
                path.c_str());
}

}  // namespace play
