#include "game/camp/StorySoFar.h"

void UpdateStorySoFar() {}
