// The management-only 2D handle modules: lines, points and triangle lists.
#include "engine/gfx/CLine2D.h"
#include "engine/gfx/CPoint2D.h"
#include "engine/gfx/CPrimitive2D.h"
#include "engine/gfx/KestaLine2D.h"
#include "engine/gfx/KestaPoint2D.h"
#include "engine/gfx/KestaPrimitive2D.h"

KESTA_DEFINE_MANAGED_MODULE(KestaLine2D, CLine2DMgr, Line2D)
KESTA_DEFINE_MANAGED_MODULE(KestaPoint2D, CPoint2DMgr, Point2D)
KESTA_DEFINE_MANAGED_MODULE(KestaPrimitive2D, CPrimitive2DMgr, Primitive2D)
