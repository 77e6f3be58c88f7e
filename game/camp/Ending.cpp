#include "game/camp/Ending.h"

void StartEnding() {}

void UpdateEnding() {}
