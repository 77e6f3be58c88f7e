// The screen wipe on the fixture game: the quads of every pattern frame by
// frame against the formulas, from the first frame to far past the end;
// values outside the patterns; restarts; a wipe nobody draws; counters
// left running for months; and a golden frame of each covering pattern.
#include "tests/game/shell/ShellFixture.h"
#include "tests/harness/Harness.h"

#include "engine/gfx/Kesta3D.h"
#include "game/shell/GameShell.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/WipeManager.h"
#include "tests/platform/ImageFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace shelltest {
namespace {

using Pattern = cWipeManager::WipePaternNum;

// What one recorded draw should look like. The alpha is held as a wide integer so the formulas can
// be written on a 64-bit frame number, and it must lie in 0 to 255 before it is packed into a
// colour.
struct Quad {
    KestaRect source, dest;
    int64_t alpha;
};

// Limits an alpha formula that runs on past its end: None gives 255 - 260 = -5 at frame 26, which
// becomes 0.
int64_t Clamp(int64_t v) { return std::clamp<int64_t>(v, 0, 255); }

constexpr KestaRect kScreen{0, 0, 1280, 720};
// Source patches of 50 by 50 on the wipe image, stretched over the screen by the patterns that use
// them.
constexpr KestaRect kPlain{0, 0, 50, 50}, kWhite{400, 300, 50, 50};

// The quads of frame n (n from 1) as the patterns' formulas give them,
// counting without end.
std::vector<Quad> Expected(Pattern pattern, int64_t n)
{
    // Braced rectangles refuse an implicit narrowing from a 64-bit integer, hence the explicit
    // cast.
    const auto f = [](int64_t v) { return static_cast<float>(v); };
    switch (pattern) {
    case cWipeManager::None:
        return {{kPlain, kScreen, Clamp(255 - 10 * n)}};
    case cWipeManager::None_White:
        return {{kWhite, kScreen, Clamp(255 - 10 * n)}};
    case cWipeManager::Normal:
        return {{kPlain, kScreen, Clamp(7 * n)}};
    case cWipeManager::LeftSide: {
        // The pair moves right by 20 a frame and stops at x 200 in frame 50. The second quad
        // trails by 800, so at rest it spans -600 to 680 and fills the gap left of the first.
        const float x = f(std::min<int64_t>(-800 + 20 * n, 200));
        return {{{0, 0, 400, 300}, {x, 0, 1280, 720}, 255}, {{0, 0, 100, 300}, {x - 800, 0, 1280, 720}, 255}};
    }
    case cWipeManager::Check: {
        // Source and destination grow together, which keeps the scale at 2. Nothing caps the
        // growth, so the quad runs on past the screen edges.
        std::vector<Quad> quads = {{{400, 0, f(8 * n), f(6 * n)}, {0, 0, f(16 * n), f(12 * n)}, 255}};
        // At frame 40 the sweep exists with width 0, and it still counts as a quad in the
        // comparison. It then widens by 48 a frame.
        if (n >= 40)
            quads.push_back({kPlain, {0, 0, f(48 * (n - 40)), 768}, 255});
        return quads;
    }
    case cWipeManager::LeftFeed:
        // The second layer starts once the first is nearly opaque: at frame 26 the first reaches
        // 255 and the second is at 10.
        return {{{0, 300, 400, 300}, kScreen, Clamp(10 * n)}, {kPlain, kScreen, Clamp(10 * n - 250)}};
    case cWipeManager::LeftFeed_white:
        // Here the layers overlap more: the second leaves 0 at frame 11, when the first is only at
        // 110.
        return {{{0, 600, 400, 300}, kScreen, Clamp(10 * n)}, {kWhite, kScreen, Clamp(11 * (n - 10))}};
    case cWipeManager::LeftBlind: {
        std::vector<Quad> quads;
        // Strip k starts at frame k - 1, so frame 1 has three quads, k = 0 to 2, the last of them
        // with width 0. A strip widens by 4 a frame while its left edge moves 1 to the left. After
        // 20 frames it settles at 50 wide on a pitch of 40, overlapping its neighbour by 10. The
        // last strip, k = 61, settles at frame 80.
        for (int64_t k = 0; k < 62; ++k) {
            const int64_t s = k - 1;
            if (n < s)
                continue;
            quads.push_back({{0, 0, 20, 20},
                             n < s + 20 ? KestaRect{f(41 * k - 31 - n), 0, f(4 * (n - s)), 768}
                                        : KestaRect{f(40 * k - 40), 0, 50, 768},
                             255});
        }
        return quads;
    }
    default:
        return {};
    }
}

// Exact comparison is sound here because the expected coordinates are whole numbers small enough
// for a float to hold exactly.
bool SameRect(const KestaRect& a, const KestaRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

std::string Text(const KestaRect& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")";
}

::testing::AssertionResult QuadsAre(const std::vector<KestaDrawRequest>& got, const std::vector<Quad>& want)
{
    // The count comes first, both to keep the indexing in range and because quads that show
    // nothing, with zero width or zero alpha, must be present too.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " quads, expected " << want.size();
    for (size_t i = 0; i < got.size(); ++i) {
        const KestaDrawRequest& g = got[i];
        // Alpha goes in the top byte over white, so 21 gives 0x15FFFFFF. A value outside 0 to 255
        // would not fit that byte, which is why the formulas clamp.
        const KestaColor color = static_cast<KestaColor>(want[i].alpha) << 24 | 0xFFFFFF;
        if (!SameRect(g.source, want[i].source) || !SameRect(g.dest, want[i].dest) || g.color != color ||
            g.z != 32767.0f || g.stages != 1 || g.flip || g.object != SpriteOfSlot(kWipeSlot))
            return ::testing::AssertionFailure()
                   << "quad " << i << ": source " << Text(g.source) << " dest " << Text(g.dest) << " colour "
                   << std::hex << g.color << ", expected source " << Text(want[i].source) << " dest "
                   << Text(want[i].dest) << " colour " << color;
    }
    return ::testing::AssertionSuccess();
}

// Pixels of [0, 1280) that the quads cover.
int Covered(const std::vector<KestaDrawRequest>& quads)
{
    // Looks at horizontal extent only: height, y and alpha play no part. Each quad is clipped to
    // the screen, so one at x -780 with width 1280 marks columns 0 to 499, and one of zero width
    // marks none.
    std::vector<bool> column(1280, false);
    for (const KestaDrawRequest& q : quads)
        for (int x = std::max(0, static_cast<int>(q.dest.x)); x < std::min(1280, static_cast<int>(q.dest.x + q.dest.w));
             ++x)
            column[x] = true;
    return static_cast<int>(std::count(column.begin(), column.end(), true));
}

class Wipe : public FixtureTest {
protected:
    static void SetUpTestSuite()
    {
        // An opaque checker of 8-pixel squares in two colours, so that the golden frames have a
        // visible pattern behind the wipe.
        std::vector<uint32_t> checker;
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                checker.push_back(((x / 8 + y / 8) & 1) ? 0xFFD8C890 : 0xFF607890);
        WriteSuiteArchive({Member("img/system/wipe.png", WipePng()),
                           Member("img/fx/back.png", imagetest::PngFromArgb(64, 64, checker))});
    }

    void SetUp() override
    {
        // The base set-up must run before the recorder is made, as the recorder forwards to what
        // the harness installed. Without the texture check, a failed load would show up only later
        // as wrong quads.
        FixtureTest::SetUp();
        m_records = std::make_unique<StateRecorder>();
        LoadSpriteSlot(kWipeSlot, "img/system/wipe.png", 1200);
        ASSERT_NE(g_SpriteTable[kWipeSlot].texture, nullptr);
    }
    void TearDown() override
    {
        // Reverse order of the set-up: the recorder goes while the harness it forwards to still
        // exists.
        m_records.reset();
        FixtureTest::TearDown();
    }

    // One frame of the wipe; its quads.
    std::vector<KestaDrawRequest> DrawOnce()
    {
        // Clearing first leaves only the quads of this call. Each call advances the wipe by one
        // frame, so tests count frames by counting calls.
        m_records->Clear();
        cWipeManagerObj.Draw();
        return m_records->squares;
    }

    // Installed once the harness has installed its own, which it forwards to.
    std::unique_ptr<StateRecorder> m_records;
};

// Blank is absent because it draws nothing; it has its own test below.
const Pattern kPatterns[] = {cWipeManager::None,     cWipeManager::None_White, cWipeManager::Normal,
                             cWipeManager::LeftSide, cWipeManager::Check,      cWipeManager::LeftFeed,
                             cWipeManager::LeftBlind, cWipeManager::LeftFeed_white};

TEST_F(Wipe, EveryPatternFollowsItsFormulasFrameByFrameToFarPastItsEnd)
{
    for (const Pattern p : kPatterns) {
        SCOPED_TRACE(p);
        // Set once per pattern, outside the frame loop, since setting it again would restart the
        // wipe.
        cWipeManagerObj.WipeSet(p);
        int32_t counterAt200 = 0;
        for (int64_t n = 1; n <= 400; ++n) {
            ASSERT_TRUE(QuadsAre(DrawOnce(), Expected(p, n))) << "frame " << n;
            // By frame 200 even the slowest strips of LeftBlind have long settled, so any later
            // change of the counter would mean it runs on without end.
            if (n == 200)
                counterAt200 = cWipeManagerObj.counter;
        }
        // Past the end the counter stands.
        EXPECT_EQ(cWipeManagerObj.counter, counterAt200);
    }
}

TEST_F(Wipe, TheFramesThePatternsAreKnownBy)
{
    // Literal alphas, worked out apart from Expected, so that a mistake in those formulas cannot
    // hide here. For LeftFeed_white at frame 34, 11 x 24 = 264 is clamped to 255.
    struct Case {
        Pattern pattern;
        int frame;
        size_t quad;
        uint32_t alpha;
    };
    const Case cases[] = {
        {cWipeManager::None, 1, 0, 245},          {cWipeManager::None, 25, 0, 5},
        {cWipeManager::None, 26, 0, 0},           {cWipeManager::None_White, 1, 0, 245},
        {cWipeManager::Normal, 36, 0, 252},       {cWipeManager::Normal, 37, 0, 255},
        {cWipeManager::LeftFeed, 25, 1, 0},       {cWipeManager::LeftFeed, 26, 1, 10},
        {cWipeManager::LeftFeed, 51, 1, 255},     {cWipeManager::LeftFeed_white, 10, 1, 0},
        {cWipeManager::LeftFeed_white, 11, 1, 11}, {cWipeManager::LeftFeed_white, 34, 1, 255},
    };
    for (const Case& c : cases) {
        cWipeManagerObj.WipeSet(c.pattern);
        std::vector<KestaDrawRequest> quads;
        // The wipe is played from its first frame up to the wanted one, and only the last frame's
        // quads are kept.
        for (int n = 1; n <= c.frame; ++n)
            quads = DrawOnce();
        ASSERT_GT(quads.size(), c.quad);
        EXPECT_EQ(quads[c.quad].color >> 24, c.alpha) << c.pattern << " frame " << c.frame;
    }
    // LeftSide: x -780 in its first frame, 0 (covering) at frame 40, 200 from frame 50.
    cWipeManagerObj.WipeSet(cWipeManager::LeftSide);
    // Index i holds frame i + 1, so xs[39] is frame 40.
    std::vector<float> xs;
    for (int n = 1; n <= 60; ++n)
        xs.push_back(DrawOnce()[0].dest.x);
    EXPECT_EQ(xs[0], -780.0f);
    EXPECT_EQ(xs[39], 0.0f);
    EXPECT_EQ(xs[49], 200.0f);
    EXPECT_EQ(xs[59], 200.0f);
    // LeftBlind covers the whole screen from frame 41 on.
    cWipeManagerObj.WipeSet(cWipeManager::LeftBlind);
    // Comparing the two conditions checks both directions: not yet covered up to frame 40, and
    // covered in every later frame of the loop.
    for (int n = 1; n <= 120; ++n)
        EXPECT_EQ(Covered(DrawOnce()) == 1280, n >= 41) << n;
    // Check: the whole width from x 67 by the sweep.
    cWipeManagerObj.WipeSet(cWipeManager::Check);
    // At frame 67 the sweep is 48 x 27 = 1296 wide, against 1248 the frame before. The growing
    // quad reaches only 1072 by then.
    for (int n = 1; n <= 70; ++n)
        EXPECT_EQ(Covered(DrawOnce()) == 1280, n >= 67) << n;
}

TEST_F(Wipe, BlankAndValuesOutsideThePatternsDrawNothingAndKeepTheCounter)
{
    for (const int32_t value : {8, 9, 100, -1, INT32_MIN, INT32_MAX}) {
        cWipeManagerObj.WipeSet(static_cast<Pattern>(value));
        // A value other than the 0 that WipeSet leaves, so both a reset and a step of the counter
        // would be noticed.
        cWipeManagerObj.counter = 7;
        for (int n = 0; n < 3; ++n)
            EXPECT_TRUE(DrawOnce().empty()) << value;
        EXPECT_EQ(cWipeManagerObj.counter, 7) << value;
        EXPECT_EQ(cWipeManagerObj.pattern, value);
    }
    // Blank set over a covering wipe removes the overlay at once.
    cWipeManagerObj.WipeSet(cWipeManager::Normal);
    // Normal is opaque from frame 37, so after 50 frames the screen is fully covered before Blank
    // is set.
    for (int n = 0; n < 50; ++n)
        DrawOnce();
    cWipeManagerObj.WipeSet(cWipeManager::Blank);
    EXPECT_TRUE(DrawOnce().empty());
}

TEST_F(Wipe, WipeSetRestartsARunningPatternAndAnUndrawnWipeStandsStill)
{
    cWipeManagerObj.WipeSet(cWipeManager::LeftSide);
    for (int n = 0; n < 30; ++n)
        DrawOnce();
    // Thirty frames of 20 from -800. Setting the same pattern again must begin anew at -780 rather
    // than go on to -180.
    EXPECT_EQ(cWipeManagerObj.x, -200.0f);
    cWipeManagerObj.WipeSet(cWipeManager::LeftSide);
    EXPECT_EQ(cWipeManagerObj.counter, 0);
    EXPECT_EQ(DrawOnce()[0].dest.x, -780.0f);

    // Frames that do not draw the wipe leave it where it was.
    cWipeManagerObj.WipeSet(cWipeManager::Normal);
    DrawOnce();
    DrawOnce();
    // The frame opens, closes and renders the sprite queues but never calls the wipe's Draw. Five
    // such frames must leave the counter at the 2 reached by the two draws above.
    ShellFixture::frame = [] {
        BeginSpriteQueues();
        CloseSpriteQueues();
        if (Kesta3D::BeginScene())
            RenderSpriteQueues();
    };
    ASSERT_TRUE(h.Step(5));
    EXPECT_EQ(cWipeManagerObj.counter, 2);
    EXPECT_EQ(DrawOnce()[0].color >> 24, 21u);  // frame 3: 7 x 3
}

TEST_F(Wipe, CountersLeftRunningForMonthsStayAtTheFinishedPicture)
{
    // Check is left out because its quads grow with the frame number and never settle, so it has
    // no finished picture to compare with. LeftSide keeps its progress in x.
    const Pattern counting[] = {cWipeManager::None,      cWipeManager::None_White, cWipeManager::Normal,
                                cWipeManager::LeftFeed, cWipeManager::LeftBlind,  cWipeManager::LeftFeed_white};
    for (const Pattern p : counting) {
        SCOPED_TRACE(p);
        // About 41 days at 60 frames a second, and the last values a
        // signed 32-bit counter holds.
        for (const int32_t counter : {212000000, INT32_MAX - 1, INT32_MAX}) {
            cWipeManagerObj.WipeSet(p);
            // Must follow WipeSet, which puts the counter back to 0.
            cWipeManagerObj.counter = counter;
            // Any frame past the end would serve as the expected one. Drawing twice matters for
            // INT32_MAX - 1: one step may still fit, but a second would overflow, and the check
            // for a negative counter catches a wrap.
            EXPECT_TRUE(QuadsAre(DrawOnce(), Expected(p, 100000)));
            EXPECT_TRUE(QuadsAre(DrawOnce(), Expected(p, 100000)));
            EXPECT_GE(cWipeManagerObj.counter, 0);
        }
    }
}

TEST_F(Wipe, EachCoveringPatternAtAMiddleFrameMatchesItsGoldenFrame)
{
    // The checker fills the screen as a backdrop, so translucent layers and uncovered parts of a
    // wipe can be told apart in the golden images.
    LoadSpriteSlot(39, "img/fx/back.png", 64);
    ShellFixture::frame = [] {
        BattleMapFrame([] { DrawSpriteSlot(39, {0, 0, 64, 64}, {0, 0, 1280, 720}, 0xFFFFFFFF, 32767.0f); });
    };
    struct Case {
        Pattern pattern;
        int frame;
        const char* golden;
    };
    // Frames where the wipe is still under way: Normal at 18 has alpha 126, LeftSide at 20 has x
    // -400, and Check at 50 has a sweep 480 wide beside a quad that reaches 800.
    const Case cases[] = {
        {cWipeManager::Normal, 18, "wipe_normal"},     {cWipeManager::LeftSide, 20, "wipe_left_side"},
        {cWipeManager::Check, 50, "wipe_check"},       {cWipeManager::LeftFeed, 30, "wipe_left_feed"},
        {cWipeManager::LeftBlind, 30, "wipe_left_blind"}, {cWipeManager::LeftFeed_white, 20, "wipe_left_feed_white"},
    };
    for (const Case& c : cases) {
        // Restarting for each case makes the step count equal to the frame number within that
        // pattern.
        cWipeManagerObj.WipeSet(c.pattern);
        ASSERT_TRUE(h.Step(c.frame));
        EXPECT_TRUE(FrameMatchesGolden(c.golden));
    }
}

}  // namespace
}  // namespace shelltest
