// A mesh drawn with its frame's world matrix, one attribute range at a time,
// each range by the material its attribute names.
#pragma once

#include "engine/gfx3d/CBaseMesh.h"
#include "engine/gfx3d/CMaterial.h"

#include <cstdint>
#include <vector>

namespace plat {
struct XMesh;
}

class CMesh : public CBaseMesh {
public:
    using CBaseMesh::CBaseMesh;
    ~CMesh() override;

    // combined := parent; the world box follows.
    void UpdateMatrix(const CMatrix& parent, uint32_t value) override;
    // Unless hidden or outside the active camera's frustum: every range of
    // every pass through its material. The triangles drawn.
    uint32_t Draw() override;
    void LinkBones(CFrame**, uint32_t) override {}
    bool IsSkinned() override { return false; }
    uint32_t GetMaxInfluences() override { return 0; }
    uint32_t GetPaletteSize() override { return 0; }

    // Optimises the mesh in place (attribute sort), takes its attribute
    // table and builds the stores and buffers. False (logged) on failure.
    virtual bool LoadMesh(plat::XMesh& mesh);
    virtual bool BuildBuffers(const plat::XMesh& mesh, const KestaAttributeRange* table, uint32_t count);
    virtual void SetShaderParameters(const CMatrix& world);
    virtual void Operation41(uint32_t) {}

    uint32_t GetAttributeRangeCount() const { return uint32_t(m_ranges.size()); }
    const KestaAttributeRange* GetAttributeTable() const { return m_ranges.data(); }

    // Sorts the faces by attribute and numbers the vertices by first use.
    static bool OptimizeMesh(plat::XMesh& mesh);

private:
    std::vector<KestaAttributeRange> m_ranges;
};
