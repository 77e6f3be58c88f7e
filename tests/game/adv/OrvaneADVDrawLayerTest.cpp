// The full-screen talk window's objects: what loads, where each object
// goes and at which priority, backgrounds stacking, characters appearing
// and greying, name plates, the message, the log pages, the field caption,
// the choice colours and the scene-end reset.
#include "tests/game/adv/OrvaneTalkFixture.h"

#include "game/adv/ImageDrawObject.h"
#include "game/adv/NullDrawObject.h"
#include "game/adv/StringDrawObject.h"
#include "game/adv/TextChangeObject.h"

#include <algorithm>

namespace {

using Layer = OrvaneADVDrawLayer;

// Test fixture and tests for the talk window's draw layer. Each test drives it through layer,
// whose calls also keep the cast, the log and the settings, or straight through Draw(), then reads
// back what landed in Container(): position, priority, colour and source rectangle. GetPosition
// and GetColor give an object's resting values, while currentRect and currentColour include
// running effects, which advance only when the container is updated. So checks made straight after
// a call see the layout, and checks of fades or delayed removal need Ticks first.
class OrvaneDrawTest : public OrvaneTalkTest {
protected:
    // Standard output is captured round the two registrations, so a message printed while
    // registering fails the setup. Both characters share one folder and differ only in id and
    // name; the name's length matters later, where it decides how the plate text is centred.
    void SetUp() override
    {
        OrvaneTalkTest::SetUp();
        MakeLayer();
        testing::internal::CaptureStdout();
        layer->regChara("a", "chara/o", "Ann");
        layer->regChara("b", "chara/o", "Bo");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }

    // Gives null for an object of another class, so callers check the result before reading it
    // wherever the class is itself in question.
    std::shared_ptr<ImageDrawObject> Image(const std::shared_ptr<IDrawObject>& object)
    {
        return std::dynamic_pointer_cast<ImageDrawObject>(object);
    }

    // Updates the container directly instead of calling layer->frame(), so only drawn objects
    // advance and no script runs in between.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            Container().update(false);
    }

    // Collects the live objects at one priority in the container's own order, which the tests read
    // as drawing order: a later one lies on top. Objects marked deleted may still sit in the
    // container until an update, so they are left out here.
    std::vector<std::shared_ptr<IDrawObject>> At(int32_t priority)
    {
        std::vector<std::shared_ptr<IDrawObject>> out;
        for (const auto& [p, object] : Container().entries())
            if (p == priority && !object->isDeleted())
                out.push_back(object);
        return out;
    }
};

TEST_F(OrvaneDrawTest, LoadsTheSheetsAndBackgroundsAndBuildsTheWindowOutsideTheContainer)
{
    // The two sheets come first, so background n is load n + 2. Index 26 is therefore background
    // 24, the last one, and 25 is the first number outside the table.
    const auto& loads = layer->textures().loads;
    ASSERT_GE(loads.size(), 27u);
    EXPECT_EQ(loads[0], "talk/talksystem.png");
    EXPECT_EQ(loads[1], "talk/backlog.png");
    EXPECT_EQ(loads[2], "talk/bg/bg_machihazure.png");
    EXPECT_EQ(loads[25], "talk/bg/bg_black.png");
    EXPECT_EQ(loads[26], "talk/bg/bg_white.png");
    EXPECT_EQ(Draw().positionCount(), 3);
    // The window parts exist after setup but are not drawn until restoreWindow adds them.
    EXPECT_EQ(Container().size(), 0u);

    Draw().restoreWindow();
    // Each row holds the position on screen, then the source corner and size on the system sheet,
    // then the priority.
    const struct {
        Layer::WindowPart part;
        float x, y, sx, sy, w, h;
        int32_t priority;
    } table[] = {
        {Layer::kMessageWindow, 128, 507, 282, 0, 1026, 213, 3},
        {Layer::kLeftFrame, 0, 0, 0, 0, 141, 720, 3},
        {Layer::kRightFrame, 1140, 0, 141, 0, 141, 720, 3},
        {Layer::kCornerPiece, 1114, 521, 1309, 52, 166, 94, 2},
        {Layer::kCaptionBar, 0, 12, 1309, 0, 321, 51, 2},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.part);
        auto image = Image(Draw().windowPart(row.part));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->texture(), Draw().systemSheet());
        EXPECT_EQ(image->GetPosition().x, row.x);
        EXPECT_EQ(image->GetPosition().y, row.y);
        // Called without arguments, SetSrcRect is used here only to read the current source
        // rectangle.
        const CADVRect& s = image->SetSrcRect();
        EXPECT_EQ(std::vector<float>({s.p.x, s.p.y, s.Sx, s.Sy}), std::vector<float>({row.sx, row.sy, row.w, row.h}));
        EXPECT_EQ(image->GetColor(), 0xFFFFFFFFu);
        EXPECT_EQ(PriorityOf(image), row.priority);
    }
    Draw().restoreWindow();  // moves, never adds twice
    EXPECT_EQ(Container().size(), 5u);
}

TEST_F(OrvaneDrawTest, BackgroundsStackAndNumbersOutsideTheTableAreIgnored)
{
    // Two valid backgrounds are drawn one after the other, and the first stays. The loop then
    // tries the number just past the end, a negative one and a far larger one.
    Draw().drawBG(3);
    Draw().drawBG(5);
    for (int32_t n : {25, -1, 1000})
        Draw().drawBG(n);
    const auto backgrounds = At(Layer::kBackgroundPriority);
    ASSERT_EQ(backgrounds.size(), 2u);
    EXPECT_EQ(Image(backgrounds[0])->texture(), Draw().background(3));
    EXPECT_EQ(Image(backgrounds[1])->texture(), Draw().background(5));  // drawn later: on top
    // A background 1024 wide is centred on a 1280 screen: (1280 - 1024) / 2 = 128.
    EXPECT_EQ(backgrounds[1]->GetPosition().x, 128.0f);
    EXPECT_EQ(Image(backgrounds[1])->SetSrcRect().Sx, 1024.0f);
    EXPECT_EQ(Image(backgrounds[1])->SetSrcRect().Sy, 512.0f);
    // Counting the whole container shows that the ignored numbers left nothing at another priority
    // either.
    EXPECT_EQ(Container().size(), 2u);
}

TEST_F(OrvaneDrawTest, TheInactiveCharacterIsGreyedBehindTheActiveOne)
{
    // Making b active is what demotes a: no call here asks for a to be greyed.
    layer->active("a", 0, 0);
    layer->active("b", 3, 1);
    auto a = Draw().picture(0);
    auto b = Draw().picture(3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(PriorityOf(a), Layer::kInactivePriority);
    EXPECT_EQ(a->GetColor(), 0xFFAAAAAAu);
    EXPECT_EQ(PriorityOf(b), Layer::kActivePriority);
    EXPECT_EQ(b->GetColor(), 0xFFFFFFFFu);
    // Position 3 stands on x 988, placed from the right-hand centre line.
    EXPECT_EQ(b->GetPosition().x, 988.0f - 70.0f);
    EXPECT_EQ(b->GetPosition().y, 508.0f - 200.0f);

    // The speaker's name plate, centred on its position.
    const auto& [plate, name] = Draw().namePlate();
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(name, nullptr);
    // The plate is centred on the same x as the character: 988 - 100 = 888 for a plate 200 wide.
    EXPECT_EQ(plate->GetPosition().x, 888.0f);
    EXPECT_EQ(plate->GetPosition().y, 489.0f);
    // "Bo" is two 13-pixel characters: 26 wide, so 13 left of the centre.
    EXPECT_EQ(name->GetPosition().x, 975.0f);
    EXPECT_EQ(name->GetPosition().y, 479.0f);
    const auto plates = At(Layer::kPlatePriority);
    ASSERT_EQ(plates.size(), 2u);
    EXPECT_EQ(plates[0], plate);  // the name lies on the plate
    EXPECT_EQ(plates[1], name);

    // Back to the first speaker: only one plate at a time.
    layer->active("a", 0, 0);
    // These are the pointers fetched at the start, so a change of speaker moves the existing
    // pictures between priorities and recolours them instead of making new ones.
    EXPECT_EQ(PriorityOf(a), Layer::kActivePriority);
    EXPECT_EQ(PriorityOf(b), Layer::kInactivePriority);
    EXPECT_EQ(b->GetColor(), 0xFFAAAAAAu);
    Ticks(1);
    EXPECT_EQ(At(Layer::kPlatePriority).size(), 2u);
    // Position 0 has its centre at x 248, so the plate starts at 248 - 100 = 148.
    EXPECT_EQ(Draw().namePlate().first->GetPosition().x, 148.0f);

    // Deleting b also clears the plate, although a is the speaker by now. The test's own pointer
    // keeps the picture alive, so its deleted mark can still be read.
    layer->deleteChara("b");
    EXPECT_EQ(Draw().picture(3), nullptr);
    EXPECT_TRUE(b->isDeleted());
    EXPECT_EQ(Draw().namePlate().first, nullptr);
}

TEST_F(OrvaneDrawTest, CharactersFadeInSlidingInwardsFromTheirSide)
{
    layer->active("a", 0, 0);
    layer->inactive("b", 3, 0);
    auto a = Draw().picture(0);
    auto b = Draw().picture(3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(PriorityOf(b), Layer::kInactivePriority);
    // The resting places are noted before any update; the slide shows up only in currentRect, as
    // an offset of at most 20 pixels that shrinks to nothing.
    const float ax = a->GetPosition().x, bx = b->GetPosition().x;
    Ticks(1);
    EXPECT_LT(a->currentRect().p.x, ax);  // from the left
    EXPECT_GT(b->currentRect().p.x, bx);  // from the right
    EXPECT_GE(a->currentRect().p.x, ax - 20);
    EXPECT_LE(b->currentRect().p.x, bx + 20);
    EXPECT_LT(a->currentColour() >> 24, 255u);
    // After 13 updates in all both have arrived. The fade changes the alpha only on the way: b
    // ends opaque but still grey.
    Ticks(12);
    EXPECT_EQ(a->currentRect().p.x, ax);
    EXPECT_EQ(b->currentRect().p.x, bx);
    EXPECT_EQ(a->currentColour(), 0xFFFFFFFFu);
    EXPECT_EQ(b->currentColour(), 0xFFAAAAAAu);
}

TEST_F(OrvaneDrawTest, ScriptsGetANullObjectWhileFastForwarding)
{
    // Each probe() adds one entry to layer->probes. The script stops at the first message, so one
    // probe is recorded before fast forward and two after it.
    Script("talk/ff.lua",
           "g_ADVObject:active('a', 1, 0)\n"
           "probe()\n"
           "g_ADVObject:messageNoName('one', nil)\n"
           "probe()\n"
           "probe()\n"
           "g_ADVObject:messageNoName('two', nil)\n");
    layer->requestScript("talk/ff.lua");
    layer->frame();
    ASSERT_EQ(layer->probes.size(), 1u);
    auto picture = layer->probes[0];
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture, Draw().picture(1));
    // Position numbers without a place in the layer give a plain null, unlike the null object a
    // script gets during fast forward.
    EXPECT_EQ(Draw().getCharaDrawObject(7), nullptr);
    EXPECT_EQ(Draw().getCharaDrawObject(-1), nullptr);
    // One fast-forward frame carries the script through both messages to its end, so both
    // remaining probes run within it.
    layer->frame({ADV_KEY_FAST_FORWARD});
    EXPECT_TRUE(layer->isFinished());
    ASSERT_EQ(layer->probes.size(), 3u);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_NE(std::dynamic_pointer_cast<NullDrawObject>(layer->probes[i]), nullptr) << i;
        EXPECT_NE(layer->probes[i], picture);
    }
    EXPECT_NE(layer->probes[1], layer->probes[2]);  // a fresh one each time
}

TEST_F(OrvaneDrawTest, TheMessageReplacesTheLastAndTypesInTheWindow)
{
    Draw().showMessage(0, "abc", 0, 0);
    auto first = Draw().currentMessage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPosition().x, 211.0f);
    EXPECT_EQ(first->GetPosition().y, 557.0f - 13.0f);
    EXPECT_EQ(PriorityOf(first), Layer::kMessagePriority);
    EXPECT_GT(Draw().isTyping(), 0);
    // The last argument is the end wait in frames, counted in remainingFrames on top of any typing
    // time.
    Draw().showMessage(2, "de", 0, 500);
    EXPECT_TRUE(first->isDeleted());
    EXPECT_GE(Draw().currentMessage()->remainingFrames(), 500);
    // Within the end wait a typed message no longer counts, unless in auto mode.
    for (bool autoMode : {false, true}) {
        layer->settings().autoMode = autoMode;
        Draw().showMessage(0, "de", 0, 500);
        // 441 ticks leave 59 of the 500 frames, just inside the last 60. Normally isTyping then
        // reports 0, so the player can go on; in auto mode it still reports the 59, so the wait
        // runs to its end.
        for (int i = 0; i < 500 - 60 + 1; ++i)
            Draw().currentMessage()->Tick(false);
        EXPECT_EQ(Draw().isTyping(), autoMode ? 59 : 0);
    }
}

TEST_F(OrvaneDrawTest, HidingTheWindowLayersHidesPrioritiesZeroToTwo)
{
    // Hiding only marks priorities in the container; the objects stay in it. The corner piece and
    // caption bar at 2 are covered, the message window and side frames at 3 are not.
    Draw().hideWindowLayers();
    EXPECT_EQ(Container().hiddenPriorities, (std::unordered_set<int32_t>{0, 1, 2}));
    Draw().showWindowLayers();
    EXPECT_TRUE(Container().hiddenPriorities.empty());
}

TEST_F(OrvaneDrawTest, FaceLogFlagAndChoiceColours)
{
    // The flag turns on at face 2: negative numbers, 0 and 1 all give 0.
    for (const auto& [face, flag] : {std::pair{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {100, 1}})
        EXPECT_EQ(Draw().faceLogFlag(face), flag) << face;
    // No entries: nothing to colour, nothing breaks.
    Draw().highlightChoice(0);
    Draw().unhighlightChoice(-1);
    auto one = ADV_make_shared<NullDrawObject>();
    auto two = ADV_make_shared<NullDrawObject>();
    // An entry is a pair of objects that are coloured together.
    Draw().choiceEntries().push_back({one, two});
    Draw().unhighlightChoice(0);
    EXPECT_EQ(one->GetColor(), 0xC8AAAAAAu);
    EXPECT_EQ(two->GetColor(), 0xC8AAAAAAu);
    // With a single entry, index 1 is out of range and must leave the colours as they were.
    Draw().highlightChoice(1);
    EXPECT_EQ(one->GetColor(), 0xC8AAAAAAu);
    Draw().highlightChoice(0);
    EXPECT_EQ(two->GetColor(), 0xFFFFFFFFu);
}

TEST_F(OrvaneDrawTest, LogPagesShowThreeEntriesAndScrollingStopsAtTheOldest)
{
    // Each new entry goes in front, so adding t5 first and t0 last makes an entry's index match
    // its text. Odd entries have no name, which gives the page both kinds of layout.
    for (int i = 5; i >= 0; --i)  // newest first: entry 0 is "t0"
        layer->addLogEntry({i % 2 ? "" : "n" + std::to_string(i), "", "t" + std::to_string(i), 0, 0, -1});
    Draw().openLog();
    ASSERT_NE(Draw().logBackground(), nullptr);
    EXPECT_EQ(PriorityOf(Draw().logBackground()), Layer::kLogBackgroundPriority);
    Draw().showLogPage();
    EXPECT_EQ(At(Layer::kLogBoxPriority).size(), 3u);
    // Six entries at three to a page leave 6 - 3 = 3 as the furthest scroll, so the last seven of
    // these ten calls change nothing.
    for (int i = 0; i < 10; ++i)
        Draw().scrollLog(false);
    EXPECT_EQ(Draw().logScroll(), 3);
    EXPECT_EQ(Draw().logTop(), 3);
    // Scrolling only moves the index; the page is built again here, and its objects replace those
    // of the earlier page.
    Draw().showLogPage();
    // Entries 3 (no name), 4 and 5: the top index lowest on the screen.
    const auto texts = At(Layer::kLogTextPriority);
    // Entries 3 and 5 give one text each and entry 4 gives a name and a text: 1 + 2 + 1 = 4.
    ASSERT_EQ(texts.size(), 4u);
    const struct {
        float y;
        uint32_t colour;
    } expected[] = {
        {493, 0xFF000000},             // entry 3: a text without a name
        {453 - 157 - 40, 0xFF000000},  // entry 4's name
        {493 - 157 - 40, 0xFF000000},  // and text
        {493 - 314 - 60, 0xFFFF0000},  // entry 5, the oldest, in red
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i]->GetPosition().y, expected[i].y);
        EXPECT_EQ(texts[i]->GetColor(), expected[i].colour);
    }
    const auto boxes = At(Layer::kLogBoxPriority);
    ASSERT_EQ(boxes.size(), 3u);
    // Box and text move up together: entry 5 lies 374 above entry 3, from 490 to 116 for the box
    // and from 493 to 119 for the text.
    EXPECT_EQ(boxes[0]->GetPosition().y, 453.0f + 37.0f);
    EXPECT_EQ(boxes[2]->GetPosition().y, 79.0f + 37.0f);
    EXPECT_EQ(boxes[2]->GetPosition().x, 212.0f);

    for (int i = 0; i < 10; ++i)
        Draw().scrollLog(true);
    EXPECT_EQ(Draw().logScroll(), 0);
    Draw().showLogPage();
    // Entry 0 has a name, so the first object at this priority is that name; the colour covers it
    // as well as the text.
    EXPECT_EQ(At(Layer::kLogTextPriority)[0]->GetColor(), 0xFF0000FFu);  // the newest in blue

    Draw().closeLog();
    EXPECT_TRUE(At(Layer::kLogTextPriority).empty());
    EXPECT_TRUE(At(Layer::kLogBoxPriority).empty());
    EXPECT_EQ(Draw().logBackground(), nullptr);
}

TEST_F(OrvaneDrawTest, ASingleLogEntryIsBlueAndAnEmptyLogShowsNothing)
{
    Draw().openLog();
    Draw().showLogPage();
    EXPECT_TRUE(At(Layer::kLogTextPriority).empty());
    // With fewer entries than a page holds the scroll stays at 0 and does not go negative.
    Draw().scrollLog(false);
    EXPECT_EQ(Draw().logScroll(), 0);
    layer->addLogEntry({"n", "", "t", 0, 0, -1});
    Draw().showLogPage();
    const auto texts = At(Layer::kLogTextPriority);
    ASSERT_EQ(texts.size(), 2u);
    // A lone entry is both the newest and the oldest; blue wins over red.
    EXPECT_EQ(texts[0]->GetColor(), 0xFF0000FFu);
}

// The caption's first character: a string keeps its effects on its glyphs.
std::shared_ptr<IDrawObject> FirstCharacter(const std::shared_ptr<IDrawObject>& caption)
{
    auto string = std::dynamic_pointer_cast<StringDrawObject>(caption);
    if (!string)
        return nullptr;
    // The glyph list can also hold text-change objects, which are not visible characters, so the
    // first glyph of another kind is taken.
    for (const auto& glyph : string->glyphs())
        if (!dynamic_cast<TextChangeObject*>(glyph.get()))
            return glyph;
    return nullptr;
}

TEST_F(OrvaneDrawTest, TheFieldCaptionFadesInCrossFadesAndFadesOut)
{
    layer->setFieldName("One");
    auto first = Draw().fieldCaption();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPosition().x, 20.0f);
    EXPECT_EQ(first->GetPosition().y, 11.0f);
    EXPECT_EQ(PriorityOf(first), Layer::kPlatePriority);
    auto o = FirstCharacter(first);
    ASSERT_NE(o, nullptr);
    const float x = o->GetPosition().x;
    EXPECT_EQ(x, 20.0f);
    Ticks(1);
    EXPECT_LT(o->currentRect().p.x, x);  // sliding in from the left
    EXPECT_LT(o->currentColour() >> 24, 255u);
    Ticks(8);
    EXPECT_EQ(o->currentRect().p.x, x);
    EXPECT_EQ(o->currentColour() >> 24, 255u);

    layer->setFieldName("Two");
    auto second = Draw().fieldCaption();
    ASSERT_NE(second, first);
    // The old caption is no longer the current one but stays in the container for its countdown,
    // so both are on screen during the cross-fade.
    EXPECT_EQ(first->deleteCountdown(), 4);
    auto t = FirstCharacter(second);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->effectList().size(), 6u);
    Ticks(2);
    EXPECT_LT(t->currentColour() >> 24, 255u);  // still fading in
    // Five updates since the change, one more than the countdown of 4, so the old caption is gone.
    Ticks(3);
    EXPECT_FALSE(Container().contains(first.get()));
    Ticks(10);
    // A caption that replaces another rests at 20 - 3 = 17, while one shown on its own rests at
    // 20.
    EXPECT_EQ(t->currentRect().p.x, x - 3);  // settles 3 pixels left
    EXPECT_EQ(t->currentColour() >> 24, 255u);

    // A null name clears fieldCaption at once, but the object itself still fades out over its
    // countdown.
    layer->setFieldName(nullptr);
    EXPECT_EQ(Draw().fieldCaption(), nullptr);
    EXPECT_EQ(second->deleteCountdown(), 4);
    Ticks(5);
    EXPECT_FALSE(Container().contains(second.get()));
    layer->setFieldName(nullptr);  // nothing shown: nothing to do
    EXPECT_EQ(Container().size(), 0u);
}

TEST_F(OrvaneDrawTest, TheSceneEndResetLeavesFreshWindowObjectsOutsideTheContainer)
{
    Draw().restoreWindow();
    // Holding the old part keeps its address in use, so the inequality after the reset proves that
    // a new object was made.
    auto oldWindow = Draw().windowPart(Layer::kMessageWindow);
    // One object of each kind is put up first, so the reset has something to clear in every field
    // checked below.
    layer->active("a", 0, 0);
    Draw().drawBG(1);
    Draw().showMessage(0, "x", 0, 0);
    Draw().openLog();
    layer->setFieldName("F");
    Draw().hideWindowLayers();
    Draw().choiceEntries().push_back({ADV_make_shared<NullDrawObject>(), nullptr});
    Draw().scrollLog(false);
    auto outside = ADV_make_shared<NullDrawObject>();
    // Priority 12 is the first above the range that the reset clears.
    Container().add(12, outside);

    Draw().reset();
    EXPECT_EQ(Container().size(), 1u);  // only what lies outside -12 to 11
    EXPECT_TRUE(Container().contains(outside.get()));
    EXPECT_TRUE(Container().hiddenPriorities.empty());
    EXPECT_EQ(Draw().picture(0), nullptr);
    EXPECT_EQ(Draw().currentMessage(), nullptr);
    EXPECT_EQ(Draw().fieldCaption(), nullptr);
    EXPECT_EQ(Draw().logBackground(), nullptr);
    EXPECT_EQ(Draw().namePlate().first, nullptr);
    EXPECT_TRUE(Draw().choiceEntries().empty());
    EXPECT_EQ(Draw().logTop(), 0);
    ASSERT_NE(Draw().windowPart(Layer::kMessageWindow), nullptr);
    EXPECT_NE(Draw().windowPart(Layer::kMessageWindow), oldWindow);
    // The new window parts wait outside the container, as after setup, until restoreWindow is
    // called again.
    EXPECT_FALSE(Container().contains(Draw().windowPart(Layer::kMessageWindow).get()));
}

}  // namespace
