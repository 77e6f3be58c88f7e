// The four event hooks, the turn-end traps and the stand-alone map talk.
#include "tests/game/battle/BattleWorld.h"

namespace {

using battletest::BattleWorld;
using battletest::LoggingEvent;

// Tests drive the hooks in two ways. Some call MarkEventHook and then RunEventHook directly,
// others put the battle map into a hook's first sub-state and let whole frames carry it on. What
// ran, and in which order, is read back from eventLog.
class Hooks : public BattleWorld {
protected:
    // Frames from the turn-end hook's mark state until the next turn starts.
    void RunTurnEnd(int32_t turn)
    {
        g_TurnCount = turn;
        g_BattleMap.subState = BMS_TURN_END_EVENTS;
        // The cap of 50 frames turns a turn end that gets stuck into a failed assertion instead of
        // an endless loop.
        for (int i = 0; i < 50 && g_BattleMap.subState != BMS_TURN_START; ++i)
            Frame();
        // A failed ASSERT leaves only this helper, so the calling test still goes on to its own
        // checks.
        ASSERT_EQ(g_BattleMap.subState, BMS_TURN_START);
    }
};

TEST_F(Hooks, TurnEndEventsByTheirTurnNumber)
{
    g_Chapter = 3;
    // Turn number 0 matches every turn, 3 only turn 3, and -1 none of the turns run here.
    LoggingEvent* every = AddEvent("every", TURN_END, 0);
    AddEvent("third", TURN_END, 3);
    AddEvent("never", TURN_END, -1);
    for (int32_t turn : {1, 2, 3, 4}) {
        SCOPED_TRACE(turn);
        eventLog.clear();
        // The same event object has to run again on each of the four turns, so it is put back to
        // idle by hand. "third" runs only once and needs no such reset.
        every->runState = EVENT_IDLE;
        RunTurnEnd(turn);
        std::vector<std::string> expected = {"every"};
        if (turn == 3)
            expected.push_back("third");
        EXPECT_EQ(eventLog, expected);
        EXPECT_EQ(g_TurnCount, turn + 1);
    }
}

TEST_F(Hooks, TurnZeroEventsStartTogetherBeforeThePendingOnes)
{
    AddEvent("pending", TURN_END, 2)->holdRunning = false;
    AddEvent("zeroA", TURN_END, 0);
    AddEvent("zeroB", TURN_END, 0);
    g_TurnCount = 2;
    MarkEventHook(TURN_END);
    EXPECT_EQ(g_BattleMap.subState, BMS_TURN_END_EVENTS_RUN);
    // The first run call starts both turn-0 events, although "pending" was added before them. The
    // second call reaches "pending" and closes the hook in that same call.
    RunEventHook(TURN_END);
    EXPECT_EQ(eventLog, (std::vector<std::string>{"zeroA", "zeroB"}));
    RunEventHook(TURN_END);
    EXPECT_EQ(eventLog, (std::vector<std::string>{"zeroA", "zeroB", "pending"}));
    EXPECT_EQ(g_BattleMap.subState, BMS_TURN_END_EVENTS_DONE);
}

TEST_F(Hooks, MarkLeadsToTheRunStateOrPastTheHook)
{
    struct Case {
        int32_t hook;
        int32_t eventTurn;
        int32_t expected;
    };
    g_TurnCount = 2;
    // With the turn count at 2, an event for turn 5 still leads the player and enemy hooks to
    // their run state, as marking there does not compare turns. The other two hooks do compare:
    // turn 2 runs, while 3 and -2 go past.
    for (const Case c : {Case{PLAYER_PHASE_START, 5, BMS_TURN_START_EVENTS_RUN}, Case{ENEMY_PHASE_START, 5, BMS_ENEMY_EVENTS_RUN},
                         Case{OTHER_PHASE_START, 2, BMS_OTHER_EVENTS_RUN}, Case{OTHER_PHASE_START, 3, BMS_OTHER_BANNER},
                         Case{TURN_END, 3, BMS_NEXT_TURN}, Case{TURN_END, -2, BMS_NEXT_TURN},
                         Case{TURN_END, 2, BMS_TURN_END_EVENTS_RUN}}) {
        SCOPED_TRACE(testing::Message() << c.hook << " turn " << c.eventTurn);
        ResetField();
        LoggingEvent* event = AddEvent("e", c.hook, c.eventTurn);
        // A non-zero start value lets the check below show that marking resets the frame count.
        g_BattleMap.stateFrames = 9;
        MarkEventHook(c.hook);
        EXPECT_EQ(g_BattleMap.subState, c.expected);
        EXPECT_EQ(g_BattleMap.stateFrames, 0);
        const bool marked = c.expected != BMS_OTHER_BANNER && c.expected != BMS_NEXT_TURN;
        EXPECT_EQ(event->runState, marked ? EVENT_PENDING : EVENT_IDLE);
    }
    // Without events every hook goes straight past.
    ResetField();
    // Plain numbers pin the hook and sub-state values themselves, so renumbering the constants
    // fails here.
    for (const auto& [hook, next] : {std::pair{1, 8}, std::pair{2, 58}, std::pair{3, 66}, std::pair{4, 77}}) {
        MarkEventHook(hook);
        EXPECT_EQ(g_BattleMap.subState, next);
    }
}

// Whether a gone event that is running still gets its update, and still
// holds its hook open.
TEST_F(Hooks, GoneEventsCountByHook)
{
    struct Case {
        int32_t hook;
        int32_t runState;
        int32_t doneState;
        bool updated;
        bool holdsOpen;
    };
    // Hook 2 alone skips the update of a gone event. Hook 1 updates it but closes anyway, while
    // hooks 3 and 4 update it and stay open.
    for (const Case c : {Case{1, BMS_TURN_START_EVENTS_RUN, BMS_TURN_START_EVENTS_DONE, true, false},
                         Case{2, BMS_ENEMY_EVENTS_RUN, BMS_ENEMY_EVENTS_DONE, false, false},
                         Case{3, BMS_OTHER_EVENTS_RUN, BMS_OTHER_EVENTS_DONE, true, true},
                         Case{4, BMS_TURN_END_EVENTS_RUN, BMS_TURN_END_EVENTS_DONE, true, true}}) {
        SCOPED_TRACE(c.hook);
        ResetField();
        eventLog.clear();
        LoggingEvent* event = AddEvent("gone", c.hook, 0);
        event->holdRunning = true;
        // The event is placed straight into the running state, so neither marking nor starting
        // affects the result.
        event->runState = EVENT_RUNNING;
        event->gone = 1;
        g_BattleMap.subState = c.runState;
        RunEventHook(c.hook);
        EXPECT_EQ(!eventLog.empty(), c.updated);
        EXPECT_EQ(g_BattleMap.subState, c.holdsOpen ? c.runState : c.doneState);
    }
}

TEST_F(Hooks, AHeldTalkKeepsTheHookInItsTalkState)
{
    g_Chapter = 3;
    PutEnemy(3, 3);
    AddEvent("first", ENEMY_PHASE_START, 0, 77, BMS_ENEMY_EVENT_TALK);
    AddEvent("second", ENEMY_PHASE_START, 0);
    AddEvent("other hook", TURN_END, 0);
    talks.hold = true;
    g_BattleMap.subState = BMS_ENEMY_EVENTS;
    // One frame marks the events and the next starts "first", which opens its talk.
    Frames(2);
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_EVENT_TALK);
    EXPECT_EQ(g_BattleMap.mapTalkKind, 2);
    // While the talk is held, "first" gets no further update and "second" does not start, however
    // many frames pass.
    Frames(20);
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_EVENT_TALK);
    EXPECT_EQ(eventLog, (std::vector<std::string>{"first"}));
    talks.hold = false;
    Frame();
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_EVENTS_RUN);
    Frames(3);
    // "first" is logged once before the talk and once after it, and only then does "second" run.
    // The turn-end event stays out of this hook.
    EXPECT_EQ(eventLog, (std::vector<std::string>{"first", "first", "second"}));
    EXPECT_EQ(talks.talks, (std::vector<std::string>{"map 77 unit -1"}));
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_BANNER);
}

TEST_F(Hooks, TurnEndTrapsFireOneAfterAnother)
{
    struct CountingTrap : CTrapBaseObject {
        explicit CountingTrap(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
        void Update() override
        {
            log->push_back(name + (state == TRAP_SPRUNG ? " fires" : " frame"));
            // The trap spends itself as it fires, so a further update would log " frame" and not "
            // fires".
            if (state == TRAP_SPRUNG)
                state = TRAP_SPENT;
        }
        // Borrowed from the fixture; the trap does not own the log.
        std::vector<std::string>* log;
        std::string name;
    };
    auto add = [this](const std::string& name, int32_t hook) {
        // The field takes ownership of the trap, and the returned pointer is used only to set it
        // up.
        CTrapBaseObject* trap =
            g_Field.AppendPlacedTrap(std::make_unique<CountingTrap>(&eventLog, name), 1, 1, 140, 0);
        trap->hook = hook;
        return trap;
    };
    add("A", 2);
    add("walk", 0);
    add("B", 2);
    add("removed", 2)->removed = 1;
    g_BattleMap.subState = BMS_TURN_END_TRAPS;
    Frame();
    EXPECT_EQ(g_BattleMap.subState, BMS_TURN_END_TRAPS_RUN);
    // Frame 1 only enters the run state and logs "walk frame". Frame 2 adds "walk frame" and "A
    // fires", frame 3 "walk frame" and "B fires". The removed trap is passed over without costing
    // a frame.
    Frame();
    Frame();
    EXPECT_EQ(g_BattleMap.subState, BMS_TURN_END_TRAPS_DONE);
    // The per-frame loop updates only the trap that is not a turn-end trap.
    EXPECT_EQ(eventLog, (std::vector<std::string>{"walk frame", "walk frame", "A fires", "walk frame", "B fires"}));
}

TEST_F(Hooks, TheStandAloneTalkReturnsToAnyState)
{
    // Values such as -7 show that the return state is taken over as it is, without a range check.
    for (int32_t back : {60, -7, 1000}) {
        SCOPED_TRACE(back);
        talks.hold = true;
        ADVMapManager::getInstance()->playTalk(50, -1);
        g_BattleMap.subState = BMS_MAP_TALK;
        g_BattleMap.returnState = back;
        UpdateReturnTalk();
        EXPECT_EQ(g_BattleMap.subState, BMS_MAP_TALK);
        talks.hold = false;
        UpdateReturnTalk();
        EXPECT_EQ(g_BattleMap.subState, back);
    }
}

}  // namespace
