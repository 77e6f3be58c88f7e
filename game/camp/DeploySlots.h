// The player start cells of the current stage, filled by the stage setup and
// used by the deployment and the preparation map (their count is
// g_DeploySlotCount of the battle map).
#pragma once

#include <cstdint>

constexpr int kDeploySlotMax = 15;

extern int32_t g_DeploySlotX[kDeploySlotMax];  // -1 beyond the stage's cells
extern int32_t g_DeploySlotY[kDeploySlotMax];
extern uint8_t g_DeploySlotFixed[kDeploySlotMax];  // a unit already stands on cell i
