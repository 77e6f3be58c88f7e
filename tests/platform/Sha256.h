// SHA-256 of a file, for tests that tie a golden frame to the exact font file
// it was drawn from.
#pragma once

#include <string>

namespace testfiles {

// The lowercase hexadecimal digest of the file's bytes; empty when the file
// cannot be read.
std::string Sha256OfFile(const std::string& path);

}  // namespace testfiles
