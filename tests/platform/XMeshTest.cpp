// Meshes from X files: fan splitting, vertex splitting by normals with the
// coordinates and weights that follow, materials, adjacency, and the
// damaged meshes refused with their reason.
#include "platform/XMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

using plat::XMesh;

// `Load` runs a text body through the X-file reader and hands the mesh object to `LoadMeshFromX`,
// so the tests below check both steps together.
class XMeshTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(file_.RegisterStandardTemplates(nullptr)); }

    // Loads the first Mesh of a text file body (after other top-level objects).
    bool Load(const std::string& body, XMesh* mesh, std::string* error)
    {
        const std::string text = "xof 0303txt 0032\n" + body;
        xe_ = file_.Load(text.data(), text.size(), error);
        // A file the reader itself refuses leaves the reader's reason in `error`.
        if (!xe_)
            return false;
        // Only top-level objects are searched: a mesh inside a Frame is not found, and the
        // function then returns false without writing a reason of its own.
        for (size_t i = 0; i < xe_->GetChildCount(); ++i)
            if (xe_->GetChild(i)->GetType() == plat::xguid::Mesh)
                return plat::LoadMeshFromX(*xe_->GetChild(i), mesh, error);
        return false;
    }

    plat::XFile file_;
    // Holds the objects of the latest file. The next `Load` replaces them.
    std::unique_ptr<plat::XFileEnum> xe_;
};

// A quad (one face of four corners) and a triangle sharing its edge 1-2,
// with normals that differ at vertex 1, coordinates, one coloured vertex,
// two materials and a skin of one bone.
const char* kQuadAndTri =
    "Material Shared { 0.5; 0.5; 0.5; 1.0;; 8.0; 0; 0; 0;; 0; 0; 0;; TextureFilename { \"../tex/stone.png\"; } }\n"
    "Mesh M {\n"
    " 5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;0;;\n"
    " 2; 4; 0,1,2,3;, 3; 1,4,2;;\n"
    " MeshNormals { 2; 0;0;1;, 1;0;0;; 2; 4; 0,0,0,0;, 3; 1,1,1;; }\n"
    " MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 0.5;0.5;; }\n"
    " MeshVertexColors { 1; 3; 1.0; 0.0; 0.0; 1.0;;; }\n"
    " MeshMaterialList { 2; 2; 1, 0;; { Shared } Material { 1; 1; 1; 0.5;; 2; 0; 0; 0;; 0; 0; 0;; } }\n"
    " XSkinMeshHeader { 1; 1; 1; }\n"
    " SkinWeights { \"Bone\"; 2; 1, 4; 0.25, 0.75; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    "}\n";

TEST_F(XMeshTest, FansSplitVerticesAndFollowingData)
{
    XMesh m;
    std::string error;
    ASSERT_TRUE(Load(kQuadAndTri, &m, &error)) << error;
    // The flags follow from what the file holds: normals, coordinates and colours each add theirs
    // to the position.
    EXPECT_EQ(m.fvf, plat::FVF_XYZ | plat::FVF_NORMAL | plat::FVF_TEX1 | plat::FVF_DIFFUSE);
    // Vertices 1 and 2 take a second normal in the triangle: copies 5 and 6.
    ASSERT_EQ(m.vertices.size(), 7u);
    // The quad fans out from its first corner into (0,1,2) and (0,2,3). The triangle 1,4,2 becomes
    // 5,4,6: vertex 4 is met with one normal only and keeps its number.
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 5, 4, 6}));
    // The file lists one material per face, 1 and 0. Both halves of the quad inherit the 1.
    EXPECT_EQ(m.attributes, (std::vector<uint32_t>{1, 1, 0}));
    // The first normal met stays with the original vertex, and the copy takes the second. Position
    // and texture coordinates must come along to the copies, which the next lines check.
    EXPECT_FLOAT_EQ(m.vertices[1].normal.z, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[5].normal.x, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[5].position.x, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[6].u, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[6].v, 1.0f);
    // Opaque red, with alpha in the top byte. Vertices the colour list does not mention are white.
    EXPECT_EQ(m.vertices[3].color, 0xFFFF0000u);
    EXPECT_EQ(m.vertices[0].color, 0xFFFFFFFFu);
    ASSERT_EQ(m.materials.size(), 2u);
    // The first material is a reference to an object outside the mesh, the second is written in
    // place. The texture path comes through as it stands in the file.
    EXPECT_EQ(m.materials[0].texture, "../tex/stone.png");
    EXPECT_FLOAT_EQ(m.materials[0].power, 8.0f);
    EXPECT_FLOAT_EQ(m.materials[1].diffuse[3], 0.5f);
    EXPECT_TRUE(m.materials[1].texture.empty());
    EXPECT_EQ(m.maxSkinWeightsPerVertex, 1u);
    ASSERT_EQ(m.bones.size(), 1u);
    EXPECT_EQ(m.bones[0].name, "Bone");
    // The file weights vertices 1 and 4. Copy 5 of vertex 1 must get the same 0.25, or the skin
    // would tear open along the split.
    EXPECT_EQ(m.bones[0].vertices, (std::vector<uint32_t>{1, 5, 4}));
    EXPECT_EQ(m.bones[0].weights, (std::vector<float>{0.25f, 0.25f, 0.75f}));
}

TEST_F(XMeshTest, PlainMeshHasPositionsOnlyAndWhiteVertices)
{
    XMesh m;
    std::string error;
    ASSERT_TRUE(Load("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }", &m, &error)) << error;
    // The vertices are white, yet without a colour list the diffuse flag stays off.
    EXPECT_EQ(m.fvf, plat::FVF_XYZ);
    EXPECT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.vertices[2].color, 0xFFFFFFFFu);
    EXPECT_TRUE(m.materials.empty());
    // Without a material list each face gets attribute 0.
    EXPECT_EQ(m.attributes, (std::vector<uint32_t>{0}));
}

TEST_F(XMeshTest, AdjacencyAcrossSharedPositions)
{
    XMesh m;
    std::string error;
    ASSERT_TRUE(Load(kQuadAndTri, &m, &error)) << error;
    // Three entries per face, one for each edge from a corner to the next, holding the
    // neighbouring face or `none`. Vertices are matched by position, since the split copies have
    // different numbers.
    const std::vector<uint32_t> adj = plat::GenerateAdjacency(m);
    const uint32_t none = 0xFFFFFFFF;
    // The fan's diagonal joins faces 0 and 1; the triangle's edge 6-5 runs
    // between the split copies of 2 and 1, at the positions of face 0's edge.
    EXPECT_EQ(adj, (std::vector<uint32_t>{none, 2, 1, 0, none, none, none, none, 0}));
}

TEST_F(XMeshTest, DamagedMeshesAreRefused)
{
    // Three sound vertices with the indices 0 to 2, shared by the cases so that only the faces or
    // the child objects are at fault.
    const std::string tri = " 3; 0;0;0;, 1;0;0;, 0;1;0;;";
    const struct {
        const char* what;
        std::string body;
        const char* reason;
    } cases[] = {
        {"two-corner face", "Mesh {" + tri + " 1; 2; 0,1;; }", "fewer than three"},
        {"vertex index past count", "Mesh {" + tri + " 1; 3; 0,1,3;; }", "at or past"},
        {"normal index past count",
         "Mesh {" + tri + " 1; 3; 0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3; 0,0,1;; } }", "at or past"},
        {"normal faces disagree",
         "Mesh {" + tri + " 1; 3; 0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3; 0,0,0;, 3; 0,0,0;; } }", "do not match"},
        {"normal corners disagree",
         "Mesh {" + tri + " 1; 3; 0,1,2;; MeshNormals { 1; 0;0;1;; 1; 4; 0,0,0,0;; } }", "do not match"},
        {"material index past count",
         "Mesh {" + tri + " 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
         "material index"},
        {"missing materials", "Mesh {" + tri + " 1; 3; 0,1,2;; MeshMaterialList { 2; 1; 1;; } }", "fewer materials"},
        {"coordinates disagree", "Mesh {" + tri + " 1; 3; 0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }",
         "texture coordinate"},
        {"colour of no vertex", "Mesh {" + tri + " 1; 3; 0,1,2;; MeshVertexColors { 1; 7; 1;1;1;1;;; } }",
         "does not exist"},
        {"weight of no vertex",
         "Mesh {" + tri + " 1; 3; 0,1,2;; SkinWeights { \"B\"; 1; 3; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }",
         "does not exist"},
        {"texture name too long",
         "Mesh {" + tri + " 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
                          "TextureFilename { \"" + std::string(260, 'a') + "\"; } } } }",
         "too long"},
    };
    // A new mesh for each case, so the check for empty vertices shows that a refused load leaves
    // nothing half filled.
    for (const auto& c : cases) {
        XMesh m;
        std::string error;
        EXPECT_FALSE(Load(c.body, &m, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(m.vertices.empty()) << c.what;
    }
}

}  // namespace

namespace {

// A strip of `quads` quads along x, two triangles each, with the given
// attribute per triangle; vertex 2i and 2i+1 sit at x = i.
XMesh Strip(uint32_t quads, const std::vector<uint32_t>& attributes)
{
    XMesh m;
    m.fvf = plat::FVF_XYZ | plat::FVF_NORMAL;
    // One more column than quads, two vertices each: the even number at y = 0, the odd one at y =
    // 1.
    for (uint32_t i = 0; i <= quads; ++i)
        for (uint32_t k = 0; k < 2; ++k) {
            plat::XMeshVertex v;
            v.position = {float(i), float(k), 0};
            m.vertices.push_back(v);
        }
    for (uint32_t q = 0; q < quads; ++q) {
        const uint32_t a = 2 * q;
        // Quad 1, for example, has a = 2 and gives (2,4,3) and (3,4,5). Both triangles wind the
        // same way, so their normals agree in a flat strip.
        m.indices.insert(m.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    // Needs two entries per quad; the count is not checked here.
    m.attributes = attributes;
    return m;
}

TEST(XMeshOptimize, SortsFacesByAttributeAndRenumbersVerticesByFirstUse)
{
    XMesh m = Strip(2, {1, 0, 1, 0});
    // The bone names vertices by number, so its list has to be renumbered together with the
    // indices.
    m.bones.push_back({"B", {}, {0, 3, 5}, {1.0f, 0.5f, 0.25f}});
    plat::OptimizeInplace(&m);
    // Faces 1, 3 (attribute 0) then 0, 2, in their order.
    EXPECT_EQ(m.attributes, (std::vector<uint32_t>{0, 0, 1, 1}));
    // Face 1 was (1,2,3), face 3 (3,4,5), face 0 (0,2,1), face 2 (2,4,3).
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 4, 5, 1, 0, 1, 3, 2}));
    // Old vertex 0 is first used by the third face in the new order, after five others, and so
    // becomes number 5.
    EXPECT_FLOAT_EQ(m.vertices[5].position.x, 0.0f);
    EXPECT_FLOAT_EQ(m.vertices[5].position.y, 0.0f);
    // Old vertices 0, 3 and 5 are now 5, 2 and 4. Their order stays, which keeps them in step with
    // the weights.
    EXPECT_EQ(m.bones[0].vertices, (std::vector<uint32_t>{5, 2, 4}));
    const auto table = plat::GetAttributeTable(m);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].attribId, 0u);
    EXPECT_EQ(table[0].faceStart, 0u);
    EXPECT_EQ(table[0].faceCount, 2u);
    EXPECT_EQ(table[0].vertexStart, 0u);
    // Faces of attribute 0 use vertices 0 to 4 and those of attribute 1 use 0 to 5, so the vertex
    // ranges of two table entries may overlap while their face ranges don't.
    EXPECT_EQ(table[0].vertexCount, 5u);
    EXPECT_EQ(table[1].attribId, 1u);
    EXPECT_EQ(table[1].faceStart, 2u);
    EXPECT_EQ(table[1].vertexStart, 0u);
    EXPECT_EQ(table[1].vertexCount, 6u);
}

TEST(XMeshNormals, AreaWeightedAndCloneKeepsTheRest)
{
    // Two faces around vertex 1: the quad's triangles in the z = 0 plane,
    // plus a degenerate triangle, which adds nothing.
    XMesh m = Strip(1, {0, 0});
    // Vertex 4 is a copy of vertex 0, and the triangle (4,4,1) repeats a corner and so has no
    // area.
    m.vertices.push_back(m.vertices[0]);
    m.indices.insert(m.indices.end(), {4, 4, 1});
    m.attributes.push_back(0);
    m.vertices[1].position.z = 1;  // tilt the first triangle's corner
    // The clone drops the normal flag and gains a colour, which starts out white. The vertex count
    // does not change.
    const XMesh plain = plat::CloneMeshFVF(m, plat::FVF_XYZ | plat::FVF_DIFFUSE);
    EXPECT_EQ(plain.fvf, plat::FVF_XYZ | plat::FVF_DIFFUSE);
    EXPECT_EQ(plain.vertices.size(), m.vertices.size());
    EXPECT_EQ(plain.vertices[0].color, 0xFFFFFFFFu);
    plat::ComputeNormals(&m);
    // `Strip` has already set this flag, so the line checks that it is kept.
    EXPECT_TRUE(m.fvf & plat::FVF_NORMAL);
    // Triangle (0, 2, 1) has the normal (0, -1, 1), triangle (1, 2, 3)
    // (1, 0, 1), each twice its area long; 1 and 2 take their sum.
    const float h = std::sqrt(0.5f), s6 = std::sqrt(6.0f);
    const struct {
        uint32_t vertex;
        plat::Vector3 normal;
    } expected[] = {{0, {0, -h, h}}, {3, {h, 0, h}}, {1, {1 / s6, -1 / s6, 2 / s6}}, {2, {1 / s6, -1 / s6, 2 / s6}}};
    // The sum for vertices 1 and 2 is (1,-1,2), of length sqrt(6). The single normals have length
    // sqrt(2), so their parts become 0.5 / sqrt(0.5) = sqrt(0.5).
    for (const auto& e : expected) {
        EXPECT_NEAR(m.vertices[e.vertex].normal.x, e.normal.x, 1e-6f) << e.vertex;
        EXPECT_NEAR(m.vertices[e.vertex].normal.y, e.normal.y, 1e-6f) << e.vertex;
        EXPECT_NEAR(m.vertices[e.vertex].normal.z, e.normal.z, 1e-6f) << e.vertex;
    }
    // A sum of zero length must stay zero. Dividing by that length would give NaN.
    EXPECT_FLOAT_EQ(m.vertices[4].normal.x, 0.0f);  // only in the degenerate one
    EXPECT_FLOAT_EQ(m.vertices[4].normal.z, 0.0f);
}

// Each vertex's blended influences, by bone, as the combination reads them.
std::map<uint32_t, float> Blended(const plat::XBlendedMesh& b, const plat::XBoneCombination& c, uint32_t vertex,
                                  uint32_t influences)
{
    const plat::XMeshVertex& v = b.mesh.vertices[vertex];
    std::map<uint32_t, float> out;
    float rest = 1;
    for (uint32_t i = 0; i < influences; ++i) {
        // A vertex stores one weight fewer than its influences, and the last is what remains to 1.
        // With four influences, three are read and the fourth is the rest.
        const float w = i + 1 < influences ? v.blend[i] : rest;
        rest -= w;
        // Unused slots and the rounding left in the last weight are skipped, as their palette
        // entries need not name a bone.
        if (w > 1e-6f) {
            // The palette entry is a position in the combination's bone list, not a bone number of
            // the mesh. `at` throws if it lies past the list, and 0xFFFFFFFF marks a position
            // without a bone.
            const uint32_t bone = c.boneIds.at(v.palette[i]);
            EXPECT_NE(bone, 0xFFFFFFFFu);
            out[bone] += w;
        }
    }
    return out;
}

TEST(XMeshBlend, CombinationsFitThePaletteAndCarryTheWeights)
{
    // Four quads, each vertex column weighted to neighbouring bones: column
    // i by bone i (0.75) and bone i+1 (0.25), with five bones on column 0 to
    // check the cut to four.
    XMesh m = Strip(4, {0, 0, 0, 0, 0, 0, 1, 1});
    // Five columns of vertices, each using its own bone and the next, need six bones.
    for (uint32_t b = 0; b < 6; ++b)
        m.bones.push_back({"B" + std::to_string(b), {}, {}, {}});
    for (uint32_t v = 0; v < m.vertices.size(); ++v) {
        const uint32_t column = v / 2;
        m.bones[column].vertices.push_back(v);
        m.bones[column].weights.push_back(0.75f);
        m.bones[column + 1].vertices.push_back(v);
        m.bones[column + 1].weights.push_back(0.25f);
    }
    // Vertex 0 now has 0.75, 0.25, 0.1, 0.1 and 0.01, which add up to more than 1. The four kept
    // must be scaled: unscaled and in this order, the last would come out as 1 - 1.1, below zero,
    // and be missed by `Blended`.
    for (uint32_t b = 2; b < 5; ++b) {  // vertex 0 gets 5 influences
        m.bones[b].vertices.push_back(0);
        m.bones[b].weights.push_back(b == 4 ? 0.01f : 0.1f);
    }
    // Six entries hold all bones at once. Four are too few for attribute 0, whose columns 0 to 3
    // use bones 0 to 4, so its faces have to be divided.
    for (const uint32_t palette : {6u, 4u}) {
        plat::XBlendedMesh b;
        std::string error;
        ASSERT_TRUE(plat::ConvertToIndexedBlendedMesh(m, palette, &b, &error)) << error;
        EXPECT_EQ(b.maxInfluences, 4u);
        uint32_t faces = 0, vertices = 0;
        for (const auto& c : b.combinations) {
            ASSERT_EQ(c.boneIds.size(), palette);
            // Each combination must begin where the one before ended, in faces and in vertices, so
            // the ranges cover the mesh without gaps or overlaps.
            EXPECT_EQ(c.range.faceStart, faces);
            EXPECT_EQ(c.range.vertexStart, vertices);
            faces += c.range.faceCount;
            vertices += c.range.vertexCount;
            for (uint32_t f = c.range.faceStart; f < c.range.faceStart + c.range.faceCount; ++f) {
                EXPECT_EQ(b.mesh.attributes[f], c.range.attribId);
                for (int k = 0; k < 3; ++k) {
                    const uint32_t v = b.mesh.indices[f * 3 + k];
                    // A combination uses vertices of its own range only. A vertex shared by faces
                    // of two combinations therefore needs a copy in each, as its palette positions
                    // differ.
                    EXPECT_GE(v, c.range.vertexStart);
                    EXPECT_LT(v, c.range.vertexStart + c.range.vertexCount);
                    const auto w = Blended(b, c, v, b.maxInfluences);
                    const float x = b.mesh.vertices[v].position.x;
                    // `Strip` puts column i at x = i, so the position still tells which bones to
                    // expect after the vertices were renumbered.
                    const uint32_t column = static_cast<uint32_t>(x);
                    // Column 0 holds two kinds of vertex: the lower has four bones left, the upper
                    // its plain two, and the added 2 lets one check serve both.
                    if (column == 0) {
                        // Bones 0, 1, 2, 3 kept (0.75, 0.25, 0.1, 0.1), bone 4 cut.
                        EXPECT_EQ(w.size() + (b.mesh.vertices[v].position.y > 0 ? 2 : 0), 4u) << v;
                        EXPECT_EQ(w.count(4), 0u);
                    } else {
                        ASSERT_EQ(w.size(), 2u) << v;
                        EXPECT_NEAR(w.at(column), 0.75f, 1e-5f);
                        EXPECT_NEAR(w.at(column + 1), 0.25f, 1e-5f);
                    }
                }
            }
        }
        // The ranges together account for every face and every vertex of the result.
        EXPECT_EQ(faces, m.GetFaceCount());
        EXPECT_EQ(vertices, b.mesh.vertices.size());
        if (palette == 6)
            EXPECT_EQ(b.combinations.size(), 2u);  // one per attribute
        else
            EXPECT_GT(b.combinations.size(), 2u);
    }
    plat::XBlendedMesh b;
    std::string error;
    // Splitting the faces can't help when a single vertex needs more bones than the palette holds.
    // A palette of size zero is refused too.
    EXPECT_FALSE(plat::ConvertToIndexedBlendedMesh(m, 3, &b, &error));  // vertex 0 needs four
    EXPECT_NE(error.find("more bones"), std::string::npos);
    EXPECT_FALSE(plat::ConvertToIndexedBlendedMesh(m, 0, &b, &error));
}

}  // namespace
