#include "game/shell/HelpWindow.h"

#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/BondMenu.h"
#include "game/camp/ItemScreen.h"
#include "game/camp/OrganiseScreen.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <iterator>

CHelpWindow g_HelpWindow;

namespace {

// ---- Where things are drawn -------------------------------------------------

constexpr int32_t kHelpBarSlot = 59;   // "img/system/jougebar.png"
constexpr int32_t kPointerSlot = 20;   // "img/system/main/hensei.png"
constexpr int32_t kFontBlack20 = 0;
constexpr int32_t kFontTicker = 6;  // the second "font_black18"

constexpr float kDepthPanel = 32767.0f;
constexpr float kDepthText = 32827.0f;
constexpr float kDepthTopMenuText = 32787.0f;
constexpr float kDepthMapViewText = 32828.0f;
constexpr float kDepthBarUnder = 32768.0f;
constexpr float kDepthBarTopMenu = 32791.0f;
constexpr float kDepthBarDefault = 32830.0f;

constexpr int32_t kTextX = 60;
constexpr int32_t kTextY = 670;
constexpr int32_t kPageCount = 27;
constexpr int32_t kPanelSwapPixelX = 840;   // map cursor x from which the status panel stands left
constexpr int32_t kPanelSwapCursorShift = 790;
constexpr int32_t kPanelSwapTextShift = 250;
constexpr int32_t kSaveMenuTextRise = 45;
constexpr int32_t kRepeatStart = 15;
constexpr int32_t kRepeatPeriod = 3;
constexpr int32_t kTickerWait = 120;
constexpr float kTickerRestart = 1280.0f;
constexpr float kTickerWrapFreeCursor = -1950.0f;
constexpr float kTickerWrapSuspendSave = -1700.0f;

enum class Pitch { Fixed, Proportional };

// ---- Texts --------------------------------------------------------------------
// Each table is indexed by the row, mode, id or page it serves; null marks an
// index that has no text of its own (the previous text is drawn again).

const char* const kStatusTexts[kPageCount] = {
    nullptr,  // 0, 1: set by the status screen
    nullptr,
    "レベル。　強さの目安になる",
    "経験値。敵と戦ったり味方を回復すると上がる。　１００になるとレベルが１上がる",
    "体力。現在値/最大値　0になると倒れてしまう",
    "相手に与える攻撃力。　武器なら力、魔法なら魔力に影響する",
    "これが高いほど相手に攻撃があたりやすい",
    "この確率でいつもより大きなダメージが与えられる必殺の一撃がでる",
    "これが高いほど相手の攻撃を避けやすい",
    "武器で相手に攻撃するときに大事",
    "魔法、杖を使うときに大事",
    "器用さ。命中率に影響する",
    "速さ。回避率に影響する。　相手との速さに差があると追撃も可能。",
    "高いほうが、きっといろいろいいことある。",
    "武器攻撃をうけるダメージを軽減する",
    "魔法攻撃をうけるダメージを軽減する。　状態異常を受ける杖の耐性にも",
    "移動できる距離",
    nullptr,  // 17 to 21: set by the status screen
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "隣で絆の力の影響を受けている相手です。",
    "隣で絆の力の影響を受けている相手です。",
    "隣で絆の力の影響を受けている相手です。",
    "隣で絆の力の影響を受けている相手です。",
    "隣で絆の力の影響を受けている相手です。",
};

// The system menu window's own lines (font 0).
const char* const kSystemMenuTexts[] = {
    "自軍の状態が確認できます。",
    "現在の敵味方の勢力状態が確認できます。",
    "ゲームの設定を変更します。",
    "ゲームを中断セーブしてタイトルに戻ります。　続きから始めることができます。",
    "自軍のターンを終了します。",
};

const char kFreeCursorTicker[] =
    "十字キーでカーソルを移動、キャラクターに合わせて決定キーで行動することができます。　"
    "キャラクターのいない場所で決定キーで、ターン終了や中断セーブを選べます。　"
    "メニューキーでゲームの説明なども見ることが出来ます。";

const char kSuspendSaveTicker[] =
    "中断セーブが出来ます。　次回はその状態から始めることが出来ます。　"
    "ロードをした時にその中断データは消えてしまうのでご注意ください。";

constexpr int32_t kSuspendSaveRow = 3;

// The map help's lines for the system menu (font 6); row 3 is the ticker.
const char* const kMapSystemMenuTexts[] = {
    "仲間たちのパラメーターを確認することが出来ます",
    "自分のチーム、敵のチームの状態を確認できます",
    "ゲームスピード、音量バランスなどの変更ができます。",
    nullptr,
    "このターンの行動を終了します。　未行動のキャラクターにご注意ください。",
};

// By command id (1 to 21).
const char* const kCommandTexts[] = {
    nullptr,
    "相手の拠点を制圧し、　勝利です！",
    "お店で買い物をします♪アイテムが持ちきれないと買い物できません。注意！",
    "宝箱を開けます。　いいものをゲットしましょう！",
    "扉を開けます。先に進みましょう♪",
    "相手と話します。　コミュニケーションは大事です！",
    "家に入って話を聞きます。　いいことがあるかも？",
    "戦闘から離脱します。",
    "範囲内の敵を攻撃します。",
    "自分の周囲の地面に罠を仕掛けます。　敵の移動しそうな場所を狙うのが勝利への道！",
    "不思議なリボンの力と踊りで隣の仲間を元気にします。",
    "敵からアイテムを盗みます。",
    "仲間を回復したり、敵に状態異常を与える杖を使います。",
    "隣接した仲間を担いで運べます。担いだ後に残りの歩数を移動できます。",
    "担いでいる仲間をおろします。　どっこいしょ。",
    "隣接した相手を１マス押します。",
    "隣接した仲間と持ち物を交換できます。",
    ("アイテムを使います。　アイテムの持ち替えも出来ます。　"
     "武器が複数ある場合、一番上の武器が基本装備の武器になります。"),
    "",
    "ブロックに対して行動します。　壊したり押したり",
    "行動せずに待機します。",
    "移動せずに待機することで、　少し有利な状態で敵を待ち構えます。",
};

const char* const kHelpMenuTexts[] = {
    ("ゲームの遊び方やコツが書いてあります。たまに見てもらえると嬉しいです。　"
     "左右のキーでページを切り替えられます。"),
    "タイトルに戻ります。セーブは行いませんので、　セーブする場合は中断してください。",
    "ゲームに戻ります。",
};

const char kMoveSelectText[] =
    "キャラクターの移動先を決定します。草地など、移動コストがかかるマスもあります。";

const char kTrapPlacementText[] = "ターゲットを決めて、　設置場所を決定します。";

// By CSaveData::menuMode.
const char* const kSaveMenuTexts[] = {
    "データをセーブします。 お好きな場所を選んでください♪　キャンセルキーで次にすすみます。"
    "リストの端で左右キーか、選択切り替えキーでページを切り替えられます。",
    nullptr,
    "セーブデータをロードします。 データがない場所を選ぶと物語を最初から始めます。"
    "リストの端で左右キーか、選択切り替えキーでページを切り替えられます。",
    "中断したデータをその場面から再開します。 ロードしたデータは消去されるのでご注意ください。"
    "リストの端で左右キーか、選択切り替えキーでページを切り替えられます。",
    nullptr,
    "☆削除するデータを選択します！キャンセルキーで戻ります。"
    "リストの端で左右キーか、選択切り替えキーでページを切り替えられます。",
    nullptr,
    "コピーする元のデータを選択します。キャンセルキーで戻ります。"
    "リストの端で左右キーか、選択切り替えキーでページを切り替えられます。",
    "コピーする先のデータを選択します。上書きするので注意してください。キャンセルキーで戻ります。"
    "リストの端で左右キーか、選択切り替えキーでページを切り替えられます。",
};

// By the preparation top menu's row.
const char* const kPrepTopMenuTexts[] = {
    "出撃するメンバーを編成できます。 人数制限のある場所もあります。",
    "マップの確認、 キャラクターの出撃する初期位置の変更ができます。",
    "キャラクター同士のアイテムの交換や、 道具袋からのアイテム整理ができます。",
    "一緒に戦って仲良くなったキャラクター同士で深い絆を結ぶことが出来ます。",
    "ゲームスピードなど、 ゲーム内の設定を変更することが出来ます。",
    "現在の状態をセーブできます。 編成したデータのセーブをここで。",
    "戦闘を開始します！",
};

const char kOrganiseSortieText[] =
    "決定キーを押すと戦闘を開始します。他の準備がある場合はキャンセルキーで編成メニューへ。";
const char kOrganiseUnitText[] =
    "決定キーで出撃する/しないを切り替えます。強制出撃のキャラクターには☆がついています。";
const char kPrepMapText[] =
    "味方キャラクターを選び、もう一人のキャラクターと位置を交換できます。　"
    "青く表示された出撃可能位置に味方キャラクターを配置できます。";
const char kPrepItemUnitText[] = "上下キーで道具整理をするキャラクターを選択してください。";
const char kPrepItemPartnerText[] = "アイテムの交換先のプレイヤーを選択します。";
const char kPrepSaveText[] =
    "データをセーブします。 お好きな場所を選んでください♪　キャンセルキーで戻ります。";

// By the item sub-screen's command row.
const char* const kPrepItemCommandTexts[] = {
    "他のキャラクターとアイテムを交換します。",
    "道具袋にアイテムを預けます。",
    "道具袋からアイテムを受け取ります。",
    "パラメータの上がるアイテムを使用できます。",
    "持っているアイテムを並べ替えます。　アイテム欄の上に来た武器が基本装備になります。",
    "持っているアイテムを全て道具袋に預けます。",
    "キャラクター、　道具袋すべてのアイテムを一覧で見れます。",
};

// By the bond screen's step.
const char* const kBondTexts[] = {
    "絆を結ぶキャラクターを選択します。",
    "絆を結ぶ相手のキャラクターを選択します。",
};

// By the options window's row.
const char* const kConfigTexts[] = {
    "ゲームスピードを左右キーで変更します。敵の移動や攻撃演出の時間が変わります。",
    "会話でのメッセージスピードを変更します。",
    "フィールドでのカーソルの移動速度を変更します。",
    "戦闘終了後の経験値表示が閉じる時間を変更します。　普通にするとボタンを押すまで閉じません。",
    "オフにすると攻撃の演出を簡略化してテンポをあげます。　待つのがめんどくさいあなたに。",
    "ターン終了を選んだ時に確認をするかを変更します。",
    "全員が行動を終了した時にターンを自動で終了するかを設定します。",
    "ターン開始時にカーソルを自動でグリッツのところに移動させるかを設定します。",
    "マップ上のキャラクターにHPゲージを表示するかを切り替えます。",
    "マップに引いてあるグリッドの線の濃さを調節します。",
    "BGMのボリュームを調整します。",
    "SEのボリュームを調整します。",
    "ナレーションのボリュームを調整します。",
};

// The status cursor's pointer position by page.
struct Point {
    int32_t x, y;
};
const Point kPagePointer[kPageCount] = {
    {843, 192}, {814, 227}, {924, 227}, {964, 227}, {834, 257}, {814, 297}, {814, 322},
    {920, 297}, {920, 322}, {814, 367}, {814, 392}, {814, 417}, {814, 442}, {920, 367},
    {920, 392}, {920, 417}, {920, 442}, {818, 480}, {818, 505}, {818, 530}, {818, 555},
    {818, 580}, {880, 610}, {820, 640}, {820, 680}, {920, 640}, {920, 680},
};

// ---- Helpers ------------------------------------------------------------------

// The entry of `table` at `index`; null outside it.
template <size_t N>
const char* Row(const char* const (&table)[N], int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= N)
        return nullptr;
    return table[index];
}

// The current text becomes `row`, unless there is none.
void Choose(const char* row)
{
    if (row)
        g_HelpWindow.text = row;
}

void DrawText(int32_t font, Pitch pitch, int32_t x, int32_t y, float depth)
{
    const char* text = g_HelpWindow.text.c_str();
    if (pitch == Pitch::Fixed)
        DrawFontString(font, text, x, y, depth, kOpaqueWhite);
    else
        DrawFontStringEx(font, text, x, y, depth, kOpaqueWhite);
}

// The status page as the cursor wraps it: above 26 to 0, below 0 to 26.
int32_t WrapPage(int32_t page)
{
    if (page > kPageCount - 1)
        return 0;
    if (page < 0)
        return kPageCount - 1;
    return page;
}

// The status panel stands on the left of the screen: a status view whose
// map cursor is on the right half.
bool StatusPanelOnLeft()
{
    const bool statusView = g_BattleMap.subState == BMS_UNIT_STATUS || g_PrepScreen == PREP_MAP;
    return statusView && g_MapCursor.pixelX >= static_cast<float>(kPanelSwapPixelX);
}

// The ticker's offset as a whole pixel count, however it was written.
int32_t TickerPixels(float offset)
{
    if (!(offset > static_cast<float>(INT_MIN) && offset < static_cast<float>(INT_MAX)))
        return 0;
    return static_cast<int32_t>(offset);
}

// One frame of the scrolling ticker: it stands still until its frame count
// reaches 120, then moves one pixel a frame and restarts at the right edge
// once it is `wrapAt` or further left.
void DrawTicker(const char* text, float wrapAt)
{
    CHelpWindow& h = g_HelpWindow;
    h.text = text;
    if (h.tickerFrames < INT32_MAX)
        ++h.tickerFrames;
    if (h.tickerFrames >= kTickerWait)
        h.tickerOffset -= 1.0f;
    if (h.tickerOffset <= wrapAt)
        h.tickerOffset = kTickerRestart;
    const int64_t x = static_cast<int64_t>(h.x) + TickerPixels(h.tickerOffset);
    const int32_t drawX = x < INT32_MIN ? INT32_MIN : x > INT32_MAX ? INT32_MAX : static_cast<int32_t>(x);
    DrawText(kFontTicker, Pitch::Fixed, drawX, h.y, kDepthText);
}

// The player item the selected unit has in its equipped slot; null when the
// unit, the slot or the item does not exist.
const CBaseItem* SelectedUnitEquippedItem()
{
    const CPlayerCharacter* unit = PlayerUnit(g_Field.selectedUnit);
    if (!unit || unit->weaponSlot < 0 || unit->weaponSlot >= kInventorySlots)
        return nullptr;
    return g_ItemPool.PlayerItem(unit->items[unit->weaponSlot]);
}

// The command id under the selected unit's menu cursor; 0 (no command) when
// the unit does not exist or the cursor is outside its command list.
int32_t SelectedUnitCommand()
{
    const CPlayerCharacter* unit = PlayerUnit(g_Field.selectedUnit);
    if (!unit)
        return 0;
    constexpr int32_t kListSize = static_cast<int32_t>(sizeof unit->menuCommands / sizeof unit->menuCommands[0]);
    const int32_t count = unit->menuCount < kListSize ? unit->menuCount : kListSize;
    if (unit->menuCursor < 0 || unit->menuCursor >= count)
        return 0;
    return unit->menuCommands[unit->menuCursor];
}

void DrawMapSystemMenuHelp()
{
    if (g_BattleMap.systemMenuRow == kSuspendSaveRow) {
        DrawTicker(kSuspendSaveTicker, kTickerWrapSuspendSave);
        return;
    }
    Choose(Row(kMapSystemMenuTexts, g_BattleMap.systemMenuRow));
    DrawText(kFontTicker, Pitch::Fixed, g_HelpWindow.x, g_HelpWindow.y, kDepthText);
}

// A proportional line of font 6 at the text position, at `depth`.
void DrawPlainText(float depth)
{
    DrawText(kFontTicker, Pitch::Proportional, g_HelpWindow.x, g_HelpWindow.y, depth);
}

// The item sub-screen's line; false when its mode has no text.
bool ChoosePrepItemText()
{
    switch (g_PrepItemMode) {
    case ITEM_MODE_UNIT:
        Choose(kPrepItemUnitText);
        return true;
    case ITEM_MODE_COMMAND:
        Choose(Row(kPrepItemCommandTexts, g_PrepItemCommand));
        return true;
    case ITEM_MODE_EXCHANGE_PARTNER:
        if (g_PrepItemCommand == 0)
            Choose(kPrepItemPartnerText);
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- The window -----------------------------------------------------------------

void InitHelpWindow()
{
    g_HelpWindow = CHelpWindow();
}

void RestartHelpTicker()
{
    g_HelpWindow.tickerOffset = 0.0f;
    g_HelpWindow.tickerFrames = 0;
}

void CHelpWindow::UpdateStatusCursor()
{
    if (g_PrepScreen == PREP_ORGANISE) {
        page = 1;
    } else {
        int32_t step = 0;
        if (g_InputTrigger & INPUT_DOWN)
            step = 1;
        else if (g_InputTrigger & INPUT_UP)
            step = -1;
        if (step != 0) {
            page += step;
            repeatFrames = 0;
            KestaSound::Play(g_SeCursor3);
        }
        int32_t held = 0;
        if (g_InputHold & INPUT_DOWN)
            held = 1;
        else if (g_InputHold & INPUT_UP)
            held = -1;
        if (held != 0) {
            // Long holds step back by one period instead of overflowing, so
            // the count keeps its rhythm.
            if (repeatFrames > INT32_MAX - kRepeatPeriod)
                repeatFrames -= kRepeatPeriod;
            ++repeatFrames;
            if (repeatFrames >= kRepeatStart && repeatFrames % kRepeatPeriod == 0) {
                page += held;
                KestaSound::Play(g_SeCursor3);
            }
        }
    }
    page = WrapPage(page);
    x = kTextX;
    y = kTextY;
    cursorX = kPagePointer[page].x;
    cursorY = kPagePointer[page].y;
    if (StatusPanelOnLeft())
        cursorX -= kPanelSwapCursorShift;
}

void CHelpWindow::DrawCursor()
{
    if (enabled != 1)
        return;
    const KestaRect source = {1966.0f, 0.0f, 52.0f, 34.0f};
    const KestaRect dest = {static_cast<float>(cursorX), static_cast<float>(cursorY), 52.0f, 34.0f};
    if (g_BattleMap.subState == BMS_UNIT_STATUS)
        DrawSpriteSlot(kPointerSlot, source, dest, kOpaqueWhite, kDepthPanel);
    if (g_PrepScreen == PREP_MAP)
        DrawSpriteSlot(kPointerSlot, source, dest, kOpaqueWhite, kDepthPanel);
    DrawSpriteSlot(kPointerSlot, source, dest, kOpaqueWhite, kDepthText);
}

void DrawHelpBar()
{
    const bool inPreparation = g_Scene == SCENE_PREPARATION;
    float depth = kDepthBarDefault;
    if ((inPreparation && (g_PrepScreen == PREP_ITEMS || g_PrepScreen == PREP_CONFIG)) ||
        g_BattleMap.subState == BMS_CONFIG || g_PrepScreen == PREP_BONDS)
        depth = kDepthBarUnder;
    else if (inPreparation && g_PrepScreen == PREP_TOP_MENU)
        depth = kDepthBarTopMenu;
    DrawSpriteSlot(kHelpBarSlot, {0.0f, 215.0f, 1280.0f, 74.0f}, {0.0f, 646.0f, 1280.0f, 74.0f}, kOpaqueWhite, depth);
}

void SetSystemMenuCursor()
{
    const int32_t row = g_BattleMap.systemMenuRow;
    if (row < 0 || row >= static_cast<int32_t>(std::size(kSystemMenuTexts)))
        return;
    g_HelpWindow.cursorX = 10;
    g_HelpWindow.cursorY = 210 + 35 * row;
}

// ---- The providers --------------------------------------------------------------

void DrawStatusHelp()
{
    CHelpWindow& h = g_HelpWindow;
    Choose(kStatusTexts[WrapPage(h.page)]);
    if (h.enabled != 1)
        return;
    const int32_t x = StatusPanelOnLeft() ? h.x + kPanelSwapTextShift : h.x;
    DrawText(kFontTicker, Pitch::Proportional, x, h.y, kDepthText);
    DrawHelpBar();
    h.DrawCursor();
}

void DrawSystemMenuHelp()
{
    // In the system menu the map help shows its own line unless help mode
    // is on (see DrawMapHelp): one line at a time.
    if (g_BattleMap.subState != BMS_SYSTEM_MENU || g_HelpWindow.enabled == 1) {
        Choose(Row(kSystemMenuTexts, g_BattleMap.systemMenuRow));
        DrawText(kFontBlack20, Pitch::Fixed, g_HelpWindow.x, g_HelpWindow.y, kDepthText);
    }
    DrawHelpBar();
    g_HelpWindow.DrawCursor();
}

void DrawEquippedItemHelp()
{
    DrawHelpBar();
    const CBaseItem* item = SelectedUnitEquippedItem();
    if (!item)
        return;
    g_HelpWindow.text = item->description;
    DrawText(kFontBlack20, Pitch::Proportional, g_HelpWindow.x, g_HelpWindow.y, kDepthText);
}

void DrawItemHelp(int32_t playerItem)
{
    const CBaseItem* item = playerItem < 0 ? nullptr : g_ItemPool.PlayerItem(playerItem);
    if (!item)
        return;
    DrawHelpBar();
    g_HelpWindow.text = item->description;
    const bool itemScreen = g_Scene == SCENE_PREPARATION && g_PrepScreen == PREP_ITEMS;
    DrawText(kFontBlack20, Pitch::Proportional, g_HelpWindow.x, g_HelpWindow.y,
             itemScreen ? kDepthPanel : kDepthText);
}

void DrawTrapPlacementHelp()
{
    if (g_BattleMap.subState != BMS_ATTACK)
        return;
    g_HelpWindow.text = kTrapPlacementText;
    DrawText(kFontBlack20, Pitch::Proportional, g_HelpWindow.x, g_HelpWindow.y, kDepthText);
    DrawHelpBar();
}

void DrawMapHelp()
{
    switch (g_BattleMap.subState) {
    case BMS_PLAYER_IDLE:
        DrawTicker(kFreeCursorTicker, kTickerWrapFreeCursor);
        break;
    case BMS_SYSTEM_MENU:
        // With help mode on the system menu window draws its own line, with
        // the pointer beside the row, in the same place; one line at a time
        // is shown.
        if (g_HelpWindow.enabled == 1)
            return;
        DrawMapSystemMenuHelp();
        break;
    case BMS_COMMAND_MENU:
        Choose(Row(kCommandTexts, SelectedUnitCommand()));
        DrawPlainText(kDepthText);
        break;
    case BMS_SUB_MENU:
        Choose(Row(kHelpMenuTexts, g_BattleMap.subMenuRow));
        DrawPlainText(kDepthText);
        break;
    case BMS_MOVE_SELECT:
        g_HelpWindow.text = kMoveSelectText;
        DrawPlainText(kDepthText);
        break;
    default:
        return;
    }
    DrawHelpBar();
}

void DrawSaveMenuHelp()
{
    Choose(Row(kSaveMenuTexts, g_SaveData.menuMode));
    DrawText(kFontTicker, Pitch::Proportional, g_HelpWindow.x, g_HelpWindow.y - kSaveMenuTextRise, kDepthPanel);
    DrawHelpBar();
}

void DrawPreparationHelp()
{
    switch (g_PrepScreen) {
    case PREP_TOP_MENU:
        Choose(Row(kPrepTopMenuTexts, g_PrepTopCursor));
        DrawPlainText(kDepthTopMenuText);
        break;
    case PREP_ORGANISE:
        Choose(g_OrganiseCursor == ORGANISE_SORTIE_ENTRY ? kOrganiseSortieText : kOrganiseUnitText);
        DrawPlainText(kDepthPanel);
        break;
    case PREP_MAP:
        if (g_HelpWindow.enabled == 0) {
            Choose(kPrepMapText);
            DrawPlainText(kDepthMapViewText);
        }
        break;
    case PREP_ITEMS:
        if (ChoosePrepItemText())
            DrawPlainText(kDepthPanel);
        break;
    case PREP_BONDS:
        Choose(Row(kBondTexts, g_BondMenuState));
        DrawPlainText(kDepthPanel);
        break;
    case PREP_SAVE:
        Choose(kPrepSaveText);
        DrawPlainText(kDepthPanel);
        break;
    default:
        break;
    }
    DrawHelpBar();
}

void DrawConfigHelp()
{
    Choose(Row(kConfigTexts, g_BattleMap.configRow));
    DrawPlainText(kDepthPanel);
    DrawHelpBar();
}
