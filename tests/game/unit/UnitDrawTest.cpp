// The unit drawing through the headless harness on the generated sample
// data: the shell's fixture game boots once for the suite with the shared
// images and fonts loaded, and each test hands it a scene of units that is
// drawn through the battle map's sprite queues. The requests the recorder
// kept (slot, source, destination, depth, colour; font texts) are checked
// step by step, and fixed scenes are compared with their golden frames.
#include "tests/game/shell/ShellFixture.h"
#include "tests/game/unit/MapDrawScene.h"

#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/shell/GameShell.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/ItemTrade.h"
#include "game/unit/PlayerBonds.h"
#include "game/unit/UnitDraw.h"
#include "tests/harness/DrawRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Rectangles compare and print by value (found by the comparisons of the
// test macros through the argument's own namespace).
bool operator==(const KestaRect& a, const KestaRect& b)
{
    // Compares the floats exactly. Expected values are therefore written as numbers a float holds
    // exactly, such as 12.5, and a width like 50/3 is checked with EXPECT_FLOAT_EQ instead.
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
std::ostream& operator<<(std::ostream& os, const KestaRect& r)
{
    return os << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

namespace {

using harness::DrawRecord;

// One sprite request as the tests compare it.
struct Quad {
    // Number of the sprite slot the picture came from, as SpriteSlotOf finds it from the recorded
    // object.
    int slot;
    KestaRect src, dest;
    float z;
    uint32_t color;
};

bool operator==(const Quad& a, const Quad& b)
{
    return a.slot == b.slot && a.src == b.src && a.dest == b.dest && a.z == b.z && a.color == b.color;
}
std::ostream& operator<<(std::ostream& os, const Quad& q)
{
    // The colour is printed in hex, and the stream is set back to decimal so that later numbers in
    // the same message read normally.
    return os << "{slot " << q.slot << " src " << q.src.x << "," << q.src.y << " " << q.src.w << "x" << q.src.h
              << " dest " << q.dest.x << "," << q.dest.y << " " << q.dest.w << "x" << q.dest.h << " z " << q.z
              << " colour " << std::hex << q.color << std::dec << "}";
}

// One font request: entry, pitch, text, position, depth, colour.
struct Text {
    // Index into g_FontTable, or -1 for a font that is not in the table.
    int font;
    // Tells the two string requests of the recorder apart: true for FontStringP, false for
    // FontString.
    bool proportional;
    std::string text;
    float x, y, z;
    uint32_t color;
};
bool operator==(const Text& a, const Text& b)
{
    return a.font == b.font && a.proportional == b.proportional && a.text == b.text && a.x == b.x && a.y == b.y &&
           a.z == b.z && a.color == b.color;
}
std::ostream& operator<<(std::ostream& os, const Text& t)
{
    return os << "{font " << t.font << (t.proportional ? " P " : " F ") << t.text << " at " << t.x << "," << t.y
              << " z " << t.z << " colour " << std::hex << t.color << std::dec << "}";
}

// Opaque white, the colour of a request that is drawn without tint or fading.
constexpr uint32_t W = 0xFFFFFFFFu;

// A null font gives -1 even when the table has a null entry, so a request without a font is never
// taken for a table font.
int FontOf(const void* font)
{
    for (size_t i = 0; i < g_FontTable.size(); ++i)
        if (font && g_FontTable[i] == font)
            return static_cast<int>(i);
    return -1;
}

// Keeps the sprite requests of a frame in the order they were made, so comparing two vectors also
// checks the drawing order. An empty slot list means all slots.
std::vector<Quad> Quads(const std::vector<DrawRecord>& frame, std::initializer_list<int> slots = {})
{
    std::vector<Quad> out;
    for (const DrawRecord& r : frame) {
        if (r.kind != KestaDrawKind::Square)
            continue;
        const int slot = SpriteSlotOf(r.object);
        // The wipe is dropped before the filter is looked at, so its squares never mix into a
        // scene's expected list.
        if (slot == kWipeSlot)
            continue;
        if (slots.size() == 0 || std::find(slots.begin(), slots.end(), slot) != slots.end())
            out.push_back({slot, r.source, r.dest, r.z, r.color});
    }
    return out;
}

// Both string kinds go into one list in request order. Of the destination just the position is
// kept, as a text's size is not compared.
std::vector<Text> Texts(const std::vector<DrawRecord>& frame)
{
    std::vector<Text> out;
    for (const DrawRecord& r : frame)
        if (r.kind == KestaDrawKind::FontString || r.kind == KestaDrawKind::FontStringP)
            out.push_back({FontOf(r.object), r.kind == KestaDrawKind::FontStringP, r.text, r.dest.x, r.dest.y, r.z,
                           r.color});
    return out;
}

// The game is booted once for the suite and the map is set up again before each test. Tests place
// units with Player or MakeOther, run their drawing inside Frame, and compare the records it
// returns through Quads and Texts.
class UnitDrawScene : public MapDrawScene {
protected:
    // No reach marks under the scene's units.
    static void SetUpTestSuite()
    {
        BootSuite([] {
            std::fill(std::begin(g_Field.layers[LAYER_REACH_MARK]), std::end(g_Field.layers[LAYER_REACH_MARK]), 0);
        });
    }
    static void TearDownTestSuite() { FinishSuite(); }

    // Tests start in the idle sub-state; one that needs another state sets g_BattleMap.subState
    // itself before it draws.
    void SetUp() override { SetUpMap(BMS_PLAYER_IDLE); }

    // A player unit on cell (x, y) of the map, full HP, animation at rest.
    static CPlayerCharacter& Player(int id, int x, int y)
    {
        // The id doubles as the index into the players, so the list must already hold that unit.
        // The reference stays good until the world is reset.
        CPlayerCharacter& u = *g_Field.players[static_cast<size_t>(id)];
        u.SetCell(x, y);
        u.pixelX = FieldPixel(x);
        u.pixelY = FieldPixel(y);
        u.mapPresence = PRESENCE_ON_MAP;
        u.name = "Unit" + std::to_string(id);
        // One row of 62 pixels per unit in the party sheet: unit 2 reads from y 124.
        u.spriteY = 62 * id;
        u.maxHp = 20;
        u.hp = 20;
        u.animStep = 11;
        u.animCounter = -1;  // the first Draw makes it 0
        // The two kinds match the dagger and the bow that the tests hand out through GiveWeapon.
        u.usableKinds[0] = ITEM_DAGGER;
        u.usableKinds[1] = ITEM_BOW;
        return u;
    }

    // Makes the item in the list of the unit's own side, because the slot stores an index into
    // exactly that list. The return value is that list index, not the slot the item landed in.
    static int GiveItem(CBaseCharacter& unit, int number)
    {
        int index = -1;
        switch (unit.side) {
        case SIDE_PLAYER: index = g_ItemPool.CreatePlayerItem(number); break;
        case SIDE_ENEMY: index = g_ItemPool.CreateEnemyItem(number); break;
        default: index = g_ItemPool.CreateOtherItem(number); break;
        }
        unit.TakeItem(index);
        return index;
    }

    // The item given and equipped, the derived values worked out.
    static void GiveWeapon(CPlayerCharacter& unit, int number)
    {
        // The order matters: the item must be in a slot before it can be picked, and the derived
        // values have to be worked out after the pick. This rewrites values such as the attack, so
        // tests set their own numbers afterwards.
        GiveItem(unit, number);
        unit.PickEquippedWeapon();
        unit.UpdateDerivedStats();
    }

};


// ---- The map sprite ------------------------------------------------------------------------

TEST_F(UnitDrawScene, ThePlayerSpriteShowsEachWalkImageForAnimStepFrames)
{
    CPlayerCharacter& u = Player(2, 4, 3);
    std::vector<float> sources;
    // 45 frames: four walk images of 11 frames each, and one more to see the cycle start again.
    for (int frame = 0; frame < 4 * 11 + 1; ++frame) {
        const auto sprites = Quads(Frame([&] { u.Draw(); }), {60});
        ASSERT_EQ(sprites.size(), 1u);
        sources.push_back(sprites[0].src.x);
        EXPECT_EQ(sprites[0].src.y, 124.0f);
    }
    // Integer division gives the image: frames 0 to 10 read x 0, frames 11 to 21 read x 62, and
    // frames 33 to 43 read x 186.
    for (int frame = 0; frame < 44; ++frame)
        EXPECT_EQ(sources[static_cast<size_t>(frame)], 62.0f * static_cast<float>(frame / 11)) << frame;
    EXPECT_EQ(sources[44], 0.0f) << "the cycle starts over after 44 frames";
}

// Sets nearly every mark a player can show at once, so the expected list fixes the order, the
// depths, and which mark wins where two share one place.
TEST_F(UnitDrawScene, APlayerDrawsItsStepsInOrderAtTheirDepths)
{
    // Pixel x 420 less 30.5 is 389.5, and the expected 389 shows that the fraction is dropped.
    g_MapScroll.scrollX = 30.5f;
    g_MapScroll.scrollY = 60.0f;
    CPlayerCharacter& u = Player(1, 4, 3);  // pixel (420, 360): screen (389, 300)
    u.animCounter = 10;                      // the next frame shows walk image 1
    u.actionState = ACTION_DONE;
    u.ailment = STATUS_SLEEP;
    u.trapHold = TRAP_HOLD_PIT;
    u.itemBoost[STAT_STR] = 2;
    u.drain[STAT_DEF] = 1;
    u.flying = 1;
    u.armoured = 1;
    u.hp = 5;
    const auto quads = Frame([&] { u.Draw(); });
    // The sprite stands 9 pixels above the screen position, 291 for 300. Slot 65 repeats the same
    // source and place because the unit has acted. The bar's fill is 50 x 5 / 20 = 12.5 wide.
    const std::vector<Quad> expected = {
        {60, {62, 62, 62, 62}, {389, 291, 62, 62}, 32837, W},
        {65, {62, 62, 62, 62}, {389, 291, 62, 62}, 32837, W},
        {37, {0, 0, 54, 30}, {392, 335, 54, 30}, 32840, W},
        {75, {24, 0, 24, 24}, {405, 280, 24, 24}, 32835, W},   // sleep
        {75, {96, 0, 24, 24}, {379, 280, 24, 24}, 32835, W},   // held by a trap
        {75, {48, 48, 24, 24}, {429, 280, 24, 24}, 32835, W},  // def lowered wins over str raised
        {75, {192, 24, 24, 24}, {419, 330, 24, 24}, 32835, W}, // armoured wins over flying
        {48, {0, 0, 54, 10}, {392, 350, 54, 10}, 32837, W},
        {48, {4, 9, 1, 6}, {393, 351, 12.5f, 6}, 32837, W},    // 5 of 20: a quarter
    };
    EXPECT_EQ(Quads(quads), expected);
    // Draw stores the screen position in the unit. Other tests rely on that when they build
    // expected places from screenX and screenY after a frame.
    EXPECT_EQ(u.screenX, 389.0f);
    EXPECT_EQ(u.screenY, 300.0f);
}

TEST_F(UnitDrawScene, TheHpBarFillFollowsTheHpBand)
{
    struct Case {
        int hp, maxHp;
        float column, width;  // column -1: the frame only
    };
    // The column follows hp against max: full or more gives 0, from a half up 2, from a quarter up
    // 4, and less 6. Exactly 10 of 20 and 5 of 20 belong to the higher band. 25 of 20 stays at the
    // full width of 50, and zero or negative values leave just the frame.
    const Case cases[] = {
        {20, 20, 0, 50},  {25, 20, 0, 50},  {10, 20, 2, 25}, {19, 20, 2, 47.5f}, {5, 20, 4, 12.5f},
        {4, 20, 6, 10},   {1, 3, 4, 50.0f / 3.0f}, {0, 20, -1, 0}, {-3, 20, -1, 0}, {5, 0, -1, 0},
        {5, -4, -1, 0},
    };
    CPlayerCharacter& u = Player(0, 2, 2);
    for (const Case& c : cases) {
        u.hp = c.hp;
        u.maxHp = c.maxHp;
        const auto bar = Quads(Frame([&] { u.Draw(); }), {48});
        ASSERT_FALSE(bar.empty());
        EXPECT_EQ(bar[0].src, (KestaRect{0, 0, 54, 10})) << c.hp << "/" << c.maxHp;
        if (c.column < 0) {
            EXPECT_EQ(bar.size(), 1u) << c.hp << "/" << c.maxHp;
            continue;
        }
        ASSERT_EQ(bar.size(), 2u) << c.hp << "/" << c.maxHp;
        EXPECT_EQ(bar[1].src, (KestaRect{c.column, 9, 1, 6})) << c.hp << "/" << c.maxHp;
        // 50/3 has no exact float, so the width is compared with a small tolerance.
        EXPECT_FLOAT_EQ(bar[1].dest.w, c.width) << c.hp << "/" << c.maxHp;
    }
    // Gauge mode 1 takes away the whole bar, the frame included.
    g_BattleMap.hpGaugeMode = 1;
    EXPECT_TRUE(Quads(Frame([&] { u.Draw(); }), {48}).empty());
}

TEST_F(UnitDrawScene, TheLastStatConditionThatHoldsGivesTheOneStatIcon)
{
    struct Case {
        const char* what;
        std::function<void(CPlayerCharacter&)> set;
        KestaRect icon;  // w 0: no icon
    };
    // The position in a fixed order decides, not the amount: luck wins over str when both are
    // raised, a drained stat wins over a raised one, and the res drain of 1 wins over the speed
    // drain of 2. A raise has to be above zero to count.
    const Case cases[] = {
        {"none", [](CPlayerCharacter&) {}, {0, 0, 0, 0}},
        {"str raised by a dance", [](CPlayerCharacter& u) { u.danceBoost[STAT_STR] = 1; }, {0, 24, 24, 24}},
        {"str and luck raised", [](CPlayerCharacter& u) { u.itemBoost[STAT_STR] = 1; u.itemBoost[STAT_LUCK] = 3; },
         {120, 24, 24, 24}},
        {"move raised", [](CPlayerCharacter& u) { u.itemBoost[STAT_MOVE] = 1; }, {144, 24, 24, 24}},
        {"skill raised has no icon", [](CPlayerCharacter& u) { u.itemBoost[STAT_SKILL] = 1; }, {0, 0, 0, 0}},
        {"luck raised, str drained", [](CPlayerCharacter& u) { u.itemBoost[STAT_LUCK] = 1; u.drain[STAT_STR] = 1; },
         {0, 48, 24, 24}},
        {"res and speed drained", [](CPlayerCharacter& u) { u.drain[STAT_RES] = 1; u.drain[STAT_SPEED] = 2; },
         {96, 48, 24, 24}},
        {"negative raise", [](CPlayerCharacter& u) { u.danceBoost[STAT_MAG] = -2; }, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The world is made anew for each case, so no raise or drain is left over from the one
        // before. The unit has to be fetched again afterwards.
        ResetWorld();
        MakePlayers();
        CPlayerCharacter& u = Player(0, 2, 2);
        c.set(u);
        std::vector<Quad> icons;
        // Slot 75 also holds other marks, so the stat icon is picked out by its place, 40 right of
        // and 20 above the unit.
        for (const Quad& q : Quads(Frame([&] { u.Draw(); }), {75}))
            if (q.dest.x == u.screenX + 40 && q.dest.y == u.screenY - 20)
                icons.push_back(q);
        if (c.icon.w == 0) {
            EXPECT_TRUE(icons.empty()) << c.what;
        } else {
            ASSERT_EQ(icons.size(), 1u) << c.what;
            EXPECT_EQ(icons[0].src, c.icon) << c.what;
        }
    }
}

TEST_F(UnitDrawScene, UnitThirteenShowsTheComradeItCarries)
{
    CPlayerCharacter& carrier = Player(13, 5, 5);
    // The picture's column is the carried unit's id times 24, so unit 6 is read from x 144.
    carrier.carriedUnit = 6;
    auto marks = Quads(Frame([&] { carrier.Draw(); }), {75});
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], (Quad{75, {144, 104, 24, 24}, {carrier.screenX + 40, carrier.screenY - 20, 24, 24}, 32835, W}));
    // Another unit with the same field, and a carried id outside the roster.
    CPlayerCharacter& other = Player(12, 7, 5);
    other.carriedUnit = 6;
    carrier.carriedUnit = 40;
    // Unit 12 has the field set but is not the carrier, and the carrier's id 40 names no player.
    // Neither may draw a mark, and 40 must not be used as an index.
    EXPECT_TRUE(Quads(Frame([&] { carrier.Draw(); other.Draw(); }), {75}).empty());
}

TEST_F(UnitDrawScene, BondHeartsMarkThePartnersOfTheSelectedUnitOnly)
{
    CPlayerCharacter& a = Player(0, 3, 3);
    CPlayerCharacter& b = Player(1, 4, 3);
    CPlayerCharacter& c = Player(2, 5, 3);
    CPlayerCharacter& d = Player(4, 6, 3);
    CPlayerCharacter& carried = Player(5, 7, 3);
    Player(3, 8, 3).mapPresence = PRESENCE_WITHDRAWN;
    a.bondRank[1] = 3;
    a.bondRank[2] = 1;
    a.bondRank[3] = 2;
    // Rank 2 would give a heart, but unit 5 is being carried, so the expected list leaves it out.
    a.bondRank[5] = 2;
    d.bondRank[0] = 0;
    carried.actionState = ACTION_CARRIED;
    g_Field.selectedUnit = 0;
    g_BattleMap.subState = BMS_COMMAND_MENU;
    // The selected unit is drawn last. The hearts belong to its partners, so they come out in the
    // order b, c.
    auto all = [&] {
        for (CPlayerCharacter* u : {&b, &c, &d, &carried, &a})
            u->Draw();
    };
    Frame(all);  // every unit has its screen position
    // Confirms that the rank is found through the lookup too, so a missing heart below points at
    // the drawing and not at the setup.
    ASSERT_EQ(GetBondRank(0, 1), 3);
    std::vector<Quad> hearts = Quads(Frame(all), {40});
    // The heart's column is 700 + 34 x (rank - 1): rank 3 reads x 768 and rank 1 reads x 700. Unit
    // 4 has no rank with the selected unit and gets none.
    const std::vector<Quad> expected = {
        {40, {768, 337, 34, 42}, {b.screenX + 3, b.screenY - 25, 34, 42}, 32835, W},
        {40, {700, 337, 34, 42}, {c.screenX + 3, c.screenY - 25, 34, 42}, 32835, W},
    };
    EXPECT_EQ(hearts, expected);
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    // Each entry breaks one condition of the state that showed hearts above, and that alone must
    // remove them all.
    const Case none[] = {
        {"sub-state 10", [] { g_BattleMap.subState = BMS_PLAYER_IDLE; }},
        {"sub-state 43", [] { g_BattleMap.subState = 43; }},
        {"another unit selected", [] { g_Field.selectedUnit = 4; }},
        {"selected unit defeated", [&] { a.defeated = 1; }},
    };
    for (const Case& n : none) {
        // Back to the state that shows hearts before the case changes it, so an earlier case
        // cannot be the reason for the empty result.
        g_BattleMap.subState = BMS_COMMAND_MENU;
        g_Field.selectedUnit = 0;
        a.defeated = 0;
        n.set();
        EXPECT_TRUE(Quads(Frame(all), {40}).empty()) << n.what;
    }
}

TEST_F(UnitDrawScene, AThirdFactionUnitDrawsItsSheetMarkAndShadowWithoutActedSprite)
{
    COtherCharacter& o = *MakeOther();
    o.SetCell(6, 2);
    o.pixelX = FieldPixel(6);
    o.pixelY = FieldPixel(2);
    o.maxHp = 30;
    o.hp = 30;
    o.flying = 1;
    // The mark, the flying sign and the acted state are set together, so the list below shows
    // which of them this faction draws.
    o.mapMark = 2;
    o.ailment = STATUS_PLACED;
    o.actionState = ACTION_DONE;
    o.animCounter = -1;
    const auto quads = Quads(Frame([&] { o.Draw(); }));
    // Cells are 60 pixels apart: cell 4 lies at 420 in the player test, so cell 6 is at 540 and
    // row 2 at 300. The map is not scrolled here, so these are screen positions as well.
    const float x = 540, y = 300;
    // No request on slot 65 although the unit has acted, and none at x + 16, where a player's
    // ailment icon stands. The flying sign and the map mark are the two icons left.
    const std::vector<Quad> expected = {
        {63, {0, 0, 60, 62}, {x, y - 9, 60, 62}, 32837, W},
        {37, {108, 0, 54, 30}, {x + 3, y + 35, 54, 30}, 32840, W},
        {75, {169, 24, 23, 24}, {x + 30, y + 30, 23, 24}, 32835, W},
        {75, {57, 73, 24, 24}, {x + 42, y - 20, 24, 24}, 32835, W},
        {48, {0, 0, 54, 10}, {x + 3, y + 50, 54, 10}, 32837, W},
        {48, {0, 9, 1, 6}, {x + 4, y + 51, 50, 6}, 32837, W},
    };
    EXPECT_EQ(quads, expected);
}

TEST_F(UnitDrawScene, ValuesPastTheSheetsDrawNothingOutsideThem)
{
    CPlayerCharacter& u = Player(0, 2, 2);
    u.spriteY = 868;  // one row past the party sheet
    u.ailment = 7;
    u.trapHold = 5;
    u.animStep = 0;   // no walk cycle rather than a division by zero
    COtherCharacter& o = *MakeOther();
    o.SetCell(4, 4);
    o.pixelX = FieldPixel(4);
    o.pixelY = FieldPixel(4);
    // A mark number far past the marks and a negative sheet offset: both would read outside the
    // picture, so the unit's sprite and mark must be left out.
    o.mapMark = 400;
    o.spriteX = -60;
    const auto quads = Quads(Frame([&] { u.Draw(); o.Draw(); }));
    // Slots 60 and 63 are the two unit sheets and 75 the icons. Shadows and HP bars may still be
    // drawn, so just these three slots are checked.
    for (const Quad& q : quads) {
        EXPECT_NE(q.slot, 60) << q;
        EXPECT_NE(q.slot, 63) << q;
        EXPECT_NE(q.slot, 75) << q;
    }
    EXPECT_EQ(u.animCounter, 0);

    // Counters at the int limit start over; a unit far off the screen under
    // the cursor prints none of its hover texts.
    u.spriteY = 0;
    u.animStep = 11;
    // Adding 1 to a signed int at its limit is undefined behaviour, so the counters have to be
    // caught before they are raised. The test expects them back at 0.
    u.animCounter = INT32_MAX;
    u.rangeAnimCounter = INT32_MAX;
    // Beyond what an int can hold, so a plain conversion of this position to int would be
    // undefined.
    u.pixelX = 3.0e9f;
    g_MapCursor.SetCell(2, 2);
    const auto frame = Frame([&] { u.Draw(); });
    EXPECT_EQ(u.animCounter, 0);
    EXPECT_EQ(u.rangeAnimCounter, 0);
    for (const Text& t : Texts(frame))
        EXPECT_GT(t.x, 1000.0f) << "only the side panel's texts: " << t;
}

// ---- Panels --------------------------------------------------------------------------------

TEST_F(UnitDrawScene, TheHoverAndSidePanelsOfTheUnitUnderTheCursor)
{
    CPlayerCharacter& u = Player(3, 5, 4);
    u.level = 12;
    u.exp = 45;
    u.hp = 15;
    u.maxHp = 20;
    u.attack = 9;
    u.effStats[STAT_DEF] = 6;
    u.effStats[STAT_RES] = 2;
    u.effStats[STAT_SPEED] = 8;
    u.ailment = STATUS_POISON;
    u.ailmentTurns = 3;
    u.trapHold = TRAP_HOLD_LEGHOLD;
    // Has to come before the ranges are set, because it derives the unit's values again. The
    // attack, def, res and speed texts below are therefore read from the unit and not written as
    // the numbers given above.
    GiveWeapon(u, 1);
    u.rangeMin = 1;
    u.rangeMax = 2;
    g_MapCursor.SetCell(5, 4);
    const auto frame = Frame([&] { u.Draw(); });
    // Read after the frame, since Draw is what works out the screen position.
    const float x = u.screenX, y = u.screenY;
    const std::vector<Quad> panels = Quads(frame, {40, 70});
    // The hover window and its gauge move with the unit, while the side panel's sprite has a fixed
    // place. The gauge is 100 x 15 / 20 = 75 wide, and the sprite is row 3 of the party sheet, y
    // 186.
    const std::vector<Quad> expected = {
        {40, {591, 0, 200, 100}, {x - 10, y - 100, 200, 100}, 32827, W},
        {40, {999, 0, 1, 11}, {x + 83, y - 67, 75, 9}, 32827, W},
        {70, {0, 186, 62, 62}, {1088, 305, 62, 62}, 32769, W},
    };
    EXPECT_EQ(panels, expected);
    const std::vector<Text> texts = Texts(frame);
    const std::string weapon = u.weaponName;
    // An empty weapon name would make the two weapon rows compare nothing useful, so the test
    // stops here if the dagger was not equipped.
    ASSERT_FALSE(weapon.empty());
    // The first five texts are the hover window's and follow the unit; the rest belong to the side
    // panel at fixed positions. The ailment's turns stand beside its name, and the trap has a line
    // of its own.
    const std::vector<Text> expectedTexts = {
        {2, true, "Unit3", x + 3, y - 97, 32767, W},
        {2, false, "15", x + 19, y - 72, 32767, W},
        {2, false, "20", x + 49, y - 72, 32767, W},
        {2, false, "12", x + 130, y - 94, 32767, W},
        {2, true, weapon, x + 50, y - 46, 32767, W},
        {2, true, "Unit3", 1146, 322, 32767, W},
        {1, false, "1", 1220, 390, 32767, W},
        {1, false, "-", 1235, 390, 32767, W},
        {1, false, "2", 1250, 390, 32767, W},
        {1, true, weapon, 1116, 415, 32767, W},
        {1, false, "12", 1178, 345, 32767, W},
        {1, false, "45", 1234, 345, 32767, W},
        {1, false, "15", 1150, 368, 32767, W},
        {1, false, "20", 1199, 368, 32767, W},
        {1, false, std::to_string(u.attack), 1098, 460, 32767, W},
        {1, false, std::to_string(u.effStats[STAT_DEF]), 1139, 460, 32767, W},
        {1, false, std::to_string(u.effStats[STAT_RES]), 1186, 460, 32767, W},
        {1, false, std::to_string(u.effStats[STAT_SPEED]), 1227, 460, 32767, W},
        {1, false, "どく", 1157, 480, 32767, W},
        {1, false, "3", 1227, 480, 32767, W},
        {1, false, "トラバサミ", 1157, 503, 32767, W},
    };
    EXPECT_EQ(texts.size(), expectedTexts.size());
    // Runs to the shorter of the two lists, so a wrong count is reported above and the texts that
    // do exist are still compared one by one.
    for (size_t i = 0; i < std::min(texts.size(), expectedTexts.size()); ++i)
        EXPECT_EQ(texts[i], expectedTexts[i]) << i;
}

TEST_F(UnitDrawScene, TheHoverGaugeAndPanelsKeepToTheirStates)
{
    CPlayerCharacter& u = Player(3, 5, 4);
    g_MapCursor.SetCell(5, 4);
    struct Case {
        int subState;
        int prep;
        int actionState;
        bool cursorOn;
        // The hover window counts 2 requests, its background and the gauge. The side panel counts
        // 1, the unit's sprite.
        size_t hover, side;  // requests on slots 40 and 70
    };
    // The two panels have separate rules: the unit status state keeps just the side panel, and so
    // does sub-state 60 while the preparation map is open. A carried unit or a cursor on another
    // cell shows neither.
    const Case cases[] = {
        {BMS_PLAYER_IDLE, PREP_TOP_MENU, ACTION_READY, true, 2, 1},
        {BMS_TURN_START_STATUS, PREP_TOP_MENU, ACTION_READY, true, 2, 1},
        {BMS_MOVE_SELECT, PREP_TOP_MENU, ACTION_READY, true, 0, 0},
        {BMS_UNIT_STATUS, PREP_TOP_MENU, ACTION_READY, true, 0, 1},
        {BMS_PLAYER_IDLE, PREP_TOP_MENU, ACTION_CARRIED, true, 0, 0},
        {BMS_PLAYER_IDLE, PREP_TOP_MENU, ACTION_READY, false, 0, 0},
        {60, PREP_TOP_MENU, ACTION_READY, true, 0, 0},
        {60, PREP_MAP, ACTION_READY, true, 0, 1},
        {5, PREP_MAP, ACTION_READY, true, 2, 1},
    };
    for (const Case& c : cases) {
        // All four inputs are set for each case, so no case depends on what the one before left
        // behind.
        g_BattleMap.subState = c.subState;
        g_PrepScreen = c.prep;
        u.actionState = c.actionState;
        g_MapCursor.SetCell(c.cursorOn ? 5 : 6, 4);
        const auto frame = Frame([&] { u.Draw(); });
        EXPECT_EQ(Quads(frame, {40}).size(), c.hover) << c.subState << " " << c.prep;
        EXPECT_EQ(Quads(frame, {70}).size(), c.side) << c.subState << " " << c.prep;
    }
    // A full unit's gauge uses the full cell; a unit with max HP 0 none.
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    g_PrepScreen = PREP_TOP_MENU;
    u.actionState = ACTION_READY;
    g_MapCursor.SetCell(5, 4);
    auto gauge = Quads(Frame([&] { u.Draw(); }), {40});
    ASSERT_EQ(gauge.size(), 2u);
    // A full gauge reads its colour from x 997, where the gauge at 15 of 20 in the panel test
    // reads x 999.
    EXPECT_EQ(gauge[1].src, (KestaRect{997, 0, 1, 11}));
    EXPECT_EQ(gauge[1].dest.w, 100.0f);
    u.maxHp = 0;
    // Just the window's background is left: with max HP 0 there is no share to compute, and the
    // gauge must not divide by it.
    EXPECT_EQ(Quads(Frame([&] { u.Draw(); }), {40}).size(), 1u);
}

TEST_F(UnitDrawScene, DrawNumberDrawsABadgeAndTheDigitsOfItsValue)
{
    struct Case {
        int value;
        std::vector<Quad> quads;
    };
    const float x = 100, y = 200;
    // A digit is read from x 40 + 10 x digit, so 7 comes from x 110. Positive values use the row
    // at y 720 and negative ones the row at 756. Digits stand 13 pixels apart; one digit starts at
    // x + 35, longer positive numbers at x + 40, and -12 at x + 20. Zero draws nothing, not even
    // the badge.
    const Case cases[] = {
        {0, {}},
        {7, {{43, {0, 720, 40, 36}, {x + 20, y - 18, 40, 36}, 32825, W}, {43, {110, 720, 10, 16}, {x + 35, y - 11, 10, 16}, 32825, W}}},
        {-3, {{43, {0, 756, 40, 36}, {x + 20, y - 18, 40, 36}, 32825, W}, {43, {70, 756, 10, 16}, {x + 35, y - 11, 10, 16}, 32825, W}}},
        {12, {{43, {0, 720, 40, 36}, {x + 20, y - 18, 40, 36}, 32825, W}, {43, {50, 720, 10, 16}, {x + 40, y - 11, 10, 16}, 32825, W},
              {43, {60, 720, 10, 16}, {x + 53, y - 11, 10, 16}, 32825, W}}},
        {-12, {{43, {0, 756, 40, 36}, {x + 20, y - 18, 40, 36}, 32825, W}, {43, {50, 756, 10, 16}, {x + 20, y - 11, 10, 16}, 32825, W},
               {43, {60, 756, 10, 16}, {x + 33, y - 11, 10, 16}, 32825, W}}},
        {105, {{43, {0, 720, 40, 36}, {x + 20, y - 18, 40, 36}, 32825, W}, {43, {50, 720, 10, 16}, {x + 40, y - 11, 10, 16}, 32825, W},
               {43, {40, 720, 10, 16}, {x + 53, y - 11, 10, 16}, 32825, W}, {43, {90, 720, 10, 16}, {x + 66, y - 11, 10, 16}, 32825, W}}},
    };
    CPlayerCharacter& u = Player(0, 1, 1);
    for (const Case& c : cases)
        EXPECT_EQ(Quads(Frame([&] { u.DrawNumber(x, y, c.value); })), c.quads) << c.value;
    // -2147483648 has no positive counterpart in an int, so its digits cannot come from a plain
    // negation. Ten digits and one badge make 11.
    EXPECT_EQ(Quads(Frame([&] { u.DrawNumber(x, y, INT32_MIN); })).size(), 11u) << "ten digits and the badge";
}

// ---- The status page -----------------------------------------------------------------------

class StatusPage : public UnitDrawScene {
protected:
    CPlayerCharacter& Subject()
    {
        CPlayerCharacter& u = Player(2, 3, 3);
        u.faceX = 400;
        u.className = "Class";
        u.description = "About the unit";
        u.classDescription = "About the class";
        // Five items, one for each of the slots 0 to 4 that the help pages and the item rows refer
        // to.
        for (int n : {1, 2, 100, 5, 3})
            GiveItem(u, n);
        u.PickEquippedWeapon();
        u.UpdateDerivedStats();
        // Written after UpdateDerivedStats, which would otherwise replace these numbers. Base and
        // effective values start equal at 5 + s, so str is 5 and speed 11, and just the two stats
        // changed below differ from their base.
        for (int s = 0; s < STAT_COUNT; ++s)
            u.stats[s] = u.effStats[s] = 5 + s;
        u.effStats[STAT_STR] = 8;    // raised by 3
        u.effStats[STAT_SPEED] = 1;  // lowered by 10
        // Two partners in the roster, one id outside it and one empty entry, so the page has to
        // tell the three cases apart.
        u.nearPartners[0] = 13;
        u.nearPartners[1] = 4;
        u.nearPartners[2] = 99;
        u.nearPartners[3] = -1;
        g_Field.players[4]->name = "Partner";
        return u;
    }
};

TEST_F(StatusPage, ThePlayerPageStandsRightOrLeftWithItsStatsItemsAndPartners)
{
    CPlayerCharacter& u = Subject();
    struct Case {
        float cursorX;
        int prep, subState;
        float x0;
    };
    // The page stands at x 850 and moves to 60 when the cursor is at 840 or further right, so that
    // it does not cover the cursor's cell. 839 and 840 test the edge. In the organise screen and
    // in the shop it stays at 850 wherever the cursor is.
    const Case cases[] = {
        {0, PREP_TOP_MENU, BMS_UNIT_STATUS, 850},   {900, PREP_TOP_MENU, BMS_UNIT_STATUS, 60},
        {840, PREP_MAP, BMS_UNIT_STATUS, 60},       {839, PREP_MAP, BMS_UNIT_STATUS, 850},
        {900, PREP_ORGANISE, BMS_UNIT_STATUS, 850}, {900, PREP_TOP_MENU, BMS_SHOP, 850},
    };
    for (const Case& c : cases) {
        g_MapCursor.pixelX = c.cursorX;
        g_PrepScreen = c.prep;
        g_BattleMap.subState = c.subState;
        const auto frame = Frame([&] { u.DrawStatusScreen(); });
        const auto page = Quads(frame, {43, 76});
        // The background and the face must come first, and the size is checked before the two are
        // indexed. The face's source x 400 is the faceX that Subject sets.
        ASSERT_GE(page.size(), 2u);
        EXPECT_EQ(page[0], (Quad{43, {0, 0, 220, 720}, {c.x0, 0, 220, 720}, 32827, W})) << c.cursorX;
        EXPECT_EQ(page[1], (Quad{76, {400, 0, 200, 200}, {c.x0 + 10, 0, 200, 200}, 32827, W})) << c.cursorX;
    }
    g_MapCursor.pixelX = 0;
    g_BattleMap.subState = BMS_UNIT_STATUS;
    g_PrepScreen = PREP_TOP_MENU;
    const auto frame = Frame([&] { u.DrawStatusScreen(); });
    const float x0 = 850;
    // Keyed by position, so the checks below do not depend on the order in which the page prints
    // its texts.
    std::map<std::pair<float, float>, std::string> at;
    for (const Text& t : Texts(frame))
        at[{t.x, t.y}] = t.text;
    EXPECT_EQ(at[std::make_pair(x0 + 70, 206.0f)], "Unit2");
    EXPECT_EQ(at[std::make_pair(x0 + 10, 237.0f)], "Class");
    EXPECT_EQ(at[std::make_pair(x0 + 66, 374.0f)], "5") << "the base str";
    EXPECT_EQ(at[std::make_pair(x0 + 66, 449.0f)], "11") << "the base speed";
    EXPECT_EQ(at[std::make_pair(x0 + 19, 651.0f)], "ローレン");
    EXPECT_EQ(at[std::make_pair(x0 + 122, 651.0f)], "Partner");
    // Uses count because the index operator would add an empty entry. The third partner would
    // stand here, one line under the first; id 99 must not be used to index the players.
    EXPECT_EQ(at.count(std::make_pair(x0 + 19, 685.0f)), 0u) << "a partner id outside the roster";
    for (const Text& t : Texts(frame))
        if (t.y < 480 || t.y > 640) {  // the item list has depths of its own
            EXPECT_EQ(t.z, 32827.0f) << t;
        }
    // Two badges: +3 at str, -10 at speed.
    std::vector<Quad> badges;
    // Slot 43 also gives the page background, 220 wide, and the digits, 10 wide. The width of 40
    // picks out the badges.
    for (const Quad& q : Quads(frame, {43}))
        if (q.src.w == 40)
            badges.push_back(q);
    // Effective less base gives 8 - 5 = 3 for str and 1 - 11 = -10 for speed. The other stats are
    // equal to their base, and DrawNumber draws nothing for 0.
    const std::vector<Quad> expectedBadges = {
        {43, {0, 720, 40, 36}, {x0 + 66 + 20, 374 - 18, 40, 36}, 32825, W},
        {43, {0, 756, 40, 36}, {x0 + 66 + 20, 449 - 18, 40, 36}, 32825, W},
    };
    EXPECT_EQ(badges, expectedBadges);
    // Five items, one row each, 25 pixels apart from y - 2.
    const auto icons = Quads(frame, {83});
    ASSERT_EQ(icons.size(), 5u);
    for (size_t i = 0; i < icons.size(); ++i)
        EXPECT_EQ(icons[i].dest.y, 488.0f + 25.0f * static_cast<float>(i));
}

TEST_F(StatusPage, HelpModeTogglesAndShowsTheTextOfThePageUnderThePointer)
{
    CPlayerCharacter& u = Subject();
    g_BattleMap.subState = BMS_UNIT_STATUS;
    g_InputTrigger = INPUT_BUTTON7;
    // The trigger is taken back within the frame, so one press toggles the help once and the
    // frames that follow leave it on.
    Frame([&] { u.DrawStatusScreen(); g_InputTrigger = 0; });
    ASSERT_EQ(g_HelpWindow.enabled, 1);
    struct Case {
        int page;
        std::string text;
    };
    // Pages 0 and 1 are the unit and its class. Pages 17 to 21 stand for the item slots 0 to 4, so
    // 17 reads slot 0 and 21 reads slot 4.
    const Case cases[] = {
        {0, "About the unit"},
        {1, "About the class"},
        {17, g_ItemPool.PlayerItem(u.items[0])->description},
        {21, g_ItemPool.PlayerItem(u.items[4])->description},
    };
    for (const Case& c : cases) {
        g_HelpWindow.page = c.page;
        Frame([&] { u.DrawStatusScreen(); });
        EXPECT_EQ(g_HelpWindow.text, c.text) << c.page;
    }
    // An empty slot and a slot naming no item show an empty text.
    u.items[3] = -1;
    u.items[4] = 5000;
    for (int page : {20, 21}) {
        // A text is put in first, so the empty result shows that the page really overwrote it and
        // did not just leave it alone.
        g_HelpWindow.text = "stale";
        g_HelpWindow.page = page;
        Frame([&] { u.DrawStatusScreen(); });
        EXPECT_EQ(g_HelpWindow.text, "") << page;
    }
    g_InputTrigger = INPUT_BUTTON7;
    Frame([&] { u.DrawStatusScreen(); g_InputTrigger = 0; });
    EXPECT_EQ(g_HelpWindow.enabled, 0);
}

TEST_F(StatusPage, GoldenAtBothPagePositions)
{
    CPlayerCharacter& u = Subject();
    g_BattleMap.subState = BMS_UNIT_STATUS;
    // Cursor x 0 puts the page on the right and 900 on the left, one golden frame for each side.
    for (auto [cursorX, golden] : {std::pair<float, const char*>{0, "unit_status_right"}, {900, "unit_status_left"}}) {
        g_MapCursor.pixelX = cursorX;
        Frame([&] { u.DrawStatusScreen(); });
        EXPECT_TRUE(shelltest::FrameMatchesGolden(golden));
    }
}

// ---- Item lists ----------------------------------------------------------------------------

TEST_F(UnitDrawScene, ItemListsPerSideChooseIconsFontsAndColours)
{
    CEnemyCharacter& e = *MakeEnemy();
    GiveItem(e, 1);     // a sword, kind 16
    GiveItem(e, 1003);  // a drop, kind 1
    COtherCharacter& o = *MakeOther();
    GiveItem(o, 1011);  // a drop of kind 2, which its list does not know
    GiveItem(o, 1032);  // kind 7
    const auto frame = Frame([&] {
        e.DrawItemList(100, 100);
        o.DrawItemList(400, 100);
    });
    // The icon stands 8 pixels left of and 2 above the given corner, with rows 25 apart: a list at
    // (100, 100) has icons at (92, 98) and (92, 123).
    const std::vector<Quad> icons = {
        {83, {0, 24, 25, 24}, {92, 98, 25, 24}, 32787, W},
        {83, {0, 0, 25, 24}, {92, 123, 25, 24}, 32787, W},
        {83, {0, 24, 25, 24}, {392, 98, 25, 24}, 32787, W},
        {83, {0, 24, 25, 24}, {392, 123, 25, 24}, 32787, W},
    };
    EXPECT_EQ(Quads(frame, {83}), icons);
    // Names and uses are read from the items themselves, so the test checks which item is printed
    // where and does not repeat the item data. The number shown is what is left, maxUses less
    // usesSpent.
    const auto name = [](const CBaseItem* item) { return item->name; };
    const auto uses = [](const CBaseItem* item) { return std::to_string(item->maxUses - item->usesSpent); };
    const CBaseItem* e0 = g_ItemPool.EnemyItem(e.items[0]);
    const CBaseItem* e1 = g_ItemPool.EnemyItem(e.items[1]);
    const CBaseItem* o0 = g_ItemPool.OtherItem(o.items[0]);
    const CBaseItem* o1 = g_ItemPool.OtherItem(o.items[1]);
    // The enemy's second item, a drop, is the one row in font 2 with a colour and depth of its
    // own. The drop in the third faction's list is printed like a normal item.
    const std::vector<Text> texts = {
        {1, true, name(e0), 118, 98, 32777, W},         {1, false, uses(e0), 250, 98, 32777, W},
        {2, true, name(e1), 118, 123, 32787, 0xFFC83C3C}, {1, false, uses(e1), 250, 123, 32777, W},
        {1, true, name(o0), 418, 98, 32777, W},         {1, false, uses(o0), 550, 98, 32777, W},
        {1, true, name(o1), 418, 123, 32777, W},        {1, false, uses(o1), 550, 123, 32777, W},
    };
    EXPECT_EQ(Texts(frame), texts);
}

TEST_F(UnitDrawScene, APlayersItemsAreGreyedWhereTheSubStateCannotChooseThem)
{
    CPlayerCharacter& u = Player(0, 1, 1);
    for (int n : {1, 100, 150})  // dagger, trap, a consumable
        GiveItem(u, n);
    // Done after the items are in the slots. The unit is left able to use daggers and nothing
    // else, so the colours come from this one kind and the sub-state.
    std::fill(std::begin(u.usableKinds), std::end(u.usableKinds), -1);
    u.usableKinds[0] = ITEM_DAGGER;
    const CBaseItem* trap = g_ItemPool.PlayerItem(u.items[1]);
    ASSERT_EQ(trap->kind, ITEM_TRAP);
    struct Case {
        int subState;
        uint32_t colours[3];
    };
    // The same white with alpha 0x78, so a greyed row is a faded one.
    const uint32_t G = 0x78FFFFFFu;
    // The item state greys the trap, which the unit cannot use. The trap state lights it all the
    // same and greys the other two. None of the three can be chosen with a staff or a dance.
    const Case cases[] = {
        {BMS_ITEM, {W, G, W}},
        {BMS_TRAP_SET, {G, W, G}},
        {BMS_STAFF, {G, G, G}},
        {BMS_DANCE, {G, G, G}},
    };
    for (const Case& c : cases) {
        g_BattleMap.subState = c.subState;
        const auto texts = Texts(Frame([&] { u.DrawItemList(50, 50); }));
        // Two texts per row, so 2 x i is the name and 2 x i + 1 the uses of row i; both have to
        // fade together.
        ASSERT_EQ(texts.size(), 6u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(texts[2 * i].color, c.colours[i]) << c.subState << " row " << i;
            EXPECT_EQ(texts[2 * i + 1].color, c.colours[i]) << c.subState << " row " << i;
        }
    }
    // A slot naming no item is an empty row.
    u.items[1] = 4000;
    EXPECT_EQ(Texts(Frame([&] { u.DrawItemList(50, 50); })).size(), 4u);
}

// ---- Ranges --------------------------------------------------------------------------------

TEST_F(UnitDrawScene, ACellInTheReachOfTwoEnemiesIsDrawnOncePerFrame)
{
    CEnemyCharacter& e1 = *MakeEnemy();
    CEnemyCharacter& e2 = *MakeEnemy();
    // Effective and base move are set alike, so the reach is 2 whichever of the two is read.
    for (CEnemyCharacter* e : {&e1, &e2}) {
        e->effStats[STAT_MOVE] = 2;
        e->stats[STAT_MOVE] = 2;
    }
    e1.SetCell(5, 5);
    e2.SetCell(7, 5);
    // Runs once both enemies have their cells, so the layers that the reach is worked out on match
    // the positions.
    g_Field.RebuildLayers();
    g_MapCursor.showEnemyRanges = 1;
    // Both ranges are drawn inside one frame because that is the span in which a cell may be drawn
    // once. In separate frames the shared cells would rightly appear twice.
    const auto tiles = Quads(Frame([&] {
        e1.DrawMoveRange();
        e2.DrawMoveRange();
    }), {37});
    // Counts the tiles by screen position; a cell drawn by both enemies would show a count of 2.
    std::map<std::pair<float, float>, int> perCell;
    for (const Quad& q : tiles) {
        ++perCell[{q.dest.x, q.dest.y}];
        EXPECT_EQ(q.src.y, 210.0f);
        EXPECT_EQ(q.z, 32864.0f);
        EXPECT_EQ(q.color, 0xAAFFFFFFu);
    }
    for (const auto& [cell, count] : perCell)
        EXPECT_EQ(count, 1) << cell.first << "," << cell.second;
    // Two diamonds of radius 2 (13 cells each) sharing the cells (6, 4),
    // (6, 5), (6, 6), (5, 5)-(7, 5) overlap in 5 cells.
    EXPECT_EQ(perCell.size(), 21u);
    const auto markers = Quads(Frame([&] {
        e1.DrawMoveRange();
        e2.DrawMoveRange();
    }), {75});
    // One marker per enemy, although their ranges overlap.
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].src, (KestaRect{1, 73, 30, 30}));
    // Without the cursor's switch, an enemy that has not been marked itself draws no range at all.
    g_MapCursor.showEnemyRanges = 0;
    EXPECT_TRUE(Quads(Frame([&] { e1.DrawMoveRange(); }), {37}).empty());
}

TEST_F(UnitDrawScene, TheCursorOverlayAndTheAttackRangeOfAPlayerUnit)
{
    CPlayerCharacter& u = Player(0, 2, 2);
    GiveWeapon(u, 1);  // a dagger, range 1
    // The move is set after GiveWeapon, which derives the stats again, and before
    // ComputeMoveRange, which needs it.
    u.effStats[STAT_MOVE] = 1;
    u.ComputeMoveRange();
    g_MapCursor.SetCell(2, 2);
    const auto tiles = Quads(Frame([&] { u.DrawMoveRange(); }), {37});
    int moves = 0, attacks = 0;
    for (const Quad& q : tiles) {
        EXPECT_EQ(q.color, 0xBEFFFFFFu);
        EXPECT_EQ(q.z, 32861.0f);
        // The source row tells the tiles apart: y 30 is a cell the unit can walk to, y 90 one it
        // can just attack.
        moves += q.src.y == 30.0f;
        attacks += q.src.y == 90.0f;
    }
    // With move 1 the unit reaches its own cell and the 4 beside it. Range 1 from those adds the 8
    // cells at distance 2.
    EXPECT_EQ(moves, 5);
    EXPECT_EQ(attacks, 8);
    // The attack window's overlay marks what it draws.
    const auto attackTiles = Quads(Frame([&] { u.DrawAttackRange(); }), {37});
    EXPECT_EQ(attackTiles.size(), 8u);
    for (const Quad& q : attackTiles)
        EXPECT_EQ(q.src.y, 210.0f);
}

// ---- Command menu and trade window -------------------------------------------------------------

TEST_F(UnitDrawScene, TheCommandMenuStandsBesideTheUnitWithTheCursorEntryLit)
{
    CPlayerCharacter& u = Player(0, 1, 1);
    const int commands[] = {8, 16, 17, 20};
    std::copy(std::begin(commands), std::end(commands), u.menuCommands);
    u.menuCount = 4;
    u.menuCursor = 1;
    // At screen x 200 the menu changes sides: 120 puts it right of the unit at 280, and 200 puts
    // it on the left at 30.
    for (float sx : {120.0f, 200.0f}) {
        u.screenX = sx;
        u.screenY = 300;
        const float x = sx >= 200 ? sx - 170 : sx + 160;
        std::vector<Quad> expected;
        for (int i = 0; i < 4; ++i) {
            const bool lit = i == 1;
            const float y = 290.0f + 30.0f * static_cast<float>(i);
            // Each entry is a background with a label over it at the same depth, so the order of
            // the two requests matters. A label is read from y 30 x (id - 1), so command 8 comes
            // from y 210, and the lit entry uses the column at x 182.
            expected.push_back({41, {0, lit ? 30.0f : 0.0f, 91, 30}, {x, y, 91, 30}, 32797, W});
            expected.push_back({41, {lit ? 182.0f : 91.0f, 30.0f * static_cast<float>(commands[i] - 1), 91, 30},
                                {x, y, 91, 30}, 32797, W});
        }
        EXPECT_EQ(Quads(Frame([&] { u.DrawCommandMenu(); })), expected) << sx;
    }
    // The count is cut to the positions the menu has. One of the four ids is set to 0, which has
    // no label.
    u.menuCount = 40;  // more than the menu holds
    u.menuCommands[2] = 0;
    // Every position gets its background; only the three ids 1 to 21 a label.
    EXPECT_EQ(Quads(Frame([&] { u.DrawCommandMenu(); })).size(), static_cast<size_t>(kCommandPositions) + 3u);
}

TEST_F(UnitDrawScene, TheTradeWindowShowsItsCursorsOnlyWhileTrading)
{
    CPlayerCharacter& a = Player(0, 3, 3);
    CPlayerCharacter& b = Player(1, 4, 3);
    GiveItem(a, 1);
    GiveItem(b, 5);
    GiveItem(b, 100);
    // Drawn once beforehand, since the trade window puts its frame around the first unit's stored
    // screen position.
    Frame([&] { a.Draw(); b.Draw(); });
    a.itemCursor = 0;
    b.itemCursor = 1;
    struct Case {
        int subState, tradeSide;
        std::vector<Quad> cursors;
    };
    // A cursor stands at y 240 + 25 x row: 240 for the first unit's row 0 and 265 for the second's
    // row 1. While the second side chooses, the first cursor stays as a faded mark of what was
    // picked.
    const Case cases[] = {
        {BMS_TRADE_SELECT, 0, {}},
        {BMS_TRADE, 0, {{41, {1966, 0, 52, 34}, {599, 240, 52, 34}, 32786, W}}},
        {BMS_TRADE, 1, {{41, {1966, 0, 52, 34}, {599, 240, 52, 34}, 32786, 0x96FFFFFF},
                        {41, {1966, 0, 52, 34}, {190, 265, 52, 34}, 32786, W}}},
    };
    for (const Case& c : cases) {
        g_BattleMap.subState = c.subState;
        g_ItemPool.tradeSide = c.tradeSide;
        const auto frame = Frame([&] { DrawItemTrade(0, 1); });
        EXPECT_EQ(Quads(frame, {41}), c.cursors) << c.subState << " " << c.tradeSide;
        const auto window = Quads(frame, {81});
        ASSERT_EQ(window.size(), 3u);
        // Slot 81 gives three pictures: a frame 4 pixels outside the first unit's cell, then the
        // two item windows at fixed places.
        EXPECT_EQ(window[0], (Quad{81, {202, 582, 68, 68}, {a.screenX - 4, a.screenY - 4, 68, 68}, 32832, W}));
        EXPECT_EQ(window[1].dest, (KestaRect{626, 0, 226, 443}));
        EXPECT_EQ(window[2].dest, (KestaRect{217, 0, 226, 443}));
        if (c.subState == BMS_TRADE) {
            // The help line describes the item under the cursor of the side that is choosing now,
            // not the one picked first.
            const CBaseItem* under = g_ItemPool.PlayerItem(c.tradeSide ? b.items[1] : a.items[0]);
            EXPECT_EQ(g_HelpWindow.text, under->description);
        }
    }
    // A cursor on an empty slot leaves the help line as it was; a unit
    // position outside the list draws nothing.
    g_HelpWindow.text = "kept";
    // Trade side 1 is still set from the last case, so this is the active cursor. The unit holds
    // two items, which leaves slot 4 empty.
    b.itemCursor = 4;
    Frame([&] { DrawItemTrade(0, 1); });
    EXPECT_EQ(g_HelpWindow.text, "kept");
    EXPECT_TRUE(Quads(Frame([&] { DrawItemTrade(0, 20); })).empty());
}

// ---- Golden frames -----------------------------------------------------------------------------

TEST_F(UnitDrawScene, GoldenMapOfUnits)
{
    g_MapScroll.scrollX = 90;
    g_MapScroll.scrollY = 30;
    g_BattleMap.subState = BMS_COMMAND_MENU;
    g_Field.selectedUnit = 0;
    CPlayerCharacter& lead = Player(0, 2, 2);
    lead.hp = 20;
    // Out of 20 these fall into the four bands of the HP bar: full, at least a half, at least a
    // quarter, and less. The golden frame therefore shows all of its colours.
    const int hps[] = {20, 12, 6, 2};
    std::vector<CPlayerCharacter*> units = {&lead};
    for (int i = 1; i <= 4; ++i) {
        CPlayerCharacter& u = Player(i, 2 + i, i % 2 ? 3 : 2);
        u.hp = hps[i - 1];
        // Gives the ranks 1, 2, 3, 1, so each of the three hearts is in the picture.
        lead.bondRank[i] = (i - 1) % 3 + 1;
        units.push_back(&u);
    }
    // Element 0 is the lead, so this is player 1, who is shown as having acted.
    units[1]->actionState = ACTION_DONE;
    CPlayerCharacter& carrier = Player(13, 4, 5);
    carrier.carriedUnit = 7;
    units.push_back(&carrier);
    COtherCharacter& o = *MakeOther();
    o.SetCell(8, 5);
    o.pixelX = FieldPixel(8);
    o.pixelY = FieldPixel(5);
    o.maxHp = 25;
    o.hp = 14;
    o.flying = 1;
    o.mapMark = 1;
    auto scene = [&] {
        for (CPlayerCharacter* u : units)
            u->Draw();
        o.Draw();
    };
    // The first frame gives the units their screen positions, and the second is the one compared
    // with the golden picture.
    Frame(scene);
    Frame(scene);
    EXPECT_TRUE(shelltest::FrameMatchesGolden("unit_map"));
}

TEST_F(UnitDrawScene, GoldenPanelsOfTheUnitUnderTheCursor)
{
    CPlayerCharacter& u = Player(5, 5, 4);
    u.level = 7;
    u.hp = 11;
    // Equips the dagger, so the weapon line and the attack in the panels are filled in.
    GiveWeapon(u, 1);
    u.ailment = STATUS_ACID;
    u.ailmentTurns = 2;
    g_MapCursor.SetCell(5, 4);
    Frame([&] { u.Draw(); });
    EXPECT_TRUE(shelltest::FrameMatchesGolden("unit_panels"));
}

TEST_F(UnitDrawScene, GoldenRangeOverlaysBesideWalls)
{
    CPlayerCharacter& u = Player(0, 4, 3);
    GiveWeapon(u, 5);  // a bow
    // Set after GiveWeapon, which derives the effective stats again and would overwrite it.
    u.effStats[STAT_MOVE] = 3;
    u.rangeShown = 1;
    // A column of objects at x 6 between the player at x 4 and the enemy at x 9, so the overlays
    // have to stop or bend at it.
    for (int y = 1; y <= 5; ++y)
        g_Field.Cell(LAYER_OBJECT_KIND, 6, y) = 8;
    CEnemyCharacter& e = *MakeEnemy();
    e.SetCell(9, 3);
    e.pixelX = FieldPixel(9);
    e.pixelY = FieldPixel(3);
    // Filled in by hand because the scene calls just DrawMoveRange for the enemy; Draw, which
    // stores the screen position, is never run for it.
    e.screenX = FieldPixel(9);
    e.screenY = FieldPixel(3);
    e.effStats[STAT_MOVE] = 2;
    e.rangeShown = 1;
    g_Field.selectedUnit = 0;
    g_BattleMap.subState = BMS_MOVE_SELECT;
    auto scene = [&] {
        u.Draw();
        e.DrawMoveRange();
    };
    Frame(scene);
    Frame(scene);
    EXPECT_TRUE(shelltest::FrameMatchesGolden("unit_ranges"));
}

TEST_F(UnitDrawScene, GoldenCommandMenu)
{
    CPlayerCharacter& u = Player(0, 3, 3);
    const int commands[] = {8, 16, 17, 20};
    std::copy(std::begin(commands), std::end(commands), u.menuCommands);
    u.menuCount = 4;
    u.menuCursor = 1;
    g_BattleMap.subState = BMS_COMMAND_MENU;
    // The unit has to be drawn first in the same frame, because the menu is placed from the screen
    // position that Draw stores. At x 360 the menu falls on the left side.
    Frame([&] { u.Draw(); u.DrawCommandMenu(); });
    EXPECT_TRUE(shelltest::FrameMatchesGolden("unit_command_menu"));
}

TEST_F(UnitDrawScene, GoldenTradeWindow)
{
    CPlayerCharacter& a = Player(0, 3, 3);
    CPlayerCharacter& b = Player(1, 4, 3);
    for (int n : {1, 100})
        GiveItem(a, n);
    for (int n : {5, 150, 3})
        GiveItem(b, n);
    // The cursors stand on the last item of each list. With side 1 choosing, the first unit's
    // cursor is the faded one.
    a.itemCursor = 1;
    b.itemCursor = 2;
    g_BattleMap.subState = BMS_TRADE;
    g_ItemPool.tradeSide = 1;
    auto scene = [&] {
        a.Draw();
        b.Draw();
        DrawItemTrade(0, 1);
    };
    Frame(scene);
    Frame(scene);
    EXPECT_TRUE(shelltest::FrameMatchesGolden("unit_trade"));
}

}  // namespace
