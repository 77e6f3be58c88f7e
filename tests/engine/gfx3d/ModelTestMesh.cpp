/*
 * Builds a mesh from arrays in memory and draws it through the engine's own effect and material
 * calls. Fill comes first, then AddMaterial for each part, as a range takes its vertex count from
 * the filled buffer. Before Draw the caller sets viewProjection and runs UpdateMatrix, because the
 * transform is the product of the two.
 */
#include "tests/engine/gfx3d/ModelTestMesh.h"

#include "engine/gfx/Kesta3D.h"
#include "engine/gfx3d/CMeshIndex.h"
#include "engine/gfx3d/KestaShaderFx.h"

#include <algorithm>
#include <cstring>

namespace modeltest {

KestaModelVertex Vertex(float x, float y, float z, float u, float v)
{
    KestaModelVertex out{};
    out.position[0] = x, out.position[1] = y, out.position[2] = z;
    out.normal[2] = -1.0f;
    out.color = 0xFFFFFFFF;
    out.uv[0] = u, out.uv[1] = v;
    return out;
}

bool ModelTestMesh::Fill(const std::vector<KestaModelVertex>& vertices, const std::vector<uint16_t>& indices,
                         int32_t format, bool build)
{
    // The stores are sized to the arrays here, which is what lets the copies below run without a
    // bounds check.
    if (!AllocateGeometry(uint32_t(vertices.size()), uint32_t(indices.size())))
        return false;
    std::copy(vertices.begin(), vertices.end(), GetVertexBuffer()->GetVertices());
    std::copy(indices.begin(), indices.end(), GetIndexBuffer()->GetIndices());
    ComputeBounds();
    // A skipped build counts as success. A failed one does not stop the steps below; it is only
    // reported by the return value.
    const bool built = !build || BuildBuffers(format);
    CreateCollisionBuffer();
    CollectMaterials();
    return built;
}

CMaterial* ModelTestMesh::AddMaterial(const char* name, uint32_t faceStart, uint32_t faceCount)
{
    CMaterial* material = new CMaterial;
    material->SetName(name);
    AddChild(material);
    // Collected again so that MaterialAt can find the new child.
    CollectMaterials();
    // Draw pairs range i with material i, so the two must grow together and in the same order.
    ranges.push_back({uint32_t(ranges.size()), faceStart, faceCount, 0, GetVertexBuffer() ? GetVertexBuffer()->GetVertexCount() : 0});
    return material;
}

void ModelTestMesh::UpdateMatrix(const CMatrix& parent, uint32_t) { TakeCombinedMatrix(parent); }

uint32_t ModelTestMesh::Draw()
{
    if (GetHideFlags() != 0)
        return 0;
    CShader* effect = GetEffect();
    Kesta3D::SetSoftwareVertexProcessing(m_shaderMajor, m_shaderMinor);
    CMatrix transform;
    m_combined.Multiply(transform, viewProjection);
    uint32_t passes = 0;
    if (!KestaShaderFx::Begin(effect, &passes))
        return 0;
    // Summed over the passes, so an effect with two passes counts each drawn triangle twice.
    uint32_t triangles = 0;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        KestaShaderFx::BeginPass(effect, pass);
        KestaShaderFx::SetMatrix(effect, "mTransform", &transform);
        KestaShaderFx::SetFloat(effect, "MorphWeight", GetMorphWeight());
        KestaShaderFx::SetFloat(effect, "SlideTextureU", GetSlideTextureU());
        KestaShaderFx::SetFloat(effect, "SlideTextureV", GetSlideTextureV());
        BindBuffers();
        for (uint32_t i = 0; i < ranges.size(); ++i)
            if (CMaterial* material = MaterialAt(i))
                triangles += material->Draw(GetDrawFlags(), effect, ranges[i]);
        KestaShaderFx::EndPass(effect);
    }
    KestaShaderFx::End(effect);
    return triangles;
}

}  // namespace modeltest
