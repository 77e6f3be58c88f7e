// Runs mvroster and reads the unit tables it is compared with.
#pragma once

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace rostertool {

// mvroster's standard output for `args` (standard error dropped). With
// `status` its exit status goes there; without, a non-zero status fails
// the test.
inline std::string Run(const std::string& args, int* status = nullptr)
{
    const std::string cmd = std::string(MVROSTER_PATH) + " " + args + " 2>/dev/null";
    std::string out;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int raw = pclose(pipe);
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    else
        EXPECT_EQ(raw, 0) << cmd;
    return out;
}

// A table of game/unit/data without its comment lines.
inline std::string TableText(const std::string& name)
{
    std::istringstream in(testfiles::ReadWholeFile(std::string(MV_UNIT_DATA_DIR) + "/" + name));
    std::string line, out;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            out += line + "\n";
    return out;
}

}  // namespace rostertool
