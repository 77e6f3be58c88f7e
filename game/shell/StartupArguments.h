// What the command line asks of the start-up: "-pid" followed by the id of a
// process to wait for, and "-update" (start the program again and end).
// Arguments are compared exactly, letter case included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StartupArguments {
    // The first "-pid" that has a next argument, when that argument is a
    // decimal number (an optional minus sign, then digits, nothing else, in
    // the range of a 64-bit number).
    bool hasPid = false;
    int64_t pid = 0;
    // Some argument from the second on is "-update".
    bool update = false;
};

StartupArguments ParseStartupArguments(int argc, char* const* argv);

// What the start-up does once the updater replacement has been tried.
enum class RestartChoice {
    None,              // go on with the start
    RestartForUpdate,  // start again with "-pid", this id and "-update"; end
    Relaunch,          // "-update": start again with "-pid" and this id; end
    // Started for the update and the updater still cannot be replaced: a
    // restart would fail the same way without end, so the start goes on.
    GoOnWithoutUpdate,
};
RestartChoice ChooseRestart(bool updaterReplaced, bool updateArgument);

// The arguments of a restart: "-pid" and `ownPid` in decimal, then "-update"
// when `update` is set.
std::vector<std::string> RestartArguments(int64_t ownPid, bool update);
