#include "game/battle/Victory.h"

// The victory flow comes with the battle-map work; the seize command already
// calls it.
void StageClear() {}
