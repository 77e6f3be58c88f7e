// The executable's folder and the single-instance lock: file names made from
// any title, one holder at a time, and the lock's release with its holder.
#include "platform/PlatProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ExecutableFolder, IsTheFolderOfThisTest)
{
    const std::string folder = plat::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "test_platform_process"));
}

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mv_lock_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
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
    EXPECT_EQ((dash - 6) % 3, 0u) << name;
}

TEST_F(InstanceLockTest, WithoutARuntimeFolderTheTempFolderNamesTheUser)
{
    unsetenv("XDG_RUNTIME_DIR");
    const std::string path = plat::InstanceLock::PathFor("t");
    EXPECT_EQ(std::filesystem::path(path).filename().string(), "kesta-" + std::to_string(getuid()) + "-t.lock");
}

TEST_F(InstanceLockTest, OneHolderAtATime)
{
    std::unique_ptr<plat::InstanceLock> first, second;
    ASSERT_EQ(plat::InstanceLock::Acquire("game", &first), plat::InstanceLock::Outcome::Acquired);
    EXPECT_EQ(plat::InstanceLock::Acquire("game", &second), plat::InstanceLock::Outcome::HeldElsewhere);
    EXPECT_FALSE(second);
    EXPECT_EQ(plat::InstanceLock::Acquire("other game", &second), plat::InstanceLock::Outcome::Acquired);
    first.reset();
    EXPECT_EQ(plat::InstanceLock::Acquire("game", &first), plat::InstanceLock::Outcome::Acquired);
}

TEST_F(InstanceLockTest, ALockDiesWithAKilledHolder)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        std::unique_ptr<plat::InstanceLock> lock;
        const char ok = plat::InstanceLock::Acquire("game", &lock) == plat::InstanceLock::Outcome::Acquired ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    std::unique_ptr<plat::InstanceLock> lock;
    EXPECT_EQ(plat::InstanceLock::Acquire("game", &lock), plat::InstanceLock::Outcome::HeldElsewhere);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(plat::InstanceLock::Acquire("game", &lock), plat::InstanceLock::Outcome::Acquired);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(InstanceLockTest, AnUnusableFolderRefusesNothing)
{
    const std::string blocker = folder + "/kesta-game.lock";
    std::filesystem::create_directory(blocker);  // a folder where the file should be
    std::unique_ptr<plat::InstanceLock> lock;
    EXPECT_EQ(plat::InstanceLock::Acquire("game", &lock), plat::InstanceLock::Outcome::Unavailable);
}

}  // namespace
