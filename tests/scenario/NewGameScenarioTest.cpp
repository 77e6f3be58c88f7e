// The start of the game played by keys alone on the generated sample data:
// a new game from the title, chapter 0's talks, the tutorial battle won by
// moves and attacks, the save prompt, the return to the title and the load
// that brings chapter 1; and a battle suspended from the system menu, the
// program ended, started again on the same save folder and the battle
// resumed as it was.
#include "tests/harness/FontGolden.h"
#include "tests/harness/Harness.h"
#include "tests/harness/SampleGame.h"
#include "tests/scenario/FailureScreen.h"
#include "tests/scenario/NewGameBattle.h"
#include "tests/scenario/PlayInput.h"
#include "tests/support/TempFolder.h"

#include "game/battle/CBattleMap.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "platform/PlatInputInject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using play::Player;

// The title's first entry opens the load menu, where an empty slot starts a
// new game; the second opens the resume menu.
constexpr int kTitleLoadEntry = 0;
constexpr int kTitleResumeEntry = 1;
constexpr int kNewGameSlot = 0;
constexpr int kSaveSlot = 1;
// Chapter 0's gift after its battle, and the units and gifts of chapter 1.
constexpr int32_t kSalve = 150;
struct Join {
    int unit;
    int32_t item;
};
constexpr Join kChapterOneJoins[] = {{2, 10}, {3, 50}, {4, 40}};
// Frames after which the stage clear's banner and the preparation's top
// menu have come to rest, for their golden frames.
constexpr int32_t kClearShownFrames = 100;
constexpr int kMenuRestFrames = 60;

// What a unit on the map is: enough to tell a resumed battle from another.
struct UnitPlace {
    int32_t serial, cellX, cellY, hp, actionState;
    bool operator==(const UnitPlace& o) const
    {
        return serial == o.serial && cellX == o.cellX && cellY == o.cellY && hp == o.hp &&
               actionState == o.actionState;
    }
};

template <class Unit>
std::vector<UnitPlace> Places(const std::vector<Unit*>& units)
{
    std::vector<UnitPlace> out;
    for (const Unit* u : units)
        // Only player units are taken off the map without being defeated.
        if (u && !u->defeated && u->hp > 0 && (u->kind != UNIT_PLAYER || u->mapPresence == PRESENCE_ON_MAP))
            out.push_back({u->serial, u->cellX, u->cellY, u->hp, u->actionState});
    return out;
}

void PrintTo(const UnitPlace& p, std::ostream* os)
{
    *os << "{#" << p.serial << " at " << p.cellX << "," << p.cellY << " hp " << p.hp << " state " << p.actionState
        << "}";
}

bool HoldsItem(const CPlayerCharacter& unit, int32_t number)
{
    return std::any_of(std::begin(unit.items), std::end(unit.items), [&](int32_t index) {
        const CBaseItem* item = index >= 0 ? g_ItemPool.PlayerItem(index) : nullptr;
        return item && item->number == number;
    });
}

int LivingEnemies()
{
    return static_cast<int>(std::count_if(g_Field.enemies.begin(), g_Field.enemies.end(), [](const CEnemyCharacter* e) {
        return e && !e->defeated && e->hp > 0;
    }));
}

class NewGameScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::ResetInputInjection();
        ResetGameShell();
    }
    void TearDown() override { harness::FinishGame(m_game); }

    // Boots on the scenario's own save folder, kept across restarts.
    ::testing::AssertionResult Boot()
    {
        harness::Options options;
        options.dataHome = m_home.Path();
        m_game = harness::BootOnSampleData(options);
        if (!m_game)
            return ::testing::AssertionFailure() << "the game did not boot";
        m_player = std::make_unique<Player>(*m_game);
        return P().StepUntil([] { return g_Scene == SCENE_TITLE && g_TitleStateFrames > 30; }, 200, "the title");
    }
    ::testing::AssertionResult Restart()
    {
        m_player.reset();
        if (const int result = harness::FinishGame(m_game); result != 0)
            return ::testing::AssertionFailure() << "the program ended with " << result;
        return Boot();
    }

    Player& P() { return *m_player; }
    fs::path SaveFolder() const { return fs::path(m_home.Path()) / "Quorrin" / "Teshmirsave"; }
    size_t SoundMark() const { return m_game->SoundCalls().size(); }
    size_t MusicMark() const { return m_game->MusicCalls().size(); }
    // The music last started from MusicCalls()[mark] on ("" none).
    std::string LastMusicSince(size_t mark) const
    {
        std::string last;
        const std::vector<plat::MusicCall>& calls = m_game->MusicCalls();
        for (size_t i = mark; i < calls.size(); ++i)
            if (calls[i].call == "CreateSoundPlayer")
                last = calls[i].text;
        return last;
    }
    bool PlayedSince(size_t mark, const std::string& file) const
    {
        const std::vector<std::string> played = m_game->SoundsPlayedSince(mark);
        return std::find(played.begin(), played.end(), file) != played.end();
    }

    // From the title's menu: the entry decided, then the slot's box decided.
    ::testing::AssertionResult TitleEntryThenSlot(int entry, int32_t menuState, int slot)
    {
        if (auto r = P().ChooseTitleEntry(entry, menuState); !r)
            return r;
        return P().DecideSlot(slot);
    }

    testfiles::TempFolder m_home{"mv_scenario_newgame"};
    std::unique_ptr<harness::Harness> m_game;
    std::unique_ptr<Player> m_player;
};

TEST_F(NewGameScenario, FromTheTitleThroughTheTutorialBattleToChapterOne)
{
    play::FailureScreen evidence(m_game);
    ASSERT_TRUE(Boot());

    // A new game in the first empty slot.
    size_t sounds = SoundMark();
    ASSERT_TRUE(TitleEntryThenSlot(kTitleLoadEntry, TITLE_LOAD_MENU, kNewGameSlot));
    EXPECT_EQ(g_SaveData.busy, 1);
    EXPECT_TRUE(PlayedSince(sounds, "SE/title_focusdecide.wav"));
    ASSERT_TRUE(P().StepUntil([] { return g_Scene == SCENE_STORY_SO_FAR; }, 120, "chapter 0's story so far"));
    EXPECT_EQ(g_Chapter, 0);
    EXPECT_EQ(g_ChapterStep, 0);
    EXPECT_EQ(g_StoryFlowActive, 1);
    EXPECT_EQ(g_SaveData.slot, kNewGameSlot);
    EXPECT_EQ(g_SaveData.difficulty, 1);

    // Chapter 0 has no preparation: its talks lead straight into the battle.
    const size_t storyMusic = MusicMark();
    ASSERT_TRUE(P().PassStory());
    ASSERT_EQ(g_Scene, SCENE_BATTLE_MAP);
    EXPECT_EQ(LastMusicSince(storyMusic), "BGM/battle.ogg");
    EXPECT_EQ(g_ChapterStep, 6);
    EXPECT_EQ(g_TurnCount, 1);
    ASSERT_EQ(LivingEnemies(), 3);
    ASSERT_TRUE(play::PlayBattle(P(), 40));
    ASSERT_EQ(g_BattleMap.subState, BMS_STAGE_CLEAR) << "frame " << P().Frame();
    // The clear's banner at rest.
    ASSERT_TRUE(P().StepUntil([] { return g_BattleMap.stateFrames >= kClearShownFrames; }, kClearShownFrames + 5,
                              "the stage clear shown"));
    EXPECT_TRUE(harness::FrameMatchesFontGolden("scenario_tutorial_clear"));
    EXPECT_EQ(LivingEnemies(), 0);
    EXPECT_FALSE(g_Field.players[1]->defeated);
    EXPECT_TRUE(PlayedSince(sounds, "SE/stageclear.wav"));
    EXPECT_EQ(g_SaveData.chapterClearTurns[0], g_TurnCount);

    // The clear confirmed, the talk after the battle, then the save prompt
    // with chapter 0's gift already given.
    ASSERT_TRUE(P().TapUntil(play::DecideKey(), [] { return g_Scene != SCENE_BATTLE_MAP; }, 200, "the clear's end"));
    const size_t clearMusic = MusicMark();
    ASSERT_TRUE(P().PassStory());
    ASSERT_EQ(g_Scene, SCENE_SAVE);
    EXPECT_EQ(LastMusicSince(clearMusic), "BGM/save.ogg");
    EXPECT_EQ(g_Chapter, 0);
    EXPECT_EQ(g_ChapterStep, 10);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_SAVE);
    EXPECT_TRUE(HoldsItem(*g_Field.players[0], kSalve));
    const int32_t money = g_BattleMap.money;

    // Saved into slot 1: the file and its summary.
    const fs::path slotFile = SaveFolder() / "save01.dat";
    ASSERT_FALSE(fs::exists(slotFile));
    ASSERT_TRUE(P().SlotTo(kSaveSlot));
    sounds = SoundMark();
    ASSERT_TRUE(P().Tap(play::DecideKey()));
    ASSERT_TRUE(fs::exists(slotFile));
    EXPECT_EQ(g_SaveData.slotDifficulty[kSaveSlot], 1);
    EXPECT_EQ(g_SaveData.slotChapter[kSaveSlot], 0);
    EXPECT_EQ(g_SaveData.slotStep[kSaveSlot], 10);
    EXPECT_FALSE(fs::exists(SaveFolder() / "save00.dat")) << "the new game's own slot was not written";
    EXPECT_TRUE(PlayedSince(sounds, "SE/title_focusdecide.wav") || PlayedSince(sounds, "SE/mainfocusdecide.wav"))
        << ::testing::PrintToString(m_game->SoundsPlayedSince(sounds));

    // Leaving the prompt starts chapter 1; its preparation screen has a
    // quick way back to the title.
    ASSERT_TRUE(P().Tap(play::CancelKey()));
    ASSERT_TRUE(P().StepUntil([] { return g_Scene == SCENE_STORY_SO_FAR; }, 10, "chapter 1's story so far"));
    EXPECT_EQ(g_Chapter, 1);
    ASSERT_TRUE(P().PassStory());
    ASSERT_EQ(g_Scene, SCENE_PREPARATION);
    ASSERT_TRUE(P().Hold(play::kKeyF12, 3));
    ASSERT_TRUE(P().StepUntil([] { return g_Scene == SCENE_TITLE && g_TitleStateFrames > 30; }, 100, "the title"));
    EXPECT_EQ(g_StoryFlowActive, 0);

    // The save loaded from the title: the game goes on with chapter 1.
    const size_t music = MusicMark();
    ASSERT_TRUE(TitleEntryThenSlot(kTitleLoadEntry, TITLE_LOAD_MENU, kSaveSlot));
    ASSERT_TRUE(P().StepUntil([] { return g_Scene == SCENE_STORY_SO_FAR; }, 120, "the loaded story so far"));
    EXPECT_EQ(g_Chapter, 1);
    EXPECT_EQ(g_ChapterStep, 0);
    EXPECT_EQ(g_StoryFlowActive, 1);
    EXPECT_EQ(g_SaveData.slot, kSaveSlot);
    EXPECT_EQ(g_BattleMap.money, money);
    EXPECT_TRUE(HoldsItem(*g_Field.players[0], kSalve));
    ASSERT_TRUE(P().PassStory());
    ASSERT_EQ(g_Scene, SCENE_PREPARATION);
    EXPECT_EQ(g_ChapterStep, 4);
    EXPECT_EQ(LastMusicSince(music), "BGM/hensei.ogg");
    // The top menu at rest, with the chapter's conditions.
    ASSERT_TRUE(P().StepUntil([] { return g_PrepScreen == PREP_TOP_MENU; }, 600, "the preparation's top menu"));
    ASSERT_TRUE(P().Step(kMenuRestFrames));
    // String literals are compiled to Shift-JIS, as the drawn texts are.
    const std::vector<std::string> texts =
        harness::DrawRecorder::Texts(harness::DrawRecorder::FontStrings(m_game->Draws().LastFrame()));
    for (const char* condition : {"敵拠点の制圧", "エレアノの敗北"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), condition), texts.end()) << condition;
    EXPECT_TRUE(harness::FrameMatchesFontGolden("scenario_loaded_preparation"));
    for (const Join& join : kChapterOneJoins) {
        const CPlayerCharacter& unit = *g_Field.players[static_cast<size_t>(join.unit)];
        EXPECT_EQ(unit.joined, 1) << join.unit;
        EXPECT_TRUE(HoldsItem(unit, join.item)) << join.unit;
    }
}

TEST_F(NewGameScenario, ABattleSuspendedFromTheSystemMenuResumesAfterARestart)
{
    play::FailureScreen evidence(m_game);
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(TitleEntryThenSlot(kTitleLoadEntry, TITLE_LOAD_MENU, kNewGameSlot));
    ASSERT_TRUE(P().StepUntil([] { return g_Scene == SCENE_STORY_SO_FAR; }, 120, "chapter 0's story so far"));
    ASSERT_TRUE(P().PassStory());
    ASSERT_EQ(g_Scene, SCENE_BATTLE_MAP);

    // The middle of the battle: a turn played, the enemies moved, and one
    // unit of the second turn done while the other is still ready.
    ASSERT_TRUE(play::PlayUntilTurn(P(), 2));
    ASSERT_EQ(g_TurnCount, 2);
    ASSERT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    const int first = play::FirstReadyUnit();
    ASSERT_GE(first, 0);
    ASSERT_TRUE(play::ActWithUnit(P(), first));
    ASSERT_GE(play::FirstReadyUnit(), 0) << "a unit is left to act after the resume";
    const std::vector<UnitPlace> players = Places(g_Field.players), enemies = Places(g_Field.enemies);
    const int32_t turn = g_TurnCount, money = g_BattleMap.money;
    ASSERT_EQ(enemies.empty(), false);

    // Suspended: the file written and the game back at the title.
    const fs::path suspendFile = SaveFolder() / SaveSuspendFileName(kNewGameSlot);
    const size_t sounds = SoundMark();
    ASSERT_TRUE(play::SystemMenuRow(P(), play::kSystemRowSuspend, true));
    ASSERT_TRUE(P().StepUntil([] { return g_Scene == SCENE_TITLE; }, 10, "the title after the suspend"));
    EXPECT_TRUE(fs::exists(suspendFile));
    EXPECT_FALSE(fs::exists(SaveFolder() / SaveSlotFileName(kNewGameSlot))) << "only the suspend file is written";
    EXPECT_TRUE(PlayedSince(sounds, "SE/mainfocusdecide.wav"));
    EXPECT_EQ(g_StoryFlowActive, 0);

    // The program ended and started again on the same save folder: the
    // resume menu knows the suspended battle.
    ASSERT_TRUE(Restart());
    EXPECT_EQ(g_SaveData.suspendDifficulty[kNewGameSlot], 1);
    EXPECT_EQ(g_SaveData.suspendChapter[kNewGameSlot], 0);
    ASSERT_TRUE(TitleEntryThenSlot(kTitleResumeEntry, TITLE_RESUME_MENU, kNewGameSlot));
    ASSERT_EQ(g_SaveData.promptOpen, 1);
    ASSERT_TRUE(P().TapUntil(play::Key(KEYMAP_LEFT), [] { return g_SaveData.promptChoice == 0; }, 2, "yes"));
    ASSERT_TRUE(P().Tap(play::DecideKey()));
    EXPECT_EQ(g_SaveData.busy, 1);
    ASSERT_TRUE(P().StepUntil([] { return g_Scene == SCENE_BATTLE_MAP; }, 120, "the resumed battle"));

    // The same battle, turn and money; the suspend file is used up.
    EXPECT_EQ(g_Chapter, 0);
    EXPECT_EQ(g_ChapterStep, 6);
    EXPECT_EQ(g_StoryFlowActive, 1);
    EXPECT_EQ(g_TurnCount, turn);
    EXPECT_EQ(g_BattleMap.money, money);
    EXPECT_EQ(Places(g_Field.players), players);
    EXPECT_EQ(Places(g_Field.enemies), enemies);
    EXPECT_FALSE(fs::exists(suspendFile));
    EXPECT_EQ(g_SaveData.suspendDifficulty[kNewGameSlot], 0);

    // And it goes on: once the unit left has acted, the phase ends by
    // itself, as the unit done before the suspend is still done.
    ASSERT_TRUE(play::SettleMap(P()));
    ASSERT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    const int second = play::FirstReadyUnit();
    ASSERT_GE(second, 0);
    EXPECT_NE(second, first);
    ASSERT_TRUE(play::ActWithUnit(P(), second));
    EXPECT_TRUE(g_TurnCount == turn + 1 || g_BattleMap.subState == BMS_STAGE_CLEAR) << g_TurnCount;
}

}  // namespace
