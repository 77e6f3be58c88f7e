#include "game/camp/StorySoFar.h"

void LoadStorySoFar() {}

void UpdateStorySoFar() {}
