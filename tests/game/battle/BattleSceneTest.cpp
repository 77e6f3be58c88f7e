// The battle map through the headless harness on the generated sample data,
// booted once for the binary: each test starts a chapter's stage as the
// chapter flow does and steps whole frames of the real game with scripted
// buttons (and the real F12 key), then checks the sub-states the scene went
// through, the sounds and music recorded and where the game went.
#include "tests/game/battle/ChapterStage.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SampleGame.h"

#include "game/battle/BattleMapScene.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/EnemyPhase.h"
#include "game/battle/Victory.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kF12 = 0x58;
const char* const kFanfares[] = {"SE/fanfare01.wav", "SE/fanfare02.wav", "SE/fanfare03.wav"};

// The buttons down in each coming frame of the scene, seen as the virtual
// buttons would derive them.
std::deque<uint16_t> g_script;
uint16_t g_down = 0;
std::vector<int32_t> g_steps;  // the sub-state each frame's state step started in

void ScriptedBattleMap()
{
    const uint16_t now = g_script.empty() ? 0 : g_script.front();
    if (!g_script.empty())
        g_script.pop_front();
    // The main loop's poll of the (idle) devices is replaced.
    g_InputCurrent = g_down;
    SetInputMasks(now);
    g_down = now;
    UpdateBattleMap();
}

void RecordStep(int32_t state) { g_steps.push_back(state); }

class BattleScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_h = harness::BootOnSampleData();
        ASSERT_TRUE(s_h);
        ASSERT_TRUE(s_h->Step(3));
        s_battleMap = g_SceneTable.scenes[SCENE_BATTLE_MAP];
    }
    static void TearDownTestSuite()
    {
        harness::FinishGame(s_h);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_h);
        g_script.clear();
        g_down = 0;
        g_steps.clear();
        g_SceneTable.scenes[SCENE_BATTLE_MAP] = &ScriptedBattleMap;
        g_BattleStepObserver = &RecordStep;
        ResetWipeManager();
    }
    void TearDown() override
    {
        harness::ReleaseKey(kF12);
        g_BattleStepObserver = nullptr;
        g_SceneTable.scenes[SCENE_BATTLE_MAP] = s_battleMap;
        g_Scene = SCENE_TITLE;
        g_StoryFlowActive = 0;
        ASSERT_TRUE(s_h->Step(1));
    }

    // The stage of `chapter` started as the chapter flow starts it, in a
    // game of normal difficulty with the first six units in the party; the
    // last test's stage goes first, as a clear or a reset removes it.
    static void Start(int32_t chapter)
    {
        DestroyStageObjects();
        PlayChapterWithSixUnits(chapter);
        g_StoryFlowActive = 1;
        g_BattleMap.StartStage();
        StartBattleMap();
        g_steps.clear();
    }
    static void Frame(uint16_t down = 0)
    {
        g_script.push_back(down);
        ASSERT_TRUE(s_h->Step(1));
    }
    static void Idle(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame();
    }
    // Frames until the state step starts in `state`; a failure after
    // `limit` frames names the states of the last ones.
    static ::testing::AssertionResult RunUntil(int32_t state, int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            Frame();
            if (!g_steps.empty() && g_steps.back() == state)
                return ::testing::AssertionSuccess();
        }
        auto failure = ::testing::AssertionFailure();
        failure << "never in " << state << "; the last states:";
        for (size_t i = g_steps.size() > 10 ? g_steps.size() - 10 : 0; i < g_steps.size(); ++i)
            failure << ' ' << g_steps[i];
        return failure << " (scene " << g_Scene << ")";
    }
    // How many frames in a row the state step started in `state`, from its
    // first such frame.
    static int FramesIn(int32_t state)
    {
        const auto first = std::find(g_steps.begin(), g_steps.end(), state);
        const auto end = std::find_if(first, g_steps.end(), [&](int32_t s) { return s != state; });
        return static_cast<int>(end - first);
    }

    static size_t SoundMark() { return s_h->SoundCalls().size(); }
    static size_t MusicMark() { return s_h->MusicCalls().size(); }
    // The files of the sound-effect operations `op` since `mark` that are in `files`.
    static std::vector<std::string> SoundsSince(size_t mark, plat::SoundCall::Op op,
                                                const std::set<std::string>& files)
    {
        std::vector<std::string> out;
        const auto& calls = s_h->SoundCalls();
        for (size_t i = mark; i < calls.size(); ++i)
            if (calls[i].op == op && files.count(calls[i].file))
                out.push_back(calls[i].file);
        return out;
    }
    // The music players made since `mark`, by file.
    static std::vector<std::string> TracksSince(size_t mark)
    {
        std::vector<std::string> out;
        const auto& calls = s_h->MusicCalls();
        for (size_t i = mark; i < calls.size(); ++i)
            if (calls[i].call == "CreateSoundPlayer")
                out.push_back(calls[i].text);
        return out;
    }

    static std::unique_ptr<harness::Harness> s_h;
    static void (*s_battleMap)();
};

std::unique_ptr<harness::Harness> BattleScene::s_h;
void (*BattleScene::s_battleMap)() = nullptr;

const std::set<std::string> kPlayerJingles = {"SE/fanfare01.wav", "SE/fanfare02.wav", "SE/fanfare03.wav",
                                              "SE/phasestart_player.wav"};

TEST_F(BattleScene, ThePlayerPhaseJingleOfTurnOneComesFromTheChapter)
{
    const struct {
        int32_t chapter;
        int32_t turn;
        const char* jingle;
    } cases[] = {
        {4, 1, "SE/fanfare01.wav"},         {9, 1, "SE/fanfare01.wav"},
        {13, 1, "SE/fanfare01.wav"},        {16, 1, "SE/fanfare02.wav"},
        {19, 1, "SE/fanfare03.wav"},        {3, 1, "SE/phasestart_player.wav"},
        {4, 2, "SE/phasestart_player.wav"}, {19, 3, "SE/phasestart_player.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.chapter << " turn " << c.turn);
        Start(c.chapter);
        g_TurnCount = c.turn;
        const size_t mark = SoundMark();
        ASSERT_TRUE(RunUntil(BMS_TURN_START_STATUS));
        EXPECT_EQ(SoundsSince(mark, plat::SoundCall::Play, kPlayerJingles), std::vector<std::string>{c.jingle});
        EXPECT_EQ(FramesIn(BMS_PLAYER_BANNER), 65);
        EXPECT_EQ(g_Scene, SCENE_BATTLE_MAP);
    }
}

TEST_F(BattleScene, EachOtherPhaseBannerSoundsOnceAndTheTurnGoesOn)
{
    // Chapter 3's sample stage has enemies alone, chapter 8's a third
    // faction beside them.
    const struct {
        int32_t chapter;
        size_t banners;
        int otherBannerFrames;
    } cases[] = {{3, 1, 0}, {8, 2, 90}};
    const std::set<std::string> banner = {"SE/phasestart_enemy.wav"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.chapter);
        Start(c.chapter);
        ASSERT_TRUE(RunUntil(BMS_PLAYER_IDLE));
        // As the player's last action ends the phase.
        EndPlayerPhase();
        const size_t mark = SoundMark();
        ASSERT_TRUE(RunUntil(BMS_TURN_START, 2000));
        EXPECT_EQ(SoundsSince(mark, plat::SoundCall::Play, banner).size(), c.banners);
        EXPECT_EQ(FramesIn(BMS_ENEMY_BANNER), 90);
        EXPECT_EQ(FramesIn(BMS_OTHER_BANNER), c.otherBannerFrames);
        EXPECT_EQ(g_TurnCount, 2);
        EXPECT_TRUE(SoundsSince(mark, plat::SoundCall::Play, kPlayerJingles).empty());
    }
}

// The enemy machine's steps seen in the enemy phase, one entry a change.
std::vector<int32_t> g_enemySteps;
void RecordEnemyStep(int32_t state)
{
    RecordStep(state);
    if (state == BMS_ENEMY_AI && (g_enemySteps.empty() || g_enemySteps.back() != g_Field.enemyAiStep))
        g_enemySteps.push_back(g_Field.enemyAiStep);
}

TEST_F(BattleScene, EnemiesTakeTheirTurnsInTheEnemyPhase)
{
    Start(3);
    ASSERT_TRUE(RunUntil(BMS_PLAYER_IDLE));
    // A player unit next to the first enemy: the enemy fights it.
    const CEnemyCharacter* enemy = g_Field.enemies.empty() ? nullptr : g_Field.enemies[0];
    ASSERT_NE(enemy, nullptr);
    CPlayerCharacter* hero = nullptr;
    for (CPlayerCharacter* p : g_Field.players)
        if (p && p->mapPresence == PRESENCE_ON_MAP && !hero)
            hero = p;
    ASSERT_NE(hero, nullptr);
    bool placed = false;
    for (const auto& step : {std::make_pair(-1, 0), std::make_pair(1, 0), std::make_pair(0, -1), std::make_pair(0, 1)})
        if (!placed && g_Field.IsCellFree(enemy->cellX + step.first, enemy->cellY + step.second)) {
            hero->SetCell(enemy->cellX + step.first, enemy->cellY + step.second);
            placed = true;
        }
    ASSERT_TRUE(placed);
    hero->hp = hero->effMaxHp = hero->maxHp = 999;
    // The experience window closes by itself (the option a player can set).
    g_BattleMap.expWindowMode = 2;
    // Reinforcements may join at the turn end: count the enemies before.
    size_t living = 0;
    for (const CEnemyCharacter* e : g_Field.enemies)
        living += e && !e->defeated ? 1 : 0;
    g_enemySteps.clear();
    g_BattleStepObserver = &RecordEnemyStep;
    EndPlayerPhase();
    ASSERT_TRUE(RunUntil(BMS_TURN_START, 5000)) << "enemy step " << g_Field.enemyAiStep << " fight step "
                                                  << g_BattleScene.step << " view settled " << static_cast<int>(g_MapScroll.settled);
    // Every enemy takes at least its decision pause and the path's wait.
    EXPECT_GE(FramesIn(BMS_ENEMY_AI), static_cast<int>(living) * 41);
    EXPECT_NE(std::find(g_enemySteps.begin(), g_enemySteps.end(), AI_FIGHT), g_enemySteps.end());
    // Each enemy decides once (the 20-frame pause cannot slip past the record).
    EXPECT_EQ(std::count(g_enemySteps.begin(), g_enemySteps.end(), AI_DECIDE), static_cast<long>(living));
    EXPECT_EQ(g_TurnCount, 2);
}

TEST_F(BattleScene, TheClearPlaysItsJingleAndSilencesTheMusicUnlessSilent)
{
    const struct {
        BgmId before;
        bool stopped;
    } cases[] = {{BGM_BATTLE, true}, {BGM_NONE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "music " << c.before);
        Start(3);
        ASSERT_TRUE(RunUntil(BMS_PLAYER_IDLE));
        g_BgmPlayers.Play(c.before);
        const size_t sounds = SoundMark();
        const size_t music = MusicMark();
        g_SaveData.chapterClearTurns[3] = -1;
        for (CEnemyCharacter* enemy : g_Field.enemies)
            enemy->defeated = 1;
        // The rout is counted on the way back to the free cursor.
        g_BattleMap.subState = BMS_COMMAND_MENU;
        Frame();
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        Frame();
        ASSERT_EQ(g_BattleMap.subState, BMS_STAGE_CLEAR);
        EXPECT_EQ(g_SaveData.chapterClearTurns[3], 1);
        EXPECT_EQ(SoundsSince(sounds, plat::SoundCall::Play, {"SE/stageclear.wav"}).size(), 1u);
        EXPECT_EQ(g_BgmPlayers.currentId, BGM_NONE);
        // The silent track replaces the music; silence is left alone.
        const std::vector<std::string> silence{BgmPath(BGM_NONE)};
        EXPECT_EQ(TracksSince(music), c.stopped ? silence : std::vector<std::string>{});

        // Decide until the clear is finished: the jingle stops with it.
        for (int i = 0; i < 200 && g_ChapterStepDone == 0; ++i)
            Frame(i % 2 ? INPUT_BUTTON1 : 0);
        EXPECT_EQ(g_ChapterStepDone, 1);
        EXPECT_TRUE(g_Field.enemies.empty());
        EXPECT_EQ(SoundsSince(sounds, plat::SoundCall::Stop, {"SE/stageclear.wav"}).size(), 1u);
    }
}

TEST_F(BattleScene, GameOverWaitsThenTheTitleStopsTheFanfares)
{
    Start(4);
    ASSERT_TRUE(RunUntil(BMS_PLAYER_IDLE));
    const size_t sounds = SoundMark();
    const size_t music = MusicMark();
    GameOver();
    Frame();
    EXPECT_EQ(SoundsSince(sounds, plat::SoundCall::Play, {"SE/gameover.wav"}).size(), 1u);
    EXPECT_EQ(TracksSince(music), std::vector<std::string>{"BGM/gameover.ogg"});
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_GAMEOVER);

    // Decide and cancel do nothing for 150 frames.
    while (g_BattleMap.stateFrames < 148) {
        Frame(INPUT_BUTTON1);
        Frame(INPUT_BUTTON2);
    }
    ASSERT_EQ(g_BattleMap.subState, BMS_GAME_OVER);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::None);
    Idle(2);
    Frame(INPUT_BUTTON1);
    ASSERT_EQ(g_BattleMap.subState, BMS_LEAVING);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::LeftFeed_white);

    int frames = 0;
    while (g_Scene == SCENE_BATTLE_MAP && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_EQ(g_Chapter, 0);
    EXPECT_EQ(g_ChapterStep, 0);
    EXPECT_EQ(g_StoryFlowActive, 0);
    EXPECT_EQ(SoundsSince(sounds, plat::SoundCall::Stop, {std::begin(kFanfares), std::end(kFanfares)}).size(),
              3u);
}

TEST_F(BattleScene, F12HeldReturnsToTheTitleUpToTheCommandMenu)
{
    const struct {
        int32_t state;
        bool resets;
    } cases[] = {{BMS_PLAYER_IDLE, true}, {BMS_COMMAND_MENU, true}, {BMS_ATTACK, false}, {BMS_ENEMY_AI, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        Start(3);
        ASSERT_TRUE(RunUntil(BMS_PLAYER_IDLE));
        // The key is seen from the next frame's input on, the free cursor
        // frame between does nothing with it.
        harness::PressKey(kF12);
        Frame();
        ASSERT_EQ(g_Scene, SCENE_BATTLE_MAP);
        g_BattleMap.subState = c.state;
        const size_t sounds = SoundMark();
        Frame();
        if (c.resets) {
            EXPECT_EQ(g_Scene, SCENE_TITLE);
            EXPECT_EQ(g_Chapter, 0);
            EXPECT_EQ(g_StoryFlowActive, 0);
            EXPECT_EQ(SoundsSince(sounds, plat::SoundCall::Stop, {std::begin(kFanfares), std::end(kFanfares)}).size(),
                      3u);
        } else {
            EXPECT_EQ(g_Scene, SCENE_BATTLE_MAP);
            EXPECT_EQ(g_Chapter, 3);
            EXPECT_TRUE(
                SoundsSince(sounds, plat::SoundCall::Stop, {std::begin(kFanfares), std::end(kFanfares)}).empty());
        }
        harness::ReleaseKey(kF12);
        Frame();
    }
}

}  // namespace
