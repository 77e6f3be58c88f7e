/*
 * Builds small X model files in memory, sound ones and deliberately damaged ones, and can save
 * them with their texture to a folder. Mesh builders fill plain Mesh values, Writer turns these
 * into X file objects, and Make runs one body through a text and a binary writer so both forms
 * describe the same model. Members must be written in the order the format's templates give them,
 * and each Begin needs its End. SkinnedGrid stands apart from the set and builds one skinned,
 * animated model of a chosen size and form.
 */
#include "tools/mvmodel/ModelSet.h"

#include "platform/GfxScreenshot.h"
#include "platform/XFileWriter.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace mvmodel {

// Used both in the cube's material and as the file name WriteModelSet saves, so the two stay in
// step.
const char* const kTextureName = "stone.png";

namespace {

using plat::XFileWriter;

struct V3 {
    double x, y, z;
};

struct Material {
    double r, g, b, a;
    std::string texture;
};

// `vertices` and `weights` run in parallel, one weight per listed vertex. `offset` is a 4x4 matrix
// with its translation in elements 12 to 14.
struct Bone {
    std::string name;
    std::vector<int> vertices;
    std::vector<double> weights;
    double offset[16];
};

// Empty optional lists leave their whole object out of the file. `faceMaterials` may be shorter
// than `faces`: SkinBar gives one entry for 14 faces.
struct Mesh {
    std::string name;
    std::vector<V3> positions;
    std::vector<std::vector<int>> faces;
    std::vector<V3> normals;  // one per vertex when not empty
    std::vector<std::pair<double, double>> uvs;
    std::vector<Material> materials;
    std::vector<int> faceMaterials;
    std::vector<Bone> bones;
};

// Writes objects in member order; lists part their elements with ','.
class Writer {
public:
    explicit Writer(XFileWriter::Form form) : w(form) {}

    // The last value takes ';' in place of ',' and so closes the list. An empty list writes
    // nothing, not even a separator.
    void Floats(const std::vector<double>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            w.Float(values[i], i + 1 < values.size() ? ',' : ';');
    }
    void Ints(const std::vector<int>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            w.Int(values[i], i + 1 < values.size() ? ',' : ';');
    }
    void Vectors(const std::vector<V3>& values)
    {
        w.Int(int64_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            w.Float(values[i].x);
            w.Float(values[i].y);
            w.Float(values[i].z, i + 1 < values.size() ? ',' : ';');
        }
        // With no elements there is no last value to carry the closing ';', so it is written here
        // after the count.
        if (values.empty())
            w.Separator(';');
    }
    void Faces(const std::vector<std::vector<int>>& faces)
    {
        w.Int(int64_t(faces.size()));
        for (size_t f = 0; f < faces.size(); ++f) {
            w.Int(int64_t(faces[f].size()));
            Ints(faces[f]);
            w.Separator(f + 1 < faces.size() ? ',' : ';');
        }
    }
    // Reads exactly 16 values from `m`. The extra ';' closes the matrix member that wraps the
    // array.
    void Matrix(const double* m)
    {
        w.Begin("FrameTransformMatrix");
        Floats(std::vector<double>(m, m + 16));
        w.Separator(';');
        w.End();
    }
    void MaterialObject(const Material& m)
    {
        w.Begin("Material");
        // The Material template's order is face colour with alpha, power, specular colour,
        // emissive colour; each colour is a nested member and needs its own closing ';'.
        w.Float(m.r), w.Float(m.g), w.Float(m.b), w.Float(m.a), w.Separator(';');
        w.Float(8.0);
        w.Float(0.2), w.Float(0.2), w.Float(0.2), w.Separator(';');
        w.Float(0.0), w.Float(0.0), w.Float(0.0), w.Separator(';');
        if (!m.texture.empty()) {
            w.Begin("TextureFilename");
            w.String(m.texture);
            w.End();
        }
        w.End();
    }
    void MeshObject(const Mesh& mesh)
    {
        w.Begin("Mesh", mesh.name);
        Vectors(mesh.positions);
        Faces(mesh.faces);
        if (!mesh.normals.empty()) {
            w.Begin("MeshNormals");
            Vectors(mesh.normals);
            // Normals have their own face list in the format. With one normal per vertex the
            // position indices serve for both.
            Faces(mesh.faces);
            w.End();
        }
        if (!mesh.uvs.empty()) {
            w.Begin("MeshTextureCoords");
            w.Int(int64_t(mesh.uvs.size()));
            for (size_t i = 0; i < mesh.uvs.size(); ++i) {
                w.Float(mesh.uvs[i].first);
                w.Float(mesh.uvs[i].second, i + 1 < mesh.uvs.size() ? ',' : ';');
            }
            w.End();
        }
        if (!mesh.materials.empty()) {
            w.Begin("MeshMaterialList");
            // Two counts come first, materials and then face entries, followed by the indices and
            // the nested Material objects.
            w.Int(int64_t(mesh.materials.size()));
            w.Int(int64_t(mesh.faceMaterials.size()));
            Ints(mesh.faceMaterials);
            w.Separator(';');
            for (const Material& m : mesh.materials)
                MaterialObject(m);
            w.End();
        }
        if (!mesh.bones.empty()) {
            w.Begin("XSkinMeshHeader");
            // The members are the most weights per vertex, the most per face, and the bone count.
            // The two 4s are fixed and not worked out from the mesh.
            w.Int(4), w.Int(4), w.Int(int64_t(mesh.bones.size()));
            w.End();
            for (const Bone& bone : mesh.bones) {
                w.Begin("SkinWeights");
                // The bone is tied to a frame by name only, so it must match a Frame written
                // elsewhere in the file.
                w.String(bone.name);
                w.Int(int64_t(bone.vertices.size()));
                Ints(bone.vertices);
                Floats(bone.weights);
                Floats(std::vector<double>(bone.offset, bone.offset + 16));
                w.Separator(';');
                w.End();
            }
        }
        w.End();
    }
    // An AnimationKey of `type` with (time, values) keys.
    void Key(int type, const std::vector<std::pair<int, std::vector<double>>>& keys)
    {
        // In the format type 0 is rotation, 1 scale, 2 position and 4 a whole matrix.
        w.Begin("AnimationKey");
        w.Int(type);
        w.Int(int64_t(keys.size()));
        for (size_t k = 0; k < keys.size(); ++k) {
            w.Int(keys[k].first);
            // The count comes from the list itself, so a key with the wrong number of values can
            // be written, as "bad_keys" does.
            w.Int(int64_t(keys[k].second.size()));
            Floats(keys[k].second);
            w.Separator(k + 1 < keys.size() ? ',' : ';');
        }
        w.End();
    }

    // Public, because the bodies open frames and write references on it directly between calls to
    // the helpers.
    XFileWriter w;
};

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Row-vector layout: the offset sits in the last row, as the format's matrices have it.
std::vector<double> Translation(double x, double y, double z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// A unit cube of 24 vertices, six quads with their own normals and
// coordinates; the top and bottom take material 1, the sides material 0.
Mesh Cube()
{
    Mesh m;
    m.name = "CubeMesh";
    const int axes[6][3] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        const V3 n{double(axes[f][0]), double(axes[f][1]), double(axes[f][2])};
        // Two axes across the face: u and v.
        V3 u = n.y != 0 ? V3{1, 0, 0} : V3{n.z != 0 ? -n.z : 0, 0, n.x != 0 ? n.x : 0};
        V3 v = n.y != 0 ? V3{0, 0, n.y} : V3{0, 1, 0};
        // Corners are not shared between faces, since each face needs its own normal; face f
        // starts at vertex 4 * f.
        const int base = int(m.positions.size());
        const double corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (const auto& c : corners) {
            // For the face with normal (0,0,-1), u is (1,0,0) and v is (0,1,0), so the first
            // corner (-1,1) becomes (-0.5, 0.5, -0.5) with texture coordinates (0,0).
            m.positions.push_back({0.5 * (n.x + c[0] * u.x + c[1] * v.x), 0.5 * (n.y + c[0] * u.y + c[1] * v.y),
                                   0.5 * (n.z + c[0] * u.z + c[1] * v.z)});
            m.normals.push_back(n);
            m.uvs.push_back({(c[0] + 1) / 2, (1 - c[1]) / 2});
        }
        m.faces.push_back({base, base + 1, base + 2, base + 3});
        m.faceMaterials.push_back(f >= 4 ? 1 : 0);
    }
    // The first texture name has a folder part with both kinds of slash, while the file is saved
    // under its bare name. The second material has no texture, so its TextureFilename object is
    // left out.
    m.materials = {{0.8, 0.8, 0.8, 1.0, std::string("..\\tex/../") + kTextureName}, {0.9, 0.5, 0.2, 1.0, ""}};
    return m;
}

// Has no normals, coordinates or materials, so its Mesh object holds positions and faces only. The
// corners run clockwise seen from negative z.
Mesh Quad(const std::string& name, double size, double z)
{
    Mesh m;
    m.name = name;
    m.positions = {{-size, -size, z}, {-size, size, z}, {size, size, z}, {size, -size, z}};
    m.faces = {{0, 1, 2, 3}};
    return m;
}

// A bar along y from 0 to 3: four rings of four vertices, three segments,
// weighted to three bones (the middle rings shared half and half).
Mesh SkinBar(int boneCount)
{
    Mesh m;
    m.name = "Bar";
    const double w = 0.2;
    const double ring[4][2] = {{-w, -w}, {-w, w}, {w, w}, {w, -w}};
    for (int r = 0; r < 4; ++r)
        for (const auto& c : ring)
            m.positions.push_back({c[0], double(r), c[1]});
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 4; ++s) {
            // The modulo joins the last side to the first: for r = 0 and s = 3, a is 3 and b is 0,
            // giving the face 3, 7, 4, 0.
            const int a = r * 4 + s, b = r * 4 + (s + 1) % 4;
            m.faces.push_back({a, a + 4, b + 4, b});
        }
    m.faces.push_back({0, 3, 2, 1});
    m.faces.push_back({12, 13, 14, 15});
    m.materials = {{0.9, 0.9, 0.3, 1.0, ""}};
    m.faceMaterials = {0};
    for (int b = 0; b < boneCount; ++b) {
        Bone bone;
        bone.name = "Bone" + std::to_string(b);
        // Undoes the bone's rest position: SkinBarBody places Bone0 to Bone2 at heights 0, 1 and
        // 2, so their offsets are 0, -1 and -2. Changing one side means changing the other. Bones
        // from 3 on get no vertices.
        const std::vector<double> offset = Translation(0, -double(b < 3 ? b : 0), 0);
        std::copy(offset.begin(), offset.end(), bone.offset);
        if (b < 3)
            for (int v = 0; v < 16; ++v) {
                const int r = v / 4;
                // Ring 0 belongs wholly to bone 0, ring 1 is split between bones 0 and 1, ring 2
                // between 1 and 2. The next line gives ring 3 wholly to bone 2, so each vertex's
                // weights sum to 1.
                const double weight = (r == b) ? (r == 0 || r == 3 ? 1.0 : 0.5) : (r == b + 1 && r < 3 ? 0.5 : 0.0);
                const double last = (b == 2 && r == 3) ? 1.0 : weight;
                if (last > 0) {
                    bone.vertices.push_back(v);
                    bone.weights.push_back(last);
                }
            }
        m.bones.push_back(bone);
    }
    return m;
}

// A strip of `count` quads along x, each weighted wholly to its own bone.
Mesh BoneStrip(const std::string& name, int count)
{
    Mesh m;
    m.name = name;
    for (int i = 0; i <= count; ++i) {
        m.positions.push_back({double(i), 0, 0});
        m.positions.push_back({double(i), 1, 0});
    }
    for (int i = 0; i < count; ++i)
        m.faces.push_back({2 * i, 2 * i + 1, 2 * i + 3, 2 * i + 2});
    for (int b = 0; b < count; ++b) {
        Bone bone;
        bone.name = "Bone" + std::to_string(b);
        std::copy(kIdentity, kIdentity + 16, bone.offset);
        // Each bone lists all four corners of its quad, but the right-hand pair has weight 0
        // except on the last bone. Bone 0 gives vertices 0 and 1 weight 1 and vertices 2 and 3
        // weight 0; bone 1 then gives 2 and 3 their full weight.
        for (int v : {2 * b, 2 * b + 1, 2 * b + 2, 2 * b + 3}) {
            bone.vertices.push_back(v);
            bone.weights.push_back(v < 2 * b + 2 || b + 1 == count ? 1.0 : 0.0);
        }
        m.bones.push_back(bone);
    }
    return m;
}

// A quaternion in the order w, x, y, z, which is why it uses half the angle.
std::vector<double> RotationZ(double angle) { return {std::cos(angle / 2), 0, 0, std::sin(angle / 2)}; }

using Body = std::function<void(Writer&)>;

// The body runs twice, each time on a fresh writer, so it must not change anything it captures or
// the two forms would differ.
ModelFile Make(const std::string& name, const Body& body)
{
    ModelFile file;
    file.name = name;
    Writer text(XFileWriter::Form::Text);
    body(text);
    file.text = text.w.Finish();
    Writer binary(XFileWriter::Form::Binary);
    body(binary);
    file.binary = binary.w.Finish();
    return file;
}

// Takes bytes that no writer produced. `binary` stays empty, which tells WriteModelSet to save
// only the text file.
ModelFile Raw(const std::string& name, const std::string& bytes)
{
    ModelFile file;
    file.name = name;
    file.text.assign(bytes.begin(), bytes.end());
    return file;
}

// `matrix` must hold 16 values, since only its pointer is passed on.
void FrameWithMesh(Writer& x, const std::string& frame, const std::vector<double>& matrix, const Mesh& mesh)
{
    x.w.Begin("Frame", frame);
    x.Matrix(matrix.data());
    x.MeshObject(mesh);
    x.w.End();
}

// The bone frames are nested, so their matrices add up along the chain, while the skin's frame is
// a sibling of Bone0. The frame names must match those SkinBar gives its bones.
void SkinBarBody(Writer& x, int boneCount)
{
    x.w.Begin("Frame", "Root");
    x.w.Begin("Frame", "Bone0");
    x.Matrix(kIdentity);
    x.w.Begin("Frame", "Bone1");
    x.Matrix(Translation(0, 1, 0).data());
    x.w.Begin("Frame", "Bone2");
    x.Matrix(Translation(0, 1, 0).data());
    x.w.End();
    x.w.End();
    x.w.End();
    x.w.Begin("Frame", "Skin");
    x.MeshObject(SkinBar(boneCount));
    x.w.End();
    x.w.End();
}

void BendAnimation(Writer& x)
{
    x.w.Begin("AnimationSet", "Bend");
    for (const char* bone : {"Bone1", "Bone2"}) {
        x.w.Begin("Animation");
        x.w.Reference(bone);
        // Rotations are relative to the parent, so at time 100 Bone1 has turned 0.8 radians and
        // Bone2 1.6 in all.
        x.Key(0, {{0, RotationZ(0)}, {50, RotationZ(0.4)}, {100, RotationZ(0.8)}});
        // Holds both bones at the (0,1,0) offset of their frames while they turn.
        x.Key(2, {{0, {0, 1, 0}}, {100, {0, 1, 0}}});
        x.w.End();
    }
    x.w.End();
}

}  // namespace

std::vector<ModelFile> BuildModelSet()
{
    const std::vector<double> identity(kIdentity, kIdentity + 16);
    std::vector<ModelFile> set;
    set.push_back(Make("cube", [&](Writer& x) { FrameWithMesh(x, "Cube", identity, Cube()); }));
    // A mesh at the top level, with no frame around it.
    set.push_back(Make("mesh_only", [](Writer& x) { x.MeshObject(Quad("Lone", 1.0, 0.0)); }));
    // The frame is closed before the mesh begins, so the mesh is not its child.
    set.push_back(Make("frame_then_mesh", [](Writer& x) {
        x.w.Begin("Frame", "Body");
        x.Matrix(Translation(1, 0, 0).data());
        x.w.End();
        x.MeshObject(Quad("Late", 0.5, 0.0));
    }));
    set.push_back(Make("tree", [&](Writer& x) {
        x.w.Begin("Frame", "Top");
        x.Matrix(kIdentity);
        FrameWithMesh(x, "Left", Translation(-1, 0, 0), Quad("LeftQuad", 0.4, 0.0));
        x.w.Begin("Frame", "Middle");
        x.Matrix(Translation(0, 1, 0).data());
        // Offsets add up through the parents: Inner ends at (1,1,0). "Second" below is a second
        // frame at the top level.
        FrameWithMesh(x, "Inner", Translation(1, 0, 0), Quad("InnerQuad", 0.3, 0.0));
        x.w.End();
        x.w.End();
        FrameWithMesh(x, "Second", identity, Quad("SecondQuad", 0.2, 0.0));
    }));
    set.push_back(Make("skin_bar", [](Writer& x) {
        SkinBarBody(x, 3);
        BendAnimation(x);
    }));
    set.push_back(Make("matrix_keys", [&](Writer& x) {
        FrameWithMesh(x, "Spinner", identity, Quad("SpinQuad", 0.5, 0.0));
        x.w.Begin("AnimationSet", "Spin");
        x.w.Begin("Animation");
        x.w.Reference("Spinner");
        const double c = std::cos(0.5), s = std::sin(0.5);
        // The first matrix scales by 2 and moves by (1,2,3); the second only turns by 0.5 radians
        // about z. Scale, rotation and position thus all change between the keys.
        x.Key(4, {{0, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}},
                  {40, {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}});
        x.w.End();
        x.w.End();
    }));
    // The morph pair shares names, vertex count and faces and differs only in positions: the
    // corner (0.5, 0.5, 0) here is (1, 1, 0.5) in the other.
    set.push_back(Make("morph_a", [&](Writer& x) { FrameWithMesh(x, "Shape", identity, Quad("ShapeQuad", 0.5, 0.0)); }));
    set.push_back(Make("morph_b", [&](Writer& x) { FrameWithMesh(x, "Shape", identity, Quad("ShapeQuad", 1.0, 0.5)); }));
    set.push_back(Make("skin_40_bones", [&](Writer& x) { FrameWithMesh(x, "Strip", identity, BoneStrip("Strip40", 40)); }));
    set.push_back(Make("skin_48_bones", [&](Writer& x) { FrameWithMesh(x, "Strip", identity, BoneStrip("Strip48", 48)); }));
    set.push_back(Make("skin_49_bones", [&](Writer& x) { FrameWithMesh(x, "Strip", identity, BoneStrip("Strip49", 49)); }));

    // Damaged variants.
    set.push_back(Make("one_bad_mesh", [&](Writer& x) {
        x.w.Begin("Frame", "Root");
        x.Matrix(kIdentity);
        FrameWithMesh(x, "A", identity, Quad("GoodA", 0.5, 0.0));
        Mesh bad = Quad("Bad", 0.5, 0.0);
        // Index 9 is out of range for the quad's four vertices. The meshes before and after it are
        // sound, so its effect on its neighbours can be seen.
        bad.faces = {{0, 1, 9}};
        FrameWithMesh(x, "B", identity, bad);
        Mesh c = Quad("GoodC", 0.5, 0.0);
        c.faces = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}};
        FrameWithMesh(x, "C", identity, c);
        x.w.End();
    }));
    set.push_back(Make("bad_material_index", [&](Writer& x) {
        Mesh m = Quad("Wrong", 0.5, 0.0);
        m.materials = {{1, 1, 1, 1, ""}};
        // One material makes 0 the only valid index.
        m.faceMaterials = {1};
        FrameWithMesh(x, "Root", identity, m);
    }));
    set.push_back(Make("unknown_bone", [&](Writer& x) {
        Mesh m = SkinBar(3);
        // No frame bears this name, while the other two bones have theirs.
        m.bones[2].name = "Nowhere";
        x.w.Begin("Frame", "Root");
        x.w.Begin("Frame", "Bone0");
        x.w.End();
        x.w.Begin("Frame", "Bone1");
        x.w.End();
        x.MeshObject(m);
        x.w.End();
    }));
    set.push_back(Make("bad_keys", [&](Writer& x) {
        FrameWithMesh(x, "Target", identity, Quad("KeyQuad", 0.5, 0.0));
        x.w.Begin("AnimationSet", "Broken");
        x.w.Begin("Animation");
        x.w.Reference("Target");
        x.Key(0, {});                                        // no keys
        x.Key(0, {{0, {1, 0, 0}}});                          // three values for a rotation
        x.Key(2, {{10, {0, 0, 0}}, {5, {1, 1, 1}}});         // times out of order
        x.Key(3, {{0, {1, 1, 1}}});                          // a type no curve takes
        x.Key(1, {{0, {1, 1, 1}}, {30, {2, 2, 2}}});         // the one good key
        x.w.End();
        x.w.End();
    }));
    set.push_back(Make("repeated_keys", [&](Writer& x) {
        // Every channel given twice: matrix keys first, then each kind once
        // with values the later block replaces.
        FrameWithMesh(x, "Target", identity, Quad("TwiceQuad", 0.5, 0.0));
        x.w.Begin("AnimationSet", "Twice");
        x.w.Begin("Animation");
        x.w.Reference("Target");
        // A quarter turn about z with the position (7,7,7). It shares no position with the blocks
        // below, so the result shows which block was used.
        const std::vector<double> turned = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 7, 7, 1};
        x.Key(4, {{0, turned}, {30, turned}});
        x.Key(2, {{0, {9, 9, 9}}});
        x.Key(2, {{0, {1, 2, 3}}, {20, {1, 2, 3}}});
        x.Key(1, {{0, {5, 5, 5}}});
        x.Key(1, {{0, {2, 2, 2}}, {20, {2, 2, 2}}});
        x.Key(0, {{0, RotationZ(1.0)}});
        x.Key(0, {{0, RotationZ(0)}, {20, RotationZ(0)}});
        x.w.End();
        x.w.End();
    }));
    set.push_back(Make("long_names", [&](Writer& x) {
        x.w.Begin("Frame", "Root");
        // Names of 100 characters for mesh and frame, and below a texture name of 304, to go past
        // short fixed-size name buffers.
        Mesh m = Quad(std::string(100, 'm'), 0.5, 0.0);
        FrameWithMesh(x, std::string(100, 'f'), identity, m);
        Mesh tex = Quad("LongTexture", 0.5, 0.0);
        tex.materials = {{1, 1, 1, 1, std::string(300, 't') + ".png"}};
        tex.faceMaterials = {0};
        FrameWithMesh(x, "Other", identity, tex);
        x.w.End();
    }));
    set.push_back(Raw("compressed", "xof 0303tzip0032\x10\x00\x00\x00garbage"));
    // Ends after 6 bytes, inside the format's 16-byte header.
    set.push_back(Raw("short_header", "xof 03"));
    // Breaks off after the three vertices, with no faces and neither brace closed.
    set.push_back(Raw("unterminated", "xof 0303txt 0032\nFrame Root {\n  Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n"));
    return set;
}

std::vector<uint8_t> TexturePng()
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Squares of 4 pixels: (0,0) is light, (4,0) gives 1 and is dark, (4,4) gives 2 and is
            // light again.
            const bool light = ((x / 4) + (y / 4)) % 2 == 0;
            const uint8_t pixel[4] = {uint8_t(light ? 0xE0 : 0x40), uint8_t(light ? 0xD0 : 0x70),
                                      uint8_t(light ? 0xA0 : 0xC0), 0xFF};
            rgba.insert(rgba.end(), pixel, pixel + 4);
        }
    return plat::EncodePngRgba(rgba.data(), 16, 16);
}

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered data may fail to reach the disk only at fclose, so its result counts as well. The
    // file is closed even after a short write, and a failed open makes both flags false.
    const bool closed = file && std::fclose(file) == 0;
    if (!(written && closed) && error)
        *error = "cannot write " + path;
    return written && closed;
}

}  // namespace

// The folder must already exist. The first failure ends the run and leaves the files written so
// far in place; `error` may be null.
bool WriteModelSet(const std::string& folder, std::string* error)
{
    const std::vector<uint8_t> png = TexturePng();
    if (png.empty()) {
        if (error)
            *error = "cannot encode the texture";
        return false;
    }
    if (!WriteFile(folder + "/" + kTextureName, png, error))
        return false;
    for (const ModelFile& file : BuildModelSet()) {
        if (!WriteFile(folder + "/" + file.name + "_txt.x", file.text, error))
            return false;
        if (!file.binary.empty() && !WriteFile(folder + "/" + file.name + "_bin.x", file.binary, error))
            return false;
    }
    return true;
}

std::vector<uint8_t> SkinnedGrid(bool binary, int columns, int rows, int bones, int keys)
{
    Writer x(binary ? XFileWriter::Form::Binary : XFileWriter::Form::Text);
    const int across = columns + 1, vertices = across * (rows + 1);
    x.w.Begin("Frame", "Root");
    // The bones are empty sibling frames without matrices; the skin weights and the animations
    // below find them by these names.
    for (int b = 0; b < bones; ++b) {
        x.w.Begin("Frame", "Bone" + std::to_string(b));
        x.w.End();
    }
    Mesh m;
    m.name = "Grid";
    for (int v = 0; v < vertices; ++v)
        m.positions.push_back({double(v % across), double(v / across), 0});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int a = r * across + c;
            // Two triangles per cell: with 3 columns a row has 4 vertices, so cell 0 gives 0, 1, 4
            // and 1, 5, 4.
            m.faces.push_back({a, a + 1, a + across});
            m.faces.push_back({a + 1, a + across + 1, a + across});
        }
    m.materials = {{1, 1, 1, 1, ""}};
    m.faceMaterials = {0};
    // Bone b holds the columns of its band, sharing the band edges with its neighbour.
    for (int b = 0; b < bones; ++b) {
        Bone bone;
        bone.name = "Bone" + std::to_string(b);
        std::copy(kIdentity, kIdentity + 16, bone.offset);
        for (int v = 0; v < vertices; ++v) {
            // Integer division spreads the vertex columns over the bones. With 4 vertex columns
            // and 2 bones, columns 0 and 1 fall in band 0 and take 0.75 from bone 0 and 0.25 from
            // bone 1; columns 2 and 3 fall in band 1.
            const int band = (v % across) * bones / across;
            if (band == b || band == b - 1) {
                bone.vertices.push_back(v);
                bone.weights.push_back(band == b ? 0.75 : 0.25);
            }
        }
        m.bones.push_back(bone);
    }
    x.w.Begin("Frame", "Body");
    x.MeshObject(m);
    x.w.End();
    x.w.End();
    x.w.Begin("AnimationSet", "Bend");
    for (int b = 0; b < bones; ++b) {
        x.w.Begin("Animation");
        x.w.Reference("Bone" + std::to_string(b));
        for (const int type : {0, 2}) {
            std::vector<std::pair<int, std::vector<double>>> list;
            for (int k = 0; k < keys; ++k)
                list.push_back({k * 10, type == 0 ? RotationZ(0.01 * k) : std::vector<double>{0.01 * k, 0, 0}});
            x.Key(type, list);
        }
        x.w.End();
    }
    x.w.End();
    return x.w.Finish();
}

}  // namespace mvmodel
