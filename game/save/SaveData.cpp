#include "game/save/SaveData.h"

CSaveData g_SaveData;
