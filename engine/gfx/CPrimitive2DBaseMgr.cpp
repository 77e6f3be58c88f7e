/*
 * Applies one effect setting to the drawers in the manager's list by walking it once per call.
 */
#include "engine/gfx/CPrimitive2DBaseMgr.h"

#include "engine/gfx/CPrimitive2DBase.h"

// The cast is unchecked, so listed objects must derive from CPrimitive2DBase. `call` must not
// remove its object, whose successor is read afterwards.
template <class Call>
void CPrimitive2DBaseMgr::ForEach(Call call)
{
    for (CBaseObject* object = GetTop(); object; object = GetNext(object))
        call(*static_cast<CPrimitive2DBase*>(object));
}

void CPrimitive2DBaseMgr::SetClipRectAll(const plat::Rect* rect)
{
    ForEach([&](CPrimitive2DBase& p) { p.SetClipRect(rect); });
}

void CPrimitive2DBaseMgr::SetZoomAll(bool on, float centerX, float centerY, float scale)
{
    ForEach([&](CPrimitive2DBase& p) { p.SetZoom(on, centerX, centerY, scale); });
}

void CPrimitive2DBaseMgr::SetPerspectiveAll(bool on, float centerX, float centerY, float strength)
{
    ForEach([&](CPrimitive2DBase& p) { p.SetPerspective(on, centerX, centerY, strength); });
}
