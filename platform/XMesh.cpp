/*
 * Turns a parsed mesh object into indexed triangles and reworks such meshes for drawing.
 * LoadMeshFromX gathers the raw arrays in a Source through the Read functions, then splits
 * vertices by normal, fans the faces and spreads the skin weights over the copies. The other
 * functions work on a finished XMesh and rely on its layout: three indices and one attribute per
 * triangle, and bone vertex and weight arrays that run in step. ConvertToIndexedBlendedMesh goes
 * further and cuts a skinned mesh into groups of faces whose bones fit one palette.
 */
#include "platform/XMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace plat {

namespace {

// Bounds-checked reading of a data object's flat members.
class Cursor {
public:
    // Keeps a reference to the object's bytes, so the XFileData must outlive the cursor.
    explicit Cursor(const XFileData& d) : data_(d.GetData()) {}
    bool U32(uint32_t& v) { return Take(&v, 4); }
    bool U16(uint16_t& v) { return Take(&v, 2); }
    bool F32(float& v) { return Take(&v, 4); }
    bool Floats(float* v, size_t n) { return Take(v, 4 * n); }
    // The flat data holds a string as a pointer, so this reads sizeof(s) bytes; a null pointer
    // counts as a failed read.
    bool Str(const char*& s) { return Take(&s, sizeof(s)) && s; }
    // True when `count` items of `each` bytes can still follow.
    bool Holds(uint64_t count, size_t each) const { return count <= (data_.size() - pos_) / each; }

private:
    bool Take(void* out, size_t n)
    {
        // pos_ never passes the size, so the subtraction cannot wrap. A failed read leaves both
        // the output and pos_ as they were.
        if (data_.size() - pos_ < n)
            return false;
        std::memcpy(out, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
};

struct Face {
    std::vector<uint32_t> corners;
};

// Reads a face count, then for each face a corner count and its indices, all of which must be
// below limit. It serves vertex and normal faces alike; what names the kind in the error text.
bool ReadFaces(Cursor& c, uint32_t limit, std::vector<Face>& faces, std::string& error, const char* what)
{
    uint32_t count = 0;
    // Each face takes at least the 4 bytes of its corner count, so this bounds the resize below by
    // the data at hand: with 100 bytes left, a count above 25 is refused before anything is
    // allocated.
    if (!c.U32(count) || !c.Holds(count, 4)) {
        error = std::string("bad ") + what + " face count";
        return false;
    }
    faces.resize(count);
    for (Face& f : faces) {
        uint32_t n = 0;
        if (!c.U32(n) || !c.Holds(n, 4)) {
            error = std::string("bad ") + what + " face";
            return false;
        }
        if (n < 3) {
            error = std::string("a ") + what + " face of fewer than three corners";
            return false;
        }
        f.corners.resize(n);
        for (uint32_t& i : f.corners)
            if (!c.U32(i) || i >= limit) {
                error = std::string(what) + " index at or past its count";
                return false;
            }
    }
    return true;
}

bool ReadMaterial(const XFileData& d, XMeshMaterial& m, std::string& error)
{
    Cursor c(d);
    // The reads run in file order and stop at the first failure, so the order of the terms is the
    // record layout.
    if (!c.Floats(m.diffuse, 4) || !c.F32(m.power) || !c.Floats(m.specular, 3) || !c.Floats(m.emissive, 3)) {
        error = "bad material";
        return false;
    }
    for (size_t i = 0; i < d.GetChildCount(); ++i) {
        const XFileData* child = d.GetChild(i);
        if (child->GetType() != xguid::TextureFilename)
            continue;
        Cursor t(*child);
        const char* name = nullptr;
        if (!t.Str(name)) {
            error = "bad texture file name";
            return false;
        }
        if (std::strlen(name) > kXMaxTextureName) {
            error = "texture file name too long";
            return false;
        }
        // With several texture children the last one wins.
        m.texture = name;
    }
    return true;
}

// The mesh as the file stores it, before splitting. Normals have their own face list, so a vertex
// can meet a different normal at each corner, while uv and colors go by source vertex.
struct Source {
    std::vector<Vector3> positions;
    std::vector<Face> faces;
    std::vector<Vector3> normals;
    std::vector<Face> faceNormals;  // empty without normals
    std::vector<float> uv;          // two per source vertex, empty without
    std::vector<std::pair<bool, uint32_t>> colors;
    std::vector<uint32_t> faceMaterials;
};

// Runs after s.faces is filled, because the normal faces must match it face by face and corner by
// corner; LoadMeshFromX then uses one pair of indices for both lists.
bool ReadNormals(const XFileData& d, Source& s, std::string& error)
{
    Cursor c(d);
    uint32_t n = 0;
    if (!c.U32(n) || !c.Holds(n, 12)) {
        error = "bad normal count";
        return false;
    }
    s.normals.resize(n);
    // Holds has already covered these bytes, so the result of each read needs no check.
    for (Vector3& v : s.normals)
        c.Floats(&v.x, 3);
    if (!ReadFaces(c, n, s.faceNormals, error, "normal"))
        return false;
    if (s.faceNormals.size() != s.faces.size()) {
        error = "normal faces do not match the faces";
        return false;
    }
    for (size_t i = 0; i < s.faces.size(); ++i)
        if (s.faceNormals[i].corners.size() != s.faces[i].corners.size()) {
            error = "normal face corners do not match the face";
            return false;
        }
    return true;
}

bool ReadCoords(const XFileData& d, Source& s, std::string& error)
{
    Cursor c(d);
    uint32_t n = 0;
    // Coordinates go by vertex, so the count must equal the vertex count exactly; each takes two
    // floats, 8 bytes.
    if (!c.U32(n) || n != s.positions.size() || !c.Holds(n, 8)) {
        error = "texture coordinate count does not match the vertices";
        return false;
    }
    s.uv.resize(size_t(n) * 2);
    return c.Floats(s.uv.data(), s.uv.size());
}

// Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5 + 0.5 = 128. Values outside are
// clamped, and with this argument order a NaN ends up as 0.
uint32_t Channel(float v)
{
    const float clamped = std::min(1.0f, std::max(0.0f, v));
    return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
}

bool ReadColors(const XFileData& d, Source& s, std::string& error)
{
    Cursor c(d);
    uint32_t n = 0;
    // An entry is a 4-byte vertex index and four floats, 20 bytes, so the reads in the loop cannot
    // run short.
    if (!c.U32(n) || !c.Holds(n, 20)) {
        error = "bad vertex colour count";
        return false;
    }
    // The list may skip vertices, which then stay opaque white; a vertex listed twice keeps its
    // last colour.
    s.colors.assign(s.positions.size(), {false, 0xFFFFFFFF});
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t index = 0;
        float rgba[4];
        c.U32(index);
        c.Floats(rgba, 4);
        if (index >= s.positions.size()) {
            error = "vertex colour of a vertex that does not exist";
            return false;
        }
        // The file gives red, green, blue, alpha, and alpha moves to the top byte: (1, 0, 0, 1)
        // becomes 0xFFFF0000.
        s.colors[index] = {true, (Channel(rgba[3]) << 24) | (Channel(rgba[0]) << 16) | (Channel(rgba[1]) << 8) |
                                     Channel(rgba[2])};
    }
    return true;
}

// The list gives a material count, a face count and one material index per face; the materials
// themselves are child objects. The face count is not compared with s.faces here, as LoadMeshFromX
// handles a short list.
bool ReadMaterialList(const XFileData& d, Source& s, XMesh& out, std::string& error)
{
    Cursor c(d);
    uint32_t count = 0, n = 0;
    if (!c.U32(count) || !c.U32(n) || !c.Holds(n, 4)) {
        error = "bad material list";
        return false;
    }
    s.faceMaterials.resize(n);
    for (uint32_t& m : s.faceMaterials)
        if (!c.U32(m) || m >= count) {
            error = "face material index at or past the material count";
            return false;
        }
    // Stops once count materials are read, so further ones are ignored. Children of other types do
    // not use up an index.
    for (size_t i = 0; i < d.GetChildCount() && out.materials.size() < count; ++i) {
        const XFileData* child = d.GetChild(i);
        if (child->GetType() != xguid::Material)
            continue;
        XMeshMaterial m;
        if (!ReadMaterial(*child, m, error))
            return false;
        out.materials.push_back(std::move(m));
    }
    if (out.materials.size() != count) {
        error = "fewer materials than the material list counts";
        return false;
    }
    return true;
}

bool ReadSkin(const XFileData& d, uint32_t vertexCount, XMeshBone& bone, std::string& error)
{
    Cursor c(d);
    const char* name = nullptr;
    uint32_t n = 0;
    // Each influence takes a 4-byte index and a 4-byte weight, but all the indices come first and
    // then all the weights.
    if (!c.Str(name) || !c.U32(n) || !c.Holds(n, 8)) {
        error = "bad skin weights";
        return false;
    }
    bone.name = name;
    bone.vertices.resize(n);
    bone.weights.resize(n);
    for (uint32_t& v : bone.vertices)
        if (!c.U32(v) || v >= vertexCount) {
            error = "skin weight of a vertex that does not exist";
            return false;
        }
    c.Floats(bone.weights.data(), n);
    // Holds covered only the indices and weights, so the matrix that follows needs its own check.
    if (!c.Floats(&bone.offset.m[0][0], 16)) {
        error = "bad skin weights";
        return false;
    }
    return true;
}

// Vertices and faces are read before the children, since the child readers check their counts and
// indices against them. Materials, bones and format bits go straight into out, and the rest into s
// for the splitting step.
bool ReadSource(const XFileData& d, Source& s, XMesh& out, std::string& error)
{
    Cursor c(d);
    uint32_t n = 0;
    if (!c.U32(n) || !c.Holds(n, 12)) {
        error = "bad vertex count";
        return false;
    }
    s.positions.resize(n);
    for (Vector3& v : s.positions)
        c.Floats(&v.x, 3);
    if (!ReadFaces(c, n, s.faces, error, "vertex"))
        return false;
    for (size_t i = 0; i < d.GetChildCount(); ++i) {
        const XFileData* child = d.GetChild(i);
        const XGuid& type = child->GetType();
        bool ok = true;
        if (type == xguid::MeshNormals) {
            ok = ReadNormals(*child, s, error);
            out.fvf |= FVF_NORMAL;
        } else if (type == xguid::MeshTextureCoords) {
            ok = ReadCoords(*child, s, error);
            out.fvf |= FVF_TEX1;
        } else if (type == xguid::MeshVertexColors) {
            ok = ReadColors(*child, s, error);
            out.fvf |= FVF_DIFFUSE;
        } else if (type == xguid::MeshMaterialList) {
            ok = ReadMaterialList(*child, s, out, error);
        } else if (type == xguid::XSkinMeshHeader) {
            // A header too short to read leaves perVertex at 0 and does not refuse the mesh.
            Cursor h(*child);
            uint16_t perVertex = 0;
            h.U16(perVertex);
            out.maxSkinWeightsPerVertex = perVertex;
        } else if (type == xguid::SkinWeights) {
            XMeshBone bone;
            ok = ReadSkin(*child, n, bone, error);
            out.bones.push_back(std::move(bone));
        }
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

// Builds into made and moves it to *out only on success, so a refused mesh leaves *out untouched.
// error may be null and is written only on failure.
bool LoadMeshFromX(const XFileData& mesh, XMesh* out, std::string* error)
{
    std::string message;
    XMesh made;
    Source s;
    if (mesh.GetType() != xguid::Mesh) {
        message = "not a mesh";
    } else if (ReadSource(mesh, s, made, message)) {
        // Split vertices: (source vertex, normal) pairs; source vertices keep
        // their places with the normal of their first corner.
        std::vector<uint32_t> source(s.positions.size());
        // Signed 64-bit, so that -1 can mean "no normal yet" while any 32-bit normal index remains
        // possible.
        std::vector<int64_t> firstNormal(s.positions.size(), -1);
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> extra;
        for (uint32_t i = 0; i < source.size(); ++i)
            source[i] = i;
        // Returns the output vertex for a source vertex and normal. With 4 source vertices, vertex
        // 2 first met with normal 5 stays 2; met with normal 7 it becomes new vertex 4 and
        // source[4] is 2; a later (2, 7) finds 4 again in extra.
        auto vertexOf = [&](uint32_t v, uint32_t normal) -> uint32_t {
            if (firstNormal[v] < 0 || firstNormal[v] == normal) {
                firstNormal[v] = normal;
                return v;
            }
            // The size is the index a new copy would take. If the pair is already there, emplace
            // keeps the old entry and nothing is appended.
            const auto it = extra.emplace(std::make_pair(v, normal), static_cast<uint32_t>(source.size()));
            if (it.second)
                source.push_back(v);
            return it.first->second;
        };
        std::vector<uint32_t> normalOf(s.positions.size(), 0);
        const bool normals = !s.faceNormals.empty();
        for (size_t f = 0; f < s.faces.size(); ++f) {
            const Face& face = s.faces[f];
            std::vector<uint32_t> corners(face.corners.size());
            for (size_t k = 0; k < corners.size(); ++k) {
                // Without normals each corner uses 0, so no vertex is ever split.
                const uint32_t normal = normals ? s.faceNormals[f].corners[k] : 0;
                corners[k] = vertexOf(face.corners[k], normal);
                if (corners[k] < normalOf.size())
                    normalOf[corners[k]] = normal;
            }
            uint32_t attribute = 0;
            // Faces past the end of the material list take its last entry: a list of {0, 1} over
            // four faces gives 0, 1, 1, 1.
            if (!s.faceMaterials.empty())
                attribute = f < s.faceMaterials.size() ? s.faceMaterials[f] : s.faceMaterials.back();
            // Five corners give three triangles: (0, 1, 2), (0, 2, 3) and (0, 3, 4). Each repeats
            // the face's attribute, which keeps attributes at one per triangle.
            for (size_t k = 1; k + 1 < corners.size(); ++k) {
                made.indices.insert(made.indices.end(), {corners[0], corners[k], corners[k + 1]});
                made.attributes.push_back(attribute);
            }
        }
        made.vertices.resize(source.size());
        for (uint32_t i = 0; i < source.size(); ++i) {
            XMeshVertex& v = made.vertices[i];
            const uint32_t from = source[i];
            v.position = s.positions[from];
            // normalOf covers only source vertices; appended copies take entry 0 for now and get
            // their own normal from extra below. Entry 0 exists, because having normal faces means
            // that some corner index passed the check against the normal count.
            if (normals)
                v.normal = s.normals[i < normalOf.size() ? normalOf[i] : 0];
            if (!s.uv.empty()) {
                v.u = s.uv[2 * size_t(from)];
                v.v = s.uv[2 * size_t(from) + 1];
            }
            if (!s.colors.empty())
                v.color = s.colors[from].second;
        }
        for (const auto& e : extra)
            if (normals)
                made.vertices[e.second].normal = s.normals[e.first.second];
        // Weights follow every copy of their vertex.
        std::vector<std::vector<uint32_t>> copies(s.positions.size());
        for (uint32_t i = 0; i < source.size(); ++i)
            copies[source[i]].push_back(i);
        for (XMeshBone& bone : made.bones) {
            // Copying the bone keeps its name and offset; only the influence lists are rebuilt. If
            // vertex 2 has weight 0.5 and was copied to 4, the new lists hold 2 and 4, both with
            // 0.5.
            XMeshBone split = bone;
            split.vertices.clear();
            split.weights.clear();
            for (size_t k = 0; k < bone.vertices.size(); ++k)
                for (uint32_t copy : copies[bone.vertices[k]]) {
                    split.vertices.push_back(copy);
                    split.weights.push_back(bone.weights[k]);
                }
            bone = std::move(split);
        }
        *out = std::move(made);
        return true;
    }
    if (error)
        *error = message;
    return false;
}

// Entry face * 3 + e belongs to the edge from corner e to corner (e + 1) % 3. Comparing positions
// and not indices lets faces meet across vertices that were split for their normals.
std::vector<uint32_t> GenerateAdjacency(const XMesh& mesh)
{
    // Point representatives: the first vertex of each exact position.
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> first;
    std::vector<uint32_t> rep(mesh.vertices.size());
    for (uint32_t i = 0; i < mesh.vertices.size(); ++i) {
        uint32_t bits[3];
        // Comparing raw bits gives the map a strict order even for NaN, but it keeps 0.0 and -0.0
        // apart.
        std::memcpy(bits, &mesh.vertices[i].position, 12);
        rep[i] = first.emplace(std::make_tuple(bits[0], bits[1], bits[2]), i).first->second;
    }
    const uint32_t faces = mesh.GetFaceCount();
    std::vector<uint32_t> adjacency(size_t(faces) * 3, 0xFFFFFFFF);
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> edges;  // -> face * 3 + edge
    for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t e = 0; e < 3; ++e) {
            const uint32_t a = rep[mesh.indices[f * 3 + e]], b = rep[mesh.indices[f * 3 + (e + 1) % 3]];
            // Sorting the two ends makes the key the same whichever way a face runs along the
            // edge.
            edges[{std::min(a, b), std::max(a, b)}].push_back(f * 3 + e);
        }
    for (const auto& entry : edges) {
        const std::vector<uint32_t>& list = entry.second;
        // Users of an edge are paired in face order, so a third face on the same edge stays
        // without a neighbour. A list of {1, 5} joins face 0 at its edge 1 with face 1 at its edge
        // 2.
        for (size_t i = 0; i + 1 < list.size(); i += 2) {
            adjacency[list[i]] = list[i + 1] / 3;
            adjacency[list[i + 1]] = list[i] / 3;
        }
    }
    return adjacency;
}

// Only fields that fvf has and the source format lacks are reset. Dropping a field leaves its
// values in the records, but adding it back in a later clone resets them.
XMesh CloneMeshFVF(const XMesh& mesh, uint32_t fvf)
{
    XMesh clone = mesh;
    for (XMeshVertex& v : clone.vertices) {
        if (!(mesh.fvf & FVF_NORMAL) && (fvf & FVF_NORMAL))
            v.normal = {0, 0, 0};
        if (!(mesh.fvf & FVF_TEX1) && (fvf & FVF_TEX1))
            v.u = v.v = 0;
        if (!(mesh.fvf & FVF_DIFFUSE) && (fvf & FVF_DIFFUSE))
            v.color = 0xFFFFFFFF;
    }
    clone.fvf = fvf;
    return clone;
}

// Sums go by vertex index, so copies of one position get separate normals. Corner order sets the
// direction: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
void ComputeNormals(XMesh* mesh)
{
    std::vector<Vector3> sums(mesh->vertices.size(), Vector3{0, 0, 0});
    for (uint32_t f = 0; f < mesh->GetFaceCount(); ++f) {
        const uint32_t* i = &mesh->indices[size_t(f) * 3];
        const Vector3& a = mesh->vertices[i[0]].position;
        const Vector3& b = mesh->vertices[i[1]].position;
        const Vector3& c = mesh->vertices[i[2]].position;
        const Vector3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        // The cross product's length is twice the area: area weighting for free.
        const Vector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        for (int k = 0; k < 3; ++k) {
            sums[i[k]].x += n.x;
            sums[i[k]].y += n.y;
            sums[i[k]].z += n.z;
        }
    }
    for (size_t v = 0; v < sums.size(); ++v) {
        const Vector3& n = sums[v];
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A zero length would divide by zero, and an overflowed or NaN sum has no usable
        // direction; both give a zero normal.
        mesh->vertices[v].normal =
            length > 0 && std::isfinite(length) ? Vector3{n.x / length, n.y / length, n.z / length} : Vector3{0, 0, 0};
    }
    mesh->fvf |= FVF_NORMAL;
}

void OptimizeInplace(XMesh* mesh)
{
    const uint32_t faces = mesh->GetFaceCount();
    std::vector<uint32_t> order(faces);
    for (uint32_t f = 0; f < faces; ++f)
        order[f] = f;
    // The sort must be stable to keep the face order within an attribute.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return mesh->attributes[a] < mesh->attributes[b]; });
    // Old vertex to new vertex, with 0xFFFFFFFF for one not met yet. If the first triangle is (5,
    // 2, 7), then 5, 2 and 7 become 0, 1 and 2.
    std::vector<uint32_t> newIndex(mesh->vertices.size(), 0xFFFFFFFF);
    std::vector<XMeshVertex> vertices;
    std::vector<uint32_t> indices, attributes;
    indices.reserve(mesh->indices.size());
    attributes.reserve(faces);
    for (uint32_t f : order) {
        for (int k = 0; k < 3; ++k) {
            // A reference, so the number assigned below is stored in newIndex for later corners.
            uint32_t& slot = newIndex[mesh->indices[size_t(f) * 3 + k]];
            if (slot == 0xFFFFFFFF) {
                slot = static_cast<uint32_t>(vertices.size());
                vertices.push_back(mesh->vertices[mesh->indices[size_t(f) * 3 + k]]);
            }
            indices.push_back(slot);
        }
        attributes.push_back(mesh->attributes[f]);
    }
    for (XMeshBone& bone : mesh->bones) {
        XMeshBone kept = bone;
        kept.vertices.clear();
        kept.weights.clear();
        for (size_t k = 0; k < bone.vertices.size(); ++k)
            if (newIndex[bone.vertices[k]] != 0xFFFFFFFF) {
                kept.vertices.push_back(newIndex[bone.vertices[k]]);
                kept.weights.push_back(bone.weights[k]);
            }
        bone = std::move(kept);
    }
    // Replaced only now, because the loops above still read the old arrays.
    mesh->vertices = std::move(vertices);
    mesh->indices = std::move(indices);
    mesh->attributes = std::move(attributes);
}

namespace {

// Widens a range's vertex span to cover one face.
void CoverFace(const XMesh& mesh, uint32_t face, uint32_t& low, uint32_t& high)
{
    for (int k = 0; k < 3; ++k) {
        low = std::min(low, mesh.indices[size_t(face) * 3 + k]);
        high = std::max(high, mesh.indices[size_t(face) * 3 + k]);
    }
}

}  // namespace

// Opens a range whenever the attribute differs from that of the face before, so an attribute that
// comes back later gets a second range. After OptimizeInplace the faces are sorted and each
// attribute has just one.
std::vector<XAttributeRange> GetAttributeTable(const XMesh& mesh)
{
    std::vector<XAttributeRange> table;
    uint32_t low = 0, high = 0;
    for (uint32_t f = 0; f < mesh.GetFaceCount(); ++f) {
        if (table.empty() || table.back().attribId != mesh.attributes[f]) {
            XAttributeRange r;
            r.attribId = mesh.attributes[f];
            r.faceStart = f;
            table.push_back(r);
            low = 0xFFFFFFFF;
            high = 0;
        }
        XAttributeRange& r = table.back();
        ++r.faceCount;
        CoverFace(mesh, f, low, high);
        r.vertexStart = low;
        // The span includes vertices between the two ends that the range may not use: a single
        // face (4, 9, 6) gives start 4 and count 6.
        r.vertexCount = high - low + 1;
    }
    return table;
}

namespace {

struct Influence {
    uint32_t bone;
    float weight;
};

// The four largest influences of each vertex, renormalised.
std::vector<std::vector<Influence>> Influences(const XMesh& mesh)
{
    std::vector<std::vector<Influence>> all(mesh.vertices.size());
    for (uint32_t b = 0; b < mesh.bones.size(); ++b)
        for (size_t k = 0; k < mesh.bones[b].vertices.size(); ++k)
            if (mesh.bones[b].weights[k] > 0)
                all[mesh.bones[b].vertices[k]].push_back({b, mesh.bones[b].weights[k]});
    for (auto& list : all) {
        // Lists are filled bone by bone, so equal weights keep the lower bone first.
        std::stable_sort(list.begin(), list.end(),
                         [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
        if (list.size() > 4)
            list.resize(4);
        float sum = 0;
        for (const Influence& i : list)
            sum += i.weight;
        // Weights 4, 2, 1, 1, 1 lose the last one and are divided by 8, giving 0.5, 0.25, 0.125
        // and 0.125. A vertex without influences keeps an empty list.
        for (Influence& i : list)
            i.weight /= sum;
    }
    return all;
}

}  // namespace

// Takes the faces greedily: each joins the current combination if its missing bones still fit the
// palette, and otherwise starts a new one. *out is written only on success.
bool ConvertToIndexedBlendedMesh(const XMesh& mesh, uint32_t paletteSize, XBlendedMesh* out, std::string* error)
{
    if (paletteSize == 0) {
        if (error)
            *error = "empty bone palette";
        return false;
    }
    const auto influences = Influences(mesh);
    XBlendedMesh made;
    made.mesh.fvf = mesh.fvf;
    made.mesh.materials = mesh.materials;
    made.mesh.bones = mesh.bones;
    made.mesh.maxSkinWeightsPerVertex = mesh.maxSkinWeightsPerVertex;
    for (const auto& list : influences)
        made.maxInfluences = std::max(made.maxInfluences, static_cast<uint32_t>(list.size()));
    // Names, offsets and bone numbers stay, as boneIds refers to them; the influence lists are
    // refilled below with the new vertex copies.
    for (XMeshBone& bone : made.mesh.bones) {
        bone.vertices.clear();
        bone.weights.clear();
    }

    const uint32_t faces = mesh.GetFaceCount();
    std::vector<uint32_t> order(faces);
    for (uint32_t f = 0; f < faces; ++f)
        order[f] = f;
    // A combination ends when the attribute changes, so grouping equal attributes avoids needless
    // splits.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return mesh.attributes[a] < mesh.attributes[b]; });

    std::map<uint32_t, uint32_t> slots;  // bone -> palette slot of the current combination
    // Source vertex -> its copy in the current combination, valid while the
    // vertex's stamp is the combination's number.
    std::vector<uint32_t> copyOf(mesh.vertices.size(), 0), copyStamp(mesh.vertices.size(), 0);
    made.mesh.vertices.reserve(mesh.indices.size());  // at most one copy per corner
    made.mesh.indices.reserve(mesh.indices.size());
    made.mesh.attributes.reserve(faces);
    for (uint32_t f : order) {
        // Bones of this face that have no slot yet, each listed once even if several corners share
        // it.
        std::vector<uint32_t> needed;
        for (int k = 0; k < 3; ++k)
            for (const Influence& i : influences[mesh.indices[size_t(f) * 3 + k]])
                if (!slots.count(i.bone) && std::find(needed.begin(), needed.end(), i.bone) == needed.end())
                    needed.push_back(i.bone);
        const bool newAttribute = made.combinations.empty() || made.combinations.back().range.attribId != mesh.attributes[f];
        // With a palette of 4, 3 slots taken and 2 bones missing, 3 + 2 > 4 starts a new
        // combination.
        if (newAttribute || slots.size() + needed.size() > paletteSize) {
            XBoneCombination c;
            c.range.attribId = mesh.attributes[f];
            // The sizes so far are where this combination's faces and vertices begin, so it must
            // be set up before any of them is appended.
            c.range.faceStart = static_cast<uint32_t>(made.mesh.attributes.size());
            c.range.vertexStart = static_cast<uint32_t>(made.mesh.vertices.size());
            c.boneIds.assign(paletteSize, 0xFFFFFFFF);
            made.combinations.push_back(std::move(c));
            slots.clear();
            needed.clear();
            // With slots cleared, bones that were already in the old palette need a slot again, so
            // the list is rebuilt without that filter.
            for (int k = 0; k < 3; ++k)
                for (const Influence& i : influences[mesh.indices[size_t(f) * 3 + k]])
                    if (std::find(needed.begin(), needed.end(), i.bone) == needed.end())
                        needed.push_back(i.bone);
            // Even an empty palette cannot take this face. Three corners of at most four
            // influences need at most 12 bones, so this cannot happen with 12 slots or more.
            if (needed.size() > paletteSize) {
                if (error)
                    *error = "a face needs more bones than the palette holds";
                return false;
            }
        }
        XBoneCombination& c = made.combinations.back();
        for (uint32_t bone : needed) {
            // Taken before the insertion, so the new entry does not count itself and slots run 0,
            // 1, 2 without gaps.
            const uint32_t slot = static_cast<uint32_t>(slots.size());
            slots[bone] = slot;
            c.boneIds[slot] = bone;
        }
        for (int k = 0; k < 3; ++k) {
            const uint32_t source = mesh.indices[size_t(f) * 3 + k];
            // At least one combination exists here, so the stamp never equals the initial 0. A new
            // combination changes the stamp and so retires all earlier copies without clearing the
            // arrays.
            const uint32_t stamp = static_cast<uint32_t>(made.combinations.size());
            if (copyStamp[source] != stamp) {
                const uint32_t copy = static_cast<uint32_t>(made.mesh.vertices.size());
                copyStamp[source] = stamp;
                copyOf[source] = copy;
                XMeshVertex v = mesh.vertices[source];
                const auto& list = influences[source];
                for (size_t i = 0; i < list.size(); ++i) {
                    // Influences keeps at most four entries, which fits palette; the fourth weight
                    // is not stored, as it follows from the other three.
                    if (i < 3)
                        v.blend[i] = list[i].weight;
                    v.palette[i] = static_cast<uint8_t>(slots[list[i].bone]);
                    made.mesh.bones[list[i].bone].vertices.push_back(copy);
                    made.mesh.bones[list[i].bone].weights.push_back(list[i].weight);
                }
                made.mesh.vertices.push_back(v);
                // Copies are appended only for the current combination, so its vertices stay
                // contiguous and start plus count describes them exactly.
                ++c.range.vertexCount;
            }
            made.mesh.indices.push_back(copyOf[source]);
        }
        made.mesh.attributes.push_back(mesh.attributes[f]);
        ++c.range.faceCount;
    }
    *out = std::move(made);
    return true;
}

}  // namespace plat
