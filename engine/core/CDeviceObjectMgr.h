// A manager whose objects hold device resources: it passes device loss and
// reset on to each of them.
#pragma once

#include "engine/core/CBaseMgr.h"

class CDeviceObjectMgr : public CBaseMgr {
public:
    using CBaseMgr::CBaseMgr;
    ~CDeviceObjectMgr() override = default;

    // Every object from head to tail; the list holds CDeviceObjects only.
    void OnLostDevice() override;
    void OnResetDevice() override;
};
