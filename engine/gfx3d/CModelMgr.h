// The manager of the loaded models: it passes device loss and reset on to
// every model it holds.
#pragma once

#include "engine/core/CDeviceObjectMgr.h"

class CModelMgr : public CDeviceObjectMgr {
public:
    using CDeviceObjectMgr::CDeviceObjectMgr;
};
