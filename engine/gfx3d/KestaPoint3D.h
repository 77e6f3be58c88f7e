// The handle module of the 3D point lists: the one CPoint3DMgr, made when the
// engine starts and destroyed (with every object it still lists) when it
// shuts down, and its device-loss broadcasts under the kind's lock. The
// engine offers no call that creates such an object; engine code takes the
// manager from GetManager (null outside Initialize and Finalize).
#pragma once

#include "engine/gfx/KestaHandleModule.h"

KESTA_DECLARE_MANAGED_MODULE(KestaPoint3D, CPoint3DMgr)
