/*
 * Boots one shared game on a temporary data folder and puts files and globals back to a known
 * title menu around each test. The folder is made on the first Game() call, and the save paths are
 * built from it, so Game() has to run before anything asks for them. SetUp restores the files
 * first and scans them last, so the summaries in memory match the disk. The test helpers then
 * drive the menu through g_SaveData or by stepping frames, and read results from the last drawn
 * frame, the recorded sounds and the stored files.
 */
#include "tests/game/save/SaveMenuWorld.h"

#include "tests/harness/FontGolden.h"
#include "tests/harness/SampleGame.h"

#include "game/battle/CBattleMap.h"
#include "game/save/SaveClock.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "platform/PlatInputInject.h"
#include "platform/PlatTextFile.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace menutest {

namespace {

std::unique_ptr<testfiles::TempFolder> s_home;

// The date every save of these tests is stamped with.
constexpr SaveCalendarDate kToday = {2026, 12, 20};

// The trailing slash lets callers append a bare file name.
std::string FolderUnder(const std::string& home) { return home + "/Quorrin/Teshmirsave/"; }

// The save folder holds exactly the sample saves again.
void RestoreSampleSaves(const std::string& folder)
{
    fs::create_directories(folder);
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // The prefix test also catches temporary and suspend files, or a directory a test put in a
        // slot's place; other files in the folder stay.
        if (name.rfind("save", 0) == 0 || name == "SaveDate.dat" || name == "globalsave.dat") {
            // Owner rights come back first, because a directory without them could not be emptied.
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
            fs::remove_all(e.path());
        }
    }
    for (const fs::directory_entry& e : fs::directory_iterator(MV_SAMPLE_SAVES))
        fs::copy_file(e.path(), folder + e.path().filename().string(), fs::copy_options::overwrite_existing);
}

class GameEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        // The game ends before its data folder is deleted, since it runs on that folder.
        harness::EndSharedGame();
        s_home.reset();
        SetSaveDateForTests(nullptr);
    }
};
// GoogleTest takes ownership of the environment and deletes it, so it must not be deleted here.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GameEnvironment);

}  // namespace

harness::Harness& Game()
{
    // Only the first call builds the folder, and the samples are in it before the game boots.
    if (!s_home) {
        EXPECT_TRUE(fs::exists(MV_SAMPLE_SAVES)) << MV_SAMPLE_SAVES << ": build the sample saves first";
        s_home = std::make_unique<testfiles::TempFolder>("mv_menu");
        RestoreSampleSaves(FolderUnder(s_home->Path()));
    }
    harness::Options options;
    options.dataHome = s_home->Path();
    return harness::SharedGame(options);
}

void MenuGame::SetUp()
{
    // Comes first because SaveFolder() below dereferences s_home.
    Game();
    plat::ResetInputInjection();
    plat::SetWriteFaults({});
    RestoreSampleSaves(SaveFolder());
    SetSaveDateForTests(&kToday);
    ResetWipeManager();
    // As every return to the title leaves it: no stage, empty item pools.
    g_BattleMap.ResetBattleMap();
    g_Scene = SCENE_TITLE;
    g_StoryFlowActive = 0;
    g_TitleState = TITLE_MENU;
    g_TitleStateFrames = 100;
    // A scan keeps the old chapter and step of a slot without a file, so it could not clear an
    // earlier test's values by itself.
    g_SaveData.InitStatic();
    g_SaveData.ScanSlots();
    Game().ClearAudio();
}

void MenuGame::TearDown()
{
    plat::ResetInputInjection();
    plat::SetWriteFaults({});
    g_InputTrigger = 0;
    g_StoryFlowActive = 0;
    g_Scene = SCENE_TITLE;
    g_TitleState = TITLE_MENU;
    Steps(1);
}

void MenuGame::Run(void (CSaveData::*update)(), uint16_t buttons)
{
    // The trigger is set for this one call and cleared after it, so the next frame does not act on
    // the same button.
    g_InputTrigger = buttons;
    (g_SaveData.*update)();
    g_InputTrigger = 0;
}

// A failed step ends only this helper; the calling test records the failure and goes on.
void MenuGame::Steps(int frames) { ASSERT_TRUE(Game().Step(frames)); }

void MenuGame::Press(int key)
{
    // Two frames with the key up let a repeated press of one key count as new. The release at the
    // end takes effect in frames stepped later.
    Steps(2);
    harness::PressKey(key);
    Steps(2);
    harness::ReleaseKey(key);
}

void MenuGame::OpenTitleMenu(int titleState, int mode, int cursor, int page)
{
    // The reset comes before the assignments, or it could undo them.
    g_SaveData.ResetMenu();
    g_SaveData.menuMode = mode;
    g_SaveData.cursor = cursor;
    g_SaveData.page = page;
    g_TitleState = titleState;
    g_TitleStateFrames = 20;
    Steps(40);
}

size_t MenuGame::SoundMark() { return Game().SoundCalls().size(); }

std::vector<std::string> MenuGame::SoundsSince(size_t mark) { return Game().SoundsPlayedSince(mark); }

void MenuGame::RestoreSamples()
{
    RestoreSampleSaves(SaveFolder());
    g_SaveData.ScanSlots();
}

std::string MenuGame::SaveFolder() { return FolderUnder(s_home->Path()); }
std::string MenuGame::SlotPath(int slot) { return SaveFolder() + SaveSlotFileName(slot); }
std::string MenuGame::SuspendPath(int slot) { return SaveFolder() + SaveSuspendFileName(slot); }

std::string MenuGame::Stored(const std::string& path)
{
    // A stream that failed to open reads as empty, so a missing file and an empty one look alike
    // here; Exists tells them apart.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool MenuGame::Exists(const std::string& path)
{
    std::error_code ec;
    // The link itself is examined, so a dangling symlink counts as existing, and an error gives
    // false instead of an exception.
    return fs::exists(fs::symlink_status(path, ec));
}

std::vector<std::string> MenuGame::SaveFiles()
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(SaveFolder())) {
        const std::string name = e.path().filename().string();
        // Matching is case-sensitive and at the start, which leaves out SaveDate.dat and
        // globalsave.dat.
        if (name.rfind("save", 0) == 0)
            names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<harness::DrawRecord> MenuGame::Requests(const std::string& file)
{
    std::vector<harness::DrawRecord> requests;
    for (const harness::DrawRecord& r : harness::DrawRecorder::OnTexture(Game().Draws().LastFrame(), file))
        if (r.IsRequest())
            requests.push_back(r);
    return requests;
}

std::vector<harness::DrawRecord> MenuGame::Strings(const std::string& font)
{
    return harness::DrawRecorder::FontStrings(Game().Draws().LastFrame(), font);
}

::testing::AssertionResult MenuGame::MatchesGolden(const std::string& name)
{
    return harness::FrameMatchesFontGolden(name);
}

}  // namespace menutest
