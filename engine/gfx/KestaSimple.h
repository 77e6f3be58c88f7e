// The immediate quad drawer the image sheets draw with: one small dynamic
// vertex buffer into which a triangle fan is written and drawn at once.
// Made when the engine starts, released before a device reset and made
// again after it, released at shutdown. Main thread only.
#pragma once

#include "engine/gfx/Vertex2D.h"

#include <cstdint>

class CTexture;

namespace KestaSimple {

// The most vertices one draw takes.
constexpr uint32_t kMaxVertices = 256;

// Makes the vertex buffer and hands the device module the handlers; false
// (logged) when the buffer cannot be made.
bool Initialize();
void Finalize();
void OnLost();
void OnReset();

// Draws `count` vertices as one triangle fan with `textures` on stages 0 to
// textureCount - 1 (none beyond). Texture coordinates are given in pixels of
// each stage's image and positions in virtual-screen pixels; both are
// converted in the caller's array. Fewer than three vertices draw nothing;
// a fan longer than kMaxVertices is cut there. Z test off and no culling
// are left set afterwards.
void Draw(Vertex2D* vertices, uint32_t count, CTexture* const* textures, uint32_t textureCount);

// Whether the vertex buffer exists.
bool IsReady();

}  // namespace KestaSimple
