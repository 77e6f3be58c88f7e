/*
 * Turns the command line into flags and a process id, picks the restart choice from two booleans,
 * and builds the arguments that a restarted copy parses again. The functions share no state, and
 * what RestartArguments writes is what ParseStartupArguments reads.
 */
#include "game/shell/StartupArguments.h"

#include <cstring>
#include <limits>

namespace {

bool ParseDecimal(const char* text, int64_t* out)
{
    const bool negative = *text == '-';
    if (negative)
        ++text;
    if (*text == '\0')
        return false;
    // Accumulated as a negative number, whose range holds every int64.
    int64_t value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
        const int digit = *text - '0';
        // Tests before multiplying, so nothing overflows. With value -922337203685477580, digit 8
        // gives that same limit and passes, ending at the int64 minimum; digit 9 gives a limit
        // ending in 579 and is refused.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10)
            return false;
        value = value * 10 - digit;
    }
    // The minimum has no positive counterpart, so 9223372036854775808 is valid only with its minus
    // sign.
    if (!negative && value == std::numeric_limits<int64_t>::min())
        return false;
    *out = negative ? value : -value;
    return true;
}

}  // namespace

StartupArguments ParseStartupArguments(int argc, char* const* argv)
{
    StartupArguments args;
    bool pidSeen = false;
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "-update") == 0)
            args.update = true;
        // A "-pid" with nothing after it is passed over.
        if (!pidSeen && std::strcmp(argv[i], "-pid") == 0 && i + 1 < argc && argv[i + 1]) {
            // Set even when the number is malformed, so a later "-pid" is not tried. The value is
            // not skipped by the loop: "-pid -update" leaves hasPid false and still sets update.
            pidSeen = true;
            args.hasPid = ParseDecimal(argv[i + 1], &args.pid);
            if (!args.hasPid)
                args.pid = 0;
        }
    }
    return args;
}

RestartChoice ChooseRestart(bool updaterReplaced, bool updateArgument)
{
    if (!updaterReplaced)
        return updateArgument ? RestartChoice::GoOnWithoutUpdate : RestartChoice::RestartForUpdate;
    return updateArgument ? RestartChoice::Relaunch : RestartChoice::None;
}

std::vector<std::string> RestartArguments(int64_t ownPid, bool update)
{
    std::vector<std::string> args = {"-pid", std::to_string(ownPid)};
    if (update)
        args.push_back("-update");
    return args;
}
