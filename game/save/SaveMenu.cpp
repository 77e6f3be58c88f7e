// The save and load menus' updates: one slot grid of sixty slots on five
// pages drives the story's save menu, the preparation screen's save, the
// save after the ending, and the title's load (with delete and copy) and
// resume menus.
#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleMap.h"
#include "game/camp/Preparation.h"
#include "game/save/SaveData.h"
#include "game/save/SaveMenuLayout.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"

using savemenu::IsBox;
using savemenu::kCopyButton;
using savemenu::kDeleteButton;
using savemenu::WrapPage;

namespace {

constexpr int kNormalDifficulty = 1;
// Saves made after the ending record a later chapter; they show but do not load.
constexpr int kLastLoadableChapter = 20;
constexpr int kYes = 0;
constexpr int kNo = 1;

void PlaySound(int32_t handle) { KestaSound::Play(handle, 0); }

// ---- Mode transitions ----

enum class MenuEvent { Cancel, DeleteButton, CopyButton, SourceChosen };

// Leaving the load menu by cancel goes back to the title's main menu.
constexpr int kToTitleMenu = -1;

struct ModeTransition {
    int from;
    MenuEvent event;
    int to;
};

constexpr ModeTransition kModeTransitions[] = {
    {SAVEMENU_LOAD, MenuEvent::DeleteButton, SAVEMENU_DELETE},
    {SAVEMENU_LOAD, MenuEvent::CopyButton, SAVEMENU_COPY_SOURCE},
    {SAVEMENU_COPY_SOURCE, MenuEvent::SourceChosen, SAVEMENU_COPY_TARGET},
    {SAVEMENU_LOAD, MenuEvent::Cancel, kToTitleMenu},
    {SAVEMENU_DELETE, MenuEvent::Cancel, SAVEMENU_LOAD},
    {SAVEMENU_COPY_SOURCE, MenuEvent::Cancel, SAVEMENU_LOAD},
    {SAVEMENU_COPY_TARGET, MenuEvent::Cancel, SAVEMENU_COPY_SOURCE},
};

// Applies the event's transition from the current mode, if it has one.
void Transit(CSaveData& d, MenuEvent event)
{
    for (const ModeTransition& t : kModeTransitions) {
        if (t.from != d.menuMode || t.event != event)
            continue;
        if (t.to == kToTitleMenu) {
            g_TitleState = TITLE_MENU;
            g_TitleStateFrames = 0;
        } else {
            d.menuMode = t.to;
        }
        return;
    }
}

// ---- The grid ----

bool IsSavingMode(int mode)
{
    return mode == SAVEMENU_SAVE || mode == SAVEMENU_SAVE_PREP || mode == SAVEMENU_CLEAR_SAVE;
}

// A page or cursor that came from a damaged global save or other code is
// brought into the grid before anything uses it.
void KeepInGrid(CSaveData& d)
{
    d.page = WrapPage(d.page, d.lastPage);
    if (d.cursor < 0 || d.cursor > kCopyButton)
        d.cursor = 0;
}

// The slot of the box under the cursor; only for a box.
int CursorSlot(const CSaveData& d) { return d.cursor + kSaveSlotsPerPage * d.page; }

void TurnPage(CSaveData& d, int step)
{
    d.page = WrapPage(d.page + step, d.lastPage);
    PlaySound(g_SePage);
}

// One arrow on a box: down and up stay in the column (the load menu's down
// from the bottom reaches the delete button, its up stops at the top), right
// and left cross into the next or previous page at the grid's edges.
void MoveOnBoxes(CSaveData& d, uint16_t arrow)
{
    const bool loadMenu = d.menuMode == SAVEMENU_LOAD;
    int& c = d.cursor;
    switch (arrow) {
    case INPUT_DOWN:
        ++c;
        if (c % savemenu::kBoxesPerColumn == 0)
            c = loadMenu ? kDeleteButton : c - savemenu::kBoxesPerColumn;
        break;
    case INPUT_UP:
        --c;
        if ((c + 1) % savemenu::kBoxesPerColumn == 0)
            c += loadMenu ? 1 : savemenu::kBoxesPerColumn;
        break;
    case INPUT_RIGHT:
        c += savemenu::kBoxesPerColumn;
        if (c >= savemenu::kBoxCount) {
            c -= savemenu::kBoxesPerColumn;
            TurnPage(d, 1);
        }
        break;
    case INPUT_LEFT:
        c -= savemenu::kBoxesPerColumn;
        if (c < 0) {
            c += savemenu::kBoxesPerColumn;
            TurnPage(d, -1);
        }
        break;
    default:
        break;
    }
}

// One arrow on a button: up to the bottom box of the first or second
// column, right and left from one button to the other. True when it moved.
bool MoveOnButtons(int& cursor, uint16_t arrow)
{
    switch (arrow) {
    case INPUT_UP:
        cursor = cursor == kDeleteButton ? savemenu::kBoxesPerColumn - 1 : 2 * savemenu::kBoxesPerColumn - 1;
        return true;
    case INPUT_RIGHT:
    case INPUT_LEFT:
        cursor = cursor == kDeleteButton ? kCopyButton : kDeleteButton;
        return true;
    default:
        return false;
    }
}

// ---- Shared steps of the menus ----

// The covering wipe of a confirmed load; the title loads once its state
// frames reach 60.
void StartCoveredLoad(CSaveData& d, int s)
{
    d.slot = s;
    PlaySound(g_SeTitleFocusdecide);
    cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
    g_TitleStateFrames = 0;
    d.busy = 1;
}

// Right or left toggles a yes/no answer.
void ToggleAnswer(int& answer)
{
    if (Pressed(INPUT_RIGHT | INPUT_LEFT))
        answer = answer == kYes ? kNo : kYes;
}

// The load menu's open confirmation: decide with yes runs the action, and
// either answer closes it.
template <class Action>
void AnswerConfirmation(CSaveData& d, bool decide, Action yes)
{
    ToggleAnswer(d.confirmChoice);
    if (!decide)
        return;
    if (d.confirmChoice == kYes)
        yes();
    d.confirmOpen = 0;
}

bool SlotHasFile(const CSaveData& d, int s) { return d.slotDifficulty[s] >= 1; }

// Mode 2: a box starts its load, an empty one a new game of normal
// difficulty; a save made after the ending does not react.
void DecideLoad(CSaveData& d)
{
    const int s = CursorSlot(d);
    if (SlotHasFile(d, s) && d.slotChapter[s] > kLastLoadableChapter)
        return;
    d.difficulty = d.slotDifficulty[s] == 0 ? kNormalDifficulty : d.slotDifficulty[s];
    StartCoveredLoad(d, s);
}

void CopyAndShow(CSaveData& d)
{
    d.CopySlotFile();
    d.ReadSlotHeader();
}

void DeleteAndShow(CSaveData& d)
{
    d.DeleteSlotFile();
    d.ReadSlotHeader();
}

// Mode 7: a box with a file becomes the copy source. True when chosen.
bool ChooseCopySource(CSaveData& d)
{
    const int s = CursorSlot(d);
    if (!SlotHasFile(d, s))
        return false;
    const savemenu::GridPoint box = savemenu::BoxPosition(d.cursor);
    d.copySourcePage = d.page;
    d.copySource = s;
    d.copySourceBox[0] = box.x;
    d.copySourceBox[1] = box.y;
    Transit(d, MenuEvent::SourceChosen);
    return true;
}

// The return to the title after the save that follows the ending.
void ReturnToTitleAfterEnding()
{
    cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
    g_BattleMap.ResetBattleMap();
    ResetTitle();
    g_Scene = SCENE_TITLE;
    g_ChapterStep = 0;
    g_Chapter = 0;
    g_ChapterStepDone = 0;
    g_StoryFlowActive = 0;
}

// Decide on a box of the save menu: the file is written and its summary
// read. After the ending the game returns to the title once it is written;
// a failed write keeps the menu open, so the clear save can go elsewhere.
void DecideSave(CSaveData& d)
{
    if (d.menuMode == SAVEMENU_SAVE_PREP)
        g_PrepScreen = PREP_TOP_MENU;
    const bool written = d.WriteSlot();
    d.ReadSlotSummary(d.slot);
    if (written && d.menuMode == SAVEMENU_CLEAR_SAVE)
        ReturnToTitleAfterEnding();
}

}  // namespace

void CSaveData::MoveSlotCursor()
{
    KeepInGrid(*this);
    if (IsSavingMode(menuMode) && IsBox(cursor))
        slot = CursorSlot(*this);
    if (busy)
        return;
    const int start = cursor;
    bool buttonMoved = false;
    for (uint16_t arrow : {INPUT_DOWN, INPUT_UP, INPUT_RIGHT, INPUT_LEFT}) {
        if (!Pressed(arrow))
            continue;
        if (IsBox(cursor))
            MoveOnBoxes(*this, arrow);
        else
            buttonMoved |= MoveOnButtons(cursor, arrow);
    }
    if (buttonMoved || cursor != start)
        PlaySound(g_SeTitleFocus);
    if (Pressed(INPUT_BUTTON5) && IsBox(cursor))
        TurnPage(*this, 1);
}

void CSaveData::UpdateLoadMenu()
{
    if (confirmOpen)
        KeepInGrid(*this);
    else
        MoveSlotCursor();
    const bool decide = !busy && Pressed(INPUT_BUTTON1);
    const bool onBox = IsBox(cursor);
    switch (menuMode) {
    case SAVEMENU_LOAD:
        if (decide && onBox)
            DecideLoad(*this);
        break;
    case SAVEMENU_DELETE:
        if (confirmOpen)
            AnswerConfirmation(*this, decide, [this] { DeleteAndShow(*this); });
        else if (decide && onBox && SlotHasFile(*this, CursorSlot(*this)))
            confirmOpen = 1;
        break;
    case SAVEMENU_COPY_SOURCE:
        if (decide && onBox && ChooseCopySource(*this))
            return;
        break;
    case SAVEMENU_COPY_TARGET:
        if (confirmOpen)
            AnswerConfirmation(*this, decide, [this] { CopyAndShow(*this); });
        else if (decide && onBox && SlotHasFile(*this, CursorSlot(*this)))
            confirmOpen = 1;
        else if (decide && onBox)
            CopyAndShow(*this);
        break;
    default:
        break;
    }
    if (!busy && Pressed(INPUT_BUTTON2)) {
        PlaySound(g_SeFocusCancel);
        if (confirmOpen)
            confirmOpen = 0;
        else
            Transit(*this, MenuEvent::Cancel);
        return;
    }
    if (decide && menuMode == SAVEMENU_LOAD && !IsBox(cursor)) {
        Transit(*this, cursor == kDeleteButton ? MenuEvent::DeleteButton : MenuEvent::CopyButton);
        cursor = 0;
    }
}

void CSaveData::UpdateResumeMenu()
{
    if (!promptOpen) {
        MoveSlotCursor();
        if (busy)
            return;
        if (Pressed(INPUT_BUTTON1) && IsBox(cursor)) {
            promptOpen = 1;
            promptChoice = kNo;
        }
        if (Pressed(INPUT_BUTTON2)) {
            PlaySound(g_SeFocusCancel);
            g_TitleState = TITLE_MENU;
            g_TitleStateFrames = 0;
        }
        return;
    }
    KeepInGrid(*this);
    if (busy)
        return;
    ToggleAnswer(promptChoice);
    if (Pressed(INPUT_BUTTON1) && IsBox(cursor)) {
        const int s = CursorSlot(*this);
        if (promptChoice == kNo)
            promptOpen = 0;
        else if (promptChoice == kYes && suspendDifficulty[s] >= 1)
            StartCoveredLoad(*this, s);
    }
    if (Pressed(INPUT_BUTTON2)) {
        PlaySound(g_SeFocusCancel);
        promptOpen = 0;
    }
}

void CSaveData::UpdateSaveMenu()
{
    // Only a cursor that stood on a box before this frame's move names the
    // slot the decide writes.
    KeepInGrid(*this);
    const bool slotFormed = IsSavingMode(menuMode) && IsBox(cursor);
    MoveSlotCursor();
    if (!busy && Pressed(INPUT_BUTTON1) && IsBox(cursor) && slotFormed)
        DecideSave(*this);
    if (!Pressed(INPUT_BUTTON2))
        return;
    if (menuMode == SAVEMENU_CLEAR_SAVE)
        ReturnToTitleAfterEnding();
    if (busy)
        return;
    PlaySound(g_SeFocusCancel);
    if (g_Scene == SCENE_PREPARATION)
        g_PrepScreen = PREP_TOP_MENU;
    else if (menuMode == SAVEMENU_SAVE)
        g_ChapterStepDone = 1;
}
