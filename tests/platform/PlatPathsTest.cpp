// The user's data folder from the environment, and folders made on demand.
#include "platform/PlatPaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied before the new one is set, because setenv may invalidate what getenv
    // returned. The name is kept as a bare pointer, so it must outlive the object; the tests pass
    // literals.
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~EnvVar() { Set(old_); }

private:
    void Set(const std::optional<std::string>& value)
    {
        // Unset and empty are different states here: no value removes the variable, while "" sets
        // it to empty text.
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }

    const char* name_;
    std::optional<std::string> old_;
};

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so it needs a changeable buffer, and dir_
        // is taken from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "mv_paths_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string dir_;
};

TEST_F(PathsTest, DataFolderComesFromTheEnvironmentAndIsMade)
{
    std::ofstream(dir_ + "/file") << "x";
    const std::optional<std::string> unset;
    // An absolute XDG path wins and loses its trailing slashes. A relative or empty one is passed
    // over for HOME plus "/.local/share". An XDG folder that cannot be made gives nothing and does
    // not fall back to HOME, as the last case shows.
    const struct {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string expected;  // empty: none
    } cases[] = {
        {dir_ + "/xdg/data", dir_ + "/home", dir_ + "/xdg/data"},
        {dir_ + "/xdg2///", unset, dir_ + "/xdg2"},
        {std::string("relative/data"), dir_ + "/home", dir_ + "/home/.local/share"},
        {std::string(""), dir_ + "/home", dir_ + "/home/.local/share"},
        {unset, dir_ + "/home2/", dir_ + "/home2/.local/share"},
        {unset, unset, ""},
        {unset, std::string("relative"), ""},
        {unset, std::string(""), ""},
        {dir_ + "/file/data", dir_ + "/home", ""},  // cannot be made under a file
    };
    for (const auto& c : cases) {
        // Both guards live for one round, so each case starts from the process's own environment.
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        const std::string folder = plat::UserDataFolder();
        EXPECT_EQ(folder, c.expected) << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
        if (!folder.empty()) {
            EXPECT_TRUE(fs::is_directory(folder)) << folder;
        }
    }
}

TEST_F(PathsTest, MakeFolderMakesOneFolderOnce)
{
    const std::string folder = dir_ + "/one/";
    EXPECT_FALSE(plat::FolderExists(folder));
    EXPECT_TRUE(plat::MakeFolder(folder));
    EXPECT_TRUE(plat::FolderExists(folder));
    // True means that this call made the folder, so a folder that already exists gives false.
    // Parents are not made either, which the next line checks.
    EXPECT_FALSE(plat::MakeFolder(folder));
    EXPECT_FALSE(plat::MakeFolder(dir_ + "/missing/two"));
    std::ofstream(dir_ + "/file") << "x";
    EXPECT_FALSE(plat::FolderExists(dir_ + "/file"));
    EXPECT_FALSE(plat::MakeFolder(dir_ + "/file"));
}

}  // namespace
