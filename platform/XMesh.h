// Meshes of X files in system memory: a `Mesh` data object with its
// normals, texture coordinates, vertex colours, material list and skin,
// turned into triangles over vertices that carry one normal each.
//
// Faces of more than three corners are split as fans (c0, ci, ci+1). A
// vertex whose corners take different normals is split: the file's vertices
// keep their places and the normal of their first corner; each further
// (vertex, normal) pair is appended in order of first use. Texture
// coordinates, colours and skin weights follow the split vertices.
//
// Everything is checked: faces of fewer than three corners, vertex, normal
// and material indices at or past their counts, counts that disagree,
// weights of vertices that do not exist and texture names of 260 bytes or
// more refuse the mesh with a reason.
#pragma once

#include "platform/GfxTypes.h"
#include "platform/XFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct XMeshVertex {
    Vector3 position{0, 0, 0};
    Vector3 normal{0, 0, 0};
    uint32_t color = 0xFFFFFFFF;  // A8R8G8B8
    float u = 0, v = 0;
    // Set by ConvertToIndexedBlendedMesh: three weights (the fourth is one
    // minus their sum) and four palette indices.
    float blend[3] = {0, 0, 0};
    uint8_t palette[4] = {0, 0, 0, 0};
};

struct XMeshMaterial {
    float diffuse[4] = {};
    float power = 0;
    float specular[3] = {};
    float emissive[3] = {};
    std::string texture;  // as the file names it; empty for none
};

struct XMeshBone {
    std::string name;
    Matrix offset{};
    std::vector<uint32_t> vertices;  // split vertex indices
    std::vector<float> weights;
};

// Longest texture file name kept, in bytes (a 260-byte buffer with its end).
constexpr size_t kXMaxTextureName = 259;

struct XMesh {
    uint32_t fvf = FVF_XYZ;  // FVF_NORMAL, FVF_DIFFUSE, FVF_TEX1 as the file has them
    std::vector<XMeshVertex> vertices;
    std::vector<uint32_t> indices;     // three per triangle
    std::vector<uint32_t> attributes;  // one per triangle: its material
    std::vector<XMeshMaterial> materials;
    std::vector<XMeshBone> bones;
    uint32_t maxSkinWeightsPerVertex = 0;  // from XSkinMeshHeader, 0 without one

    uint32_t GetFaceCount() const { return static_cast<uint32_t>(attributes.size()); }
};

// A run of faces (and the vertices they use) of one material.
struct XAttributeRange {
    uint32_t attribId = 0;
    uint32_t faceStart = 0, faceCount = 0;
    uint32_t vertexStart = 0, vertexCount = 0;
};

struct XBoneCombination {
    XAttributeRange range;
    std::vector<uint32_t> boneIds;  // palette size entries, 0xFFFFFFFF unused
};

// A skinned mesh converted for palette drawing.
struct XBlendedMesh {
    XMesh mesh;
    uint32_t maxInfluences = 0;  // 0 to 4
    std::vector<XBoneCombination> combinations;
};

bool LoadMeshFromX(const XFileData& mesh, XMesh* out, std::string* error);

// Three neighbours per triangle (0xFFFFFFFF for none) across edges whose
// end positions are equal bit for bit (epsilon 0).
std::vector<uint32_t> GenerateAdjacency(const XMesh& mesh);

// A copy in another vertex format: the vertex records carry every field,
// so only the format changes; fields the new format adds start at zero
// (white for the colour).
XMesh CloneMeshFVF(const XMesh& mesh, uint32_t fvf);

// Vertex normals as the normalised sum of the normals of the faces around
// each vertex, weighted by face area; sets FVF_NORMAL. Faces without area
// add nothing, and a vertex with none keeps a zero normal.
void ComputeNormals(XMesh* mesh);

// Sorts the faces by attribute (keeping their order within one) and then
// numbers the vertices by first use, leaving out unused ones.
void OptimizeInplace(XMesh* mesh);

// One range per attribute run of faces, in face order; the vertex range
// spans the lowest to the highest vertex the faces use.
std::vector<XAttributeRange> GetAttributeTable(const XMesh& mesh);

// Keeps the four largest influences of each vertex (renormalised), takes
// the faces in attribute then face order and groups them into bone
// combinations whose bones fit `paletteSize`; each combination gets its own
// contiguous copy of the vertices it uses, with weights and palette indices
// written in. Fails when the palette is empty or a face needs more bones
// than it holds.
bool ConvertToIndexedBlendedMesh(const XMesh& mesh, uint32_t paletteSize, XBlendedMesh* out, std::string* error);

}  // namespace plat
