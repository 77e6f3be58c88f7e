// The real program's start-up, headless: "-update" starts the program again
// and ends, "-pid" holds the start while that process runs, and the save
// folder is made under the data folder (or its box shown).
#include "platform/PlatProcess.h"
#include "tests/app/ChildProcess.h"
#include "tests/app/ProgramFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using apptest::ChildProcess;
using apptest::WaitFor;

const char kTitle[] = u8"Miraveth　ver1.20";

class AppStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This process looks at the same lock file as the children.
        setenv("XDG_RUNTIME_DIR", locks.Path().c_str(), 1);
        env = {{"MIRAVETH_HEADLESS", "1"},
               {"XDG_RUNTIME_DIR", locks.Path()},
               {"XDG_DATA_HOME", data.Path()},
               {"MIRAVETH_EXIT_AFTER_FRAMES", "30"}};
    }

    static bool LockHeld()
    {
        std::unique_ptr<plat::InstanceLock> lock;
        return plat::InstanceLock::Acquire(kTitle, &lock) == plat::InstanceLock::Outcome::HeldElsewhere;
    }
    fs::path SaveFolder() const { return fs::path(data.Path()) / "Quorrin" / "Teshmirsave"; }

    testfiles::TempFolder locks{"mv_app_locks"};
    testfiles::TempFolder data{"mv_app_data"};
    std::map<std::string, std::string> env;
};

// The process whose command line is exactly `args` (after the program), or 0.
pid_t FindProcess(const std::vector<std::string>& args)
{
    std::string want = fs::canonical(apptest::StartableProgram()).string() + '\0';
    for (const std::string& a : args)
        want += a + '\0';
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (testfiles::ReadWholeFile(entry.path().string() + "/cmdline") == want)
            return static_cast<pid_t>(std::stoi(name));
    }
    return 0;
}

TEST_F(AppStartupTest, UpdateStartsTheProgramAgainWithItsIdAndEndsWithoutAWindow)
{
    env["MIRAVETH_EXIT_AFTER_FRAMES"] = "600";
    ChildProcess first(apptest::StartableProgram(), env, {"-update"});
    const pid_t firstPid = first.Pid();
    EXPECT_EQ(first.WaitExit(apptest::kRunSeconds), 0) << first.StandardError();
    // It ended before making the save folder: whatever makes it is the new
    // instance, started with "-pid" and the first one's id.
    ASSERT_TRUE(WaitFor(apptest::kRunSeconds, [&] { return fs::is_directory(SaveFolder()); }));
    pid_t second = 0;
    ASSERT_TRUE(WaitFor(apptest::kRunSeconds, [&] { return (second = FindProcess({"-pid", std::to_string(firstPid)})) != 0; }));
    ASSERT_TRUE(WaitFor(apptest::kRunSeconds, LockHeld));
    kill(second, SIGKILL);
    EXPECT_TRUE(WaitFor(apptest::kRunSeconds, [] { return !LockHeld(); }));
}

TEST_F(AppStartupTest, APidOfARunningProcessHoldsTheStartUntilItEnds)
{
    const pid_t sleeper = fork();
    if (sleeper == 0) {
        pause();
        _exit(0);
    }
    ChildProcess game(apptest::StartableProgram(), env, {"-pid", std::to_string(sleeper)});
    // No window, no lock and no save folder while the process runs.
    EXPECT_FALSE(WaitFor(1, [&] { return LockHeld() || fs::exists(SaveFolder()); }));
    EXPECT_TRUE(game.IsRunning());
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    EXPECT_EQ(game.WaitExit(apptest::kRunSeconds), 0) << game.StandardError();
    EXPECT_NE(game.StandardError().find("30 paced frames in "), std::string::npos) << game.StandardError();
    EXPECT_TRUE(fs::is_directory(SaveFolder()));
}

TEST_F(AppStartupTest, APidThatNamesNothingToWaitForStartsAtOnce)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    for (const std::string& pid : {std::to_string(gone), std::string("abc"), std::string("0"), std::string("-3"),
                                   std::string("99999999999999999999")}) {
        ChildProcess game(apptest::StartableProgram(), env, {"-pid", pid});
        EXPECT_EQ(game.WaitExit(apptest::kRunSeconds), 0) << pid << ": " << game.StandardError();
        EXPECT_NE(game.StandardError().find("30 paced frames in "), std::string::npos) << pid;
    }
    // Its own id: the shell hands its process to the program with exec.
    ChildProcess self("/bin/sh", env, {"-c", "exec \"$0\" -pid $$", apptest::StartableProgram()});
    EXPECT_EQ(self.WaitExit(apptest::kRunSeconds), 0) << self.StandardError();
    EXPECT_NE(self.StandardError().find("30 paced frames in "), std::string::npos) << self.StandardError();
}

TEST_F(AppStartupTest, TheSaveFolderIsMadeOrItsBoxShownAndTheGameGoesOn)
{
    ChildProcess fresh(apptest::StartableProgram(), env);
    EXPECT_EQ(fresh.WaitExit(apptest::kRunSeconds), 0) << fresh.StandardError();
    EXPECT_TRUE(fs::is_directory(SaveFolder()));
    EXPECT_EQ(fresh.StandardError().find(u8"エラー"), std::string::npos);

    // A file where the maker folder should be.
    testfiles::TempFolder blocked("mv_app_blocked");
    std::ofstream(blocked / "Quorrin") << "x";
    env["XDG_DATA_HOME"] = blocked.Path();
    ChildProcess game(apptest::StartableProgram(), env);
    EXPECT_EQ(game.WaitExit(apptest::kRunSeconds), 0) << game.StandardError();
    const std::string box = u8"エラー: セーブフォルダを作れませんでした。 Quorrinまでご連絡ください。\n";
    const std::string err = game.StandardError();
    const size_t first = err.find(box);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_NE(err.find(box, first + 1), std::string::npos) << err;
    EXPECT_NE(err.find("30 paced frames in "), std::string::npos) << err;
}

}  // namespace
