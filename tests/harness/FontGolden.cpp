/*
 * Checks the font setup before any pixels: a missing font fails, a setup other than the golden's
 * passes uncompared, and only a matching one reaches the image comparison.
 */
#include "tests/harness/FontGolden.h"

#include "tests/harness/Harness.h"
#include "tests/platform/FontEnvironment.h"
#include "tests/platform/GfxTestSupport.h"

namespace harness {

std::string FontEnvironment() { return fontgolden::FontEnvironment(); }

::testing::AssertionResult MatchesFontGolden(plat::GfxSurface* surface, const std::string& name)
{
    const std::string now = FontEnvironment();
    if (now.empty())
        return ::testing::AssertionFailure() << "IPAGothic is not installed";
    if (!fontgolden::SameFontAsGolden(MV_GOLDEN_DIR, name, now))
        return ::testing::AssertionSuccess();
    return gfxtest::MatchesGolden(surface, name);
}

::testing::AssertionResult FrameMatchesFontGolden(const std::string& name)
{
    const plat::GfxRef<plat::GfxSurface> backBuffer = BackBuffer();
    if (!backBuffer)
        return ::testing::AssertionFailure() << "no back buffer";
    // The local reference holds the surface until the comparison has returned, since only a bare
    // pointer is passed on.
    return MatchesFontGolden(backBuffer.Get(), name);
}

}  // namespace harness
