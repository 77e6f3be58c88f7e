// Draw objects: ticking and finishing, the delete countdown, the script's
// colour operations, what each kind draws, and string objects driving
// their glyphs.
#include "game/adv/ImageDrawObject.h"
#include "game/adv/NullDrawObject.h"
#include "game/adv/StringDrawObject.h"
#include "game/adv/TextChangeObject.h"
#include "game/adv/TextDrawObject.h"
#include "tests/game/adv/FakeLayers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Ticks single draw objects by hand, with no container around them, and compares two states: the
// base, which setters write, and the current one, which a tick derives from the base and the
// effects at the current frame before advancing the counter. When a tick meets the final frame, or
// is forced, the one-shot entries are folded into the base and dropped; persistent ones stay out
// of it. Drawing tests hand the current rectangle and colour to Draw and read the calls from
// recording layers. A string object passes position, colour and effects on to its glyphs and
// supplies the frame they run on.
std::shared_ptr<NullDrawObject> At(float x, float y)
{
    auto object = ADV_make_shared<NullDrawObject>();
    object->SetPosition(CADVPoint(x, y));
    return object;
}

// Reads the current colour, effects included, and not the base that GetColor returns.
uint32_t Alpha(const IDrawObject& o) { return o.currentColour() >> 24; }

CTexture* FakeTexture(uintptr_t n) { return reinterpret_cast<CTexture*>(n); }

}  // namespace

TEST(DrawObjects, AFadeRunsByTicksAndEndsInTheBase)
{
    auto object = At(10, 20);
    DrawEffect fade;
    fade.alpha(0, 0, -255);
    // The entry above ends at frame 0 and so runs first, making the object transparent; this one
    // then adds its share on top. In the opposite order the clamp at 255 would swallow the rise.
    fade.alpha(0, 4, 255);
    fade.movePersistent(0, 1, 1, 0, 0);
    object->SetDrawEffect(fade);
    // The latest end among the one-shot entries; the persistent move does not count towards it.
    EXPECT_EQ(object->finalFrame(), 4u);
    // trunc(255 x n/4) for n = 1 to 4 gives 63, 127, 191 and 255. The fade is complete at frame 3,
    // one tick before the final frame folds it in.
    const uint32_t alphas[] = {63, 127, 191, 255, 255};
    for (int tick = 0; tick < 5; ++tick) {
        object->Tick(false);
        EXPECT_EQ(Alpha(*object), alphas[tick]) << "tick " << tick;
        EXPECT_EQ(object->currentRect().p.x, 10.0f + tick + 1) << "the persistent move counts from its start";
        EXPECT_EQ(object->frameCounter(), static_cast<uint32_t>(tick + 1));
    }
    // The tick at the final frame (frame 4) finished the one-shot entries:
    // their result is the base and the list is gone; the persistent move
    // never enters the base.
    EXPECT_TRUE(object->effectList().empty());
    EXPECT_EQ(object->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(object->GetPosition().x, 10.0f);
    EXPECT_FALSE(object->isFinishing());
    EXPECT_EQ(object->persistentEffectList().size(), 1u);
}

TEST(DrawObjects, ForcingOrSetFinalJumpsToTheEnd)
{
    // A forced tick and SetFinal followed by an ordinary tick must end alike: x = 50 + 1 and y =
    // -30 + 1.
    for (bool force : {true, false}) {
        auto object = At(0, 0);
        DrawEffect slide;
        slide.move(0, 100, 50, -30, 0);
        slide.move(500, 10, 1, 1, 0);  // not started yet: finished as well
        object->SetDrawEffect(slide);
        object->Tick(false);
        if (!force)
            object->SetFinal();
        object->Tick(force);
        EXPECT_EQ(object->currentRect().p.x, 51.0f);
        EXPECT_EQ(object->GetPosition().x, 51.0f) << "kept in the base";
        EXPECT_EQ(object->GetPosition().y, -29.0f);
        EXPECT_TRUE(object->effectList().empty());
        object->Tick(false);
        EXPECT_EQ(object->currentRect().p.x, 51.0f) << "and not added again";
    }
}

TEST(DrawObjects, WithoutEffectsTicksChangeNothing)
{
    auto object = At(5, 6);
    object->SetColorValue(0x80112233);
    // The middle tick is forced with no entries to finish; the base must survive it and the
    // counter still advance.
    for (int i = 0; i < 3; ++i)
        object->Tick(i == 1);
    EXPECT_EQ(object->currentRect().p.x, 5.0f);
    EXPECT_EQ(object->currentColour(), 0x80112233u);
    EXPECT_EQ(object->GetCount(), 3);
}

TEST(DrawObjects, ClearEffectLeavesTheObjectAtItsBase)
{
    auto object = At(0, 0);
    DrawEffect slide;
    slide.move(0, 10, 100, 0, 0);
    object->SetDrawEffect(slide);
    // Five ticks cover frames 0 to 4, so the move stands at 100 x 5/10 = 50. Clearing drops that
    // progress without adding it to the base, and the next tick shows 0 again.
    for (int i = 0; i < 5; ++i)
        object->Tick(false);
    EXPECT_EQ(object->currentRect().p.x, 50.0f);
    object->ClearEffect();
    EXPECT_EQ(object->GetCount(), 0);
    object->Tick(false);
    EXPECT_EQ(object->currentRect().p.x, 0.0f);
}

TEST(DrawObjects, AddedEffectsKeepTheFrameCounter)
{
    auto object = At(0, 0);
    for (int i = 0; i < 100; ++i)
        object->Tick(false);
    DrawEffect early;
    early.move(0, 20, 30, 0, 0);
    // The counter stands at 100 and the new final frame is 20. Finishing needs the two to be
    // equal, so the entry stays in the list and its full change is applied afresh on each tick,
    // while the base remains 0.
    object->AddDrawEffect(early);
    object->Tick(false);
    EXPECT_EQ(object->currentRect().p.x, 30.0f) << "its end is already past: the full change at once";
    for (int i = 0; i < 10; ++i)
        object->Tick(false);
    EXPECT_EQ(object->effectList().size(), 1u) << "the counter never meets the final frame again";
    EXPECT_EQ(object->GetPosition().x, 0.0f);
}

TEST(DrawObjects, EffectListsAreTheObjectsOwn)
{
    DrawEffect shared;
    shared.alpha(0, 10, -100);
    auto a = At(0, 0);
    auto b = At(0, 0);
    a->SetDrawEffect(shared);
    b->SetDrawEffect(shared);
    DrawEffect more;
    more.move(0, 0, 7, 0, 0);
    // Objects a and b were given the same effect; appending to a shared list here would also
    // lengthen b's list and the effect's own.
    a->AddDrawEffect(more);
    EXPECT_EQ(a->effectList().size(), 2u);
    EXPECT_EQ(b->effectList().size(), 1u) << "b is not given a's additions";
    EXPECT_EQ(shared.effects()->size(), 1u) << "nor is the script's effect";
    EXPECT_EQ(b->finalFrame(), 10u);

    // Adding an effect to the object that already has it doubles the
    // object's entries only.
    b->AddDrawEffect(shared);
    EXPECT_EQ(b->effectList().size(), 2u);
    EXPECT_EQ(shared.effects()->size(), 1u);

    // Sorting the object's copy leaves the effect's order alone.
    DrawEffect unsorted;
    unsorted.move(0, 30, 1, 0, 0);
    unsorted.alpha(0, 5, 1);
    auto c = At(0, 0);
    c->SetDrawEffect(unsorted);
    EXPECT_EQ(c->effectList().front()->end(), 5u);
    EXPECT_EQ(unsorted.effects()->front()->end(), 30u);
    // Compares pointers: the sorted copy holds the same entry objects in a different order, so the
    // alpha ending at 5 is first here and last in the effect.
    EXPECT_EQ(c->effectList().front(), unsorted.effects()->back()) << "entries are shared, not copied";
}

TEST(DrawObjects, SetDeleteCountsDownTicks)
{
    struct Case {
        // Zero and negative counts delete at once, with no tick needed; a positive count takes
        // that many ticks.
        int32_t frames;
        int deletedAfterTicks;  // 0: at once
    } const cases[] = {{0, 0}, {-1, 0}, {INT_MIN, 0}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        auto object = At(0, 0);
        object->SetDelete(c.frames);
        int ticks = 0;
        // The cap of 10 ends the loop with a failed comparison, not a hang, if an object is not
        // deleted.
        while (!object->isDeleted() && ticks < 10) {
            object->Tick(false);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.deletedAfterTicks) << "SetDelete(" << c.frames << ")";
    }
    // The countdown runs out once; later ticks leave it at 0.
    auto object = At(0, 0);
    object->SetDelete(1);
    object->Tick(false);
    object->Tick(false);
    EXPECT_EQ(object->deleteCountdown(), 0);
    EXPECT_TRUE(object->isDeleted());
}

TEST(DrawObjects, ScriptColourOperations)
{
    // The text is read like a C integer literal: 0x means hexadecimal, a leading 0 octal, so
    // "0777" is 511 and "08" stops before the 8. Reading ends at the first unusable character. A
    // small negative wraps, -0x10 becoming 0xFFFFFFF0, whereas a magnitude beyond 32 bits gives
    // 0xFFFFFFFF with either sign.
    struct Case {
        const char* text;
        uint32_t colour;
    } const cases[] = {
        {"0xFF336699", 0xFF336699}, {"0XFF336699", 0xFF336699}, {"16777215", 0x00FFFFFF}, {"4278190080", 0xFF000000},
        {"0777", 0777},             {"08", 0},                  {"0x", 0},                {"", 0},
        {"red", 0},                 {"   42", 42},              {"+7", 7},                {"12abc", 12},
        {"-1", 0xFFFFFFFF},         {"-0x10", 0xFFFFFFF0},      {"0x100000000", 0xFFFFFFFF},
        {"99999999999999999999999", 0xFFFFFFFF},                {"-99999999999", 0xFFFFFFFF},
        {"0xffffffff", 0xFFFFFFFF},
    };
    auto object = At(0, 0);
    for (const Case& c : cases) {
        // A non-zero start shows that text without a number really writes 0 and does not leave the
        // old colour standing.
        object->SetColorValue(0x12345678);
        object->SetColor(c.text);
        EXPECT_EQ(object->GetColor(), c.colour) << std::hex << '"' << c.text << '"';
    }
    object->SetColor(nullptr);
    EXPECT_EQ(object->GetColor(), 0u);

    object->SetColorValue(0xFF336699);
    EXPECT_EQ(object->GetAlpha(), 0xFF);
    // Replaces just the top byte; 336699 stays as it was.
    object->SetAlpha(0x40);
    EXPECT_EQ(object->GetColor(), 0x40336699u);
}

TEST(DrawObjects, AnImageDrawsItsSourceTurnedAndMirrored)
{
    RecordingDrawLayer draw;
    RecordingFontLayer font;
    ImageDrawObject image(CADVPoint(30, 40), FakeTexture(0x100), CADVRect(8, 16, 64, 32), 0xC0FFFFFF, true);
    EXPECT_EQ(image.baseRect().Sx, 64.0f);
    EXPECT_EQ(image.baseRect().Sy, 32.0f);
    EXPECT_EQ(image.GetColor(), 0xC0FFFFFFu);
    // A changed source changes what is drawn, not the size.
    image.SetSrcRect().set(0, 0, 10, 10, 2.0f);
    EXPECT_EQ(image.baseRect().Sx, 64.0f);
    image.Tick(false);
    image.Draw(draw, font, image.currentRect(), image.currentColour());
    ASSERT_EQ(draw.calls.size(), 1u);
    const QuadCall& call = draw.calls[0];
    EXPECT_EQ(call.op, "rotated");
    EXPECT_EQ(call.texture, FakeTexture(0x100));
    EXPECT_EQ(call.destination.p.x, 30.0f);
    EXPECT_EQ(call.destination.Sx, 64.0f);
    EXPECT_EQ(call.source.Sx, 20.0f);
    EXPECT_EQ(call.colour, 0xC0FFFFFFu);
    EXPECT_EQ(call.angle, 0.0);
    EXPECT_TRUE(call.flip);
    EXPECT_TRUE(font.log.empty());
}

TEST(DrawObjects, TheRestoreFunctionRunsOnFirstDrawAndAfterAReset)
{
    RecordingDrawLayer draw;
    RecordingFontLayer font;
    ImageDrawObject image(CADVPoint(), nullptr, CADVRect(0, 0, 4, 4), 0xFFFFFFFF, false);
    image.Draw(draw, font, image.currentRect(), 0);
    image.restoreDevice();  // nothing set: nothing to run
    int runs = 0;
    image.SetRestoreFunction([&] { ++runs; });
    // Setting a function only marks it as pending; the first draw runs it and the later ones do
    // not.
    EXPECT_FALSE(image.restoreDone());
    for (int frame = 0; frame < 3; ++frame)
        image.Draw(draw, font, image.currentRect(), 0);
    EXPECT_EQ(runs, 1);
    // Runs the function at once and leaves it done, so the next draw does not repeat it.
    image.restoreDevice();
    EXPECT_EQ(runs, 2);
    image.Draw(draw, font, image.currentRect(), 0);
    EXPECT_EQ(runs, 2);
    // A new function is pending again even though the old one was done: 2 + 10 = 12.
    image.SetRestoreFunction([&] { runs += 10; });
    image.Draw(draw, font, image.currentRect(), 0);
    EXPECT_EQ(runs, 12);
}

TEST(DrawObjects, TextObjectsHoldOneCharacter)
{
    struct Case {
        const char* bytes;
        int32_t count;
        std::string glyph;
    } const cases[] = {
        {"A", 1, "A"}, {"AB", 1, "A"}, {"\x82\xA0", 2, "\x82\xA0"}, {"\x82\xA0\x82\xA2", 4, "\x82\xA0"},
        {"\x82\xA0", 0, "\x82\xA0"}, {"a", 2, "a"}, {"", 2, ""}, {nullptr, 2, ""},
    };
    // The glyph is the first whole character whatever the count says: 0 still yields both bytes of
    // 82 A0, and 2 on "a" stops at the terminator. Null and empty text give an empty glyph.
    for (const Case& c : cases) {
        TextDrawObject text(CADVPoint(1, 2), c.bytes, c.count);
        EXPECT_EQ(std::string(text.glyph().c_str()), c.glyph) << c.count;
    }
    RecordingDrawLayer draw;
    RecordingFontLayer font;
    TextDrawObject glyph(CADVPoint(12.75f, 30), "\x82\xA0", 2);
    glyph.SetColorValue(0x80FF0000);
    glyph.Tick(false);
    glyph.Draw(draw, font, glyph.currentRect(), glyph.currentColour());
    // The x of 12.75 reaches the font layer as 12, the fraction cut off.
    EXPECT_EQ(font.log, (std::vector<std::string>{"char \x82\xA0 12 30 80FF0000"}));

    TextChangeObject change(18, 0x8000, 0xFFFF0000);
    // The object sets font state and draws no quad; it uses the colour from its constructor and
    // ignores the 0 passed here.
    change.Draw(draw, font, change.currentRect(), 0);
    EXPECT_EQ(font.log.at(1), "color FFFF0000") << "the colour first";
    EXPECT_EQ(font.log.at(2), "select 18 8000");
    EXPECT_TRUE(draw.calls.empty());
}

TEST(DrawObjects, AStringDrivesItsGlyphs)
{
    StringDrawObject line(CADVPoint(100, 200));
    const char* const glyphs[] = {"a", "b", "c"};
    // The font change sits at index 0, so a, b and c are glyphs 1, 2 and 3. It has to come first
    // to be in force when the characters are drawn.
    line.addGlyph(ADV_make_shared<TextChangeObject>(26, 0, 0xFFFFFFFF));
    for (int i = 0; i < 3; ++i)
        line.addGlyph(
            ADV_make_shared<TextDrawObject>(CADVPoint(100.0f + 13 * i, i < 2 ? 200.0f : 229.0f), glyphs[i], 1));
    line.addGlyph(nullptr);
    ASSERT_EQ(line.glyphs().size(), 4u);

    // A move reaches every glyph, those of later lines too.
    line.SetPosition(CADVPoint(110, 190));
    EXPECT_EQ(line.GetPosition().x, 110.0f);
    // The string moved by (+10, -10), and c follows by the same offset from (126, 229) to (136,
    // 219), keeping its place on the second line.
    EXPECT_EQ(line.glyphs()[3]->GetPosition().x, 136.0f);
    EXPECT_EQ(line.glyphs()[3]->GetPosition().y, 219.0f);

    // Effects go to the glyphs and run on the string's frame counter.
    line.SetColorValue(0xFF00FF00);
    DrawEffect fade;
    fade.alpha(2, 0, -255);
    line.SetDrawEffect(fade);
    // The string keeps no entries itself; each glyph holds them.
    EXPECT_TRUE(line.effectList().empty());
    EXPECT_EQ(line.glyphs()[1]->effectList().size(), 1u);
    RecordingDrawLayer draw;
    RecordingFontLayer font;
    for (int tick = 0; tick < 3; ++tick) {
        line.Tick(false);
        font.log.clear();
        line.Draw(draw, font, line.currentRect(), line.currentColour());
        // At frame 2 the colour is 0x0000FF00, logged without leading zeros as "FF00". Transparent
        // characters are still sent to the font layer.
        const std::string alpha = tick < 2 ? "FF00FF00" : "FF00";
        EXPECT_EQ(font.log, (std::vector<std::string>{"color FFFFFFFF", "select 26 0", "char a 110 190 " + alpha,
                                                      "char b 123 190 " + alpha, "char c 136 219 " + alpha}))
            << "tick " << tick;
    }
    EXPECT_EQ(line.glyphs()[1]->frameCounter(), 0u) << "a glyph's own counter never moves";

    // Setting new effects restarts the string's time base.
    DrawEffect later;
    // Glyph b rests at 123 and this move takes effect at frame 1. Had the counter run on from 3,
    // the first tick would already show 128.
    later.move(1, 0, 5, 0, 0);
    line.SetDrawEffect(later);
    line.Tick(false);
    EXPECT_EQ(line.glyphs()[2]->currentRect().p.x, 123.0f);
    line.Tick(false);
    EXPECT_EQ(line.glyphs()[2]->currentRect().p.x, 128.0f);
    line.ClearEffect();
    line.Tick(false);
    // The move had reached its end, yet b returns to 123: a glyph driven by a string does not fold
    // finished effects into its base, unlike an object ticked on its own.
    EXPECT_EQ(line.glyphs()[2]->currentRect().p.x, 123.0f);
}
