// The real program, headless: one instance at a time, refusal of a second,
// and a lock that dies with a killed holder.
#include "platform/PlatProcess.h"
#include "tests/app/ChildProcess.h"
#include "tests/app/ProgramFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace {

using apptest::ChildProcess;
using apptest::WaitFor;

// LockHeld asks for the lock by this title, so it sees a child's lock only while the program uses
// the same one.
const char kTitle[] = u8"Miraveth　ver1.20";
const char kRefusal[] = u8"ERROR: ２重起動は許可されてません\n";

class AppInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "mv_app_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        lockFolder = pattern;
        // This process looks at the same lock file as the children.
        setenv("XDG_RUNTIME_DIR", lockFolder.c_str(), 1);
        env = {{"MIRAVETH_HEADLESS", "1"}, {"XDG_RUNTIME_DIR", lockFolder}};
    }
    void TearDown() override { std::filesystem::remove_all(lockFolder); }

    // Whether some process holds the game's lock.
    static bool LockHeld()
    {
        // When nobody holds the lock, Acquire may hand it to this process; `lock` is local, so it
        // is not kept past the return. Any outcome but HeldElsewhere counts as not held.
        std::unique_ptr<plat::InstanceLock> lock;
        return plat::InstanceLock::Acquire(kTitle, &lock) == plat::InstanceLock::Outcome::HeldElsewhere;
    }

    std::string lockFolder;
    std::map<std::string, std::string> env;
};

TEST_F(AppInstanceTest, SecondInstanceIsRefusedAndAKilledFirstFreesTheLock)
{
    ChildProcess first(apptest::StartableProgram(), env);
    ASSERT_TRUE(WaitFor(apptest::kRunSeconds, LockHeld)) << first.StandardError();

    ChildProcess second(apptest::StartableProgram(), env);
    // A refused start also exits with 0, so only the exact error text tells it from a normal run.
    EXPECT_EQ(second.WaitExit(apptest::kRunSeconds), 0);
    EXPECT_EQ(second.StandardError(), kRefusal);
    EXPECT_TRUE(first.IsRunning());
    EXPECT_TRUE(LockHeld());

    // SIGKILL cannot be caught, so the program gets no chance to release the lock itself. WaitExit
    // then reaps the child before the lock is looked at again.
    first.Signal(SIGKILL);
    EXPECT_EQ(first.WaitExit(apptest::kRunSeconds), std::nullopt);  // killed, not exited
    EXPECT_FALSE(LockHeld());

    // Set only now: the first child had to run without a frame limit to still hold the lock when
    // the second started.
    env["MIRAVETH_EXIT_AFTER_FRAMES"] = "30";
    ChildProcess third(apptest::StartableProgram(), env);
    ASSERT_TRUE(WaitFor(apptest::kRunSeconds, LockHeld)) << third.StandardError();
    EXPECT_EQ(third.WaitExit(apptest::kRunSeconds), 0);
    EXPECT_NE(third.StandardError().find("30 paced frames in "), std::string::npos) << third.StandardError();
    EXPECT_EQ(third.StandardError().find(kRefusal), std::string::npos);
}

TEST_F(AppInstanceTest, FrameLimitEndsTheProgramAfterItsFrames)
{
    env["MIRAVETH_EXIT_AFTER_FRAMES"] = "3";
    ChildProcess game(apptest::StartableProgram(), env);
    EXPECT_EQ(game.WaitExit(apptest::kRunSeconds), 0);
    EXPECT_NE(game.StandardError().find("3 paced frames in "), std::string::npos) << game.StandardError();
}

}  // namespace
