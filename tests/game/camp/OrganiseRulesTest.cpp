// The preparation screen's rules without the engine: the organise cursor as
// a table of (units listed, cursor, key, result), the listed units, the
// start cells the screen reads, the key names and the render order.
#include "game/camp/DeploySlots.h"
#include "game/camp/OrganiseScreen.h"
#include "game/camp/Preparation.h"

#include "game/battle/CBattleMap.h"
#include "game/field/CField.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CPlayerCharacter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CursorCase {
    int32_t count;
    int32_t cursor;
    uint16_t key;
    int32_t expected;
    int32_t sound;
};

// Down +2, up -2 (into the last unit when it lands beyond the list), left
// -1, right +1; past the list onto the sortie entry, past 15 to the top,
// below 0 onto the last unit.
const CursorCase kCursorCases[] = {
    {12, 14, INPUT_UP, 11, 3},   {13, 14, INPUT_UP, 12, 3},   {14, 14, INPUT_UP, 12, 3},
    {12, 10, INPUT_DOWN, 14, 3}, {12, 11, INPUT_DOWN, 14, 3}, {12, 14, INPUT_DOWN, 0, 3},
    {14, 13, INPUT_DOWN, 14, 3}, {14, 14, INPUT_DOWN, 0, 3},  {5, 0, INPUT_UP, 4, 3},
    {5, 1, INPUT_UP, 4, 3},      {6, 0, INPUT_UP, 5, 3},      {5, 3, INPUT_DOWN, 14, 3},
    {5, 2, INPUT_DOWN, 4, 3},    {5, 0, INPUT_LEFT, 4, 2},    {5, 4, INPUT_RIGHT, 14, 2},
    {5, 14, INPUT_RIGHT, 14, 2},  {5, 14, INPUT_LEFT, 14, 2},  {5, 2, 0, 2, 0},
    {1, 0, INPUT_DOWN, 14, 3},   {1, 14, INPUT_UP, 0, 3},
    // No listed unit: every key keeps the cursor on the sortie entry.
    {0, 14, INPUT_UP, 14, 3},    {0, 14, INPUT_DOWN, 14, 3},  {0, 14, INPUT_LEFT, 14, 2},
    {0, 14, INPUT_RIGHT, 14, 2}, {0, 0, 0, 14, 0},
    // Values a save could hold.
    {5, 1000, 0, 0, 0},          {5, -7, 0, 4, 0},            {0, -7, 0, 14, 0},
};

TEST(OrganiseCursor, MovesByTheListRules)
{
    for (const CursorCase& c : kCursorCases) {
        int32_t repeat = 0;
        const OrganiseMove m = MoveOrganiseCursor(c.cursor, c.count, c.key, 0, repeat);
        EXPECT_EQ(m.cursor, c.expected) << "N " << c.count << " cursor " << c.cursor << " key " << c.key;
        EXPECT_EQ(m.sound, c.sound) << "N " << c.count << " cursor " << c.cursor << " key " << c.key;
    }
}

TEST(OrganiseCursor, AHeldDirectionRepeatsFromTheTwentiethHeldFrame)
{
    int32_t repeat = 0, cursor = 0;
    std::vector<int> steps;
    cursor = MoveOrganiseCursor(cursor, 14, INPUT_DOWN, 0, repeat).cursor;
    for (int frame = 1; frame <= 32; ++frame) {
        const OrganiseMove m = MoveOrganiseCursor(cursor, 14, 0, INPUT_DOWN, repeat);
        if (m.cursor != cursor)
            steps.push_back(frame);
        cursor = m.cursor;
    }
    EXPECT_EQ(steps, (std::vector<int>{20, 24, 28, 32}));
    // Only a frame with both up and down up clears the counter.
    MoveOrganiseCursor(cursor, 14, INPUT_LEFT, 0, repeat);
    EXPECT_EQ(repeat, 0);
    repeat = 5;
    MoveOrganiseCursor(cursor, 14, 0, INPUT_UP, repeat);
    EXPECT_EQ(repeat, 6);
}

class PartyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetField();
        g_Field.CreatePlayers();
        g_BattleMap = CBattleMap();
    }
    void TearDown() override
    {
        ResetField();
        g_BattleMap = CBattleMap();
        for (int i = 0; i < kDeploySlotMax; ++i) {
            g_DeploySlotX[i] = i < 14 ? -1 : 0;
            g_DeploySlotY[i] = i < 14 ? -1 : 0;
        }
    }
};

TEST_F(PartyTest, TheListHoldsJoinedUnitsExceptStagePlacedOnesInRosterOrder)
{
    for (CPlayerCharacter* unit : g_Field.players)
        unit->joined = 0;
    EXPECT_TRUE(OrganiseListedUnits().empty());
    for (int id : {7, 2, 0, 5, 9})
        g_Field.players[id]->joined = 1;
    g_Field.players[5]->ailment = STATUS_WAITING_ALLY;
    g_Field.players[3]->joined = 2;  // not a member, whatever else it says
    EXPECT_EQ(OrganiseListedUnits(), (std::vector<int32_t>{0, 2, 7, 9}));
}

TEST_F(PartyTest, StartCellsAreReadOnlyWithinTheTablesAndTheLayers)
{
    // (count, cells): the first free cell, or -1.
    g_Field.Cell(LAYER_UNIT_KIND, 4, 4) = 1;
    g_DeploySlotX[0] = 4, g_DeploySlotY[0] = 4;      // taken
    g_DeploySlotX[1] = 150, g_DeploySlotY[1] = 2;    // off the layers
    g_DeploySlotX[2] = -1, g_DeploySlotY[2] = 3;
    g_DeploySlotX[3] = 6, g_DeploySlotY[3] = 7;      // free
    const struct {
        int32_t count;
        int32_t inUse;
        int32_t free;
    } cases[] = {{0, 0, -1}, {1, 1, -1}, {3, 3, -1}, {4, 4, 3}, {-5, 0, -1}, {1000, 15, 3}};
    for (const auto& c : cases) {
        g_DeploySlotCount = c.count;
        EXPECT_EQ(DeploySlotsInUse(), c.inUse) << c.count;
        EXPECT_EQ(FirstFreeDeploySlot(), c.free) << c.count;
    }
}

TEST(KeyNames, NameTheFourteenUnitsAndNothingElse)
{
    const char* const names[] = {"grits", "ria", "lant", "gaints", "eleano", "syou",  "niny",
                                 "kazaha", "eimy", "dihalt", "renfa", "alno", "bell", "rolen"};
    for (int i = 0; i < 14; ++i) {
        ASSERT_NE(GetPlayerKeyName(i), nullptr) << i;
        EXPECT_STREQ(GetPlayerKeyName(i), names[i]) << i;
    }
    for (int i : {-1, 14, 15, INT32_MIN, INT32_MAX})
        EXPECT_EQ(GetPlayerKeyName(i), nullptr) << i;
}

TEST(PreparationOrder, RendersItsImagesThenTheTextsAndTheWipeLast)
{
    const QueueGroup& group = PreparationQueues();
    ASSERT_EQ(group.count, 41u);
    EXPECT_EQ(group.layers[0].blend, 1) << "alpha blending from the first step";
    for (size_t i = 1; i < group.count; ++i)
        EXPECT_EQ(group.layers[i].blend, kKeepBlend) << i;
    const std::vector<int> slots = QueueIndexes(group, QueueKind::Sprite);
    const std::vector<int> expected = {0,  1,  17, 39, 19, 37, 38, 45, 61, 62, 60, 64, 63, 68, 73, 70, 71, 72, 74, 75,
                                       20, 21, 81, 12, 46, 40, 43, 77, 78, 79, 76, 80, 83, 90, 42, 59, 54, 15, kWipeSlot};
    EXPECT_EQ(slots, expected);
    EXPECT_EQ(QueueIndexes(group, QueueKind::Font), (std::vector<int>{6, 0, 1, 2, 3, 4}));
    // The help ticker's font comes between the tutorial picture and the
    // save sheet; fonts 0 to 4 share the step before the wipe.
    ASSERT_EQ(group.layers[37].count, 1u);
    EXPECT_EQ(group.layers[37].members[0].kind, QueueKind::Font);
    EXPECT_EQ(group.layers[39].count, 5u);
    EXPECT_EQ(group.layers[40].members[0].index, kWipeSlot);
}

}  // namespace
