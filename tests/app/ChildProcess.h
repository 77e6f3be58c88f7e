// Runs the real program as a child process for the tests of the executable.
#pragma once

#include "tests/support/TempFolder.h"

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

class ChildProcess {
public:
    // Starts `program` with `args` after its name and the test's environment
    // changed by `env` (an empty value removes the variable); its standard
    // output and error go to files. Unless `env` names XDG_DATA_HOME, the
    // child gets a private data folder of its own, so that no test touches
    // the user's save folder.
    ChildProcess(const std::string& program, const std::map<std::string, std::string>& env,
                 const std::vector<std::string>& args = {});
    // Kills a child that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // The exit code once the child has ended normally within `seconds`;
    // nothing when it is still running or ended by a signal.
    std::optional<int> WaitExit(double seconds);
    // The signal that ended the child once it has ended by one within
    // `seconds`; nothing when it is still running or exited.
    std::optional<int> WaitSignal(double seconds);
    bool IsRunning();
    void Signal(int signal);
    std::string StandardOutput() const;
    std::string StandardError() const;

private:
    std::unique_ptr<testfiles::TempFolder> m_data;
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
    std::string m_outPath;
    std::string m_errPath;
};

// How long a test waits for the program to start, run its frames and end:
// the start loads every shared image, font and sound of data.bin, seconds
// of work that a machine busy with other builds can stretch far.
constexpr double kRunSeconds = 120;

// Polls `condition` every 10 ms for at most `seconds`.
template <class Condition>
bool WaitFor(double seconds, Condition condition);

}  // namespace apptest

#include <chrono>
#include <thread>

template <class Condition>
bool apptest::WaitFor(double seconds, Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
