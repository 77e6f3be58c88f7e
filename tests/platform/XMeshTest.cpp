// Meshes from X files: fan splitting, vertex splitting by normals with the
// coordinates and weights that follow, materials, adjacency, and the
// damaged meshes refused with their reason.
#include "platform/XMesh.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plat::XMesh;

class XMeshTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(file_.RegisterStandardTemplates(nullptr)); }

    // Loads the first Mesh of a text file body (after other top-level objects).
    bool Load(const std::string& body, XMesh* mesh, std::string* error)
    {
        const std::string text = "xof 0303txt 0032\n" + body;
        xe_ = file_.Load(text.data(), text.size(), error);
        if (!xe_)
            return false;
        for (size_t i = 0; i < xe_->GetChildCount(); ++i)
            if (xe_->GetChild(i)->GetType() == plat::xguid::Mesh)
                return plat::LoadMeshFromX(*xe_->GetChild(i), mesh, error);
        return false;
    }

    plat::XFile file_;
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
    EXPECT_EQ(m.fvf, plat::FVF_XYZ | plat::FVF_NORMAL | plat::FVF_TEX1 | plat::FVF_DIFFUSE);
    // Vertices 1 and 2 take a second normal in the triangle: copies 5 and 6.
    ASSERT_EQ(m.vertices.size(), 7u);
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 5, 4, 6}));
    EXPECT_EQ(m.attributes, (std::vector<uint32_t>{1, 1, 0}));
    EXPECT_FLOAT_EQ(m.vertices[1].normal.z, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[5].normal.x, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[5].position.x, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[6].u, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[6].v, 1.0f);
    EXPECT_EQ(m.vertices[3].color, 0xFFFF0000u);
    EXPECT_EQ(m.vertices[0].color, 0xFFFFFFFFu);
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0].texture, "../tex/stone.png");
    EXPECT_FLOAT_EQ(m.materials[0].power, 8.0f);
    EXPECT_FLOAT_EQ(m.materials[1].diffuse[3], 0.5f);
    EXPECT_TRUE(m.materials[1].texture.empty());
    EXPECT_EQ(m.maxSkinWeightsPerVertex, 1u);
    ASSERT_EQ(m.bones.size(), 1u);
    EXPECT_EQ(m.bones[0].name, "Bone");
    EXPECT_EQ(m.bones[0].vertices, (std::vector<uint32_t>{1, 5, 4}));
    EXPECT_EQ(m.bones[0].weights, (std::vector<float>{0.25f, 0.25f, 0.75f}));
}

TEST_F(XMeshTest, PlainMeshHasPositionsOnlyAndWhiteVertices)
{
    XMesh m;
    std::string error;
    ASSERT_TRUE(Load("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }", &m, &error)) << error;
    EXPECT_EQ(m.fvf, plat::FVF_XYZ);
    EXPECT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.vertices[2].color, 0xFFFFFFFFu);
    EXPECT_TRUE(m.materials.empty());
    EXPECT_EQ(m.attributes, (std::vector<uint32_t>{0}));
}

TEST_F(XMeshTest, AdjacencyAcrossSharedPositions)
{
    XMesh m;
    std::string error;
    ASSERT_TRUE(Load(kQuadAndTri, &m, &error)) << error;
    const std::vector<uint32_t> adj = plat::GenerateAdjacency(m);
    const uint32_t none = 0xFFFFFFFF;
    // The fan's diagonal joins faces 0 and 1; the triangle's edge 6-5 runs
    // between the split copies of 2 and 1, at the positions of face 0's edge.
    EXPECT_EQ(adj, (std::vector<uint32_t>{none, 2, 1, 0, none, none, none, none, 0}));
}

TEST_F(XMeshTest, DamagedMeshesAreRefused)
{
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
    for (const auto& c : cases) {
        XMesh m;
        std::string error;
        EXPECT_FALSE(Load(c.body, &m, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(m.vertices.empty()) << c.what;
    }
}

}  // namespace
