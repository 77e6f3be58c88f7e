// The characters the game's fonts must hold: the standard set (ASCII, the
// non-kanji of JIS X 0208 and the level-1 kanji) and every other character
// found in the project's string literals and in the sample texts, so that
// no text the game draws falls back to "no glyph".
#pragma once

#include <set>
#include <string>
#include <vector>

namespace mvsample {

// Every non-ASCII character (as its UTF-8 bytes) inside the string literals
// of a C++ source: ordinary, prefixed (u8, u, U, L) and raw literals;
// comments and character literals are passed over.
void ScanLiterals(const std::string& source, std::set<std::string>* characters);

// The contents of every string literal of a C++ source as written (escapes
// kept), in order: the literals ScanLiterals reads.
std::vector<std::string> StringLiterals(const std::string& source);

// Appends the C++ sources (.cpp, .h) under `folders`, each folder's files in
// name order; false with the reason when a folder cannot be read.
bool ListSources(const std::vector<std::string>& folders, std::vector<std::string>* files, std::string* error);

// Every non-ASCII character of a UTF-8 text.
void ScanText(const std::string& text, std::set<std::string>* characters);

// The list as UTF-8 text: the standard set and `extra`, each character once,
// in Shift-JIS code order, 64 to a line. Characters Shift-JIS cannot hold
// are left out (they cannot be in the game's Shift-JIS texts).
std::string CharacterListText(const std::set<std::string>& extra);

// Scans the C++ sources (.cpp, .h) under `sourceFolders`, the tables there
// that the build turns into sources (.tsv), and the texts under
// `textFolder` (which may be missing); false with the reason when a folder
// or file cannot be read.
bool ScanProject(const std::vector<std::string>& sourceFolders, const std::string& textFolder,
                 std::set<std::string>* characters, std::string* error);

}  // namespace mvsample
