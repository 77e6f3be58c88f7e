// The preparation screen between battles. Only what other subsystems read is
// here yet; the preparation-screen work completes it.
#pragma once

#include <cstdint>

enum PrepScreenId {
    PREP_TOP_MENU = -1,
    PREP_ORGANISE = 0,
    PREP_MAP = 1,
    PREP_ITEMS = 2,
    PREP_BONDS = 3,
    PREP_OPTIONS = 4,
    PREP_SAVE = 5,
};

// The current sub-screen (PrepScreenId).
extern int32_t g_PrepScreen;
// The top-menu entry under the cursor, 0 to 6.
extern int32_t g_PrepTopCursor;

// Resets the screen (top menu, cursors), sets g_TurnCount to 1 and starts
// its music (the serious track in chapters 4, 9, 13, 16, 19 and 20).
void InitPreparationScreen();
// One frame of the preparation screen (scene 3), drawing included. Until the
// preparation-screen work, a least form that draws nothing: decide starts
// the battle (g_ChapterStepDone := 1), as the sortie entry will.
void UpdatePreparation();
// Ends a talk opened from the preparation screen: back to scene 3 at chapter
// step 4.
void ReturnToPreparationAfterTalk();
