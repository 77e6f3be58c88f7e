/*
 * Builds the frames and mesh containers of a hierarchy while a model loads, and frees them again.
 * A container gets its own copies of the mesh, name, materials and adjacency, plus bone data when
 * it is skinned, so the caller's input can go away afterwards. Blocks start zero-filled and counts
 * are set with care, which lets DestroyMeshContainer clean up a container that failed halfway.
 * FrameDestroy takes down a whole tree through the same allocator that made it.
 */
#include "engine/gfx3d/CModelAlloc.h"

#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/CModelLoader.h"
#include "platform/PlatMath.h"
#include "platform/XMesh.h"

#include <cstring>
#include <new>

namespace {

// A count of zero still gets room for one element, so null means failure and nothing else. No
// constructor runs; types that need one are built in place by the caller.
template <class T>
T* Allocate(size_t count)
{
    void* block = Kesta::MemAlloc(sizeof(T) * (count ? count : 1));
    if (block)
        std::memset(block, 0, sizeof(T) * (count ? count : 1));
    return static_cast<T*>(block);
}

plat::Result OutOfMemory()
{
    KestaLog::PrintRed("MEMORY INSUFFICIENT");
    KestaLog::NewLine();
    return plat::RESULT_OUTOFMEMORY;
}

// Copies the materials, with ambient 0.25 x diffuse and their textures
// made; one grey material when none is given.
void CopyMaterials(KestaHierarchyMeshContainer& c, const KestaHierarchyMaterial* materials, int32_t formatCode,
                   uint32_t colorKey)
{
    // The container has at least one material, so entry 0 exists. Ambient, emissive and power keep
    // the zeros of the block.
    if (!materials) {
        KestaMaterialColor& grey = c.materials[0].color;
        grey.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
        grey.specular = grey.diffuse;
        return;
    }
    for (uint32_t i = 0; i < c.materialCount; ++i) {
        KestaMaterialColor color = materials[i].color;
        // A red diffuse of 0.8 gives a red ambient of 0.2; the ambient alpha is kept from the
        // source.
        color.ambient = {0.25f * color.diffuse.r, 0.25f * color.diffuse.g, 0.25f * color.diffuse.b, color.ambient.a};
        // Only the colour is copied, so the new record's file name stays null and there is no
        // string to free.
        c.materials[i].color = color;
        const char* file = materials[i].textureFilename;
        // A material without a file name leaves its texture slot null.
        if (!file || !*file)
            continue;
        KestaLog::Print(" {");
        KestaLog::NewLine();
        KestaLog::Print("　　");
        // Only the last part of the name: a name cannot reach outside the
        // folders the file system searches.
        c.textures[i] = KestaTexture::CreateFromFile(CModelLoader::ShortTextureName(file), formatCode, colorKey);
        KestaLog::Print("} : ");
    }
}

bool CopySkin(KestaHierarchyMeshContainer& c, const plat::XMesh& mesh)
{
    // A second copy beside c.mesh. When this function fails, the caller destroys the container,
    // which frees whatever was made up to then.
    c.sourceMesh = new (std::nothrow) plat::XMesh(mesh);
    if (!c.sourceMesh)
        return false;
    const std::vector<plat::XAttributeRange> table = plat::GetAttributeTable(mesh);
    c.attributeRanges = Allocate<KestaAttributeRange>(table.size());
    c.boneCount = uint32_t(mesh.bones.size());
    KestaLog::Print("BONE [ %u ] : ", c.boneCount);
    c.boneMatrixPointers = Allocate<CMatrix*>(c.boneCount);
    c.boneMatrices = Allocate<CMatrix>(c.boneCount);
    c.boneOffsets = Allocate<CMatrix>(c.boneCount);
    if (!c.attributeRanges || !c.boneMatrixPointers || !c.boneMatrices || !c.boneOffsets)
        return false;
    // Set only once the array is known to exist, so the count does not announce ranges that are
    // not there.
    c.attributeRangeCount = uint32_t(table.size());
    for (size_t i = 0; i < table.size(); ++i)
        c.attributeRanges[i] = {table[i].attribId, table[i].faceStart, table[i].faceCount, table[i].vertexStart,
                                table[i].vertexCount};
    // Only the offsets come from the mesh; the bone matrices and the pointers to them are left
    // zero-filled here.
    for (uint32_t b = 0; b < c.boneCount; ++b)
        c.boneOffsets[b] = CMatrix::CreateFromArray(&mesh.bones[b].offset.m[0][0]);
    return true;
}

void ComputeContainerBounds(KestaHierarchyMeshContainer& c)
{
    const std::vector<plat::XMeshVertex>& v = c.mesh->vertices;
    // A mesh without vertices keeps the container's initial bounds; reading v[0] below needs at
    // least one.
    if (v.empty())
        return;
    // The positions lie inside full vertices, so both calls step by the vertex size, not the
    // position size.
    const auto* first = &v[0].position;
    plat::ComputeBoundingBox(first, uint32_t(v.size()), sizeof(plat::XMeshVertex), &c.boxMin, &c.boxMax);
    KestaLog::Print("BOX [ (%.3lf,%.3lf,%.3lf)-(%.3lf,%.3lf,%.3lf) ] : ", double(c.boxMin.x), double(c.boxMin.y),
                    double(c.boxMin.z), double(c.boxMax.x), double(c.boxMax.y), double(c.boxMax.z));
    plat::ComputeBoundingSphere(first, uint32_t(v.size()), sizeof(plat::XMeshVertex), &c.sphereCentre,
                                &c.sphereRadius);
    KestaLog::Print("SPHERE [ %.3lf (%.3lf,%.3lf.%.3lf) ] : ", double(c.sphereRadius), double(c.sphereCentre.x),
                    double(c.sphereCentre.y), double(c.sphereCentre.z));
}

}  // namespace

char* CModelAlloc::CopyName(const char* name)
{
    // Null comes back for a null name and also for a failed allocation, which is why callers test
    // the name together with the copy.
    if (!name)
        return nullptr;
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(Kesta::MemAlloc(length + 1));
    if (copy)
        std::memcpy(copy, name, length + 1);
    return copy;
}

plat::Result CModelAlloc::CreateFrame(const char* name, KestaHierarchyFrame** out)
{
    *out = nullptr;
    auto* frame = Allocate<KestaHierarchyFrame>(1);
    if (!frame)
        return plat::RESULT_OUTOFMEMORY;
    // The block is raw zeroed memory, so the matrix has to be constructed in place before use.
    new (&frame->combined) CMatrix();
    frame->name = CopyName(name);
    if (name && !frame->name) {
        Kesta::MemFree(frame);
        return plat::RESULT_OUTOFMEMORY;
    }
    // The zero fill would collapse everything under the frame to a point, so the transformation
    // starts as identity.
    plat::MatrixIdentity(&frame->transformation);
    ++m_frames;
    *out = frame;
    return plat::RESULT_OK;
}

plat::Result CModelAlloc::CreateMeshContainer(const char* name, const KestaMeshData& data,
                                              const KestaHierarchyMaterial* materials, uint32_t materialCount,
                                              const uint32_t* adjacency, bool skinned,
                                              KestaHierarchyMeshContainer** out)
{
    *out = nullptr;
    KestaLog::Print("　　LOAD MESH : ");
    // Both input checks come before the first allocation, so these exits have nothing to free.
    if (data.type != KestaMeshDataType::Mesh || !data.mesh) {
        KestaLog::Print("TYPE NOT MESH");
        KestaLog::NewLine();
        return plat::RESULT_FAIL;
    }
    if (data.mesh->fvf == 0) {
        KestaLog::PrintRed("FVF is 0");
        KestaLog::NewLine();
        return plat::RESULT_FAIL;
    }
    auto* c = Allocate<KestaHierarchyMeshContainer>(1);
    if (!c)
        return OutOfMemory();
    // From here on the container can be passed to DestroyMeshContainer at any point, as its
    // members have been initialised.
    new (c) KestaHierarchyMeshContainer{};
    c->name = CopyName(name);
    c->mesh = new (std::nothrow) plat::XMesh(*data.mesh);
    if ((name && !c->name) || !c->mesh) {
        DestroyMeshContainer(c);
        return OutOfMemory();
    }
    // Missing normals are computed on the copy, which leaves the caller's mesh unchanged.
    if (!(c->mesh->fvf & plat::FVF_NORMAL))
        plat::ComputeNormals(c->mesh);
    c->vertexCount = uint32_t(c->mesh->vertices.size());
    c->faceCount = c->mesh->GetFaceCount();
    KestaLog::Print("POLYGON [ %u ] : VERTEX [ %u ] : ", c->faceCount, c->vertexCount);

    // At least one material, so the arrays below have an entry 0 for the grey default.
    c->materialCount = materialCount ? materialCount : 1;
    c->textures = Allocate<CTexture*>(c->materialCount);
    c->materials = Allocate<KestaHierarchyMaterial>(c->materialCount);
    // Three entries per face, one for each edge: 12 faces take 36. They stay zero when the caller
    // gives no adjacency.
    c->adjacency = Allocate<uint32_t>(size_t(c->faceCount) * 3);
    if (!c->textures || !c->materials || !c->adjacency) {
        DestroyMeshContainer(c);
        return OutOfMemory();
    }
    if (adjacency)
        std::memcpy(c->adjacency, adjacency, sizeof(uint32_t) * 3 * size_t(c->faceCount));
    // A count of zero forces null here, so the default is used even if a material pointer was
    // given.
    CopyMaterials(*c, materialCount ? materials : nullptr, m_formatCode, m_colorKey);

    // Both the flag and actual bones are needed; a mesh without bones is built as an unskinned
    // one.
    if (skinned && !data.mesh->bones.empty()) {
        c->skinned = true;
        if (!CopySkin(*c, *data.mesh)) {
            KestaLog::NewLine();
            DestroyMeshContainer(c);
            return plat::RESULT_OUTOFMEMORY;
        }
    }
    ComputeContainerBounds(*c);
    // Reached only on success, so failed containers are not counted.
    ++m_containers;
    KestaLog::NewLine();
    *out = c;
    return plat::RESULT_OK;
}

plat::Result CModelAlloc::DestroyFrame(KestaHierarchyFrame* frame)
{
    if (!frame)
        return plat::RESULT_OK;
    // Frees the frame alone; its children and mesh containers are the work of FrameDestroy.
    Kesta::MemFree(frame->name);
    Kesta::MemFree(frame);
    return plat::RESULT_OK;
}

plat::Result CModelAlloc::DestroyMeshContainer(KestaHierarchyMeshContainer* c)
{
    if (!c)
        return plat::RESULT_OK;
    // The pointer is tested because materialCount is already set when the allocation of the
    // texture array fails.
    for (uint32_t i = 0; c->textures && i < c->materialCount; ++i)
        KestaTexture::Release(c->textures[i]);
    // The two meshes came from new and need delete, which runs their destructors; the other blocks
    // came from MemAlloc and go back through MemFree.
    delete c->mesh;
    delete c->sourceMesh;
    Kesta::MemFree(c->name);
    Kesta::MemFree(c->textures);
    Kesta::MemFree(c->adjacency);
    Kesta::MemFree(c->materials);
    Kesta::MemFree(c->attributeRanges);
    Kesta::MemFree(c->boneOffsets);
    Kesta::MemFree(c->boneMatrices);
    Kesta::MemFree(c->boneMatrixPointers);
    Kesta::MemFree(c);
    return plat::RESULT_OK;
}

void FrameDestroy(KestaHierarchyFrame* frame, CModelAlloc& allocator)
{
    // Siblings are handled by the loop and children by recursion, so the stack grows with the
    // depth of the tree and not with its width. A null frame ends the recursion below a leaf.
    while (frame) {
        // Read before the frame is freed at the end of this round, as is the next container in the
        // loop below.
        KestaHierarchyFrame* sibling = frame->sibling;
        FrameDestroy(frame->firstChild, allocator);
        for (KestaHierarchyMeshContainer* c = frame->meshContainer; c;) {
            KestaHierarchyMeshContainer* next = c->next;
            allocator.DestroyMeshContainer(c);
            c = next;
        }
        allocator.DestroyFrame(frame);
        frame = sibling;
    }
}
