// The executable's folder and the single-instance lock: file names made from
// any title, one holder at a time, and the lock's release with its holder.
// The restart calls: waiting for another process, starting this program
// again detached, and the test hooks of both.
#include "platform/PlatProcess.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(ExecutableFolder, IsTheFolderOfThisTest)
{
    const std::string folder = plat::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    // Callers add their own separator, so the folder must come without one.
    EXPECT_NE(folder.back(), '/');
    // The name is that of this test's executable and must change together with it.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "test_platform_process"));
}

// Gives each test a runtime folder of its own, so its locks cannot meet those of a running game or
// of another test.
class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mv_lock_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // An unset variable is stored as empty text, which TearDown takes as the sign to unset it
        // again. The copy is needed because setenv may invalidate the pointer.
        saved = old ? old : "";
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (saved.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        std::filesystem::remove_all(folder);
    }

    std::string folder;
    std::string saved;
};

TEST_F(InstanceLockTest, FileNamesAreSafeForAnyTitle)
{
    // Bytes that do not suit a file name become % and two hex digits: the wide space is E3 80 80
    // in UTF-8 and so %E3%80%80, and a slash is %2F. Dots can stay, since behind the prefix ".."
    // no longer names the parent folder.
    const struct {
        const char* title;
        const char* file;
    } cases[] = {
        {u8"Miraveth　ver1.20", "kesta-Miraveth%E3%80%80ver1.20.lock"},
        {"a/b\\c", "kesta-a%2Fb%5Cc.lock"},
        {"..", "kesta-...lock"},
        {"", "kesta-.lock"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::InstanceLock::PathFor(c.title), folder + "/" + c.file) << c.title;
}

TEST_F(InstanceLockTest, LongTitlesAreCutAndKeptApartByAHash)
{
    // The titles differ in their last character alone, which the cut removes, so the hash must
    // cover the whole title. 255 bytes is the usual limit of a Linux file name.
    const std::string a(700, 'x'), b = a + "y";
    const std::string pathA = plat::InstanceLock::PathFor(a), pathB = plat::InstanceLock::PathFor(b);
    EXPECT_NE(pathA, pathB);
    for (const std::string& p : {pathA, pathB})
        EXPECT_LE(std::filesystem::path(p).filename().string().size(), 255u);
    // Cutting never splits an escape.
    const std::string kana = plat::InstanceLock::PathFor(std::string(300, '\xE3'));
    const std::string name = std::filesystem::path(kana).filename().string();
    const size_t dash = name.rfind('-');
    ASSERT_NE(dash, std::string::npos);
    // "kesta-" is 6 characters and each byte E3 is written as three, "%E3". The length between the
    // prefix and the dash before the hash must therefore divide by three, or an escape was cut in
    // half.
    EXPECT_EQ((dash - 6) % 3, 0u) << name;
}

TEST_F(InstanceLockTest, WithoutARuntimeFolderTheTempFolderNamesTheUser)
{
    unsetenv("XDG_RUNTIME_DIR");
    const std::string path = plat::InstanceLock::PathFor("t");
    // The temp folder is shared by all users, so the user id keeps one user's lock file from
    // getting in another's way.
    EXPECT_EQ(std::filesystem::path(path).filename().string(), "kesta-" + std::to_string(getuid()) + "-t.lock");
}

TEST_F(InstanceLockTest, OneHolderAtATime)
{
    std::unique_ptr<plat::InstanceLock> first, second;
    ASSERT_EQ(plat::InstanceLock::Acquire("game", &first), plat::InstanceLock::Outcome::Acquired);
    // The lock excludes a second attempt even from the process that holds it, and leaves the
    // pointer empty. Another title has a lock of its own, and resetting the first pointer frees
    // its title again.
    EXPECT_EQ(plat::InstanceLock::Acquire("game", &second), plat::InstanceLock::Outcome::HeldElsewhere);
    EXPECT_FALSE(second);
    EXPECT_EQ(plat::InstanceLock::Acquire("other game", &second), plat::InstanceLock::Outcome::Acquired);
    first.reset();
    EXPECT_EQ(plat::InstanceLock::Acquire("game", &first), plat::InstanceLock::Outcome::Acquired);
}

TEST_F(InstanceLockTest, ALockDiesWithAKilledHolder)
{
    // The pipe tells the parent when the child has tried for the lock. Without it the parent could
    // try first and take the lock itself.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        std::unique_ptr<plat::InstanceLock> lock;
        const char ok = plat::InstanceLock::Acquire("game", &lock) == plat::InstanceLock::Outcome::Acquired ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1)
            _exit(1);
        // The child holds the lock until it is killed. It leaves through _exit, as a normal exit
        // would run the test program's own cleanup a second time.
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    std::unique_ptr<plat::InstanceLock> lock;
    EXPECT_EQ(plat::InstanceLock::Acquire("game", &lock), plat::InstanceLock::Outcome::HeldElsewhere);
    kill(child, SIGKILL);
    // kill returns before the child is gone, so the wait must come before the next attempt.
    // SIGKILL runs no destructors: the system itself has to release the lock.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(plat::InstanceLock::Acquire("game", &lock), plat::InstanceLock::Outcome::Acquired);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(InstanceLockTest, AnUnusableFolderRefusesNothing)
{
    // This is the name PathFor gives for "game", so the lock file cannot be opened. The outcome
    // must differ from HeldElsewhere, or a broken folder would look like a running game.
    const std::string blocker = folder + "/kesta-game.lock";
    std::filesystem::create_directory(blocker);  // a folder where the file should be
    std::unique_ptr<plat::InstanceLock> lock;
    EXPECT_EQ(plat::InstanceLock::Acquire("game", &lock), plat::InstanceLock::Outcome::Unavailable);
}

// ---- Restart calls -------------------------------------------------------------

// A child that sleeps until it is killed.
pid_t StartSleeper()
{
    const pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    return child;
}

// Reaping is part of ending the child: until waitpid, a killed process stays as a zombie and its
// id is still taken.
void EndSleeper(pid_t child)
{
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(WaitForProcessEnd, ReturnsAtOnceWhenThereIsNothingToWaitFor)
{
    // A reaped child's id names no process (until the system reuses it).
    const pid_t gone = StartSleeper();
    EndSleeper(gone);
    // Zero and negative ids mean process groups to kill, and waiting for one's own id would never
    // end. Ids above INT_MAX must be refused before they are narrowed: INT64_MAX cut to 32 bits
    // would be -1.
    const int64_t ids[] = {0, -3, INT64_MIN, plat::CurrentProcessId(), int64_t{INT_MAX} + 1, INT64_MAX, gone};
    for (int64_t id : ids) {
        EXPECT_FALSE(plat::WaitForProcessEnd(id)) << id;
        EXPECT_FALSE(plat::WaitForProcessEndByPolling(id)) << id;
    }
    EXPECT_EQ(plat::CurrentProcessId(), getpid());
}

TEST(WaitForProcessEnd, BothFormsWaitUntilTheProcessHasEnded)
{
    for (bool polling : {false, true}) {
        const pid_t child = StartSleeper();
        std::atomic<bool> done{false};
        auto waiter = std::async(std::launch::async, [&] {
            const bool waited = polling ? plat::WaitForProcessEndByPolling(child) : plat::WaitForProcessEnd(child);
            done = true;
            return waited;
        });
        // The pause gives the waiter time to return too early, which the flag would show. The
        // child is still asleep at that point.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(done) << "polling " << polling;
        // The child is killed and also reaped here, so its id is gone for the polling form as
        // well.
        EndSleeper(child);
        ASSERT_EQ(waiter.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "polling " << polling;
        EXPECT_TRUE(waiter.get()) << "polling " << polling;
    }
}

// Run only as the child that SpawnStartsThisProgramDetached starts: writes
// its arguments and whether it leads a session of its own.
TEST(SpawnedChild, ReportsItself)
{
    const char* report = std::getenv("MV_SPAWN_REPORT");
    if (!report)
        GTEST_SKIP() << "only as a spawned child";
    std::string cmdline = testfiles::ReadWholeFile("/proc/self/cmdline");
    // The report is written under another name, closed and then renamed, so the parent finds it
    // whole or not at all.
    std::ofstream out(std::string(report) + ".tmp", std::ios::binary);
    out << (getsid(0) == getpid() ? "session leader" : "in the parent's session") << '\n' << cmdline;
    out.close();
    std::filesystem::rename(std::string(report) + ".tmp", report);
}

TEST(SpawnSelfDetached, StartsThisProgramWithItsArgumentsInASessionOfItsOwn)
{
    const std::string report = (std::filesystem::temp_directory_path() /
                                ("mv_spawn_" + std::to_string(getpid()) + ".txt"))
                                   .string();
    std::filesystem::remove(report);
    setenv("MV_SPAWN_REPORT", report.c_str(), 1);
    // The filter makes the child run the reporting test alone. The other arguments check that a
    // space, an empty string and a leading dash arrive unchanged.
    const std::vector<std::string> args = {"--gtest_filter=SpawnedChild.ReportsItself", "a b", "", "-pid"};
    const bool started = plat::SpawnSelfDetached(args);
    // The child has its copy of the environment by now. Unsetting before the assertion keeps the
    // variable from staying behind when the start fails.
    unsetenv("MV_SPAWN_REPORT");
    ASSERT_TRUE(started);
    // The child is still this process's child: reap it.
    int status = 0;
    // The wait also makes sure that the child has finished its report before it is read. It takes
    // any child, so the other tests must have reaped theirs.
    const pid_t child = wait(&status);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string got = testfiles::ReadWholeFile(report);
    std::filesystem::remove(report);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // /proc/self/cmdline ends each argument with a zero byte, the last one too. The first must be
    // the resolved path of this program.
    std::string want = "session leader\n" + self + '\0';
    for (const std::string& a : args)
        want += a + '\0';
    EXPECT_EQ(got, want);
}

// The hook below captures nothing and so needs a variable outside the test to record into.
std::vector<int> g_endCodes;

TEST(ProcessHooks, RecordersTakeTheSpawnAndTheEnd)
{
    std::vector<std::vector<std::string>> spawns;
    plat::SetSpawnRecorder(&spawns);
    EXPECT_TRUE(plat::SpawnSelfDetached({"-pid", "42"}));
    // The second argument is what the recorded call returns, which lets a test play a failed
    // start. The call is recorded either way, hence two entries.
    plat::SetSpawnRecorder(&spawns, false);
    EXPECT_FALSE(plat::SpawnSelfDetached({"-x"}));
    plat::SetSpawnRecorder(nullptr);
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[0], (std::vector<std::string>{"-pid", "42"}));

    g_endCodes.clear();
    plat::SetProcessEndHook([](int code) { g_endCodes.push_back(code); });
    // With the hook set, the call comes back to its caller; otherwise the second one could not be
    // reached.
    plat::EndProcess(0);
    plat::EndProcess(3);
    plat::SetProcessEndHook(nullptr);
    EXPECT_EQ(g_endCodes, (std::vector<int>{0, 3}));
}

}  // namespace
