/*
 * Sorts a mesh's faces by attribute, copies the resulting attribute table into m_ranges and builds
 * the buffers, then draws range by range. The table has to be read after the sort, because its
 * face and vertex runs refer to the sorted order. Draw uses the combined matrix left by
 * UpdateMatrix and hands each range to the material its attribute names, once in each pass of the
 * effect.
 */
#include "engine/gfx3d/CMesh.h"

#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "engine/gfx3d/MeshShading.h"
#include "platform/XMesh.h"

#include <new>

CMesh::~CMesh() = default;

bool CMesh::OptimizeMesh(plat::XMesh& mesh)
{
    // The attribute sort needs no adjacency (it keeps the faces' order within
    // an attribute and does no vertex-cache reordering), so none is made.
    plat::OptimizeInplace(&mesh);
    return true;
}

bool CMesh::LoadMesh(plat::XMesh& mesh)
{
    if (!OptimizeMesh(mesh)) {
        KestaLog::PrintRed("メッシュの最適化に失敗 [ %s ]", "");
        KestaLog::NewLine();
        return false;
    }
    std::vector<KestaAttributeRange> table;
    try {
        for (const plat::XAttributeRange& r : plat::GetAttributeTable(mesh))
            table.push_back({r.attribId, r.faceStart, r.faceCount, r.vertexStart, r.vertexCount});
    } catch (const std::bad_alloc&) {
        KestaLog::PrintRed("属性テーブルの用メモリの確保に失敗");
        KestaLog::NewLine();
        return false;
    }
    return BuildBuffers(mesh, table.data(), uint32_t(table.size()));
}

bool CMesh::BuildBuffers(const plat::XMesh& mesh, const KestaAttributeRange* table, uint32_t count)
{
    m_ranges.assign(table, table + count);
    return BuildFromXMesh(mesh, false, 0);
}

void CMesh::UpdateMatrix(const CMatrix& parent, uint32_t) { TakeCombinedMatrix(parent); }

void CMesh::SetShaderParameters(const CMatrix& world) { MeshShading::SetParameters(*this, world, true); }

uint32_t CMesh::Draw()
{
    // With a hide bit set or no vertex buffer the mesh counts as zero triangles and touches no
    // device state.
    if (GetHideFlags() != 0 || !GetVertexBuffer())
        return 0;
    KestaCollisionBox box;
    GetBoundingBox(nullptr, nullptr, &box);
    if (!KestaCamera::CheckFrustum(box))
        return 0;
    // Buffers and shader parameters are set once before the passes, because the ranges share them.
    BindBuffers();
    Kesta3D::SetSoftwareVertexProcessing(m_shaderMajor, m_shaderMinor);
    SetShaderParameters(m_combined);
    CShader* effect = GetEffect();
    uint32_t passes = 0;
    // A failed Begin returns before any pass, so End is left uncalled.
    if (!KestaShaderFx::Begin(effect, &passes))
        return 0;
    // Passes add up: two passes over ranges that draw 100 and 50 triangles return 300.
    uint32_t triangles = 0;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        KestaShaderFx::BeginPass(effect, pass);
        for (const KestaAttributeRange& range : m_ranges)
            // A range whose attribute names no material is skipped.
            if (CMaterial* material = MaterialAt(range.attributeId))
                triangles += material->Draw(GetDrawFlags(), effect, range);
        KestaShaderFx::EndPass(effect);
    }
    KestaShaderFx::End(effect);
    return triangles;
}
