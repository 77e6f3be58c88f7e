// The chapter title card (scene 5): the full-screen picture with the
// chapter's title plate, faded in over the jingle the chapter flow started,
// until the player presses decide (after the first 30 frames) or 451 frames
// have passed; then a white wipe covers it and, 61 frames later, the card
// sets g_ChapterStepDone and stops the jingle.
#pragma once

#include "engine/gfx/KestaRect.h"

#include <cstdint>

struct ChapterTitleCardState {
    uint8_t closing = 0;    // 1 once the closing wipe has started
    int32_t frames = 0;     // frames since the card (or its closing) began
    int32_t fadeAlpha = 0;  // 0-255, of the picture and the plate
};

extern ChapterTitleCardState g_ChapterTitleCard;

// The image slots the card draws with.
constexpr int32_t kChapterCardSlot = 8;
constexpr int32_t kChapterPlateSlot = 9;
constexpr int32_t kChapterBarSlot = 59;

// Clears the card's state (StartChapterTitle does; also the tests' reset).
void ResetChapterTitleCard();

// One frame of the card: its timing, then DrawChapterTitleCard.
void UpdateChapterTitleCard();
// Begins the queues of slots 8, 9, 59 and 86, queues the card and the wipe,
// then RenderChapterTitleCard.
void DrawChapterTitleCard();
// Ends the four queues and, when the scene begins, renders them in that
// order with alpha blending; the scene level is ended either way.
void RenderChapterTitleCard();

// The source rectangle of a chapter's plate on slot 9; false (no plate)
// outside chapters 0 to 20.
bool ChapterPlateSource(int32_t chapter, KestaRect* source);
