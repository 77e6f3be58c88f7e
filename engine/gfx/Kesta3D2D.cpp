// The device module's 2D settings: passed on to the four 2D managers.
#include "engine/gfx/CLine2D.h"
#include "engine/gfx/CPoint2D.h"
#include "engine/gfx/CPrimitive2D.h"
#include "engine/gfx/CSprite2D.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaLine2D.h"
#include "engine/gfx/KestaPoint2D.h"
#include "engine/gfx/KestaPrimitive2D.h"
#include "engine/gfx/KestaSprite.h"

namespace Kesta3D {
namespace {

// `call` on each 2D manager that exists: sprites, triangle lists, lines, points.
template <class Call>
void ForEach2DManager(Call call)
{
    CPrimitive2DBaseMgr* managers[] = {KestaSprite::GetManager(), KestaPrimitive2D::GetManager(),
                                       KestaLine2D::GetManager(), KestaPoint2D::GetManager()};
    for (CPrimitive2DBaseMgr* manager : managers)
        if (manager)
            call(*manager);
}

}  // namespace

void Set2DPerspective(bool on, float centerX, float centerY, float strength)
{
    ForEach2DManager([&](CPrimitive2DBaseMgr& m) { m.SetPerspectiveAll(on, centerX, centerY, strength); });
}

void Set2DZoom(bool on, float centerX, float centerY, float scale)
{
    ForEach2DManager([&](CPrimitive2DBaseMgr& m) { m.SetZoomAll(on, centerX, centerY, scale); });
}

}  // namespace Kesta3D
