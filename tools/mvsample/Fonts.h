// The game's fonts in the sample set, and the face they are drawn from.
#pragma once

#include <string>

namespace mvsample {

// The face the fonts are drawn from, for the manifest.
struct FontFacts {
    std::string file;
    std::string sha256;
    std::string freetype;
};

struct Context;

// The character list of the project's sources (their string literals) and
// sample texts, written to `path` unless it already holds exactly that.
bool WriteCharacterList(const Context& context, const std::string& path, std::string* error);

// Finds IPA Gothic; false with a message naming the file and the Debian
// package that installs it when it is missing.
bool FindGameFace(FontFacts* facts, std::string* error);

}  // namespace mvsample
