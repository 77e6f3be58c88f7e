#include "game/shell/ChapterTitleCard.h"

void UpdateChapterTitleCard() {}
