// Draw effects: the arithmetic of each kind frame by frame, loops, the
// sharing of entries, and the limits of the values a script may pass.
#include "game/adv/DrawEffect.h"
#include "game/adv/LoopDrawEffectObject.h"
#include "game/adv/NullDrawObject.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float kBaseX = 100.0f, kBaseY = 50.0f;

struct State {
    float x, y;
    uint32_t colour;
};

// The object's current state at `frame` with `effect` set on it (a fresh
// object each time, so no finishing interferes).
State At(const DrawEffect& effect, uint32_t frame, uint32_t baseColour)
{
    NullDrawObject object;
    object.SetPosition(CADVPoint(kBaseX, kBaseY));
    object.SetColorValue(baseColour);
    object.SetDrawEffect(effect);
    object.applyEffects(frame);
    return {object.currentRect().p.x, object.currentRect().p.y, object.currentColour()};
}

struct Sample {
    uint32_t frame;
    float dx, dy;
    uint32_t colour;
};

struct Case {
    const char* name;
    std::function<void(DrawEffect&)> build;
    uint32_t baseColour;
    std::vector<Sample> samples;
};

}  // namespace

TEST(DrawEffects, EachKindFrameByFrame)
{
    const Case cases[] = {
        {"fade out over 10: trunc(-25.5) = -25 first",
         [](DrawEffect& e) { e.alpha(0, 10, -255); },
         0xFF102030,
         {{0, 0, 0, 0xE6102030}, {1, 0, 0, 0xCC102030}, {9, 0, 0, 0x00102030}, {10, 0, 0, 0x00102030},
          {500, 0, 0, 0x00102030}}},
        {"move of duration 0 from frame 5",
         [](DrawEffect& e) { e.move(5, 0, 40, 0, 0); },
         0xFFFFFFFF,
         {{0, 0, 0, 0xFFFFFFFF}, {4, 0, 0, 0xFFFFFFFF}, {5, 40, 0, 0xFFFFFFFF}, {90, 40, 0, 0xFFFFFFFF}}},
        {"move over 10 frames reaches its end on its last frame",
         [](DrawEffect& e) { e.move(2, 10, 10, -25, 0); },
         0xFFFFFFFF,
         {{1, 0, 0, 0xFFFFFFFF}, {2, 1, -2, 0xFFFFFFFF}, {6, 5, -12, 0xFFFFFFFF}, {11, 10, -25, 0xFFFFFFFF},
          {12, 10, -25, 0xFFFFFFFF}}},
        {"alpha +300 on alpha 100 stops at 255",
         [](DrawEffect& e) { e.alpha(0, 0, 300); },
         0x64FFFFFF,
         {{0, 0, 0, 0xFFFFFFFF}, {7, 0, 0, 0xFFFFFFFF}}},
        {"alpha is clamped on the way too",
         [](DrawEffect& e) { e.alpha(0, 3, 300); },
         0x64FFFFFF,
         {{0, 0, 0, 0xC8FFFFFF}, {1, 0, 0, 0xFFFFFFFF}}},
        {"colour moves blue, green and red, each clamped, alpha kept",
         [](DrawEffect& e) { e.color(0, 5, -50); },
         0x80A0B005,
         {{0, 0, 0, 0x8096A600}, {4, 0, 0, 0x806E7E00}, {5, 0, 0, 0x806E7E00}}},
        {"clamping after each entry: the order of equal ends matters",
         [](DrawEffect& e) {
             e.alpha(3, 0, -255);
             e.alpha(3, 0, 255);
         },
         0xFFFFFFFF,
         {{2, 0, 0, 0xFFFFFFFF}, {3, 0, 0, 0xFFFFFFFF}}},
        {"the same two the other way round end transparent",
         [](DrawEffect& e) {
             e.alpha(3, 0, 255);
             e.alpha(3, 0, -255);
         },
         0xFFFFFFFF,
         {{3, 0, 0, 0x00FFFFFF}}},
        {"entries run in order of their ends, not of their adding",
         [](DrawEffect& e) {
             e.alpha(0, 20, -200);  // ends at 20, added first
             e.alpha(0, 0, 255);    // ends at 0: runs first
         },
         0x80FFFFFF,
         {{19, 0, 0, 0x37FFFFFF}, {25, 0, 0, 0x37FFFFFF}}},
        {"a glyph's reveal",
         [](DrawEffect& e) {
             e.alpha(0, 0, -255);
             e.alpha(6, 0, 255);
         },
         0xFFFFFFFF,
         {{0, 0, 0, 0x00FFFFFF}, {5, 0, 0, 0x00FFFFFF}, {6, 0, 0, 0xFFFFFFFF}}},
        {"a persistent move keeps going",
         [](DrawEffect& e) { e.movePersistent(10, 4, 2, 0, 0); },
         0xFFFFFFFF,
         {{9, 0, 0, 0xFFFFFFFF}, {10, 0, 0, 0xFFFFFFFF}, {11, 1, 0, 0xFFFFFFFF}, {409, 200, 0, 0xFFFFFFFF}}},
        {"a persistent fade runs on until clamped",
         [](DrawEffect& e) { e.alphaPersistent(0, 10, -20); },
         0xFFFFFFFF,
         {{0, 0, 0, 0xFDFFFFFF}, {99, 0, 0, 0x37FFFFFF}, {200000, 0, 0, 0x00FFFFFF}}},
    };
    for (const Case& c : cases) {
        DrawEffect effect;
        c.build(effect);
        for (const Sample& s : c.samples) {
            const State got = At(effect, s.frame, c.baseColour);
            EXPECT_EQ(got.x, kBaseX + s.dx) << c.name << " at frame " << s.frame;
            EXPECT_EQ(got.y, kBaseY + s.dy) << c.name << " at frame " << s.frame;
            EXPECT_EQ(got.colour, s.colour) << std::hex << c.name << " at frame " << std::dec << s.frame;
        }
    }
}

TEST(DrawEffects, LoopsReplayTheirInnerListCycleByCycle)
{
    DrawEffect inner;
    inner.move(0, 10, 10, 0, 0);
    DrawEffect twice;
    twice.loop(0, 2, inner);
    const DrawEffectList& list = *twice.effects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->end(), 20u) << "count x period base, not count x (period base + 1)";
    struct {
        uint32_t frame;
        float dx;
    } const samples[] = {{0, 1}, {5, 6}, {9, 10}, {10, 10}, {11, 1}, {19, 9}, {20, 10}, {300, 10}};
    for (const auto& s : samples)
        EXPECT_EQ(At(twice, s.frame, 0xFFFFFFFF).x, kBaseX + s.dx) << "frame " << s.frame;

    // Repeat count 0 is finished from its start: the full change at once.
    DrawEffect none;
    none.loop(4, 0, inner);
    EXPECT_EQ(At(none, 3, 0xFFFFFFFF).x, kBaseX);
    EXPECT_EQ(At(none, 4, 0xFFFFFFFF).x, kBaseX + 10);

    // A persistent loop never ends.
    DrawEffect forever;
    forever.loopPersistent(0, inner);
    EXPECT_EQ(At(forever, 11 * 1000 + 3, 0xFFFFFFFF).x, kBaseX + 4);
    EXPECT_EQ(forever.persistentEffects()->at(0)->end(), 0u);
}

TEST(DrawEffects, LoopsOverNothingDoNothing)
{
    const DrawEffect empty;
    const DrawEffect emptyList(4);
    for (const DrawEffect* inner : {&empty, &emptyList}) {
        DrawEffect e;
        e.loop(0, 5, *inner);
        e.loopPersistent(0, *inner);
        EXPECT_EQ(e.effects()->at(0)->end(), 0u);
        for (uint32_t frame : {0u, 1u, 1000u, UINT32_MAX}) {
            const State s = At(e, frame, 0xFF123456);
            EXPECT_EQ(s.x, kBaseX);
            EXPECT_EQ(s.colour, 0xFF123456u);
        }
    }
}

TEST(DrawEffects, ALoopCopiesTheListItIsGiven)
{
    // e:loop(0, 2, e): the loop holds what e held before, never itself.
    DrawEffect e;
    e.move(0, 4, 8, 0, 0);
    e.loop(0, 2, e);
    ASSERT_EQ(e.effects()->size(), 2u);
    const auto* loop = dynamic_cast<const LoopDrawEffectObject*>(e.effects()->at(1).get());
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->periodBase(), 4u);
    // Adding to e later changes neither the loop's cycle nor its content.
    e.move(0, 50, 1, 0, 0);
    EXPECT_EQ(loop->periodBase(), 4u);
    EXPECT_EQ(loop->weight(), 2u);
    // Frame 6: the move is done (+8), the loop is in its second cycle at t
    // = 1 (+4), the new move has 7 of 50 frames (trunc(7 x 1/50) = 0).
    EXPECT_EQ(At(e, 6, 0xFFFFFFFF).x, kBaseX + 8 + 4);

    // Looping an effect over itself again and again doubles the work per
    // level; past the limit the script's loop is refused, never run.
    DrawEffect grow;
    grow.alpha(0, 1, -1);
    int levels = 0;
    try {
        for (; levels < 64; ++levels)
            grow.loop(0, 1, grow);
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("4096"), std::string::npos);
    }
    EXPECT_EQ(levels, 12) << "2^12 entries a frame is the most";
    EXPECT_EQ(At(grow, 0, 0xFFFFFFFF).colour >> 24, 0u);
}

TEST(DrawEffects, ScriptValuesAtTheirLimits)
{
    // An end past 2^32 - 1 saturates; the entry is then never finished early.
    DrawEffect late;
    late.move(UINT32_MAX - 2, 10, INT32_MAX, INT32_MIN, 0);
    EXPECT_EQ(late.effects()->at(0)->end(), UINT32_MAX);
    EXPECT_EQ(At(late, UINT32_MAX - 3, 0xFFFFFFFF).x, kBaseX);
    const State first = At(late, UINT32_MAX - 2, 0xFFFFFFFF);
    // 2^31 / 10 in float is 214748368.
    EXPECT_EQ(first.x, kBaseX + 214748368.0f);
    EXPECT_EQ(first.y, kBaseY - 214748368.0f);
    const State last = At(late, UINT32_MAX, 0xFFFFFFFF);
    EXPECT_EQ(last.x, kBaseX + static_cast<float>(INT32_MAX));
    EXPECT_EQ(last.y, kBaseY + static_cast<float>(INT32_MIN));

    // A persistent change multiplies an elapsed count without end: after
    // 2^32 - 1 frames the product is far beyond the int range and is kept
    // at its edge.
    DrawEffect persistent;
    persistent.alphaPersistent(0, 1, -255);
    persistent.movePersistent(0, 1, INT32_MAX, INT32_MIN, 0);
    persistent.colorPersistent(0, 1, INT32_MAX);
    const State far = At(persistent, UINT32_MAX, 0x80808080);
    EXPECT_EQ(far.colour, 0x00FFFFFFu);
    EXPECT_EQ(far.x, kBaseX + static_cast<float>(INT32_MAX));
    EXPECT_EQ(far.y, kBaseY + static_cast<float>(INT32_MIN));

    // A period base of 2^32 - 1 cycles over 2^32 frames, and count x period
    // base saturates.
    DrawEffect longest;
    longest.alpha(0, UINT32_MAX, -255);
    DrawEffect loops;
    loops.loop(0, 3, longest);
    loops.loopPersistent(0, longest);
    EXPECT_EQ(loops.effects()->at(0)->end(), UINT32_MAX);
    EXPECT_EQ(LoopDrawEffectObject::cycleTime(UINT32_MAX, UINT32_MAX), UINT32_MAX);
    EXPECT_EQ(LoopDrawEffectObject::cycleTime(7, 0), 0u);
    EXPECT_EQ(At(loops, UINT32_MAX - 1, 0xFFFFFFFF).colour >> 24, 0u);

    // Room for 2^32 - 1 entries is a wish, not an allocation.
    const DrawEffect roomy(UINT32_MAX);
    ASSERT_TRUE(roomy.effects());
    EXPECT_LE(roomy.effects()->capacity(), DrawEffect::kMaxReserve);
    EXPECT_FALSE(DrawEffect(0).effects());
}

TEST(DrawEffects, CopiesShareTheirLists)
{
    DrawEffect a;
    a.alpha(0, 0, -10);
    DrawEffect b = a;
    b.move(0, 0, 1, 1, 0);
    b.colorPersistent(0, 1, 1);
    EXPECT_EQ(a.effects(), b.effects());
    EXPECT_EQ(a.effects()->size(), 2u);
    // A list made after the copy belongs to the copy alone.
    EXPECT_FALSE(a.persistentEffects());
    EXPECT_EQ(b.persistentEffects()->size(), 1u);
}
