/*
 * Once the running test has failed, saves the game's screen under a name built from that test and
 * prints the frame count with the outcome.
 */
#include "tests/scenario/FailedFrameShot.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace campplay {

std::string FailedFrameFile()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scenario";
    // Parameterized tests have slashes in their names, which a path would take for folders:
    // Camp/Menu.Opens/0 gives failed_Camp_Menu.Opens_0.png.
    for (char& c : name)
        if (c == '/')
            c = '_';
    return "failed_" + name + ".png";
}

void ShootFailedFrame(const harness::Harness* game)
{
    if (!game || !::testing::Test::HasFailure())
        return;
    const std::string file = FailedFrameFile();
    const bool saved = game->SaveScreenshot(file);
    std::printf("scenario failed at frame %llu; last screen: %s\n",
                static_cast<unsigned long long>(game->FrameCount()), saved ? file.c_str() : "not saved (no device)");
}

}  // namespace campplay
