// The field's factories: classes by type id and difficulty, ids that make
// nothing and move no counter, serials equal to list indexes, what each
// placement field becomes, the chapter talks and badges, the items given,
// the map-object table, the shared steps of events and traps, and the
// player units.
#include "game/unit/UnitClasses.h"

#include "tests/game/field/ClassName.h"
#include "tests/game/field/FieldTestWorld.h"

namespace {

// Sets only the type id and the cell; every other field stays as CObjectChip itself leaves it.
// Tests that care about a level, mode or item fill it in on the returned copy.
CObjectChip Placement(int32_t typeId, int32_t x = 2, int32_t y = 3)
{
    CObjectChip p;
    p.typeId = typeId;
    p.x = x;
    p.y = y;
    return p;
}

// Snapshot of the five serial counters and the sizes of the lists they number, plus the two item
// lists. Comparing two snapshots shows whether anything was made in between.
struct Counters {
    int32_t enemy, other, event, object, trap;
    size_t enemies, others, events, objects, traps, enemyItems, otherItems;

    static Counters Now()
    {
        // Filled by position, so the order must follow the two member lines above. Swapping two
        // entries of the same type would still compile and only mislabel the fields.
        return {g_NextEnemyIndex,      g_NextOtherIndex,        g_NextEventIndex,
                g_NextObjectIndex,     g_NextTrapIndex,         g_Field.enemies.size(),
                g_Field.others.size(), g_Field.events.size(),   g_Field.mapObjects.size(),
                g_Field.traps.size(),  g_ItemPool.enemyItems.size(), g_ItemPool.otherItems.size()};
    }
    bool operator==(const Counters& o) const
    {
        // Written out by hand: a member added to the struct has to be added here as well, or a
        // change in it goes unnoticed.
        return enemy == o.enemy && other == o.other && event == o.event && object == o.object && trap == o.trap &&
               enemies == o.enemies && others == o.others && events == o.events && objects == o.objects &&
               traps == o.traps && enemyItems == o.enemyItems && otherItems == o.otherItems;
    }
};

using Factory = FieldTestWorld;

TEST_F(Factory, EnemyClassByTypeIdAndDifficulty)
{
    struct Case {
        int32_t typeId;
        int32_t difficulty;
        const char* className;
    };
    // Type 1 changes to its _HARD class at difficulty 2, while 99 gives the same class at both
    // difficulties.
    const Case cases[] = {
        {1, 1, "CEnemy_Narazumono_Sword01"},      {1, 2, "CEnemy_Narazumono_Sword01_HARD"},
        {18, 2, "CEnemy_Narazumono_Armor03_HARD"}, {34, 1, "CEnemy_Tukaima_Bomb03"},
        {72, 2, "CBoss_Chris_HARD"},               {80, 1, "CBoss_NiseHime01"},
        {86, 2, "CBoss_Majo02_HARD"},              {99, 1, "CBoss_Test"},
        {99, 2, "CBoss_Test"},
    };
    for (const Case& c : cases) {
        // CreateEnemy takes only the placement, so the difficulty reaches it through the save data
        // and has to be set before the call.
        g_SaveData.difficulty = c.difficulty;
        CEnemyCharacter* unit = g_Field.CreateEnemy(Placement(c.typeId));
        ASSERT_NE(unit, nullptr) << c.typeId;
        EXPECT_EQ(ClassName(*unit), c.className);
        // The unit id stays the placement's type id at either difficulty: type 1 gives 1 for the
        // plain class and for the _HARD one.
        EXPECT_EQ(unit->unitId, c.typeId);
    }
}

TEST_F(Factory, IdsOutsideTheTablesMakeNothingAndMoveNoCounter)
{
    // Filled lists make the check stronger: a failed make that cleared or reset something would
    // show as well as one that added something.
    MakePlayers();
    g_Field.CreateEnemy(Placement(1));  // something in the lists already
    struct EnemyCase {
        int32_t typeId;
        int32_t difficulty;
    };
    // Two kinds of refusal: ids without a class, such as 19 at both difficulties, and good ids
    // with a difficulty other than 1 or 2. Even 99, whose class is the same for both difficulties,
    // makes nothing at 0 or -2.
    const EnemyCase enemies[] = {{19, 1}, {19, 2}, {0, 1},  {35, 1}, {69, 2}, {73, 1}, {74, 2}, {87, 1},
                                 {98, 2}, {100, 1}, {-1, 1}, {1, 0}, {1, 3}, {99, 0}, {99, -2}};
    // The placement carries an item so that a factory which made items before refusing the id
    // would grow an item list and fail the comparison at the end.
    CObjectChip withItems = Placement(0);
    withItems.items[0] = 1;
    const Counters before = Counters::Now();
    for (const EnemyCase& c : enemies) {
        g_SaveData.difficulty = c.difficulty;
        withItems.typeId = c.typeId;
        EXPECT_EQ(g_Field.CreateEnemy(withItems), nullptr) << c.typeId << "/" << c.difficulty;
    }
    // The last enemy case left the difficulty at -2. Back at 1, the refusals below cannot be put
    // down to a bad difficulty.
    g_SaveData.difficulty = 1;
    // 119 and 124 sit just outside 120 to 123, the ids that ThirdFactionUnits makes. 1 is a good
    // enemy id and still makes nothing here.
    for (int32_t id : {0, 119, 124, 139, 1}) {
        withItems.typeId = id;
        EXPECT_EQ(g_Field.CreateOtherUnit(withItems, g_NextOtherIndex), nullptr) << id;
    }
    for (int32_t id : {0, 199, 201, 204, 206, 212, 219, 234, 239, 240, 300})
        EXPECT_EQ(g_Field.CreateEvent(Placement(id)), nullptr) << id;
    // 150 and 154 are refused as stage traps. The PlaceTrap list below leaves them out, so this
    // test says nothing about placing them.
    for (int32_t id : {0, 139, 150, 154, 155, 179})
        EXPECT_EQ(g_Field.CreateStageTrap(Placement(id)), nullptr) << id;
    for (int32_t id : {0, 139, 155, 200})
        EXPECT_EQ(g_Field.PlaceTrap(1, 1, id, 0), nullptr) << id;
    // 4, 99 and 103 border the two runs that MapObjectTable makes, 1 to 3 and 100 to 102.
    for (int32_t chip : {0, -1, 4, 99, 103, 199, 200})
        EXPECT_EQ(g_Field.CreateMapObject(1, 1, chip), nullptr) << chip;
    // One comparison covers all the calls above. When it fails it prints no fields, so narrow it
    // down by taking a snapshot after each loop.
    EXPECT_TRUE(Counters::Now() == before);
}

TEST_F(Factory, SerialsEqualListIndexes)
{
    // The four kinds are made in turn rather than one after the other. If two of them shared a
    // counter, the enemy of the first round would already get serial 1 instead of 0.
    for (int i = 0; i < 3; ++i) {
        CMapBaseObject* object = g_Field.CreateMapObject(i, 0, MAP_OBJECT_GRASS);
        EXPECT_EQ(object->serial, i);
        // The returned pointer is the list entry itself, found under the serial just given, so a
        // serial can serve as an index into the list.
        EXPECT_EQ(g_Field.mapObjects[i], object);
        CEnemyCharacter* enemy = g_Field.CreateEnemy(Placement(1 + i));
        EXPECT_EQ(enemy->serial, i);
        EXPECT_EQ(g_Field.enemies[i], enemy);
        CEventBaseObject* event = PutEvent(i, 1, 200);
        EXPECT_EQ(event->serial, i);
        EXPECT_EQ(g_Field.events[i], event);
        CTrapBaseObject* trap = PutTrap(i, 2);
        EXPECT_EQ(trap->serial, i);
        EXPECT_EQ(g_Field.traps[i], trap);
    }
    // Each counter holds the next serial to give: after 0, 1 and 2 it stands at 3, which is also
    // the list's size.
    EXPECT_EQ(g_NextObjectIndex, 3);
    EXPECT_EQ(g_NextEnemyIndex, 3);
    EXPECT_EQ(g_NextEventIndex, 3);
    EXPECT_EQ(g_NextTrapIndex, 3);
}

TEST_F(Factory, EnemyTakesThePlacementsValues)
{
    // The same type straight from the roster, without a placement, as the measure for the growth
    // in hit points below.
    const std::unique_ptr<CEnemyCharacter> plain = UnitRoster::MakeEnemy(4, 1);
    CObjectChip p = Placement(4, 7, 9);
    // The fractions tell cutting off from rounding: 6.9 must become 6 and 11.5 must become 11. The
    // negative value2 also rules out rounding down, since -2.5 must become -2 and not -3.
    p.level = 6.9f;
    p.state = 11.5f;
    p.mode = 12;
    p.mode2 = 3;
    p.mode3 = 5;
    p.param1 = 21;
    p.param2 = 22;
    p.param3 = 23;
    p.value1 = 4.75f;
    p.value2 = -2.5f;
    CEnemyCharacter* unit = g_Field.CreateEnemy(p);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->level, 6);
    EXPECT_GT(unit->maxHp, plain->maxHp);  // grown to the level
    EXPECT_EQ(unit->cellX, 7);
    EXPECT_EQ(unit->cellY, 9);
    // A cell is 60 pixels wide and the field starts at 180: 7 x 60 + 180 = 600, and 9 x 60 + 180 =
    // 720 for the row.
    EXPECT_EQ(unit->pixelX, 600.0f);
    EXPECT_EQ(unit->pixelY, 720.0f);
    EXPECT_EQ(unit->actionState, 11);
    // The mode is stored twice, as the placed mode and as the current AI mode.
    EXPECT_EQ(unit->aiPlacedMode, 12);
    EXPECT_EQ(unit->aiMode, 12);
    EXPECT_EQ(unit->aiMode1, 3);
    EXPECT_EQ(unit->aiMode2, 5);
    // The numbering shifts between the two types: param1 lands in aiParam2, param2 and param3 in
    // the two triggers, and value2 in aiParam. Distinct numbers in the placement make a mix-up
    // visible.
    EXPECT_EQ(unit->aiParam2, 21);
    EXPECT_EQ(unit->aiTrigger1, 22);
    EXPECT_EQ(unit->aiTrigger2, 23);
    EXPECT_EQ(unit->aiSwitchTurn, 4);
    EXPECT_EQ(unit->aiParam, -2);
    EXPECT_EQ(unit->ailment, STATUS_PLACED);
    // Only the mode differs from the first make, so it is the mode that decides the ailment: 12
    // gives STATUS_PLACED, 11 leaves STATUS_NONE.
    p.mode = 11;
    EXPECT_EQ(g_Field.CreateEnemy(p)->ailment, STATUS_NONE);
}

TEST_F(Factory, ChapterTalksAndBadges)
{
    struct Case {
        int32_t chapter;
        int32_t typeId;
        float value2;
        bool badge;
        int32_t talkBefore;  // 0: the roster's talks stay
        int32_t talkAfter;
        int32_t move;        // 0: the roster's move stays
    };
    // The same unit changes with the chapter: 71 has a badge and talks 8 and 9 in chapter 1, talks
    // 24 and 25 without a badge in chapter 2, and nothing special in chapter 4. Some rows also
    // hang on value2: unit 17 in chapter 7 needs the 1, and unit 5 in chapter 14 gets its badge at
    // 2 but not at 0.9.
    const Case cases[] = {
        {1, 71, 0, true, 8, 9, 0},    {1, 70, 0, false, 15, 16, 0}, {2, 71, 0, false, 24, 25, 0},
        {2, 70, 0, false, 17, 18, 0}, {3, 24, 0, true, 22, 23, 0},  {5, 27, 0, true, 41, 42, 3},
        {6, 30, 0, true, 51, 52, 0},  {7, 17, 1, true, 61, 62, 0},  {7, 17, 0, false, 0, 0, 0},
        {14, 5, 2, true, 0, 0, 0},    {14, 85, 1, true, 0, 0, 0},   {14, 5, 0.9f, false, 0, 0, 0},
        {1, 72, 0, false, 0, 0, 0},   {4, 71, 0, false, 0, 0, 0},   {3, 25, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.chapter << " unit " << c.typeId);
        // The unit without any chapter change. Where a case names no talk, badge or move, the
        // placed unit is compared with this one and not with zero, because the roster may give
        // values of its own.
        const std::unique_ptr<CEnemyCharacter> roster = UnitRoster::MakeEnemy(c.typeId, 1);
        g_Chapter = c.chapter;
        CObjectChip p = Placement(c.typeId);
        p.value2 = c.value2;
        CEnemyCharacter* unit = g_Field.CreateEnemy(p);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->mapMark, c.badge ? 2 : roster->mapMark);
        // Row 0 is the talk before the fight and row 1 the one after it.
        for (int row = 0; row < 2; ++row) {
            const int32_t id = row == 0 ? c.talkBefore : c.talkAfter;
            if (id == 0) {
                EXPECT_EQ(unit->fightTalks.id[row], roster->fightTalks.id[row]);
                EXPECT_EQ(unit->fightTalks.condition[row], roster->fightTalks.condition[row]);
                continue;
            }
            EXPECT_EQ(unit->fightTalks.id[row], id);
            // A chapter talk replaces the whole row: condition 1 before the fight or 3 after it,
            // partner -1, and done back at 0 so that it can still play.
            EXPECT_EQ(unit->fightTalks.condition[row], row == 0 ? 1 : 3);
            EXPECT_EQ(unit->fightTalks.partner[row], -1);
            EXPECT_EQ(unit->fightTalks.done[row], 0);
        }
        EXPECT_EQ(unit->stats[STAT_MOVE], c.move ? c.move : roster->stats[STAT_MOVE]);
        // A chapter's move must reach the effective stats too. Setting the base stat alone would
        // leave effStats at the roster's figure.
        if (c.move) {
            EXPECT_EQ(unit->effStats[STAT_MOVE], c.move);
        }
    }
}

TEST_F(Factory, UnitsTakeOnlyTheItemsThatWereMade)
{
    // An item of another unit is the newest of the list before the placement.
    const int32_t foreign = g_ItemPool.CreateEnemyItem(2);
    // The item numbers go in below: 0 is an empty place, 99999 and -4 make no item, and 3 and 5
    // do.
    CObjectChip p = Placement(1);
    const int32_t numbers[kObjectChipItems] = {0, 3, 99999, -4, 5};
    std::copy(std::begin(numbers), std::end(numbers), p.items);
    // A counter away from 0 lets the holder checks tell this unit's serial from the foreign item's
    // holder, which is 0.
    g_NextEnemyIndex = 4;
    CEnemyCharacter* unit = g_Field.CreateEnemy(p);
    ASSERT_NE(unit, nullptr);
    // The foreign item plus the two that could be made. It is an ASSERT because the lines below
    // look up entries 1 and 2.
    ASSERT_EQ(g_ItemPool.enemyItems.size(), 3u);
    // The unit stores indexes into the item list, not item numbers. They are packed from the first
    // slot, although 3 and 5 stood in the second and fifth place of the placement.
    EXPECT_EQ(unit->items[0], 1);
    EXPECT_EQ(unit->items[1], 2);
    for (int slot = 2; slot < kInventorySlots; ++slot)
        EXPECT_EQ(unit->items[slot], -1);
    EXPECT_EQ(g_ItemPool.EnemyItem(1)->number, 3);
    EXPECT_EQ(g_ItemPool.EnemyItem(1)->holder, 4);
    EXPECT_EQ(g_ItemPool.EnemyItem(2)->holder, 4);
    // The item that was newest before the placement keeps its holder. Handing the unit the newest
    // item after every number, made or not, would have given this one away for the leading 0.
    EXPECT_EQ(g_ItemPool.EnemyItem(foreign)->holder, 0);

    // Third faction: its own list, the holder its serial counter.
    CObjectChip o = Placement(121);
    o.items[0] = 1;
    o.items[1] = 99999;
    g_NextOtherIndex = 2;
    // The second argument is 7 while the counter stands at 2, so the holder check at the end shows
    // which of the two is used: the counter.
    COtherCharacter* other = g_Field.CreateOtherUnit(o, 7);
    ASSERT_NE(other, nullptr);
    // Index 0 although the enemy list already has three items: the third faction's items are
    // numbered in a list of their own.
    EXPECT_EQ(other->items[0], 0);
    EXPECT_EQ(other->items[1], -1);
    ASSERT_EQ(g_ItemPool.otherItems.size(), 1u);
    EXPECT_EQ(g_ItemPool.OtherItem(0)->holder, 2);
}

TEST_F(Factory, ThirdFactionUnits)
{
    const char* names[] = {"COtherKokuyokuzoku01", "COtherKokuyokuzoku02", "COtherKokuyokuzoku03", "COtherTest"};
    g_Chapter = 1;
    // At difficulty 2 the class names below still have no _HARD form, unlike those of the enemies.
    g_SaveData.difficulty = 2;
    for (int32_t i = 0; i < 4; ++i) {
        CObjectChip p = Placement(120 + i, 4, 5);
        p.state = 11.0f;
        p.mode = 12;
        p.mode2 = 2;
        p.level = 3.0f;
        // The argument and the counter are equal here, so the serial check holds whichever of them
        // supplies it.
        COtherCharacter* unit = g_Field.CreateOtherUnit(p, g_NextOtherIndex);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(ClassName(*unit), names[i]);
        EXPECT_EQ(unit->serial, i);
        EXPECT_EQ(g_Field.others[i], unit);
        EXPECT_EQ(unit->actionState, ACTION_READY);  // not set for the third faction
        // Mode 12 would give an enemy STATUS_PLACED; here it is copied to aiMode and leaves the
        // ailment alone.
        EXPECT_EQ(unit->ailment, STATUS_NONE);
        EXPECT_EQ(unit->aiMode, 12);
        EXPECT_EQ(unit->aiMode1, 2);
        EXPECT_EQ(unit->cellX, 4);
        EXPECT_EQ(unit->pixelY, 480.0f);
    }
    EXPECT_EQ(g_NextOtherIndex, 4);
}

TEST_F(Factory, MapObjectTable)
{
    struct Case {
        int32_t chip;
        const char* className;
        const char* name;
        uint8_t walkers, flyers, hole;
        int32_t moveCost, defence, avoid, extra;
    };
    // The three blocking chips differ only in their flags: 100 stops walkers, 101 stops flyers
    // too, and 102 stops walkers and counts as a hole.
    const Case cases[] = {
        {1, "CObject_Kusa01", "草地", 0, 0, 0, 1, 0, 10, 0},
        {2, "CObject_Hasira01", "柱", 0, 0, 0, 1, 1, 15, 0},
        {3, "CObject_Hatake", "畑", 0, 0, 0, 2, 0, -10, 0},
        {100, "CObject_HitBlock", "壁", 1, 0, 0, 0, 0, 0, 0},
        {101, "CObject_HitBlock_High", "壁", 1, 1, 0, 0, 0, 0, 0},
        {102, "CObject_HitBlock_Hole", "穴", 1, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // All six go on the same cell, which also shows that an occupied cell is no reason to
        // refuse an object.
        CMapBaseObject* o = g_Field.CreateMapObject(5, 6, c.chip);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(ClassName(*o), c.className);
        EXPECT_EQ(o->name, c.name);
        EXPECT_EQ(o->blocksWalkers, c.walkers);
        EXPECT_EQ(o->blocksFlyers, c.flyers);
        EXPECT_EQ(o->hole, c.hole);
        EXPECT_EQ(o->moveCost, c.moveCost);
        EXPECT_EQ(o->defence, c.defence);
        EXPECT_EQ(o->avoidBonus, c.avoid);
        EXPECT_EQ(o->extraFigure, c.extra);
        EXPECT_EQ(o->broken, 0);
        EXPECT_EQ(o->durability[0], 1);
        EXPECT_EQ(o->durability[1], 1);
        EXPECT_EQ(o->cellX, 5);
        EXPECT_EQ(o->pixelX, 480.0f);
        EXPECT_EQ(o->pixelY, 540.0f);
    }
    // The bare base class blocks walkers. A row above with 0 for walkers therefore shows a class
    // that cleared the flag, not one that left it alone.
    const CMapBaseObject base;
    EXPECT_EQ(base.name, "");
    EXPECT_EQ(base.blocksWalkers, 1);
}

TEST_F(Factory, EventsTakeThePlacementsValues)
{
    CObjectChip p = Placement(226, 8, 1);
    p.state = 3.9f;
    p.level = 12.0f;
    p.value1 = 7.5f;
    p.value2 = -1.5f;
    p.mode = 1;
    p.mode2 = 2;
    p.mode3 = 3;
    p.param1 = 44;
    p.param2 = 45;
    p.param3 = 46;
    // A bare base object goes straight to AppendEvent, so what is checked is the shared step and
    // not the work of one event class. It starts out gone and finished, so that the reset of both
    // can be seen.
    auto made = std::make_unique<CEventBaseObject>();
    made->gone = 1;
    made->runState = EVENT_FINISHED;
    g_NextEventIndex = 0;
    // Ownership moves into the field here. The test keeps only the raw pointer, which is valid as
    // long as the field holds the event.
    CEventBaseObject* e = g_Field.AppendEvent(std::move(made), p);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, "イベント");
    EXPECT_EQ(e->typeId, 226);
    EXPECT_EQ(e->serial, 0);
    EXPECT_EQ(e->cellX, 8);
    EXPECT_EQ(e->cellY, 1);
    EXPECT_EQ(e->pixelX, 660.0f);
    EXPECT_EQ(e->pixelY, 240.0f);
    EXPECT_EQ(e->gone, 0);
    EXPECT_EQ(e->runState, EVENT_IDLE);
    // The placement's state becomes the event's value and its level the turn. Fractions are cut
    // toward zero: 3.9 gives 3, and value2 of -1.5 gives -1 in param12.
    EXPECT_EQ(e->value, 3);
    EXPECT_EQ(e->turn, 12);
    EXPECT_EQ(e->param11, 7);
    EXPECT_EQ(e->param12, -1);
    EXPECT_EQ(e->stageWord0, 1);
    EXPECT_EQ(e->stageWord1, 2);
    EXPECT_EQ(e->stageWord2, 3);
    EXPECT_EQ(e->flagIndex, 44);
    EXPECT_EQ(e->stageWord14, 45);
    EXPECT_EQ(e->stageWord15, 46);
    EXPECT_EQ(e->durability, 1);
    EXPECT_EQ(g_NextEventIndex, 1);
    // A null object is passed through as null without using up a serial, so a factory that found
    // no class can hand its empty result on.
    EXPECT_EQ(g_Field.AppendEvent(nullptr, p), nullptr);
    EXPECT_EQ(g_NextEventIndex, 1);
}

TEST_F(Factory, StageTrapsAimByValue1)
{
    struct Case {
        float value1;
        uint8_t classVisible;
        int32_t side;
        uint8_t visible;
    };
    // Only a value1 that cuts down to 1 aims at side 0 and forces the trap visible, so 1.9 acts
    // like 1.0. With 0 or 2 the side is 1 and the visibility stays as the class set it, as the two
    // rows with 0.0 show.
    const Case cases[] = {{1.0f, 0, 0, 1}, {1.9f, 0, 0, 1}, {0.0f, 0, 1, 0}, {0.0f, 1, 1, 1}, {2.0f, 0, 1, 0}};
    for (const Case& c : cases) {
        CObjectChip p = Placement(144, 3, 4);
        p.value1 = c.value1;
        p.state = 6.0f;
        auto made = std::make_unique<CTrapBaseObject>();
        made->visible = c.classVisible;
        // Set beforehand so that the check for 0 below proves a reset.
        made->removed = 1;
        CTrapBaseObject* t = g_Field.AppendStageTrap(std::move(made), p);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name, "わな");
        EXPECT_EQ(t->targetSide, c.side) << c.value1;
        EXPECT_EQ(t->visible, c.visible) << c.value1;
        EXPECT_EQ(t->stageValue, static_cast<int32_t>(c.value1));
        EXPECT_EQ(t->type, 144);
        EXPECT_EQ(t->param, 6);
        EXPECT_EQ(t->removed, 0);
        EXPECT_EQ(t->cellX, 3);
        EXPECT_EQ(t->pixelY, 420.0f);
    }
}

TEST_F(Factory, PlacedTrapsAimAtEnemiesButTheBombs)
{
    struct Case {
        int32_t type;
        int32_t classSide;
        int32_t side;
        int32_t turnsLeft;
    };
    // Type 146 keeps the side its class set, 3 or 1. Type 154 gets side 1 even from a class side
    // of 0, and the others are turned to side 0. Type 144 alone starts with 3 turns left.
    const Case cases[] = {
        {140, 1, 0, 0}, {144, 1, 0, 3}, {146, 3, 3, 0}, {146, 1, 1, 0}, {152, 3, 0, 0}, {154, 0, 1, 0},
    };
    for (const Case& c : cases) {
        auto made = std::make_unique<CTrapBaseObject>();
        made->targetSide = c.classSide;
        CTrapBaseObject* t = g_Field.AppendPlacedTrap(std::move(made), 9, 8, c.type, 4);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->targetSide, c.side) << c.type;
        EXPECT_EQ(t->turnsLeft, c.turnsLeft) << c.type;
        EXPECT_EQ(t->visible, 1);
        EXPECT_EQ(t->param, 4);
        EXPECT_EQ(t->type, c.type);
        EXPECT_EQ(t->cellY, 8);
        EXPECT_EQ(t->pixelX, 720.0f);
    }
    // One serial for each of the six cases, counted from 0.
    EXPECT_EQ(g_NextTrapIndex, 6);
}

TEST_F(Factory, PlayerUnitsOnceInIdOrder)
{
    const char* names[kPlayerCount] = {"CPlayerGrits",  "CPlayerRia",    "CPlayerLant", "CPlayerSiger",
                                       "CPlayerEleano", "CPlayerSyou",   "CPlayerNiny", "CPlayerKazaha",
                                       "CPlayerEimy",   "CPlayerDihalt", "CPlayerMimi", "CPlayerAlno",
                                       "CPlayerBell",   "CPlayerRolen"};
    g_Field.CreatePlayers();
    ASSERT_EQ(g_Field.players.size(), static_cast<size_t>(kPlayerCount));
    for (int id = 0; id < kPlayerCount; ++id) {
        const CPlayerCharacter& unit = Player(id);
        EXPECT_EQ(ClassName(unit), names[id]);
        EXPECT_EQ(unit.unitId, id);
        EXPECT_EQ(unit.serial, id);
        // Only ids 0 and 1 start out joined and on the map; the other units exist from the start
        // but stay off it.
        EXPECT_EQ(unit.joined, id < 2 ? 1 : 0) << id;
        EXPECT_EQ(unit.mapPresence, id < 2 ? PRESENCE_ON_MAP : PRESENCE_OFF_MAP) << id;
    }
    // A second call must not add the units again, since a player's id, serial and list index are
    // expected to be the same number.
    g_Field.CreatePlayers();
    EXPECT_EQ(g_Field.players.size(), static_cast<size_t>(kPlayerCount));
}

}  // namespace
