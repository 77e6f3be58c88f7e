// The talk layer's frame: when the script may go on, typing, waits, skip,
// fast-forward, choices, the log and the scene end.
#include "tests/game/adv/TalkLayerFixture.h"

namespace {

// Two messages with nothing between them. The script stops after each, so "two" is shown only once
// something passes "one", and the script ends only once "two" is passed as well.
const std::string kTwoLines = "g_ADVObject:messageNoName('one', nil)\ng_ADVObject:messageNoName('two', nil)\n";

TEST_F(TalkLayerTest, DecideCompletesTypingFirstThenGoesOn)
{
    Script("talk/a.lua", kTwoLines);
    MakeLayer();
    Start("talk/a.lua");
    EXPECT_EQ(Calls("showMessage"), std::vector<std::string>{"showMessage 0 one 0 0"});

    // The test sets the typing state by hand. While it is 1, a decide press must not resume the
    // script, so the recorded calls still hold one showMessage after it.
    layer->drawLayer->typing = 1;
    Frames(1, {ADV_KEY_DECIDE});  // only completes the typing message
    // A frame without keys lets decide go up. Without it the next decide frame would count as the
    // same press and pass nothing.
    Frames(1);
    EXPECT_EQ(Calls("showMessage").size(), 1u);
    EXPECT_FALSE(layer->settings().autoMode);

    layer->drawLayer->typing = 0;
    Frames(1, {ADV_KEY_DECIDE});
    EXPECT_EQ(Calls("showMessage").back(), "showMessage 0 two 0 0");
    Frames(1, {ADV_KEY_DECIDE});  // still held: no new press
    EXPECT_FALSE(layer->isFinished());
    // The release is needed before the last press, which passes "two" and runs the script off its
    // end.
    Frames(1);
    Frames(1, {ADV_KEY_DECIDE});
    EXPECT_TRUE(layer->isFinished());
}

// The wait counts 100, 99, then drops to 0 once skip counts as held. Ending the wait and resuming
// the script are separate steps: the message appears only in a later frame in which nothing types.
TEST_F(TalkLayerTest, HeldSkipEndsAWaitAndResumesWhenNothingTypes)
{
    Script("talk/a.lua", "g_ADVObject:wait(100)\ng_ADVObject:messageNoName('after', nil)\n");
    MakeLayer();
    Start("talk/a.lua");
    EXPECT_EQ(layer->waitCounter(), 100);
    Frames(1, {ADV_KEY_SKIP});  // pressed, not yet held
    EXPECT_EQ(layer->waitCounter(), 99);
    Frames(1, {ADV_KEY_SKIP});  // held: the wait ends on this frame
    EXPECT_EQ(layer->waitCounter(), 0);
    EXPECT_TRUE(Calls("showMessage").empty());
    // The wait is already 0 here, so typing is the one thing that can still hold the script back.
    layer->drawLayer->typing = 1;
    Frames(1);
    EXPECT_TRUE(Calls("showMessage").empty());
    layer->drawLayer->typing = 0;
    Frames(1);
    EXPECT_EQ(Calls("showMessage"), std::vector<std::string>{"showMessage 0 after 0 0"});
}

TEST_F(TalkLayerTest, WaitRunsOutByItself)
{
    Script("talk/a.lua", "g_ADVObject:wait(3)\ng_ADVObject:messageNoName('after', nil)\n");
    MakeLayer();
    Start("talk/a.lua");
    // Three frames take the counter from 3 to 0 without resuming; the script goes on in the
    // fourth. A wait of n frames therefore shows its next message on frame n + 1.
    Frames(3);
    EXPECT_TRUE(Calls("showMessage").empty());
    Frames(1);
    EXPECT_EQ(Calls("showMessage").size(), 1u);
}

// With no script started the layer already counts as finished, and the key must neither call the
// draw layer nor change that.
TEST_F(TalkLayerTest, FastForwardWithoutScriptDoesNothing)
{
    MakeLayer();
    Frames(1, {ADV_KEY_FAST_FORWARD});
    EXPECT_TRUE(layer->log.empty());
    EXPECT_TRUE(layer->isFinished());
}

TEST_F(TalkLayerTest, FastForwardRunsTheRestWithinTheFrame)
{
    Script("talk/a.lua",
           "g_ADVObject:messageNoName('one', nil)\n"
           "g_ADVObject:changeBGM(3)\n"
           "g_ADVObject:wait(500)\n"
           "g_ADVObject:setSelectMessage({'a', 'b'})\n"
           "picked = g_ADVObject:getSelectResult()\n"
           "image = g_ADVObject:drawImage(5, 'x.png', CADVPoint(), CADVRect(), false)\n"
           "image:SetDelete(0)\n"
           "g_ADVObject:messageNoName('two', nil)\n"
           "g_ADVObject:changeBGM(9)\n");
    MakeLayer();
    Start("talk/a.lua");
    // Drops what the start recorded, message "one" included, so the checks below see only what the
    // fast-forward itself did.
    layer->log.clear();
    Frames(1, {ADV_KEY_FAST_FORWARD});
    EXPECT_TRUE(layer->isFinished());
    EXPECT_TRUE(Calls("showMessage").empty());
    EXPECT_TRUE(Calls("showChoices").empty());
    // Track 3 is requested on the way but never played: only the last request is issued, once the
    // script has ended. Reaching it also proves that the wait, the choice and the calls on the
    // image did not stop the script.
    EXPECT_EQ(Calls("bgm"), std::vector<std::string>{"bgm 9"});
    EXPECT_EQ(layer->log.back(), "bgm 9");  // after the fast-forward
    EXPECT_TRUE(layer->textures->loads.empty());
}

// While fast-forwarding, the choice never yields 1, so the loop would ask forever. The limit on
// resumes turns that into a printed error and a finished layer without a coroutine, instead of a
// hang.
TEST_F(TalkLayerTest, FastForwardStopsAScriptWaitingForAnotherChoice)
{
    Script("talk/a.lua",
           "g_ADVObject:messageNoName('pick', nil)\n"
           "repeat\n"
           "  g_ADVObject:setSelectMessage({'a', 'b'})\n"
           "until g_ADVObject:getSelectResult() == 1\n");
    MakeLayer();
    Start("talk/a.lua");
    std::string printed = Frames(1, {ADV_KEY_FAST_FORWARD});
    EXPECT_EQ(printed, "ERROR: talk/a.lua did not end within 100000 resumes of the fast-forward\n");
    EXPECT_TRUE(layer->isFinished());
    EXPECT_FALSE(layer->hasCoroutine());
}

TEST_F(TalkLayerTest, ChoiceCursorWrapsAndDecides)
{
    Script("talk/a.lua",
           "g_ADVObject:setSelectMessage({'a', 'b', 'c'})\n"
           "g_ADVObject:messageNoName(tostring(g_ADVObject:getSelectResult()), nil)\n");
    MakeLayer();
    Start("talk/a.lua");
    EXPECT_EQ(layer->inputState(), ADV_INPUT_CHOICE);
    EXPECT_EQ(Calls("showChoices"), std::vector<std::string>{"showChoices a b c"});
    Frames(1, {ADV_KEY_DECIDE});  // no selection: nothing
    EXPECT_TRUE(Calls("showMessage").empty());
    Frames(1);
    Frames(1, {ADV_KEY_UP});
    // No line is selected at first, so up goes to the last of the three, index 2. Down from there
    // wraps to index 0.
    EXPECT_EQ(layer->selection(), 2);
    Frames(1);
    Frames(1, {ADV_KEY_DOWN});
    EXPECT_EQ(layer->selection(), 0);
    EXPECT_EQ(Calls("highlightChoice"), (std::vector<std::string>{"highlightChoice 2", "highlightChoice 0"}));
    EXPECT_EQ(Calls("unhighlightChoice"), std::vector<std::string>{"unhighlightChoice 2"});
    Frames(1);
    Frames(1, {ADV_KEY_DECIDE});
    // Two cursor moves and the final decide make one sound each; the earlier decide without a
    // selection made none.
    EXPECT_EQ(Calls("se"), (std::vector<std::string>{"se 0", "se 0", "se 0"}));
    // The second field is the message text, here the printed choice result: lines count from 0, so
    // 'a' gives 0.
    EXPECT_EQ(Calls("showMessage"), std::vector<std::string>{"showMessage 0 0 0 0"});
}

TEST_F(TalkLayerTest, SingleChoiceLineKeepsItsSelection)
{
    MakeLayer();
    layer->setSelectMessage({"only"});
    layer->moveSelection(true);
    layer->moveSelection(true);
    layer->moveSelection(false);
    EXPECT_EQ(layer->selection(), 0);
    EXPECT_EQ(Calls("highlightChoice"), std::vector<std::string>{"highlightChoice 0"});
    EXPECT_TRUE(Calls("unhighlightChoice").empty());
}

TEST_F(TalkLayerTest, ChoiceTables)
{
    struct Case {
        const char* name;
        const char* table;
        const char* shown;  // null: no choice opens
        bool error;
    };
    const Case cases[] = {
        {"strings", "{'x', 'y'}", "showChoices x y", false},
        {"numbers", "{1, 2.5}", "showChoices 1 2.5", false},
        {"empty", "{}", nullptr, false},
        {"not a table", "'x'", nullptr, false},
        {"nested table", "{'x', {}}", nullptr, true},
    };
    MakeLayer();
    // All cases share one layer. The first two leave their choice undecided, so the "empty" case
    // also checks that the next script does not stay in choice input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script("talk/a.lua", std::string("g_ADVObject:setSelectMessage(") + c.table +
                                 ")\ng_ADVObject:messageNoName('next', nil)\n");
        layer->log.clear();
        std::string printed = Start("talk/a.lua");
        EXPECT_EQ(Calls("showChoices"), c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
        // Only the nested table ends the script, with a printed error; an empty table or a plain
        // string is accepted without one.
        EXPECT_EQ(layer->isFinished(), c.error);
        EXPECT_EQ(printed.find("not a string") != std::string::npos, c.error) << printed;
        if (!c.shown && !c.error) {
            // The command still waits; moving the cursor over no lines does nothing.
            EXPECT_EQ(layer->inputState(), ADV_INPUT_MESSAGE);
            Frames(1, {ADV_KEY_DOWN});
            Frames(1, {ADV_KEY_DECIDE});
            EXPECT_EQ(Calls("showMessage"), std::vector<std::string>{"showMessage 0 next 0 0"});
        }
    }
}

// The newest entry is at the front. Message 21 pushes out "m1", which leaves "m21" down to "m2". A
// message without speaker or voice carries -1 in face, logFlag and voice.
TEST_F(TalkLayerTest, LogKeepsTheTwentyNewest)
{
    MakeLayer();
    for (int i = 1; i <= 21; ++i) {
        layer->messageNoName("m" + std::to_string(i), boost::none);
    }
    const auto& log = layer->messageLog();
    ASSERT_EQ(log.size(), 20u);
    EXPECT_EQ(log.front().text, "m21");
    EXPECT_EQ(log.back().text, "m2");
    EXPECT_EQ(log.front().face, -1);
    EXPECT_EQ(log.front().logFlag, -1);
    EXPECT_EQ(log.front().voice, -1);
}

TEST_F(TalkLayerTest, LogOpenedWhileTypingClosesOnDecide)
{
    Script("talk/a.lua", kTwoLines);
    MakeLayer();
    Start("talk/a.lua");
    layer->drawLayer->typing = 1;
    // Removes the first message's call, so a count of 0 at the end means the script was not
    // resumed.
    layer->log.clear();
    Frames(1, {ADV_KEY_LOG});
    EXPECT_EQ(layer->inputState(), ADV_INPUT_LOG);
    Frames(1);
    Frames(1, {ADV_KEY_UP});
    Frames(1);
    Frames(1, {ADV_KEY_DOWN});
    Frames(1);
    Frames(1, {ADV_KEY_DECIDE});
    EXPECT_EQ(layer->inputState(), ADV_INPUT_MESSAGE);
    // Up and down each scroll and then redraw the page. The closing decide also cuts the typing
    // short in the same frame, but does not pass the message.
    EXPECT_EQ(layer->log, (std::vector<std::string>{"openLog", "showLogPage", "scrollLog 0", "showLogPage",
                                                    "scrollLog 1", "showLogPage", "closeLog", "cutShort"}));
    EXPECT_EQ(Calls("showMessage").size(), 0u);  // the message is still the first
}

TEST_F(TalkLayerTest, AutoModeRestoresTheTimingsOfBefore)
{
    MakeLayer();
    // Switching on twice must not save the auto timings as the ones to restore: a second save
    // would bring back 3 and 7 instead of 4 and 60.
    for (int calls : {1, 2}) {
        SCOPED_TRACE(calls);
        for (int i = 0; i < calls; ++i) {
            layer->setAutoMode(true, 3, boost::none, 7);
        }
        EXPECT_EQ(layer->settings().characterWait, 3);
        EXPECT_EQ(layer->settings().endWait, 7);
        EXPECT_TRUE(layer->settings().autoMode);
        EXPECT_EQ(layer->inputState(), ADV_INPUT_AUTO);
        layer->setAutoMode(false, boost::none, boost::none, boost::none);
        EXPECT_EQ(layer->settings().characterWait, 4);
        EXPECT_EQ(layer->settings().punctuationWait, 20);
        EXPECT_EQ(layer->settings().endWait, 60);
        EXPECT_FALSE(layer->settings().autoMode);
    }
    // The scene end undoes a script's auto mode too.
    layer->setAutoMode(true, 1, 1, 1);
    layer->setAutoMode(true, 2, 2, 2);
    layer->endScene();
    EXPECT_EQ(layer->settings().characterWait, 4);
    EXPECT_FALSE(layer->settings().autoMode);
}

TEST_F(TalkLayerTest, AutoModeGoesOnWhenNothingTypes)
{
    Script("talk/a.lua", "g_ADVObject:setAutoMode(true, nil, nil, nil)\n" + kTwoLines);
    MakeLayer();
    Start("talk/a.lua");
    layer->drawLayer->typing = 1;
    // Auto mode needs no key, but it does not pass a message that is still typing.
    Frames(2);
    EXPECT_EQ(Calls("showMessage").size(), 1u);
    layer->drawLayer->typing = 0;
    Frames(1);
    EXPECT_EQ(Calls("showMessage").size(), 2u);
    Frames(1);
    EXPECT_TRUE(layer->isFinished());
    EXPECT_FALSE(layer->settings().autoMode);
}

TEST_F(TalkLayerTest, StopFastHoldsTheSkipKeyUntilReleased)
{
    Script("talk/a.lua", "g_ADVObject:stopFast()\n" + kTwoLines);
    MakeLayer();
    Start("talk/a.lua");
    // Skip held since the start of the talk has no effect after stopFast, however long it lasts.
    // The frame without keys lifts the block, and a second hold then passes both messages.
    Frames(30, {ADV_KEY_SKIP});
    EXPECT_EQ(Calls("showMessage").size(), 1u);
    Frames(1);
    Frames(30, {ADV_KEY_SKIP});
    EXPECT_TRUE(layer->isFinished());
}

TEST_F(TalkLayerTest, SceneEndClearsPositionsLogAndMirrors)
{
    MakeLayer();
    layer->registerChara({"ann", "<tume>Ann</tume>", ""});
    layer->setMirror(1, true);
    layer->active("ann", 1, 2);
    layer->message("ann", "hi", boost::none);
    layer->endScene();
    EXPECT_TRUE(layer->messageLog().empty());
    for (const auto& record : layer->positions()) {
        EXPECT_FALSE(record.used);
        EXPECT_EQ(record.face, -1);
        EXPECT_TRUE(record.key.empty());
        // The scene end resets the record's fields but keeps its picture object, so the pointer
        // must stay valid for the next scene.
        EXPECT_NE(record.picture, nullptr);
    }
    // Uses position 1 again, because a mirror flag left over from the last scene would show only
    // there.
    layer->active("ann", 1, 2);
    EXPECT_FALSE(layer->positions()[1].mirror);
}

}  // namespace
