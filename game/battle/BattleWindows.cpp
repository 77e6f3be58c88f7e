// The battle map's windows: their input steps and their drawings.
#include "game/battle/BattleWindows.h"

#include "engine/sound/KestaSound.h"
#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/camp/CampDraw.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/ChapterTable.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitDraw.h"
#include "platform/PlatMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

// Input steps and drawings for the system menu, sub menu, status, options and army situation
// windows. An update function reads the frame's button flags and changes rows, pages or prompts in
// g_BattleMap; the matching draw function reads those fields back, so the two halves share no
// other channel than global state. Leaving a window means setting another battle sub-state,
// usually BMS_PLAYER_IDLE. Some draw functions also advance a fade by one step, so they count on
// being called once per frame. The options window also serves the preparation screen, and edits
// the volumes held in g_SaveData directly.
int32_t g_ConfigRepeatFrames = 0;

namespace {

using unitdraw::Pitch;

using unitdraw::kSlotMapWindow;
constexpr int32_t kSlotSubMenu = 47;
// Tutorial page i is drawn from slot 49 + i, so the pictures must stay in consecutive slots.
constexpr int32_t kSlotFirstTutorial = 49;
constexpr int32_t kSlotChapterLabels = 21;
constexpr int32_t kSlotGameConfig = 81;
constexpr int32_t kSlotButai = 84;
constexpr int32_t kSlotJoukyou = 85;

constexpr int32_t kFontWhite = unitdraw::kFontWhite;

// Depths: the windows lie in front of the map's units and panels.
constexpr float kWindowDepth = 32790.0f;
// A smaller depth lies further in front: parts cover their window at 32790, text covers the parts,
// and the tutorial pictures cover the text.
constexpr float kWindowPartDepth = 32785.0f;
constexpr float kWindowTextDepth = 32767.0f;
constexpr float kTutorialDepth = 32760.0f;

constexpr int32_t kSystemMenuRows = 5;
// Rows 0 to 2 go through kSystemRowStates; the suspend and end turn rows follow directly after
// that table, so a new window row shifts both numbers.
constexpr int32_t kSystemRowSuspend = 3;
constexpr int32_t kSystemRowEndTurn = 4;
constexpr int32_t kSubMenuRows = 3;
constexpr int32_t kConfigRows = 13;
// The rows below this one are the map options. Rows 9 to 12 hold numbers, and DrawConfigWindow
// relies on this same order.
constexpr int32_t kRowGridOpacity = 9;
constexpr int32_t kRowBgmVolume = 10;
constexpr int32_t kRowSeVolume = 11;
constexpr int32_t kRowVoiceVolume = 12;
// Auto-repeat of a held direction: the first repeat comes when the counter reaches 17, then one
// every 4 frames (21, 25, 29).
constexpr int32_t kRepeatStart = 17;
constexpr int32_t kRepeatEvery = 4;
constexpr int32_t kChoiceYes = 0;
constexpr int32_t kChoiceNo = 1;
constexpr int32_t kAlphaMax = 255;

// Sound handles are kept signed in the shared resources while KestaSound takes them unsigned,
// hence the cast.
void PlaySe(int32_t handle) { KestaSound::Play(static_cast<uint32_t>(handle), 0); }

// The second modulo is needed because C++ keeps the sign of the dividend: Wrap(-1, 5) is (-1 + 5)
// % 5 = 4, the last row. The count must be above zero.
int32_t Wrap(int32_t value, int32_t count) { return ((value % count) + count) % count; }
int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::min(high, std::max(low, value)); }

// Down +1, up -1 on `row` wrapping over `count` rows; true when it moved.
bool MoveRow(int32_t& row, int32_t count, uint16_t buttons)
{
    // Down wins when both directions are set, so the row moves by one step at most.
    const int32_t step = (buttons & INPUT_DOWN) ? 1 : (buttons & INPUT_UP) ? -1 : 0;
    if (step == 0)
        return false;
    // With 5 rows, down from row 4 gives 0 and up from row 0 gives 4.
    row = Wrap(row + step, count);
    return true;
}

// The shared way out of a window on cancel. It only plays the sound and changes the state; fields
// that should start afresh next time must be reset by the caller.
void BackToMap()
{
    PlaySe(g_SeFocusCancel);
    SetState(BMS_PLAYER_IDLE);
}

void DrawCell(int32_t slot, const SheetRects::Rect& cell, float x, float y, int32_t alpha = kAlphaMax,
              float depth = kWindowDepth)
{
    // The target takes the cell's own width and height, so sheet art is drawn unscaled. The alpha
    // goes in as the alpha of a white tint.
    unitdraw::DrawCell(slot, campdraw::ToKesta(cell),
                       {x, y, static_cast<float>(cell.w), static_cast<float>(cell.h)}, depth,
                       campdraw::White(alpha));
}

void Text(int32_t font, const std::string& text, float x, float y)
{
    unitdraw::DrawText(font, Pitch::Fixed, text, x, y, kWindowTextDepth);
}

void Number(int32_t font, int32_t value, float x, float y)
{
    unitdraw::DrawInt(font, value, x, y, kWindowTextDepth);
}

// Looks a unit up by its index in g_Field.players. The result is null for an id out of range and
// also for an empty slot, so callers test it once for both.
CPlayerCharacter* Player(int32_t id)
{
    return id >= 0 && id < static_cast<int32_t>(g_Field.players.size()) ? g_Field.players[id] : nullptr;
}

// True as soon as one unit on the map is still ready. The end turn row uses it to decide whether
// asking for confirmation is worth it.
bool AnyPlayerCanAct()
{
    for (const CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP && unit->actionState == ACTION_READY)
            return true;
    return false;
}

// Left or right turns a prompt's answer over.
void ToggleChoice(int32_t& choice)
{
    // Left and right do the same thing with two answers, so pressing both in one frame still turns
    // the choice over only once.
    if (!(g_InputTrigger & (INPUT_LEFT | INPUT_RIGHT)))
        return;
    choice = choice == kChoiceYes ? kChoiceNo : kChoiceYes;
    PlaySe(g_SeCursor2);
}

// A yes/no prompt's box and its highlight over the chosen answer.
struct PromptCells {
    // Box and highlight come from the same sheet slot. The choice rectangle describes the first
    // answer's cell; the second is expected directly to its right.
    int32_t slot;
    SheetRects::Rect box, choice;
    float x, y;            // the box
    float choiceX, choiceY;
};

void DrawPrompt(const PromptCells& p, int32_t choice)
{
    DrawCell(p.slot, p.box, p.x, p.y, kAlphaMax, kWindowPartDepth);
    // The same offset of one cell width picks the picture in the sheet and moves it on screen. For
    // the system prompt, choice 0 is drawn at x 537 and choice 1 at 537 plus the cell's width. The
    // clamp keeps a stray value from reading outside the two cells.
    const SheetRects::Rect cell = {p.choice.x + p.choice.w * Clamp(choice, 0, 1), p.choice.y, p.choice.w, p.choice.h};
    DrawCell(p.slot, cell, p.choiceX + static_cast<float>(p.choice.w * Clamp(choice, 0, 1)), p.choiceY, kAlphaMax,
             kWindowPartDepth - 1.0f);
}

// ---- System menu ----

constexpr float kSystemMenuX = 480.0f;
constexpr float kSystemMenuY = 200.0f;
constexpr float kSystemRowX = 490.0f;
constexpr float kSystemRowY = 218.0f;
constexpr float kSystemRowStep = 35.0f;

// One prompt serves both the suspend and the end turn row; systemMenuRow tells which of them a yes
// belongs to.
const PromptCells kSystemPrompt = {kSlotMapWindow,
                                   SheetRects::At(SheetRects::kMapWindow, "menu prompt"),
                                   SheetRects::At(SheetRects::kMapWindow, "menu choice"),
                                   425.0f, 257.0f, 537.0f, 400.0f};

// The suspend save: the file written, then the title. A failed write keeps
// the battle: the prompt closes and a box says so.
void SuspendSave()
{
    PlaySe(g_SeMainfocusdecide);
    // The mode has to be set before WriteSlot so that the write is made as a suspend save.
    g_SaveData.menuMode = SAVEMENU_SUSPEND;
    if (g_SaveData.WriteSlot()) {
        // The header is read back after a successful write and before the battle is left.
        g_SaveData.ReadSlotHeader();
        g_BattleMap.ReturnToTitle();
        return;
    }
    // The state is not changed on failure, so the player is back on the system menu's rows and can
    // try again or play on.
    g_BattleMap.systemMenuConfirmOpen = 0;
    PlaySe(g_SeFocusCancel);
    plat::ShowMessageBox(nullptr, plat::MSGBOX_ICONERROR, "エラー", "中断セーブに失敗しました。");
}

void SystemPromptInput()
{
    CBattleMap& map = g_BattleMap;
    ToggleChoice(map.systemMenuConfirmChoice);
    if (g_InputTrigger & INPUT_BUTTON1) {
        // A decide press on no acts just like cancel: the prompt closes and the menu stays.
        if (map.systemMenuConfirmChoice != kChoiceYes) {
            PlaySe(g_SeFocusCancel);
            map.systemMenuConfirmOpen = 0;
        } else if (map.systemMenuRow == kSystemRowSuspend) {
            SuspendSave();
        } else if (map.systemMenuRow == kSystemRowEndTurn) {
            PlaySe(g_SeMainfocusdecide);
            // Closed before the phase ends, since the flag lives in g_BattleMap and would
            // otherwise still be set when the menu is next opened.
            map.systemMenuConfirmOpen = 0;
            EndPlayerPhase();
        }
        return;
    }
    if (g_InputTrigger & INPUT_BUTTON2) {
        PlaySe(g_SeFocusCancel);
        map.systemMenuConfirmOpen = 0;
    }
}

// The prompt opens on no, so pressing decide twice in a row on a row does not end the turn or
// leave the battle.
void OpenSystemPrompt()
{
    g_BattleMap.systemMenuConfirmOpen = 1;
    g_BattleMap.systemMenuConfirmChoice = kChoiceNo;
}

// The rows' windows from the second frame of the state.
constexpr int32_t kSystemRowStates[] = {BMS_STATUS, BMS_ARMY_SITUATION, BMS_CONFIG};

// Carries out the chosen row: rows 0 to 2 switch to their window's state through the table,
// suspend always asks first, and end turn asks only when there is something to lose.
void SystemRowDecide()
{
    CBattleMap& map = g_BattleMap;
    const int32_t row = map.systemMenuRow;
    if (row >= 0 && row < static_cast<int32_t>(std::size(kSystemRowStates))) {
        PlaySe(g_SeMainfocusdecide);
        SetState(kSystemRowStates[row]);
    } else if (row == kSystemRowSuspend) {
        OpenSystemPrompt();
    } else if (row == kSystemRowEndTurn) {
        // The prompt is skipped when the option says so or when no unit on the map is ready any
        // more.
        if (map.skipEndTurnConfirm || !AnyPlayerCanAct())
            EndPlayerPhase();
        else
            OpenSystemPrompt();
    }
}

// ---- Sub menu ----

constexpr float kSubMenuX = 400.0f;
constexpr float kSubMenuY = 200.0f;
constexpr float kSubRowX = 425.0f;
constexpr float kSubRowY = 218.0f;
constexpr float kSubRowStep = 58.0f;
constexpr int32_t kTutorialPages = kTutorialPictureCount;

const PromptCells kTitlePrompt = {kSlotSubMenu,
                                  SheetRects::At(SheetRects::kSubMenu, "prompt"),
                                  SheetRects::At(SheetRects::kSubMenu, "choice"),
                                  425.0f, 257.0f, 537.0f, 400.0f};

// Input of the sub menu's top level. It only sets subMenuMode; the chosen page view or prompt
// starts reading input on the next update, so one press cannot act on both levels.
void SubMenuRows()
{
    CBattleMap& map = g_BattleMap;
    if (MoveRow(map.subMenuRow, kSubMenuRows, g_InputTrigger))
        PlaySe(g_SeCursor2);
    if (g_InputTrigger & INPUT_BUTTON1) {
        PlaySe(g_SeMainfocusdecide);
        if (map.subMenuRow == 0) {
            map.subMenuMode = 1;
        } else if (map.subMenuRow == 1) {
            map.subMenuMode = 2;
            // Set on each opening, so a yes left from an earlier visit is not offered again.
            map.titlePromptChoice = kChoiceNo;
        } else {
            SetState(BMS_PLAYER_IDLE);
        }
        return;
    }
    // The counter is raised before this runs, so the first update after ResetSubMenu sees 1 and
    // ignores cancel; from the second update on it works. Decide and row moves are not held back.
    if (map.subMenuFrames < 2)
        return;
    // Button 8 closes the menu too, but only while button 1 is idle.
    if ((g_InputTrigger & INPUT_BUTTON2) || ((g_InputTrigger & INPUT_BUTTON8) && (g_InputIdle & INPUT_BUTTON1)))
        BackToMap();
}

void SubMenuPages()
{
    CBattleMap& map = g_BattleMap;
    // Down and right both turn forward, up and left both turn back; forward wins if both are
    // pressed.
    const int32_t step = (g_InputTrigger & (INPUT_DOWN | INPUT_RIGHT))  ? 1
                         : (g_InputTrigger & (INPUT_UP | INPUT_LEFT)) ? -1
                                                                       : 0;
    if (step != 0) {
        map.tutorialPage = Wrap(map.tutorialPage + step, kTutorialPages);
        PlaySe(g_SePage);
    }
    if (g_InputTrigger & INPUT_BUTTON2) {
        PlaySe(g_SeFocusCancel);
        // Back to the rows, not to the map. The page number is kept, so the pictures reopen at the
        // same page until ResetSubMenu clears it.
        map.subMenuMode = 0;
    }
}

// Yes does not go to the title at once: it starts a wipe, raises returnToTitle and enters
// BMS_LEAVING. No and cancel both drop back to the rows.
void SubMenuTitlePrompt()
{
    CBattleMap& map = g_BattleMap;
    ToggleChoice(map.titlePromptChoice);
    if (g_InputTrigger & INPUT_BUTTON1) {
        if (map.titlePromptChoice == kChoiceYes) {
            PlaySe(g_SeMainfocusdecide);
            cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
            // The wipe object is shared, so its counter and position are put back to zero for this
            // run.
            cWipeManagerObj.counter = 0;
            cWipeManagerObj.x = 0.0f;
            cWipeManagerObj.y = 0.0f;
            // Raised before the state change, so that the leaving state already finds it set.
            map.returnToTitle = 1;
            SetState(BMS_LEAVING);
        } else {
            PlaySe(g_SeFocusCancel);
            map.subMenuMode = 0;
        }
        return;
    }
    if (g_InputTrigger & INPUT_BUTTON2) {
        PlaySe(g_SeFocusCancel);
        map.subMenuMode = 0;
    }
}

// ---- Status window ----

constexpr float kStatusRowY = 118.0f;
constexpr float kStatusRowStep = 36.0f;
constexpr float kStatusNameX = 120.0f;
constexpr float kStatusTabX = 100.0f;
constexpr float kStatusTabY = 70.0f;

// Moves each tab's alpha one step towards its target. Tabs before the current one are opaque at
// once, the current one rises by 30 a frame and later ones fall by 30. From 0 a tab is full after
// 9 frames (270 clamped to 255).
void FadeStatusPages()
{
    CBattleMap& map = g_BattleMap;
    const int32_t page = Clamp(map.statusPage, 0, kStatusPageCount - 1);
    for (int32_t i = 0; i < kStatusPageCount; ++i) {
        int32_t& alpha = map.statusPageAlpha[i];
        // Page 0 is the base the other tabs are laid over, so it never fades.
        if (i == 0 || i < page)
            alpha = kAlphaMax;
        else if (i == page)
            alpha += 30;
        else
            alpha -= 30;
        alpha = Clamp(alpha, 0, kAlphaMax);
    }
}

using StatusRow = void (*)(int32_t, float);
// Indexed by statusPage: the order here is the order of the tabs, and there must be one row
// function for each page.
constexpr StatusRow kStatusRows[kStatusPageCount] = {DrawStatusRowUnit, DrawStatusRowStats, DrawStatusRowWeapon,
                                                     DrawStatusRowAilments};

// Columns of the rows after the name.
constexpr float kColumnX = 330.0f;
constexpr float kColumnStep = 90.0f;

// Column 0 starts at x 330 and column 5 at 330 + 5 * 90 = 780.
float Column(int32_t i) { return kColumnX + kColumnStep * static_cast<float>(i); }

// ---- Options window ----

constexpr float kConfigX = 260.0f;
constexpr float kConfigY = 80.0f;
constexpr float kConfigRowX = 270.0f;
constexpr float kConfigRowY = 122.0f;
constexpr float kConfigRowStep = 36.0f;
constexpr float kDigitX = 677.0f;
constexpr float kDigitStep = 14.0f;
constexpr float kChoice2X = 350.0f;
constexpr float kChoice2Step = 76.0f;
constexpr float kChoice3X = 290.0f;
constexpr float kChoice3Step = 99.0f;
constexpr int32_t kVolumeStep = 5;
constexpr int32_t kVolumeMax = 100;

// Null for a row that is not a volume, which ChangeOption uses as its test. The pointer leads
// straight into g_SaveData.
int32_t* VolumeOf(int32_t row)
{
    switch (row) {
    case kRowBgmVolume: return &g_SaveData.bgmVolume;
    case kRowSeVolume: return &g_SaveData.seVolume;
    case kRowVoiceVolume: return &g_SaveData.voiceVolume;
    default: return nullptr;
    }
}

// The volumes' immediate effects.
void ApplyVolume(int32_t row)
{
    // Music and effects take the new level at once. A voice volume change is only stored here; no
    // call follows it.
    if (row == kRowBgmVolume) {
        ApplyBgmVolume();
    } else if (row == kRowSeVolume) {
        // Saved volumes run from 0 to 100 while the sound call gets a fraction: 45 becomes 0.45.
        const float volume = static_cast<float>(g_SaveData.seVolume) / 100.0f;
        for (int32_t handle : {g_SeCursor2, g_SeCursor3, g_SeTitleFocus})
            KestaSound::SetVolume(static_cast<uint32_t>(handle), volume);
        ApplySeVolume();
    }
}

void ChangeVolume(int32_t row, int32_t step)
{
    // The row must be one of the volume rows, since the pointer is used without a test;
    // ChangeOption makes sure of that.
    int32_t& volume = *VolumeOf(row);
    volume = Clamp(volume, 0, kVolumeMax);
    // Steps of 5 that stop at the ends: 95 goes up to 100 and 100 stays, 5 goes down to 0 and 0
    // stays.
    if (step > 0 && volume < kVolumeMax - kVolumeStep + 1)
        volume = std::min(kVolumeMax, volume + kVolumeStep);
    if (step < 0 && volume >= kVolumeStep)
        volume -= kVolumeStep;
    ApplyVolume(row);
}

// Changes the value of a row by its kind: options with a few choices wrap around, while opacity
// and volumes stop at 0 and 100.
void ChangeOption(int32_t row, int32_t step)
{
    CBattleMap& map = g_BattleMap;
    if (row < kMapOptionCount) {
        // mapOptionMax is the highest value, not the number of values, so a row with maximum 2
        // wraps over 3 choices: right from 2 gives 0.
        const int32_t count = CBattleMap::mapOptionMax(row) + 1;
        int32_t& value = map.mapOption(row);
        value = Wrap(value + step, count);
    } else if (row == kRowGridOpacity) {
        map.gridOpacity = Clamp(map.gridOpacity + kVolumeStep * step, 0, kVolumeMax);
    } else if (VolumeOf(row)) {
        ChangeVolume(row, step);
    }
}

void ConfigRowInput()
{
    CBattleMap& map = g_BattleMap;
    // Brings a row left out of range by earlier use back into the list before anything is moved.
    map.configRow = Wrap(map.configRow, kConfigRows);
    if (MoveRow(map.configRow, kConfigRows, g_InputTrigger))
        PlaySe(g_SeCursor2);
    // A fresh press has already moved the row above; this part only adds the repeats while the
    // direction is held.
    if (g_InputHold & (INPUT_DOWN | INPUT_UP)) {
        ++g_ConfigRepeatFrames;
        if (g_ConfigRepeatFrames >= kRepeatStart &&
            (g_ConfigRepeatFrames - kRepeatStart) % kRepeatEvery == 0 &&
            MoveRow(map.configRow, kConfigRows, g_InputHold))
            PlaySe(g_SeCursor2);
    }
    // The count restarts only when both directions are idle. Going from down to up without letting
    // go of both keeps the fast repeat running.
    if ((g_InputIdle & (INPUT_DOWN | INPUT_UP)) == (INPUT_DOWN | INPUT_UP))
        g_ConfigRepeatFrames = 0;
}

void DrawDigits(int32_t value, float y)
{
    // The clamp also ensures that only the characters 0 to 9 come out, with no minus sign, since
    // each one is used as an index of the digit cells.
    const std::string digits = std::to_string(Clamp(value, 0, kVolumeMax));
    float x = kDigitX;
    for (char c : digits) {
        DrawCell(kSlotGameConfig, SheetRects::At(SheetRects::kGameConfig, "digit", c - '0'), x, y, kAlphaMax,
                 kWindowPartDepth - 3.0f);
        // Digits run from the left edge, so numbers are left-aligned: 100 stands at x 677, 691 and
        // 705, and 5 at 677 alone.
        x += kDigitStep;
    }
}

// ---- Army situation ----

struct SituationSides {
    const char* name[3];
    const char* leader[3];
};

constexpr int32_t kSituationChapters = 21;
constexpr int32_t kGhostChapter = 12;
constexpr int32_t kGhostFlag = 33;
constexpr int32_t kThreeSideChapter = 3;
constexpr int32_t kFixedDefeatChapter = 8;

// Indexed by chapter number, so the order of the rows matters. Each row gives the names of up to
// three sides and then their leaders; an empty string marks a side with nothing to show.
const SituationSides kSituationSides[kSituationChapters] = {
    {{"グリッツ＆リア", "貴族風の一味？", ""}, {"グリッツ", "ヒョルノ", ""}},
    {{"カントリーセレモの団", "高貴な薔薇", ""}, {"グリッツ", "ヒョルノ", ""}},
    {{"カントリーセレモの団", "高貴な薔薇", ""}, {"グリッツ", "クリスチーネ", ""}},
    {{"カントリーセレモの団", "謎の魔物軍団", "黒翼族"}, {"グリッツ", "使い魔", ""}},
    {{"トラップ＆アロー", "鋼の狼傭兵団", ""}, {"グリッツ", "雷呀", ""}},
    {{"トラップ＆アロー", "使い魔軍団", ""}, {"グリッツ", "使い魔", ""}},
    {{"トラップ＆アロー", "使い魔軍団", ""}, {"グリッツ", "使い魔", ""}},
    {{"トラップ＆アロー", "兵士＆ならず者", ""}, {"グリッツ", "シールドナイト", ""}},
    {{"トラップ＆アロー", "使い魔軍団", ""}, {"グリッツ", "使い魔", ""}},
    {{"トラップ＆アロー", "麗しの魔法旅団", ""}, {"グリッツ", "ヴァシア", ""}},
    {{"トラップ＆アロー", "賞金稼ぎ", ""}, {"グリッツ", "ならず者", ""}},
    {{"トラップ＆アロー", "使い魔軍団", ""}, {"グリッツ", "使い魔", ""}},
    {{"トラップ＆アロー", "うかばれぬもの", ""}, {"グリッツ", "お化け！？", ""}},
    {{"トラップ＆アロー", "ウインドテイル", ""}, {"グリッツ", "雷光のセレス", ""}},
    {{"トラップ＆アロー", "偽姫の部下", ""}, {"グリッツ", "操られ魔導師", ""}},
    {{"トラップ＆アロー", "偽姫達の団", ""}, {"グリッツ", "偽姫フィルアリア", ""}},
    {{"トラップ＆アロー", "高貴な薔薇とガレッドル", ""}, {"グリッツ", "クリスチーネ", ""}},
    {{"グリッツ＆リア", "", ""}, {"グリッツ", "", ""}},
    {{"トラップ＆アロー", "偽姫達", ""}, {"グリッツ", "偽姫フィルアリア", ""}},
    {{"トラップ＆アロー", "グランガーディアン", ""}, {"グリッツ", "ラスイーグル", ""}},
    {{"トラップ＆アロー", "魔女のカーニバル", ""}, {"グリッツ", "魔女グリムショコラ", ""}},
};

const SituationSides* SidesOf(int32_t chapter)
{
    return chapter >= 0 && chapter < kSituationChapters ? &kSituationSides[chapter] : nullptr;
}

// Chapter 12's second side stays unnamed until the ghosts show (flag 33).
bool SideHidden(int32_t chapter, int32_t side)
{
    // Any flag value other than 1 hides the side, and this covers its leader as well as its name.
    return chapter == kGhostChapter && side == 1 && g_BattleMap.g_StageFlags[kGhostFlag] != 1;
}

// Common lookup for names and leaders. An unknown chapter, a side outside 0 to 2 or a hidden side
// gives an empty string and not null, so the result can be drawn without a test.
const char* SideText(int32_t chapter, int32_t side, bool leader)
{
    const SituationSides* sides = SidesOf(chapter);
    if (!sides || side < 0 || side > 2 || SideHidden(chapter, side))
        return "";
    return leader ? sides->leader[side] : sides->name[side];
}

constexpr float kSituationRowY = 162.0f;
constexpr float kSituationRowStep = 39.0f;
constexpr float kSideNameX = 136.0f;
constexpr float kSideNameY = 165.0f;
constexpr int32_t kLabelChapters = 20;

// Portrait, name, level and experience of the unit at index 0, shown only while the first side is
// selected.
void DrawSituationPlayer()
{
    CPlayerCharacter* unit = Player(0);
    if (!unit)
        return;
    unit->DrawPortrait(560.0f, 300.0f);
    Text(kFontWhite, unit->name, 167.0f, 430.0f);
    Number(kFontWhite, unit->level, 167.0f, 470.0f);
    Number(kFontWhite, unit->exp, 247.0f, 470.0f);
}

void DrawPlayTime()
{
    // A negative time counts as zero. Hours and minutes are shown: 3725 seconds give 3725 / 3600 =
    // 1 and 62 % 60 = 2.
    const int32_t seconds = std::max(0, g_SaveData.gamePlaySeconds);
    Number(kFontWhite, seconds / 3600, 662.0f, 118.0f);
    Number(kFontWhite, (seconds / 60) % 60, 697.0f, 118.0f);
}

}  // namespace

// ---- System menu ----

void UpdateSystemMenu()
{
    CBattleMap& map = g_BattleMap;
    // Read before the prompt test, so the help can be switched while the prompt is open too.
    if (g_InputTrigger & INPUT_BUTTON7)
        g_HelpWindow.enabled = g_HelpWindow.enabled ? 0 : 1;
    SetSystemMenuCursor();
    // The open prompt takes all further input of the frame; without the return the same press
    // would also move or choose a row behind it.
    if (map.systemMenuConfirmOpen) {
        SystemPromptInput();
        return;
    }
    map.systemMenuRow = Wrap(map.systemMenuRow, kSystemMenuRows);
    if (MoveRow(map.systemMenuRow, kSystemMenuRows, g_InputTrigger))
        PlaySe(g_SeCursor2);
    // Decide is ignored while stateFrames is 0 or 1, so a press from around the moment of opening
    // does not choose a row.
    if (map.stateFrames >= 2 && (g_InputTrigger & INPUT_BUTTON1)) {
        SystemRowDecide();
        return;
    }
    if (g_InputTrigger & INPUT_BUTTON2) {
        // Cancel puts the cursor back on the first row for the next opening; leaving through one
        // of the rows keeps it where it was.
        map.systemMenuRow = 0;
        BackToMap();
    }
}

void DrawSystemMenu()
{
    const CBattleMap& map = g_BattleMap;
    if (g_HelpWindow.enabled)
        DrawSystemMenuHelp();
    DrawCell(kSlotMapWindow, SheetRects::At(SheetRects::kMapWindow, "menu"), kSystemMenuX, kSystemMenuY);
    const float rowY = kSystemRowY + kSystemRowStep * static_cast<float>(Wrap(map.systemMenuRow, kSystemMenuRows));
    DrawCell(kSlotMapWindow, SheetRects::At(SheetRects::kMapWindow, "menu row"), kSystemRowX, rowY, kAlphaMax,
             kWindowPartDepth);
    if (map.systemMenuConfirmOpen)
        DrawPrompt(kSystemPrompt, map.systemMenuConfirmChoice);
}

// ---- Sub menu ----

void ResetSubMenu()
{
    CBattleMap& map = g_BattleMap;
    map.subMenuFrames = 0;
    map.subMenuRow = 0;
    map.tutorialPage = 0;
    map.subMenuMode = 0;
    std::fill(std::begin(map.tutorialAlpha), std::end(map.tutorialAlpha), 0);
}

void UpdateSubMenu()
{
    CBattleMap& map = g_BattleMap;
    ++map.subMenuFrames;
    // Row and page are brought into range before the mode's handler uses them.
    map.subMenuRow = Wrap(map.subMenuRow, kSubMenuRows);
    map.tutorialPage = Wrap(map.tutorialPage, kTutorialPages);
    if (map.subMenuMode == 1)
        SubMenuPages();
    else if (map.subMenuMode == 2)
        SubMenuTitlePrompt();
    else
        SubMenuRows();
}

void DrawSubMenu()
{
    CBattleMap& map = g_BattleMap;
    // The window fades in by 20 a frame and is full at frame 13 (260 cut to 255).
    const int32_t alpha = std::min(kAlphaMax, std::max(0, map.subMenuFrames) * 20);
    DrawCell(kSlotSubMenu, SheetRects::At(SheetRects::kSubMenu, "window"), kSubMenuX, kSubMenuY, alpha);
    const float rowY = kSubRowY + kSubRowStep * static_cast<float>(Wrap(map.subMenuRow, kSubMenuRows));
    DrawCell(kSlotSubMenu, SheetRects::At(SheetRects::kSubMenu, "row"), kSubRowX, rowY, alpha, kWindowPartDepth);
    if (map.subMenuMode == 1) {
        const int32_t page = Wrap(map.tutorialPage, kTutorialPages);
        for (int32_t i = 0; i < kTutorialPages; ++i) {
            int32_t& fade = map.tutorialAlpha[i];
            // Pages up to the current one gain 20 a call (-30 + 50) and later ones lose 30, so
            // turning back fades the later page out over the one beneath it.
            fade = Clamp(fade - 30 + (i <= page ? 50 : 0), 0, kAlphaMax);
            // Each page lies one depth step in front of the page before it, so the current page
            // covers the earlier ones, which stay opaque.
            DrawCell(kSlotFirstTutorial + i, SheetRects::At(SheetRects::kTutorialPage, "screen"), 0.0f, 0.0f, fade,
                     kTutorialDepth - static_cast<float>(i));
        }
    } else if (map.subMenuMode == 2) {
        DrawPrompt(kTitlePrompt, map.titlePromptChoice);
    }
}

// ---- Status window ----

void UpdateStatusWindow()
{
    CBattleMap& map = g_BattleMap;
    const int32_t step = (g_InputTrigger & INPUT_RIGHT) ? 1 : (g_InputTrigger & INPUT_LEFT) ? -1 : 0;
    // With no button pressed the step is 0 and the line only brings the page into range.
    map.statusPage = Wrap(map.statusPage + step, kStatusPageCount);
    FadeStatusPages();
    if (g_InputTrigger & INPUT_BUTTON2)
        BackToMap();
}

void DrawStatusWindow()
{
    const CBattleMap& map = g_BattleMap;
    DrawCell(kSlotButai, SheetRects::At(SheetRects::kMainButai, "frame"), 0.0f, 0.0f);
    for (int32_t i = 0; i < kStatusPageCount; ++i) {
        const SheetRects::Rect tab = SheetRects::At(SheetRects::kMainButai, "tab", i);
        // The cells are placed side by side by their width, each a little in front of the one
        // before, with the alpha set by FadeStatusPages.
        DrawCell(kSlotButai, tab, kStatusTabX + static_cast<float>(tab.w * i), kStatusTabY, map.statusPageAlpha[i],
                 kWindowPartDepth - static_cast<float>(i));
    }
    const StatusRow row = kStatusRows[Wrap(map.statusPage, kStatusPageCount)];
    float y = kStatusRowY;
    for (const CPlayerCharacter* unit : g_Field.players) {
        // Skipped units do not advance y, so the list has no gaps: the rows stand at 118, 154, 190
        // and so on.
        if (!unit || unit->mapPresence != PRESENCE_ON_MAP)
            continue;
        Text(kFontWhite, unit->name, kStatusNameX, y);
        // The row functions look the unit up again by id, so unitId has to match the unit's index
        // in g_Field.players.
        row(unit->unitId, y);
        y += kStatusRowStep;
    }
}

void DrawStatusRowUnit(int32_t id, float y)
{
    const CPlayerCharacter* unit = Player(id);
    if (!unit)
        return;
    Text(kFontWhite, unit->className, Column(0), y);
    Number(kFontWhite, unit->level, Column(2), y);
    Number(kFontWhite, unit->exp, Column(3), y);
    // Large enough for any pair of values: two 32-bit numbers take up to 11 characters each, plus
    // the slash and the ending zero, 24 in all.
    char hp[32];
    std::snprintf(hp, sizeof hp, "%d/%d", unit->hp, unit->maxHp);
    Text(kFontWhite, hp, Column(4), y);
    Number(kFontWhite, unit->effStats[STAT_MOVE], Column(5), y);
}

void DrawStatusRowStats(int32_t id, float y)
{
    const CPlayerCharacter* unit = Player(id);
    if (!unit)
        return;
    // The order on screen, set here so that it does not depend on the order of the stat constants.
    constexpr int32_t kOrder[] = {STAT_STR, STAT_MAG, STAT_SKILL, STAT_SPEED, STAT_LUCK, STAT_DEF, STAT_RES};
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kOrder)); ++i)
        Number(kFontWhite, unit->effStats[kOrder[i]], Column(i), y);
}

void DrawStatusRowWeapon(int32_t id, float y)
{
    const CPlayerCharacter* unit = Player(id);
    if (!unit)
        return;
    // A negative equippedItem means no weapon is held: the name is left out, but the four battle
    // values are still drawn.
    if (unit->equippedItem >= 0)
        Text(kFontWhite, unit->weaponName, Column(0), y);
    const int32_t values[] = {unit->attack, unit->hit, unit->critical, unit->avoid};
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(values)); ++i)
        Number(kFontWhite, values[i], Column(3 + i), y);
}

// Ailment and trap have separate columns, so a poisoned unit in a pit shows both. Any other value
// leaves its column blank.
void DrawStatusRowAilments(int32_t id, float y)
{
    const CPlayerCharacter* unit = Player(id);
    if (!unit)
        return;
    if (unit->ailment == STATUS_POISON)
        Text(kFontWhite, "どく", Column(0), y);
    else if (unit->ailment == STATUS_SLEEP)
        Text(kFontWhite, "すいみん", Column(0), y);
    if (unit->trapHold == TRAP_HOLD_LEGHOLD)
        Text(kFontWhite, "トラバサミ", Column(2), y);
    else if (unit->trapHold == TRAP_HOLD_PIT)
        Text(kFontWhite, "落とし穴", Column(2), y);
}

// ---- Options window ----

void UpdateConfigWindow()
{
    CBattleMap& map = g_BattleMap;
    if (g_InputTrigger & INPUT_BUTTON2) {
        // Message speed is handed to the talk managers on closing and not at each change, so this
        // must run on either way out.
        ApplyMessageSpeedToTalkManagers();
        PlaySe(g_SeFocusCancel);
        if (g_Scene == SCENE_PREPARATION)
            g_PrepScreen = PREP_TOP_MENU;
        else
            SetState(BMS_PLAYER_IDLE);
        return;
    }
    ConfigRowInput();
    const int32_t step = (g_InputTrigger & INPUT_RIGHT) ? 1 : (g_InputTrigger & INPUT_LEFT) ? -1 : 0;
    if (step != 0) {
        PlaySe(g_SeCursor3);
        ChangeOption(map.configRow, step);
    }
}

void DrawConfigWindow()
{
    const CBattleMap& map = g_BattleMap;
    DrawCell(kSlotGameConfig, SheetRects::At(SheetRects::kGameConfig, "options"), kConfigX, kConfigY);
    DrawCell(kSlotGameConfig, SheetRects::At(SheetRects::kGameConfig, "labels"), kConfigX + 10.0f,
             kConfigRowY, kAlphaMax, kWindowPartDepth);
    const float rowY = kConfigRowY + kConfigRowStep * static_cast<float>(Wrap(map.configRow, kConfigRows));
    DrawCell(kSlotGameConfig, SheetRects::At(SheetRects::kGameConfig, "row"), kConfigRowX, rowY, kAlphaMax,
             kWindowPartDepth - 1.0f);
    CBattleMap& options = g_BattleMap;
    // Draws a highlight over the current choice of each option row; the labels themselves are part
    // of the sheet's picture.
    for (int32_t row = 0; row < kMapOptionCount; ++row) {
        const int32_t max = CBattleMap::mapOptionMax(row);
        const int32_t value = Clamp(options.mapOption(row), 0, max);
        const float y = kConfigRowY + kConfigRowStep * static_cast<float>(row);
        // A maximum of 1 means two choices, which use wider cells: value 1 stands at 350 + 76 =
        // 426. Otherwise the three-choice layout is used, where value 2 stands at 290 + 2 * 99 =
        // 488.
        const bool two = max == 1;
        const float x = two ? kChoice2X + kChoice2Step * static_cast<float>(value)
                            : kChoice3X + kChoice3Step * static_cast<float>(value);
        DrawCell(kSlotGameConfig, SheetRects::At(SheetRects::kGameConfig, two ? "choice2" : "choice3"), x, y,
                 kAlphaMax, kWindowPartDepth - 2.0f);
    }
    // The order must match rows 9 to 12, since entry i is drawn on row kRowGridOpacity + i.
    const int32_t numbers[] = {map.gridOpacity, g_SaveData.bgmVolume, g_SaveData.seVolume, g_SaveData.voiceVolume};
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(numbers)); ++i)
        DrawDigits(numbers[i], kConfigRowY + kConfigRowStep * static_cast<float>(kRowGridOpacity + i));
}

// ---- Army situation ----

int32_t SituationRowMax(int32_t chapter) { return chapter == kThreeSideChapter ? 2 : 1; }
const char* SituationSideName(int32_t chapter, int32_t side) { return SideText(chapter, side, false); }
const char* SituationLeaderName(int32_t chapter, int32_t side) { return SideText(chapter, side, true); }

void UpdateArmySituation()
{
    CBattleMap& map = g_BattleMap;
    map.situationRowMax = SituationRowMax(g_Chapter);
    // The number of sides depends on the chapter, so a row kept from a three-side chapter is
    // wrapped into the present range first.
    map.situationRow = Wrap(map.situationRow, map.situationRowMax + 1);
    if (MoveRow(map.situationRow, map.situationRowMax + 1, g_InputTrigger))
        PlaySe(g_SeCursor2);
    if (g_InputTrigger & INPUT_BUTTON2)
        BackToMap();
}

void DrawSituationRowMark(int32_t row)
{
    // Only the choice of cell is clamped; the position still follows the row as given.
    const SheetRects::Rect mark = SheetRects::At(SheetRects::kJoukyou, "side", Clamp(row, 0, 2));
    DrawCell(kSlotJoukyou, mark, kSideNameX - 40.0f, kSituationRowY + kSituationRowStep * static_cast<float>(row),
             g_BattleMap.situationAlpha, kWindowPartDepth);
}

void DrawArmySituation()
{
    CBattleMap& map = g_BattleMap;
    // Fades the window in by 10 a call, from 0 to full in 26 calls. Nothing in this function
    // lowers the alpha again, so a new fade needs it set back to 0 beforehand.
    map.situationAlpha = std::min(kAlphaMax, std::max(0, map.situationAlpha) + 10);
    const int32_t chapter = g_Chapter;
    const int32_t rowMax = SituationRowMax(chapter);
    DrawCell(kSlotJoukyou, SheetRects::At(SheetRects::kJoukyou, "window"), 0.0f, 0.0f, map.situationAlpha);
    const int32_t row = Clamp(map.situationRow, 0, rowMax);
    // One step behind the side marks and in front of the window, so the highlight does not cover
    // the marks.
    DrawCell(kSlotJoukyou, SheetRects::At(SheetRects::kJoukyou, "row"), 100.0f,
             kSituationRowY + kSituationRowStep * static_cast<float>(row), map.situationAlpha,
             kWindowPartDepth + 1.0f);
    Text(kFontWhite, VictoryCondition(chapter), 240.0f, 74.0f);
    // Chapter 8 shows a fixed defeat text in place of the one DefeatCondition would give.
    Text(kFontWhite, chapter == kFixedDefeatChapter ? "拠点への敵侵入　　ディハルトの敗北" : DefeatCondition(chapter),
         500.0f, 74.0f);
    // Title plates are drawn for chapters 0 to 19 only; chapter 20 has side names in the table but
    // gets no plate.
    if (chapter >= 0 && chapter < kLabelChapters)
        DrawCell(kSlotChapterLabels, SheetRects::At(SheetRects::kHenseiChapterTitle, "plate", chapter), 40.0f, 20.0f,
                 map.situationAlpha);
    for (int32_t side = 0; side <= rowMax; ++side) {
        DrawSituationRowMark(side);
        Text(kFontWhite, SituationSideName(chapter, side), kSideNameX,
             kSideNameY + kSituationRowStep * static_cast<float>(side));
    }
    // The leader shown follows the selected row, while the names of all sides are listed above.
    Text(kFontWhite, SituationLeaderName(chapter, row), 167.0f, 390.0f);
    if (row == 0)
        DrawSituationPlayer();
    Number(kFontWhite, g_TurnCount, 330.0f, 117.0f);
    Number(kFontWhite, map.money, 480.0f, 117.0f);
    DrawPlayTime();
    DrawMinimap();
}
