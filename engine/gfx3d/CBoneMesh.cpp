/*
 * Loads a skinned mesh and draws it with a matrix palette. LoadMesh splits the mesh into
 * combinations, each listing the bones behind its palette slots, and keeps the bones' offset
 * matrices and names. LinkBones then ties each name to a frame's combined matrix, which Draw reads
 * through FillPalette for each combination. The frames must therefore have been updated before
 * drawing, and must outlive the links.
 */
#include "engine/gfx3d/CBoneMesh.h"

#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx3d/CFrame.h"
#include "engine/gfx3d/CMesh.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "engine/gfx3d/MeshShading.h"
#include "platform/XMesh.h"

#include <cstring>
#include <new>

namespace {

// One palette shared by all bone meshes: its contents belong to the combination filled last.
CMatrix g_palette[CBoneMesh::kMaxPalette];

// Static because m_links keeps its address for bones without a frame.
const CMatrix& Identity()
{
    static const CMatrix identity = [] {
        CMatrix m;
        m.Identity();
        return m;
    }();
    return identity;
}

}  // namespace

CBoneMesh::~CBoneMesh() = default;

const CMatrix* CBoneMesh::GetPalette() { return g_palette; }

int32_t CBoneMesh::FormatOf(uint32_t maxInfluences)
{
    // Indexed by influences per vertex: 1 and 2 share format 2, 3 gives 3, and 4 or more give 4.
    static const int32_t kFormats[5] = {0, 2, 2, 3, 4};
    return maxInfluences < 5 ? kFormats[maxInfluences] : 4;
}

bool CBoneMesh::LoadMesh(plat::XMesh& mesh)
{
    const uint32_t bones = uint32_t(mesh.bones.size());
    m_paletteSize = bones > kMaxPalette ? kMaxPalette : bones;
    KestaLog::Print("LoadMesh -> Bone [ %d ]", int(m_paletteSize));
    KestaLog::NewLine();
    plat::XBlendedMesh blended;
    std::string error;
    if (!plat::ConvertToIndexedBlendedMesh(mesh, m_paletteSize, &blended, &error)) {
        KestaLog::PrintRed("インデックスブレンディングメッシュへの変換に失敗 [ %s ]", error.c_str());
        KestaLog::NewLine();
        return false;
    }
    m_maxInfluences = blended.maxInfluences;
    m_combinations.clear();
    for (const plat::XBoneCombination& c : blended.combinations)
        m_combinations.push_back({{c.range.attribId, c.range.faceStart, c.range.faceCount, c.range.vertexStart,
                                   c.range.vertexCount},
                                  c.boneIds});
    // The combinations are already contiguous runs in attribute order; the
    // sort and renumbering would keep them as they are.
    if (!(blended.mesh.fvf & plat::FVF_NORMAL))
        plat::ComputeNormals(&blended.mesh);
    m_offsets.clear();
    m_boneNames.clear();
    for (const plat::XMeshBone& bone : mesh.bones) {
        // Kept in the order of the source mesh's bones, because the combinations' bone ids index
        // this array.
        m_offsets.push_back(CMatrix::CreateFromArray(&bone.offset.m[0][0]));
        m_boneNames.push_back(bone.name);
    }
    return BuildBuffers(blended.mesh);
}

bool CBoneMesh::BuildBuffers(const plat::XMesh& mesh) { return BuildFromXMesh(mesh, true, FormatOf(m_maxInfluences)); }

void CBoneMesh::LinkBones(CFrame** frames, uint32_t count)
{
    m_links.assign(m_boneNames.size(), &Identity());
    for (size_t b = 0; b < m_boneNames.size(); ++b)
        for (uint32_t f = 0; f < count; ++f)
            if (frames[f] && std::strcmp(frames[f]->GetName(), m_boneNames[b].c_str()) == 0) {
                // A pointer, not a copy, so later frame updates show without linking again. The
                // first frame of that name wins.
                m_links[b] = frames[f]->GetCombinedMatrix();
                break;
            }
}

// The parent matrix is taken as it is, without the local matrix; it moves the world box, while the
// palette places the vertices.
void CBoneMesh::UpdateMatrix(const CMatrix& parent, uint32_t) { TakeCombinedMatrix(parent); }

// Identity as the world matrix, since the palette already ends in the frames' combined matrices.
void CBoneMesh::SetShaderParameters() { MeshShading::SetParameters(*this, Identity(), false); }

void CBoneMesh::FillPalette(const BoneCombination& combination)
{
    for (uint32_t i = 0; i < m_paletteSize && i < combination.boneIds.size(); ++i) {
        const uint32_t bone = combination.boneIds[i];
        if (bone == kNoBone || bone >= m_offsets.size())
            continue;
        // Before LinkBones has run, m_links is shorter than the bone list and identity stands in.
        const CMatrix* link = bone < m_links.size() ? m_links[bone] : &Identity();
        // The offset comes first, then the frame's current matrix.
        m_offsets[bone].Multiply(g_palette[i], *link);
    }
    CShader* effect = GetEffect();
    KestaShaderFx::SetMatrixArray(effect, "mBoneMatrixArray", g_palette, m_paletteSize);
    KestaShaderFx::SetInt(effect, "BoneWeightCount", int32_t(m_maxInfluences) - 1);
}

uint32_t CBoneMesh::Draw()
{
    if (GetHideFlags() != 0 || !GetVertexBuffer())
        return 0;
    BindBuffers();
    Kesta3D::SetSoftwareVertexProcessing(m_shaderMajor, m_shaderMinor);
    SetShaderParameters();
    CShader* effect = GetEffect();
    uint32_t passes = 0;
    if (!KestaShaderFx::Begin(effect, &passes))
        return 0;
    uint32_t triangles = 0;
    for (const BoneCombination& combination : m_combinations) {
        // Filled once per combination, ahead of its passes, as they all use the same bones.
        if (GetDrawFlags() & MeshShading::kFlagBones)
            FillPalette(combination);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            KestaShaderFx::BeginPass(effect, pass);
            // The attribute id is the material's index; an id without a material draws nothing.
            // Triangles count once per pass, so 100 drawn in 2 passes add 200.
            if (CMaterial* material = MaterialAt(combination.range.attributeId))
                triangles += material->Draw(GetDrawFlags(), effect, combination.range);
            KestaShaderFx::EndPass(effect);
        }
    }
    KestaShaderFx::End(effect);
    return triangles;
}
