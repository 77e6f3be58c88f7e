// The battle map's pictures through the headless harness on the generated
// sample data: the enemy units, the information panel, the result screens
// and the windows, checked as recorded requests frame by frame, and golden
// frames of the screens the player meets.
#include "tests/game/shell/ShellFixture.h"
#include "tests/game/unit/MapDrawScene.h"

#include "game/battle/BattleMapDraw.h"
#include "game/battle/BattleWindows.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/PhaseBanner.h"
#include "game/battle/Victory.h"
#include "game/save/SaveData.h"
#include "game/camp/Preparation.h"
#include "game/shell/GameShell.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "tests/harness/DrawRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using harness::DrawRecord;

// A sprite request as compared: slot, source and destination, depth, colour.
struct Quad {
    // The fields keep the order of the braced lists in the expected tables: slot, source x, y, w,
    // h, then destination x, y, w, h, depth and colour. Moving a field changes the meaning of
    // those rows without a compile error wherever the types still convert.
    int slot;
    float sx, sy, sw, sh, dx, dy, dw, dh, z;
    uint32_t color;
    bool operator==(const Quad& o) const
    {
        // Floats are compared exactly, with no tolerance, so an expected table must give the very
        // position and size requested. A quad half a pixel off counts as different.
        return slot == o.slot && sx == o.sx && sy == o.sy && sw == o.sw && sh == o.sh && dx == o.dx && dy == o.dy &&
               dw == o.dw && dh == o.dh && z == o.z && color == o.color;
    }
};

// Lets the test framework print a Quad when an expectation fails. The colour is written in hex,
// and the stream is set back to decimal because a vector prints several quads on one stream.
std::ostream& operator<<(std::ostream& os, const Quad& q)
{
    return os << "{slot " << q.slot << " src " << q.sx << "," << q.sy << " " << q.sw << "x" << q.sh << " dest "
              << q.dx << "," << q.dy << " " << q.dw << "x" << q.dh << " z " << q.z << " colour " << std::hex
              << q.color << std::dec << "}";
}

constexpr uint32_t W = 0xFFFFFFFFu;
constexpr uint32_t kTint = 0xB4E6E6FFu;

// The frame's sprite requests on `slots` (all but the wipe when empty).
std::vector<Quad> Quads(const std::vector<DrawRecord>& frame, std::initializer_list<int> slots = {})
{
    std::vector<Quad> out;
    for (const DrawRecord& r : frame) {
        const int slot = SpriteSlotOf(r.object);
        // Rotated squares and text are dropped here as well as the wipe, so a test that needs
        // rotated pieces must walk the DrawRecords itself, as the path test does.
        if (r.kind != KestaDrawKind::Square || slot == kWipeSlot)
            continue;
        // Records are kept in the order they were requested. Comparing the result with an expected
        // vector therefore checks the drawing order too, not just which sprites appear.
        if (slots.size() == 0 || std::find(slots.begin(), slots.end(), slot) != slots.end())
            out.push_back({slot, r.source.x, r.source.y, r.source.w, r.source.h, r.dest.x, r.dest.y, r.dest.w,
                           r.dest.h, r.z, r.color});
    }
    return out;
}

// The frame's texts at (x, y).
std::vector<std::string> TextsAt(const std::vector<DrawRecord>& frame, float x, float y)
{
    // Positions must match exactly. A text drawn as an empty string still yields one entry, so
    // {""} means an empty text was requested and {} means none was requested at this point.
    std::vector<std::string> out;
    for (const DrawRecord& r : harness::DrawRecorder::FontStrings(frame))
        if (r.dest.x == x && r.dest.y == y)
            out.push_back(r.text);
    return out;
}

// Fixture for drawing on the battle map. Each test starts in the enemy AI state of the battle
// scene in chapter 1, and a test that depends on the chapter sets its own before drawing.
class BattleDraw : public MapDrawScene {
protected:
    static void SetUpTestSuite() { BootSuite(); }
    static void TearDownTestSuite() { FinishSuite(); }

    void SetUp() override
    {
        SetUpMap(BMS_ENEMY_AI);
        g_Scene = SCENE_BATTLE_MAP;
        g_Chapter = 1;
    }

    // An enemy of `kind` on cell (x, y), full HP, its animation at rest.
    static CEnemyCharacter& Enemy(int32_t kind, int32_t x, int32_t y, int32_t unitId = 1)
    {
        // The pixel position is set beside the cell, with three cells of margin: cell (2, 1) gives
        // pixel (300, 240). With animStep 11 and the counter starting at -1, the first eleven
        // draws show frame 0 unless a test changes either value.
        CEnemyCharacter& e = *MakeEnemy(kind, unitId);
        e.SetCell(x, y);
        e.pixelX = static_cast<float>((x + 3) * 60);
        e.pixelY = static_cast<float>((y + 3) * 60);
        e.maxHp = 20;
        e.hp = 20;
        e.animStep = 11;
        e.animCounter = -1;  // the first Draw makes it 0
        return e;
    }

    // Gives the free function below access to the fixture's Frame, so that Golden, which is not a
    // member of the fixture, can draw through it.
    friend void BattleDrawFrame(const std::function<void()>& scene);
};

void BattleDrawFrame(const std::function<void()>& scene) { BattleDraw::Frame(scene); }

// ---- Enemy units ----

TEST_F(BattleDraw, AnEnemysIdleAnimationShowsEachFrameForAnimStepFrames)
{
    // The counter goes up once per draw and the frame shown is counter / animStep. With a step of
    // 7, draws 0 to 6 show source x 0, draws 7 to 13 show 60, and draw 28 wraps from the fourth
    // frame back to 0.
    CEnemyCharacter& e = Enemy(UNIT_HUMAN_ENEMY, 2, 1);
    e.spriteY = 124;
    e.animStep = 7;
    std::vector<float> xs;
    for (int frame = 0; frame < 4 * 7 + 1; ++frame) {
        const std::vector<Quad> body = Quads(Frame([&] { e.Draw(); }), {61});
        ASSERT_EQ(body.size(), 1u);
        // For this kind the source row starts one pixel below spriteY: 124 gives 125. The monster
        // in the next test is read from spriteY itself.
        EXPECT_EQ(body[0].sy, 125.0f);
        xs.push_back(body[0].sx);
    }
    for (int frame = 0; frame < 28; ++frame)
        EXPECT_EQ(xs[static_cast<size_t>(frame)], 60.0f * static_cast<float>(frame / 7)) << frame;
    EXPECT_EQ(xs[28], 0.0f);
}

TEST_F(BattleDraw, AnEnemyDrawsBodyShadowIconsAndGaugeAtTheirDepths)
{
    // The fraction of the scroll is dropped before it is subtracted: 240 - 30 = 210, not 209.5.
    // All destinations below are offsets from the screen point (210, 240), for example the body at
    // y 240 - 9 = 231 and the shadow at (+3, +35).
    g_MapScroll.scrollX = 30.5f;  // floored: 30
    g_MapScroll.scrollY = 60.0f;
    CEnemyCharacter& e = Enemy(UNIT_MONSTER_ENEMY, 1, 2);  // pixel (240, 300): screen (210, 240)
    e.spriteX = 0;
    e.spriteY = 63;
    e.ailment = STATUS_POISON;
    e.trapHold = TRAP_HOLD_LEGHOLD;
    e.mapMark = 1;
    e.hp = 10;
    const std::vector<Quad> quads = Quads(Frame([&] { e.Draw(); }), {62, 67, 37, 75, 48});
    // Request order is part of the check: body, shadow, three icons, gauge frame, gauge fill. The
    // fill is a source column one pixel wide stretched to 10 / 20 * 50 = 25, set one pixel inside
    // the frame.
    const std::vector<Quad> expected = {
        {62, 0, 63, 63, 63, 210, 231, 63, 63, 32837, W},
        {37, 54, 0, 54, 30, 213, 275, 54, 30, 32840, W},
        {75, 0, 0, 24, 24, 226, 220, 24, 24, 32832, W},
        {75, 96, 0, 24, 24, 200, 220, 24, 24, 32832, W},
        {75, 32, 73, 24, 24, 252, 220, 24, 24, 32832, W},
        {48, 0, 0, 54, 10, 213, 290, 54, 10, 32837, W},
        {48, 2, 9, 1, 6, 214, 291, 25, 6, 32837, W},
    };
    EXPECT_EQ(quads, expected);
}

TEST_F(BattleDraw, ActedAsleepOrInAPitDrawsFromTheActedSheet)
{
    // An acted unit uses the sheet five slots above its normal one: 61 to 66, 62 to 67, 64 to 69.
    // A finished action, sleep or a pit is each enough alone, while the last case shows that
    // poison together with a leghold keeps the normal sheet.
    struct Case {
        int32_t kind, unitId, actionState, ailment, trapHold, slot;
    };
    const Case cases[] = {
        {UNIT_HUMAN_ENEMY, 1, ACTION_READY, 0, 0, 61},  {UNIT_HUMAN_ENEMY, 1, ACTION_DONE, 0, 0, 66},
        {UNIT_MONSTER_ENEMY, 20, 0, STATUS_SLEEP, 0, 67}, {UNIT_BOSS, 70, 0, 0, TRAP_HOLD_PIT, 69},
        {UNIT_BOSS, 70, 0, STATUS_POISON, TRAP_HOLD_LEGHOLD, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        CEnemyCharacter& e = Enemy(c.kind, 2, 2, c.unitId);
        e.spriteX = 60;
        e.spriteY = 62;
        e.actionState = c.actionState;
        e.ailment = c.ailment;
        e.trapHold = c.trapHold;
        // Normal and acted sheets are both in the filter, so the size check of one also proves
        // that the two are not drawn on top of each other.
        const std::vector<Quad> body = Quads(Frame([&] { e.Draw(); }), {61, 62, 64, 66, 67, 69});
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(body[0].slot, c.slot);
        // The animation is at frame 0 here, so the source column is spriteX itself.
        EXPECT_EQ(body[0].sx, 60.0f);
        // Each case puts a new enemy on the same cell (2, 2), so the one just checked is marked
        // defeated before the next is made.
        e.defeated = 1;
    }
}

TEST_F(BattleDraw, TheLargeBossStepsDownAndChapterTwelveTints)
{
    g_Chapter = 12;
    CEnemyCharacter& e = Enemy(UNIT_BOSS, 2, 2, 85);  // screen (300, 300)
    e.spriteX = 0;
    e.spriteY = 558;
    // The draw raises the counter to 22, and 22 / 11 = 2.
    e.animCounter = 21;  // the next frame shows frame 2
    const std::vector<Quad> quads = Quads(Frame([&] { e.Draw(); }), {64, 37});
    // This boss has its frames stacked downwards, 78 pixels apart, so frame 2 is read at y 558 + 2
    // * 78 while the source x stays 0. The chapter's tint applies to the shadow as well as to the
    // body.
    const std::vector<Quad> expected = {
        {64, 0, 558 + 156, 74, 78, 293, 288, 74, 78, 32837, kTint},
        {37, 54, 0, 54, 30, 303, 335, 54, 30, 32840, kTint},
    };
    EXPECT_EQ(quads, expected);
}

TEST_F(BattleDraw, OnlyTheLastStatChangeAndTheArmourIconShow)
{
    CEnemyCharacter& e = Enemy(UNIT_HUMAN_ENEMY, 0, 0);  // screen (180, 180)
    // Four conditions are set at once, but the exact comparison below allows two icons: one at
    // (+40, -20) from the screen point and one at (+30, +30). A third icon request would fail the
    // test.
    e.itemBoost[STAT_STR] = 2;
    e.drain[STAT_DEF] = 1;
    e.flying = 1;
    e.armoured = 1;
    const std::vector<Quad> icons = Quads(Frame([&] { e.Draw(); }), {75});
    const std::vector<Quad> expected = {
        {75, 48, 48, 24, 24, 220, 160, 24, 24, 32832, W},
        {75, 192, 24, 24, 24, 210, 210, 24, 24, 32832, W},
    };
    EXPECT_EQ(icons, expected);
}

TEST_F(BattleDraw, TheGaugeColourFollowsTheShareOfHp)
{
    struct Case {
        int32_t hp, maxHp;
        float column, width;
    };
    // The column is 0 at full HP, 2 from half up, 4 from a quarter up and 6 below that; 10 and 5
    // of 20 sit exactly on the lower edges. The width is hp / maxHp * 50 without a clamp, so 30 of
    // 20 gives 75 and falls in column 6.
    const Case cases[] = {{20, 20, 0, 50}, {19, 20, 2, 47.5f}, {10, 20, 2, 25}, {9, 20, 4, 22.5f},
                          {5, 20, 4, 12.5f}, {4, 20, 6, 10}, {30, 20, 6, 75}};
    CEnemyCharacter& e = Enemy(UNIT_HUMAN_ENEMY, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        e.hp = c.hp;
        e.maxHp = c.maxHp;
        const std::vector<Quad> gauge = Quads(Frame([&] { e.Draw(); }), {48});
        // The frame is requested first and the fill second, hence index 1 for the colour and the
        // width.
        ASSERT_EQ(gauge.size(), 2u);
        EXPECT_EQ(gauge[1].sx, c.column);
        EXPECT_EQ(gauge[1].dw, c.width);
    }
}

TEST_F(BattleDraw, NoMaximumHpDrawsTheFrameOnlyAndHiddenGaugesNothing)
{
    CEnemyCharacter& e = Enemy(UNIT_HUMAN_ENEMY, 0, 0);
    // A maximum of zero or less leaves no share to compute, so the fill is skipped even though hp
    // is 7, and just the 54 pixel frame remains.
    for (int32_t maxHp : {0, -5}) {
        e.maxHp = maxHp;
        e.hp = 7;
        const std::vector<Quad> gauge = Quads(Frame([&] { e.Draw(); }), {48});
        ASSERT_EQ(gauge.size(), 1u) << maxHp;
        EXPECT_EQ(gauge[0].sw, 54.0f);
    }
    // maxHp is still -5 here, which drew the frame a moment ago. The empty result therefore comes
    // from the gauge mode alone.
    g_BattleMap.hpGaugeMode = 1;
    EXPECT_TRUE(Quads(Frame([&] { e.Draw(); }), {48}).empty());
}

TEST_F(BattleDraw, CellsOutsideTheSheetsDrawNothing)
{
    CEnemyCharacter& e = Enemy(UNIT_HUMAN_ENEMY, 0, 0);
    e.spriteY = 5000;
    // This mark lies outside the icon sheet as well. It stays set for the second half of the test,
    // where slot 75 is part of the filter.
    e.mapMark = 400;
    EXPECT_TRUE(Quads(Frame([&] { e.Draw(); }), {61, 66}).empty());
    e.kind = 9;
    // The row is valid again, so the missing body below is due to the unknown kind and not to the
    // sprite position.
    e.spriteY = 0;
    const std::vector<Quad> quads = Quads(Frame([&] { e.Draw(); }), {61, 62, 64, 75});
    EXPECT_TRUE(quads.empty());
}

// ---- The path ----

// From cell (1, 1): right, right, down, down, with 6 points to move.
void SetBentPath()
{
    g_MapCursor.startX = 1;
    g_MapCursor.startY = 1;
    // Direction codes follow the number pad: 8 up, 2 down, 4 left, 6 right. Just the first four
    // entries of the path are written, and stepsLeft tells how many of them count. The path runs
    // (1, 1), (2, 1), (3, 1), (3, 2), (3, 3).
    const int32_t codes[] = {6, 6, 2, 2};
    std::copy(std::begin(codes), std::end(codes), g_MapCursor.path);
    g_MapCursor.stepsLeft = 4;
    g_MapCursor.movePoints = 6;
}

// A path of (start x, y), codes and movement: the pieces as (source x,
// cell x, cell y, quarter turns) and the gauge's width.
TEST_F(BattleDraw, APathDrawsItsPiecesTurnedAndTheMovementLeft)
{
    struct Piece {
        // Holds the source x relative to 1429, where the path pieces begin: 0 is the start, 60 a
        // straight, 120 a corner and 180 the head.
        float sx;
        float x, y;
        int32_t turns;
        bool operator==(const Piece& o) const { return sx == o.sx && x == o.x && y == o.y && turns == o.turns; }
    };
    SetBentPath();
    const std::vector<DrawRecord> frame = Frame(DrawMovePath);
    std::vector<Piece> pieces;
    std::vector<float> gauge;
    for (const DrawRecord& r : frame) {
        // Slot 40 carries both the path and its gauge. They are told apart by the kind of request:
        // path pieces are rotated squares, gauge parts are plain ones.
        if (SpriteSlotOf(r.object) != 40)
            continue;
        // Dividing by 60 and taking off 3 reverses the pixel position (cell + 3) * 60, which holds
        // while the map is not scrolled. An angle of 16384 is a quarter turn, so the division
        // leaves whole quarters.
        if (r.kind == KestaDrawKind::SquareRotate)
            pieces.push_back({r.source.x - 1429.0f, r.dest.x / 60.0f - 3.0f, r.dest.y / 60.0f - 3.0f,
                              r.angle / 16384});
        else if (r.kind == KestaDrawKind::Square)
            gauge.push_back(r.dest.w);
    }
    // Start, straight, corner (right then down), straight down, head down.
    const std::vector<Piece> expected = {
        {0, 1, 1, 1}, {60, 2, 1, 1}, {120, 3, 1, 1}, {60, 3, 2, 2}, {180, 3, 3, 2}};
    // Four steps give five pieces, one per cell including the start. Straight pieces and the head
    // turn clockwise from up: right is 1, down 2, left 3.
    EXPECT_EQ(pieces, expected);
    EXPECT_EQ(gauge, (std::vector<float>{220, 44}));
    // A left turn upward, and a code that is no direction ends the path.
    const int32_t bent[] = {8, 4, 7, 4};
    // stepsLeft is still 4, so it is the code 7 that stops the path after two steps, and the 4
    // behind it is not drawn. The corner up then left needs the same single turn as right then
    // down, because both join the left and lower edges of their cell.
    std::copy(std::begin(bent), std::end(bent), g_MapCursor.path);
    pieces.clear();
    for (const DrawRecord& r : Frame(DrawMovePath))
        if (r.kind == KestaDrawKind::SquareRotate && SpriteSlotOf(r.object) == 40)
            pieces.push_back({r.source.x - 1429.0f, r.dest.x / 60.0f - 3.0f, r.dest.y / 60.0f - 3.0f,
                              r.angle / 16384});
    EXPECT_EQ(pieces, (std::vector<Piece>{{0, 1, 1, 0}, {120, 1, 0, 1}, {180, 0, 0, 3}}));
}

// ---- Result screens and the panel ----

TEST_F(BattleDraw, TheStageClearShowsTheTurnsAndTheBestUnit)
{
    g_Field.players[4]->name = "Best";
    g_TurnCount = 12;
    g_BattleMap.subState = BMS_STAGE_CLEAR;
    g_BattleMap.resultAlpha = 255;
    // Unit 4 has a name to show, while 14 and -1 stand for no unit. For those two the name must be
    // missing altogether, not drawn as an empty string, and the turn count is still shown.
    for (int32_t mvp : {4, 14, -1}) {
        SCOPED_TRACE(mvp);
        g_BattleMap.mvpUnit = mvp;
        const std::vector<DrawRecord> frame = Frame(DrawStageClear);
        EXPECT_EQ(TextsAt(frame, 700, 450), std::vector<std::string>{"12"});
        EXPECT_EQ(TextsAt(frame, 700, 490), mvp == 4 ? std::vector<std::string>{"Best"} : std::vector<std::string>{});
    }
}

TEST_F(BattleDraw, TheGameOverSlidesInFromFrame110)
{
    GameOver();
    std::vector<Quad> slides;
    // The frames are drawn one after another without gaps. One picture is requested up to frame
    // 49, two from frame 50 and four from frame 110.
    for (int f = 1; f <= 160; ++f) {
        g_BattleMap.stateFrames = f;
        const std::vector<Quad> quads = Quads(Frame(DrawGameOver), {82});
        EXPECT_EQ(quads.size(), f < 50 ? 1u : f < 110 ? 2u : 4u) << f;
        // The two sliding pictures are the last requests of their frame. At frame 110 they stand
        // at x -285 and 1285, one on each side, and by frame 160 they have moved in to 359 and
        // 682.
        if (f == 110 || f == 160)
            slides.insert(slides.end(), quads.end() - 2, quads.end());
    }
    ASSERT_EQ(slides.size(), 4u);
    EXPECT_EQ(slides[0].dx, -285.0f);
    EXPECT_EQ(slides[1].dx, 1285.0f);
    EXPECT_EQ(slides[2].dx, 359.0f);
    EXPECT_EQ(slides[3].dx, 682.0f);
    EXPECT_EQ(g_BattleMap.resultFadeA, 255);
}

TEST_F(BattleDraw, TheInformationPanelShowsTurnAndLivingCounts)
{
    g_TurnCount = 3;
    g_Field.livingPlayers = 5;
    g_Field.livingEnemies = 11;
    g_Field.livingOthers = 0;
    const std::vector<DrawRecord> frame = Frame(DrawMapInfoPanel);
    EXPECT_EQ(TextsAt(frame, 1140, 90), std::vector<std::string>{"3"});
    EXPECT_EQ(TextsAt(frame, 1122, 260), std::vector<std::string>{"5"});
    EXPECT_EQ(TextsAt(frame, 1182, 260), std::vector<std::string>{"11"});
    // A side with no living units still shows its count as "0" and is not left blank.
    EXPECT_EQ(TextsAt(frame, 1242, 260), std::vector<std::string>{"0"});
    // Checks just that some text is drawn here, without fixing its wording.
    EXPECT_FALSE(TextsAt(frame, 1100, 150).empty());
}

// ---- Cursor ----

TEST_F(BattleDraw, TheCursorDrawsBelowStateSixtyEightButNotUnderTheOptionsStatusOrSituationWindows)
{
    struct Case {
        int32_t state;
        int32_t prepScreen;
        bool drawn;
    };
    // State 68 appears twice to show that the preparation screen decides there: the cursor is
    // hidden under the top menu but drawn on PREP_MAP. The three window states are hidden although
    // the test name puts them in the drawn range.
    const Case cases[] = {
        {BMS_PLAYER_IDLE, PREP_TOP_MENU, true}, {BMS_CONFIG, PREP_TOP_MENU, false},
        {BMS_STATUS, PREP_TOP_MENU, false},      {BMS_ARMY_SITUATION, PREP_TOP_MENU, false},
        {68, PREP_TOP_MENU, false},              {68, PREP_MAP, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " prep " << c.prepScreen);
        g_BattleMap.subState = c.state;
        g_PrepScreen = c.prepScreen;
        // Set again for each case, so the count after the draw is 13 if the cursor was shown and
        // 12 if not.
        g_MapCursor.animFrames = 12;
        const std::vector<DrawRecord> frame = Frame([] { g_MapCursor.Draw(); });
        const std::vector<Quad> cursor = Quads(frame, {40});
        EXPECT_EQ(!cursor.empty(), c.drawn);
        // The animation counts only while the cursor shows.
        EXPECT_EQ(g_MapCursor.animFrames, c.drawn ? 13 : 12);
    }
    // The last case leaves state 68 and PREP_MAP in the globals. They are put back so that what
    // follows does not inherit them.
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    g_PrepScreen = PREP_TOP_MENU;
}

// ---- Windows ----

TEST_F(BattleDraw, TheStatusWindowHasOneRowPerDeployedUnit)
{
    // All units are taken off the map first, so that exactly the three chosen below are deployed.
    for (CPlayerCharacter* unit : g_Field.players)
        unit->mapPresence = PRESENCE_OFF_MAP;
    for (int id : {0, 3, 6}) {
        g_Field.players[id]->mapPresence = PRESENCE_ON_MAP;
        g_Field.players[id]->name = "U" + std::to_string(id);
    }
    g_Field.players[3]->ailment = STATUS_SLEEP;
    g_Field.players[6]->trapHold = TRAP_HOLD_PIT;
    g_BattleMap.statusPage = 3;
    const std::vector<DrawRecord> frame = Frame(DrawStatusWindow);
    // Rows are 36 pixels apart and filled without gaps: 118, 154, 190. Unit 3 takes the second row
    // because units 1 and 2 are not on the map, so the row follows the count of deployed units,
    // not the id.
    EXPECT_EQ(TextsAt(frame, 120, 118), std::vector<std::string>{"U0"});
    EXPECT_EQ(TextsAt(frame, 120, 154), std::vector<std::string>{"U3"});
    EXPECT_EQ(TextsAt(frame, 120, 190), std::vector<std::string>{"U6"});
    // The ailment and the trap have columns of their own, at x 330 and 510, each on the row of the
    // unit concerned.
    EXPECT_EQ(TextsAt(frame, 330, 154), std::vector<std::string>{"すいみん"});
    EXPECT_EQ(TextsAt(frame, 510, 190), std::vector<std::string>{"落とし穴"});
}

TEST_F(BattleDraw, TheArmySituationNamesTheSidesOfItsChapter)
{
    g_Chapter = 8;
    g_Field.players[0]->name = "Lead";
    // 12309 seconds in all, shown as separate texts for 3 hours and 25 minutes; the 9 seconds left
    // over must not change either.
    g_SaveData.gamePlaySeconds = 3 * 3600 + 25 * 60 + 9;
    const std::vector<DrawRecord> frame = Frame(DrawArmySituation);
    EXPECT_EQ(TextsAt(frame, 136, 165), std::vector<std::string>{"トラップ＆アロー"});
    EXPECT_EQ(TextsAt(frame, 136, 204), std::vector<std::string>{"使い魔軍団"});
    EXPECT_EQ(TextsAt(frame, 500, 74), std::vector<std::string>{"拠点への敵侵入　　ディハルトの敗北"});
    EXPECT_EQ(TextsAt(frame, 662, 118), std::vector<std::string>{"3"});
    EXPECT_EQ(TextsAt(frame, 697, 118), std::vector<std::string>{"25"});
    // A chapter outside the tables names nothing and shows no label.
    g_Chapter = 77;
    const std::vector<DrawRecord> outside = Frame(DrawArmySituation);
    // The text request is still made, but with an empty string, hence {""} and not an empty
    // vector. The label picture in slot 21 is not requested at all.
    EXPECT_EQ(TextsAt(outside, 136, 165), std::vector<std::string>{""});
    EXPECT_TRUE(Quads(outside, {21}).empty());
}

// ---- Golden frames ----

// Frames of `scene` with the state frames counting from `first`, the last
// compared with its golden frame.
::testing::AssertionResult Golden(const std::string& name, const std::function<void()>& scene, int first = 0,
                                  int last = 1)
{
    // All frames from first to last are drawn, not just the last one, so that fades and movements
    // that advance per draw reach the right point. With the defaults the scene is drawn twice.
    for (int f = first; f <= last; ++f) {
        // Overwrites any value the test or the scene has left, so a test picks the moment through
        // first and last and not by setting stateFrames itself.
        g_BattleMap.stateFrames = f;
        BattleDrawFrame(scene);
    }
    return shelltest::FrameMatchesGolden(name);
}

TEST_F(BattleDraw, GoldenBanners)
{
    g_BattleMap.subState = BMS_PLAYER_BANNER;
    g_PhaseBanner = {1280.0f, 310.0f, 320.0f, 310.0f, 255, 0, 16384, 0};
    EXPECT_TRUE(Golden("battle_banner_player", DrawPlayerPhaseBanner, 0, 30));
    g_BattleMap.subState = BMS_ENEMY_BANNER;
    // The banner has run for 31 frames by now, so it is reset before the enemy's banner starts.
    ResetPhaseBanner();
    EXPECT_TRUE(Golden("battle_banner_enemy", DrawEnemyPhaseBanner, 0, 45));
}

TEST_F(BattleDraw, GoldenResultScreens)
{
    GameOver();
    // Ends at frame 130, after the last two pictures have entered at 110 but while they are still
    // short of their places at frame 160.
    EXPECT_TRUE(Golden("battle_game_over", DrawGameOver, 1, 130));
    StageClear();
    g_Field.players[0]->name = "Grits";
    g_TurnCount = 9;
    EXPECT_TRUE(Golden("battle_stage_clear", DrawStageClear, 1, 60));
}

TEST_F(BattleDraw, GoldenWindows)
{
    for (CPlayerCharacter* unit : g_Field.players)
        unit->mapPresence = PRESENCE_OFF_MAP;
    for (int id : {0, 1, 2}) {
        CPlayerCharacter& u = *g_Field.players[id];
        u.mapPresence = PRESENCE_ON_MAP;
        u.name = "Unit" + std::to_string(id);
        u.effStats[STAT_STR] = 5 + id;
        u.effStats[STAT_DEF] = 3;
    }
    g_TurnCount = 4;
    g_BattleMap.money = 1500;
    g_SaveData.gamePlaySeconds = 2 * 3600 + 7 * 60;
    g_SaveData.bgmVolume = 80;
    g_SaveData.seVolume = 55;
    g_SaveData.voiceVolume = 100;
    g_BattleMap.systemMenuRow = 4;
    g_BattleMap.systemMenuConfirmOpen = 1;
    g_BattleMap.systemMenuConfirmChoice = 1;
    EXPECT_TRUE(Golden("battle_system_menu", DrawSystemMenu));
    // The reset comes before the assignments, so that the mode, page and frame count set below are
    // the ones drawn.
    ResetSubMenu();
    g_BattleMap.subMenuMode = 1;
    g_BattleMap.tutorialPage = 3;
    g_BattleMap.subMenuFrames = 20;
    EXPECT_TRUE(Golden("battle_howto_page3", DrawSubMenu, 0, 10));
    g_BattleMap.statusPage = 1;
    // Both entries are set to 255 directly, so the page is compared without waiting for a fade.
    g_BattleMap.statusPageAlpha[0] = g_BattleMap.statusPageAlpha[1] = 255;
    EXPECT_TRUE(Golden("battle_status_page1", DrawStatusWindow));
    g_BattleMap.configRow = 10;
    g_BattleMap.gridOpacity = 35;
    EXPECT_TRUE(Golden("battle_options", DrawConfigWindow));
    g_Chapter = 3;
    g_BattleMap.situationRow = 2;
    g_BattleMap.situationAlpha = 255;
    EXPECT_TRUE(Golden("battle_army_situation", DrawArmySituation));
}

TEST_F(BattleDraw, GoldenMapWithAPathAndThePanel)
{
    g_BattleMap.subState = BMS_MOVE_SELECT;
    g_TurnCount = 2;
    g_Field.livingPlayers = 1;
    g_Field.livingEnemies = 1;
    CPlayerCharacter& unit = *g_Field.players[0];
    unit.SetCell(1, 1);
    // Matches cell (1, 1) in both directions: (1 + 3) * 60 = 240. SetCell is not relied on to move
    // the picture, so the two are kept in step by hand.
    unit.pixelX = unit.pixelY = 240.0f;
    unit.maxHp = unit.hp = 20;
    CEnemyCharacter& e = Enemy(UNIT_HUMAN_ENEMY, 6, 4);
    // The cursor stands on (3, 3), the cell where the bent path from the unit's cell (1, 1) ends.
    g_MapCursor.SetCell(3, 3);
    SetBentPath();
    EXPECT_TRUE(Golden("battle_map_path", [&] {
        g_MapCursor.Draw();
        DrawMovePath();
        unit.Draw();
        e.Draw();
        DrawMapInfoPanel();
    }));
}

TEST_F(BattleDraw, TheStatusAtTheCursorTogglesToTheCarriedUnit)
{
    CPlayerCharacter& carrier = *g_Field.players[13];
    carrier.mapPresence = PRESENCE_ON_MAP;
    carrier.SetCell(2, 2);
    carrier.carriedUnit = 4;
    g_Field.players[4]->actionState = ACTION_CARRIED;
    g_Field.players[4]->SetCell(2, 2);
    g_MapCursor.SetCell(2, 2);
    g_BattleMap.subState = BMS_UNIT_STATUS;
    std::vector<uint8_t> shown;
    // The second 0 shows that the choice is kept while no key is pressed. Button 1, left and right
    // each flip it, whichever direction is pressed.
    for (int key : {0, int{INPUT_BUTTON1}, 0, int{INPUT_LEFT}, int{INPUT_RIGHT}}) {
        Frame([key] {
            // The trigger is set just for this draw and cleared straight after, so one press flips
            // the view once and does not leak into the next frame or test.
            g_InputTrigger = static_cast<uint16_t>(key);
            DrawUnitStatusAtCursor();
            g_InputTrigger = 0;
        });
        shown.push_back(g_BattleMap.statusShowsCarried);
    }
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 1, 1, 0, 1}));
}

TEST_F(BattleDraw, GoldenRowOfEnemies)
{
    std::vector<CEnemyCharacter*> row;
    for (int i = 0; i < 7; ++i) {
        // Every second cell is used, x from 1 to 13, so neighbours do not overlap. Each enemy has
        // its own sprite row, 62 pixels apart, and HP falls from 20 to 8, which takes the gauge
        // from full to below half.
        CEnemyCharacter& e = Enemy(UNIT_HUMAN_ENEMY, 1 + 2 * i, 3, 1 + i);
        e.spriteY = 62 * i;
        e.hp = 20 - 2 * i;
        row.push_back(&e);
    }
    // Enemy 0 keeps the plain look for comparison, and each of the others shows one special
    // condition.
    row[1]->actionState = ACTION_DONE;
    row[2]->ailment = STATUS_SLEEP;
    row[3]->trapHold = TRAP_HOLD_PIT;
    row[4]->flying = 1;
    row[5]->armoured = 1;
    row[6]->mapMark = 1;
    EXPECT_TRUE(Golden("battle_enemies", [&] {
        for (CEnemyCharacter* e : row)
            e->Draw();
    }));
}

}  // namespace
