// The item screen and the shop through the headless harness on the
// generated sample data, booted once for the suite: the item page opened
// from the preparation screen's top menu and the shop run by the battle
// map's shop state on chapter 1's stage, each driven frame by frame with
// scripted buttons and checked by state, recorded sounds and music, draw
// requests and golden frames.
#include "tests/game/camp/ScriptedButtons.h"
#include "tests/harness/FontGolden.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SampleGame.h"

#include "game/battle/BattleMapScene.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/ItemScreen.h"
#include "game/camp/Preparation.h"
#include "game/camp/Shop.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/EventKinds.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitCommands.h"
#include "platform/PlatInputInject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using harness::DrawRecord;
using harness::DrawRecorder;

// Frames after which the preparation screen's uncovering wipe is over.
constexpr int kUncoverFrames = 40;
// Frames after which the battle map's uncovering wipe is over; the shop's
// greeting still shows.
constexpr int kMapUncoverFrames = 60;
// Frames the bag panel takes to slide up and become opaque.
constexpr int kPanelFrames = 20;

camptest::ButtonScript g_script;

void ScriptedPreparation()
{
    g_script.Next();
    UpdatePreparation();
}

void ScriptedBattleMap()
{
    g_script.Next();
    UpdateBattleMap();
}

class ItemShopScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_h = harness::BootOnSampleData();
        ASSERT_TRUE(s_h);
        ASSERT_TRUE(s_h->Step(3));
        s_preparation = g_SceneTable.scenes[SCENE_PREPARATION];
        s_battleMap = g_SceneTable.scenes[SCENE_BATTLE_MAP];
    }
    static void TearDownTestSuite()
    {
        harness::FinishGame(s_h);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_h);
        g_script.Clear();
        g_SceneTable.scenes[SCENE_PREPARATION] = &ScriptedPreparation;
        g_SceneTable.scenes[SCENE_BATTLE_MAP] = &ScriptedBattleMap;
        ResetPreparation();
        ResetShop();
        ResetWipeManager();
        // The view and its cursor as at start: each test's frames do not
        // depend on where the last one left the map.
        ResetMapScroll();
        g_MapCursor = CMapCursor();
        DestroyStageObjects();
        g_BattleMap.money = 0;
        g_HelpWindow.enabled = 0;
        g_SaveData.difficulty = 1;
        g_ItemPool.ClearPlayerItems();
        g_ItemPool.selectedSerial = -1;
        for (size_t i = 0; i < g_Field.players.size(); ++i) {
            CPlayerCharacter* unit = g_Field.players[i];
            unit->ClearInventory();
            unit->joined = i < 6 ? 1 : 0;
            unit->ailment = STATUS_NONE;
            // The map sprites' walk cycle starts over, so each test's frames
            // do not depend on the tests before it.
            unit->animCounter = 0;
        }
    }
    void TearDown() override
    {
        g_SceneTable.scenes[SCENE_PREPARATION] = s_preparation;
        g_SceneTable.scenes[SCENE_BATTLE_MAP] = s_battleMap;
        g_Scene = SCENE_TITLE;
        g_StoryFlowActive = 0;
        ASSERT_TRUE(s_h->Step(1));
        ResetPreparation();
        ResetShop();
    }

    // ---- Steps ----

    static void Frame(uint16_t down)
    {
        g_script.frames.push_back(down);
        ASSERT_TRUE(s_h->Step(1));
    }
    static void Idle(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame(0);
    }
    static void Press(uint16_t button)
    {
        Frame(button);
        Frame(0);
    }

    // A new player item of `number` for unit `id` (-1: the bag); its index.
    static int32_t Give(int32_t id, int32_t number)
    {
        const int32_t index = g_ItemPool.CreatePlayerItem(number);
        EXPECT_GE(index, 0);
        if (id >= 0)
            g_Field.players[static_cast<size_t>(id)]->TakeItem(index);
        return index;
    }
    // A party with items held and in the bag.
    static void GiveParty()
    {
        for (int number : {22, 4, 170, 150})
            Give(0, number);
        for (int number : {8, 152})
            Give(1, number);
        Give(2, 57);
        for (int number : {52, 53, 28, 100, 101, 62, 151, 171})
            Give(-1, number);
    }

    // The preparation screen of chapter 5 opened as the chapter flow opens
    // it, on the item page's command list of the first unit.
    static void OpenItemCommands()
    {
        g_Chapter = 5;
        StartPreparation();
        ASSERT_EQ(g_Scene, SCENE_PREPARATION);
        Idle(kUncoverFrames);
        g_PrepTopCursor = 2;
        Press(INPUT_BUTTON1);
        ASSERT_EQ(g_PrepScreen, PREP_ITEMS);
        Press(INPUT_BUTTON1);
        ASSERT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
    }
    static void Command(int32_t command)
    {
        g_PrepItemCommand = command;
        Press(INPUT_BUTTON1);
    }

    // Chapter 1's stage on the battle map with unit `unit` in shop `id`.
    static void OpenShop(int32_t id, int32_t unit = 0)
    {
        DestroyStageObjects();
        g_Chapter = 1;
        g_StoryFlowActive = 1;
        g_BattleMap.StartStage();
        StartBattleMap();
        g_Field.selectedUnit = unit;
        g_ShopId = id;
        SetupShopStock();
        g_BattleMap.subState = BMS_SHOP;
    }

    // ---- Records ----

    static size_t SoundMark() { return s_h->SoundCalls().size(); }
    static std::vector<std::string> SoundsSince(size_t mark) { return s_h->SoundsPlayedSince(mark); }
    static size_t MusicMark() { return s_h->MusicCalls().size(); }
    static std::vector<std::string> MusicSince(size_t mark)
    {
        std::vector<std::string> calls;
        const auto& music = s_h->MusicCalls();
        for (size_t i = mark; i < music.size(); ++i)
            if (music[i].player != 0 && !music[i].text.empty())
                calls.push_back(music[i].text);
        return calls;
    }
    static std::vector<DrawRecord> LastOn(const char* texture)
    {
        return DrawRecorder::OnTexture(s_h->Draws().LastFrame(), texture);
    }
    static bool Drawn(const std::vector<DrawRecord>& draws, float x, float y)
    {
        return std::any_of(draws.begin(), draws.end(),
                           [x, y](const DrawRecord& d) { return d.dest.x == x && d.dest.y == y; });
    }

    static std::unique_ptr<harness::Harness> s_h;
    static void (*s_preparation)();
    static void (*s_battleMap)();
};

std::unique_ptr<harness::Harness> ItemShopScene::s_h;
void (*ItemShopScene::s_preparation)() = nullptr;
void (*ItemShopScene::s_battleMap)() = nullptr;

// ---- The item page --------------------------------------------------------------------------

TEST_F(ItemShopScene, TheCommandListShowsTheUnitsItemsAndTheLabels)
{
    GiveParty();
    OpenItemCommands();
    Press(INPUT_DOWN);
    Idle(1);
    EXPECT_EQ(g_PrepItemCommand, 1);
    const std::vector<DrawRecord> hensei = LastOn("hensei.png");
    EXPECT_TRUE(Drawn(hensei, 521, 85 + 36));   // the pointer on 預ける
    EXPECT_TRUE(Drawn(hensei, 570, 94 + 36));   // its highlight
    EXPECT_TRUE(Drawn(hensei, 822, 250));       // the item frame
    EXPECT_FALSE(Drawn(hensei, 479, 0));        // no partner panel
    EXPECT_FALSE(LastOn("item_set.png").empty());
    EXPECT_TRUE(harness::FrameMatchesFontGolden("prep_items_commands"));
}

TEST_F(ItemShopScene, TheExchangeShowsThePartnerPanelAndBothSlotPointers)
{
    GiveParty();
    OpenItemCommands();
    const size_t mark = SoundMark();
    Command(ITEM_CMD_EXCHANGE);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_EXCHANGE_PARTNER);
    EXPECT_EQ(g_PrepPartner, 1);
    Press(INPUT_BUTTON1);
    Press(INPUT_DOWN);
    Press(INPUT_BUTTON1);
    Press(INPUT_DOWN);
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_EXCHANGE_PARTNER_SLOT);
    // A frame in which the blinking pointer on the unit's slot shows.
    while (g_PrepFrame % 3 != 2)
        Idle(1);
    Idle(1);
    const std::vector<DrawRecord> hensei = LastOn("hensei.png");
    EXPECT_TRUE(Drawn(hensei, 479, 0));          // partner panel
    EXPECT_TRUE(Drawn(hensei, 538, 250));        // its item frame
    EXPECT_TRUE(Drawn(hensei, 790, 245 + 25));   // the unit's slot 1
    EXPECT_TRUE(Drawn(hensei, 500, 245 + 25));   // the partner's slot 1
    EXPECT_TRUE(harness::FrameMatchesFontGolden("prep_items_exchange"));
    // The exchange: the food goes over, the dagger comes back.
    const int32_t dagger = g_Field.players[0]->items[1];
    const int32_t herb = g_Field.players[1]->items[1];
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_Field.players[0]->items[1], herb);
    EXPECT_EQ(g_Field.players[1]->items[1], dagger);
    EXPECT_EQ(g_ItemPool.PlayerItem(dagger)->holder, 2);
    EXPECT_TRUE(SoundsSince(mark).empty());  // the slot cursors are silent
}

TEST_F(ItemShopScene, ReceivingSlidesTheBagPanelUpAndTakesTheEntryUnderTheCursor)
{
    GiveParty();
    OpenItemCommands();
    Command(ITEM_CMD_RECEIVE);
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_RECEIVE);
    Idle(kPanelFrames);
    EXPECT_EQ(g_BagPanelY, 380.0f);
    EXPECT_EQ(g_BagPanelAlpha, 255);
    const std::vector<DrawRecord> hensei = LastOn("hensei.png");
    EXPECT_TRUE(Drawn(hensei, 560, 380));   // the panel
    EXPECT_TRUE(Drawn(hensei, 584, 420));   // the cursor on row 0
    EXPECT_TRUE(harness::FrameMatchesFontGolden("prep_items_receive"));
    // The first bag weapon goes to the fifth slot and the page returns to the
    // commands at once.
    const int32_t first = g_ItemPool.kindLists[KIND_LIST_WEAPONS][0];
    Frame(INPUT_BUTTON1);
    EXPECT_EQ(g_Field.players[0]->items[4], first);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
    // With five held, 受け取る is refused with the cancel sound.
    Frame(0);
    const size_t mark = SoundMark();
    Command(ITEM_CMD_RECEIVE);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>{"SE/focus_cancel.wav"});
}

TEST_F(ItemShopScene, TheListViewNamesEachItemsHolder)
{
    GiveParty();
    OpenItemCommands();
    Command(ITEM_CMD_LIST);
    ASSERT_EQ(g_PrepItemMode, ITEM_MODE_LIST);
    Idle(kPanelFrames);
    EXPECT_EQ(g_ItemPool.kindCounts[KIND_LIST_WEAPONS], 7);
    EXPECT_EQ(g_ItemPool.selectedSerial, g_ItemPool.kindLists[KIND_LIST_WEAPONS][0]);
    // The holder column: each held weapon names its unit, the rest the bag.
    std::vector<std::string> holders;
    for (const DrawRecord& d : s_h->Draws().LastFrame())
        if (!d.text.empty() && d.dest.x == 885)
            holders.push_back(d.text);
    const std::string bag = "道具袋";
    const std::vector<std::string> expected = {g_Field.players[0]->name, g_Field.players[0]->name,
                                               g_Field.players[1]->name, g_Field.players[2]->name, bag, bag, bag};
    EXPECT_EQ(holders, expected);
    EXPECT_TRUE(harness::FrameMatchesFontGolden("prep_items_list"));
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_PrepItemMode, ITEM_MODE_COMMAND);
}

TEST_F(ItemShopScene, UsingAStatItemRaisesTheStatWithItsSound)
{
    GiveParty();
    OpenItemCommands();
    CPlayerCharacter& unit = *g_Field.players[0];
    const int32_t cap = unit.statCaps[STAT_STR];
    unit.statCaps[STAT_STR] = unit.stats[STAT_STR] + 5;
    const int32_t strength = unit.stats[STAT_STR];
    const int32_t item = unit.items[2];
    ASSERT_EQ(g_ItemPool.PlayerItem(item)->number, 170);
    Command(ITEM_CMD_USE);
    Press(INPUT_DOWN);
    Press(INPUT_DOWN);
    const size_t mark = SoundMark();
    Press(INPUT_BUTTON1);
    EXPECT_EQ(unit.stats[STAT_STR], strength + 1);
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>{"SE/shaki.wav"});
    EXPECT_EQ(g_ItemPool.PlayerItem(item)->holder, -1);
    EXPECT_NE(unit.items[2], item);
    // The unit as the other tests know it.
    unit.stats[STAT_STR] = strength;
    unit.statCaps[STAT_STR] = cap;
}

// ---- The shop ---------------------------------------------------------------------------------

TEST_F(ItemShopScene, ShopTwoGreetsWithItsMusicAndCancelRestoresTheMap)
{
    OpenShop(2);
    g_BgmPlayers.Play(BGM_HENSEI);
    const int32_t before = g_BgmPlayers.currentId;
    ASSERT_NE(before, BGM_SHOP);
    size_t music = MusicMark();
    Frame(0);
    EXPECT_EQ(MusicSince(music), std::vector<std::string>{"BGM/shop.ogg"});
    EXPECT_EQ(g_Field.players[0]->canUndoMove, 0);
    Idle(kMapUncoverFrames);
    EXPECT_EQ(g_BattleMap.subState, BMS_SHOP);
    const std::vector<DrawRecord> shop = LastOn("shop.png");
    EXPECT_TRUE(Drawn(shop, 374, 0));
    EXPECT_TRUE(Drawn(shop, 410, 177));  // the cursor on slot 0
    EXPECT_TRUE(harness::FrameMatchesFontGolden("shop_2_greeting"));
    const size_t sounds = SoundMark();
    music = MusicMark();
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_EQ(SoundsSince(sounds), std::vector<std::string>{"SE/focus_cancel.wav"});
    EXPECT_EQ(g_BgmPlayers.currentId, before);
    EXPECT_FALSE(MusicSince(music).empty());
}

TEST_F(ItemShopScene, TheShopsMusicIsNotRestartedWhenItAlreadyPlays)
{
    OpenShop(0);
    g_BgmPlayers.Play(BGM_SHOP);
    const size_t music = MusicMark();
    Frame(0);
    EXPECT_EQ(g_ShopStarted, 1);
    Press(INPUT_DOWN);
    Press(INPUT_DOWN);
    EXPECT_EQ(g_ShopCursor, kShopLeaveEntry);
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
    EXPECT_TRUE(MusicSince(music).empty());
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_SHOP);
}

TEST_F(ItemShopScene, ShopOneThanksAfterAPurchase)
{
    OpenShop(1);
    g_BattleMap.money = 1000;
    Idle(kMapUncoverFrames);
    Press(INPUT_DOWN);
    Press(INPUT_BUTTON1);  // 傷薬 for 400
    Idle(1);
    EXPECT_EQ(g_BattleMap.money, 600);
    EXPECT_EQ(g_ItemPool.PlayerItem(g_Field.players[0]->items[0])->number, 150);
    const std::vector<DrawRecord> shop = LastOn("shop.png");
    EXPECT_TRUE(std::any_of(shop.begin(), shop.end(),
                            [](const DrawRecord& d) { return d.dest.x == 205 && d.source.x == 1023; }));
    EXPECT_TRUE(harness::FrameMatchesFontGolden("shop_1_thanks"));
}

TEST_F(ItemShopScene, AShopEventOfAnUnknownIdOpensEmptyOnTheLeaveEntry)
{
    OpenShop(7);
    Idle(2);
    EXPECT_EQ(g_ShopCursor, kShopLeaveEntry);
    const std::vector<DrawRecord> shop = LastOn("shop.png");
    EXPECT_TRUE(Drawn(shop, 568, 437));
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
}

TEST_F(ItemShopScene, AUnitOnTheShopCellOpensItsShopThroughTheCommandMenu)
{
    OpenShop(0);
    g_ShopId = 9;  // the command check sets it from the cell's event
    CPlayerCharacter& unit = *g_Field.players[0];
    unit.SetCell(14, 6);  // chapter 1's shop
    unit.mapPresence = PRESENCE_ON_MAP;
    unit.actionState = ACTION_READY;
    unit.menuCursor = 0;
    g_BattleScene.playerUnit = 0;
    g_BattleMap.subState = BMS_COMMAND_MENU;
    Idle(8);
    const auto* shop = std::find(std::begin(unit.menuCommands), std::begin(unit.menuCommands) + unit.menuCount,
                                 int32_t{CMD_SHOP});
    ASSERT_NE(shop, std::begin(unit.menuCommands) + unit.menuCount) << "no shop command offered";
    unit.menuCursor = static_cast<int32_t>(shop - std::begin(unit.menuCommands));
    Press(INPUT_BUTTON1);
    EXPECT_EQ(g_ShopId, 0);
    EXPECT_EQ(g_BattleMap.subState, BMS_SHOP);
    EXPECT_EQ(g_ShopGoods[0], 0);
    EXPECT_EQ(g_ShopStarted, 1);
    Press(INPUT_BUTTON2);
    EXPECT_EQ(g_BattleMap.subState, BMS_COMMAND_MENU);
}

TEST_F(ItemShopScene, TheSampleStagesHoldEveryShop)
{
    std::set<int32_t> shops;
    for (int32_t chapter : {1, 4, 16, 19}) {
        for (int32_t difficulty : {1, 2}) {
            DestroyStageObjects();
            g_SaveData.difficulty = difficulty;
            g_Chapter = chapter;
            g_BattleMap.StartStage();
            for (const CEventBaseObject* event : g_Field.events)
                if (event && event->typeId == EVENT_SHOP)
                    shops.insert(event->value);
        }
    }
    g_SaveData.difficulty = 1;
    EXPECT_EQ(shops, (std::set<int32_t>{0, 1, 2, 3, 4}));
}

}  // namespace
