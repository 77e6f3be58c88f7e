// The chapter title card (scene 5). The chapter-flow work completes it.
#pragma once

// One frame of the card, drawing included.
void UpdateChapterTitleCard();
