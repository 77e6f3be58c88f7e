// The magic circles and the detonator switches on a stage made with the
// stage writer, driven frame by frame (per-frame updates, a stand-alone talk
// answered a frame later): their flags, the circles vanishing together, and
// the detonator's conditions and win.
#include "FieldTestWorld.h"

#include "EventRunner.h"
#include "StageFixtures.h"
#include "game/field/EventSwitches.h"
#include "game/field/StageSetup.h"
#include "game/field/StageWriter.h"

namespace {

using stagetest::Map;
using stagetest::Place;

// Builds a small stage in memory, encodes and decodes it, and runs the resulting events one frame
// at a time. The order in which SwitchStage pushes its objects fixes their index in
// g_Field.events: circles 0 to 2, switches 3 to 6, the odd switch 7. The tests put units on an
// event's cell, call Frame and read g_StageFlags, where circle i uses entry 50 + i and switch i
// entry 60 + i. The flags, field and battle map are globals, so SetUp puts them in a known state
// before each test.
constexpr int kWidth = 30;
constexpr int kHeight = 20;

// The circles at (2, 16), (5, 16), (8, 16); the switches at (1, 1), (27, 1),
// (1, 17), (27, 17); one more switch of a value that names no switch.
CStageModel SwitchStage()
{
    CStageModel stage;
    CMapModel map = Map(0, kWidth, kHeight, std::vector<int32_t>(kWidth * kHeight, 0));
    const int32_t circles[][2] = {{2, 16}, {5, 16}, {8, 16}};
    // The last argument of Place ends up as the event's value, so circle i carries value i and
    // with it flag 50 + i.
    for (int i = 0; i < 3; ++i)
        map.objects.push_back(Place(229, circles[i][0], circles[i][1], {}, 0.0f, static_cast<float>(i)));
    const int32_t switches[][2] = {{1, 1}, {27, 1}, {1, 17}, {27, 17}};
    for (int i = 0; i < 4; ++i)
        map.objects.push_back(Place(228, switches[i][0], switches[i][1], {}, 0.0f, static_cast<float>(i)));
    // Value 9 lies outside the switches' 0 to 3. Pushed last, it becomes events[7] and leaves the
    // indices of the others alone.
    map.objects.push_back(Place(228, 28, 18, {}, 0.0f, 9.0f));
    stage.maps.push_back(map);
    return stage;
}

class SwitchEventTest : public FieldTestWorld {
protected:
    void SetUp() override
    {
        FieldTestWorld::SetUp();
        MakePlayers();
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
        // Going through the file bytes, not straight from the model, means the events are tested
        // as a stage file would deliver them.
        const std::vector<uint8_t> bytes = WriteStageFile(SwitchStage());
        ASSERT_TRUE(m_stage.DecodeBytes(bytes.data(), bytes.size()));
        std::string error;
        const CMapModel* map = CheckStageMap(m_stage, &error);
        ASSERT_NE(map, nullptr) << error;
        BuildStageMap(*map, "switches.dsm");
        // Three circles, four switches and the odd one make 8. The accessors below index without a
        // check, and a fatal failure here keeps the test body from running.
        ASSERT_EQ(g_Field.events.size(), 8u);
        g_BattleMap.subState = 10;
    }

    void TearDown() override
    {
        DestroyTalkManagers();
        FieldTestWorld::TearDown();
    }

    static CEventBaseObject& Circle(int i) { return *g_Field.events[i]; }
    static CEventBaseObject& Switch(int i) { return *g_Field.events[3 + i]; }

    // A talk opened in one frame stays visible to the test after that frame. The next call first
    // puts returnState back, then runs the updates, so the event sees its talk as finished.
    static void Frame()
    {
        if (g_BattleMap.subState == eventrunner::kStandaloneTalk)
            g_BattleMap.subState = g_BattleMap.returnState;
        eventrunner::PerFrameUpdates();
    }

    static void Stand(int player, const CEventBaseObject& on) { PutPlayer(player, on.cellX, on.cellY); }
    // Only the presence changes. The player's cell stays as it was, so a circle or switch must
    // look at mapPresence as well as at the cell.
    static void Leave(int player) { Player(player).mapPresence = PRESENCE_OFF_MAP; }

    CStageInfo m_stage;
};

TEST_F(SwitchEventTest, SwitchesAreBuiltFromTheStage)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Circle(i).typeId, EVENT_MAGIC_CIRCLE);
        EXPECT_EQ(Circle(i).value, i);
        EXPECT_EQ(Circle(i).perFrame, 1);
        EXPECT_EQ(Circle(i).visible, 1);
        EXPECT_EQ(Circle(i).spriteU, 420);
    }
    EXPECT_EQ(Switch(2).typeId, EVENT_DETONATOR);
    EXPECT_EQ(Switch(2).infoPanel, 2);
    EXPECT_EQ(Switch(2).name, "起爆装置");
}

TEST_F(SwitchEventTest, CircleFlagsFollowThePlayersUntilAllThreeAreHeld)
{
    Stand(2, Circle(0));
    Stand(3, Circle(1));
    Frame();
    EXPECT_EQ(g_StageFlags[50], 1);
    EXPECT_EQ(g_StageFlags[51], 1);
    EXPECT_EQ(g_StageFlags[52], 0);
    // Before the circles are complete a flag lasts only while its circle is held: leaving circle 0
    // clears flag 50 and does not touch 51.
    Leave(2);
    Frame();
    EXPECT_EQ(g_StageFlags[50], 0);
    EXPECT_EQ(g_StageFlags[51], 1);
    EXPECT_EQ(Circle(0).gone + Circle(1).gone + Circle(2).gone, 0);
    // An enemy does not hold a circle.
    PutEnemy(Circle(0).cellX, Circle(0).cellY);
    Frame();
    EXPECT_EQ(g_StageFlags[50], 0);
    g_Field.enemies.back()->defeated = 1;

    // Player 3 has held circle 1 from the start, so these two complete the set. By the end of the
    // second frame all three must be gone.
    Stand(2, Circle(0));
    Stand(4, Circle(2));
    Frame();
    Frame();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Circle(i).gone, 1) << i;
    Leave(2);
    Leave(3);
    Leave(4);
    // Once the circles have vanished the flags are permanent. Five frames with nobody on them
    // clear nothing, unlike the single frame after player 2 left above.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(g_StageFlags[50], 1);
    EXPECT_EQ(g_StageFlags[51], 1);
    EXPECT_EQ(g_StageFlags[52], 1);
}

TEST_F(SwitchEventTest, CircleOfAnotherValueTouchesNoFlag)
{
    Circle(1).value = 7;
    Stand(2, Circle(1));
    Frame();
    // The step shows that the circle did react to the player, so the zero flags below are not just
    // the result of an idle event.
    EXPECT_EQ(Circle(1).step, 1);
    for (int i = 0; i < kStageFlagCount; ++i)
        EXPECT_EQ(g_StageFlags[i], 0) << i;
}

TEST_F(SwitchEventTest, DetonatorNeedsAnEmptyBridgeWithThePrincessOnIt)
{
    struct Case {
        bool princessOnBridge;
        bool playerOnBridge;
        bool flagsSet;
    };
    // In turn: princess on the bridge but a player there too, no princess on it, and the one good
    // combination. Only the last may set flags 60 to 63.
    const Case cases[] = {{true, true, false}, {false, false, false}, {true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.princessOnBridge << c.playerOnBridge);
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
        // Enemies of earlier cases stay in the list. Moved to the corner (29, 19), an old princess
        // cannot satisfy the bridge condition for a later case.
        for (CEnemyCharacter* enemy : g_Field.enemies) {
            enemy->cellX = kWidth - 1;
            enemy->cellY = kHeight - 1;
        }
        CEnemyCharacter* princess = PutEnemy(c.princessOnBridge ? 24 : 25, c.princessOnBridge ? 13 : 8);
        princess->unitId = 84;
        Stand(1, Switch(0));
        Stand(2, Switch(1));
        Stand(3, Switch(2));
        Stand(4, Switch(3));
        if (c.playerOnBridge)
            PutPlayer(5, 4, 3);
        else
            Leave(5);
        Frame();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(g_StageFlags[60 + i], c.flagsSet ? 1 : 0) << i;
        // The last switch is held by player 4, not the leader, so even the good case must not
        // clear the stage.
        EXPECT_NE(g_BattleMap.subState, BMS_STAGE_CLEAR);
    }
    // A switch whose conditions fail keeps its flag while held; an empty
    // switch drops it.
    PutPlayer(5, 24, 13);
    Leave(4);
    Frame();
    EXPECT_EQ(g_StageFlags[60], 1);
    EXPECT_EQ(g_StageFlags[63], 0);
}

TEST_F(SwitchEventTest, LeaderOnTheLastSwitchWinsTheStage)
{
    CEnemyCharacter* princess = PutEnemy(10, 8);
    princess->unitId = 84;
    Stand(1, Switch(0));
    Stand(2, Switch(1));
    Stand(3, Switch(2));
    // The first three flags must be up before the leader arrives. The last switch is still empty
    // and stays at step 0.
    Frame();
    EXPECT_EQ(Switch(3).step, 0);
    Stand(0, Switch(3));
    // Set by hand so that the 0 expected below proves the switch took the undo away.
    Player(0).canUndoMove = 1;
    Frame();
    EXPECT_EQ(Switch(3).step, 1);
    EXPECT_EQ(Switch(3).runState, EVENT_RUNNING);
    EXPECT_EQ(Player(0).canUndoMove, 0);
    bool note = false;
    bool icon = false;
    // Effects may come in any order, so each is searched for by its content. The icon's x is 27 *
    // 60 + 50 = 1670, from the switch's column.
    for (const FieldEffect& e : ActiveEffects()) {
        note = note || (e.kind == FX_PICKUP_NOTE && e.value == 100.0f && e.x == 20.0f && e.y == 650.0f);
        icon = icon || (e.kind == FX_CELL_ICON && e.value == 1.0f && e.x == 27 * 60 + 50.0f);
    }
    EXPECT_TRUE(note);
    EXPECT_TRUE(icon);
    Frame();
    EXPECT_EQ(eventrunner::LastTalk(), 174);
    EXPECT_EQ(g_BattleMap.subState, eventrunner::kStandaloneTalk);
    EXPECT_EQ(Player(0).actionState, ACTION_DONE);
    EXPECT_EQ(Player(0).cellX, 27);
    EXPECT_EQ(Player(0).pixelY, FieldPixel(17));
    // This frame answers the talk and lets the switch finish: the stage is won only now, not when
    // the leader steps on.
    Frame();
    EXPECT_EQ(g_BattleMap.subState, BMS_STAGE_CLEAR);
    EXPECT_EQ(Switch(3).gone, 1);
}

TEST_F(SwitchEventTest, AnotherPlayerOnTheLastSwitchSetsOnlyItsFlag)
{
    CEnemyCharacter* princess = PutEnemy(10, 8);
    princess->unitId = 84;
    // Player 1 + i takes switch i, so the last one gets player 4 instead of player 0. All four
    // flags rise, but no switch leaves step 0 and the battle state stays 10.
    for (int i = 0; i < 4; ++i)
        Stand(1 + i, Switch(i));
    Frame();
    Frame();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_StageFlags[60 + i], 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Switch(i).step, 0);
    EXPECT_EQ(g_BattleMap.subState, 10);
    // The switch of an unknown value does nothing, even with the leader on it.
    PutPlayer(0, 28, 18);
    Frame();
    EXPECT_EQ(g_Field.events[7]->step, 0);
    EXPECT_EQ(g_BattleMap.subState, 10);
}

}  // namespace
