#include "game/camp/DeploySlots.h"

// The first fourteen entries start empty (-1); the fifteenth is first written
// by a stage that has fifteen start cells.
int32_t g_DeploySlotX[kDeploySlotMax] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
int32_t g_DeploySlotY[kDeploySlotMax] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
uint8_t g_DeploySlotFixed[kDeploySlotMax] = {};
