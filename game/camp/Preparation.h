// The preparation screen (scene 3) between a chapter's opening talk and its
// battle: the top menu with its seven entries, the timed tutorial picture,
// the sub-screens chosen by g_PrepScreen, the sortie, the way back from a
// bond talk and the quick return to the title. It also holds the player key
// names the talk scripts use.
#pragma once

#include "game/shell/SpriteQueue.h"

#include <cstdint>

// Values of g_PrepScreen; no other value is ever stored.
enum PrepScreenId {
    PREP_TOP_MENU = -1,
    PREP_ORGANISE = 0,
    PREP_MAP = 1,
    PREP_ITEMS = 2,
    PREP_BONDS = 3,
    PREP_CONFIG = 4,
    PREP_SAVE = 5,
    PREP_TUTORIAL = 8,
};

constexpr int32_t kPrepTopEntryCount = 7;
constexpr int32_t kPrepTopSortieEntry = 6;
// g_PrepFrame wraps to 0 here.
constexpr int32_t kPrepFrameWrap = 1000000;
// Frames the tutorial picture ignores decide, and frames from its closing
// to the top menu.
constexpr int32_t kPrepTutorialMinFrames = 60;
constexpr int32_t kPrepTutorialCloseFrames = 30;
// The DirectInput code of F12: back to the title from any sub-screen.
constexpr int kPrepTitleKey = 0x58;

extern int32_t g_PrepScreen;        // the current sub-screen (PrepScreenId)
extern int32_t g_PrepTopCursor;     // the top-menu entry under the cursor, 0 to 6
extern int32_t g_PrepFrame;         // frames since opening or since the tutorial closed
extern int32_t g_PrepTutorialAlpha; // 0 to 255
extern uint8_t g_PrepTutorialClosed;
extern int32_t g_PrepTopKeyRepeat;  // frames up or down has been held in the top menu
extern int32_t g_PrepSavedBgm;      // music to restore after a bond talk (a BgmId)
// 1 while the map view shows the status page of the unit under the cursor;
// kept between visits.
extern uint8_t g_PrepShowUnitStatus;
// The unit and partner chosen in the sub-screens (player indexes) and their
// list cursors.
extern int32_t g_PrepUnit;
extern int32_t g_PrepUnitCursor;
extern int32_t g_PrepPartner;
extern int32_t g_PrepPartnerCursor;

// Opens the screen: the sub-screens' cursors reset, g_TurnCount := 1, the
// preparation music (the serious track in chapters 4, 9, 13, 16, 19 and 20)
// through the music list, the uncovering wipe (from white after a white
// cover), and the tutorial picture first in chapter 4.
void InitPreparationScreen();
// One frame of the screen (scene 3), drawing included.
void UpdatePreparation();
// Ends a bond talk opened from the screen: scene 3 at chapter step 4, the
// bond menu on its partner list, uncovering from black, the music of the
// moment the talk was chosen.
void ReturnToPreparationAfterTalk();

// The top menu's input (g_PrepScreen -1).
void UpdatePreparationTopMenu();
// Starts the battle: the map cursor onto a deployed unit when unit 0 is not
// deployed, then g_ChapterStepDone := 1. Refused with the cancel sound while
// no player unit is deployed. True when the battle starts.
bool StartSortie();

// The frame's drawing: the map, the sub-screen, the help line and the wipe.
void DrawPreparation();
void DrawPreparationTopMenu();
void DrawPreparationTutorial();
// Open and close-and-render the screen's requests (render order below).
void BeginPreparationSprites();
void EndPreparationSprites();
// The screen's render order: one layer per step, the first setting alpha
// blending; the fonts 0 to 4 share one step and the wipe comes last.
const QueueGroup& PreparationQueues();

// The key name under which the talk scripts name player unit `index`
// ("grits" for 0 ...); null for any other index.
const char* GetPlayerKeyName(int32_t index);

// Every global of the screen as at program start; for tests.
void ResetPreparation();
