// The player start cells of the current stage, filled by the stage setup and
// used by the deployment and the preparation map (their count is
// g_DeploySlotCount of the battle map), and the preparation map view that
// shows them.
#pragma once

#include <cstdint>

constexpr int kDeploySlotMax = 15;

extern int32_t g_DeploySlotX[kDeploySlotMax];  // -1 beyond the stage's cells
extern int32_t g_DeploySlotY[kDeploySlotMax];
extern uint8_t g_DeploySlotFixed[kDeploySlotMax];  // a unit already stands on cell i

// g_DeploySlotCount held to 0..15: a restored count never reads past the
// tables.
int32_t DeploySlotsInUse();
// The first start cell, in table order, on the layers and with no unit on
// it; -1 when none is free.
int32_t FirstFreeDeploySlot();
// The map view's picture over the map: the map cursor, a marker on each
// start cell, the picked cell's frame, and the status page of the unit under
// the cursor while g_PrepShowUnitStatus is set.
void DrawDeployMapView();
