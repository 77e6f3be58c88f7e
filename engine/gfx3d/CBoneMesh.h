// A skinned mesh: each vertex blended by up to four bone matrices, the
// faces split into bone combinations whose bones fit a palette of at most
// 32 matrices, shared by every skinned mesh.
#pragma once

#include "engine/gfx3d/CBaseMesh.h"
#include "engine/gfx3d/CMaterial.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
struct XMesh;
}

class CBoneMesh : public CBaseMesh {
public:
    static constexpr uint32_t kMaxPalette = 32;
    static constexpr uint32_t kNoBone = 0xFFFFFFFFu;

    struct BoneCombination {
        KestaAttributeRange range;
        std::vector<uint32_t> boneIds;  // palette size entries
    };

    using CBaseMesh::CBaseMesh;
    ~CBoneMesh() override;

    void UpdateMatrix(const CMatrix& parent, uint32_t value) override;
    // Unless hidden: every combination of every pass, with the palette set
    // from the bones when the effect asks for it. No frustum test.
    uint32_t Draw() override;
    // Links each bone to the combined matrix of the first frame of its
    // name; a bone no frame names is linked to the identity.
    void LinkBones(CFrame** frames, uint32_t count) override;
    bool IsSkinned() override { return true; }
    uint32_t GetMaxInfluences() override { return m_maxInfluences; }
    uint32_t GetPaletteSize() override { return m_paletteSize; }

    // Converts the skinned mesh into palette combinations and builds the
    // stores and buffers. False (logged) on failure.
    virtual bool LoadMesh(plat::XMesh& mesh);
    virtual bool BuildBuffers(const plat::XMesh& mesh);
    virtual void SetShaderParameters();
    virtual void Operation41(uint32_t) {}

    uint32_t GetBoneCount() const { return uint32_t(m_boneNames.size()); }
    const std::vector<BoneCombination>& GetCombinations() const { return m_combinations; }
    const CMatrix* GetBoneLink(uint32_t bone) const { return bone < m_links.size() ? m_links[bone] : nullptr; }
    const CMatrix& GetBoneOffset(uint32_t bone) const { return m_offsets[bone]; }
    // The palette every skinned mesh draws through.
    static const CMatrix* GetPalette();
    // The vertex format of a maximum influence count: 0, 2, 2, 3, 4.
    static int32_t FormatOf(uint32_t maxInfluences);

private:
    void FillPalette(const BoneCombination& combination);

    std::vector<CMatrix> m_offsets;
    std::vector<std::string> m_boneNames;
    uint32_t m_paletteSize = 0;
    uint32_t m_maxInfluences = 0;
    std::vector<BoneCombination> m_combinations;
    std::vector<const CMatrix*> m_links;
};
