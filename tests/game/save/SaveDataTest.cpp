// The save record's initial state and menu reset, and the save folder.
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"

#include "platform/PlatMessageBox.h"
#include "tests/game/save/SaveTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using savetest::SaveTest;

TEST(SaveDataTest, StaticInitialisationGivesTheTablesValues)
{
    CSaveData d;
    d.difficulty = 2;
    // Index 59 is the last of the 60 slots, so a reset that stopped short of the table's end would
    // show.
    d.slotDifficulty[59] = 1;
    d.suspendDate[SAVEDATE_DAY][3] = 9;
    d.chapterMvp[29] = 4;
    d.menuMode = SAVEMENU_SUSPEND;
    d.InitStatic();
    EXPECT_EQ(d.seVolume, 30);
    EXPECT_EQ(d.bgmVolume, 30);
    EXPECT_EQ(d.voiceVolume, 30);
    EXPECT_EQ(d.difficulty, 0);
    EXPECT_EQ(d.slotDifficulty[59], 0);
    EXPECT_EQ(d.suspendDate[SAVEDATE_DAY][3], 0);
    EXPECT_EQ(d.chapterMvp[29], 0);
    EXPECT_EQ(d.menuMode, SAVEMENU_LOAD);
    // Pages count from 0: 60 slots at 12 to a page give pages 0 to 4.
    EXPECT_EQ(d.lastPage, 4);
    const float cursor[4] = {74, 87, 74, 87};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.slotCursor[i], cursor[i]);
    EXPECT_EQ(d.cursor, 0);
    EXPECT_EQ(d.busy, 0);
}

TEST(SaveDataTest, ResetMenuOpensTheMenuOnTheSlotLastUsed)
{
    CSaveData d;
    // The first and last of the four values are changed, to show that the reset covers both ends.
    d.slotCursor[0] = d.slotCursor[3] = 300;
    d.menuMode = SAVEMENU_COPY_TARGET;
    d.busy = 1;
    d.promptChoice = 1;
    d.promptOpen = 1;
    d.confirmOpen = 1;
    d.cursor = 7;
    d.page = 2;
    d.ResetMenu();
    EXPECT_EQ(d.slotCursor[0], 74);
    EXPECT_EQ(d.slotCursor[3], 87);
    EXPECT_EQ(d.menuMode, SAVEMENU_LOAD);
    EXPECT_EQ(d.busy, 0);
    EXPECT_EQ(d.promptChoice, 0);
    EXPECT_EQ(d.promptOpen, 0);
    // The confirm flag is not part of the reset and keeps its 1. Cursor 7 and page 2 stay as well,
    // which is what opens the menu on the slot last used, 2 * 12 + 7 = 31.
    EXPECT_EQ(d.confirmOpen, 1);
    EXPECT_EQ(d.cursor, 7);
    EXPECT_EQ(d.page, 2);
}

class SaveFolderTest : public SaveTest {
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        // The recorder is given a pointer to a member of this fixture, so TearDown must take it
        // back before the fixture is destroyed.
        plat::SetMessageBoxRecorder(&boxes_);
    }
    void TearDown() override
    {
        plat::SetMessageBoxRecorder(nullptr);
        // Filled only when WithoutDataFolder found a HOME to remove; otherwise the variable is
        // left as it is.
        if (oldHome_)
            setenv("HOME", oldHome_->c_str(), 1);
        // Leaves the test's folder before the base class tears down, since the process may still
        // be standing in it.
        if (!oldCwd_.empty())
            fs::current_path(oldCwd_);
        SaveTest::TearDown();
    }
    // No data folder at all: neither variable is set.
    void WithoutDataFolder()
    {
        // Copied before unsetenv, after which the pointer from getenv can no longer be relied on.
        if (const char* home = std::getenv("HOME"))
            oldHome_ = home;
        unsetenv("HOME");
        unsetenv("XDG_DATA_HOME");
        oldCwd_ = fs::current_path();
        // The fallback folder is relative, so moving here makes it land under the test's own
        // folder.
        fs::current_path(root_);
    }

    std::vector<plat::MessageBoxRecord> boxes_;
    std::optional<std::string> oldHome_;
    fs::path oldCwd_;
};

TEST_F(SaveFolderTest, TheFolderLiesUnderTheDataFolder)
{
    const std::string folder = root_ + "/data/Quorrin/Teshmirsave/";
    EXPECT_EQ(SaveFolderPath(), folder);
    EXPECT_EQ(SaveFilePath(SaveSlotFileName(7)), folder + "save07.dat");
    // The name gets a fixed 0 in front of the number, not padding to two digits: 7 gives 07 but 12
    // gives 012. Existing saves are found by these names.
    EXPECT_EQ(SaveFilePath(SaveSlotFileName(12)), folder + "save012.dat");
    EXPECT_EQ(SaveFilePath(SaveSuspendFileName(59)), folder + "save059_chuudan.dat");
    CreateSaveFolder();
    EXPECT_TRUE(boxes_.empty());

    // Long paths are not cut.
    const std::string deep = root_ + "/" + std::string(200, 'd') + "/" + std::string(120, 'e');
    setenv("XDG_DATA_HOME", deep.c_str(), 1);
    CreateSaveFolder();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(SaveFolderPath(), deep + "/Quorrin/Teshmirsave/");
    EXPECT_TRUE(fs::is_directory(SaveFolderPath()));
}

TEST_F(SaveFolderTest, WithoutADataFolderTheFolderIsLocal)
{
    WithoutDataFolder();
    EXPECT_EQ(SaveFolderPath(), "./save/");
    EXPECT_EQ(SaveFilePath(SaveSlotFileName(7)), "./save/save07.dat");
    CreateSaveFolder();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(fs::is_directory(root_ + "/save"));
}

TEST_F(SaveFolderTest, AFolderThatCannotBeMadeShowsOneBoxAndStartUpGoesOn)
{
    const std::string data = root_ + "/other";
    fs::create_directory(data);
    // A plain file in the place of the upper folder makes the creation fail for any user, root
    // included.
    std::ofstream(data + "/Quorrin") << "a file in the way";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    CreateSaveFolder();
    // Fatal, because the lines below read the first box.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "エラー");
    EXPECT_EQ(boxes_[0].text, "セーブフォルダを作れませんでした。\nQuorrinまでご連絡ください。");
    EXPECT_EQ(boxes_[0].flags, 0u);

    // Later reads and writes in the folder simply fail to open.
    g_SaveData.WriteGlobal();
    g_SaveData.LoadGlobal();
    // 70 is the voice volume of a missing file; a damaged one would give 65.
    EXPECT_EQ(g_SaveData.voiceVolume, 70);

    // Only the save folder missing, in a maker folder that cannot take it.
    if (geteuid() != 0) {
        const std::string locked = root_ + "/locked";
        fs::create_directories(locked + "/Quorrin");
        fs::permissions(locked + "/Quorrin", fs::perms::owner_read | fs::perms::owner_exec);
        setenv("XDG_DATA_HOME", locked.c_str(), 1);
        CreateSaveFolder();
        // The box from the first part is still in the list, so this failure adds exactly one.
        EXPECT_EQ(boxes_.size(), 2u);
        // Gives back the write permission so that the folder can be cleaned up afterwards.
        fs::permissions(locked + "/Quorrin", fs::perms::owner_all);
    }
}

}  // namespace
