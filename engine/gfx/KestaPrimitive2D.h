// The handle module of the 2D triangle lists: the one CPrimitive2DMgr, made when the engine
// starts and destroyed (with every object it still lists) when it shuts
// down, and its device-loss broadcasts under the kind's lock. The game
// creates no such object; engine code reaches the manager through
// GetManager (null outside Initialize and Finalize).
#pragma once

#include "engine/gfx/KestaHandleModule.h"

KESTA_DECLARE_MANAGED_MODULE(KestaPrimitive2D, CPrimitive2DMgr)
