// The save menu. The save-menu work completes it.
#include "game/save/SaveData.h"

void CSaveData::UpdateSaveMenu() {}

void CSaveData::DrawSaveMenu() {}
