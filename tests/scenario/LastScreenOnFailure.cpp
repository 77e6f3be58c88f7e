/*
 * Reports a failed test on standard error and keeps the back buffer as a PNG whose path comes from
 * the test's name.
 */
#include "tests/scenario/LastScreenOnFailure.h"

#include "platform/GfxDevice.h"
#include "platform/GfxScreenshot.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace scenario {

std::string LastScreenPath(const std::string& name)
{
    std::string file;
    // The cast matters because isalnum is undefined for negative char values; Menu.Opens/0 becomes
    // Menu_Opens_0, and names differing only in punctuation share one file.
    for (const char c : name)
        file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return "failed_" + file + ".png";
}

bool KeepLastScreen(uint64_t frame, const std::string& name)
{
    const std::string path = LastScreenPath(name);
    const plat::GfxRef<plat::GfxSurface> screen = harness::BackBuffer();
    const bool kept = screen && plat::Succeeded(plat::SaveSurfacePng(screen.Get(), path));
    std::fprintf(stderr, "[scenario] %s failed in frame %llu; last screen: %s\n", name.c_str(),
                 static_cast<unsigned long long>(frame), kept ? path.c_str() : "(none drawn)");
    return kept;
}

void KeepLastScreenIfFailed(const harness::Harness* game)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test || !::testing::Test::HasFailure())
        return;
    // Without a game the frame is given as 0, yet the picture is still tried, since the back
    // buffer is not read through this pointer.
    KeepLastScreen(game ? game->FrameCount() : 0, std::string(test->test_suite_name()) + "." + test->name());
}

}  // namespace scenario
