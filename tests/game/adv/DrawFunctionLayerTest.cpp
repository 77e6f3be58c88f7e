// The draw-object container: drawing order by priority and insertion,
// adding and moving, removal of deleted objects, hidden priorities, the
// font batch around each object, and the restore walk.
#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/ImageDrawObject.h"
#include "game/adv/TextDrawObject.h"
#include "tests/game/adv/FakeLayers.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace {

// Runs the draw-object container against recording layers, so drawing order and font calls can be
// read back as plain data. Images carry a number in place of a texture handle; a draw leaves those
// numbers in the recording layer's call list, and the helper returns them as a sequence to
// compare. Tests add objects, tick them through the container's update where time matters, then
// draw: update advances effects and countdowns and removes objects, while draw merely skips what
// is deleted or hidden. The order of update and draw within a frame therefore decides what each
// assertion sees.
class Container : public ::testing::Test {
protected:
    // An image whose texture handle is its number, so draws tell objects apart.
    std::shared_ptr<ImageDrawObject> Image(uintptr_t number)
    {
        // The number is cast straight to a pointer with no texture behind it, so it may be
        // compared but not dereferenced.
        return ADV_make_shared<ImageDrawObject>(CADVPoint(), reinterpret_cast<CTexture*>(number),
                                                CADVRect(0, 0, 8, 8), 0xFFFFFFFF, false);
    }
    // The numbers of the images drawn by one draw.
    std::vector<uintptr_t> Drawn()
    {
        // Calls pile up from draw to draw; without the clear, a second result would begin with the
        // first one's images.
        draw->calls.clear();
        layer.draw();
        std::vector<uintptr_t> out;
        for (const QuadCall& call : draw->calls)
            out.push_back(reinterpret_cast<uintptr_t>(call.texture));
        return out;
    }

    std::shared_ptr<RecordingDrawLayer> draw = std::make_shared<RecordingDrawLayer>();
    std::shared_ptr<RecordingFontLayer> font = std::make_shared<RecordingFontLayer>();
    // Declared last because its initialiser uses draw and font, and members are initialised in
    // declaration order.
    DrawFunctionLayer layer{draw, font};
};

using Order = std::vector<uintptr_t>;

}  // namespace

TEST_F(Container, HighestPriorityFirstEqualOnesInTheOrderAdded)
{
    // The extremes catch a comparison done by subtraction, which would overflow. INT_MAX puts
    // image 6 first and INT_MIN puts 5 last; the pairs at 11 (2, 4) and at 5 (3, 7) keep their
    // adding order.
    const int32_t priorities[] = {0, 11, 5, 11, INT_MIN, INT_MAX, 5, -3};
    for (uintptr_t i = 0; i < 8; ++i)
        layer.add(priorities[i], Image(i + 1));
    EXPECT_EQ(layer.size(), 8u);
    EXPECT_EQ(Drawn(), (Order{6, 2, 4, 3, 7, 1, 8, 5}));
}

TEST_F(Container, AddKeepsAnObjectWhereItIsAddOrMoveMovesIt)
{
    auto a = Image(1), b = Image(2), c = Image(3), d = Image(4);
    layer.add(5, a);
    layer.add(5, b);
    layer.add(3, c);
    layer.add(3, d);
    layer.add(9, a);  // already present: keeps priority 5 and its place
    layer.add(5, nullptr);
    EXPECT_EQ(layer.size(), 4u);
    EXPECT_EQ(Drawn(), (Order{1, 2, 3, 4}));

    layer.addOrMove(5, a);  // its own priority: stays first
    EXPECT_EQ(Drawn(), (Order{1, 2, 3, 4}));
    layer.addOrMove(3, a);  // goes after the objects already at 3
    EXPECT_EQ(Drawn(), (Order{2, 3, 4, 1}));
    int32_t priority = 0;
    ASSERT_TRUE(layer.priorityOf(a.get(), priority));
    EXPECT_EQ(priority, 3);
    auto e = Image(5);
    layer.addOrMove(4, e);  // not present: added
    layer.addOrMove(4, nullptr);
    EXPECT_EQ(Drawn(), (Order{2, 5, 3, 4, 1}));

    // Erases the whole priority: 3, 4 and the moved 1 go together, leaving 2 at priority 5 and 5
    // at priority 4. A key that holds nothing, like 77 below, is accepted.
    layer.eraseKey(3);
    EXPECT_EQ(Drawn(), (Order{2, 5}));
    EXPECT_FALSE(layer.contains(a.get()));
    layer.eraseKey(77);
    EXPECT_EQ(layer.size(), 2u);
    layer.clear();
    EXPECT_EQ(layer.size(), 0u);
    EXPECT_EQ(a.use_count(), 1) << "the container let go of its references";
}

TEST_F(Container, DeletedObjectsAreSkippedThenRemoved)
{
    auto stays = Image(1), countdown = Image(2), marked = Image(3);
    layer.add(0, stays);
    layer.add(0, countdown);
    layer.add(0, marked);
    // The first update takes the countdown from 2 to 1, the second to 0.
    countdown->SetDelete(2);
    layer.update(false);
    EXPECT_EQ(Drawn(), (Order{1, 2, 3}));
    marked->SetDelete(0);
    EXPECT_EQ(Drawn(), (Order{1, 2})) << "skipped at once";
    // The countdown ends in this update's tick: not drawn in this frame...
    layer.update(false);
    EXPECT_TRUE(countdown->isDeleted());
    EXPECT_EQ(Drawn(), (Order{1}));
    EXPECT_EQ(layer.size(), 2u) << "the marked one went in this update, the counted-down one waits";
    // ...and gone after the next update, which ticks it no more.
    const uint32_t counted = countdown->frameCounter();
    // Removal looks at objects deleted before the update began, so one whose countdown ends during
    // a tick stays in the container for one more update.
    layer.update(false);
    EXPECT_EQ(layer.size(), 1u);
    EXPECT_EQ(countdown->frameCounter(), counted);
    EXPECT_EQ(stays->frameCounter(), 3u);
}

TEST_F(Container, UpdatePassesItsForceFlag)
{
    auto object = Image(1);
    DrawEffect slide;
    slide.move(0, 100, 100, 0, 0);
    object->SetDrawEffect(slide);
    layer.add(0, object);
    // Frame 0 of a 100-frame move gives 100 x 1/100 = 1; the forced update then jumps to 100 and
    // stores it in the base.
    layer.update(false);
    EXPECT_EQ(object->currentRect().p.x, 1.0f);
    layer.update(true);
    EXPECT_EQ(object->currentRect().p.x, 100.0f);
    EXPECT_EQ(object->GetPosition().x, 100.0f);
}

TEST_F(Container, HiddenPrioritiesAreTickedNotDrawn)
{
    auto window = Image(1), picture = Image(2);
    DrawEffect fadeIn;
    fadeIn.alpha(0, 0, -255);
    fadeIn.alpha(0, 10, 255);
    window->SetDrawEffect(fadeIn);
    layer.add(1, window);
    layer.add(20, picture);
    layer.hiddenPriorities.insert(1);
    // These five updates use up frames 0 to 4 while the window is hidden. Had hiding stopped its
    // ticks, the update after the loop would be frame 0, with alpha 25 and not 153.
    for (int frame = 0; frame < 5; ++frame) {
        layer.update(false);
        EXPECT_EQ(Drawn(), (Order{2}));
    }
    layer.hiddenPriorities.erase(1);
    layer.update(false);
    draw->calls.clear();
    layer.draw();
    ASSERT_EQ(draw->calls.size(), 2u);
    // The picture at priority 20 is drawn first, so the window is the second call.
    EXPECT_EQ(draw->calls[1].colour >> 24, 153u) << "frame 5 of the fade: trunc(25.5 x 6)";
}

TEST_F(Container, EachObjectFlushesItsOwnText)
{
    layer.add(2, Image(1));
    layer.add(1, ADV_make_shared<TextDrawObject>(CADVPoint(4, 5), "x", 1));
    layer.add(0, Image(3));
    auto hidden = ADV_make_shared<TextDrawObject>(CADVPoint(), "h", 1);
    layer.add(7, hidden);
    layer.hiddenPriorities.insert(7);
    layer.update(false);
    layer.draw();
    // Every drawn object gets its own begin, end and render, even an image that writes no text.
    // That places the text between the two images in drawing order. The hidden object at priority
    // 7 leaves no entry at all.
    EXPECT_EQ(font->log, (std::vector<std::string>{"begin", "end", "render", "begin", "char x 4 5 FFFFFFFF", "end",
                                                   "render", "begin", "end", "render"}));
}

TEST_F(Container, RestoreReachesLiveObjectsOnly)
{
    std::map<int, int> restored;
    auto live = Image(1), dead = Image(2);
    live->SetRestoreFunction([&] { ++restored[1]; });
    dead->SetRestoreFunction([&] { ++restored[2]; });
    layer.add(0, live);
    layer.add(0, dead);
    // No update follows, so the dead object is still held when the walk runs; the walk itself has
    // to skip it.
    dead->SetDelete(0);
    layer.restoreDrawObjects();
    EXPECT_EQ(restored, (std::map<int, int>{{1, 1}}));
}

// Both layers are null, so draw must return without using them, while update needs neither.
TEST(ContainerWithoutLayers, DrawsNothingAndStillTicks)
{
    DrawFunctionLayer layer(nullptr, nullptr);
    auto object = ADV_make_shared<TextDrawObject>(CADVPoint(), "a", 1);
    layer.add(0, object);
    layer.update(false);
    layer.draw();
    EXPECT_EQ(object->frameCounter(), 1u);
}
