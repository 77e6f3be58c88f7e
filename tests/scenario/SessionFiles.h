// The scenarios kept as session files (tests/sessions/*.txt): reading a file
// whole, with a closing line that tells a complete file from one cut short,
// and the checks of the game's own state that their "check" lines make.
//
//   check scene title|talk|battle|ending|save|preparation|...  (or a number)
//   check title menu|load|resume|options|keyconfig
//   check options-row N
//   check volume music|effects|voice N
//   check chapter N
//   check talk running|ended
//   check talk-lines N          messages the running talk has shown (its log)
//
// A session file's last line that is not blank is "# end of session".
#pragma once

#include "tests/harness/InputSession.h"
#include "tests/harness/SessionReplay.h"

#include <string>
#include <string_view>

namespace scenario {

inline constexpr std::string_view kSessionEndLine = "# end of session";

// Reads a session's text as ParseSession does, and refuses a text whose last
// line is cut (no line end) or that stops before its closing line; false
// with "line N: why" in *error.
bool ReadSessionText(std::string_view text, harness::InputSession* session, std::string* error);
// The same from a file; a file that cannot be read is an error too.
bool ReadSessionFile(const std::string& path, harness::InputSession* session, std::string* error);

// The game's state checks above: true when the check holds; otherwise false
// with what was found in *failure ("no such check" when it is unknown).
bool CheckGameState(const harness::SessionEvent& check, std::string* failure);

// Replays a session file on the sample data with these checks; a failed
// check keeps the screen of its frame (LastScreenOnFailure.h). A file that
// cannot be read gives a result that did not complete, its reason the only
// failure.
harness::ReplayResult ReplaySessionFile(const std::string& path);

}  // namespace scenario
