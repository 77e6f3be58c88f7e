// Lua text for the talk scripts of the sample set.
#pragma once

#include <string>

namespace mvsample {

// A Shift-JIS text as a quoted Lua string: quotes, backslashes and line
// ends escaped, and a trail byte 0x5C doubled (Lua would take it for the
// start of an escape).
std::string QuoteLua(const std::string& text);

}  // namespace mvsample
