// The chapter title card and the story's first steps through the headless
// harness, with the game's real hooks on the generated sample data: a new
// game from the title walked into chapter 1 with the keyboard (per-frame
// chapter, step and scene, talks, music, wipes), the card's timing with and
// without decide, its jingle, its requests and its golden frames.
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SampleGame.h"

#include "game/adv/ADVManager.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/ChapterTitleCard.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/shell/WipeManager.h"
#include "tests/game/shell/ChapterTrace.h"
#include "tests/game/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using harness::DrawRecord;
using harness::DrawRecorder;

constexpr int kKeyDecide = 44, kKeyCancel = 45;
// The title's uncovering wipe's last changing frame.
constexpr int kUncoverFrames = 26;
// The story so far is done this many frames after decide.
constexpr int kStoryDoneFrames = 61;

using Frame = ChapterFrame;

class ChapterCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::ResetInputInjection();
        ASSERT_TRUE(harness::SampleDataExists());
    }
    void TearDown() override
    {
        plat::ResetInputInjection();
        ResetGameShell();
    }

    // One frame, and what it left.
    void Step(harness::Harness& h)
    {
        ASSERT_TRUE(h.Step(1));
        frames.push_back({g_Chapter, g_ChapterStep, g_Scene});
        if (music.empty() || music.back() != g_BgmPlayers.currentId)
            music.push_back(g_BgmPlayers.currentId);
        if (wipes.empty() || wipes.back() != cWipeManagerObj.pattern)
            wipes.push_back(cWipeManagerObj.pattern);
    }
    void Steps(harness::Harness& h, int n)
    {
        for (int i = 0; i < n; ++i)
            Step(h);
    }
    // A key held from now: the second frame polls it as a press; it is let
    // go after that frame.
    void Press(harness::Harness& h, int key)
    {
        harness::PressKey(key);
        Steps(h, 2);
        harness::ReleaseKey(key);
    }

    // Boots, waits for the title, and starts a new game from its load menu;
    // returns in the first frame of the story so far.
    void StartNewGame(harness::Harness& h)
    {
        ASSERT_TRUE(h.Boot());
        for (int i = 0; i < 10 && g_Scene != SCENE_TITLE; ++i)
            ASSERT_TRUE(h.Step(1));
        ASSERT_EQ(g_Scene, SCENE_TITLE);
        ASSERT_TRUE(h.Step(kUncoverFrames + 2));
        Press(h, kKeyDecide);
        ASSERT_EQ(g_TitleState, TITLE_LOAD_MENU);
        Steps(h, 2);
        Press(h, kKeyDecide);
        ASSERT_EQ(g_SaveData.busy, 1);
        for (int i = 0; i < 80 && g_Scene != SCENE_STORY_SO_FAR; ++i)
            ASSERT_TRUE(h.Step(1));
        ASSERT_EQ(g_Scene, SCENE_STORY_SO_FAR);
        frames.clear();
        music.clear();
        wipes.clear();
    }

    // From the story so far to the card's first frame: the story ends 61
    // frames after decide, and the flow opens the card in the next frame.
    void OpenCard(harness::Harness& h)
    {
        Press(h, kKeyDecide);
        Steps(h, kStoryDoneFrames);
        Step(h);
        ASSERT_EQ(g_Scene, SCENE_CHAPTER_TITLE);
        ASSERT_EQ(g_ChapterTitleCard.frames, 1);
    }

    static int SoundOps(const harness::Harness& h, plat::SoundCall::Op op, const std::string& file)
    {
        return static_cast<int>(std::count_if(h.SoundCalls().begin(), h.SoundCalls().end(),
                                               [&](const auto& c) { return c.op == op && c.file == file; }));
    }

    std::vector<Frame> frames;
    std::vector<int32_t> music;
    std::vector<int32_t> wipes;
};

const char kJingle[] = "SE/chaptertitle_a.wav";

// ---- The walk from the title into chapter 1 ------------------------------------------

TEST_F(ChapterCard, ANewGameWalksThroughThePrologueIntoChapterOneWithTheKeyboard)
{
    harness::Harness h(harness::kGameOnSampleData);
    StartNewGame(h);
    auto talk = std::make_unique<LoggedTalks>();
    const std::vector<int32_t> titleWipes = {cWipeManagerObj.pattern};
    // The story so far, then the card closed by decide after its guard.
    Press(h, kKeyDecide);
    Steps(h, kStoryDoneFrames);
    Step(h);
    Steps(h, 30);
    Press(h, kKeyDecide);
    Steps(h, 61);
    // The card's last frame sets the done flag; the start talk, the map
    // talk before the battle (no preparation in the prologue) and the
    // battle follow one frame each.
    Steps(h, 3);
    ASSERT_EQ(g_Scene, SCENE_BATTLE_MAP);
    // The stage-clear screen's finish (the battle itself is the battle
    // map's tests), two frames in, as a decide was seen: the flow leaves
    // the map in the next frame.
    Steps(h, 2);
    g_ChapterStepDone = 1;
    Steps(h, 2);           // the battle-after talk, then the save prompt
    ASSERT_EQ(g_Scene, SCENE_SAVE);
    Press(h, kKeyCancel);  // leaves the save prompt
    Steps(h, 2);

    // Compress the per-frame trace into its runs.
    std::vector<std::pair<Frame, int>> runs;
    for (const Frame& f : frames) {
        if (!runs.empty() && runs.back().first == f)
            ++runs.back().second;
        else
            runs.push_back({f, 1});
    }
    const std::vector<std::pair<Frame, int>> expected = {
        {{0, 0, SCENE_STORY_SO_FAR}, 2 + kStoryDoneFrames},  // decide polled in the second frame
        {{0, 1, SCENE_CHAPTER_TITLE}, 31 + 2 + 61},
        {{0, 2, SCENE_TALK}, 1},
        {{0, 5, SCENE_MAP_TALK}, 1},
        {{0, 6, SCENE_BATTLE_MAP}, 3},
        {{0, 7, SCENE_TALK}, 1},
        {{0, 10, SCENE_SAVE}, 3},
        {{1, 0, SCENE_SAVE}, 1},  // the save prompt's frame in which the chapter advanced
        {{1, 0, SCENE_STORY_SO_FAR}, 1},
    };
    ASSERT_EQ(runs.size(), expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first, expected[i].first) << i;
        EXPECT_EQ(runs[i].second, expected[i].second) << i;
    }
    EXPECT_EQ(talk->talks, (std::vector<std::string>{"talk 0", "map 0 unit -1", "talk 1"}));
    // The music asked for: the new game's story so far, silence under the
    // card, the battle music from the map talk on, the save prompt's.
    EXPECT_EQ(music, (std::vector<int32_t>{BGM_SAVE, BGM_NONE, BGM_BATTLE, BGM_SAVE}));
    // The wipes as they changed: the story's white uncover and its white
    // cover on decide, the card's white uncover, its closing cover, the
    // talk's white uncover, the stage's plain restart, the battle's white
    // uncover (the battle-after talk starts None_White again).
    EXPECT_EQ(titleWipes, (std::vector<int32_t>{cWipeManager::None_White}));
    EXPECT_EQ(wipes, (std::vector<int32_t>{cWipeManager::None_White, cWipeManager::LeftFeed_white,
                                           cWipeManager::None_White,
                                           cWipeManager::LeftFeed_white, cWipeManager::None_White,
                                           cWipeManager::None, cWipeManager::None_White}));
    EXPECT_EQ(g_Chapter, 1);
    EXPECT_EQ(SoundOps(h, plat::SoundCall::Play, kJingle), 1);
    EXPECT_GE(SoundOps(h, plat::SoundCall::Stop, kJingle), 1);
    talk.reset();  // the game's own managers back before its exit deletes them
    EXPECT_EQ(h.Finish(), 0);
}

// ---- The card's timing ----------------------------------------------------------------

struct TimingCase {
    const char* name;
    std::vector<int> presses;  // card frames in which decide is polled
    int closesAt;              // card frame in which the closing begins
};

TEST_F(ChapterCard, TheCardClosesOnDecideAfterItsGuardOrByItselfAndEndsSixtyOneFramesLater)
{
    const TimingCase cases[] = {
        {"without input", {}, 451},
        {"decide within the guard", {5, 30}, 451},
        {"decide after the guard", {31}, 31},
        {"decide again while closing", {40, 60, 100}, 40},
    };
    harness::Harness h(harness::kGameOnSampleData);
    StartNewGame(h);
    OpenCard(h);
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        h.ClearAudio();
        int cardFrame = 1;
        int closedAt = 0;
        int doneAt = 0;
        size_t next = 0;
        // Card frames counted from its start, across the closing.
        while (g_ChapterStep == STEP_CHAPTER_TITLE && cardFrame < 600) {
            if (next < c.presses.size() && c.presses[next] == cardFrame + 2) {
                ++next;
                Press(h, kKeyDecide);
                cardFrame += 2;
            } else {
                Step(h);
                ++cardFrame;
            }
            if (closedAt == 0 && g_ChapterTitleCard.closing == 1)
                closedAt = cardFrame;
            if (g_ChapterStepDone == 1 && doneAt == 0)
                doneAt = cardFrame;
        }
        EXPECT_EQ(closedAt, c.closesAt);
        EXPECT_EQ(doneAt, c.closesAt + 61) << "the done flag";
        // The frame after the done flag starts the talk.
        EXPECT_EQ(cardFrame, c.closesAt + 62);
        EXPECT_EQ(g_ChapterStep, STEP_START_TALK);
        EXPECT_EQ(g_Scene, SCENE_TALK);
        EXPECT_EQ(SoundOps(h, plat::SoundCall::Stop, kJingle), 1) << "stopped in the done frame";
        // The next case on a card started afresh, as the next chapter's.
        StartChapterTitle();
        Step(h);
        ASSERT_EQ(g_ChapterTitleCard.frames, 1);
    }
    EXPECT_EQ(h.Finish(), 0);
}

// ---- Its drawing --------------------------------------------------------------------

struct GoldenCase {
    int32_t chapter;
    int frame;          // card frame (the closing's frame when closing)
    bool closing;
    const char* golden;
    uint32_t alpha;     // of the picture and the plate
};

TEST_F(ChapterCard, TheCardFadesInItsPictureAndPlateUnderTheBarAndTheWipe)
{
    // In this order on one run: chapter 3's card fading in, shown, closed by
    // decide, then chapter 15's.
    const GoldenCase cases[] = {
        {3, 20, false, "chapter_card_fading", 100},
        {3, 60, false, "chapter_card_shown", 255},
        {3, 20, true, "chapter_card_closing", 255},
        {15, 60, false, "chapter_card_second_column", 255},
    };
    harness::Harness h(harness::kGameOnSampleData);
    StartNewGame(h);
    g_Chapter = 3;
    OpenCard(h);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        if (c.chapter != g_Chapter) {
            g_Chapter = c.chapter;
            StartChapterTitle();
            Step(h);
        }
        if (c.closing) {
            Press(h, kKeyDecide);
            ASSERT_EQ(g_ChapterTitleCard.closing, 1);
            ASSERT_EQ(g_ChapterTitleCard.frames, 0);
        }
        Steps(h, c.frame - g_ChapterTitleCard.frames);
        ASSERT_EQ(g_ChapterTitleCard.frames, c.frame);
        EXPECT_EQ(g_ChapterTitleCard.fadeAlpha, static_cast<int32_t>(c.alpha));

        const std::vector<DrawRecord> frame = h.Draws().LastFrame();
        const KestaColor faded = c.alpha << 24 | 0xFFFFFF;
        const std::vector<DrawRecord> picture = DrawRecorder::OnTexture(frame, "chaptertitle.png");
        ASSERT_EQ(picture.size(), 1u);
        EXPECT_EQ(picture[0].dest.w, 1280.0f);
        EXPECT_EQ(picture[0].color, faded);
        const std::vector<DrawRecord> plate = DrawRecorder::OnTexture(frame, "chaptertitle_font.png");
        ASSERT_EQ(plate.size(), 1u);
        const float column = c.chapter <= 12 ? 0.0f : 580.0f;
        const float row = static_cast<float>(c.chapter <= 12 ? c.chapter : c.chapter - 13);
        EXPECT_EQ(plate[0].source.x, column);
        EXPECT_EQ(plate[0].source.y, 150.0f * row);
        EXPECT_EQ(plate[0].dest.x, 350.0f);
        EXPECT_EQ(plate[0].dest.y, 270.0f);
        EXPECT_EQ(plate[0].color, faded);
        const std::vector<DrawRecord> bar = DrawRecorder::OnTexture(frame, "jougebar.png");
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_EQ(bar[0].source.y, 290.0f);
        EXPECT_EQ(bar[0].dest.y, 660.0f);
        EXPECT_EQ(bar[0].z, 32828.0f);
        EXPECT_EQ(bar[0].color, 0xFFFFFFFFu);
        EXPECT_EQ(DrawRecorder::RenderOrder(frame, false),
                  (std::vector<std::string>{"chaptertitle.png", "chaptertitle_font.png", "jougebar.png", "wipe.png"}));
        EXPECT_TRUE(shelltest::FrameMatchesGolden(c.golden));
    }
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(ChapterCard, EveryCardFadesInFromNothingAndAChapterOutsideTheStoryShowsNoPlate)
{
    harness::Harness h(harness::kGameOnSampleData);
    StartNewGame(h);
    OpenCard(h);
    Steps(h, 80);
    EXPECT_EQ(g_ChapterTitleCard.fadeAlpha, 255);
    // A second card (as the next chapter's) starts from alpha 0 again.
    StartChapterTitle();
    Step(h);
    EXPECT_EQ(g_ChapterTitleCard.fadeAlpha, 5);
    // A chapter number no plate belongs to draws the card without one.
    g_StoryFlowActive = 0;
    for (int32_t chapter : {-1, 21, 25, INT32_MAX}) {
        g_Chapter = chapter;
        Step(h);
        EXPECT_TRUE(DrawRecorder::OnTexture(h.Draws().LastFrame(), "chaptertitle_font.png").empty()) << chapter;
        EXPECT_EQ(DrawRecorder::OnTexture(h.Draws().LastFrame(), "chaptertitle.png").size(), 1u) << chapter;
    }
    EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
