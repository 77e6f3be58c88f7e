// What every mesh of a model shares: its vertex and index buffers, its
// effect with the draw flags the effect reported, its materials (its child
// objects), bounds, the segment test with the buffer of its hits, the
// per-mesh effect values, the morph target and the hide flags. A mesh is a
// frame, so it carries a combined matrix and takes part in the traversals.
#pragma once

#include "engine/core/KestaMemory.h"
#include "engine/gfx/KestaCollision.h"
#include "engine/gfx3d/CBaseFrame.h"
#include "engine/gfx3d/CVertexBuffer.h"

#include <cstdint>

namespace plat {
struct XMesh;
}

class CCollisionBuffer;
class CFrame;
class CMaterial;
class CMeshIndex;
class CShader;
class CTexture;
struct KestaName32;

class CBaseMesh : public CBaseFrame {
public:
    // Every device buffer of the mesh is built for this vertex-shader version.
    CBaseMesh(uint16_t shaderMajor, uint16_t shaderMinor);
    // Frees the material array, releases the effect and the three buffers.
    ~CBaseMesh() override;

    // A mesh has no animation of its own.
    void Animate(float timeA, float timeB, int32_t mode) override;
    void LogTree() override;

    // A new collision buffer of index count / 10 records; none when memory runs out.
    virtual void CreateCollisionBuffer();
    // Adds angle-weighted face normals onto the normals in the store and
    // normalises them; then the same for the morph positions and normals.
    // Degenerate triangles and indices past the vertices are skipped.
    virtual void RecomputeNormals();
    virtual bool GetMaterial(uint32_t index, const KestaName32* tag, CMaterial** out);
    virtual bool GetMaterialByName(const char* name, const KestaName32* tag, CMaterial** out);
    virtual void OnLostDevice();
    virtual void OnResetDevice();
    // The material array := the child objects in child order.
    virtual void CollectMaterials();
    virtual void SetEffect(CShader* effect, uint32_t drawFlags);
    virtual void SetVertexExtrusion(float value) { m_vertexExtrusion = value; }
    virtual void SetSlideTextureU(float value) { m_slideU = value; }
    virtual void SetSlideTextureV(float value) { m_slideV = value; }
    virtual void SetMorphWeight(float value) { m_morphWeight = value; }
    // Material index 0 to count - 1 selects that material; any other all of them.
    virtual void SetMaterialTexture(uint32_t stage, CTexture* texture, int32_t material);
    virtual void SetMaterialAlpha(float alpha, int32_t material);
    // Copies the other mesh's positions and normals into the morph members,
    // switches to the format's morph variant and rebuilds the vertex buffer.
    // False, with nothing changed, when the vertex counts differ.
    virtual bool SetMorphTarget(CBaseMesh* other);
    virtual void GetBoundingSphere(CVector3* centre, float* radius);
    virtual void GetBoundingBox(CVector3* minimum, CVector3* maximum, KestaCollisionBox* worldBox);
    virtual CMatrix* GetWorldMatrix(CMatrix* out);
    // Tests the world-space segment against the triangles and fills the
    // collision buffer; true when it holds a hit.
    virtual bool CollideSegment(const CVector3& start, const CVector3& end, uint32_t unused, bool normals);
    virtual bool GetCollision(uint32_t index, CVector3* localPoint, CVector3* worldPoint, CVector3* localNormal,
                              CVector3* worldNormal);
    virtual uint32_t GetCollisionCount();
    virtual uint32_t GetMaterialCount() { return m_materialCount; }
    virtual int32_t FindMaterial(const char* name);
    virtual bool IsMorphMesh() { return m_vertexFormat == 1; }
    // The plain and skinned meshes give these.
    virtual void LinkBones(CFrame** frames, uint32_t count) = 0;
    virtual bool IsSkinned() = 0;
    virtual uint32_t GetMaxInfluences() = 0;
    virtual uint32_t GetPaletteSize() = 0;
    virtual void SetHideFlags(uint8_t value, uint8_t mask);
    virtual uint8_t GetHideFlags() { return m_hideFlags; }

    int32_t GetVertexFormat() const { return m_vertexFormat; }
    uint32_t GetDrawFlags() const { return m_drawFlags; }
    CShader* GetEffect() const { return m_effect; }
    CVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
    CMeshIndex* GetIndexBuffer() const { return m_indexBuffer; }
    float GetSlideTextureU() const { return m_slideU; }
    float GetSlideTextureV() const { return m_slideV; }
    float GetVertexExtrusion() const { return m_vertexExtrusion; }
    float GetMorphWeight() const { return m_morphWeight; }
    CMaterial* MaterialAt(uint32_t index) const { return index < m_materialCount ? m_materials.get()[index] : nullptr; }

protected:
    // The stores of a new mesh: false when memory runs out.
    bool AllocateGeometry(uint32_t vertexCount, uint32_t indexCount);
    // The device buffers of `format` from the stores.
    bool BuildBuffers(int32_t format);
    // The bounds of the stored positions, a flat axis widened by 0.001 each way.
    void ComputeBounds();
    // Takes `matrix` as the combined matrix and moves the world box with it.
    void TakeCombinedMatrix(const CMatrix& matrix);
    // Binds the vertex buffer, its declaration and the index buffer.
    void BindBuffers();
    // The stores, bounds, recomputed normals, device buffers of `format`,
    // collision buffer and material array from a loaded mesh; blend weights
    // and palette indices only when `skinned`. False (logged) when the mesh
    // has more vertices than 16-bit indices reach, memory runs out or the
    // device refuses.
    bool BuildFromXMesh(const plat::XMesh& mesh, bool skinned, int32_t format);

    uint16_t m_shaderMajor;
    uint16_t m_shaderMinor;

private:
    void ReleaseMaterials();
    // One pass of RecomputeNormals over the members at the two offsets.
    void AccumulateNormals(size_t positionOffset, size_t normalOffset);
    // Tests one triangle against the segment in the mesh's own space and
    // records a hit within `length` of the start.
    void AddHit(const CVector3* segment, const CVector3& direction, float length, const CVector3* p, bool normals);

    CVertexBuffer* m_vertexBuffer = nullptr;
    CMeshIndex* m_indexBuffer = nullptr;
    CShader* m_effect = nullptr;
    CCollisionBuffer* m_collision = nullptr;
    int32_t m_vertexFormat = kVertexFormatNone;
    CVector3 m_boxMin;
    CVector3 m_boxMax;
    CVector3 m_sphereCentre;
    float m_sphereRadius = 0.0f;
    KestaCollisionBox m_worldBox{};
    uint32_t m_drawFlags = 0;
    float m_slideU = 0.0f;
    float m_slideV = 0.0f;
    float m_vertexExtrusion = 0.0f;
    float m_morphWeight = 0.0f;
    Kesta::MemPtr<CMaterial*> m_materials;
    uint32_t m_materialCount = 0;
    uint8_t m_hideFlags = 0;
};
