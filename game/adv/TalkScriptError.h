// The error a talk script command raises: its text becomes the Lua error
// message of the running script, unchanged (the script host installs the
// handler that turns it into one once the command's own frame has ended).
#pragma once

#include <stdexcept>
#include <string>

class TalkScriptError : public std::runtime_error {
public:
    // Longest message text; longer formats are cut.
    static constexpr std::size_t kMaxLength = 1023;

    explicit TalkScriptError(const std::string& text) : std::runtime_error(text) {}

    // printf into at most kMaxLength characters.
    static TalkScriptError Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
