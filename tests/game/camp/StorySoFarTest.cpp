// The story-so-far screen through the headless harness on the sample data:
// what it loads for a chapter, its music, when the narration plays and
// stops around decide, when it tells the chapter flow it is done, and what
// it draws.
#include "game/camp/StorySoFar.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/WipeManager.h"
#include "engine/sound/KestaSound.h"
#include "tests/game/camp/CampGame.h"
#include "tests/game/shell/ShellFixture.h"
#include "tests/harness/HarnessInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using camptest::CampScene;
using camptest::Game;
using harness::DrawRecord;
using harness::DrawRecorder;

constexpr int kKeyDecide = 44;

std::string NarrationFile(int chapter)
{
    char name[40];
    std::snprintf(name, sizeof name, "nalation/nalation%02d.wav", chapter);
    return name;
}

class StorySoFar : public CampScene {
protected:
    // The screen of `chapter` as the chapter flow holds it at step 0.
    static void Open(int32_t chapter)
    {
        g_Chapter = chapter;
        g_ChapterStep = STEP_STORY_SO_FAR;
        g_ChapterStepDone = 0;
        g_StoryFlowActive = 1;
        LoadStorySoFar();
        g_Scene = SCENE_STORY_SO_FAR;
    }
};

// The frame of the screen in which decide is seen (never: -1), and what
// follows.
struct DecideCase {
    int decideFrame;
    int narrationPlays;
};

TEST_F(StorySoFar, DecideEndsTheScreenSixtyOneFramesLaterAndTheNarrationOnlyPlaysFromFrameThirty)
{
    const DecideCase cases[] = {{5, 0}, {29, 0}, {30, 1}, {100, 1}, {-1, 1}};
    for (const DecideCase& c : cases) {
        SCOPED_TRACE(c.decideFrame);
        Game().ClearAudio();
        Open(3);
        const std::string narration = NarrationFile(3);
        int decidedAt = -1, doneAt = -1, stoppedAt = -1, playedAt = -1;
        for (int frame = 1; frame <= 300 && doneAt < 0; ++frame) {
            // A key is seen as pressed in the second frame it is held.
            if (frame == c.decideFrame - 1)
                harness::PressKey(kKeyDecide);
            Steps(1);
            if (frame == c.decideFrame)
                harness::ReleaseKey(kKeyDecide);
            if (decidedAt < 0 && g_StoryDecided)
                decidedAt = frame;
            if (g_ChapterStepDone == 1)
                doneAt = frame;
            if (playedAt < 0 && SoundOps(plat::SoundCall::Play, narration) > 0)
                playedAt = frame;
            if (stoppedAt < 0 && SoundOps(plat::SoundCall::Stop, narration) > 0)
                stoppedAt = frame;
        }
        EXPECT_EQ(SoundOps(plat::SoundCall::Play, narration), c.narrationPlays);
        if (c.narrationPlays) {
            EXPECT_EQ(playedAt, 30);
        }
        if (c.decideFrame < 0) {
            EXPECT_EQ(decidedAt, -1);
            EXPECT_EQ(doneAt, -1);
            EXPECT_EQ(stoppedAt, -1);
            continue;
        }
        ASSERT_EQ(decidedAt, c.decideFrame);
        EXPECT_EQ(doneAt - decidedAt, 61);
        // The narration plays on under the wipe until the done flag stops it.
        EXPECT_EQ(stoppedAt, doneAt);
        // The flow opens the title card in the next frame.
        Steps(1);
        EXPECT_EQ(g_Scene, SCENE_CHAPTER_TITLE);
    }
}

TEST_F(StorySoFar, ALoadReleasesTheNarrationAndOnlyTheFirstChapterChangesTheMusic)
{
    g_BgmPlayers.Play(BGM_TITLE);
    Open(0);
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_SAVE);
    bool saveAsked = false;
    for (const plat::MusicCall& call : Game().MusicCalls())
        saveAsked = saveAsked || call.text.find("BGM/save.ogg") != std::string::npos;
    EXPECT_TRUE(saveAsked);

    Open(4);
    const int32_t previous = g_VoiceNarration;
    ASSERT_GE(previous, 0);
    g_BgmPlayers.Play(BGM_BATTLE);
    Open(5);
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_BATTLE);
    ASSERT_GE(g_VoiceNarration, 0);
    // Chapter 5's narration takes the slot chapter 4's left free.
    EXPECT_EQ(g_VoiceNarration, previous);
    Steps(30);
    EXPECT_EQ(SoundOps(plat::SoundCall::Play, NarrationFile(5)), 1);
    EXPECT_EQ(SoundOps(plat::SoundCall::Play, NarrationFile(4)), 0);
    const std::vector<DrawRecord> picture = DrawRecorder::OnTexture(Game().Draws().LastFrame(), "05.png");
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_NE(picture[0].texture.find("img/arasuji/05.png"), std::string::npos) << picture[0].texture;

    // Into chapter 6 by the flow: no music asked for.
    g_ChapterStep = STEP_SAVE_PROMPT;
    g_Chapter = 5;
    AdvanceChapter();
    EXPECT_EQ(g_Chapter, 6);
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_BATTLE);
}

struct GoldenCase {
    int32_t chapter;
    const char* picture;
    const char* golden;
};

TEST_F(StorySoFar, TheFadedInScreenShowsPictureLinesBarsAndTheInsetAfterTheFirstChapter)
{
    const GoldenCase cases[] = {{0, "op.png", "story_chapter0"}, {5, "05.png", "story_chapter5"}};
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        Open(c.chapter);
        Steps(1);
        EXPECT_EQ(g_StoryAlpha, 5);
        // The backdrop and the bars are opaque from the first frame.
        std::vector<DrawRecord> frame = Game().Draws().LastFrame();
        for (const DrawRecord& r : DrawRecorder::OnTexture(frame, "jougebar.png"))
            EXPECT_EQ(r.color, 0xFFFFFFFFu);
        EXPECT_EQ(DrawRecorder::OnTexture(frame, c.picture).at(0).color, 0x05FFFFFFu);
        Steps(60);
        EXPECT_EQ(g_StoryAlpha, 255);
        frame = Game().Draws().LastFrame();
        EXPECT_EQ(DrawRecorder::OnTexture(frame, "arasuji_bg.png").size(), c.chapter == 0 ? 1u : 2u);
        const std::vector<DrawRecord> picture = DrawRecorder::OnTexture(frame, c.picture);
        ASSERT_EQ(picture.size(), 1u);
        EXPECT_EQ(picture[0].dest.x, 146.0f);
        int lines = 0;
        for (const DrawRecord& r : DrawRecorder::OfKind(frame, KestaDrawKind::FontString)) {
            EXPECT_EQ(r.dest.x, 270.0f);
            EXPECT_EQ(r.text, SynopsisLine(c.chapter, (static_cast<int>(r.dest.y) - 425) / 34));
            ++lines;
        }
        EXPECT_EQ(lines, kSynopsisLineCount);
        EXPECT_TRUE(shelltest::FrameMatchesGolden(c.golden));
    }
}

TEST_F(StorySoFar, AChapterOutsideTheStoryLoadsAndDrawsNoPictureNarrationOrLines)
{
    for (int32_t chapter : {21, 24, -1, INT32_MAX}) {
        SCOPED_TRACE(chapter);
        Open(chapter);
        EXPECT_EQ(g_VoiceNarration, -1);
        Steps(40);
        const std::vector<DrawRecord> frame = Game().Draws().LastFrame();
        EXPECT_TRUE(DrawRecorder::OfKind(frame, KestaDrawKind::FontString).empty());
        EXPECT_EQ(SpriteOfSlot(kStoryPictureSlot), nullptr);
    }
}

TEST(Synopsis, EveryChapterHasSevenLinesAndNothingOutsideTheTable)
{
    EXPECT_STREQ(SynopsisLine(0, 0), "グランフェスタ王国。");
    EXPECT_STREQ(SynopsisLine(0, 6), "…の外れの田舎町から始まります…。");
    for (int32_t chapter = 0; chapter < kSynopsisChapterCount; ++chapter)
        for (int32_t line = 0; line < kSynopsisLineCount; ++line)
            EXPECT_NE(SynopsisLine(chapter, line), nullptr) << chapter << " " << line;
    const int32_t outside[][2] = {{-1, 0}, {21, 0}, {0, -1}, {0, 7}, {INT32_MIN, 3}, {3, INT32_MAX}};
    for (const auto& o : outside)
        EXPECT_EQ(SynopsisLine(o[0], o[1]), nullptr) << o[0] << " " << o[1];
}

}  // namespace
