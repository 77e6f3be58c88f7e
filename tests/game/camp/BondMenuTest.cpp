// The bond menu as state sequences without the engine: the list, the
// cursor keys of each state with the shared repeat counter, wrapping,
// decide and cancel, and the values a save or another sub-screen could
// leave behind.
#include "game/camp/BondMenu.h"

#include "game/shell/BgmPlayerList.h"
#include "game/shell/VirtualButtons.h"
#include "tests/game/camp/BondWorld.h"
#include "tests/game/camp/ScriptedButtons.h"

#include <climits>
#include <string>
#include <vector>

namespace {

class BondMenu : public bondtest::BondWorld {
protected:
    void SetUp() override
    {
        BondWorld::SetUp();
        down_ = 0;
        g_PrepScreen = PREP_BONDS;
        for (CPlayerCharacter* unit : g_Field.players) {
            unit->joined = 1;
            unit->ailment = STATUS_NONE;
        }
    }

    // One frame with `now` down, the masks derived as the virtual buttons do.
    void Frame(uint16_t now)
    {
        camptest::ApplyButtons(down_, now);
        UpdateBondMenu();
    }
    void Press(uint16_t button)
    {
        Frame(button);
        Frame(0);
    }
    // The frames (0 = the press) in which holding `button` moved the cursor.
    std::vector<int> HeldMoves(uint16_t button, int frames, const int32_t& cursor)
    {
        std::vector<int> moves;
        for (int f = 0; f < frames; ++f) {
            const int32_t before = cursor;
            Frame(button);
            if (cursor != before)
                moves.push_back(f);
        }
        return moves;
    }

    static void OnlyInParty(std::initializer_list<int> ids)
    {
        for (CPlayerCharacter* unit : g_Field.players)
            unit->joined = 0;
        for (int id : ids)
            Unit(id).joined = 1;
    }

    uint16_t down_ = 0;
};

TEST_F(BondMenu, TheListHoldsJoinedUnitsWithoutAilmentTenInIndexOrder)
{
    OnlyInParty({0, 2, 3, 7, 10, 11, 13});
    Unit(3).ailment = STATUS_WAITING_ALLY;
    Unit(7).ailment = STATUS_POISON;
    Unit(11).joined = 2;
    const BondList list = BuildBondList();
    EXPECT_EQ(std::vector<int32_t>(list.units, list.units + list.count), (std::vector<int32_t>{0, 2, 7, 10, 13}));
    // Row k picks the k-th listed unit for both lists.
    g_PrepUnitCursor = 3;
    g_PrepPartnerCursor = 1;
    Frame(0);
    EXPECT_EQ(g_PrepUnit, 10);
    EXPECT_EQ(g_PrepPartner, 2);
}

TEST_F(BondMenu, CursorKeysOfEachStateWrapAtBothEnds)
{
    OnlyInParty({0, 1, 2, 3, 4});
    struct Case {
        int32_t state, unitCursor, partnerCursor;
        uint16_t key;
        int32_t unitAfter, partnerAfter;
    };
    const Case cases[] = {
        {0, 4, 2, INPUT_DOWN, 0, 2},  {0, 0, 2, INPUT_UP, 4, 2},    {0, 2, 2, INPUT_LEFT, 2, 2},
        {0, 2, 2, INPUT_RIGHT, 2, 2}, {1, 2, 4, INPUT_DOWN, 2, 0},  {1, 2, 0, INPUT_UP, 2, 4},
        {1, 2, 0, INPUT_LEFT, 2, 4},  {1, 2, 4, INPUT_RIGHT, 2, 0}, {1, 2, 1, INPUT_RIGHT, 2, 2},
        // Cursors past the list (another sub-screen's rows) wrap every frame.
        {0, 9, 7, 0, 0, 0},           {1, -3, 12, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " key " + std::to_string(c.key));
        g_BondMenuState = c.state;
        g_PrepUnitCursor = c.unitCursor;
        g_PrepPartnerCursor = c.partnerCursor;
        Press(c.key);
        EXPECT_EQ(g_PrepUnitCursor, c.unitAfter);
        EXPECT_EQ(g_PrepPartnerCursor, c.partnerAfter);
        EXPECT_EQ(g_BondMenuState, c.state);
    }
}

TEST_F(BondMenu, HoldingDownOrUpRepeatsFromTheTwentiethFrameLeftAndRightNever)
{
    EXPECT_EQ(HeldMoves(INPUT_DOWN, 33, g_PrepUnitCursor), (std::vector<int>{0, 20, 24, 28, 32}));
    Frame(0);
    EXPECT_NE(g_BondKeyRepeat, 0) << "the release frame is not yet idle";
    Frame(0);
    EXPECT_EQ(g_BondKeyRepeat, 0);
    g_BondMenuState = 1;
    EXPECT_EQ(HeldMoves(INPUT_UP, 25, g_PrepPartnerCursor), (std::vector<int>{0, 20, 24}));
    Frame(0);
    Frame(0);
    EXPECT_EQ(HeldMoves(INPUT_RIGHT, 40, g_PrepPartnerCursor), (std::vector<int>{0}));
    Frame(0);
    EXPECT_EQ(HeldMoves(INPUT_LEFT, 40, g_PrepPartnerCursor), (std::vector<int>{0}));
}

TEST_F(BondMenu, DecideChoosesThePartnerListThenRunsTheRequest)
{
    g_BgmPlayers.currentId = BGM_HENSEI_SERIOUS;
    g_PrepUnitCursor = 2;
    g_PrepPartnerCursor = 5;
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_BondMenuState, 1);
    EXPECT_EQ(g_PrepSavedBgm, BGM_HENSEI_SERIOUS);
    EXPECT_EQ(g_Scene, SCENE_PREPARATION);
    // Unit 2 with unit 5: no talk at all. Nothing happens.
    SetCount(2, 5, 100);
    const std::vector<int32_t> before = Snapshot();
    Press(INPUT_BUTTON1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(g_BondMenuState, 1);
    EXPECT_EQ(g_PrepPartnerCursor, 5);
    EXPECT_EQ(TalkRequested(), -1);
    // Unit 2 with unit 3 at 5 shared battles: the talk starts.
    Press(INPUT_UP);
    Press(INPUT_UP);
    EXPECT_EQ(g_PrepPartner, 3);
    SetCount(2, 3, 5);
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_Scene, SCENE_PREPARATION_TALK);
    EXPECT_EQ(TalkRequested(), 1420);
    EXPECT_EQ(GetBondRank(2, 3), 1);
    EXPECT_EQ(g_BondMenuState, 1);
}

TEST_F(BondMenu, CancelStepsBackOneListAlsoInADecideFrame)
{
    g_BondMenuState = 1;
    g_PrepUnitCursor = 4;
    g_PrepPartnerCursor = 6;
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_BondMenuState, 0);
    EXPECT_EQ(g_PrepUnitCursor, 4);
    EXPECT_EQ(g_PrepScreen, PREP_BONDS);
    // Decide and cancel together in the unit list: into the partner list and
    // straight back.
    Press(INPUT_BUTTON1 | INPUT_BUTTON2);
    EXPECT_EQ(g_BondMenuState, 0);
    EXPECT_EQ(g_PrepScreen, PREP_BONDS);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_PrepScreen, PREP_TOP_MENU);
    // A started talk with cancel: the talk runs; the menu is on the unit list
    // until the return from the talk puts it on the partner list.
    g_PrepScreen = PREP_BONDS;
    g_BondMenuState = 1;
    g_PrepUnitCursor = 0;
    g_PrepPartnerCursor = 1;
    SetCount(0, 1, 4);
    Press(INPUT_BUTTON1 | INPUT_BUTTON2);
    EXPECT_EQ(g_Scene, SCENE_PREPARATION_TALK);
    EXPECT_EQ(g_BondMenuState, 0);
}

TEST_F(BondMenu, AnEmptyListKeepsTheChosenUnits)
{
    OnlyInParty({});
    g_PrepUnit = 6;
    g_PrepPartner = 9;
    Press(INPUT_DOWN);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_BondMenuState, 1) << "no check on the unit";
    Press(INPUT_LEFT);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_PrepUnit, 6);
    EXPECT_EQ(g_PrepPartner, 9);
    EXPECT_EQ(g_Scene, SCENE_PREPARATION);
}

TEST_F(BondMenu, StrayStatesAndCountersStayInTheirRanges)
{
    const struct {
        const char* name;
        int32_t state, unitCursor, partnerCursor, repeat;
    } cases[] = {
        {"state 7", 7, 0, 0, 0},
        {"state below", -4, 1, 1, 0},
        {"cursors at the int's ends", 1, INT_MAX, INT_MIN, 0},
        {"cursors at the other ends", 0, INT_MIN, INT_MAX, 0},
        {"repeat at the top", 0, 0, 0, INT_MAX},
        {"repeat below", 1, 0, 0, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_PrepScreen = PREP_BONDS;
        g_BondMenuState = c.state;
        g_PrepUnitCursor = c.unitCursor;
        g_PrepPartnerCursor = c.partnerCursor;
        g_BondKeyRepeat = c.repeat;
        for (int key : std::initializer_list<int>{INPUT_UP, INPUT_UP, INPUT_DOWN, INPUT_DOWN, 0, INPUT_LEFT, INPUT_RIGHT, 0})
            Frame(static_cast<uint16_t>(key));
        EXPECT_TRUE(g_BondMenuState == 0 || g_BondMenuState == 1);
        EXPECT_GE(g_PrepUnitCursor, 0);
        EXPECT_LT(g_PrepUnitCursor, 14);
        EXPECT_GE(g_PrepPartnerCursor, 0);
        EXPECT_LT(g_PrepPartnerCursor, 14);
        EXPECT_GE(g_PrepUnit, 0);
        EXPECT_LT(g_PrepUnit, 14);
    }
}

}  // namespace
