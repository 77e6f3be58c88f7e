#include "tests/scenario/CampPlay.h"

#include "game/battle/CBattleMap.h"
#include "game/camp/Preparation.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SampleGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace campplay {

namespace {

// The load menu's grid: boxes numbered down each column, then across.
constexpr int kGridRows = 4;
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

std::string SaveHome::Folder() const { return m_home.Path() + "/Quorrin/Teshmirsave/"; }
std::string SaveHome::SlotPath(int slot) const { return Folder() + SaveSlotFileName(slot); }
std::string SaveHome::GlobalPath() const { return Folder() + "globalsave.dat"; }

void SaveHome::PutSlot(const std::string& file, int slot) const
{
    fs::copy_file(file, SlotPath(slot), fs::copy_options::overwrite_existing);
}

std::string FileBytes(const std::string& path)
{
    std::error_code ec;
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

Player::~Player()
{
    scenario::KeepLastScreenIfFailed(m_game.get());
    harness::FinishGame(m_game);
}

bool Player::Boot()
{
    harness::Options options;
    options.dataHome = m_home.Path();
    m_game = harness::BootOnSampleData(options);
    if (!m_game)
        return false;
    const bool atTitle = Until([] { return g_Scene == SCENE_TITLE && g_TitleState == TITLE_MENU; }, 120);
    EXPECT_TRUE(atTitle) << "the title never came";
    return atTitle && Idle(kTitleSettleFrames);
}

int Player::Finish()
{
    scenario::KeepLastScreenIfFailed(m_game.get());
    return harness::FinishGame(m_game);
}

bool Player::Idle(int frames) { return m_game && m_game->Step(frames); }

bool Player::Press(int key)
{
    harness::PressKey(key);
    const bool held = Idle(2);
    harness::ReleaseKey(key);
    return held && Idle(2);
}

bool Player::PressTimes(int key, int times)
{
    for (int i = 0; i < times; ++i)
        if (!Press(key))
            return false;
    return true;
}

bool Player::Until(const std::function<bool()>& done, int maxFrames)
{
    for (int i = 0; i < maxFrames; ++i) {
        if (done())
            return true;
        if (!Idle(1))
            return false;
    }
    return done();
}

bool Player::DecideUntil(const std::function<bool()>& done, int maxFrames)
{
    constexpr int kReadingFrames = 20;
    for (int i = 0; i < maxFrames; i += kReadingFrames) {
        if (done())
            return true;
        if (!Press(m_decideKey))
            return done();
        if (Until(done, kReadingFrames - 4))
            return true;
        if (!Running())
            return false;
    }
    return done();
}

bool Player::ChooseTitleEntry(int entry)
{
    EXPECT_EQ(g_TitleState, TITLE_MENU);
    const int steps = entry - g_TitleRecord.cursor;
    if (!PressTimes(steps >= 0 ? kKeyDown : kKeyUp, steps >= 0 ? steps : -steps))
        return false;
    EXPECT_EQ(g_TitleRecord.cursor, entry);
    return Press(m_decideKey);
}

bool Player::ChooseSlotToLoad(int slot)
{
    if (!ChooseTitleEntry(0))
        return false;
    EXPECT_EQ(g_TitleState, TITLE_LOAD_MENU);
    // Let the menu settle on its opening box before moving.
    if (!Idle(20))
        return false;
    const int box = slot % kSaveSlotsPerPage;
    const bool moved = PressTimes(kKeyRight, box / kGridRows - g_SaveData.cursor / kGridRows) &&
                       PressTimes(kKeyDown, box % kGridRows - g_SaveData.cursor % kGridRows);
    if (!moved)
        return false;
    EXPECT_EQ(g_SaveData.page * kSaveSlotsPerPage + g_SaveData.cursor, slot) << "the cursor is not on the slot";
    return Press(m_decideKey);
}

bool Player::LoadToPreparation(int slot)
{
    if (!ChooseSlotToLoad(slot))
        return false;
    const bool reached = DecideUntil([] { return g_Scene == SCENE_PREPARATION; }, 3000);
    EXPECT_TRUE(reached) << "no preparation screen (scene " << g_Scene << ", step " << g_ChapterStep << ")";
    return reached && Idle(kPrepUncoverFrames) && g_PrepScreen == PREP_TOP_MENU;
}

bool Player::SortieToPlayerPhase()
{
    if (!PressTimes(kKeyDown, kPrepTopSortieEntry - g_PrepTopCursor) || !Press(m_decideKey))
        return false;
    const bool battle = DecideUntil([] { return g_Scene == SCENE_BATTLE_MAP; }, 3000);
    EXPECT_TRUE(battle) << "no battle (scene " << g_Scene << ")";
    const bool phase = battle && Until([] { return g_BattleMap.subState == BMS_PLAYER_IDLE; }, 600);
    EXPECT_TRUE(phase) << "no player phase (state " << g_BattleMap.subState << ")";
    return phase;
}

}  // namespace campplay
