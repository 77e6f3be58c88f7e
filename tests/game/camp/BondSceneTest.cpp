// The bond sub-screen through the headless harness on the generated sample
// data, booted once for the binary: the preparation screen's bonds entry, a
// bond talk in scene 9 and the way back, the sounds of the menu, the
// requests the screen draws in both states, golden frames, and states a
// save or another sub-screen could leave behind.
#include "tests/game/camp/CampGame.h"
#include "tests/game/camp/ScriptedButtons.h"
#include "tests/harness/FontGolden.h"
#include "tests/harness/HarnessInput.h"

#include "game/adv/ADVManager.h"
#include "game/camp/BondMenu.h"
#include "game/camp/Bonds.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

using harness::DrawRecord;
using harness::DrawRecorder;

constexpr int kUncoverFrames = 40;

struct RankSetting {
    int32_t a, b, rank;
};

class BondScene : public camptest::CampScene {
protected:
    void SetUp() override
    {
        CampScene::SetUp();
        camptest::g_PrepScript.Clear();
        g_SceneTable.scenes[SCENE_PREPARATION] = &camptest::ScriptedPreparation;
        ResetPreparation();
        ResetBondMenu();
        g_StoryFlowActive = 1;
        g_HelpWindow.enabled = 0;
        for (CPlayerCharacter* unit : g_Field.players) {
            std::fill(std::begin(unit->bondRank), std::end(unit->bondRank), 0);
            unit->joined = 0;
            unit->mustDeploy = 0;
            unit->mapPresence = PRESENCE_OFF_MAP;
            unit->ailment = STATUS_NONE;
            unit->ClearInventory();
        }
        std::fill(&g_PairSortieCount[0][0], &g_PairSortieCount[0][0] + kPlayerCount * kPlayerCount, 0);
        g_ItemPool.ClearPlayerItems();
    }
    void TearDown() override
    {
        ResetPreparation();
        ResetBondMenu();
        CampScene::TearDown();
        ResetSceneTable();
    }

    // The preparation screen of chapter 5 as the chapter flow opens it, with
    // units 0 to `joined` - 1 in the party, past its uncovering wipe.
    static void Open(int joined)
    {
        for (int i = 0; i < joined; ++i)
            Unit(i).joined = 1;
        g_Chapter = 5;
        StartPreparation();
        ASSERT_EQ(g_Scene, SCENE_PREPARATION);
        for (CPlayerCharacter* unit : g_Field.players)
            unit->mapPresence = PRESENCE_OFF_MAP;
        Idle(kUncoverFrames);
    }
    // The bond screen opened straight on `unit` (state 0), one frame drawn.
    static void OpenOn(int joined, int32_t unitRow)
    {
        Open(joined);
        g_PrepScreen = PREP_BONDS;
        g_BondMenuState = 0;
        g_PrepUnitCursor = unitRow;
        Idle(2);
    }
    static void Idle(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame(0);
    }
    static void Frame(uint16_t down)
    {
        camptest::g_PrepScript.frames.push_back(down);
        Steps(1);
    }
    static void Press(uint16_t button)
    {
        Frame(button);
        Frame(0);
    }

    static CPlayerCharacter& Unit(int i) { return *g_Field.players[i]; }
    static void SetRank(int32_t a, int32_t b, int32_t rank)
    {
        Unit(a).bondRank[b] = rank;
        Unit(b).bondRank[a] = rank;
    }

    static size_t SoundMark() { return camptest::Game().SoundCalls().size(); }
    static std::vector<std::string> SoundsSince(size_t mark) { return camptest::Game().SoundsPlayedSince(mark); }

    static std::vector<DrawRecord> LastFrame() { return camptest::Game().Draws().LastFrame(); }
    static std::vector<DrawRecord> Hensei() { return DrawRecorder::OnTexture(LastFrame(), "hensei.png"); }
    // Requests on hensei.png whose source starts at (x, y).
    static std::vector<DrawRecord> Cells(float x, float y)
    {
        std::vector<DrawRecord> out;
        for (const DrawRecord& r : Hensei())
            if (r.source.x == x && r.source.y == y)
                out.push_back(r);
        return out;
    }
    static std::vector<DrawRecord> TextsAt(const std::string& text)
    {
        std::vector<DrawRecord> out;
        for (const DrawRecord& r : DrawRecorder::FontStrings(LastFrame()))
            if (r.text == text)
                out.push_back(r);
        return out;
    }
    static bool HasTextAt(const std::string& text, float x, float y)
    {
        for (const DrawRecord& r : TextsAt(text))
            if (r.dest.x == x && r.dest.y == y)
                return true;
        return false;
    }
    // Talk-available marks drawn (source row 854 + 42 r of the mark grid).
    static std::vector<DrawRecord> Marks()
    {
        std::vector<DrawRecord> out;
        for (const DrawRecord& r : Hensei())
            if (r.source.x >= 1320.0f && r.source.x < 1548.0f && r.source.y >= 854.0f && r.source.w == 38.0f)
                out.push_back(r);
        return out;
    }

};

// ---- A bond talk from the preparation screen and back ------------------------------------

TEST_F(BondScene, ABondTalkRunsInSceneNineAndComesBackToThePartnerList)
{
    Open(6);
    g_PairSortieCount[0][1] = 4;
    for (int i = 0; i < 3; ++i)
        Press(INPUT_DOWN);
    ASSERT_EQ(g_PrepTopCursor, 3);
    Press(INPUT_BUTTON1);
    ASSERT_EQ(g_PrepScreen, PREP_BONDS);
    EXPECT_EQ(g_BondMenuState, 0);
    Press(INPUT_BUTTON1);  // unit 0, row 0
    EXPECT_EQ(g_BondMenuState, 1);
    EXPECT_EQ(g_PrepUnit, 0);
    Press(INPUT_DOWN);
    EXPECT_EQ(g_PrepPartner, 1);

    const int32_t itemsBefore = static_cast<int32_t>(g_ItemPool.playerItems.size());
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_Scene, SCENE_PREPARATION_TALK) << "the talk scene runs from the next frame";
    EXPECT_EQ(g_PrepSavedBgm, BGM_HENSEI);
    EXPECT_EQ(ADVManager::getInstance()->lastTalkId(), 1000);
    // The talk runs in scene 9 until the player ends it (Escape fast-forwards
    // it to its end), then the screen is back.
    constexpr int kEscape = 0x01;
    harness::PressKey(kEscape);
    int frames = 0;
    while (g_Scene == SCENE_PREPARATION_TALK && frames < 600) {
        Frame(0);
        ++frames;
    }
    harness::ReleaseKey(kEscape);
    EXPECT_EQ(g_Scene, SCENE_PREPARATION);
    EXPECT_EQ(g_PrepScreen, PREP_BONDS);
    EXPECT_EQ(g_BondMenuState, 1);
    EXPECT_EQ(g_PrepUnitCursor, 0);
    EXPECT_EQ(g_PrepPartnerCursor, 1);
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_HENSEI);
    EXPECT_EQ(GetBondRank(0, 1), 1);
    EXPECT_EQ(CountBondTalks(0), 1);
    EXPECT_EQ(CountBondTalks(1), 1);
    ASSERT_EQ(static_cast<int32_t>(g_ItemPool.playerItems.size()), itemsBefore + 1);
    EXPECT_EQ(g_ItemPool.playerItems.back()->number, 103);
    EXPECT_NE(std::find(std::begin(Unit(0).items), std::end(Unit(0).items), itemsBefore), std::end(Unit(0).items));
    // The reward note shows over the preparation screen.
    Idle(30);
    EXPECT_EQ(TextsAt("強い絆が結ばれた！ 罠も作った！").size(), 1u);
    // Pair 0-1 now needs 7 battles: no mark, no second talk.
    EXPECT_TRUE(Marks().empty());
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_Scene, SCENE_PREPARATION);
    EXPECT_EQ(GetBondRank(0, 1), 1);
}

TEST_F(BondScene, CursorStepsSoundARefusedDecideIsSilentAndCancelStepsBack)
{
    Open(6);
    g_PrepScreen = PREP_BONDS;
    size_t mark = SoundMark();
    Press(INPUT_DOWN);
    Press(INPUT_UP);
    Press(INPUT_LEFT);  // not in the unit list
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>(2, "SE/fieldcursormove.wav"));
    g_PrepUnitCursor = 2;
    Press(INPUT_BUTTON1);
    ASSERT_EQ(g_BondMenuState, 1);
    mark = SoundMark();
    Press(INPUT_RIGHT);
    Press(INPUT_RIGHT);
    Press(INPUT_RIGHT);
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>(3, "SE/fieldcursormove.wav"));
    ASSERT_EQ(g_PrepPartner, 3);
    g_PairSortieCount[2][3] = 4;  // one short of the first talk
    mark = SoundMark();
    Press(INPUT_BUTTON1);
    EXPECT_TRUE(SoundsSince(mark).empty());
    EXPECT_EQ(g_Scene, SCENE_PREPARATION);
    EXPECT_EQ(g_BondMenuState, 1);
    EXPECT_EQ(g_PrepPartnerCursor, 3);
    EXPECT_EQ(GetBondRank(2, 3), 0);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_BondMenuState, 0);
    EXPECT_EQ(g_PrepUnitCursor, 2);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
    EXPECT_TRUE(SoundsSince(mark).empty());
}

// ---- What the screen draws ---------------------------------------------------------------

TEST_F(BondScene, TheUnitListShowsRanksBonusesMarksAndGreyPanels)
{
    // Unit 0 with B for unit 1, C for unit 2, A for unit 3; units 4 and 5
    // have reached their first talk; unit 0 has seen 6 talks.
    SetRank(0, 1, 2);
    SetRank(0, 2, 1);
    SetRank(0, 3, 3);
    g_PairSortieCount[0][4] = 5;
    g_PairSortieCount[0][5] = 6;
    g_PairSortieCount[0][1] = 17;  // the step to A: barred by the A with unit 3
    OpenOn(6, 0);
    for (int i = 0; i < 31; ++i)
        Frame(0);  // the mark reaches its held picture

    // Left list: six names in black; the bar and pointer at row 0 in full.
    const std::vector<DrawRecord> texts = DrawRecorder::FontStrings(LastFrame());
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const DrawRecord& r) { return r.color == 0xFF000000u; }), 6);
    ASSERT_EQ(Cells(1766, 319).size(), 1u);
    EXPECT_EQ(Cells(1766, 319)[0].dest.y, 119.0f);
    EXPECT_EQ(Cells(1766, 319)[0].color, 0xFFFFFFFFu);
    ASSERT_EQ(Cells(1966, 0).size(), 1u);
    EXPECT_EQ(Cells(1966, 0)[0].dest.x, 218.0f);

    EXPECT_TRUE(HasTextAt("残り絆回数", 859, 249));
    EXPECT_TRUE(HasTextAt("4", 959, 249));

    // Panels: unit 0's own and unit 3's (at A) grey, the others white.
    const std::vector<DrawRecord> panels = Cells(1766, 351);
    ASSERT_EQ(panels.size(), 6u);
    const uint32_t grey = 0xFFBEBEAAu, white = 0xFFFFFFFFu;
    const uint32_t expected[6] = {grey, white, white, grey, white, white};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(panels[k].dest.x, 609.0f + 200.0f * (k % 2)) << k;
        EXPECT_EQ(panels[k].dest.y, 280.0f + 50.0f * (k / 2)) << k;
        EXPECT_EQ(panels[k].color, expected[k]) << k;
    }
    // Rank letters and the bonus each partner grants at that rank.
    EXPECT_TRUE(HasTextAt("B", 809 + 123, 280 + 3));
    EXPECT_TRUE(HasTextAt("C", 609 + 123, 330 + 3));
    EXPECT_TRUE(HasTextAt("A", 809 + 123, 330 + 3));
    EXPECT_TRUE(HasTextAt("技＋", 809 + 28, 280 + 27)) << "unit 1: skill at B";
    EXPECT_TRUE(HasTextAt("3", 809 + 69, 280 + 27));
    EXPECT_TRUE(HasTextAt("力＋", 809 + 98, 280 + 27)) << "and strength";
    EXPECT_TRUE(HasTextAt("2", 809 + 139, 280 + 27));
    EXPECT_TRUE(HasTextAt("力＋", 609 + 28, 330 + 27)) << "unit 2: strength at C, one bonus";
    EXPECT_TRUE(HasTextAt("2", 609 + 69, 330 + 27));
    EXPECT_TRUE(HasTextAt("守備＋", 809 + 20, 330 + 27)) << "unit 3: defence at A";
    EXPECT_TRUE(HasTextAt("7", 809 + 69, 330 + 27));
    EXPECT_TRUE(TextsAt("魔力＋").empty()) << "unit 4 at rank 0 shows its name only";

    // Marks for units 4 and 5 (rank 0, first row of the grid, last picture).
    const std::vector<DrawRecord> marks = Marks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].dest.y, 110.0f + 36.0f * 4);
    EXPECT_EQ(marks[1].dest.y, 110.0f + 36.0f * 5);
    EXPECT_EQ(marks[0].source.x, 1320.0f + 38.0f * 5);
    EXPECT_EQ(marks[0].source.y, 854.0f);
    EXPECT_TRUE(harness::FrameMatchesFontGolden("bond_units"));
}

TEST_F(BondScene, NamesAndMarksFollowTheListRowsNotTheUnitIndexes)
{
    // Units 0 to 8, 10 and 11: unit 10 on row 9, unit 11 on row 10. Player 0
    // has seen three talks.
    SetRank(0, 2, 2);
    SetRank(0, 3, 1);
    g_PairSortieCount[0][10] = 4;
    g_PairSortieCount[0][11] = 4;
    Unit(9).joined = 0;
    Unit(10).joined = 1;
    Unit(11).joined = 1;
    OpenOn(9, 0);
    EXPECT_TRUE(HasTextAt(Unit(10).name, 279, 122 + 36 * 9));
    EXPECT_TRUE(HasTextAt(Unit(11).name, 279, 122 + 36 * 10));
    const std::vector<DrawRecord> marks = Marks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].dest.y, 110.0f + 36.0f * 9);
    EXPECT_EQ(marks[1].dest.y, 110.0f + 36.0f * 10);
    EXPECT_TRUE(HasTextAt("残り絆回数", 859, 249));
    EXPECT_TRUE(HasTextAt("7", 959, 249));
}

TEST_F(BondScene, TheMarkRunsThroughSixPicturesInTheFirstThirtyFrames)
{
    g_PairSortieCount[0][2] = 5;
    OpenOn(6, 0);
    g_BondMarkBlink = 0;
    std::vector<float> pictures;
    for (int i = 0; i < 181; ++i) {
        Frame(0);
        const std::vector<DrawRecord> marks = Marks();
        ASSERT_EQ(marks.size(), 1u);
        pictures.push_back((marks[0].source.x - 1320.0f) / 38.0f);
    }
    // Blink 1 to 5: picture 0; ... 30 onwards: picture 5; 180 wraps to 0.
    EXPECT_EQ(pictures[0], 0.0f);
    EXPECT_EQ(pictures[5], 1.0f);
    EXPECT_EQ(pictures[28], 4.0f);
    EXPECT_EQ(pictures[29], 5.0f);
    EXPECT_EQ(pictures[178], 5.0f);
    EXPECT_EQ(pictures[179], 0.0f);
}

TEST_F(BondScene, ThePartnerListPreviewsTheNextRankOnceTheCountIsReached)
{
    // Unit 1 chooses unit 7: rank C, 11 battles reached for B. Unit 1 is at
    // its cap of 10 talks, so no mark, but the preview shows the next rank.
    const RankSetting ranks[] = {{1, 0, 3}, {1, 2, 2}, {1, 3, 2}, {1, 4, 1}, {1, 5, 1}, {1, 7, 1}};
    for (const RankSetting& r : ranks)
        SetRank(r.a, r.b, r.rank);
    ASSERT_EQ(CountBondTalks(1), 10);
    g_PairSortieCount[1][7] = 11;
    OpenOn(8, 1);
    g_BondMenuState = 1;
    g_PrepPartnerCursor = 7;
    Idle(2);
    ASSERT_EQ(g_PrepPartner, 7);
    EXPECT_TRUE(HasTextAt("絆回数MAX !!", 859, 249));
    EXPECT_TRUE(Marks().empty());
    // The unit's bar and pointer dimmed, the partner's in full.
    const std::vector<DrawRecord> bars = Cells(1766, 319);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].color, 0xC8FFFFFFu);
    EXPECT_EQ(bars[1].color, 0xFFFFFFFFu);
    EXPECT_EQ(bars[1].dest.y, 119.0f + 36.0f * 7);
    const std::vector<DrawRecord> pointers = Cells(1966, 0);
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[0].color, 0x96FFFFFFu);
    // The partner's portrait at its own cell of the portrait sheet.
    const std::vector<DrawRecord> faces = DrawRecorder::OnTexture(LastFrame(), "face_player.png");
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[1].dest.x, 463.0f);
    EXPECT_EQ(faces[1].source.x, static_cast<float>(Unit(7).faceX));
    EXPECT_EQ(faces[1].source.y, static_cast<float>(Unit(7).faceY));
    // Unit 7 grants speed 2/3/5 and strength 0/1/2: C now, B next.
    EXPECT_TRUE(HasTextAt("速さ", 672, 150));
    EXPECT_TRUE(HasTextAt("力", 680, 200));
    EXPECT_EQ(Cells(724, 866).size(), 1u) << "badge C now";
    EXPECT_EQ(Cells(724, 908).size(), 1u) << "badge B next";
    EXPECT_TRUE(HasTextAt("2", 692, 171));
    EXPECT_TRUE(HasTextAt("0", 692, 220));
    EXPECT_TRUE(HasTextAt("→", 722, 171));
    EXPECT_TRUE(HasTextAt("→", 722, 220));
    EXPECT_TRUE(HasTextAt("3", 772, 171));
    EXPECT_TRUE(HasTextAt("1", 772, 220));
    EXPECT_TRUE(harness::FrameMatchesFontGolden("bond_partner"));
}

TEST_F(BondScene, AUnitAtItsCapShowsMaxAndNoMarks)
{
    SetRank(5, 6, 3);
    SetRank(5, 9, 2);
    for (int other : {0, 1, 6, 7, 9})
        g_PairSortieCount[std::min(5, other)][std::max(5, other)] = 20;
    OpenOn(10, 5);
    ASSERT_EQ(g_PrepUnit, 5);
    EXPECT_TRUE(HasTextAt("絆回数MAX !!", 859, 249));
    EXPECT_TRUE(TextsAt("残り絆回数").empty());
    EXPECT_TRUE(Marks().empty());
    EXPECT_TRUE(harness::FrameMatchesFontGolden("bond_cap"));
}

// ---- What a save or another sub-screen could leave -----------------------------------

TEST_F(BondScene, HostileStatesStartNothingAndDrawWithinTheSheets)
{
    struct Hostile {
        const char* name;
        void (*apply)();
    };
    const Hostile cases[] = {
        {"count 5000 and rank 7", [] { g_PairSortieCount[2][5] = 5000; SetRank(2, 5, 7); g_PrepUnitCursor = 2; g_PrepPartnerCursor = 5; }},
        {"ranks at the int's ends", [] { SetRank(0, 1, INT_MAX); SetRank(0, 2, INT_MIN); SetRank(0, 3, -1); SetRank(0, 4, 4); }},
        {"counts at the int's ends", [] { g_PairSortieCount[0][1] = INT_MIN; g_PairSortieCount[0][2] = INT_MIN; g_PairSortieCount[0][0] = INT_MAX; g_PairSortieCount[2][0] = INT_MAX; }},
        {"unit and partner outside", [] { g_PrepUnit = 99; g_PrepPartner = -7; }},
        {"cursors outside", [] { g_PrepUnitCursor = INT_MAX; g_PrepPartnerCursor = INT_MIN; }},
        {"state and counters astray", [] { g_BondMenuState = 9; g_BondKeyRepeat = INT_MAX; g_BondMarkBlink = -50; }},
        {"blink past its period", [] { g_BondMarkBlink = INT_MAX; }},
        {"nobody listed", [] { for (CPlayerCharacter* u : g_Field.players) u->joined = 0; g_PrepUnit = 3; }},
        {"bonus codes astray", [] { Unit(1).bondStatA = 40; Unit(1).bondStatB = -9; SetRank(0, 1, 2); }},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Open(6);
        g_PrepScreen = PREP_BONDS;
        c.apply();
        std::vector<int32_t> ranks;
        for (const CPlayerCharacter* u : g_Field.players)
            ranks.insert(ranks.end(), std::begin(u->bondRank), std::end(u->bondRank));
        for (int b : std::initializer_list<int>{0, INPUT_BUTTON1, 0, INPUT_BUTTON1, 0, INPUT_DOWN, INPUT_DOWN, 0,
                                                INPUT_RIGHT, 0, INPUT_LEFT, INPUT_BUTTON1, 0})
            Frame(static_cast<uint16_t>(b));
        EXPECT_EQ(g_Scene, SCENE_PREPARATION) << "nothing started";
        std::vector<int32_t> after;
        for (const CPlayerCharacter* u : g_Field.players)
            after.insert(after.end(), std::begin(u->bondRank), std::end(u->bondRank));
        EXPECT_EQ(after, ranks);
        EXPECT_GE(g_BondMarkBlink, 0);
        EXPECT_LT(g_BondMarkBlink, 180);
        // Every cell drawn from hensei.png lies inside the sheet.
        for (const DrawRecord& r : Hensei()) {
            EXPECT_GE(r.source.x, 0.0f);
            EXPECT_GE(r.source.y, 0.0f);
            EXPECT_LE(r.source.x + r.source.w, 2018.0f);
            EXPECT_LE(r.source.y + r.source.h, 1636.0f);
        }
        TearDown();
    }
    SetUp();
}

}  // namespace
