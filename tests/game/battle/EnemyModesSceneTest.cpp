// The enemy phase of chapter 7 in the real game on the generated sample
// data, booted once for the binary: its enemies hunt the leader, head for a
// waypoint, steal from the chest and flee to a withdrawal point. The stage
// starts as the chapter flow starts it, the player phase ends as the
// player's last action ends it, and the turn machine runs the enemy phase
// on its own; the field's state and the map's recorded pictures afterwards
// show what each of them did.
#include "tests/game/battle/BattleMapBoot.h"
#include "tests/game/battle/ChapterStage.h"
#include "tests/harness/DrawRecorder.h"
#include "tests/harness/Harness.h"
#include "tests/harness/SampleGame.h"

#include "game/battle/AttackSearch.h"
#include "game/battle/BattleMapScene.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/EnemyPhase.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/EventKinds.h"
#include "game/field/StageSetup.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<int32_t> g_enemySteps;  // the enemy machine's steps, one entry a change

uint16_t g_held = 0;  // the buttons held down in every coming frame

void HeldButtonsThenBattleMap()
{
    SetInputMasks(g_held);
    UpdateBattleMap();
}

void RecordEnemyStep(int32_t state)
{
    if (state == BMS_ENEMY_AI && (g_enemySteps.empty() || g_enemySteps.back() != g_Field.enemyAiStep))
        g_enemySteps.push_back(g_Field.enemyAiStep);
}

// Chapter 7's enemies in placement order.
enum { kHunter, kHealer, kWaypointUnit, kThief, kFleeing, kEnemies };

// An enemy body the frame drew on the enemy sheets: the top of its source
// (the class's row, a pixel in) and the cell it stands on.
struct Body {
    float row;
    int32_t x, y;
    bool Of(const CBaseCharacter& u) const { return std::fabs(row - static_cast<float>(u.spriteY)) <= 1.0f; }
};

std::ostream& operator<<(std::ostream& os, const Body& b)
{
    return os << "{row " << b.row << " at " << b.x << "," << b.y << "}";
}

std::vector<Body> BodiesDrawn(const std::vector<harness::DrawRecord>& frame)
{
    std::vector<Body> out;
    const float sx = std::floor(g_MapScroll.scrollX), sy = std::floor(g_MapScroll.scrollY);
    for (const harness::DrawRecord& r : frame) {
        const std::string file = r.TextureFile();
        if (!r.IsRequest() || file.rfind("narazumono", 0) != 0 || r.source.w != 60.0f)
            continue;
        // The body stands 9 pixels above its cell, whose pixel origin is
        // three cells in from the map's corner.
        out.push_back({r.source.y, static_cast<int32_t>(std::lround((r.dest.x + sx) / 60.0f)) - 3,
                       static_cast<int32_t>(std::lround((r.dest.y + 9.0f + sy) / 60.0f)) - 3});
    }
    return out;
}

int32_t Distance(const CBaseCharacter& a, const CBaseCharacter& b)
{
    return std::abs(a.cellX - b.cellX) + std::abs(a.cellY - b.cellY);
}

class EnemyModesScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { battleboot::BootWithBattleMap(s_h, &HeldButtonsThenBattleMap, &RecordEnemyStep); }
    static void TearDownTestSuite() { battleboot::FinishWithBattleMap(s_h); }

    // Frames until the battle map is in `state` (at most `limit`).
    static bool RunUntil(int32_t state, int limit)
    {
        for (int i = 0; i < limit && g_BattleMap.subState != state; ++i)
            if (!s_h->Step(1))
                return false;
        return g_BattleMap.subState == state;
    }

    // The chapter's stage started as the chapter flow starts it, run to the
    // free cursor of turn 1.
    static void StartChapter(int32_t chapter)
    {
        DestroyStageObjects();
        PlayChapterWithSixUnits(chapter);
        g_StoryFlowActive = 1;
        g_BattleMap.StartStage();
        StartBattleMap();
        ASSERT_TRUE(RunUntil(BMS_PLAYER_IDLE, 600));
    }

    // The player phase ended as the player's last action ends it, then the
    // enemy phase as the turn machine runs it, with cancel held to hurry the
    // enemies' pauses as a player may, to turn 2's free cursor.
    static void PlayFirstEnemyPhase()
    {
        g_enemySteps.clear();
        EndPlayerPhase();
        g_held = INPUT_BUTTON2;
        const bool turnEnded = RunUntil(BMS_TURN_START, 5000);
        g_held = 0;
        ASSERT_TRUE(turnEnded) << "enemy step " << g_Field.enemyAiStep;
        ASSERT_TRUE(RunUntil(BMS_PLAYER_IDLE, 600));
        EXPECT_EQ(g_TurnCount, 2);
    }

    static std::unique_ptr<harness::Harness> s_h;
};

std::unique_ptr<harness::Harness> EnemyModesScene::s_h;

TEST_F(EnemyModesScene, HuntWaypointThiefAndEscapeInChapterSevensFirstEnemyPhase)
{
    ASSERT_NO_FATAL_FAILURE(StartChapter(7));
    ASSERT_EQ(g_Field.enemies.size(), static_cast<size_t>(kEnemies));
    std::vector<CEnemyCharacter*> e(g_Field.enemies.begin(), g_Field.enemies.end());
    const CPlayerCharacter* quarry = g_Field.players.empty() ? nullptr : g_Field.players[0];
    ASSERT_NE(quarry, nullptr);
    ASSERT_EQ(quarry->unitId, e[kHunter]->aiParam) << "the hunter names the leader";
    ASSERT_EQ(quarry->mapPresence, PRESENCE_ON_MAP);
    const int32_t huntedFrom = Distance(*e[kHunter], *quarry);
    const CEventBaseObject* chest = nullptr;
    for (const CEventBaseObject* ev : g_Field.events)
        if (ev->typeId == EVENT_CHEST)
            chest = ev;
    ASSERT_NE(chest, nullptr);
    ASSERT_EQ(chest->runState, 0);
    const float closedChest = static_cast<float>(chest->spriteU);
    const int32_t money = g_BattleMap.money;
    const size_t playerItems = g_ItemPool.playerItems.size();
    const CBaseCharacter& thief = *e[kThief];
    ASSERT_NE(thief.spriteY, e[kFleeing]->spriteY) << "the two are told apart by their rows";

    ASSERT_NO_FATAL_FAILURE(PlayFirstEnemyPhase());
    // Every enemy decided once; nobody was in reach of a fight.
    EXPECT_EQ(std::count(g_enemySteps.begin(), g_enemySteps.end(), AI_DECIDE), static_cast<long>(kEnemies));
    EXPECT_EQ(std::count(g_enemySteps.begin(), g_enemySteps.end(), AI_FIGHT), 0);

    // The hunter closed in on the leader.
    EXPECT_LT(Distance(*e[kHunter], *quarry), huntedFrom);
    EXPECT_EQ(e[kHunter]->aiMode, BHV_HUNT);
    // The waypoint unit stands on its waypoint and took its stored mode.
    EXPECT_EQ(e[kWaypointUnit]->cellX, 15);
    EXPECT_EQ(e[kWaypointUnit]->cellY, 4);
    EXPECT_EQ(e[kWaypointUnit]->aiMode, BHV_AGGRESSIVE);
    EXPECT_EQ(e[kWaypointUnit]->aiSwitched1, 1);
    // The thief emptied the chest from beside it: opened, nothing handed out.
    EXPECT_TRUE(IsAdjacent(chest->cellX, chest->cellY, thief.cellX, thief.cellY))
        << thief.cellX << "," << thief.cellY;
    EXPECT_EQ(chest->runState, EVENT_FINISHED);
    EXPECT_NE(static_cast<float>(chest->spriteU), closedChest);
    EXPECT_EQ(thief.aiMode, BHV_THIEF);
    EXPECT_EQ(g_BattleMap.money, money);
    EXPECT_EQ(g_ItemPool.playerItems.size(), playerItems);
    // The fleeing knight reached the withdrawal point and left the map.
    EXPECT_EQ(e[kFleeing]->defeated, 1);
    EXPECT_EQ(e[kFleeing]->cellX, 19);
    EXPECT_EQ(e[kFleeing]->cellY, 0);

    // The map as drawn: the chest's opened picture on its cell, the thief's
    // body beside it, the knight's body nowhere.
    const auto frame = s_h->Draws().LastFrame();
    const float sx = std::floor(g_MapScroll.scrollX), sy = std::floor(g_MapScroll.scrollY);
    int chestPictures = 0;
    for (const harness::DrawRecord& r : harness::DrawRecorder::OnTexture(frame, "obj.png"))
        if (std::lround((r.dest.x + sx) / 60.0f) - 3 == chest->cellX &&
            std::lround((r.dest.y + sy) / 60.0f) - 3 == chest->cellY) {
            ++chestPictures;
            EXPECT_EQ(r.source.x, static_cast<float>(chest->spriteU));
        }
    EXPECT_EQ(chestPictures, 1);
    const std::vector<Body> bodies = BodiesDrawn(frame);
    EXPECT_TRUE(std::any_of(bodies.begin(), bodies.end(), [&](const Body& b) {
        return b.Of(thief) && b.x == thief.cellX && b.y == thief.cellY;
    })) << testing::PrintToString(bodies);
    EXPECT_TRUE(std::none_of(bodies.begin(), bodies.end(), [&](const Body& b) { return b.Of(*e[kFleeing]); }))
        << testing::PrintToString(bodies);
    EXPECT_EQ(bodies.size(), static_cast<size_t>(kEnemies - 1));
}

// Chapter 10's thief empties the house within its reach in the first enemy
// phase (the house is gone) and stays a thief while the chest is left.
TEST_F(EnemyModesScene, ChapterTensThiefEmptiesTheHouseWithinReach)
{
    ASSERT_NO_FATAL_FAILURE(StartChapter(10));
    ASSERT_FALSE(g_Field.enemies.empty());
    const CEnemyCharacter& thief = *g_Field.enemies[0];
    ASSERT_EQ(thief.aiMode, BHV_THIEF);
    ASSERT_NO_FATAL_FAILURE(PlayFirstEnemyPhase());
    std::vector<const CEventBaseObject*> taken;
    bool chestLeft = false;
    for (const CEventBaseObject* ev : g_Field.events) {
        if (ev->typeId == EVENT_HOUSE && ev->runState == EVENT_FINISHED)
            taken.push_back(ev);
        chestLeft = chestLeft || (ev->typeId == EVENT_CHEST && ev->runState == 0);
    }
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]->gone, 1);
    EXPECT_TRUE(IsAdjacent(taken[0]->cellX, taken[0]->cellY, thief.cellX, thief.cellY))
        << thief.cellX << "," << thief.cellY;
    EXPECT_TRUE(chestLeft);
    EXPECT_FALSE(thief.defeated);
    EXPECT_EQ(thief.aiMode, BHV_THIEF);
}

}  // namespace
