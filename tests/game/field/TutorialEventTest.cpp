// The tutorial event driven in the battle map's frame order: the per-frame
// updates, the player-phase hook's mark and run step, then the draws.
#include "FieldTestWorld.h"

#include "game/field/EventKinds.h"
#include "game/shell/VirtualButtons.h"

namespace {

// Frame runs the hook step only while the battle map's subState holds this value. A test that
// stores a different one gets per-frame updates and draws alone.
constexpr int32_t kPlayerHookRunState = 2;

class TutorialEventTest : public FieldTestWorld {
protected:
    void SetUp() override
    {
        // The base set-up comes first so that nothing it does to the globals can undo the two
        // values stored after it.
        FieldTestWorld::SetUp();
        g_InputTrigger = 0;
        g_BattleMap.subState = kPlayerHookRunState;
    }

    void TearDown() override
    {
        // Frame leaves its last button value in this global, so it is cleared before another test
        // can read it as a press.
        g_InputTrigger = 0;
        FieldTestWorld::TearDown();
    }

    // Tests go on reading gone, step and runState through the returned pointer after the event has
    // ended. That works here because Frame skips gone events and does not erase them.
    static CEventBaseObject* Place(int32_t value)
    {
        CObjectChip placement;
        placement.typeId = EVENT_TUTORIAL;
        placement.state = static_cast<float>(value);
        return g_Field.CreateEvent(placement);
    }

    // One frame; `mark` is the frame of the player-phase start.
    static void Frame(bool mark = false, uint16_t pressed = 0)
    {
        g_InputTrigger = pressed;
        std::vector<CEventBaseObject*>& events = g_Field.events;
        // The list is walked by iterators, so an Update that added or erased events would
        // invalidate the walk.
        for (CEventBaseObject* e : events)
            if (!e->gone && e->perFrame)
                e->Update();
        // Marking sits between the updates and the hook step: an event marked in this frame can
        // start, get its first hook Update and be drawn before the frame ends. The mark also
        // overwrites an idle or running state.
        if (mark)
            for (CEventBaseObject* e : events)
                if (!e->gone && e->phaseHook == PLAYER_PHASE_START)
                    e->runState = EVENT_PENDING;
        if (g_BattleMap.subState == kPlayerHookRunState)
            RunHookStep();
        for (CEventBaseObject* e : events)
            if (!e->gone && e->visible)
                e->Draw();
    }

    // Lets one hooked event run at a time. A pending event is started only if none was running on
    // entry, and whichever is running then gets its Update in the same call.
    static void RunHookStep()
    {
        auto ofHook = [](const CEventBaseObject* e) { return !e->gone && e->phaseHook == PLAYER_PHASE_START; };
        bool running = false;
        for (CEventBaseObject* e : g_Field.events)
            running = running || (ofHook(e) && e->runState == EVENT_RUNNING);
        if (!running)
            for (CEventBaseObject* e : g_Field.events)
                if (ofHook(e) && e->runState == EVENT_PENDING) {
                    e->runState = EVENT_RUNNING;
                    // Without this stop, two pending events would both start in one frame; list
                    // order decides which goes first.
                    break;
                }
        for (CEventBaseObject* e : g_Field.events)
            if (ofHook(e) && e->runState == EVENT_RUNNING)
                e->Update();
    }

    // Frames until `done` holds, pressing decide from frame `pressFrom` on.
    template <class Done>
    static int FramesUntil(Done done, int pressFrom, int limit = 400)
    {
        // The condition is tested before each frame, so one that already holds gives 0. One that
        // never holds gives `limit`, which the callers' exact counts then reject.
        int frame = 0;
        while (!done() && frame < limit) {
            Frame(false, frame >= pressFrom ? INPUT_BUTTON1 : 0);
            ++frame;
        }
        return frame;
    }
};

TEST_F(TutorialEventTest, TurnPictureOutsideItsTurnIsIdleInTheSameFrame)
{
    CEventBaseObject* tutorial = Place(2);
    EXPECT_EQ(tutorial->visible, 1);
    EXPECT_EQ(tutorial->phaseHook, PLAYER_PHASE_START);
    g_TurnCount = 1;
    Frame(true);
    EXPECT_EQ(tutorial->runState, EVENT_IDLE);
    EXPECT_EQ(g_BattleMap.tutorialShowing, 0);
    EXPECT_EQ(g_BattleMap.tutorialAlpha[TUTORIAL_FADE_TURN], 0);

    // The event went idle on turn 1, and the hook step starts pending events only, so a second
    // mark is needed to give it another chance on turn 2.
    g_TurnCount = 2;
    Frame(true);
    EXPECT_EQ(tutorial->runState, EVENT_RUNNING);
    EXPECT_EQ(g_BattleMap.tutorialShowing, 1);
    EXPECT_EQ(g_BattleMap.tutorialAlpha[TUTORIAL_FADE_TURN], 15);
}

TEST_F(TutorialEventTest, OpeningPictureClosesOnlyAfterItsWait)
{
    CEventBaseObject* tutorial = Place(0);
    Frame(true);
    ASSERT_EQ(tutorial->runState, EVENT_RUNNING);
    // Decide held from the first frame closes the picture once 70 frames are over.
    const int shown = FramesUntil([&] { return tutorial->step == 1; }, 0);
    // The marked frame above ran outside FramesUntil, so it is added here: 70 counted frames + 1 =
    // 71.
    EXPECT_EQ(shown + 1, 71);
    // Faded in to full, and the closing frame already fades out by 10.
    EXPECT_EQ(g_BattleMap.tutorialAlpha[TUTORIAL_FADE_OPENING], 255 - 10);
    // 1000 lies beyond the limit of 400 frames, so no button is pressed during the fade.
    const int fading = FramesUntil([&] { return tutorial->gone != 0; }, 1000);
    EXPECT_EQ(fading, 61);
    EXPECT_EQ(tutorial->runState, EVENT_FINISHED);
    EXPECT_EQ(g_BattleMap.tutorialShowing, 0);
    EXPECT_EQ(g_BattleMap.tutorialAlpha[TUTORIAL_FADE_OPENING], 0);
}

TEST_F(TutorialEventTest, TwoOpeningPicturesRunOneAfterTheOther)
{
    CEventBaseObject* first = Place(0);
    CEventBaseObject* second = Place(5);
    Frame(true);
    EXPECT_EQ(first->runState, EVENT_RUNNING);
    EXPECT_EQ(second->runState, EVENT_PENDING);
    FramesUntil([&] { return first->gone != 0; }, 0);
    // If the first event ends inside the hook step, that step has already counted it as running,
    // so the second can start no sooner than the next frame.
    Frame();
    EXPECT_EQ(second->runState, EVENT_RUNNING);
}

TEST_F(TutorialEventTest, CommandMenuPictureWaitsForItsUnit)
{
    CEventBaseObject* tutorial = Place(1);
    g_BattleMap.subState = BMS_COMMAND_MENU;
    g_Field.selectedUnit = 1;
    Frame();
    Frame();
    EXPECT_EQ(tutorial->step, 0);
    EXPECT_EQ(tutorial->runState, EVENT_IDLE);
    EXPECT_EQ(g_BattleMap.tutorialAlpha[TUTORIAL_FADE_MENU], 0);

    g_Field.selectedUnit = 0;
    // Any value but 0 would do: it makes the reset checked below visible.
    g_BattleMap.stateFrames = 9;
    Frame();
    EXPECT_EQ(tutorial->step, 1);
    EXPECT_EQ(tutorial->runState, EVENT_RUNNING);
    EXPECT_EQ(g_BattleMap.stateFrames, 0);
    EXPECT_EQ(g_BattleMap.tutorialAlpha[TUTORIAL_FADE_MENU], 15);

    // The double-rate counter lets decide close it after 41 frames.
    const int shown = FramesUntil([&] { return tutorial->step == 2; }, 0);
    EXPECT_EQ(shown, 41);
    EXPECT_EQ(g_BattleMap.tutorialShowing, 1);
    const int fading = FramesUntil([&] { return tutorial->gone != 0; }, 1000);
    // 31 frames against the opening picture's 61, about half, in line with the double-rate
    // counter.
    EXPECT_EQ(fading, 31);
    EXPECT_EQ(g_BattleMap.tutorialShowing, 0);
}

}  // namespace
