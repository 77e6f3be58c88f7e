#include "game/camp/Ending.h"

void UpdateEnding() {}
