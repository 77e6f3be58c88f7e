/*
 * Passes device events along the list, reading the next link after each call, so a handler must
 * not destroy its own object.
 */
#include "engine/core/CDeviceObjectMgr.h"

#include "engine/core/CDeviceObject.h"

void CDeviceObjectMgr::OnLostDevice()
{
    for (CBaseObject* object = GetTop(); object; object = GetNext(object))
        static_cast<CDeviceObject*>(object)->OnLostDevice();
}

void CDeviceObjectMgr::OnResetDevice()
{
    for (CBaseObject* object = GetTop(); object; object = GetNext(object))
        static_cast<CDeviceObject*>(object)->OnResetDevice();
}
