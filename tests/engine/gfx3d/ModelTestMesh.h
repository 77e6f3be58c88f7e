// A mesh of the tests' own that fills its stores by hand, as the plain and
// skinned meshes fill theirs from a model file: vertices, indices, the
// format, materials with one attribute range each. Its Draw runs its effect
// over the ranges, each drawn by its material.
#pragma once

#include "engine/gfx3d/CBaseMesh.h"
#include "engine/gfx3d/CMaterial.h"

#include <cstdint>
#include <vector>

namespace modeltest {

// A vertex at (x, y, z) with a normal toward -z, white, at (u, v).
KestaModelVertex Vertex(float x, float y, float z, float u = 0.0f, float v = 0.0f);

class ModelTestMesh : public CBaseMesh {
public:
    explicit ModelTestMesh(uint16_t major = 2, uint16_t minor = 0) : CBaseMesh(major, minor) {}

    // Fills the stores, computes the bounds, builds the device buffers of
    // `format` (when `build`), the collision buffer and the material array.
    bool Fill(const std::vector<KestaModelVertex>& vertices, const std::vector<uint16_t>& indices, int32_t format,
              bool build = true);
    // A material child drawing `faceCount` triangles from `faceStart`.
    CMaterial* AddMaterial(const char* name, uint32_t faceStart, uint32_t faceCount);

    // The combined matrix is the parent's.
    void UpdateMatrix(const CMatrix& parent, uint32_t value) override;
    // Unless hidden: begins the effect, sets "mTransform" (combined x
    // viewProjection) and the mesh's effect values, binds the buffers and
    // has each material draw its range.
    uint32_t Draw() override;
    void LinkBones(CFrame**, uint32_t) override {}
    bool IsSkinned() override { return false; }
    uint32_t GetMaxInfluences() override { return 0; }
    uint32_t GetPaletteSize() override { return 0; }

    CMatrix viewProjection;
    std::vector<KestaAttributeRange> ranges;
};

}  // namespace modeltest
