// The 3D drawers' handle modules: points, lines, triangle lists and sprites.
#include "engine/gfx3d/CLine3D.h"
#include "engine/gfx3d/CPoint3D.h"
#include "engine/gfx3d/CPrimitive3D.h"
#include "engine/gfx3d/CSprite3D.h"
#include "engine/gfx3d/KestaLine3D.h"
#include "engine/gfx3d/KestaPoint3D.h"
#include "engine/gfx3d/KestaPrimitive3D.h"
#include "engine/gfx3d/KestaSprite3D.h"

// Each line pairs a namespace with its manager type. KestaSprite3D::Create below uses the g_module
// of its own namespace, so it has to stand after the KestaSprite3D line.
KESTA_DEFINE_MANAGED_MODULE(KestaPoint3D, CPoint3DMgr, Point3D)
KESTA_DEFINE_MANAGED_MODULE(KestaLine3D, CLine3DMgr, Line3D)
KESTA_DEFINE_MANAGED_MODULE(KestaPrimitive3D, CPrimitive3DMgr, Primitive3D)
KESTA_DEFINE_MANAGED_MODULE(KestaSprite3D, CSprite3DMgr, Sprite3D)

namespace KestaSprite3D {

CSprite3D* Create(uint32_t capacity, uint32_t sets)
{
    // The manager is reachable just inside the lambda, which keeps the creation under the lock.
    return g_module.Locked([&](CSprite3DMgr& manager) { return manager.Create(capacity, sets); });
}

}  // namespace KestaSprite3D
