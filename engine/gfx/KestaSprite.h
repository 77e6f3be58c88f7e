// The 2D sprite handle calls: the one sprite manager, made when the engine
// starts and destroyed (with every sprite still held) when it shuts down.
// Creation, release and the device-loss broadcasts run under the 2D sprite
// lock; every call accepts a null sprite and then does nothing.
//
// A sprite's frame: Begin, any number of DrawSquare and DrawSquareRotate
// requests, End, then Rendering inside the scene bracket (CSprite2D).
#pragma once

#include "engine/gfx/KestaRect.h"

#include <cstdint>

class CSprite2D;
class CSprite2DMgr;
class CTexture;

namespace KestaSprite {

// Makes the manager on the engine's device and hands the device module the
// sprite handlers. True when the manager exists.
bool Initialize();
// Destroys the manager, which releases every sprite it still lists.
void Finalize();
void OnLost();
void OnReset();

// `capacity` vertices, `sets` texture-coordinate sets (0 to 4); null when
// the sprite cannot be made (the manager logs why).
CSprite2D* Create(uint32_t capacity, uint32_t sets, bool depthSort);
void Release(CSprite2D* sprite);

void SetTexture(CSprite2D* sprite, uint32_t stage, CTexture* texture);
void DrawSquare(CSprite2D* sprite, const KestaRect& dest, float z, const KestaRect* sources, KestaColor color,
                uint32_t stages, bool flip);
void DrawSquareRotate(CSprite2D* sprite, const KestaRect& dest, float z, const KestaRect* sources, KestaColor color,
                      int32_t angle, uint32_t stages, float pivotX, float pivotY, bool flip);
void Begin(CSprite2D* sprite);
void End(CSprite2D* sprite);
void Rendering(CSprite2D* sprite);

// The manager, null outside Initialize and Finalize; for engine modules
// that create sprites themselves (font sprites) and for the 2D settings.
CSprite2DMgr* GetManager();

}  // namespace KestaSprite
