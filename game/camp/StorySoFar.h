// The story-so-far screen (scene 4): the chapter's picture, seven lines of
// synopsis and a spoken narration, closed by decide under a white wipe. The
// narration lives in g_VoiceNarration (game/shell/SharedResources.h).
#pragma once

#include "game/shell/SheetRects.h"

#include <cstdint>

extern int32_t g_StoryFrame;    // frames since the screen was prepared, or since decide
extern uint8_t g_StoryDecided;  // 1 once decide has been pressed
extern int32_t g_StoryAlpha;    // 0-255: fade-in of the picture and the text

// Image slot of the chapter's picture and the font of the synopsis.
constexpr int32_t kStoryPictureSlot = 7;
constexpr int32_t kStoryFont = 5;

// The screen's frame and bars over the title backdrop, which the ending
// shows again: the frame's slot, the bars' cells and the backdrop's depth.
constexpr int32_t kStoryBackSlot = 5;
constexpr SheetRects::Rect kTopBar = SheetRects::At(SheetRects::kJougeBar, "top");
constexpr SheetRects::Rect kBottomBar = SheetRects::At(SheetRects::kJougeBar, "bottom");
constexpr float kBackdropDepth = 32867;

// The synopsis: seven lines for each of the chapters 0 to 20.
constexpr int32_t kSynopsisChapterCount = 21;
constexpr int32_t kSynopsisLineCount = 7;
// Line `line` of `chapter`'s synopsis (Shift-JIS, maybe empty); null for a
// chapter or line outside the table.
const char* SynopsisLine(int32_t chapter, int32_t line);

// Prepares the screen for g_Chapter (0 to 20; above it nothing is loaded):
// the picture into slot 7, the narration, the music of a new game, the
// counters and the uncovering white wipe. It does not change g_Scene.
void LoadStorySoFar();
// One frame of the screen, drawing included. Sets g_ChapterStepDone (and
// stops the narration) from 61 frames after decide on.
void UpdateStorySoFar();
// The screen's drawing, between its request lists' begin and end.
void DrawStorySoFar();
void BeginStorySoFarSprites();
void EndStorySoFarSprites();

// The narrations' volume: CSaveData::voiceVolume kept within 0-100 (a
// damaged global save may hold any value).
float NarrationVolume();

// The counters back to their start values; for tests between boots.
void ResetStorySoFar();
