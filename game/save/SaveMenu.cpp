// The save menus. The save-menu work completes them; the title's load and
// resume menus are here in their least form, keeping the contract with the
// title (busy, the covering wipe, the title's state frames).
#include "engine/sound/KestaSound.h"
#include "game/camp/Preparation.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"

namespace {

constexpr int kNormalDifficulty = 1;

// Cancel: back to the title menu. True when it was pressed.
bool CancelToTitleMenu()
{
    if (!(g_InputTrigger & INPUT_BUTTON2))
        return false;
    KestaSound::Play(g_SeFocusCancel, 0);
    g_TitleState = TITLE_MENU;
    g_TitleStateFrames = 0;
    return true;
}

// The save after the ending: leaving it returns to the title with the
// story reset. Saving into a slot comes with the save-menu work; until then
// only cancel leaves.
void UpdateClearSaveMenu()
{
    if (!(g_InputTrigger & INPUT_BUTTON2))
        return;
    cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
    ResetTitle();
    g_Scene = SCENE_TITLE;
    g_Chapter = 0;
    g_ChapterStep = 0;
    g_ChapterStepDone = 0;
    g_StoryFlowActive = 0;
}

}  // namespace

void CSaveData::UpdateSaveMenu()
{
    if (menuMode == SAVEMENU_CLEAR_SAVE) {
        UpdateClearSaveMenu();
        return;
    }
    // The preparation screen's save: cancel returns to its top menu.
    if (menuMode == SAVEMENU_SAVE_PREP && !confirmOpen && (g_InputTrigger & INPUT_BUTTON2)) {
        KestaSound::Play(g_SeFocusCancel, 0);
        g_PrepScreen = PREP_TOP_MENU;
        return;
    }
    // The story's save prompt: leaving it by cancel ends the chapter's step.
    if (menuMode != SAVEMENU_SAVE || confirmOpen || !(g_InputTrigger & INPUT_BUTTON2))
        return;
    KestaSound::Play(g_SeFocusCancel, 0);
    g_ChapterStepDone = 1;
}

void CSaveData::DrawSaveMenu() {}

void CSaveData::UpdateLoadMenu()
{
    // A confirmed load waits for the title to read the slot.
    if (busy || CancelToTitleMenu() || !(g_InputTrigger & INPUT_BUTTON1))
        return;
    cursor = 0;
    page = 0;
    slot = 0;
    difficulty = kNormalDifficulty;
    busy = 1;
    cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
    g_TitleStateFrames = 0;
}

void CSaveData::UpdateResumeMenu()
{
    if (!busy)
        CancelToTitleMenu();
}

void CSaveData::DrawLoadMenu() {}
