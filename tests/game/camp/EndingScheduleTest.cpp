// The ending's schedule without a device, images or sounds: every engine call
// on an empty handle does nothing, so UpdateEnding can be run through all of
// its frames while the test keeps what each frame did.
#include "game/camp/ChapterResults.h"
#include "game/camp/Ending.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/WipeManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

// What one call of UpdateEnding did.
struct EndingFrame {
    int32_t phase;     // the phase whose update ran
    int32_t step;      // step and frame before the update
    int32_t frame;
    int32_t wipeStart;  // the pattern a wipe started with, or -1
};

bool operator==(const EndingFrame& a, const EndingFrame& b)
{
    return a.phase == b.phase && a.step == b.step && a.frame == b.frame && a.wipeStart == b.wipeStart;
}

class EndingSchedule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEnding();
        ResetWipeManager();
        g_SaveData.InitStatic();
        g_BgmPlayers.currentId = 0;
    }
    void TearDown() override { SetUp(); }

    // Runs `count` frames, keeping each one and the music ids asked for.
    void Run(int count)
    {
        for (int i = 0; i < count; ++i) {
            const EndingState before = g_EndingState;
            const int32_t clearBefore = g_SaveData.clearCount;
            const int32_t musicBefore = g_BgmPlayers.currentId;
            const int32_t wipeBefore = cWipeManagerObj.counter;
            UpdateEnding();
            // A wipe started in this update has drawn its first frame (a
            // fresh wipe object draws its first frame too, without a start).
            const bool started = wipeBefore != 0 && cWipeManagerObj.counter == 1;
            const int32_t wipe = started ? cWipeManagerObj.pattern : -1;
            frames.push_back({before.phase, before.step, before.frame + 1, wipe});
            if (g_BgmPlayers.currentId != musicBefore)
                music.push_back(g_BgmPlayers.currentId);
            if (g_SaveData.clearCount != clearBefore)
                clearRaised.push_back(static_cast<int>(frames.size()));
        }
    }

    std::vector<EndingFrame> frames;
    std::vector<int32_t> music;
    std::vector<int> clearRaised;  // 1-based frames in which clearCount changed
};

TEST_F(EndingSchedule, ThePhasesRunForTheirFramesWithTheirMusicAndWipes)
{
    const int total = kStaffRollFrames + kChapterResultFrames + kEpilogueFrames + kFinaleFrames;
    ASSERT_EQ(total, 35600);
    StartEnding();
    g_SaveData.clearCount = 4;
    Run(total);

    std::map<int32_t, int> perPhase;
    for (const EndingFrame& f : frames)
        ++perPhase[f.phase];
    EXPECT_EQ(perPhase[ENDING_STAFF_ROLL], 3360);
    EXPECT_EQ(perPhase[ENDING_CHAPTER_RESULTS], 7550);
    EXPECT_EQ(perPhase[ENDING_EPILOGUE], 16090);
    EXPECT_EQ(perPhase[ENDING_FINALE], 8600);
    EXPECT_EQ(perPhase.size(), 4u);

    // The wipes start at the state table's events: (phase, step, frame within the step).
    std::vector<EndingFrame> starts;
    for (const EndingFrame& f : frames)
        if (f.wipeStart >= 0)
            starts.push_back(f);
    const std::vector<EndingFrame> expected = {
        {ENDING_STAFF_ROLL, 8, 360, cWipeManager::LeftFeed_white},
        {ENDING_STAFF_ROLL, 8, 480, cWipeManager::None_White},
        {ENDING_CHAPTER_RESULTS, 8, 100, cWipeManager::LeftFeed_white},
        {ENDING_CHAPTER_RESULTS, 8, 250, cWipeManager::None_White},
        {ENDING_EPILOGUE, 15, 1000, cWipeManager::LeftFeed_white},
        {ENDING_EPILOGUE, 15, 1090, cWipeManager::None_White},
        {ENDING_FINALE, 0, 8600, cWipeManager::None_White},
    };
    ASSERT_EQ(starts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(starts[i] == expected[i]) << i << ": phase " << starts[i].phase << " step " << starts[i].step
                                              << " frame " << starts[i].frame;

    EXPECT_EQ(music, (std::vector<int32_t>{BGM_GRANDARDIAN, BGM_TALK_SITAMACHI, BGM_FINALE}));
    EXPECT_EQ(clearRaised, std::vector<int>{total});
    EXPECT_EQ(g_SaveData.clearCount, 5);
    EXPECT_EQ(g_EndingState.phase, ENDING_SAVE);
    EXPECT_EQ(g_SaveData.menuMode, SAVEMENU_CLEAR_SAVE);
    // The menu opened at (74, 87) and has drawn one frame: the target is box
    // 0 and the shown cursor has taken its first step toward it.
    EXPECT_EQ(std::vector<float>(g_SaveData.slotCursor, g_SaveData.slotCursor + 4),
              (std::vector<float>{73, 63, 73, 83}));
}

TEST_F(EndingSchedule, StepsAndPanelsKeepTheirLengths)
{
    StartEnding();
    Run(kStaffRollFrames + kChapterResultFrames + kEpilogueFrames);
    // Frames spent in each (phase, step) pair.
    std::map<std::pair<int32_t, int32_t>, int> spent;
    for (const EndingFrame& f : frames)
        ++spent[std::make_pair(f.phase, f.step)];
    // The frame that ends a step runs in it; the next step starts at frame 0.
    for (int32_t panel = 0; panel < 8; ++panel)
        EXPECT_EQ(spent[std::make_pair(ENDING_STAFF_ROLL, panel)], 360) << panel;
    EXPECT_EQ(spent[std::make_pair(ENDING_STAFF_ROLL, 8)], 480);
    EXPECT_EQ(spent[std::make_pair(ENDING_CHAPTER_RESULTS, -1)], 420);
    for (int32_t group = 0; group < 8; ++group)
        EXPECT_EQ(spent[std::make_pair(ENDING_CHAPTER_RESULTS, group)], 860) << group;
    EXPECT_EQ(spent[std::make_pair(ENDING_CHAPTER_RESULTS, 8)], 250);
    for (int32_t page = 0; page < 15; ++page)
        EXPECT_EQ(spent[std::make_pair(ENDING_EPILOGUE, page)], 1000) << page;
    EXPECT_EQ(spent[std::make_pair(ENDING_EPILOGUE, 15)], 1090);
    EXPECT_EQ(g_EndingState.phase, ENDING_FINALE);
}

TEST_F(EndingSchedule, AlphasOfTheStaffRollAndTheFinale)
{
    StartEnding();
    Run(51);
    EXPECT_EQ(g_EndingState.fadeAlpha, 255);
    EXPECT_EQ(g_EndingState.layerAlphaA, 255);  // panel 0 in after 26 frames
    EXPECT_EQ(g_EndingState.layerAlphaB, 0);

    // Into the finale directly.
    g_EndingState.phase = ENDING_FINALE;
    g_EndingState.frame = 0;
    g_EndingState.rowPos[0] = {1280, 100};
    g_EndingState.rowPos[1] = {3200, 100};
    g_EndingState.fadeAlpha = g_EndingState.layerAlphaA = g_EndingState.layerAlphaB = 0;
    g_EndingState.whiteAlpha = g_EndingState.captionAlpha = 0;
    Run(6000);
    EXPECT_EQ(g_EndingState.rowPos[1].x, 200.0f);  // at rest from frame 6000
    EXPECT_EQ(g_EndingState.rowPos[0].x, 1280.0f - 3000.0f);
    Run(8453 - 6000);
    EXPECT_EQ(g_EndingState.whiteAlpha, 254);
    Run(1);
    EXPECT_EQ(g_EndingState.whiteAlpha, 255);
    EXPECT_EQ(g_EndingState.layerAlphaB, 255);
    // Caption 5 has faded out before the finale ends.
    Run(8599 - 8454);
    EXPECT_EQ(g_EndingState.captionAlpha, 0);
}

TEST_F(EndingSchedule, TheClearCountStopsAtItsLimit)
{
    g_SaveData.clearCount = INT32_MAX;
    g_EndingState.phase = ENDING_FINALE;
    g_EndingState.frame = kFinaleFrames - 1;
    UpdateEnding();
    EXPECT_EQ(g_EndingState.phase, ENDING_SAVE);
    EXPECT_EQ(g_SaveData.clearCount, INT32_MAX);
}

TEST_F(EndingSchedule, FinaleMusicAlreadyPlayingIsNotAskedForAgain)
{
    g_BgmPlayers.currentId = BGM_FINALE;
    g_EndingState.phase = ENDING_FINALE;
    g_EndingState.frame = 0;
    Run(2);
    EXPECT_TRUE(music.empty());
}

TEST(ResultDisplayRow, FiveUnitsChangePlaceAndOthersHaveNone)
{
    const struct {
        int32_t unit, row;
    } cases[] = {{0, 0}, {8, 8}, {9, 11}, {10, 9}, {11, 10}, {12, 13}, {13, 12}, {-1, -1}, {14, -1}, {20, -1}, {INT32_MIN, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ResultDisplayRow(c.unit), c.row) << c.unit;
}

}  // namespace
