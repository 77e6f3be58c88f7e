// The map-event kinds: their constructor values through the factory, the
// one-cell slide, the panel's raise, and each kind's behaviour driven in the
// battle map's frame order (per-frame updates, then the draws).
#include "FieldTestWorld.h"

#include "game/adv/ADVManager.h"
#include "game/field/EventKinds.h"
#include "game/shell/MapScroll.h"

#include <cmath>
#include <set>

namespace {

// Events are built through the field's factory and driven in one of two ways: Frame rebuilds the
// layers and updates the per-frame kinds, while other kinds get Update, Draw or Activate called
// directly, with g_BattleMap.subState set by hand where the battle map would have changed it.
// Effects, stage flags, money and the units' item slots are then read back as results. SetUp
// clears the flags, and tests that need a second world rebuild it with ResetWorld, AllocateEffects
// and MakePlayers.
class EventKindTest : public FieldTestWorld {
protected:
    void SetUp() override
    {
        FieldTestWorld::SetUp();
        ResetMapScroll();
        MakePlayers();
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
    }

    void TearDown() override
    {
        DestroyTalkManagers();
        FieldTestWorld::TearDown();
    }

    // value travels through the placement's float state, and its meaning depends on the kind: an
    // item number for a chest, a turn for 221, a table row for a pickup. Returns null when the
    // factory has no class for typeId.
    static CEventBaseObject* Place(int32_t typeId, int32_t x, int32_t y, int32_t value = 0)
    {
        CObjectChip placement;
        placement.typeId = typeId;
        placement.x = x;
        placement.y = y;
        placement.state = static_cast<float>(value);
        return g_Field.CreateEvent(placement);
    }

    // One battle-map frame of the per-frame events, the layers rebuilt first.
    static void Frame()
    {
        // Units and traps put down since the last frame reach the events through the layers.
        g_Field.RebuildLayers();
        // Indexed, with the size read anew at each pass, so an Update that changes the list does
        // not break the loop.
        for (size_t i = 0; i < g_Field.events.size(); ++i) {
            CEventBaseObject* e = g_Field.events[i];
            if (e && !e->gone && e->perFrame)
                e->Update();
        }
    }

    static int32_t ItemNumberInSlot(const CPlayerCharacter& unit, int slot)
    {
        const CBaseItem* item = g_ItemPool.PlayerItem(unit.items[slot]);
        return item ? item->number : -1;
    }

    // Returns the last active effect of the kind, or null. The result points to one shared static
    // copy, which the next successful call overwrites, so a caller has to finish with one effect
    // before asking for another, as the chest test does with its icon and note.
    static const FieldEffect* LastEffect(int32_t kind)
    {
        static FieldEffect found;
        bool any = false;
        for (const FieldEffect& e : ActiveEffects())
            if (e.kind == kind) {
                found = e;
                any = true;
            }
        return any ? &found : nullptr;
    }
};

TEST_F(EventKindTest, FactoryBuildsEachKindWithItsTableValues)
{
    struct Row {
        int32_t id;
        const char* name;
        int32_t u, v;
        int visible, blocks, perFrame, hook;
    };
    const Row rows[] = {
        {200, "宝箱", 60, 0, 1, 1, 0, 0},          {202, "扉", 180, 0, 1, 1, 0, 0},
        {203, "扉", 180, 0, 1, 1, 0, 0},           {205, "アイテム", 360, 0, 1, 0, 1, 0},
        {207, "壊せる木箱", 120, 240, 1, 1, 0, 0}, {208, "押せる箱", 180, 240, 1, 1, 1, 0},
        {209, "酒場の食料", 120, 240, 1, 1, 0, 0}, {210, "宝箱", 60, 0, 1, 1, 0, 0},
        {211, "お店", 660, 0, 1, 0, 0, 0},         {220, "イベント", 0, 0, 0, 0, 1, 0},
        {221, "イベント", 0, 0, 0, 0, 0, 0},       {222, "イベント", 480, 0, 0, 0, 0, 4},
        {224, "民家", 600, 0, 1, 0, 0, 0},         {225, "離脱地点", 480, 0, 1, 0, 0, 0},
        {226, "イベント", 0, 0, 0, 0, 0, 2},       {230, "制圧地点", 420, 0, 1, 0, 0, 0},
        {231, "防衛ポイント", 540, 0, 1, 0, 1, 0}, {233, "イベント", 0, 0, 1, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Read before the event is made: the factory gives the new event the current index.
        const int32_t serial = g_NextEventIndex;
        CEventBaseObject* e = Place(row.id, 2, 3);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->serial, serial);
        EXPECT_EQ(e->typeId, row.id);
        EXPECT_EQ(e->name, row.name);
        EXPECT_EQ(e->spriteU, row.u);
        EXPECT_EQ(e->spriteV, row.v);
        EXPECT_EQ(e->visible, row.visible);
        EXPECT_EQ(e->blocks, row.blocks);
        EXPECT_EQ(e->perFrame, row.perFrame);
        EXPECT_EQ(e->phaseHook, row.hook);
        EXPECT_EQ(e->durability, 1);
    }
    EXPECT_EQ(static_cast<CEvent_Light*>(Place(233, 0, 0))->alpha, 50.0f);
    // 10 is the constructor's value. The first Update can replace it: with value 0 it becomes 7,
    // as the turn talk test shows.
    EXPECT_EQ(static_cast<CEventTalk_Turn*>(Place(226, 0, 0))->talkTurn, 10);
    // Kind 228 is checked through its table row alone, without building an event.
    const EventKindRow* detonator = FindEventKind(228);
    ASSERT_NE(detonator, nullptr);
    EXPECT_EQ(detonator->infoPanel, 2);
    EXPECT_NE(std::string(detonator->extraText).find("４箇所同時に"), std::string::npos);
}

TEST_F(EventKindTest, IdsWithoutAClassMakeNothingAndTakeNoSerial)
{
    for (int32_t id : {199, 201, 204, 206, 212, 219, 234, 239, -1}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Place(id, 1, 1), nullptr);
    }
    EXPECT_TRUE(g_Field.events.empty());
    // Failed ids must not use up serials, or the numbers of the events placed after them would
    // shift.
    EXPECT_EQ(g_NextEventIndex, 0);
}

TEST_F(EventKindTest, ChestOpensOnceAndGivesItsItem)
{
    // The reward goes to the selected unit, so player 2 is the one whose slots are checked.
    g_Field.selectedUnit = 2;
    CEventBaseObject* chest = Place(200, 4, 5, 11);
    chest->Update();
    const FieldEffect* icon = LastEffect(FX_CELL_ICON);
    ASSERT_NE(icon, nullptr);
    // The cell's corner at 60 pixels a cell plus (50, 20), which gives (290, 320) for cell (4, 5).
    EXPECT_EQ(icon->x, 4 * 60 + 50);
    EXPECT_EQ(icon->y, 5 * 60 + 20);
    const FieldEffect* note = LastEffect(FX_REWARD_NOTE);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->value, 11.0f);
    EXPECT_EQ(note->x, 20.0f);
    EXPECT_EQ(note->y, 650.0f);
    EXPECT_EQ(ItemNumberInSlot(Player(2), 0), 11);
    EXPECT_EQ(chest->runState, EVENT_FINISHED);
    // The sprite moves from u 60 to 120 once the chest is open.
    EXPECT_EQ(chest->spriteU, 120);
    EXPECT_EQ(chest->spriteV, 0);

    const size_t effects = ActiveEffects().size();
    // A finished chest ignores a second Update: no new effect, and the unit's second slot stays
    // empty.
    chest->Update();
    EXPECT_EQ(ActiveEffects().size(), effects);
    EXPECT_EQ(Player(2).items[1], -1);
}

TEST_F(EventKindTest, RewardsAndFlagsOutsideTheirTablesTouchNothing)
{
    // No player takes the item through index 14, yet the chest still finishes.
    g_Field.selectedUnit = 14;
    CEventBaseObject* chest = Place(210, 1, 1, 11);
    // 100 is one past the last flag that gets set; 99, further down, is the highest that works.
    chest->flagIndex = 100;
    chest->Update();
    EXPECT_EQ(chest->runState, EVENT_FINISHED);
    for (const CPlayerCharacter* unit : g_Field.players)
        EXPECT_EQ(unit->items[0], -1);
    EXPECT_EQ(std::count(std::begin(g_StageFlags), std::end(g_StageFlags), 1), 0);

    g_Field.selectedUnit = 0;
    CEventBaseObject* special = Place(210, 2, 1, 11);
    special->flagIndex = 99;
    special->Update();
    EXPECT_EQ(g_StageFlags[99], 1);

    CEventBaseObject* trigger = Place(220, 5, 5);
    trigger->flagIndex = -3;
    PutPlayer(0, 5, 5);
    Frame();
    EXPECT_EQ(trigger->runState, EVENT_FINISHED);
    // The one flag counted is 99 from the chest above. The trigger with index -3 finishes without
    // setting any.
    EXPECT_EQ(std::count(std::begin(g_StageFlags), std::end(g_StageFlags), 1), 1);
}

TEST_F(EventKindTest, AreaAndTurnTriggersSetTheirFlag)
{
    CEventBaseObject* area = Place(220, 3, 3);
    area->flagIndex = 7;
    // With nobody on the cell the trigger must stay quiet; the flag comes in the first frame after
    // a player stands there.
    Frame();
    EXPECT_EQ(g_StageFlags[7], 0);
    PutPlayer(1, 3, 3);
    Frame();
    EXPECT_EQ(g_StageFlags[7], 1);
    EXPECT_EQ(area->runState, EVENT_FINISHED);

    struct Case {
        int32_t value, turn, flag;
    };
    // Value 3 sets the flag at turn 3 but not at turn 2, and value 0 sets it at turn 1.
    for (const Case& c : {Case{3, 2, 0}, Case{3, 3, 1}, Case{0, 1, 1}}) {
        g_StageFlags[8] = 0;
        g_TurnCount = c.turn;
        CEventBaseObject* t = Place(221, 0, 0, c.value);
        t->flagIndex = 8;
        t->Update();
        EXPECT_EQ(g_StageFlags[8], c.flag);
        // The trigger finishes whether or not its turn matched, so a runner waiting for it can
        // move on.
        EXPECT_EQ(t->runState, EVENT_FINISHED);
    }
}

TEST_F(EventKindTest, PushBoxSlidesOneCellOrStops)
{
    struct Case {
        const char* what;
        int32_t direction;
        int32_t frames;     // frames until the slide ended
        int32_t endX;
    };
    // The box sits at (5, 5); a wall at (4, 5), a unit at (8, 5).
    const Case cases[] = {{"wall", 4, 1, 5}, {"free", 6, 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        PutObject(4, 5, MAP_OBJECT_WALL);
        CEventBaseObject* box = Place(208, 5, 5);
        g_BattleMap.subState = BMS_PUSH;
        box->StartSlide(c.direction, 1);
        int32_t frames = 0;
        // Capped, so a slide that never ends shows as a wrong frame count.
        while (box->slideCells > 0 && frames < 20) {
            Frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(box->cellX, c.endX);
        EXPECT_EQ(box->cellY, 5);
        EXPECT_EQ(g_BattleMap.subState, BMS_PLAYER_IDLE);
    }

    ResetWorld();
    g_Field.AllocateEffects();
    MakePlayers();
    PutPlayer(0, 8, 5);
    CEventBaseObject* box = Place(208, 5, 5);
    // Started from state 56, the end of the slide leads to BMS_ENEMY_AI, where the pushes from
    // BMS_PUSH above went back to BMS_PLAYER_IDLE.
    g_BattleMap.subState = 56;
    // Five cells are asked for, but the unit at x 8 stops the box at 7 after two. Five full cells
    // would take 30 frames, within the cap of 40.
    box->StartSlide(6, 5);
    for (int i = 0; i < 40 && box->slideCells > 0; ++i)
        Frame();
    EXPECT_EQ(box->cellX, 7);
    EXPECT_EQ(box->slideCells, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_ENEMY_AI);
}

TEST_F(EventKindTest, SlideEndLeavesLaterPhasesAlone)
{
    CEventBaseObject* box = Place(208, 0, 0);
    // 73 is the turn end's run state in eventrunner. The blocked slide ends in this frame but must
    // not pull the battle map out of that phase.
    g_BattleMap.subState = 73;
    box->StartSlide(8, 1);  // off the map
    Frame();
    EXPECT_EQ(box->cellY, 0);
    EXPECT_EQ(g_BattleMap.subState, 73);
}

TEST_F(EventKindTest, PickupGivesByItsTable)
{
    struct Row {
        int32_t value, note, hp, item, money;
    };
    // Value and note number are not the same: values 1 and 2 share note 1, and value 3 shows note
    // 2. Value 13 gives nothing and shows no note, but the pickup is still used up and its icon
    // still appears.
    const Row rows[] = {
        {0, 0, 5, -1, 0},    {1, 1, 0, 152, 0},   {2, 1, 0, 153, 0},   {3, 2, 0, -1, 200},  {4, 3, 0, 154, 0},
        {5, 5, 0, 170, 0},   {6, 6, 0, 171, 0},   {7, 7, 0, 150, 0},   {8, 8, 0, 175, 0},   {9, 9, 0, 173, 0},
        {10, 10, 0, -1, 500}, {11, 11, 0, 178, 0}, {12, 12, 0, 176, 0}, {13, -1, 0, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        ResetWorld();
        g_Field.AllocateEffects();
        MakePlayers();
        CPlayerCharacter& unit = PutPlayer(3, 6, 6);
        // Hp 10 of 30 leaves room for the 5 points of value 0, so the maximum does not cut the
        // heal short.
        unit.maxHp = 30;
        unit.hp = 10;
        CEventBaseObject* pickup = Place(205, 6, 6, row.value);
        Frame();
        const FieldEffect* note = LastEffect(FX_PICKUP_NOTE);
        if (row.note < 0) {
            EXPECT_EQ(note, nullptr);
        } else {
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->value, row.note);
        }
        EXPECT_NE(LastEffect(FX_CELL_ICON), nullptr);
        EXPECT_EQ(unit.hp, 10 + row.hp);
        EXPECT_EQ(ItemNumberInSlot(unit, 0), row.item);
        // Compares the whole purse, not the gain, so it relies on ResetWorld putting the money
        // back to zero between rows.
        EXPECT_EQ(g_BattleMap.money, row.money);
        EXPECT_EQ(pickup->gone, 1);
        EXPECT_EQ(pickup->runState, EVENT_FINISHED);
        // Taking a pickup settles the move: it can no longer be undone.
        EXPECT_EQ(unit.canUndoMove, 0);
    }
}

TEST_F(EventKindTest, PanelRisesForWhatElseIsOnTheCell)
{
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    g_MapCursor.SetCell(4, 4);
    CEventBaseObject* chest = Place(200, 4, 4);
    // For row 4 this is 420. A unit lifts the panel by 80 to 340, and a trap as well by 160 to
    // 260.
    const float base = 4 * 60 + 180;
    struct Case {
        bool unit, trap;
        float raise;
    };
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 80}, Case{true, true, 160}}) {
        // The world is not reset between these cases, so what one row puts on the cell is still
        // there for the next.
        if (c.unit)
            PutPlayer(0, 4, 4);
        if (c.trap)
            PutTrap(4, 4);
        g_Field.RebuildLayers();
        chest->Draw();
        EXPECT_EQ(chest->screenY, base - c.raise);
    }
    // With the cursor on another cell the panel drops back to 420, although the unit and the trap
    // are still there.
    g_MapCursor.SetCell(5, 4);
    chest->Draw();
    EXPECT_EQ(chest->screenY, base);
}

TEST_F(EventKindTest, SecondEventOverANonBlockingFirstRisesToo)
{
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    g_MapCursor.SetCell(2, 2);
    // Placed first so that it comes before the second event on the cell, whose panel then rises
    // from 300 to 220.
    Place(224, 2, 2);
    CEventBaseObject* second = Place(230, 2, 2);
    g_Field.RebuildLayers();
    second->Draw();
    EXPECT_EQ(second->screenY, 2 * 60 + 180 - 80);
}

TEST_F(EventKindTest, TurnTalkGivesThePhaseBackOutsideTheTurnEnd)
{
    CEventTalk_Turn* talk = static_cast<CEventTalk_Turn*>(Place(226, 0, 0, 3));
    talk->runState = EVENT_RUNNING;
    g_BattleMap.subState = 55;
    // 55 is the enemy phase's run state. A talk with value 3 goes back to idle there and keeps its
    // enemy phase hook.
    talk->Update();
    EXPECT_EQ(talk->runState, EVENT_IDLE);
    EXPECT_EQ(talk->phaseHook, ENEMY_PHASE_START);

    CEventTalk_Turn* turnEnd = static_cast<CEventTalk_Turn*>(Place(226, 0, 1, 0));
    turnEnd->runState = EVENT_RUNNING;
    // With value 0 the first Update moves the talk to the TURN_END hook with turn 7 and leaves it
    // running; it asks no talk yet.
    turnEnd->Update();
    EXPECT_EQ(turnEnd->phaseHook, TURN_END);
    EXPECT_EQ(turnEnd->talkTurn, 7);
    EXPECT_EQ(turnEnd->runState, EVENT_RUNNING);

    g_BattleMap.subState = 73;
    // One turn early, the event goes idle instead of finished, so it can still be marked at a
    // later turn end.
    g_TurnCount = 6;
    turnEnd->Update();
    EXPECT_EQ(turnEnd->runState, EVENT_IDLE);

    g_TurnCount = 7;
    // Set by hand, as the early turn left the event idle; in play MarkHook would do it.
    turnEnd->runState = EVENT_RUNNING;
    turnEnd->Update();
    EXPECT_EQ(ADVMapManager::getInstance()->lastTalkId(), 72);
    EXPECT_EQ(g_BattleMap.subState, 74);
    EXPECT_EQ(g_BattleMap.mapTalkKind, 2);
    // Puts the run state back, as the runner does once a talk is over. The next Update then
    // finishes the event instead of asking again.
    g_BattleMap.subState = 73;
    turnEnd->Update();
    EXPECT_EQ(turnEnd->runState, EVENT_FINISHED);
}

TEST_F(EventKindTest, HouseTellsItsTalkThenGives)
{
    g_Field.selectedUnit = 1;
    CEventBaseObject* house = Place(224, 3, 3, 0);
    house->Activate();
    EXPECT_EQ(house->runState, EVENT_RUNNING);
    // A visit takes two updates: the first asks the talk and moves to state 23, and the second,
    // once the state is 24, gives the reward and opens the command menu.
    g_BattleMap.subState = BMS_VISIT;
    UpdateRunningHouses();
    EXPECT_EQ(ADVMapManager::getInstance()->lastTalkId(), 1);
    EXPECT_EQ(g_BattleMap.subState, 23);
    g_BattleMap.subState = 24;
    UpdateRunningHouses();
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_EQ(ItemNumberInSlot(Player(1), 0), 152);
    const FieldEffect* note = LastEffect(FX_REWARD_NOTE);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->value, 152.0f);
    EXPECT_EQ(house->runState, EVENT_FINISHED);
    EXPECT_EQ(house->visible, 0);
    EXPECT_EQ(Player(1).canUndoMove, 0);
    // A house that has given its reward stays finished, so a second visit cannot pay again.
    house->Activate();
    EXPECT_EQ(house->runState, EVENT_FINISHED);

    CEventBaseObject* money = Place(224, 4, 3, 11);
    money->Activate();
    // The first Update tells the talk and the second pays, here without the state being set to 24
    // in between.
    money->Update();
    money->Update();
    EXPECT_EQ(g_BattleMap.money, 2000);
    EXPECT_EQ(LastEffect(FX_REWARD_NOTE)->value, 2004.0f);

    // Value 12 has no talk to tell: Update leaves both the battle map's state and the house's step
    // as they were.
    CEventBaseObject* unknown = Place(224, 5, 3, 12);
    unknown->Activate();
    g_BattleMap.subState = BMS_VISIT;
    unknown->Update();
    EXPECT_EQ(g_BattleMap.subState, BMS_VISIT);
    EXPECT_EQ(unknown->step, 0);
}

TEST_F(EventKindTest, DefencePointLosesThreeFramesAfterAnEnemyArrives)
{
    CEventBaseObject* point = Place(231, 6, 2);
    Frame();
    EXPECT_EQ(point->step, 0);
    PutEnemy(6, 2);
    // The step rises by one in each frame with the enemy on the cell: 1, then 2, and the third
    // frame finishes the point and ends the game.
    Frame();
    EXPECT_EQ(point->step, 1);
    Frame();
    EXPECT_EQ(point->step, 2);
    EXPECT_NE(g_BattleMap.subState, BMS_GAME_OVER);
    Frame();
    EXPECT_EQ(point->runState, EVENT_FINISHED);
    EXPECT_EQ(g_BattleMap.subState, BMS_GAME_OVER);
}

TEST_F(EventKindTest, MoveToPointArmsEnemiesOnItsCell)
{
    CEventBaseObject* point = Place(222, 1, 1);
    point->param12 = 55;
    CEnemyCharacter* on = PutEnemy(1, 1);
    CEnemyCharacter* off = PutEnemy(2, 1);
    // Arms the enemy standing on (1, 1) and leaves its neighbour at 0.
    point->Update();
    EXPECT_EQ(on->aiParam, 56);
    EXPECT_EQ(off->aiParam, 0);
    EXPECT_EQ(point->runState, EVENT_FINISHED);
    // Visibility is decided in Draw from param12: the same point is hidden at 55 and shown, with
    // its name, at 56.
    point->Draw();
    EXPECT_EQ(point->visible, 0);
    point->param12 = 56;
    point->Draw();
    EXPECT_EQ(point->visible, 1);
    EXPECT_EQ(point->name, "離脱ポイント");
}

TEST_F(EventKindTest, LightAlphaTurnsAtItsRangeAndTheLayerWraps)
{
    auto* light = static_cast<CEvent_Light*>(Place(233, 0, 0, 1));
    light->Draw();
    // One Draw adds 0.4 to the alpha and moves the layer one pixel left. 0.4 has no exact float
    // value, hence the tolerance.
    EXPECT_NEAR(light->alpha, 50.4f, 1e-4);
    EXPECT_EQ(light->screenX, -1.0f);
    float peak = 0.0f;
    int frames = 1;
    while (light->alphaRising && frames < 500) {
        light->Draw();
        ++frames;
        peak = std::max(peak, light->alpha);
    }
    // The alpha turns in the first Draw that reaches 99, so it passes the limit by less than one
    // step. The lower turn at 10 follows the same rule.
    EXPECT_GE(peak, 99.0f);
    EXPECT_LT(peak, 99.0f + 0.4f);
    while (!light->alphaRising && frames < 1000) {
        light->Draw();
        ++frames;
    }
    EXPECT_LE(light->alpha, 10.0f);
    EXPECT_GT(light->alpha, 10.0f - 0.4f);
    // frames runs on through the three loops. At one pixel a Draw the layer needs 2047 of them to
    // get here, and the next one wraps it to 0 instead of -2048.
    while (light->screenX > -2047.0f && frames < 3000) {
        light->Draw();
        ++frames;
    }
    light->Draw();
    EXPECT_EQ(light->screenX, 0.0f);

    // The origin is the layer's offset minus the view's: -5 - 30 = -35 across and -303 down, with
    // a second copy 2048 to the right.
    const LightLayerOrigins near = LightLayerPlacement(-5.0f, 30.0f, 303.0f);
    ASSERT_EQ(near.count, 2);
    EXPECT_EQ(near.x[0], -35.0f);
    EXPECT_EQ(near.x[1], -35.0f + 2048.0f);
    EXPECT_EQ(near.y[1], -303.0f);
    // One pixel further down, at 304, a second row is needed: it starts at -304 + 1024 = 720,
    // which makes four copies.
    const LightLayerOrigins far = LightLayerPlacement(0.0f, 0.0f, 304.0f);
    ASSERT_EQ(far.count, 4);
    EXPECT_EQ(far.y[2], -304.0f + 1024.0f);
    EXPECT_EQ(far.x[3], 2048.0f);

    // Value 4 selects no known light, so Draw leaves the alpha at the constructor's 50.
    auto* unknown = static_cast<CEvent_Light*>(Place(233, 0, 0, 4));
    unknown->Draw();
    EXPECT_EQ(unknown->alpha, 50.0f);
}

TEST_F(EventKindTest, WithdrawalPointShowsByValue)
{
    CEventBaseObject* point = Place(225, 1, 1, 1);
    point->Draw();
    EXPECT_EQ(point->visible, 0);
    // Changed on the same event: Draw works out visibility from the current value, so a hidden
    // point can appear later.
    point->value = 0;
    point->Draw();
    EXPECT_EQ(point->visible, 1);
}

TEST_F(EventKindTest, DoorOpensOnceAndIsGone)
{
    CEventBaseObject* door = Place(203, 2, 2, 1);
    door->Update();
    EXPECT_EQ(door->spriteU, 240);
    EXPECT_EQ(door->gone, 1);
    EXPECT_EQ(door->runState, EVENT_FINISHED);
    // The cell's blocking is read from the layers, so they have to be rebuilt without the door
    // before the cell counts as free.
    g_Field.RebuildLayers();
    EXPECT_TRUE(g_Field.IsCellFree(2, 2));
}

}  // namespace
