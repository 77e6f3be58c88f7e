// Runs a host tool as a program: its exit status, standard output and
// standard error.
#pragma once

#include "tests/engine/file/FileTestUtil.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace filetest {

struct ToolResult {
    int status = -1;
    Bytes out;
    std::string err;
};

inline std::string ShellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `tool` with `args`; standard error goes through the file `errPath`.
inline ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args, const std::string& errPath)
{
    std::string cmd = ShellQuote(tool);
    for (const auto& a : args)
        cmd += " " + ShellQuote(a);
    cmd += " 2>" + ShellQuote(errPath);
    ToolResult r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return r;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        r.out.insert(r.out.end(), buf, buf + n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const Bytes err = ReadFile(errPath);
    r.err.assign(err.begin(), err.end());
    return r;
}

}  // namespace filetest
