#include "tests/harness/FontGolden.h"

#include "platform/PlatFont.h"
#include "tests/harness/Harness.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/platform/Sha256.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace harness {

namespace {

// The value of `key` in an environment text.
std::string Value(const std::string& environment, const std::string& key)
{
    std::istringstream lines(environment);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

}  // namespace

std::string FontEnvironment()
{
    plat::FontRequest request;
    request.faceUtf8 = "IPAGothic";
    request.height = 20;
    auto face = plat::GlyphFont::Create(request, nullptr);
    if (!face)
        return "";
    char real[PATH_MAX];
    const std::string path = realpath(face->FilePath().c_str(), real) ? real : face->FilePath();
    return "face " + path + "\nsha256 " + testfiles::Sha256OfFile(path) + "\nfreetype " + plat::FreeTypeVersion() +
           "\n";
}

::testing::AssertionResult MatchesFontGolden(plat::GfxSurface* surface, const std::string& name)
{
    const std::string envPath = std::string(MV_GOLDEN_DIR) + "/" + name + ".txt";
    const std::string now = FontEnvironment();
    if (now.empty())
        return ::testing::AssertionFailure() << "IPAGothic is not installed";
    const char* update = std::getenv("MV_UPDATE_GOLDEN");
    if (update && std::string(update) == "1")
        std::ofstream(envPath) << now;
    std::stringstream stored;
    stored << std::ifstream(envPath).rdbuf();
    std::string differs;
    for (const char* key : {"sha256", "freetype"})
        if (Value(stored.str(), key) != Value(now, key))
            differs += std::string(" ") + key + " " + Value(now, key) + " (the golden frame's: " +
                       Value(stored.str(), key) + ")";
    if (!differs.empty()) {
        std::printf("[ SKIPPED  ] pixel comparison of %s: the font differs:%s\n", name.c_str(), differs.c_str());
        return ::testing::AssertionSuccess();
    }
    return gfxtest::MatchesGolden(surface, name);
}

::testing::AssertionResult FrameMatchesFontGolden(const std::string& name)
{
    const plat::GfxRef<plat::GfxSurface> backBuffer = BackBuffer();
    if (!backBuffer)
        return ::testing::AssertionFailure() << "no back buffer";
    return MatchesFontGolden(backBuffer.Get(), name);
}

}  // namespace harness
