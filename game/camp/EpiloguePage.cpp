#include "game/camp/EpiloguePage.h"

void DrawEpiloguePage() {}
