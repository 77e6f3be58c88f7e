// The handle module of the 3D sprites: the one CSprite3DMgr, made when the
// engine starts and destroyed (with every sprite it still lists) when it
// shuts down, its device-loss broadcasts and the one creation call, all
// under the 3D sprite lock. Its only user is the 3D font sprite.
#pragma once

#include "engine/gfx/KestaHandleModule.h"

#include <cstdint>

class CSprite3D;

KESTA_DECLARE_MANAGED_MODULE(KestaSprite3D, CSprite3DMgr)

namespace KestaSprite3D {

// `capacity` vertices with `sets` texture-coordinate pairs (0 to 4); one
// reference for the caller, null when it cannot be made (or before
// Initialize).
CSprite3D* Create(uint32_t capacity, uint32_t sets);

}  // namespace KestaSprite3D
