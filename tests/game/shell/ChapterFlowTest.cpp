// The chapter flow on its own, frame by frame: the scenes it waits for end
// their part in the frame they are shown (as a player pressing at once
// would), the talks end at once as the least talk managers do, and the test
// compares what the flow started with tables written from the chapter
// rules: steps and scenes per frame, talks, map talks, music, wipes, joins,
// gifts and money.
#include "game/shell/ChapterFlow.h"

#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterTable.h"
#include "game/shell/ChapterTitleCard.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "tests/game/shell/ChapterTrace.h"
#include "tests/support/DataHome.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Frame = ChapterFrame;

// A wipe pattern no code starts: a frame that changed it started a wipe.
constexpr int32_t kNoWipe = 999;

class ChapterFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ending writes the clear report into the save folder.
        dataHome = std::make_unique<testfiles::DataHome>();
        ResetGameShell();
        ResetChapterFlow();
        ResetField();
        g_ItemPool.Reset();
        g_BattleMap = CBattleMap();
        g_SaveData.difficulty = 1;
        g_Field.CreatePlayers();
        talk = std::make_unique<LoggedTalks>();
        g_StoryFlowActive = 1;
        frames.clear();
        wipes.clear();
        music.clear();
    }
    void TearDown() override
    {
        talk.reset();
        DestroyTalkManagers();
        ResetField();
        g_ItemPool.Reset();
        ResetChapterFlow();
        ResetGameShell();
        dataHome.reset();
    }

    // One frame: the flow, then the scene's part ending at once where the
    // scene waits for the player (story so far, card, preparation, battle,
    // save prompt).
    void Step()
    {
        cWipeManagerObj.pattern = kNoWipe;
        UpdateChapterFlow();
        if (cWipeManagerObj.pattern != kNoWipe)
            wipes.push_back(cWipeManagerObj.pattern);
        music.push_back(g_BgmPlayers.currentId);
        frames.push_back({g_Chapter, g_ChapterStep, g_Scene});
        if (WaitsForScene(g_ChapterStep, g_Scene))
            g_ChapterStepDone = 1;
    }

    // The steps whose scene says when they are over, in that scene.
    static bool WaitsForScene(int32_t step, int32_t scene)
    {
        return (step == STEP_STORY_SO_FAR && scene == SCENE_STORY_SO_FAR) ||
               (step == STEP_CHAPTER_TITLE && scene == SCENE_CHAPTER_TITLE) ||
               (step == STEP_PREPARATION && scene == SCENE_PREPARATION) ||
               (step == STEP_BATTLE && scene == SCENE_BATTLE_MAP) || (step == STEP_SAVE_PROMPT && scene == SCENE_SAVE);
    }

    // Runs `chapter` from step 0 until it has moved on (or 40 frames).
    void RunChapter(int32_t chapter)
    {
        g_Chapter = chapter;
        g_ChapterStep = STEP_STORY_SO_FAR;
        g_ChapterStepDone = 0;
        for (int i = 0; i < 40 && g_Chapter == chapter; ++i)
            Step();
    }

    // The player items made since `from`: (holder, number).
    static std::vector<std::pair<int32_t, int32_t>> ItemsFrom(size_t from)
    {
        std::vector<std::pair<int32_t, int32_t>> made;
        for (size_t i = from; i < g_ItemPool.playerItems.size(); ++i)
            made.emplace_back(g_ItemPool.playerItems[i]->holder, g_ItemPool.playerItems[i]->number);
        return made;
    }

    static std::vector<int32_t> Joined()
    {
        std::vector<int32_t> ids;
        for (CPlayerCharacter* unit : g_Field.players)
            if (unit->joined == 1 && unit->mapPresence == PRESENCE_ON_MAP)
                ids.push_back(unit->unitId);
        return ids;
    }

    static CPlayerCharacter& Player(int id) { return *g_Field.players[id]; }

    // Puts an item of `number` with a holder (0: the bag) into the pool.
    static void PutItem(int32_t number, int32_t holder)
    {
        const int32_t index = g_ItemPool.CreatePlayerItem(number);
        ASSERT_GE(index, 0);
        if (holder > 0)
            Player(holder - 1).TakeItem(index);
        else
            g_ItemPool.PlayerItem(index)->holder = 0;
    }

    std::unique_ptr<testfiles::DataHome> dataHome;
    std::unique_ptr<LoggedTalks> talk;
    std::vector<Frame> frames;
    std::vector<int32_t> wipes;
    std::vector<int32_t> music;
};

// ---- Every chapter from its first step to the next chapter ----------------------

struct ChapterCase {
    int32_t chapter;
    std::vector<int32_t> joins;  // units joined after the chapter (0 and 1 start joined)
    std::vector<std::pair<int32_t, int32_t>> items;  // (holder, number) made, in order
    std::vector<std::string> talks;
    bool preparation;
    int32_t money;  // added to the party's money
};

const std::vector<int32_t> kFounders = {0, 1};

std::vector<int32_t> With(std::vector<int32_t> ids)
{
    ids.insert(ids.begin(), kFounders.begin(), kFounders.end());
    return ids;
}

std::vector<std::string> Talks(int start, int mapTalk, int after)
{
    return {"talk " + std::to_string(start), "map " + std::to_string(mapTalk) + " unit -1",
            "talk " + std::to_string(after)};
}

const ChapterCase kChapterCases[] = {
    {0, kFounders, {{1, 150}}, Talks(0, 0, 1), false, 0},
    {1, With({2, 3, 4}), {{3, 10}, {4, 50}, {5, 40}, {1, 101}}, Talks(2, 4, 3), true, 1000},
    {2, With({5, 6}), {{6, 25}, {7, 30}}, Talks(4, 10, 5), true, 0},
    {3, With({7}), {{8, 55}}, Talks(6, 20, 7), true, 0},
    {4, kFounders, {{3, 12}}, Talks(10, 30, 11), true, 0},
    {5, With({8}), {{9, 60}}, Talks(15, 40, 16), true, 0},
    {6, With({10}), {{11, 15}}, Talks(20, 50, 21), true, 0},
    {7, With({11}), {{12, 45}}, Talks(25, 60, 26), true, 0},
    {8, With({9}), {{10, 30}, {10, 35}}, Talks(30, 70, 31), true, 0},
    {9, kFounders, {}, Talks(35, 80, 36), true, 0},
    {10, With({13}), {{2, 6}}, Talks(40, 90, 41), true, 0},
    {11, With({12}), {{13, 20}}, Talks(45, 100, 46), true, 0},
    {12, kFounders, {}, Talks(50, 110, 52), true, 0},
    {13, kFounders, {}, Talks(55, 120, 56), true, 0},
    {14, kFounders, {}, Talks(60, 130, 61), true, 0},
    {15, kFounders, {}, Talks(65, 140, 66), false, 0},
    {16, kFounders, {}, Talks(70, 150, 71), true, 0},
    {17, kFounders, {}, Talks(75, 160, 76), true, 0},
    {18, kFounders, {}, Talks(80, 170, 81), true, 0},
    {19, kFounders, {}, Talks(85, 180, 86), true, 0},
};

// The frames of a chapter as the common rules give them: one step per frame.
std::vector<Frame> ExpectedFrames(int32_t c, bool preparation)
{
    std::vector<Frame> f = {{c, 0, SCENE_STORY_SO_FAR}, {c, 1, SCENE_CHAPTER_TITLE}, {c, 2, SCENE_TALK}};
    if (preparation)
        f.push_back({c, 4, SCENE_PREPARATION});
    f.push_back({c, 5, SCENE_MAP_TALK});
    f.push_back({c, 6, SCENE_BATTLE_MAP});
    f.push_back({c, 7, SCENE_TALK});
    f.push_back({c, 10, SCENE_SAVE});
    // AdvanceChapter leaves the scene to the next chapter's step 0.
    f.push_back({c + 1, 0, SCENE_SAVE});
    return f;
}

TEST_F(ChapterFlowTest, EachChapterRunsItsStepsWithItsTalksJoinsGiftsAndMoney)
{
    for (const ChapterCase& c : kChapterCases) {
        SCOPED_TRACE("chapter " + std::to_string(c.chapter));
        TearDown();
        SetUp();
        const int32_t money = g_BattleMap.money;
        RunChapter(c.chapter);
        EXPECT_EQ(frames, ExpectedFrames(c.chapter, c.preparation));
        EXPECT_EQ(talk->talks, c.talks);
        EXPECT_EQ(Joined(), c.joins);
        EXPECT_EQ(ItemsFrom(0), c.items);
        EXPECT_EQ(g_BattleMap.money - money, c.money);
        // Every full-screen talk was ended before the next step started.
        EXPECT_EQ(talk->fullEnds, 2);
    }
}

TEST_F(ChapterFlowTest, ThePrologueWalksIntoChapterOneWithItsMusicAndWipes)
{
    RunChapter(0);
    Step();  // chapter 1's story so far
    // (chapter, step, scene) per frame; the music asked for after each frame.
    const std::vector<Frame> expected = {
        {0, 0, SCENE_STORY_SO_FAR}, {0, 1, SCENE_CHAPTER_TITLE}, {0, 2, SCENE_TALK}, {0, 5, SCENE_MAP_TALK},
        {0, 6, SCENE_BATTLE_MAP},   {0, 7, SCENE_TALK},          {0, 10, SCENE_SAVE}, {1, 0, SCENE_SAVE},
        {1, 0, SCENE_STORY_SO_FAR}};
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(music, (std::vector<int32_t>{BGM_NONE, BGM_NONE, BGM_NONE, BGM_BATTLE, BGM_BATTLE, BGM_BATTLE, BGM_SAVE,
                                           BGM_SAVE, BGM_SAVE}));
    // The card and the two talks uncover from white; the stage restarts the
    // wipe (None after a wipe that was not the white cover), and the battle
    // uncovers from white, as does chapter 1's story so far.
    EXPECT_EQ(wipes, (std::vector<int32_t>{cWipeManager::None_White, cWipeManager::None_White,
                                           cWipeManager::None, cWipeManager::None_White,
                                           cWipeManager::None_White, cWipeManager::None_White}));
    EXPECT_EQ(talk->talks, (std::vector<std::string>{"talk 0", "map 0 unit -1", "talk 1"}));
    EXPECT_EQ(g_TurnCount, 1);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_SAVE);
    EXPECT_EQ(g_SaveData.busy, 0);
}

TEST_F(ChapterFlowTest, ThePreparationMusicIsSeriousInItsChapters)
{
    for (int32_t chapter = 1; chapter <= kFinalChapter; ++chapter) {
        if (chapter == 15)
            continue;  // no preparation screen
        const bool serious = chapter == 4 || chapter == 9 || chapter == 13 || chapter == 16 || chapter == 19 ||
                             chapter == 20;
        g_Chapter = chapter;
        g_ChapterStep = STEP_START_TALK;
        talk->full.playTalk(0);
        g_TurnCount = 0;
        Step();
        EXPECT_EQ(g_ChapterStep, STEP_PREPARATION) << chapter;
        EXPECT_EQ(g_BgmPlayers.currentId, serious ? BGM_HENSEI_SERIOUS : BGM_HENSEI) << chapter;
        EXPECT_EQ(g_TurnCount, 1) << chapter;
    }
}

TEST_F(ChapterFlowTest, AStartedStepWaitsForItsSceneOrTalk)
{
    g_Chapter = 3;
    // Step 0 holds the story so far in every frame, done or not.
    g_Scene = SCENE_BATTLE_MAP;
    UpdateChapterFlow();
    EXPECT_EQ(g_Scene, SCENE_STORY_SO_FAR);
    g_Scene = SCENE_TITLE;
    UpdateChapterFlow();
    EXPECT_EQ(g_Scene, SCENE_STORY_SO_FAR);
    EXPECT_EQ(g_ChapterStep, 0);

    // A talk held open keeps the flow in its step.
    g_ChapterStep = STEP_START_TALK;
    g_Scene = SCENE_TALK;
    talk->full.playTalk(6);
    talk->hold = true;
    for (int i = 0; i < 5; ++i)
        UpdateChapterFlow();
    EXPECT_EQ(g_ChapterStep, STEP_START_TALK);
    EXPECT_EQ(talk->fullEnds, 0);
    talk->hold = false;
    UpdateChapterFlow();
    EXPECT_EQ(g_ChapterStep, STEP_PREPARATION);
    EXPECT_EQ(talk->fullEnds, 1);

    // Steps that wait for the done flag do nothing without it.
    for (int32_t step : {STEP_CHAPTER_TITLE, STEP_PREPARATION, STEP_BATTLE, STEP_SAVE_PROMPT}) {
        g_ChapterStep = step;
        g_Scene = SCENE_TITLE;
        g_ChapterStepDone = 0;
        UpdateChapterFlow();
        EXPECT_EQ(g_ChapterStep, step);
        EXPECT_EQ(g_Scene, SCENE_TITLE) << step;
    }
}

TEST_F(ChapterFlowTest, TheCardStartedFromStepZeroDoesNotEndInTheSameFrame)
{
    g_Chapter = 3;
    g_ChapterStepDone = 1;
    g_ChapterTitleCard.closing = 1;
    g_ChapterTitleCard.frames = 70;
    g_ChapterTitleCard.fadeAlpha = 255;
    cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
    g_BgmPlayers.currentId = BGM_TALK_JOUKA;
    UpdateChapterFlow();
    EXPECT_EQ(g_ChapterStep, STEP_CHAPTER_TITLE);
    EXPECT_EQ(g_Scene, SCENE_CHAPTER_TITLE);
    EXPECT_EQ(g_ChapterStepDone, 0);
    EXPECT_EQ(g_ChapterTitleCard.closing, 0);
    EXPECT_EQ(g_ChapterTitleCard.frames, 0);
    EXPECT_EQ(g_ChapterTitleCard.fadeAlpha, 0);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::None_White);
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_NONE);
    // The next frame still waits for the card.
    UpdateChapterFlow();
    EXPECT_EQ(g_ChapterStep, STEP_CHAPTER_TITLE);
    EXPECT_TRUE(talk->talks.empty());
}

// ---- Gifts and joins ------------------------------------------------------------------

TEST_F(ChapterFlowTest, AGiftIfNoneIsSkippedForAnItemAnywhereInTheParty)
{
    struct Case {
        const char* where;
        int32_t holder;  // -1: no such item yet; 0: the bag; n: player n - 1
        bool given;
    };
    const Case cases[] = {
        {"nowhere", -1, true}, {"in the bag", 0, false}, {"with another unit", 6, false}, {"with the unit", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TearDown();
        SetUp();
        if (c.holder >= 0)
            PutItem(10, c.holder);
        const size_t before = g_ItemPool.playerItems.size();
        g_Chapter = 1;
        g_ChapterStepDone = 1;
        UpdateChapterFlow();
        const auto made = ItemsFrom(before);
        const bool swordGiven = !made.empty() && made[0] == std::make_pair(3, 10);
        EXPECT_EQ(swordGiven, c.given);
        // The other two gifts of the chapter are made either way.
        EXPECT_EQ(made.size(), c.given ? 3u : 2u);
    }
}

TEST_F(ChapterFlowTest, GiftsMarkedAlwaysRepeatOnEveryPass)
{
    for (int pass = 1; pass <= 2; ++pass) {
        g_Chapter = 10;
        g_ChapterStep = STEP_STORY_SO_FAR;
        g_ChapterStepDone = 1;
        UpdateChapterFlow();
        g_Chapter = 4;
        g_ChapterStep = STEP_SAVE_PROMPT;
        g_ChapterStepDone = 1;
        UpdateChapterFlow();
        EXPECT_EQ(g_Chapter, 5);
    }
    EXPECT_EQ(ItemsFrom(0), (std::vector<std::pair<int32_t, int32_t>>{{2, 6}, {3, 12}, {2, 6}, {3, 12}}));
}

TEST_F(ChapterFlowTest, ChapterEightGivesTheStaffWhileFewerThanTwoExist)
{
    for (int existing = 0; existing <= 3; ++existing) {
        TearDown();
        SetUp();
        for (int i = 0; i < existing; ++i)
            PutItem(30, i == 0 ? 0 : 3);  // one in the bag, the rest with unit 2
        const size_t before = g_ItemPool.playerItems.size();
        g_Chapter = 8;
        g_ChapterStepDone = 1;
        UpdateChapterFlow();
        std::vector<std::pair<int32_t, int32_t>> expected;
        if (existing < 2)
            expected.emplace_back(10, 30);
        expected.emplace_back(10, 35);
        EXPECT_EQ(ItemsFrom(before), expected) << existing;
    }
}

TEST_F(ChapterFlowTest, AUnitThatJoinsAgainKeepsItsItemsAndStats)
{
    CPlayerCharacter& unit = Player(2);
    unit.joined = 1;
    unit.mapPresence = PRESENCE_WITHDRAWN;
    PutItem(11, 3);
    PutItem(150, 3);
    unit.level = 7;
    unit.stats[0] = 12;
    const std::vector<int32_t> items(std::begin(unit.items), std::end(unit.items));
    g_Chapter = 1;
    g_ChapterStepDone = 1;
    UpdateChapterFlow();
    EXPECT_EQ(unit.joined, 1);
    EXPECT_EQ(unit.mapPresence, PRESENCE_ON_MAP);
    EXPECT_EQ(unit.level, 7);
    EXPECT_EQ(unit.stats[0], 12);
    // Its sword gift came on top of what it held.
    EXPECT_EQ(unit.items[0], items[0]);
    EXPECT_EQ(unit.items[1], items[1]);
    EXPECT_EQ(g_ItemPool.PlayerItem(unit.items[2])->number, 10);
}

TEST_F(ChapterFlowTest, ChapterFourCountsUnitSevenAsJoinedWithoutPlacingIt)
{
    Player(7).mapPresence = PRESENCE_DEFEATED;
    g_Chapter = 4;
    g_ChapterStepDone = 1;
    UpdateChapterFlow();
    EXPECT_EQ(Player(7).joined, 1);
    EXPECT_EQ(Player(7).mapPresence, PRESENCE_DEFEATED);
}

TEST_F(ChapterFlowTest, GiftsAndJoinsForUnitsThatDoNotExistChangeNothing)
{
    // The prologue's gift and chapter 1's joins with the player list gone:
    // nothing is made and no earlier item changes hands.
    PutItem(11, 1);
    for (CPlayerCharacter* unit : g_Field.players)
        delete unit;
    g_Field.players.clear();
    g_Chapter = 0;
    g_ChapterStep = STEP_AFTER_TALK;
    talk->full.playTalk(1);
    UpdateChapterFlow();
    EXPECT_EQ(g_ChapterStep, STEP_SAVE_PROMPT);
    g_Chapter = 1;
    g_ChapterStep = STEP_STORY_SO_FAR;
    g_ChapterStepDone = 1;
    UpdateChapterFlow();
    EXPECT_EQ(g_ChapterStep, STEP_CHAPTER_TITLE);
    EXPECT_EQ(ItemsFrom(0), (std::vector<std::pair<int32_t, int32_t>>{{1, 11}}));
}

// ---- Choices between talks ---------------------------------------------------------------

TEST_F(ChapterFlowTest, ChapterTwelvesBattleAfterTalkFollowsStageFlag33)
{
    for (const auto& c : {std::make_pair(0, 52), std::make_pair(1, 51), std::make_pair(2, 52), std::make_pair(-1, 52)}) {
        talk->talks.clear();
        g_Chapter = 12;
        g_ChapterStep = STEP_BATTLE;
        g_ChapterStepDone = 1;
        g_StageFlags[33] = c.first;
        UpdateChapterFlow();
        EXPECT_EQ(talk->talks, (std::vector<std::string>{"talk " + std::to_string(c.second)})) << c.first;
        EXPECT_EQ(g_ChapterStep, STEP_AFTER_TALK);
    }
}

TEST_F(ChapterFlowTest, ChapterFifteenShowsItsOwnVictoryTextAtEveryBattleStart)
{
    const std::string original = g_VictoryConditions[15];
    SetVictoryCondition(15, g_VictoryConditions[7]);
    g_Chapter = 15;
    g_ChapterStep = STEP_MAP_TALK;
    talk->map.playTalk(140, -1);
    UpdateChapterFlow();
    EXPECT_EQ(g_ChapterStep, STEP_BATTLE);
    EXPECT_EQ(g_VictoryConditions[15], original);
    // Its preparation, when a loaded game is there, also leads to map talk 140.
    g_Chapter = 15;
    g_ChapterStep = STEP_PREPARATION;
    g_ChapterStepDone = 1;
    UpdateChapterFlow();
    EXPECT_EQ(talk->talks.back(), "map 140 unit -1");
}

struct FinalCase {
    int32_t difficulty;
    int32_t bondRank;
    std::vector<std::string> talks;
};

TEST_F(ChapterFlowTest, TheFinalChapterEndsInTheEndingOnEitherDifficulty)
{
    const FinalCase cases[] = {
        {1, 3, {"talk 91", "talk 97", "talk 99"}},
        {1, 2, {"talk 91", "talk 97", "talk 98"}},
        {1, 4, {"talk 91", "talk 97", "talk 98"}},
        {2, 3, {"talk 92", "talk 97", "talk 99"}},
        {2, 0, {"talk 92", "talk 97", "talk 98"}},
    };
    for (const FinalCase& c : cases) {
        SCOPED_TRACE("difficulty " + std::to_string(c.difficulty) + " rank " + std::to_string(c.bondRank));
        TearDown();
        SetUp();
        g_SaveData.difficulty = c.difficulty;
        Player(0).bondRank[1] = c.bondRank;
        g_Chapter = kFinalChapter;
        g_ChapterStep = STEP_BATTLE;
        g_ChapterStepDone = 1;
        for (int i = 0; i < 6; ++i)
            Step();
        EXPECT_EQ(talk->talks, c.talks);
        const std::vector<Frame> expected = {{20, 7, SCENE_TALK}, {20, 8, SCENE_TALK},     {20, 9, SCENE_TALK},
                                             {24, 9, SCENE_ENDING}, {24, 9, SCENE_ENDING}, {24, 9, SCENE_ENDING}};
        EXPECT_EQ(frames, expected);
        EXPECT_EQ(g_BgmPlayers.currentId, BGM_TALK_JOUKA);
        EXPECT_EQ(wipes.size(), 4u);
        EXPECT_EQ(talk->fullEnds, 3);
    }
}

// ---- Damaged states ----------------------------------------------------------------------

TEST_F(ChapterFlowTest, HostileStatesLeaveTheFlowIdleAndReadNothingOutsideTheTables)
{
    const int32_t scenes[] = {2, 13, -1};
    // A few frames of the dispatcher on each state: nothing may change.
    const auto runIdle = [&](int32_t chapter, int32_t step) {
        for (int32_t scene : scenes) {
            g_Chapter = chapter;
            g_ChapterStep = step;
            g_ChapterStepDone = 1;
            g_Scene = static_cast<SceneId>(scene);
            for (int i = 0; i < 3; ++i)
                DispatchScene();
            EXPECT_EQ(g_Chapter, chapter);
            EXPECT_EQ(g_ChapterStep, step);
            EXPECT_EQ(g_Scene, scene);
            EXPECT_FALSE(ChapterFlowCanResume(chapter, step));
        }
    };
    // Chapters outside the story, on any step.
    for (int32_t chapter : {-1, 21, 24, 25, 29, 30, INT_MIN, INT_MAX}) {
        for (int32_t step = -1; step <= 11; ++step)
            runIdle(chapter, step);
        KestaRect plate{};
        EXPECT_FALSE(ChapterPlateSource(chapter, &plate));
    }
    // Steps the flow does not know, in every story chapter (8 and 9 outside
    // the final chapter too).
    for (int32_t chapter = 0; chapter <= kFinalChapter; ++chapter)
        for (int32_t step : {-1, 3, 11, INT_MIN, INT_MAX, int32_t(STEP_EPILOGUE_1), int32_t(STEP_EPILOGUE_2)})
            if (chapter != kFinalChapter || (step != STEP_EPILOGUE_1 && step != STEP_EPILOGUE_2))
                runIdle(chapter, step);
    EXPECT_TRUE(talk->talks.empty());
}

TEST_F(ChapterFlowTest, TheResumeCheckNamesThePairsTheFlowGoesOnFrom)
{
    for (int32_t chapter = 0; chapter <= kFinalChapter; ++chapter)
        for (int32_t step = -1; step <= 11; ++step) {
            const bool known = step == 0 || step == 1 || step == 2 || step == 4 || step == 5 || step == 6 || step == 7;
            const bool expected = known || (chapter == kFinalChapter ? step == 8 || step == 9 : step == 10);
            EXPECT_EQ(ChapterFlowCanResume(chapter, step), expected) << chapter << " " << step;
        }
    // The final chapter at a save prompt would only go on to a chapter 21
    // that has no steps; the flow leaves it alone.
    g_Chapter = kFinalChapter;
    g_ChapterStep = STEP_SAVE_PROMPT;
    g_ChapterStepDone = 1;
    UpdateChapterFlow();
    EXPECT_EQ(g_Chapter, kFinalChapter);
}

TEST_F(ChapterFlowTest, TheStageStartRestartsTheWipeByTheCoverBeforeIt)
{
    for (const auto& c : {std::make_pair(int32_t(cWipeManager::LeftFeed_white), int32_t(cWipeManager::None_White)),
                          std::make_pair(int32_t(cWipeManager::LeftFeed), int32_t(cWipeManager::None)),
                          std::make_pair(int32_t(cWipeManager::None_White), int32_t(cWipeManager::None))}) {
        cWipeManagerObj.WipeSet(static_cast<cWipeManager::WipePaternNum>(c.first));
        cWipeManagerObj.counter = 12;
        g_StageFlags[5] = 3;
        g_TurnCount = 9;
        g_BattleMap.StartStage();
        EXPECT_EQ(cWipeManagerObj.pattern, c.second) << c.first;
        EXPECT_EQ(cWipeManagerObj.counter, 0);
        EXPECT_EQ(g_StageFlags[5], 0);
        EXPECT_EQ(g_TurnCount, 1);
    }
}

}  // namespace
