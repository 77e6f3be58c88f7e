// The per-object effect values the model meshes set before drawing, each
// only when its draw-flag bit asks for it. A plain mesh passes its world
// matrix and gets lights and the camera in its own space; a skinned mesh
// passes the identity (its bones carry the world) and gets them in world
// space.
#pragma once

#include "engine/gfx/CMatrix.h"

#include <cstdint>

class CBaseMesh;

namespace MeshShading {

constexpr uint32_t kFlagTransform = 0x1;
constexpr uint32_t kFlagWorld = 0x2;
constexpr uint32_t kFlagWorldView = 0x4;
constexpr uint32_t kFlagBones = 0x8;
constexpr uint32_t kFlagLights = 0x10;
constexpr uint32_t kFlagSlide = 0x40;
constexpr uint32_t kFlagExtrusion = 0x80;
constexpr uint32_t kFlagMorph = 0x100;
constexpr uint32_t kFlagCamera = 0x200;
constexpr uint32_t kFlagFog = 0x800;

// "FogParameter" of a fog range: (-1 / (end - start), end / (end - start)),
// or (0, 1), no fog, when the range is empty (both are 0 unless set).
void FogParameter(float start, float end, float out[2]);

// Sets the mesh's effect values; `objectSpace` for a plain mesh.
void SetParameters(CBaseMesh& mesh, const CMatrix& world, bool objectSpace);

}  // namespace MeshShading
