/*
 * Starts a program with fork and execve, sends its output to two temporary files and follows it
 * until it ends. The constructor prepares everything the child needs, and the waiting methods poll
 * IsRunning, which alone reaps the child and stores its status. WaitExit and WaitSignal then read
 * that stored status, so they can be called repeatedly and in either order.
 */
#include "tests/app/ChildProcess.h"
#include "tests/support/TestFiles.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace apptest {
namespace {

// Inherited entries named in `changes` are dropped first, so no name appears twice. With A=1
// inherited, {A: "2"} yields A=2 and {A: ""} yields no A.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (changes.count(entry.substr(0, entry.find('='))) == 0)
            out.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty())
            out.push_back(name + "=" + value);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::map<std::string, std::string>& env,
                           const std::vector<std::string>& args)
{
    static int counter = 0;
    // The process id separates test binaries running side by side, the counter the children of one
    // binary.
    const std::string stem =
        (std::filesystem::temp_directory_path() / ("mv_child_" + std::to_string(getpid()) + "_" + std::to_string(counter++)))
            .string();
    m_outPath = stem + ".out";
    m_errPath = stem + ".err";
    std::map<std::string, std::string> changes = env;
    if (changes.count("XDG_DATA_HOME") == 0) {
        m_data = std::make_unique<testfiles::TempFolder>("mv_child_data");
        changes["XDG_DATA_HOME"] = m_data->Path();
    }
    std::vector<std::string> envStrings = MergedEnvironment(changes);
    // These pointers refer into envStrings, which must not change or go away before execve.
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string path = program;
    m_pid = fork();
    if (m_pid == 0) {
        const int out = open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0)
            dup2(out, STDOUT_FILENO);
        const int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        execve(path.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. _exit keeps the forked copy from running the test
        // binary's exit handlers or flushing its buffers.
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    if (IsRunning()) {
        Signal(SIGKILL);
        WaitExit(10);
    }
    std::filesystem::remove(m_outPath);
    std::filesystem::remove(m_errPath);
}

std::optional<int> ChildProcess::WaitExit(double seconds)
{
    WaitFor(seconds, [this] { return !IsRunning(); });
    if (!m_reaped || !WIFEXITED(m_status))
        return std::nullopt;
    return WEXITSTATUS(m_status);
}

std::optional<int> ChildProcess::WaitSignal(double seconds)
{
    WaitFor(seconds, [this] { return !IsRunning(); });
    if (!m_reaped || !WIFSIGNALED(m_status))
        return std::nullopt;
    return WTERMSIG(m_status);
}

bool ChildProcess::IsRunning()
{
    // waitpid with -1 would take any child of the test, and a reaped id may already belong to
    // another process.
    if (m_pid <= 0 || m_reaped)
        return false;
    if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_reaped = true;
    return !m_reaped;
}

void ChildProcess::Signal(int signal)
{
    // The check keeps the signal from reaching a process that reused the id.
    if (IsRunning())
        kill(m_pid, signal);
}

std::string ChildProcess::StandardOutput() const
{
    return testfiles::ReadWholeFile(m_outPath);
}

std::string ChildProcess::StandardError() const
{
    return testfiles::ReadWholeFile(m_errPath);
}

}  // namespace apptest
