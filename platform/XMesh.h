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

bool LoadMeshFromX(const XFileData& mesh, XMesh* out, std::string* error);

// Three neighbours per triangle (0xFFFFFFFF for none) across edges whose
// end positions are equal bit for bit (epsilon 0).
std::vector<uint32_t> GenerateAdjacency(const XMesh& mesh);

}  // namespace plat
