// The records of a slot model's frame hierarchy and the allocator that
// makes and frees them: frames with a combined matrix, and mesh containers
// that keep the mesh, its materials with their textures, adjacency, the
// skin's bones and offsets, and the mesh's bounds. FrameDestroy frees a
// whole hierarchy through an allocator.
#pragma once

#include "engine/gfx/CMatrix.h"
#include "engine/gfx/CVector3.h"
#include "engine/gfx3d/CMaterial.h"
#include "platform/GfxTypes.h"

#include <cstdint>

namespace plat {
struct XMesh;
}

class CTexture;

// What a mesh container is made from; only plain meshes are taken.
enum class KestaMeshDataType : uint32_t { Mesh = 1, ProgressiveMesh = 2, PatchMesh = 3 };

struct KestaMeshData {
    KestaMeshDataType type = KestaMeshDataType::Mesh;
    const plat::XMesh* mesh = nullptr;
};

// A material as the hierarchy keeps it: colours and a texture file name.
struct KestaHierarchyMaterial {
    KestaMaterialColor color;
    char* textureFilename;  // engine memory, or null
};

struct KestaHierarchyMeshContainer {
    char* name;
    plat::XMesh* mesh;  // owned; has normals
    KestaHierarchyMaterial* materials;
    uint32_t materialCount;
    uint32_t* adjacency;  // three per face
    bool skinned;
    KestaHierarchyMeshContainer* next;
    plat::XMesh* sourceMesh;  // owned copy as loaded, kept for skinning
    KestaAttributeRange* attributeRanges;
    uint32_t attributeRangeCount;
    CMatrix** boneMatrixPointers;
    CMatrix* boneMatrices;
    CMatrix* boneOffsets;
    uint32_t boneCount;
    CTexture** textures;  // one per material
    float sphereRadius;
    CVector3 sphereCentre;
    CVector3 boxMin, boxMax;
    uint32_t vertexCount, faceCount;
};

struct KestaHierarchyFrame {
    char* name;
    plat::Matrix transformation;
    KestaHierarchyMeshContainer* meshContainer;
    KestaHierarchyFrame* sibling;
    KestaHierarchyFrame* firstChild;
    CMatrix combined;
};

class CModelAlloc {
public:
    CModelAlloc(int32_t formatCode, uint32_t colorKey) : m_formatCode(formatCode), m_colorKey(colorKey) {}
    virtual ~CModelAlloc() = default;

    // RESULT_OUTOFMEMORY and no frame when memory runs out.
    virtual plat::Result CreateFrame(const char* name, KestaHierarchyFrame** out);
    // A container of the mesh (normals computed when it has none), its
    // materials (one grey one when none is given) with their textures, the
    // adjacency, the skin's bones and the bounds; logged on one line.
    virtual plat::Result CreateMeshContainer(const char* name, const KestaMeshData& data,
                                             const KestaHierarchyMaterial* materials, uint32_t materialCount,
                                             const uint32_t* adjacency, bool skinned,
                                             KestaHierarchyMeshContainer** out);
    virtual plat::Result DestroyFrame(KestaHierarchyFrame* frame);
    virtual plat::Result DestroyMeshContainer(KestaHierarchyMeshContainer* container);

    uint32_t GetFrameCount() const { return m_frames; }
    uint32_t GetMeshContainerCount() const { return m_containers; }

    // A copy of `name` in engine memory; null for a null name.
    static char* CopyName(const char* name);

private:
    uint32_t m_frames = 0;
    uint32_t m_containers = 0;
    int32_t m_formatCode;
    uint32_t m_colorKey;
};

// Frees the frame, its siblings and children and their mesh containers
// through the allocator.
void FrameDestroy(KestaHierarchyFrame* frame, CModelAlloc& allocator);
