// A device object that writes what reaches it ("lost NAME", "reset NAME",
// "deleted NAME") into a list of events: tests put one into a manager to see
// the order of device-reset broadcasts and of releases.
#pragma once

#include "engine/core/CDeviceObject.h"

#include <string>
#include <utility>
#include <vector>

class ResetProbe final : public CDeviceObject {
public:
    ResetProbe(CBaseMgr* manager, std::vector<std::string>* events, std::string name)
        : CDeviceObject(manager), m_events(events), m_name(std::move(name))
    {
    }
    ~ResetProbe() override { m_events->push_back("deleted " + m_name); }
    void OnLostDevice() override { m_events->push_back("lost " + m_name); }
    void OnResetDevice() override { m_events->push_back("reset " + m_name); }

private:
    std::vector<std::string>* m_events;
    std::string m_name;
};
