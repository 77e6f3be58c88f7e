// The help line: the status cursor driven by keys through the harness, every
// provider's texts with their font, pitch, position and depth as recorded by
// the draw recorder, the strip's depth by screen, the pointer, the tickers,
// the texts kept when a state has no row of its own, and a golden frame of
// the strip drawn from the generated data.
#include "tests/game/shell/ShellFixture.h"

#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/BondMenu.h"
#include "game/camp/ItemScreen.h"
#include "game/camp/OrganiseScreen.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/KeyMap.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "tests/harness/FontGolden.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/SampleGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace shelltest {
namespace {

using harness::DrawRecord;

// Depths are compared exactly, and whole numbers of this size are exact in a float. Each text
// depth sits a little below the strip depth that TheStripDepthFollowsSceneSubScreenAndSubState
// expects for such a screen: 32827 against 32830, and 32767 against 32768. Change a text depth and
// its strip depth together.
constexpr float kText = 32827.0f;
constexpr float kPanel = 32767.0f;
// Indices into g_FontTable, not point sizes. ExpectLine looks the entry up and compares it with
// the object the draw request carried.
constexpr int32_t kFont0 = 0;
constexpr int32_t kFont6 = 6;

// Every provider row: the kind of state, the row, mode, id or page, and the
// text the line must carry.
enum class HelpKind {
    Status,
    SystemMenu,
    MapSystemMenu,
    MapCommand,
    MapHelpMenu,
    SaveMenu,
    PrepTopMenu,
    PrepItemCommand,
    Bond,
    Config,
};

// The key has no meaning alone. ShowRow decides which global it goes to: a page, a menu row, a
// save mode, a command number or a menu state, depending on the kind.
struct TextRow {
    HelpKind kind;
    int32_t key;
    const char* text;
};

// Keys that are left out have no fixed line. Map system menu row 3 is missing because its text
// scrolls and is covered by the ticker test. Other gaps, such as status page 17 or save mode 4,
// belong to RowsOutsideTheTablesKeepAndDrawThePreviousText. A row added here must leave that list.
const TextRow kTextRows[] = {
    {HelpKind::Status, 2, "レベル。　強さの目安になる"},
    {HelpKind::Status, 3, "経験値。敵と戦ったり味方を回復すると上がる。　１００になるとレベルが１上がる"},
    {HelpKind::Status, 4, "体力。現在値/最大値　0になると倒れてしまう"},
    {HelpKind::Status, 5, "相手に与える攻撃力。　武器なら力、魔法なら魔力に影響する"},
    {HelpKind::Status, 6, "これが高いほど相手に攻撃があたりやすい"},
    {HelpKind::Status, 7, "この確率でいつもより大きなダメージが与えられる必殺の一撃がでる"},
    {HelpKind::Status, 8, "これが高いほど相手の攻撃を避けやすい"},
    {HelpKind::Status, 9, "武器で相手に攻撃するときに大事"},
    {HelpKind::Status, 10, "魔法、杖を使うときに大事"},
    {HelpKind::Status, 11, "器用さ。命中率に影響する"},
    {HelpKind::Status, 12, "速さ。回避率に影響する。　相手との速さに差があると追撃も可能。"},
    {HelpKind::Status, 13, "高いほうが、きっといろいろいいことある。"},
    {HelpKind::Status, 14, "武器攻撃をうけるダメージを軽減する"},
    {HelpKind::Status, 15, "魔法攻撃をうけるダメージを軽減する。　状態異常を受ける杖の耐性にも"},
    {HelpKind::Status, 16, "移動できる距離"},
    {HelpKind::Status, 22, "隣で絆の力の影響を受けている相手です。"},
    {HelpKind::Status, 23, "隣で絆の力の影響を受けている相手です。"},
    {HelpKind::Status, 24, "隣で絆の力の影響を受けている相手です。"},
    {HelpKind::Status, 25, "隣で絆の力の影響を受けている相手です。"},
    {HelpKind::Status, 26, "隣で絆の力の影響を受けている相手です。"},
    {HelpKind::SystemMenu, 0, "自軍の状態が確認できます。"},
    {HelpKind::SystemMenu, 1, "現在の敵味方の勢力状態が確認できます。"},
    {HelpKind::SystemMenu, 2, "ゲームの設定を変更します。"},
    {HelpKind::SystemMenu, 3, "ゲームを中断セーブしてタイトルに戻ります。　続きから始めることができます。"},
    {HelpKind::SystemMenu, 4, "自軍のターンを終了します。"},
    {HelpKind::MapSystemMenu, 0, "仲間たちのパラメーターを確認することが出来ます"},
    {HelpKind::MapSystemMenu, 1, "自分のチーム、敵のチームの状態を確認できます"},
    {HelpKind::MapSystemMenu, 2, "ゲームスピード、音量バランスなどの変更ができます。"},
    {HelpKind::MapSystemMenu, 4, "このターンの行動を終了します。　未行動のキャラクターにご注意ください。"},
    {HelpKind::MapCommand, 1, "相手の拠点を制圧し、　勝利です！"},
    {HelpKind::MapCommand, 2, "お店で買い物をします♪アイテムが持ちきれないと買い物できません。注意！"},
    {HelpKind::MapCommand, 3, "宝箱を開けます。　いいものをゲットしましょう！"},
    {HelpKind::MapCommand, 4, "扉を開けます。先に進みましょう♪"},
    {HelpKind::MapCommand, 5, "相手と話します。　コミュニケーションは大事です！"},
    {HelpKind::MapCommand, 6, "家に入って話を聞きます。　いいことがあるかも？"},
    {HelpKind::MapCommand, 7, "戦闘から離脱します。"},
    {HelpKind::MapCommand, 8, "範囲内の敵を攻撃します。"},
    {HelpKind::MapCommand, 9, "自分の周囲の地面に罠を仕掛けます。　敵の移動しそうな場所を狙うのが勝利への道！"},
    {HelpKind::MapCommand, 10, "不思議なリボンの力と踊りで隣の仲間を元気にします。"},
    {HelpKind::MapCommand, 11, "敵からアイテムを盗みます。"},
    {HelpKind::MapCommand, 12, "仲間を回復したり、敵に状態異常を与える杖を使います。"},
    {HelpKind::MapCommand, 13, "隣接した仲間を担いで運べます。担いだ後に残りの歩数を移動できます。"},
    {HelpKind::MapCommand, 14, "担いでいる仲間をおろします。　どっこいしょ。"},
    {HelpKind::MapCommand, 15, "隣接した相手を１マス押します。"},
    {HelpKind::MapCommand, 16, "隣接した仲間と持ち物を交換できます。"},
    {HelpKind::MapCommand, 17, "アイテムを使います。　アイテムの持ち替えも出来ます。　武器が複数ある場合、一番上の武器が基本装備の武器になります。"},
    {HelpKind::MapCommand, 18, ""},
    {HelpKind::MapCommand, 19, "ブロックに対して行動します。　壊したり押したり"},
    {HelpKind::MapCommand, 20, "行動せずに待機します。"},
    {HelpKind::MapCommand, 21, "移動せずに待機することで、　少し有利な状態で敵を待ち構えます。"},
    {HelpKind::MapHelpMenu, 0, "ゲームの遊び方やコツが書いてあります。たまに見てもらえると嬉しいです。　左右のキーでページを切り替えられます。"},
    {HelpKind::MapHelpMenu, 1, "タイトルに戻ります。セーブは行いませんので、　セーブする場合は中断してください。"},
    {HelpKind::MapHelpMenu, 2, "ゲームに戻ります。"},
    {HelpKind::SaveMenu, 2, "セーブデータをロードします。 データがない場所を選ぶと物語を最初から始めます。リストの端で左右キーか、選択切り替えキーでページを切り替えられます。"},
    {HelpKind::SaveMenu, 3, "中断したデータをその場面から再開します。 ロードしたデータは消去されるのでご注意ください。リストの端で左右キーか、選択切り替えキーでページを切り替えられます。"},
    {HelpKind::SaveMenu, 0, "データをセーブします。 お好きな場所を選んでください♪　キャンセルキーで次にすすみます。リストの端で左右キーか、選択切り替えキーでページを切り替えられます。"},
    {HelpKind::SaveMenu, 7, "コピーする元のデータを選択します。キャンセルキーで戻ります。リストの端で左右キーか、選択切り替えキーでページを切り替えられます。"},
    {HelpKind::SaveMenu, 8, "コピーする先のデータを選択します。上書きするので注意してください。キャンセルキーで戻ります。リストの端で左右キーか、選択切り替えキーでページを切り替えられます。"},
    {HelpKind::SaveMenu, 5, "☆削除するデータを選択します！キャンセルキーで戻ります。リストの端で左右キーか、選択切り替えキーでページを切り替えられます。"},
    {HelpKind::PrepTopMenu, 0, "出撃するメンバーを編成できます。 人数制限のある場所もあります。"},
    {HelpKind::PrepTopMenu, 1, "マップの確認、 キャラクターの出撃する初期位置の変更ができます。"},
    {HelpKind::PrepTopMenu, 2, "キャラクター同士のアイテムの交換や、 道具袋からのアイテム整理ができます。"},
    {HelpKind::PrepTopMenu, 3, "一緒に戦って仲良くなったキャラクター同士で深い絆を結ぶことが出来ます。"},
    {HelpKind::PrepTopMenu, 4, "ゲームスピードなど、 ゲーム内の設定を変更することが出来ます。"},
    {HelpKind::PrepTopMenu, 5, "現在の状態をセーブできます。 編成したデータのセーブをここで。"},
    {HelpKind::PrepTopMenu, 6, "戦闘を開始します！"},
    {HelpKind::PrepItemCommand, 0, "他のキャラクターとアイテムを交換します。"},
    {HelpKind::PrepItemCommand, 1, "道具袋にアイテムを預けます。"},
    {HelpKind::PrepItemCommand, 2, "道具袋からアイテムを受け取ります。"},
    {HelpKind::PrepItemCommand, 3, "パラメータの上がるアイテムを使用できます。"},
    {HelpKind::PrepItemCommand, 4, "持っているアイテムを並べ替えます。　アイテム欄の上に来た武器が基本装備になります。"},
    {HelpKind::PrepItemCommand, 5, "持っているアイテムを全て道具袋に預けます。"},
    {HelpKind::PrepItemCommand, 6, "キャラクター、　道具袋すべてのアイテムを一覧で見れます。"},
    {HelpKind::Bond, 0, "絆を結ぶキャラクターを選択します。"},
    {HelpKind::Bond, 1, "絆を結ぶ相手のキャラクターを選択します。"},
    {HelpKind::Config, 0, "ゲームスピードを左右キーで変更します。敵の移動や攻撃演出の時間が変わります。"},
    {HelpKind::Config, 1, "会話でのメッセージスピードを変更します。"},
    {HelpKind::Config, 2, "フィールドでのカーソルの移動速度を変更します。"},
    {HelpKind::Config, 3, "戦闘終了後の経験値表示が閉じる時間を変更します。　普通にするとボタンを押すまで閉じません。"},
    {HelpKind::Config, 4, "オフにすると攻撃の演出を簡略化してテンポをあげます。　待つのがめんどくさいあなたに。"},
    {HelpKind::Config, 5, "ターン終了を選んだ時に確認をするかを変更します。"},
    {HelpKind::Config, 6, "全員が行動を終了した時にターンを自動で終了するかを設定します。"},
    {HelpKind::Config, 7, "ターン開始時にカーソルを自動でグリッツのところに移動させるかを設定します。"},
    {HelpKind::Config, 8, "マップ上のキャラクターにHPゲージを表示するかを切り替えます。"},
    {HelpKind::Config, 9, "マップに引いてあるグリッドの線の濃さを調節します。"},
    {HelpKind::Config, 10, "BGMのボリュームを調整します。"},
    {HelpKind::Config, 11, "SEのボリュームを調整します。"},
    {HelpKind::Config, 12, "ナレーションのボリュームを調整します。"},
};

// The two scrolling texts are kept out of kTextRows because their x changes from call to call, so
// a fixed Line cannot describe them.
const char kFreeCursorTicker[] =
    "十字キーでカーソルを移動、キャラクターに合わせて決定キーで行動することができます。　キャラクターのいない場所で決定キーで、ターン終了や中断セーブを選べます。　メニューキーでゲームの説明なども見ることが出来ます。";
const char kSuspendTicker[] =
    "中断セーブが出来ます。　次回はその状態から始めることが出来ます。　ロードをした時にその中断データは消えてしまうのでご注意ください。";
const char kMoveSelect[] = "キャラクターの移動先を決定します。草地など、移動コストがかかるマスもあります。";
const char kTrapPlacement[] = "ターゲットを決めて、　設置場所を決定します。";
const char kOrganiseSortie[] =
    "決定キーを押すと戦闘を開始します。他の準備がある場合はキャンセルキーで編成メニューへ。";
const char kOrganiseUnit[] =
    "決定キーで出撃する/しないを切り替えます。強制出撃のキャラクターには☆がついています。";
const char kPrepMap[] =
    "味方キャラクターを選び、もう一人のキャラクターと位置を交換できます。　青く表示された出撃可能位置に味方キャラクターを配置できます。";
const char kPrepItemUnit[] = "上下キーで道具整理をするキャラクターを選択してください。";
const char kPrepItemPartner[] = "アイテムの交換先のプレイヤーを選択します。";
const char kPrepSave[] = "データをセーブします。 お好きな場所を選んでください♪　キャンセルキーで戻ります。";

// Where a line is drawn: font entry, pitch, position and depth.
struct Line {
    // Kept as an index rather than a font pointer, so the table entry is read when the line is
    // checked, after SetUp has loaded the fonts.
    int32_t font;
    KestaDrawKind pitch;
    int32_t x, y;
    float depth;
};

constexpr KestaDrawKind kFixed = KestaDrawKind::FontString;
constexpr KestaDrawKind kProportional = KestaDrawKind::FontStringP;

// The screen state a row belongs to, set up; the provider called; and where
// its line goes.
Line ShowRow(HelpKind kind, int32_t key)
{
    // Each case writes only the globals that select its row, so the caller must run ResetScreens
    // first or a state left by the previous row could choose another line. The returned placement
    // is the expected one, written out by hand and not read back from the game.
    switch (kind) {
    case HelpKind::Status:
        // Status help draws nothing unless help mode is on, so this kind has to switch it on. The
        // other kinds leave it as ResetScreens set it.
        g_HelpWindow.enabled = 1;
        g_HelpWindow.page = key;
        DrawStatusHelp();
        return {kFont6, kProportional, 60, 670, kText};
    case HelpKind::SystemMenu:
        // The sub-state stays at its reset value here. In BMS_SYSTEM_MENU with help mode off this
        // provider is expected to give way to the map help, as TheSystemMenuShowsOneLineAtATime
        // checks.
        g_BattleMap.systemMenuRow = key;
        DrawSystemMenuHelp();
        return {kFont0, kFixed, 60, 670, kText};
    case HelpKind::MapSystemMenu:
        g_BattleMap.subState = BMS_SYSTEM_MENU;
        g_BattleMap.systemMenuRow = key;
        DrawMapHelp();
        return {kFont6, kFixed, 60, 670, kText};
    case HelpKind::MapCommand: {
        g_BattleMap.subState = BMS_COMMAND_MENU;
        CPlayerCharacter* unit = g_Field.players.at(g_Field.selectedUnit);
        // The command sits in slot 3 of a list of five with the cursor on it, so a provider that
        // read the first slot would show the wrong text. The cursor must stay below menuCount, or
        // the row counts as outside the list and the old text is kept.
        unit->menuCommands[3] = key;
        unit->menuCount = 5;
        unit->menuCursor = 3;
        DrawMapHelp();
        return {kFont6, kProportional, 60, 670, kText};
    }
    case HelpKind::MapHelpMenu:
        g_BattleMap.subState = BMS_SUB_MENU;
        g_BattleMap.subMenuRow = key;
        DrawMapHelp();
        return {kFont6, kProportional, 60, 670, kText};
    case HelpKind::SaveMenu:
        // The save menu's line starts at y 625 instead of 670, which is 21 pixels above the top of
        // the strip at 646.
        g_SaveData.menuMode = key;
        DrawSaveMenuHelp();
        return {kFont6, kProportional, 60, 625, kPanel};
    case HelpKind::PrepTopMenu:
        // Preparation rows run with g_Scene still at SCENE_BATTLE_MAP, since nothing here changes
        // it. The text depth is checked for them, but of the strip only the count and rectangles
        // are.
        g_PrepScreen = PREP_TOP_MENU;
        g_PrepTopCursor = key;
        DrawPreparationHelp();
        return {kFont6, kProportional, 60, 670, 32787.0f};
    case HelpKind::PrepItemCommand:
        g_PrepScreen = PREP_ITEMS;
        g_PrepItemMode = ITEM_MODE_COMMAND;
        g_PrepItemCommand = key;
        DrawPreparationHelp();
        return {kFont6, kProportional, 60, 670, kPanel};
    case HelpKind::Bond:
        g_PrepScreen = PREP_BONDS;
        g_BondMenuState = key;
        DrawPreparationHelp();
        return {kFont6, kProportional, 60, 670, kPanel};
    case HelpKind::Config:
        g_BattleMap.configRow = key;
        DrawConfigHelp();
        return {kFont6, kProportional, 60, 670, kPanel};
    }
    return {};
}

// Base for the tests that call a help provider directly. A test sets the screen globals, calls the
// provider, then uses Take to get the requests it made and checks them with Strings, ExpectLine
// and StripDepths. SetUp leaves one unit in g_Field.players, selected, and the screens reset.
class HelpLine : public FixtureTest {
protected:
    static void SetUpTestSuite()
    {
        // The sheets are just large enough for the rectangles the tests expect. The strip is cut
        // at y 215 with height 74, ending at 289; the pointer is cut at x 1966 with width 52,
        // ending at 2018, and is 34 high. Plain colours do, because these tests compare requests
        // and not pixels.
        WriteSuiteArchive({Member("img/system/jougebar.png", SolidPng(1280, 289, 0xFF203040)),
                           Member("img/system/main/hensei.png", SolidPng(2018, 34, 0xFFE0C020)),
                           Member("font_black20.zot", FontZot()), Member("font_black18.zot", FontZot()),
                           Member("font/fixture_00.tga", FontSheetTga()), Member("SE/cursor3.wav", Tone())});
    }

    void SetUp() override
    {
        FixtureTest::SetUp();
        // Keeps whatever the loaders print out of the test log; the captured text is dropped.
        // Googletest allows one stdout capture at a time, so the capture has to end before a test
        // starts its own.
        testing::internal::CaptureStdout();
        // Slot 59 holds the strip and slot 20 the pointer. OnSlot recognises a draw by the sprite
        // in its slot, so both must be loaded before any request is checked.
        LoadSharedSlot(59);
        LoadSharedSlot(20);
        LoadSharedFonts();
        LoadSharedSounds();
        testing::internal::GetCapturedStdout();
        // Puts the default bindings in place so that the keys pressed in HelpCursor reach the game
        // as up and down.
        std::copy(std::begin(kDefaultKeys), std::end(kDefaultKeys), std::begin(g_KeyboardKeyMap));
        ResetScreens();
        // The field's list holds plain pointers, so the test owns this unit and TearDown deletes
        // it. Tests rely on it being the only one: index 1 must be out of range.
        auto* unit = new CPlayerCharacter();
        g_Field.players.push_back(unit);
        g_Field.selectedUnit = 0;
        h.Draws().KeepAllFrames(true);
        // Drops what was recorded during the set-up, so that the first Take returns only the
        // test's own requests.
        h.Draws().Clear();
    }

    void TearDown() override
    {
        // Units are deleted before the list is cleared, since clearing a vector of pointers frees
        // none of them. The item pool is also global and is reset here, because the item tests
        // expect the index after their one new item to be unused.
        for (CPlayerCharacter* unit : g_Field.players)
            delete unit;
        g_Field.players.clear();
        g_ItemPool.Reset();
        ResetScreens();
        FixtureTest::TearDown();
    }

    // Run between the cases of a loop as well as around each test. Without it a status row would
    // leave help mode on, and the preparation map would then draw its strip without its line. The
    // unit's own fields, the player list and the item pool are not touched.
    static void ResetScreens()
    {
        InitHelpWindow();
        g_BattleMap = CBattleMap();
        g_MapCursor = CMapCursor();
        g_Field.selectedUnit = 0;
        g_Scene = SCENE_BATTLE_MAP;
        g_PrepScreen = PREP_TOP_MENU;
        g_PrepTopCursor = 0;
        g_PrepItemMode = ITEM_MODE_UNIT;
        g_PrepItemCommand = 0;
        g_OrganiseCursor = 0;
        g_BondMenuState = 0;
        g_SaveData.menuMode = 0;
        ResetVirtualButtons();
    }

    static void LoadSharedSlot(int32_t slot)
    {
        for (const SharedFile& s : kSharedSpriteSlots)
            if (s.index == slot)
                LoadSpriteSlot(slot, s.file, s.capacity);
    }

    // The requests recorded since the last Clear, and cleared.
    std::vector<DrawRecord> Take()
    {
        // Requests are copied out before Clear empties the recorder, so the result stays valid
        // while further draws are made. Because each call also clears, two calls in a row give the
        // second one nothing; tests that need both strings and strip must keep the result.
        std::vector<DrawRecord> out;
        for (const DrawRecord& r : h.Draws().All())
            if (r.IsRequest())
                out.push_back(r);
        h.Draws().Clear();
        return out;
    }

    static std::vector<DrawRecord> Strings(const std::vector<DrawRecord>& records)
    {
        return harness::DrawRecorder::FontStrings(records);
    }

    static std::vector<DrawRecord> OnSlot(const std::vector<DrawRecord>& records, int32_t slot)
    {
        // A draw is matched by kind and by the sprite pointer now in the slot. Reloading a slot
        // between the draw and this call could therefore make the draw go unrecognised.
        std::vector<DrawRecord> out;
        for (const DrawRecord& r : records)
            if (r.kind == KestaDrawKind::Square && r.object == g_SpriteTable[slot].sprite)
                out.push_back(r);
        return out;
    }

    // The strip's requests, each checked for its rectangles.
    static std::vector<float> StripDepths(const std::vector<DrawRecord>& records)
    {
        // The depth is returned rather than checked because it changes with the screen, and the
        // length of the result tells how many strips were drawn. The checks are EXPECT because
        // googletest's ASSERT macros only work in functions returning void.
        std::vector<float> depths;
        for (const DrawRecord& r : OnSlot(records, 59)) {
            // The strip is drawn unscaled, 1280 by 74 in both rectangles, and reaches from y 646
            // to 720.
            EXPECT_EQ(r.source.x, 0.0f);
            EXPECT_EQ(r.source.y, 215.0f);
            EXPECT_EQ(r.source.w, 1280.0f);
            EXPECT_EQ(r.source.h, 74.0f);
            EXPECT_EQ(r.dest.x, 0.0f);
            EXPECT_EQ(r.dest.y, 646.0f);
            EXPECT_EQ(r.dest.w, 1280.0f);
            EXPECT_EQ(r.dest.h, 74.0f);
            EXPECT_EQ(r.color, 0xFFFFFFFFu);
            depths.push_back(r.z);
        }
        return depths;
    }

    static void ExpectLine(const DrawRecord& r, const char* text, const Line& line, const std::string& what)
    {
        // The label goes on each check because most callers loop over a table, and a failure would
        // otherwise not tell which case it came from.
        EXPECT_EQ(r.text, text) << what;
        EXPECT_EQ(r.object, g_FontTable[line.font]) << what;
        EXPECT_EQ(r.kind, line.pitch) << what;
        EXPECT_EQ(r.dest.x, static_cast<float>(line.x)) << what;
        EXPECT_EQ(r.dest.y, static_cast<float>(line.y)) << what;
        EXPECT_EQ(r.z, line.depth) << what;
        EXPECT_EQ(r.color, 0xFFFFFFFFu) << what;
    }

    // The cursor sounds played since the boot.
    size_t CursorSounds() const
    {
        // The harness keeps the sound calls from the boot on, so one total says little. Tests take
        // the count before and after an action and compare the difference.
        return std::count_if(h.SoundCalls().begin(), h.SoundCalls().end(), [](const plat::SoundCall& c) {
            return c.op == plat::SoundCall::Play && c.file.find("cursor3.wav") != std::string::npos;
        });
    }
};

// Builds the label for a failed row from the enum's position and the key: a MapCommand row with
// key 7 gives "kind 3 key 7". Inserting a kind in HelpKind shifts these numbers.
std::string What(const TextRow& row)
{
    return "kind " + std::to_string(static_cast<int>(row.kind)) + " key " + std::to_string(row.key);
}

// ---- Texts ------------------------------------------------------------------------------

TEST_F(HelpLine, EveryRowDrawsItsTextInItsFontPitchPlaceAndDepthWithTheStrip)
{
    for (const TextRow& row : kTextRows) {
        ResetScreens();
        const Line line = ShowRow(row.kind, row.key);
        const auto records = Take();
        const auto strings = Strings(records);
        // Must be an ASSERT: the next line reads strings[0], which does not exist if the provider
        // drew nothing.
        ASSERT_EQ(strings.size(), 1u) << What(row);
        ExpectLine(strings[0], row.text, line, What(row));
        EXPECT_EQ(StripDepths(records).size(), 1u) << What(row);
        // The window also has to remember the text it drew, since a later state without a row of
        // its own draws that text again.
        EXPECT_EQ(g_HelpWindow.text, row.text) << What(row);
    }
}

TEST_F(HelpLine, RowsOutsideTheTablesKeepAndDrawThePreviousText)
{
    // Keys just outside each table, in its gaps, and at the integer limits. For the commands,
    // which run from 1 to 21, that means 0 and 22. The extremes show that a key is checked before
    // it is used as an index.
    const struct {
        HelpKind kind;
        int32_t key;
    } cases[] = {
        {HelpKind::Status, 0},          {HelpKind::Status, 1},         {HelpKind::Status, 17},
        {HelpKind::Status, 21},         {HelpKind::SystemMenu, 5},     {HelpKind::SystemMenu, -1},
        {HelpKind::MapSystemMenu, 5},   {HelpKind::MapSystemMenu, INT32_MIN},
        {HelpKind::MapCommand, 0},      {HelpKind::MapCommand, 22},    {HelpKind::MapCommand, -5},
        {HelpKind::MapHelpMenu, 3},     {HelpKind::MapHelpMenu, -1},   {HelpKind::SaveMenu, 1},
        {HelpKind::SaveMenu, 4},        {HelpKind::SaveMenu, 6},       {HelpKind::SaveMenu, 9},
        {HelpKind::SaveMenu, 10},       {HelpKind::SaveMenu, 11},      {HelpKind::SaveMenu, -1},
        {HelpKind::PrepTopMenu, 7},     {HelpKind::PrepTopMenu, -1},   {HelpKind::PrepItemCommand, 7},
        {HelpKind::PrepItemCommand, INT32_MAX},                        {HelpKind::Bond, 2},
        {HelpKind::Bond, -1},           {HelpKind::Config, 13},        {HelpKind::Config, -1},
    };
    const char kPrevious[] = "前の行";
    for (const auto& c : cases) {
        // Built only so that What can label the case; its text is not looked up anywhere.
        const TextRow row{c.kind, c.key, kPrevious};
        ResetScreens();
        // Has to come after ResetScreens, which initialises the window again, and before ShowRow,
        // which is expected to find this text and keep it.
        g_HelpWindow.text = kPrevious;
        const Line line = ShowRow(c.kind, c.key);
        const auto records = Take();
        const auto strings = Strings(records);
        ASSERT_EQ(strings.size(), 1u) << What(row);
        ExpectLine(strings[0], kPrevious, line, What(row));
        EXPECT_EQ(StripDepths(records).size(), 1u) << What(row);
        EXPECT_EQ(g_HelpWindow.text, kPrevious) << What(row);
    }
}

// A page another screen wrote out of range is wrapped before the lookup:
// 27 reads page 0 (no text of its own), -1 reads page 26.
TEST_F(HelpLine, StatusPagesOutOfRangeAreWrappedBeforeTheLookup)
{
    g_HelpWindow.enabled = 1;
    g_HelpWindow.text = "前";
    g_HelpWindow.page = 27;
    DrawStatusHelp();
    EXPECT_EQ(g_HelpWindow.text, "前");
    g_HelpWindow.page = -1;
    DrawStatusHelp();
    EXPECT_EQ(g_HelpWindow.text, "隣で絆の力の影響を受けている相手です。");
    // A plain modulo would not give this result. 2147483648 leaves 11 when divided by 27, so
    // wrapping by remainder would land on page 16, the movement text. The expected text is the one
    // shared by pages 22 to 26, in line with -1 going to the last page.
    g_HelpWindow.page = INT32_MIN;
    // The previous check left the very text expected next, so it is replaced first; otherwise a
    // lookup that did nothing would pass.
    g_HelpWindow.text = "前";
    DrawStatusHelp();
    EXPECT_EQ(g_HelpWindow.text, "隣で絆の力の影響を受けている相手です。");
}

// Help mode off: the status help only chooses its text. On: the text, the
// strip and the pointer; with the status panel on the left (map cursor at
// pixel x 840 or more in the unit status or the preparation map) the text
// stands 250 pixels further right.
TEST_F(HelpLine, StatusHelpDrawsOnlyInHelpModeAndFollowsThePanel)
{
    g_HelpWindow.page = 9;
    DrawStatusHelp();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(g_HelpWindow.text, "武器で相手に攻撃するときに大事");

    // The text moves from x 60 to 310 only when the cursor is at 840 or beyond and one of the two
    // panel states is active, so 2000 with neither stays at 60. The pointer is drawn once, plus
    // once for the unit status and once for the preparation map, which makes three when both hold.
    const struct {
        int32_t subState, prepScreen;
        float cursorX;
        int32_t textX;
        size_t pointers;
    } cases[] = {
        {0, PREP_TOP_MENU, 2000.0f, 60, 1},
        {BMS_UNIT_STATUS, PREP_TOP_MENU, 839.0f, 60, 2},
        {BMS_UNIT_STATUS, PREP_TOP_MENU, 840.0f, 310, 2},
        {0, PREP_MAP, 840.0f, 310, 2},
        {0, PREP_MAP, 839.99f, 60, 2},
        {BMS_UNIT_STATUS, PREP_MAP, 1200.0f, 310, 3},
    };
    for (const auto& c : cases) {
        g_HelpWindow.enabled = 1;
        g_BattleMap.subState = c.subState;
        g_PrepScreen = c.prepScreen;
        g_MapCursor.pixelX = c.cursorX;
        DrawStatusHelp();
        const auto records = Take();
        const auto strings = Strings(records);
        ASSERT_EQ(strings.size(), 1u);
        ExpectLine(strings[0], "武器で相手に攻撃するときに大事", {kFont6, kProportional, c.textX, 670, kText},
                   std::to_string(c.subState) + " " + std::to_string(c.prepScreen) + " " + std::to_string(c.cursorX));
        EXPECT_EQ(StripDepths(records).size(), 1u);
        EXPECT_EQ(OnSlot(records, 20).size(), c.pointers);
    }
}

TEST_F(HelpLine, SingleTextStatesDrawTheirLine)
{
    // Some cases set a value that must not matter. The unit choice in the item screen has command
    // row 3 selected, yet shows the unit line. On the organise screen, cursors 0 and 13 must give
    // the same text, and only the sortie entry differs.
    const struct {
        std::function<void()> show;
        const char* text;
        Line line;
    } cases[] = {
        {[] { g_BattleMap.subState = BMS_MOVE_SELECT; DrawMapHelp(); }, kMoveSelect,
         {kFont6, kProportional, 60, 670, kText}},
        {[] { g_BattleMap.subState = BMS_ATTACK; DrawTrapPlacementHelp(); }, kTrapPlacement,
         {kFont0, kProportional, 60, 670, kText}},
        {[] { g_PrepScreen = PREP_ORGANISE; g_OrganiseCursor = ORGANISE_SORTIE_ENTRY; DrawPreparationHelp(); },
         kOrganiseSortie, {kFont6, kProportional, 60, 670, kPanel}},
        {[] { g_PrepScreen = PREP_ORGANISE; g_OrganiseCursor = 13; DrawPreparationHelp(); }, kOrganiseUnit,
         {kFont6, kProportional, 60, 670, kPanel}},
        {[] { g_PrepScreen = PREP_ORGANISE; g_OrganiseCursor = 0; DrawPreparationHelp(); }, kOrganiseUnit,
         {kFont6, kProportional, 60, 670, kPanel}},
        {[] { g_PrepScreen = PREP_MAP; DrawPreparationHelp(); }, kPrepMap, {kFont6, kProportional, 60, 670, 32828.0f}},
        {[] { g_PrepScreen = PREP_ITEMS; g_PrepItemMode = ITEM_MODE_UNIT; g_PrepItemCommand = 3; DrawPreparationHelp(); },
         kPrepItemUnit, {kFont6, kProportional, 60, 670, kPanel}},
        {[] {
             g_PrepScreen = PREP_ITEMS;
             g_PrepItemMode = ITEM_MODE_EXCHANGE_PARTNER;
             // Row 0 is the exchange command, the one row with a line in this mode.
             // ThePartnerModeOfAnotherCommandRedrawsThePreviousText covers another row.
             g_PrepItemCommand = 0;
             DrawPreparationHelp();
         },
         kPrepItemPartner, {kFont6, kProportional, 60, 670, kPanel}},
        {[] { g_PrepScreen = PREP_SAVE; DrawPreparationHelp(); }, kPrepSave, {kFont6, kProportional, 60, 670, kPanel}},
    };
    int i = 0;
    for (const auto& c : cases) {
        ResetScreens();
        c.show();
        const auto records = Take();
        const auto strings = Strings(records);
        ASSERT_EQ(strings.size(), 1u) << i;
        ExpectLine(strings[0], c.text, c.line, std::to_string(i));
        EXPECT_EQ(StripDepths(records).size(), 1u) << i;
        ++i;
    }
}

// States whose provider has no line at all: nothing but, where the provider
// always draws it, the strip; the text stays.
TEST_F(HelpLine, StatesWithoutALineDrawAtMostTheStrip)
{
    // The map and trap providers draw nothing at all in a state they do not know, while the
    // preparation provider still draws its strip. The preparation map loses its line once help
    // mode is on. The values given as bare numbers, and the sub-state with 100 added, check that
    // unknown states fall through.
    const struct {
        std::function<void()> show;
        size_t strips;
    } cases[] = {
        {[] { g_BattleMap.subState = 0; DrawMapHelp(); }, 0},
        {[] { g_BattleMap.subState = BMS_UNIT_STATUS; DrawMapHelp(); }, 0},
        {[] { g_BattleMap.subState = BMS_COMMAND_MENU + 100; DrawMapHelp(); }, 0},
        {[] { g_BattleMap.subState = BMS_MOVE_SELECT; DrawTrapPlacementHelp(); }, 0},
        {[] { g_HelpWindow.enabled = 1; g_PrepScreen = PREP_MAP; DrawPreparationHelp(); }, 1},
        {[] { g_PrepScreen = PREP_CONFIG; DrawPreparationHelp(); }, 1},
        {[] { g_PrepScreen = 9; DrawPreparationHelp(); }, 1},
        {[] { g_PrepScreen = PREP_ITEMS; g_PrepItemMode = ITEM_MODE_DEPOSIT; DrawPreparationHelp(); }, 1},
        {[] { g_PrepScreen = PREP_ITEMS; g_PrepItemMode = 77; DrawPreparationHelp(); }, 1},
    };
    int i = 0;
    for (const auto& c : cases) {
        ResetScreens();
        g_HelpWindow.text = "前";
        c.show();
        const auto records = Take();
        EXPECT_TRUE(Strings(records).empty()) << i;
        EXPECT_EQ(StripDepths(records).size(), c.strips) << i;
        EXPECT_EQ(g_HelpWindow.text, "前") << i;
        ++i;
    }
}

// In the exchange-partner mode only the exchange command has a line; any
// other command row draws the previous text again.
TEST_F(HelpLine, ThePartnerModeOfAnotherCommandRedrawsThePreviousText)
{
    g_HelpWindow.text = "前";
    g_PrepScreen = PREP_ITEMS;
    g_PrepItemMode = ITEM_MODE_EXCHANGE_PARTNER;
    g_PrepItemCommand = 1;
    DrawPreparationHelp();
    // Unlike the item modes in StatesWithoutALineDrawAtMostTheStrip, this mode still draws a
    // string, so one is required here and not none.
    const auto strings = Strings(Take());
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].text, "前");
}

// ---- Items ----------------------------------------------------------------------------------

TEST_F(HelpLine, ItemHelpDrawsTheDescriptionOfAnExistingItemOnly)
{
    const int32_t index = g_ItemPool.CreatePlayerItem(1);
    ASSERT_GE(index, 0);
    // Copied into a string of its own, so the expected text does not depend on the pool's entry
    // during the draws below.
    const std::string description = g_ItemPool.PlayerItem(index)->description;
    ASSERT_FALSE(description.empty());

    g_HelpWindow.text = "前";
    // index + 1 counts as a missing item because the pool was reset after the previous test and
    // holds only the one created here. For a missing item not even the strip is drawn, in contrast
    // to DrawEquippedItemHelp.
    for (int32_t bad : {-1, INT32_MIN, index + 1, INT32_MAX}) {
        DrawItemHelp(bad);
        EXPECT_TRUE(Take().empty()) << bad;
        EXPECT_EQ(g_HelpWindow.text, "前") << bad;
    }

    // The lower depth needs both the preparation scene and its item screen. The two middle rows
    // each satisfy one half of that and must stay at the higher depth.
    const struct {
        int32_t scene, prepScreen;
        float depth;
    } cases[] = {
        {SCENE_BATTLE_MAP, PREP_TOP_MENU, kText},
        {SCENE_BATTLE_MAP, PREP_ITEMS, kText},
        {SCENE_PREPARATION, PREP_ORGANISE, kText},
        {SCENE_PREPARATION, PREP_ITEMS, kPanel},
    };
    for (const auto& c : cases) {
        g_Scene = static_cast<SceneId>(c.scene);
        g_PrepScreen = c.prepScreen;
        DrawItemHelp(index);
        const auto records = Take();
        const auto strings = Strings(records);
        ASSERT_EQ(strings.size(), 1u);
        ExpectLine(strings[0], description.c_str(), {kFont0, kProportional, 60, 670, c.depth},
                   std::to_string(c.scene) + " " + std::to_string(c.prepScreen));
        EXPECT_EQ(StripDepths(records).size(), 1u);
    }
}

TEST_F(HelpLine, EquippedItemHelpReadsOnlyAValidUnitSlotAndItem)
{
    const int32_t index = g_ItemPool.CreatePlayerItem(1);
    ASSERT_GE(index, 0);
    const std::string description = g_ItemPool.PlayerItem(index)->description;
    CPlayerCharacter& unit = *g_Field.players[0];
    // Only slot 2 gets an item. The case with weapon slot 3 depends on a new unit's other slots
    // holding no existing item.
    unit.items[2] = index;
    unit.weaponSlot = 2;

    // Each failing row spoils one link of the chain from selected unit to weapon slot to pool
    // item, and leaves the others valid. With one unit in the list, a selection of 1 is already
    // out of range.
    const struct {
        int32_t selected, slot, item;
        bool drawn;
    } cases[] = {
        {0, 2, index, true},   {1, 2, index, false},          {-1, 2, index, false},
        {INT32_MIN, 2, index, false}, {0, 3, index, false},    {0, -1, index, false},
        {0, 5, index, false},  {0, INT32_MAX, index, false},  {0, 2, index + 1, false},
        {0, 2, -1, false},
    };
    for (const auto& c : cases) {
        g_HelpWindow.text = "前";
        g_Field.selectedUnit = c.selected;
        unit.weaponSlot = c.slot;
        unit.items[2] = c.item;
        DrawEquippedItemHelp();
        const auto records = Take();
        const auto strings = Strings(records);
        const std::string what = std::to_string(c.selected) + " " + std::to_string(c.slot) + " " +
                                 std::to_string(c.item);
        // The strip is expected in the failing cases too; only the line is left out.
        EXPECT_EQ(StripDepths(records).size(), 1u) << what;
        if (c.drawn) {
            ASSERT_EQ(strings.size(), 1u) << what;
            ExpectLine(strings[0], description.c_str(), {kFont0, kProportional, 60, 670, kText}, what);
        } else {
            EXPECT_TRUE(strings.empty()) << what;
            EXPECT_EQ(g_HelpWindow.text, "前") << what;
        }
    }
}

// The command menu reads only commands inside the unit's list.
TEST_F(HelpLine, CommandHelpReadsOnlyACursorInsideTheCommandList)
{
    CPlayerCharacter& unit = *g_Field.players[0];
    // Entries beyond the menu's count hold a real command as well. With a count of 3 and the
    // cursor at 3, a provider that ignored the count would find command 20 and change the text, so
    // the mistake would show.
    for (int32_t i = 0; i < 25; ++i)
        unit.menuCommands[i] = 20;
    g_BattleMap.subState = BMS_COMMAND_MENU;
    // The limit is the smaller of the unit's count and the 25 entries. A count of 99 still allows
    // cursor 24 but not 25.
    const struct {
        int32_t selected, count, cursor;
        bool drawn;
    } cases[] = {
        {0, 3, 2, true}, {0, 3, 3, false}, {0, 3, -1, false}, {0, 0, 0, false},
        {0, 99, 24, true}, {0, 99, 25, false}, {1, 3, 0, false}, {-3, 3, 0, false},
    };
    for (const auto& c : cases) {
        g_HelpWindow.text = "前";
        g_Field.selectedUnit = c.selected;
        unit.menuCount = c.count;
        unit.menuCursor = c.cursor;
        DrawMapHelp();
        EXPECT_EQ(g_HelpWindow.text, c.drawn ? "行動せずに待機します。" : "前")
            << c.selected << " " << c.count << " " << c.cursor;
        // The requests are not looked at here; taking them keeps the recorder from piling up over
        // the cases.
        Take();
    }
}

// ---- Strip, pointer and system-menu cursor ----------------------------------------------------

TEST_F(HelpLine, TheStripDepthFollowsSceneSubScreenAndSubState)
{
    // The item and config screens lower the strip only in the preparation scene, whereas the bond
    // screen and the BMS_CONFIG sub-state lower it in both scenes. The preparation top menu has a
    // depth of its own, 32791, again only in its scene. The remaining rows expect 32830.
    const struct {
        int32_t scene, prepScreen, subState;
        float depth;
    } cases[] = {
        {SCENE_PREPARATION, PREP_ITEMS, 0, 32768.0f},
        {SCENE_PREPARATION, PREP_CONFIG, 0, 32768.0f},
        {SCENE_BATTLE_MAP, PREP_ITEMS, 0, 32830.0f},
        {SCENE_BATTLE_MAP, PREP_CONFIG, 0, 32830.0f},
        {SCENE_BATTLE_MAP, PREP_TOP_MENU, BMS_CONFIG, 32768.0f},
        {SCENE_PREPARATION, PREP_TOP_MENU, BMS_CONFIG, 32768.0f},
        {SCENE_BATTLE_MAP, PREP_BONDS, 0, 32768.0f},
        {SCENE_PREPARATION, PREP_BONDS, 0, 32768.0f},
        {SCENE_PREPARATION, PREP_TOP_MENU, 0, 32791.0f},
        {SCENE_BATTLE_MAP, PREP_TOP_MENU, 0, 32830.0f},
        {SCENE_PREPARATION, PREP_ORGANISE, 0, 32830.0f},
        {SCENE_PREPARATION, PREP_MAP, 0, 32830.0f},
        {SCENE_PREPARATION, PREP_SAVE, 0, 32830.0f},
        {SCENE_BATTLE_MAP, PREP_TOP_MENU, BMS_PLAYER_IDLE, 32830.0f},
    };
    for (const auto& c : cases) {
        g_Scene = static_cast<SceneId>(c.scene);
        g_PrepScreen = c.prepScreen;
        g_BattleMap.subState = c.subState;
        DrawHelpBar();
        // Comparing whole vectors checks two things at once: that exactly one strip was drawn, and
        // its depth.
        EXPECT_EQ(StripDepths(Take()), std::vector<float>{c.depth})
            << c.scene << " " << c.prepScreen << " " << c.subState;
    }
}

TEST_F(HelpLine, ThePointerShowsOnlyInHelpModeWithItsExtraCopies)
{
    g_HelpWindow.cursorX = 123;
    g_HelpWindow.cursorY = 45;
    // Only the value 1 turns the pointer on; 2 must draw nothing. The order of the depths counts
    // as well: the extra copies are drawn first and the kText one last.
    const struct {
        uint8_t enabled;
        int32_t subState, prepScreen;
        std::vector<float> depths;
    } cases[] = {
        {0, BMS_UNIT_STATUS, PREP_MAP, {}},
        {2, 0, PREP_TOP_MENU, {}},
        {1, 0, PREP_TOP_MENU, {kText}},
        {1, BMS_UNIT_STATUS, PREP_TOP_MENU, {kPanel, kText}},
        {1, 0, PREP_MAP, {kPanel, kText}},
        {1, BMS_UNIT_STATUS, PREP_MAP, {kPanel, kPanel, kText}},
    };
    for (const auto& c : cases) {
        g_HelpWindow.enabled = c.enabled;
        g_BattleMap.subState = c.subState;
        g_PrepScreen = c.prepScreen;
        g_HelpWindow.DrawCursor();
        std::vector<float> depths;
        // Take's result is gone once the loop starts, but OnSlot returns copies of the records, so
        // the loop reads valid data.
        for (const DrawRecord& r : OnSlot(Take(), 20)) {
            EXPECT_EQ(r.source.x, 1966.0f);
            EXPECT_EQ(r.source.y, 0.0f);
            EXPECT_EQ(r.source.w, 52.0f);
            EXPECT_EQ(r.source.h, 34.0f);
            EXPECT_EQ(r.dest.x, 123.0f);
            EXPECT_EQ(r.dest.y, 45.0f);
            EXPECT_EQ(r.dest.w, 52.0f);
            EXPECT_EQ(r.dest.h, 34.0f);
            depths.push_back(r.z);
        }
        EXPECT_EQ(depths, c.depths) << int(c.enabled) << " " << c.subState << " " << c.prepScreen;
    }
}

TEST_F(HelpLine, TheSystemMenuPointerStandsBesideItsRow)
{
    for (int32_t row = 0; row < 5; ++row) {
        g_BattleMap.systemMenuRow = row;
        SetSystemMenuCursor();
        EXPECT_EQ(g_HelpWindow.cursorX, 10);
        // Rows are 35 pixels apart starting at 210, so row 3 puts the pointer at 315.
        EXPECT_EQ(g_HelpWindow.cursorY, 210 + 35 * row);
    }
    // A bad row goes to the last place, y 350, whichever side it is out on; -1 does not become row
    // 0.
    for (int32_t row : {5, -1, INT32_MAX, INT32_MIN}) {
        g_BattleMap.systemMenuRow = row;
        SetSystemMenuCursor();
        EXPECT_EQ(g_HelpWindow.cursorX, 10) << row;
        EXPECT_EQ(g_HelpWindow.cursorY, 210 + 35 * 4) << row;
    }
}

// In the system menu one line shows: the map help's (font 6) without help
// mode, the window's own (font 0) with it.
TEST_F(HelpLine, TheSystemMenuShowsOneLineAtATime)
{
    // Both providers are called in each round, since the point is that exactly one of them draws.
    // The font of the single string tells which one it was.
    g_BattleMap.subState = BMS_SYSTEM_MENU;
    g_BattleMap.systemMenuRow = 1;
    for (uint8_t enabled : {0, 1}) {
        g_HelpWindow.enabled = enabled;
        DrawMapHelp();
        DrawSystemMenuHelp();
        const auto records = Take();
        const auto strings = Strings(records);
        ASSERT_EQ(strings.size(), 1u) << int(enabled);
        if (enabled)
            ExpectLine(strings[0], "現在の敵味方の勢力状態が確認できます。", {kFont0, kFixed, 60, 670, kText}, "on");
        else
            ExpectLine(strings[0], "自分のチーム、敵のチームの状態を確認できます", {kFont6, kFixed, 60, 670, kText}, "off");
        EXPECT_EQ(OnSlot(records, 20).size(), enabled ? 1u : 0u);
    }
}

// ---- Tickers ----------------------------------------------------------------------------------

// The ticker's x for each call: still for 119 calls, then one pixel a call
// to the left, back to the right edge once it reaches the wrap offset.
TEST_F(HelpLine, TickersStandThenScrollAndRestartAtTheRightEdge)
{
    const struct {
        int32_t subState, row;
        const char* text;
        int32_t wrapAt;
    } cases[] = {
        {BMS_PLAYER_IDLE, 0, kFreeCursorTicker, -1950},
        {BMS_SYSTEM_MENU, 3, kSuspendTicker, -1700},
    };
    for (const auto& c : cases) {
        ResetScreens();
        g_BattleMap.subState = c.subState;
        g_BattleMap.systemMenuRow = c.row;
        // These two follow the window's own counters as a model. They start at 0, so the window
        // must have been reset just before, and DrawMapHelp must run exactly once per turn of the
        // loop.
        int32_t offset = 0, frames = 0;
        // Enough calls to stand still, scroll to the wrap offset, and go on for 300 more. With
        // -1950 that is 119 + 1950 + 300 = 2369 calls.
        const int calls = 119 + (-c.wrapAt) + 300;
        for (int call = 1; call <= calls; ++call) {
            // Call 120 is the first that moves, giving offset -1. The step comes before the wrap
            // test, so the wrap offset itself is never drawn: the call that reaches it already
            // draws at 60 + 1280 = 1340.
            if (++frames >= 120)
                offset -= 1;
            if (offset <= c.wrapAt)
                offset = 1280;
            DrawMapHelp();
            const auto records = Take();
            const auto strings = Strings(records);
            ASSERT_EQ(strings.size(), 1u) << call;
            // The full check runs only at the turning points: the first call, the first move, the
            // last place before the wrap, the restart and the end. In between, the x position
            // alone is checked on each call.
            if (call == 1 || call == 120 || call == calls || offset == 1280 || offset == c.wrapAt + 1)
                ExpectLine(strings[0], c.text, {kFont6, kFixed, 60 + offset, 670, kText}, std::to_string(call));
            ASSERT_EQ(strings[0].dest.x, static_cast<float>(60 + offset)) << call;
            ASSERT_EQ(StripDepths(records).size(), 1u);
        }
        // It wrapped once, at the call that reached the wrap offset.
        EXPECT_EQ(g_HelpWindow.tickerOffset, static_cast<float>(1280 - (calls - (119 + -c.wrapAt))));
    }
}

TEST_F(HelpLine, TheTickerRestartsAndItsFrameCountNeverOverflows)
{
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    for (int call = 0; call < 150; ++call)
        DrawMapHelp();
    // The first 119 of the 150 calls stand still, and the other 31 move one pixel each.
    EXPECT_EQ(g_HelpWindow.tickerOffset, -31.0f);
    // What the battle map does when its sub-state changes.
    RestartHelpTicker();
    EXPECT_EQ(g_HelpWindow.tickerOffset, 0.0f);
    EXPECT_EQ(g_HelpWindow.tickerFrames, 0);
    DrawMapHelp();
    EXPECT_EQ(g_HelpWindow.tickerOffset, 0.0f);

    // The first call takes the count to INT32_MAX and the next two must leave it there. A count
    // that started over would make the text pause again, so the offset has to keep moving: 0 to -3
    // in three calls.
    g_HelpWindow.tickerFrames = INT32_MAX - 1;
    for (int call = 0; call < 3; ++call) {
        DrawMapHelp();
        EXPECT_EQ(g_HelpWindow.tickerFrames, INT32_MAX);
    }
    EXPECT_EQ(g_HelpWindow.tickerOffset, -3.0f);
}

// ---- The status cursor through keys -------------------------------------------------------

constexpr int kKeyUp = 200;
constexpr int kKeyDown = 208;

// Drives the status cursor with key presses through whole harness frames instead of direct calls.
// Tests move time forward with h.Step, and each step runs the frame function set in SetUp.
class HelpCursor : public HelpLine {
protected:
    void SetUp() override
    {
        HelpLine::SetUp();
        ShellFixture::frame = [] {
            // Input is polled first, so the cursor works with the state read in this same frame.
            PollInput();
            g_HelpWindow.UpdateStatusCursor();
        };
    }
    void TearDown() override
    {
        // Tests may end with a key still down, or stop early at a failed ASSERT, so both keys are
        // let go here before the harness is torn down.
        harness::ReleaseKey(kKeyUp);
        harness::ReleaseKey(kKeyDown);
        HelpLine::TearDown();
    }
};

TEST_F(HelpCursor, APressMovesAtOnceThenAHeldKeyRepeatsEveryThirdFrameFromTheFifteenth)
{
    ASSERT_TRUE(h.Step(1));
    const size_t sounds = CursorSounds();
    harness::PressKey(kKeyDown);
    // A key given now is polled by the frame after next.
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_HelpWindow.page, 0);
    // Frame 1: the press; frame k + 1: k frames held.
    int32_t page = 0;
    // Over the 30 frames the held count runs from 0 to 29. The page moves at the press and at
    // counts 15, 18, 21, 24 and 27, so it ends at 6, with one sound for each move.
    for (int frame = 1; frame <= 30; ++frame) {
        ASSERT_TRUE(h.Step(1));
        const int held = frame - 1;
        if (frame == 1 || (held >= 15 && held % 3 == 0))
            ++page;
        EXPECT_EQ(g_HelpWindow.page, page) << frame;
        EXPECT_EQ(g_HelpWindow.repeatFrames, held) << frame;
    }
    EXPECT_EQ(CursorSounds() - sounds, static_cast<size_t>(page));

    // The other key: one step back on its press, and its own count.
    harness::ReleaseKey(kKeyDown);
    harness::PressKey(kKeyUp);
    ASSERT_TRUE(h.Step(1));  // the last frame of the held down key
    // Read back from the window and not taken from the loop's model, because the frame just
    // stepped has held count 30, which is itself a repeat and moves the page once more. The sound
    // count is taken after that frame for the same reason.
    page = g_HelpWindow.page;
    const size_t before = CursorSounds();
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_HelpWindow.page, page - 1);
    EXPECT_EQ(g_HelpWindow.repeatFrames, 0);
    // Fourteen held frames must not move the page; the fifteenth does. The count therefore started
    // again for the new key and did not carry on from the long hold of the other.
    ASSERT_TRUE(h.Step(14));
    EXPECT_EQ(g_HelpWindow.page, page - 1);
    EXPECT_EQ(g_HelpWindow.repeatFrames, 14);
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_HelpWindow.page, page - 2);
    EXPECT_EQ(CursorSounds() - before, 2u);
}

TEST_F(HelpCursor, ThePageWrapsAndThePointerStandsAtEachPagesPlace)
{
    // The pointer's x and y for each page, with the status panel in its usual place on the right.
    // The index is the page number, so the order matters.
    const int32_t kPointer[27][2] = {
        {843, 192}, {814, 227}, {924, 227}, {964, 227}, {834, 257}, {814, 297}, {814, 322}, {920, 297}, {920, 322},
        {814, 367}, {814, 392}, {814, 417}, {814, 442}, {920, 367}, {920, 392}, {920, 417}, {920, 442}, {818, 480},
        {818, 505}, {818, 530}, {818, 555}, {818, 580}, {880, 610}, {820, 640}, {820, 680}, {920, 640}, {920, 680},
    };
    ASSERT_TRUE(h.Step(1));
    // Down from 26 to 0 and on: every page in turn, one press a page.
    g_HelpWindow.page = 26;
    // The first press wraps 26 to 0, and the 28th wraps again, so the loop ends on page 0. The up
    // key pressed afterwards then tests the wrap in the other direction.
    for (int step = 0; step < 28; ++step) {
        // Input arrives one frame late, so the press is seen in the second step of a turn and the
        // release in the first step of the next. That gap makes each turn a fresh press rather
        // than a held key.
        harness::PressKey(kKeyDown);
        ASSERT_TRUE(h.Step(1));
        harness::ReleaseKey(kKeyDown);
        ASSERT_TRUE(h.Step(1));
        const int32_t page = step % 27;
        ASSERT_EQ(g_HelpWindow.page, page);
        EXPECT_EQ(g_HelpWindow.cursorX, kPointer[page][0]) << page;
        EXPECT_EQ(g_HelpWindow.cursorY, kPointer[page][1]) << page;
        EXPECT_EQ(g_HelpWindow.x, 60);
        EXPECT_EQ(g_HelpWindow.y, 670);
    }
    harness::PressKey(kKeyUp);
    ASSERT_TRUE(h.Step(2));
    EXPECT_EQ(g_HelpWindow.page, 26);

    // The status panel on the left: the pointer 790 pixels further left.
    g_BattleMap.subState = BMS_UNIT_STATUS;
    g_MapCursor.pixelX = 840.0f;
    // The up key is still down, but only for a frame or two, far from the fifteenth frame where
    // repeating starts. The page stays at 26, and only the panel's side changes the pointer's x.
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_HelpWindow.cursorX, 920 - 790);
    g_MapCursor.pixelX = 839.0f;
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_HelpWindow.cursorX, 920);
}

TEST_F(HelpCursor, TheOrganiseScreenHoldsPageOneAndReadsNoKeys)
{
    ASSERT_TRUE(h.Step(1));
    const size_t sounds = CursorSounds();
    g_PrepScreen = PREP_ORGANISE;
    g_HelpWindow.page = 9;
    harness::PressKey(kKeyDown);
    // Long enough that an ordinary screen would have moved at the press and repeated, since the
    // key is seen for 19 of these frames. The page written as 9 must be put back to 1 with no
    // sound and no count.
    ASSERT_TRUE(h.Step(20));
    EXPECT_EQ(g_HelpWindow.page, 1);
    EXPECT_EQ(g_HelpWindow.repeatFrames, 0);
    EXPECT_EQ(CursorSounds(), sounds);
}

// A key held for ever keeps its rhythm: a count near the top steps back by
// whole periods instead of overflowing.
TEST_F(HelpLine, ALongHoldKeepsItsRhythmWithoutOverflow)
{
    // The input words are set by hand and the update is called directly. The frame function of
    // HelpCursor would poll the keys and could overwrite them. No trigger is set, so only the
    // repeat can move the page.
    g_InputTrigger = 0;
    g_InputHold = INPUT_DOWN;
    // Twelve more counts from here would pass INT32_MAX, so the count has to step back during the
    // loop.
    g_HelpWindow.repeatFrames = INT32_MAX - 7;
    std::vector<int> movedAt;
    for (int call = 0; call < 12; ++call) {
        const int32_t before = g_HelpWindow.page;
        g_HelpWindow.UpdateStatusCursor();
        // Falling below 15 would put the count back in the waiting time before the first repeat,
        // and the held key would stall.
        ASSERT_GE(g_HelpWindow.repeatFrames, 15);
        if (g_HelpWindow.page != before)
            movedAt.push_back(call);
    }
    // Any twelve calls in a row hold four moves at one move every three calls. A step back by
    // something other than a multiple of three would break the spacing checked below.
    ASSERT_EQ(movedAt.size(), 4u);
    for (size_t i = 1; i < movedAt.size(); ++i)
        EXPECT_EQ(movedAt[i] - movedAt[i - 1], 3);
}

// ---- Golden frame on the generated data ------------------------------------------------------

TEST(HelpLineOnData, TheStripWithAJapaneseLineMatchesItsGoldenFrame)
{
    ASSERT_TRUE(harness::SampleDataExists());
    // This test builds its own harness on the generated data instead of the small archive made for
    // HelpLine, and the archive is chosen before the harness is created.
    ShellFixture::UseArchive(MV_DATA_BIN);
    harness::Harness h(ShellFixture::kGame);
    ASSERT_TRUE(h.Boot());
    testing::internal::CaptureStdout();
    // Only the strip's sheet is loaded. The line shown needs no pointer, as help mode is not
    // switched on.
    for (const SharedFile& s : kSharedSpriteSlots)
        if (s.index == 59)
            LoadSpriteSlot(s.index, s.file, s.capacity);
    LoadSharedFonts();
    testing::internal::GetCapturedStdout();
    InitHelpWindow();
    g_BattleMap = CBattleMap();
    // This state has a line that stands still, so the picture does not depend on how many frames a
    // ticker has run.
    g_BattleMap.subState = BMS_MOVE_SELECT;
    ShellFixture::frame = [] { BattleMapFrame([] { DrawMapHelp(); }); };
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(harness::FrameMatchesFontGolden("help_strip"));
    // The frame function is shared by the shell tests, so it is taken out again before the harness
    // finishes.
    ShellFixture::frame = nullptr;
    EXPECT_EQ(h.Finish(), 0);
    // No fixture cleans up after this test, so it restores the battle map and the help window
    // itself.
    g_BattleMap = CBattleMap();
    InitHelpWindow();
}

}  // namespace
}  // namespace shelltest
