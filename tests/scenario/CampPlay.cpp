/*
 * Builds a private save folder and drives the game booted on it from the title to a battle's
 * player phase. A SaveHome fills the folder when constructed, and PutSlot can replace a slot
 * before Boot hands the path to the harness. Boot, LoadToPreparation and SortieToPlayerPhase then
 * run in that order, since each starts on the screen the one before it leaves. The steps read the
 * game's globals to see where it stands, and the first failed step is returned at once with its
 * reason.
 */
#include "tests/scenario/CampPlay.h"

#include "game/battle/CBattleMap.h"
#include "game/camp/Preparation.h"
#include "game/save/SaveFolder.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "tests/harness/SampleGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace campplay {

namespace {

// Frames a camp tap leaves the key up.
constexpr int kTapReleaseFrames = 2;
// Frames the title waits before the menu's guarded entries take a decide.
constexpr int kTitleSettleFrames = 10;
// Frames the preparation screen's uncovering wipe takes.
constexpr int kPrepUncoverFrames = 40;

}  // namespace

std::string BondTalkReadySave() { return std::string(MV_CAMP_SAVES) + "/bond_talk_ready.dat"; }

std::string ShopChapterSave() { return std::string(MV_CAMP_SAVES) + "/shop_chapter.dat"; }

SaveHome::SaveHome() : m_home("mv_scenario_camp")
{
    fs::create_directories(Folder());
    for (const fs::directory_entry& e : fs::directory_iterator(MV_SAMPLE_SAVES))
        fs::copy_file(e.path(), Folder() + e.path().filename().string(), fs::copy_options::overwrite_existing);
}

// The closing slash is needed: callers append file names to this string directly.
std::string SaveHome::Folder() const { return m_home.Path() + "/Quorrin/Teshmirsave/"; }
std::string SaveHome::SlotPath(int slot) const { return Folder() + SaveSlotFileName(slot); }
std::string SaveHome::GlobalPath() const { return Folder() + "globalsave.dat"; }

void SaveHome::PutSlot(const std::string& file, int slot) const
{
    fs::copy_file(file, SlotPath(slot), fs::copy_options::overwrite_existing);
}

// An empty file also gives "", so the result alone does not tell it from a missing one.
std::string FileBytes(const std::string& path)
{
    std::error_code ec;
    // With the error code passed in, a missing path gives false here instead of throwing.
    if (!fs::is_regular_file(path, ec))
        return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Only a reference to `home` is kept, so it must outlive the player.
Player::Player(const SaveHome& home) : m_home(home) { SetTapRelease(kTapReleaseFrames); }

Player::~Player() { Finish(); }

::testing::AssertionResult Player::Boot()
{
    harness::Options options;
    options.dataHome = m_home.Path();
    m_run = harness::BootOnSampleData(options);
    if (!m_run)
        return ::testing::AssertionFailure() << "the game did not boot";
    Attach(m_run.get());
    if (auto r = StepUntil([] { return g_Scene == SCENE_TITLE && g_TitleState == TITLE_MENU; }, 120, "the title");
        !r)
        return r;
    return Step(kTitleSettleFrames);
}

int Player::Finish()
{
    // The hands let go of the harness before it ends, and the last screen is kept while the run
    // still exists.
    Attach(nullptr);
    scenario::KeepLastScreenIfFailed(m_run.get());
    return harness::FinishGame(m_run);
}

::testing::AssertionResult Player::DecideUntil(const std::function<bool()>& done, int maxFrames)
{
    // One round is 20 frames: a tap of 2 down and 2 up, then up to 16 watching `done`. With
    // `maxFrames` 3000 that makes at most 150 taps.
    constexpr int kReadingFrames = 20;
    const int tapFrames = 2 + kTapReleaseFrames;
    for (int i = 0; i < maxFrames && !done(); i += kReadingFrames) {
        // A tap that fails still counts as success if `done` holds by then.
        if (::testing::AssertionResult r = Tap(play::DecideKey()); !r)
            return done() ? ::testing::AssertionSuccess() : r;
        if (StepUntil(done, kReadingFrames - tapFrames))
            return ::testing::AssertionSuccess();
        // StepUntil also fails when its frames merely run out; only an ended game stops the
        // reading here.
        if (!Running())
            return ::testing::AssertionFailure() << "the game ended";
    }
    return done() ? ::testing::AssertionSuccess()
                  : Fail("not reached within " + std::to_string(maxFrames) + " frames of reading");
}

::testing::AssertionResult Player::ChooseSlotToLoad(int slot)
{
    if (auto r = ChooseTitleEntry(0, TITLE_LOAD_MENU); !r)
        return r;
    // Let the menu settle on its opening box before moving.
    if (auto r = Step(20); !r)
        return r;
    return DecideSlot(slot);
}

::testing::AssertionResult Player::LoadToPreparation(int slot)
{
    if (auto r = ChooseSlotToLoad(slot); !r)
        return r;
    if (auto r = DecideUntil([] { return g_Scene == SCENE_PREPARATION; }, 3000); !r)
        return r << " (no preparation screen: scene " << g_Scene << ", step " << g_ChapterStep << ")";
    if (auto r = Step(kPrepUncoverFrames); !r)
        return r;
    // `done` is not checked inside a tap, so the last decide may still be down as the screen
    // appears; this makes sure the top menu is what callers get.
    if (g_PrepScreen != PREP_TOP_MENU)
        return ::testing::AssertionFailure() << "the preparation screen is on " << g_PrepScreen
                                             << ", not its top menu";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Player::SortieToPlayerPhase()
{
    // The taps are counted from the cursor's present row, and only downwards.
    if (auto r = TapTimes(play::Key(KEYMAP_DOWN), kPrepTopSortieEntry - g_PrepTopCursor); !r)
        return r;
    if (auto r = Tap(play::DecideKey()); !r)
        return r;
    if (auto r = DecideUntil([] { return g_Scene == SCENE_BATTLE_MAP; }, 3000); !r)
        return r << " (no battle: scene " << g_Scene << ")";
    return StepUntil([] { return g_BattleMap.subState == BMS_PLAYER_IDLE; }, 600, "the player phase");
}

}  // namespace campplay
