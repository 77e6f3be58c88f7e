// The ending through the headless harness on the sample data. The state is
// jumped to the frames of interest instead of playing ten minutes of frames:
// what the staff roll, the results, the finale and the save phase draw, the
// digits and names of the results, the narrations at their cues, the
// white-out, input ignored until the save menu, and a second ending.
#include "engine/file/KestaFile.h"
#include "game/camp/ChapterResults.h"
#include "game/camp/Ending.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/WipeManager.h"
#include "platform/PlatInputInject.h"
#include "tests/game/camp/CampGame.h"
#include "tests/game/shell/ShellFixture.h"
#include "tests/harness/HarnessInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using camptest::CampScene;
using camptest::Game;
using harness::DrawRecord;
using harness::DrawRecorder;

// Key codes passed to harness::PressKey and ReleaseKey.
constexpr int kKeyDecide = 44, kKeyCancel = 45;
// Where the digits lie on chapterresult.png: a strip starting at (1834, 1108) with one digit every
// 21 pixels.
constexpr int kDigitX = 1834, kDigitY = 1108, kDigitW = 21;

// The tests write g_EndingState directly and then step the game, so a jump has to set every field
// the drawing of that frame depends on.
class Ending : public CampScene {
protected:
    // The ending as the chapter flow starts it.
    static void Start() { StartEndingFromFlow(); }
    // The state at `frame` of the finale, as its rules leave it.
    static void JumpToFinale(int32_t frame)
    {
        EndingState& e = g_EndingState;
        e.phase = ENDING_FINALE;
        e.frame = frame;
        e.step = 0;
        // The fade gains 2 per frame and is full from frame 128 on.
        e.fadeAlpha = frame * 2 > 255 ? 255 : frame * 2;
        e.layerAlphaA = 255;
        e.layerAlphaB = 0;
        e.whiteAlpha = 0;
        // The caption starts from zero whatever the frame, so a test that needs it visible has to
        // step on after the jump.
        e.captionAlpha = 0;
        // Both rows move left by half a pixel per frame. At frame 1220 the first is at 1280 - 610
        // = 670; the second starts at 3200 and stops at 200, which it reaches at frame 6000.
        e.rowPos[0] = {1280.0f - 0.5f * static_cast<float>(frame), 50.0f};
        const float second = 3200.0f - 0.5f * static_cast<float>(frame);
        e.rowPos[1] = {second < 200.0f ? 200.0f : second, 100.0f};
    }
    static std::vector<DrawRecord> Digits(const std::vector<DrawRecord>& frame)
    {
        std::vector<DrawRecord> digits;
        // Names and digits share one sheet, so digits are picked by their source row and their
        // height of 32. The order of drawing is kept, which lets the tests compare whole
        // sequences.
        for (const DrawRecord& r : DrawRecorder::OnTexture(frame, "chapterresult.png"))
            if (r.source.y == kDigitY && r.source.h == 32)
                digits.push_back(r);
        return digits;
    }
    // The source x gives the digit back: 1981 is 1834 + 7 * 21, hence 7.
    static int DigitOf(const DrawRecord& r) { return (static_cast<int>(r.source.x) - kDigitX) / kDigitW; }
};

TEST_F(Ending, TheStaffRollShowsItsFirstPanelAtFullAlpha)
{
    Start();
    Steps(30);
    EXPECT_EQ(g_EndingState.layerAlphaA, 255);
    const std::vector<DrawRecord> panels = DrawRecorder::OnTexture(Game().Draws().LastFrame(), "staffroll_name01.png");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].source.y, 0.0f);
    EXPECT_EQ(panels[0].dest.x, 121.0f);
    EXPECT_TRUE(shelltest::FrameMatchesGolden("ending_staff_roll"));
    // Step 7 draws panel 7 first, then the outgoing panel 6.
    g_EndingState.step = 7;
    // Frame 10 is early in the step, while the outgoing panel is still drawn beside the new one.
    // Both lie on the same sheet, so the source y tells them apart.
    g_EndingState.frame = 10;
    Steps(1);
    const std::vector<DrawRecord> third = DrawRecorder::OnTexture(Game().Draws().LastFrame(), "staffroll_name03.png");
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0].source.y, 604.0f);  // panel 7
    EXPECT_EQ(third[1].source.y, 0.0f);    // panel 6
}

TEST_F(Ending, ResultRowsShowTheirDigitsInTheirPlacesAndNamesOnlyForPlayerUnits)
{
    Start();
    int* turns = g_SaveData.chapterClearTurns;
    int* mvp = g_SaveData.chapterMvp;
    std::memset(turns, 0, sizeof g_SaveData.chapterClearTurns);
    // The turn counts cover a single digit, a value above the three places (1234 is shown as 999)
    // and a negative one (shown as 0). Of the best units 20, 9 and -1 only 9 is a roster index.
    turns[0] = 7;
    turns[1] = 1234;
    turns[2] = -3;
    mvp[0] = 20;
    mvp[1] = 9;
    mvp[2] = -1;
    g_EndingState.phase = ENDING_CHAPTER_RESULTS;
    g_EndingState.step = 0;
    g_EndingState.frame = 0;
    Steps(400);  // every row at rest
    const std::vector<DrawRecord> frame = Game().Draws().LastFrame();
    const EndingPoint* rows = g_EndingState.rowPos;
    EXPECT_EQ(rows[0].x, 263.0f);
    EXPECT_EQ(rows[1].x, 327.0f);
    EXPECT_EQ(rows[2].x, 400.0f);
    // (digit, x) per request, in order: 7 alone in the units place, 999, 0.
    std::vector<std::pair<int, float>> got;
    for (const DrawRecord& r : Digits(frame))
        got.push_back({DigitOf(r), r.dest.x});
    // The three places are 21 apart, at +55, +76 and +97 from the row. Leading zeros are not
    // drawn, so 7 appears only at +97, yet a count of 0 still draws one digit.
    const std::vector<std::pair<int, float>> want = {
        {7, rows[0].x + 55 + 42}, {9, rows[1].x + 55}, {9, rows[1].x + 76}, {9, rows[1].x + 97}, {0, rows[2].x + 97}};
    EXPECT_EQ(got, want);
    // Only unit 9 has a name, drawn from display row 11.
    std::vector<DrawRecord> names;
    for (const DrawRecord& r : DrawRecorder::OnTexture(frame, "chapterresult.png"))
        if (r.source.x == kDigitX && r.source.h == 36)
            names.push_back(r);
    ASSERT_EQ(names.size(), 1u);
    // Names are stacked 36 pixels apart from 604 down. Unit 9 uses row 11, so the sheet's order is
    // not the unit index.
    EXPECT_EQ(names[0].source.y, 604.0f + 36 * 11);
    EXPECT_EQ(names[0].dest.x, rows[1].x + 371);
    EXPECT_TRUE(shelltest::FrameMatchesGolden("ending_results_rows"));
}

struct TotalCase {
    int turns[3];
    std::vector<int> digits;
};

TEST_F(Ending, TheTotalShowsFourDigitPlacesAndIsKeptWithinThem)
{
    // The three counts go into chapters 0, 10 and 20 and the others are zero. 1000 + 5 keeps its
    // inner zeros, 40 + 60 carries into a third digit, two INT32_MAX plus 5 exceed 32 bits and
    // stop at 9999, and -50 + 3 is raised to 0.
    const TotalCase cases[] = {
        {{1000, 5, 0}, {1, 0, 0, 5}},
        {{7, 0, 0}, {7}},
        {{40, 60, 0}, {1, 0, 0}},
        {{INT32_MAX, INT32_MAX, 5}, {9, 9, 9, 9}},
        {{-50, 3, 0}, {0}},
    };
    Start();
    bool golden = true;
    for (const TotalCase& c : cases) {
        std::memset(g_SaveData.chapterClearTurns, 0, sizeof g_SaveData.chapterClearTurns);
        g_SaveData.chapterClearTurns[0] = c.turns[0];
        g_SaveData.chapterClearTurns[10] = c.turns[1];
        g_SaveData.chapterClearTurns[20] = c.turns[2];
        g_EndingState.phase = ENDING_CHAPTER_RESULTS;
        g_EndingState.step = 7;
        g_EndingState.frame = 0;
        // Only the first case is compared with a golden frame and needs the 400 frames to come to
        // rest. For the others two frames are enough, because only the digit values are read.
        Steps(golden ? 400 : 2);
        std::vector<int> got;
        for (const DrawRecord& r : Digits(Game().Draws().LastFrame()))
            got.push_back(DigitOf(r));
        EXPECT_EQ(got, c.digits) << c.turns[0] << " " << c.turns[1] << " " << c.turns[2];
        if (golden) {
            EXPECT_TRUE(shelltest::FrameMatchesGolden("ending_results_total"));
        }
        golden = false;
    }
}

TEST_F(Ending, FinaleNarrationsPlayOnceAtTheirCuesAndTheWhiteOutEndsFullyWhite)
{
    Start();
    const char* const voices[] = {"nalation/nalationepilogue01_1.wav", "nalation/nalationepilogue01_2.wav",
                                  "nalation/nalationepilogue01_3.wav", "nalation/nalationepilogue01_4.wav",
                                  "nalation/nalationepilogue01_5.wav", "nalation/nalationepilogue02.wav"};
    const int32_t cues[] = {1220, 2600, 3400, 4200, 5500, 6200};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(voices[k]);
        // Starting three frames before the cue, two steps end one frame short of it and the third
        // lands on it: 1217, 1219, 1220. The three steps after that show that the narration is not
        // started again.
        JumpToFinale(cues[k] - 3);
        Steps(2);
        EXPECT_EQ(SoundOps(plat::SoundCall::Play, voices[k]), 0);
        Steps(1);
        EXPECT_EQ(SoundOps(plat::SoundCall::Play, voices[k]), 1);
        Steps(3);
        EXPECT_EQ(SoundOps(plat::SoundCall::Play, voices[k]), 1);
    }
    // Caption 1 well in: the golden frame of the finale.
    JumpToFinale(1220);
    Steps(200);
    EXPECT_GT(g_EndingState.captionAlpha, 0);
    EXPECT_TRUE(shelltest::FrameMatchesGolden("ending_finale_caption"));

    // From 8199 the picture is still short of full white after 254 frames, at 8453, and reaches
    // 255 on the next one.
    JumpToFinale(8199);
    Steps(254);
    EXPECT_EQ(g_EndingState.frame, 8453);
    EXPECT_LT(g_EndingState.whiteAlpha, 255);
    Steps(1);
    EXPECT_EQ(g_EndingState.whiteAlpha, 255);
    // The mask drops the top byte, so only the colour of the pixel is compared.
    for (const auto& p : {std::pair<int, int>{100, 100}, {640, 300}, {1180, 620}})
        EXPECT_EQ(shelltest::BackBufferPixel(p.first, p.second) & 0xFFFFFFu, 0xFFFFFFu) << p.first << "," << p.second;
}

TEST_F(Ending, NoKeyOrPadButtonChangesAnythingBeforeTheSaveMenu)
{
    Start();
    const int pad = harness::AttachPad();
    struct Jump {
        int32_t phase, step, frame;
    };
    const Jump jumps[] = {{ENDING_STAFF_ROLL, 2, 100}, {ENDING_CHAPTER_RESULTS, 3, 300},
                          {ENDING_EPILOGUE, 4, 500}, {ENDING_FINALE, 0, 3000}};
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.phase);
        g_EndingState.phase = j.phase;
        g_EndingState.step = j.step;
        g_EndingState.frame = j.frame;
        // The same 20 frames run twice from one saved state, first without input and then with
        // keys and all pad buttons held. The wipe advances too, so it is saved and restored along
        // with the ending; otherwise the two runs would start differently.
        const EndingState start = g_EndingState;
        const cWipeManager wipe = cWipeManagerObj;
        Steps(20);
        const EndingState quiet = g_EndingState;
        g_EndingState = start;
        cWipeManagerObj = wipe;
        for (int key : {kKeyDecide, kKeyCancel, 1, 28, 57, 200, 208})
            harness::PressKey(key);
        for (int button = 0; button < 12; ++button)
            harness::SetPadButton(pad, button, true);
        Steps(20);
        plat::ResetInputInjection();
        // The whole state is compared byte by byte, so a change in any field counts. Scene and
        // chapter live outside it and are checked on their own.
        EXPECT_EQ(std::memcmp(&quiet, &g_EndingState, sizeof quiet), 0);
        EXPECT_EQ(g_Scene, SCENE_ENDING);
        EXPECT_EQ(g_Chapter, kEndingChapter);
    }
}

TEST_F(Ending, TheSaveMenuCancelsToTheTitleAndASecondEndingUsesNoMoreSounds)
{
    Start();
    // Taken after the first start, as the mark the second start is held against at the end.
    const int slotsAfterFirst = SoundSlotsInUse();
    g_SaveData.clearCount = 0;
    // The step from 8599 to 8600 leaves the finale for the save phase, and entering it raises the
    // clear count once.
    JumpToFinale(8599);
    Steps(1);
    EXPECT_EQ(g_EndingState.phase, ENDING_SAVE);
    EXPECT_EQ(g_SaveData.clearCount, 1);
    Steps(40);
    // The ending's own two bars come first; the save menu's label and page
    // indicator follow on the same sheet.
    std::vector<DrawRecord> bars = DrawRecorder::OnTexture(Game().Draws().LastFrame(), "jougebar.png");
    ASSERT_GE(bars.size(), 2u);
    EXPECT_EQ(bars[0].z, 32828.0f);
    EXPECT_EQ(bars[1].z, 32828.0f);
    EXPECT_TRUE(shelltest::FrameMatchesGolden("ending_save"));

    harness::PressKey(kKeyCancel);
    // The cancel may take up to three frames to act. The loop stops as soon as the scene changes,
    // so the title does not run on with the key still held.
    for (int i = 0; i < 3 && g_Scene == SCENE_ENDING; ++i)
        Steps(1);
    harness::ReleaseKey(kKeyCancel);
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_EQ(g_Chapter, 0);
    EXPECT_EQ(g_ChapterStep, 0);
    EXPECT_EQ(g_ChapterStepDone, 0);
    EXPECT_EQ(g_StoryFlowActive, 0);

    Start();
    EXPECT_EQ(g_EndingState.phase, ENDING_STAFF_ROLL);
    // An equal count means the second start did not take new slots on top of those from the first.
    EXPECT_EQ(SoundSlotsInUse(), slotsAfterFirst);
}

}  // namespace

namespace {

TEST_F(Ending, WithoutItsImagesAndNarrationsTheEndingStillRunsEveryPhase)
{
    // The archive swapped for one that does not exist: every ending image
    // and narration fails to load and leaves an empty handle.
    ASSERT_FALSE(KestaFile::SetPackFile(1, "data", "/nonexistent/miraveth-empty.bin"));
    // The ending loads its images and narrations here, so only this call meets the missing
    // archive. The real one is put back at once for everything loaded later.
    Start();
    ASSERT_TRUE(KestaFile::SetPackFile(1, "data", MV_DATA_BIN));
    EXPECT_EQ(g_VoiceEpilogueCaption1, -1);
    EXPECT_EQ(g_VoiceEpilogueClosing, -1);
    // The finale starts at 6190 and runs 20 frames, which takes it past the closing narration's
    // cue at 6200. The last check therefore covers a cue that really came up with an empty handle.
    const int32_t phases[][3] = {{ENDING_STAFF_ROLL, 3, 100}, {ENDING_CHAPTER_RESULTS, 7, 300},
                                 {ENDING_EPILOGUE, 2, 10}, {ENDING_FINALE, 0, 6190}};
    for (const auto& p : phases) {
        g_EndingState.phase = p[0];
        g_EndingState.step = p[1];
        g_EndingState.frame = p[2];
        Steps(20);
        EXPECT_EQ(g_Scene, SCENE_ENDING);
        EXPECT_TRUE(DrawRecorder::OnTexture(Game().Draws().LastFrame(), "chapterresult.png").empty());
    }
    EXPECT_EQ(SoundOps(plat::SoundCall::Play, "nalation/nalationepilogue02.wav"), 0);
}

}  // namespace
