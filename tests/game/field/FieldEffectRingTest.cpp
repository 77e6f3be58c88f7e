// The field-effect ring advanced frame by frame: what each kind draws where,
// its fade and its end, a trap burst's children, the stacking of message
// lines (also when one is overwritten) and the reward note's hold.
#include "game/field/FieldEffectDraw.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"

#include "engine/core/KestaMath.h"
#include "tests/game/field/FieldTestWorld.h"

#include <cstring>
#include <string>

namespace {

// Two different offsets, neither of them 0, so that a forgotten scroll or swapped axes cannot
// pass. A field x of 300 is drawn at 300 - 100 + 180 = 380, and a y of 200 at 200 - 40 + 180 =
// 340.
constexpr float kScrollX = 100.0f, kScrollY = 40.0f;

// Fixture that gives every test the same scroll and scene. Tests start effects with Start and
// advance them one at a time with Step, without the walk over the whole ring that the last test
// uses.
class EffectRing : public FieldTestWorld {
protected:
    void SetUp() override
    {
        FieldTestWorld::SetUp();
        ResetMapScroll();
        g_MapScroll.scrollX = kScrollX;
        g_MapScroll.scrollY = kScrollY;
        // The reward note reads the scene for its place and its hold, so the scene must be set
        // before such an effect is stepped.
        g_Scene = SCENE_BATTLE_MAP;
    }
    void TearDown() override
    {
        // The scroll is global and would otherwise carry over into the next test.
        ResetMapScroll();
        FieldTestWorld::TearDown();
    }

    // Starts an effect and returns its entry.
    static FieldEffect& Start(int32_t kind, float value, float param = 0.0f, float x = 300.0f, float y = 200.0f)
    {
        // Read before the call, because AddEffect moves the cursor on. The reference returned
        // stands for the ring entry and not for the effect: once the entry is reused, it shows the
        // new effect.
        const int32_t at = g_Field.effectCursor;
        g_Field.AddEffect(kind, value, param, x, y);
        return *g_Field.effects[at];
    }

    static FieldEffectFrame Step(FieldEffect& e)
    {
        // A new frame for each step, so quads or text of an earlier step cannot be mistaken for
        // this one's.
        FieldEffectFrame f;
        StepFieldEffect(e, f);
        return f;
    }

    // Frames run until the entry is free (at most `limit`).
    static int RunToEnd(FieldEffect& e, int limit = 1000)
    {
        int frames = 0;
        // The limit matters for an effect that can be held: a reward note kept waiting stays at
        // frame 0 and would never free its entry.
        while (e.active && frames < limit) {
            Step(e);
            ++frames;
        }
        return frames;
    }
};

uint32_t AlphaOf(KestaColor c) { return c >> 24; }

TEST_F(EffectRing, NumberDrawsEveryDigitFromTheStrip)
{
    struct Case {
        float value;
        std::vector<int> digits;
        float firstOffset;  // from x
    };
    // A single digit is moved right by one digit width, 19, while two or more start at x itself. A
    // negative number is drawn as a single 0.
    const Case cases[] = {
        {7.0f, {7}, 19.0f},    {0.0f, {0}, 19.0f},       {25.0f, {2, 5}, 0.0f}, {99.0f, {9, 9}, 0.0f},
        {250.0f, {2, 5, 0}, 0.0f}, {-5.0f, {0}, 19.0f}, {1234.0f, {1, 2, 3, 4}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FieldEffect& e = Start(FX_NUMBER, c.value, 0.0f, 300.0f, 200.0f);
        const FieldEffectFrame f = Step(e);
        ASSERT_EQ(f.quadCount, static_cast<int>(c.digits.size()));
        EXPECT_FALSE(f.hasText);
        for (int i = 0; i < f.quadCount; ++i) {
            const FieldEffectQuad& q = f.quads[i];
            EXPECT_EQ(q.slot, 42);
            EXPECT_FALSE(q.rotate);
            // The digits lie side by side on the sheet, 19 pixels each: a 7 is cut out at 725 + 19
            // x 7 = 858.
            EXPECT_FLOAT_EQ(q.source.x, 725.0f + 19.0f * static_cast<float>(c.digits[i]));
            EXPECT_FLOAT_EQ(q.source.y, 0.0f);
            EXPECT_FLOAT_EQ(q.source.w, 19.0f);
            EXPECT_FLOAT_EQ(q.source.h, 28.0f);
            // Drawn before the first move, in screen pixels.
            EXPECT_FLOAT_EQ(q.dest.x, 300.0f + c.firstOffset + 19.0f * static_cast<float>(i) - kScrollX + 180.0f);
            EXPECT_FLOAT_EQ(q.dest.y, 200.0f - kScrollY + 180.0f);
            EXPECT_FLOAT_EQ(q.depth, 32767.0f);
            EXPECT_EQ(q.color, 0xFFFFFFFFu);
        }
    }
}

TEST_F(EffectRing, NumberAndMissBounceDriftAndFade)
{
    for (const int32_t kind : {FX_NUMBER, FX_MISS}) {
        SCOPED_TRACE(kind);
        FieldEffect& e = Start(kind, 25.0f, 1.5f, 300.0f, 200.0f);
        // Screen y grows downward, so the smallest y is the highest point of the flight.
        float lowestY = 1e9f;
        bool bounced = false;
        float lastVelocity = 0.0f;
        for (int frame = 1; frame <= 90; ++frame) {
            const FieldEffectFrame f = Step(e);
            ASSERT_GE(f.quadCount, 1);
            const FieldEffectQuad& q = f.quads[0];
            // Frame 1 shows the order of moving and drawing. The miss mark has already risen 3.8
            // and is drawn another 15 higher, at 200 - 3.8 - 15 = 181.2 before scrolling. Its
            // shifts of 8 and 15 belong to the drawing and do not enter the entry's own position.
            if (frame == 1) {
                // The miss mark moves before it is drawn, the number after.
                const float y = kind == FX_MISS ? 200.0f - 3.8f - 15.0f : 200.0f;
                const float x = kind == FX_MISS ? 300.0f + 1.5f - 8.0f : 300.0f;
                EXPECT_FLOAT_EQ(q.dest.y, y - kScrollY + 180.0f);
                EXPECT_FLOAT_EQ(q.dest.x, x - kScrollX + 180.0f);
                if (kind == FX_MISS) {
                    EXPECT_FLOAT_EQ(q.source.x, 954.0f);
                    EXPECT_FLOAT_EQ(q.source.y, 133.0f);
                    EXPECT_FLOAT_EQ(q.dest.w, 58.0f);
                    EXPECT_FLOAT_EQ(q.dest.h, 29.0f);
                }
            }
            // Full for 80 frames, then 10 less each frame: 245 at frame 81 and 155 at frame 90, so
            // the effect ends while it can still be seen.
            const uint32_t expectAlpha = frame <= 80 ? 255u : static_cast<uint32_t>(255 - 10 * (frame - 80));
            EXPECT_EQ(AlphaOf(q.color), expectAlpha) << frame;
            lowestY = std::min(lowestY, e.y);
            // A bounce is a fast fall, above 3.5, that turns into a rise faster than 2 within a
            // single frame. Slowing down at the top of the flight does not count.
            if (lastVelocity > 3.5f && e.velocity < -2.0f)
                bounced = true;
            lastVelocity = e.velocity;
            // The 90th step still draws and only then frees the entry.
            EXPECT_EQ(e.active != 0, frame < 90);
        }
        EXPECT_TRUE(bounced);
        EXPECT_LT(lowestY, 200.0f - 30.0f);  // rose before falling
        // The param is the sideways drift for each frame: 300 + 1.5 x 90 = 435.
        EXPECT_FLOAT_EQ(e.x, 300.0f + 1.5f * 90.0f);
        EXPECT_EQ(e.kind, FX_NONE);
    }
}

TEST_F(EffectRing, EveryKindEndsAtItsLifetime)
{
    struct Case {
        int32_t kind;
        float value;
        int lifetime;
    };
    // The last row is a kind without any code of its own: it must free its entry after one frame
    // instead of holding it for good.
    const Case cases[] = {
        {FX_NUMBER, 25, 90},      {FX_MISS, 0, 90},         {FX_CELL_ICON, 1, 60},
        {FX_BURST_RING, 0, 26},   {FX_BURST_SPARK, 7, 20},  {FX_BURST_SHARD, 14, 30},
        {FX_TRAP_BURST, 0, 5},    {FX_NEWS_PLAYER, 140, 170}, {FX_NEWS_ENEMY, 501, 170},
        {FX_PICKUP_NOTE, 3, 170}, {FX_REWARD_NOTE, 2, 220}, {77, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case starts on entry 0 of an empty ring with no message rows taken, so what an
        // earlier case left behind, such as the trap burst's children, cannot disturb it.
        ResetFieldEffects();
        g_Field.effectCursor = 0;
        g_BattleMap.messageLineCount = 0;
        FieldEffect& e = Start(c.kind, c.value);
        EXPECT_EQ(RunToEnd(e), c.lifetime);
        EXPECT_EQ(e.kind, FX_NONE);
        // The message kinds took a row while they ran and must have given it back by their last
        // frame.
        EXPECT_EQ(g_BattleMap.messageLineCount, 0);
        // A free entry is left alone.
        const FieldEffectFrame f = Step(e);
        EXPECT_EQ(f.quadCount, 0);
        // The frame count stands still, so the step on a free entry returned before counting.
        EXPECT_EQ(e.frame, c.lifetime);
    }
}

TEST_F(EffectRing, CellIconRisesOverSixFrames)
{
    for (int icon = 0; icon < 3; ++icon) {
        FieldEffect& e = Start(FX_CELL_ICON, static_cast<float>(icon), 0.0f, 300.0f, 200.0f);
        FieldEffectFrame f;
        for (int frame = 1; frame <= 10; ++frame) {
            f = Step(e);
            // 7 pixels a frame for six frames: 21 up at frame 3, and 42 from frame 6 on.
            const float rise = 7.0f * static_cast<float>(std::min(frame, 6));
            ASSERT_EQ(f.quadCount, 1);
            EXPECT_FLOAT_EQ(f.quads[0].dest.y, 200.0f - rise - kScrollY + 180.0f);
        }
        EXPECT_FLOAT_EQ(f.quads[0].source.x, 354.0f);
        // The icons are stacked on the sheet 46 pixels apart, so icon 2 is cut out at 664 + 92 =
        // 756.
        EXPECT_FLOAT_EQ(f.quads[0].source.y, 664.0f + 46.0f * static_cast<float>(icon));
        EXPECT_FLOAT_EQ(f.quads[0].dest.w, 49.0f);
        EXPECT_FLOAT_EQ(f.quads[0].dest.h, 46.0f);
    }
    // No icon exists for other values: nothing is drawn from outside the sheet.
    FieldEffect& odd = Start(FX_CELL_ICON, 3.0f);
    EXPECT_EQ(Step(odd).quadCount, 0);
}

TEST_F(EffectRing, TrapBurstStartsItsChildrenInTheNextEntries)
{
    g_Field.effectCursor = 190;  // the children wrap round the ring's end
    FieldEffect& burst = Start(FX_TRAP_BURST, 0.0f, 0.0f, 120.0f, 80.0f);
    const FieldEffectFrame f = Step(burst);
    EXPECT_EQ(f.quadCount, 0);
    // The burst sits in entry 190 and its 23 children fill 191 to 199 and then 0 to 13, which
    // leaves the cursor at 14.
    EXPECT_EQ(g_Field.effectCursor, (191 + 23) % 200);
    for (int i = 0; i < 23; ++i) {
        SCOPED_TRACE(i);
        const FieldEffect& child = *g_Field.effects[(191 + i) % 200];
        EXPECT_TRUE(child.active);
        // The children are only started here. They get their first frame when something steps
        // them.
        EXPECT_EQ(child.frame, 0);
        EXPECT_FLOAT_EQ(child.x, 120.0f);
        EXPECT_FLOAT_EQ(child.y, 80.0f);
        if (i < 8) {
            EXPECT_EQ(child.kind, FX_BURST_SHARD);
            EXPECT_FLOAT_EQ(child.value, 14.0f);
            // A full turn is 65536 units, so eight steps of 8192 spread the shards evenly round
            // the circle. The angle is not wrapped: the last shard gets 11192 + 57344 = 68536.
            EXPECT_FLOAT_EQ(child.param, 11192.0f + 8192.0f * i);
        } else if (i < 22) {
            EXPECT_EQ(child.kind, FX_BURST_SPARK);
            EXPECT_FLOAT_EQ(child.value, 7.0f);
            // Fourteen steps of 4681 make 65534, a full turn but for the rounding.
            EXPECT_FLOAT_EQ(child.param, 7681.0f + 4681.0f * (i - 8));
        } else {
            EXPECT_EQ(child.kind, FX_BURST_RING);
            EXPECT_FLOAT_EQ(child.param, 0.0f);
        }
    }
    // Later frames start nothing more.
    Step(burst);
    EXPECT_EQ(g_Field.effectCursor, 14);
}

TEST_F(EffectRing, BurstPiecesTurnAndMove)
{
    FieldEffect& ring = Start(FX_BURST_RING, 0.0f, 0.0f, 120.0f, 80.0f);
    FieldEffectFrame f;
    for (int frame = 1; frame <= 3; ++frame)
        f = Step(ring);
    ASSERT_EQ(f.quadCount, 1);
    EXPECT_TRUE(f.quads[0].rotate);
    EXPECT_EQ(f.quads[0].angle, 1800);
    EXPECT_EQ(f.quads[0].slot, 90);
    EXPECT_EQ(AlphaOf(f.quads[0].color), 255u - 24u);
    EXPECT_FLOAT_EQ(f.quads[0].dest.w, 34.0f);  // 8 x 3 + 10, centred
    // The quad grows round its centre: half of the width of 34 is 17, so its left edge plus 17
    // must stay at the start position.
    EXPECT_FLOAT_EQ(f.quads[0].dest.x + 17.0f, 120.0f - kScrollX + 180.0f);
    EXPECT_FLOAT_EQ(f.quads[0].dest.y + 17.0f, 80.0f - kScrollY + 180.0f);

    // The angle of the first spark in a trap burst, used for both pieces so that their speeds can
    // be compared.
    const float angle = 7681.0f;
    FieldEffect& spark = Start(FX_BURST_SPARK, 7.0f, angle, 120.0f, 80.0f);
    FieldEffect& shard = Start(FX_BURST_SHARD, 14.0f, angle, 120.0f, 80.0f);
    for (int frame = 1; frame <= 2; ++frame) {
        const FieldEffectFrame fs = Step(spark);
        const FieldEffectFrame fh = Step(shard);
        EXPECT_EQ(AlphaOf(fs.quads[0].color), static_cast<uint32_t>(230 - 5 * frame));
        // The spark loses 5 a frame from 230 and the shard 14: 250 after the first frame, 236
        // after the second.
        EXPECT_EQ(AlphaOf(fh.quads[0].color), frame == 1 ? 250u : 236u);
        EXPECT_FLOAT_EQ(fs.quads[0].dest.w, 6.0f);
        EXPECT_FLOAT_EQ(fh.quads[0].dest.w, 36.0f);
        EXPECT_FLOAT_EQ(fh.quads[0].dest.h, 16.0f);
        EXPECT_EQ(fs.quads[0].angle, 7681);
    }
    // The value is the speed along the angle: two frames at 7 are 14 pixels, split by cosine and
    // sine. The small tolerance allows for adding up in floats.
    EXPECT_NEAR(spark.x, 120.0f + 2.0f * 7.0f * KestaMath::Cos(7681), 1e-3);
    EXPECT_NEAR(spark.y, 80.0f + 2.0f * 7.0f * KestaMath::Sin(7681), 1e-3);
    EXPECT_NEAR(shard.y, 80.0f + 2.0f * 14.0f * KestaMath::Sin(7681), 1e-3);
    // The shard's alpha stops at 0.
    for (int frame = 3; frame <= 29; ++frame)
        Step(shard);
    // At 14 a frame from 250, frame 18 leaves 12 and frame 19 would reach -2. The loop stops at
    // 29, one frame before the shard's end, so that the entry still belongs to it.
    EXPECT_EQ(shard.alpha, 0);
}

TEST_F(EffectRing, MessageLinesStackSlideInAndFade)
{
    const int32_t kinds[] = {FX_NEWS_PLAYER, FX_NEWS_ENEMY, FX_PICKUP_NOTE};
    const float bandTop[] = {866.0f, 907.0f, 948.0f};
    const float values[] = {140.0f, 501.0f, 3.0f};
    FieldEffect* lines[3];
    for (int i = 0; i < 3; ++i)
        lines[i] = &Start(kinds[i], values[i]);
    FieldEffectFrame f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = Step(*lines[i]);
    // A line takes its row in its first step and not when it is started, so the order of the first
    // steps decides the stacking.
    EXPECT_EQ(g_BattleMap.messageLineCount, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each line counted before it pushes a new one 50 pixels higher: 635, 585, 535. The
        // position given to Start is not used.
        EXPECT_FLOAT_EQ(lines[i]->y, 635.0f - 50.0f * i);
        EXPECT_FLOAT_EQ(lines[i]->x, -190.0f);
        EXPECT_EQ(lines[i]->alpha, 13);
    }
    // By frame 20 the lines have slid in, and an alpha growing by 13 a frame has passed 13 x 20 =
    // 260 and is capped at 255.
    for (int frame = 2; frame <= 20; ++frame)
        for (int i = 0; i < 3; ++i)
            f[i] = Step(*lines[i]);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(f[i].quadCount, 1);
        const FieldEffectQuad& band = f[i].quads[0];
        EXPECT_EQ(band.slot, 40);
        EXPECT_FLOAT_EQ(band.source.x, 536.0f);
        EXPECT_FLOAT_EQ(band.source.y, bandTop[i]);
        EXPECT_FLOAT_EQ(band.dest.x, -30.0f);  // slid in to x = 0, screen pixels
        EXPECT_FLOAT_EQ(band.dest.y, 635.0f - 50.0f * i);
        EXPECT_FLOAT_EQ(band.dest.w, 400.0f);
        EXPECT_FLOAT_EQ(band.dest.h, 40.0f);
        EXPECT_FLOAT_EQ(band.depth, 32827.0f);
        EXPECT_EQ(AlphaOf(band.color), 255u);
        ASSERT_TRUE(f[i].hasText);
        EXPECT_EQ(f[i].text.fontEntry, 2);
        EXPECT_FALSE(f[i].text.proportional);
        EXPECT_EQ(f[i].text.x, 20);
        // The text sits 5 pixels below the top of its band: 640, 590 and 540.
        EXPECT_EQ(f[i].text.y, static_cast<int32_t>(635 - 50 * i + 5));
        EXPECT_FLOAT_EQ(f[i].text.depth, 32767.0f);
        EXPECT_STREQ(f[i].text.text, FieldEffectTextOf(kinds[i], static_cast<int32_t>(values[i])));
    }
    for (int frame = 21; frame <= 150; ++frame)
        f[0] = Step(*lines[0]);
    EXPECT_EQ(AlphaOf(f[0].quads[0].color), 255u);  // drawn, then the fade starts
    f[0] = Step(*lines[0]);
    // The fade takes 15 a frame, starting with frame 151.
    EXPECT_EQ(AlphaOf(f[0].quads[0].color), 240u);
    EXPECT_EQ(RunToEnd(*lines[0]), 170 - 151);
    // Only the first line ran to its end. The other two were left at frame 20 and still hold their
    // rows.
    EXPECT_EQ(g_BattleMap.messageLineCount, 2);
}

TEST_F(EffectRing, ValueWithoutTextDrawsTheBandAlone)
{
    FieldEffect& e = Start(FX_NEWS_ENEMY, 999.0f);
    const FieldEffectFrame f = Step(e);
    EXPECT_EQ(f.quadCount, 1);
    EXPECT_FALSE(f.hasText);
    // Texts are Shift-JIS at run time: the second byte of "ト" is not ASCII.
    const char* text = FieldEffectTextOf(FX_NEWS_PLAYER, 140);
    ASSERT_NE(text, nullptr);
    // Two bytes for each character; the same nine characters in UTF-8 would take 27.
    EXPECT_EQ(std::strlen(text), 18u);  // nine double-byte characters
    EXPECT_STREQ(FieldEffectTextOf(FX_REWARD_NOTE, 147), "");
    EXPECT_EQ(FieldEffectTextOf(FX_REWARD_NOTE, 5), nullptr);
    EXPECT_EQ(FieldEffectTextOf(FX_NUMBER, 140), nullptr);
}

TEST_F(EffectRing, OverwrittenLineGivesBackItsRow)
{
    FieldEffect& first = Start(FX_NEWS_PLAYER, 140.0f);
    Step(first);
    EXPECT_EQ(g_BattleMap.messageLineCount, 1);
    // A line started but not yet drawn has not counted itself.
    FieldEffect& waiting = Start(FX_NEWS_PLAYER, 141.0f);
    // Points the cursor back at the entry of the first line, as if the ring had gone all the way
    // round.
    g_Field.effectCursor = 0;
    FieldEffect& replacement = Start(FX_NEWS_ENEMY, 501.0f);
    EXPECT_EQ(&replacement, &first);
    // Overwriting a counted line frees its row at once, 1 to 0. The replacement takes a row only
    // when it is stepped.
    EXPECT_EQ(g_BattleMap.messageLineCount, 0);
    g_Field.effectCursor = 1;
    Start(FX_NUMBER, 5.0f);
    // The overwritten line had never been stepped, so there is nothing to subtract.
    EXPECT_EQ(g_BattleMap.messageLineCount, 0);
    EXPECT_EQ(waiting.kind, FX_NUMBER);
    Step(replacement);
    EXPECT_FLOAT_EQ(replacement.y, 635.0f);  // back on the bottom row
    // Never below 0.
    g_BattleMap.messageLineCount = 0;
    g_Field.effectCursor = 0;
    Start(FX_MISS, 0.0f);
    // The replacement had counted itself, so overwriting it would take one off the forced 0.
    // Without the floor the count would be -1 and the next line would start below the bottom row.
    EXPECT_EQ(g_BattleMap.messageLineCount, 0);
}

TEST_F(EffectRing, RewardNoteWaitsForTheFight)
{
    g_BattleMap.subState = 44;
    FieldEffect& note = Start(FX_REWARD_NOTE, 2.0f, 16384.0f);  // sin = 1: rises 4 a frame
    for (int frame = 0; frame < 30; ++frame) {
        // While held, the note is drawn with its first-frame values each time: alpha 13 and a rise
        // of 4 do not add up over the 30 steps.
        const FieldEffectFrame f = Step(note);
        ASSERT_EQ(f.quadCount, 1);
        EXPECT_EQ(note.frame, 0);
        EXPECT_EQ(AlphaOf(f.quads[0].color), 13u);
        // The note picks its own place, 418 and 300, whatever position Start was given.
        EXPECT_FLOAT_EQ(f.quads[0].dest.x, 418.0f - 30.0f);
        EXPECT_FLOAT_EQ(f.quads[0].dest.y, 300.0f - 4.0f - 120.0f);
    }
    g_BattleMap.subState = 10;
    FieldEffectFrame f;
    for (int frame = 1; frame <= 20; ++frame) {
        f = Step(note);
        // The count begins only now: the first free frame has alpha 13 again, so the waiting cost
        // the note nothing of its fade-in.
        EXPECT_EQ(AlphaOf(f.quads[0].color), static_cast<uint32_t>(std::min(13 * frame, 255)));
    }
    // Twenty frames at 4 each bring it from 300 to 220, and the band is drawn 120 higher, at 100.
    EXPECT_FLOAT_EQ(note.y, 300.0f - 80.0f);
    EXPECT_FLOAT_EQ(f.quads[0].dest.y, 300.0f - 80.0f - 120.0f);
    EXPECT_FLOAT_EQ(f.quads[0].depth, 32827.0f);
    EXPECT_FLOAT_EQ(f.quads[0].source.x, 634.0f);
    EXPECT_FLOAT_EQ(f.quads[0].source.y, 811.0f);
    ASSERT_TRUE(f.hasText);
    EXPECT_EQ(f.text.fontEntry, 1);
    EXPECT_EQ(f.text.x, 418 + 40);
    EXPECT_EQ(f.text.y, 300 - 80 - 120 + 25);
    // A fight that begins after the first frame does not hold it.
    g_BattleMap.subState = 44;
    // The hold applies only at frame 0. The note has already run 20 frames and goes on to 21.
    Step(note);
    EXPECT_EQ(note.frame, 21);
}

TEST_F(EffectRing, RewardNoteHoldAndLayoutCases)
{
    struct Case {
        SceneId scene;
        int32_t subState;
        int32_t fightStep;
        float value;
        bool held;
        float x, y, depth;
        bool text, proportional;
    };
    // Substates 42 and 46 hold the note whatever the fight step, and 47 does not. With 60 and 67
    // the step decides: 6 and 9 hold, 5 and 10 do not. Substate 80 keeps the band but drops the
    // text. In the preparation scene the note has another x and depth and is drawn at 300 without
    // the shift of 120. Whether the text is proportional depends on the value: 1001 and 3002 are,
    // 2 and 1000 are not.
    const Case cases[] = {
        {SCENE_BATTLE_MAP, 42, 0, 2, true, 418, 180, 32827, true, false},
        {SCENE_BATTLE_MAP, 46, 0, 2, true, 418, 180, 32827, true, false},
        {SCENE_BATTLE_MAP, 47, 0, 2, false, 418, 180, 32827, true, false},
        {SCENE_BATTLE_MAP, 60, 6, 1001, true, 418, 180, 32827, true, true},
        {SCENE_BATTLE_MAP, 67, 9, 1000, true, 418, 180, 32827, true, false},
        {SCENE_BATTLE_MAP, 60, 5, 2, false, 418, 180, 32827, true, false},
        {SCENE_BATTLE_MAP, 67, 10, 2, false, 418, 180, 32827, true, false},
        {SCENE_BATTLE_MAP, 80, 0, 2, false, 418, 180, 32827, false, false},
        {SCENE_PREPARATION, 0, 0, 3002, false, 498, 300, 32767, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " " << c.subState << " " << c.fightStep);
        g_Scene = c.scene;
        g_BattleMap.subState = c.subState;
        // The fight step is a global of the battle scene and not of the battle map, so both have
        // to be set for each case.
        g_BattleScene.step = c.fightStep;
        FieldEffect& note = Start(FX_REWARD_NOTE, c.value);
        const FieldEffectFrame f = Step(note);
        // One step tells the two apart: a held note is still at frame 0, a free one has moved to
        // 1.
        EXPECT_EQ(note.frame, c.held ? 0 : 1);
        EXPECT_FLOAT_EQ(f.quads[0].dest.x, c.x - 30.0f);
        EXPECT_FLOAT_EQ(f.quads[0].dest.y, c.y);
        EXPECT_FLOAT_EQ(f.quads[0].depth, c.depth);
        EXPECT_EQ(f.hasText, c.text);
        if (c.text) {
            EXPECT_EQ(f.text.proportional, c.proportional);
        }
    }
}

TEST_F(EffectRing, RewardNoteFadesFromFrame200)
{
    FieldEffect& note = Start(FX_REWARD_NOTE, 2000.0f);
    FieldEffectFrame f;
    for (int frame = 1; frame <= 201; ++frame)
        f = Step(note);
    // Frame 201 is the first drawn with less alpha, 242, since the drop follows the drawing of
    // frame 200.
    EXPECT_EQ(AlphaOf(f.quads[0].color), 255u - 13u);
    // 220 frames in all less the 201 already run.
    EXPECT_EQ(RunToEnd(note), 19);
}

TEST_F(EffectRing, WalkAdvancesActiveEntriesInRingOrder)
{
    FieldEffect& burst = Start(FX_TRAP_BURST, 0.0f);
    FieldEffect& icon = Start(FX_CELL_ICON, 0.0f);
    // A single walk is enough to reach the children as well: they go into entries after the burst,
    // which the walk has yet to visit.
    UpdateDrawFieldEffects();
    EXPECT_EQ(burst.frame, 1);
    EXPECT_EQ(icon.frame, 1);
    // The children were started behind the walk and had their first frame.
    EXPECT_EQ(g_Field.effects[2]->kind, FX_BURST_SHARD);
    EXPECT_EQ(g_Field.effects[2]->frame, 1);
    EXPECT_EQ(g_Field.effects[24]->kind, FX_BURST_RING);
    EXPECT_EQ(g_Field.effects[24]->frame, 1);
    // The children fill entries 2 to 24, eight shards, fourteen sparks and the ring. Entry 25
    // would be active only if the burst had started one too many.
    EXPECT_FALSE(g_Field.effects[25]->active);
}

}  // namespace
