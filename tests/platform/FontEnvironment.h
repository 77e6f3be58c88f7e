// The font that golden pictures of drawn text depend on: IPAGothic's file,
// its SHA-256 and the FreeType version. A picture of text is compared only
// where both are those it was made with (kept beside it as NAME.txt);
// otherwise the comparison is skipped with a note. MV_UPDATE_GOLDEN=1
// rewrites the note with the picture.
#pragma once

#include "platform/PlatFont.h"
#include "tests/platform/Sha256.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace fontgolden {

// "face PATH", "sha256 HEX" and "freetype VERSION" lines; empty when
// IPAGothic is not installed.
inline std::string FontEnvironment()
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

// The value of `key` in an environment text.
inline std::string EnvironmentValue(const std::string& environment, const std::string& key)
{
    std::istringstream lines(environment);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

// Whether the golden picture `name` in `goldenDir` was made with the font
// environment `now` (written there first under MV_UPDATE_GOLDEN=1); when it
// was not, the skipped comparison is noted on standard output.
inline bool SameFontAsGolden(const std::string& goldenDir, const std::string& name, const std::string& now)
{
    const std::string envPath = goldenDir + "/" + name + ".txt";
    const char* update = std::getenv("MV_UPDATE_GOLDEN");
    if (update && std::string(update) == "1")
        std::ofstream(envPath) << now;
    std::stringstream stored;
    stored << std::ifstream(envPath).rdbuf();
    std::string differs;
    for (const char* key : {"sha256", "freetype"})
        if (EnvironmentValue(stored.str(), key) != EnvironmentValue(now, key))
            differs += std::string(" ") + key + " " + EnvironmentValue(now, key) + " (the golden frame's: " +
                       EnvironmentValue(stored.str(), key) + ")";
    if (differs.empty())
        return true;
    std::printf("[ SKIPPED  ] pixel comparison of %s: the font differs:%s\n", name.c_str(), differs.c_str());
    return false;
}

}  // namespace fontgolden
