// Lua text for the talk scripts of the sample set.
#pragma once

#include <string>
#include <vector>

namespace mvsample {

// A Shift-JIS text as a quoted Lua string: quotes, backslashes and line
// ends escaped, and a trail byte 0x5C doubled (Lua would take it for the
// start of an escape).
std::string QuoteLua(const std::string& text);

// The keys of every character the start-up script registers, in its order.
std::vector<std::string> TalkCharaKeys();

}  // namespace mvsample
