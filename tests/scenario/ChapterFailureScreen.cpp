/*
 * Reports a failed test on standard output, with the PNG's path or a note that it could not be
 * saved.
 */
#include "tests/scenario/ChapterFailureScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace scenario {

void KeepLastScreenOnFailure(const harness::Harness& game, const std::string& name)
{
    if (!::testing::Test::HasFailure())
        return;
    // Built on the absolute working folder, so the printed path can be opened from elsewhere.
    const std::string path = (std::filesystem::current_path() / ("scenario_failure_" + name + ".png")).string();
    const bool saved = game.SaveScreenshot(path);
    std::cout << "[scenario " << name << "] failed at frame " << game.FrameCount() << "; last screen "
              << (saved ? path : std::string("could not be saved")) << std::endl;
}

}  // namespace scenario
