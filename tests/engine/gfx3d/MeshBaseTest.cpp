// The mesh base through a mesh of the tests' own: bounds, the segment test
// in the mesh's own and in world space, recomputed normals, the morph
// target, materials and their queries, effects, hide flags, device loss,
// and the mesh's place in a frame tree.
#include "engine/gfx/CTexture.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/core/KestaLog.h"
#include "engine/gfx3d/CFrame.h"
#include "engine/gfx3d/CMeshIndex.h"
#include "engine/gfx3d/KestaModelNames.h"
#include "engine/gfx3d/KestaShaderFx.h"

#include "tests/engine/gfx3d/ModelTestMesh.h"
#include "tests/engine/gfx3d/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace modeltest;

namespace {

using MeshBaseTest = ModelTest;

// One triangle around the z axis at depth z, facing -z for a viewer at -z.
void AddTriangle(std::vector<KestaModelVertex>& v, std::vector<uint16_t>& idx, float z)
{
    // Indices count from the vertices already in the list, so several triangles can share one pair
    // of buffers.
    const uint16_t base = uint16_t(v.size());
    v.push_back(Vertex(-1, -1, z));
    v.push_back(Vertex(0, 1, z));
    v.push_back(Vertex(1, -1, z));
    for (uint16_t i = 0; i < 3; ++i)
        idx.push_back(uint16_t(base + i));
}

// Makes a mesh with one triangle for each depth, in the order given; that order is also the index
// order which the collision tests rely on. The holder returned owns the mesh.
KestaHeld<ModelTestMesh> Stack(const std::vector<float>& depths, bool build = true)
{
    std::vector<KestaModelVertex> v;
    std::vector<uint16_t> idx;
    for (float z : depths)
        AddTriangle(v, idx, z);
    KestaHeld<ModelTestMesh> mesh(new ModelTestMesh);
    EXPECT_TRUE(mesh->Fill(v, idx, 0, build));
    CMatrix identity;
    identity.Identity();
    // The world box and the segment test work from the combined matrix, so it is set before a test
    // uses the mesh.
    mesh->UpdateMatrix(identity, 0);
    return mesh;
}

TEST_F(MeshBaseTest, BoundsWidenFlatAxes)
{
    auto mesh = Stack({0.0f});
    CVector3 lo, hi, centre;
    float radius = 0;
    KestaCollisionBox box;
    mesh->GetBoundingBox(&lo, &hi, &box);
    EXPECT_EQ(lo.x, -1.0f);
    EXPECT_EQ(hi.y, 1.0f);
    // The triangle lies in one plane and its box would have no depth, so that axis is widened by
    // 0.001 to each side. The axes with a real extent keep their values.
    EXPECT_FLOAT_EQ(lo.z, -0.001f);
    EXPECT_FLOAT_EQ(hi.z, 0.001f);
    EXPECT_FLOAT_EQ(box.corners[7].z, 0.001f) << "the world box follows the combined matrix";
    mesh->GetBoundingSphere(&centre, &radius);
    // The centre is the mean of the vertices and not the middle of the box: (-1 + 1 - 1) / 3 =
    // -1/3. The top corner is 1 + 1/3 = 4/3 away, the lower ones about 1.2.
    EXPECT_FLOAT_EQ(centre.y, -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(radius, 4.0f / 3.0f) << "the top corner is farthest from the mean";
    // Each output may be null when the caller does not want it.
    mesh->GetBoundingBox(nullptr, nullptr, nullptr);
    mesh->GetBoundingSphere(nullptr, nullptr);
}

TEST_F(MeshBaseTest, SegmentHitsWithinItsLengthOnly)
{
    // Three more triangles far behind make 12 indices: room for one hit.
    auto mesh = Stack({5.0f, 50.0f, 60.0f, 70.0f});
    // An end exactly on the triangle counts as a hit, and one just short of it does not. -3 points
    // away from the triangle, which shows that the line is not carried on backwards, and 20 stops
    // before the three far triangles.
    const struct {
        float endZ;
        bool hit;
    } cases[] = {{4.99f, false}, {5.0f, true}, {5.01f, true}, {-3.0f, false}, {20.0f, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(mesh->CollideSegment(CVector3(0, 0, 0), CVector3(0, 0, c.endZ), 0, true), c.hit) << c.endZ;
        // Each call starts its count again: the case ending at -3 reports 0 although the one
        // before it had a hit.
        EXPECT_EQ(mesh->GetCollisionCount(), c.hit ? 1u : 0u) << c.endZ;
    }
}

TEST_F(MeshBaseTest, HitsInAScaledAndMovedMeshComeInWorldSpace)
{
    auto mesh = Stack({1.0f, 50.0f, 60.0f, 70.0f});
    CMatrix world;
    world.Scaling(2, 2, 2);
    // Scaling goes first, as it sets up the matrix, and the move is written into row 3 afterwards,
    // so the 10 is not doubled.
    world.m[3][0] = 10;
    mesh->UpdateMatrix(world, 0);
    CMatrix copy;
    EXPECT_EQ(mesh->GetWorldMatrix(&copy), &copy);
    EXPECT_EQ(copy.m[3][0], 10.0f);
    // The segment is brought into the mesh's space with the inverse matrix: z from -5 to 10
    // becomes -2.5 to 5 and x 10 becomes 0. It meets the triangle at local z 1, which goes back to
    // world z 2 and x 10.
    ASSERT_TRUE(mesh->CollideSegment(CVector3(10, 0, -5), CVector3(10, 0, 10), 0, true));
    CVector3 local, point, localNormal, worldNormal;
    ASSERT_TRUE(mesh->GetCollision(0, &local, &point, &localNormal, &worldNormal));
    EXPECT_NEAR(local.z, 1.0f, 1e-6f);
    EXPECT_NEAR(point.x, 10.0f, 1e-5f);
    EXPECT_NEAR(point.z, 2.0f, 1e-5f);
    // (p1 - p0) x (p2 - p0) of the triangle points toward -z; the world
    // normal is scaled with the mesh and not normalised again.
    EXPECT_NEAR(localNormal.z, -1.0f, 1e-6f);
    EXPECT_NEAR(worldNormal.z, -2.0f, 1e-6f);
    // Only one hit was recorded, so index 1 is refused. Outputs that are not wanted may be null.
    EXPECT_FALSE(mesh->GetCollision(1, &local, nullptr, nullptr, nullptr));
}

TEST_F(MeshBaseTest, CollisionBufferTakesOneRecordPerTenIndices)
{
    // Ten triangles (30 indices) give 3 records: the first three in index
    // order, not the nearest.
    auto mesh = Stack({10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    // The segment passes through all ten triangles, so the buffer and not the geometry limits the
    // count.
    ASSERT_TRUE(mesh->CollideSegment(CVector3(0, 0, 0), CVector3(0, 0, 20), 0, false));
    ASSERT_EQ(mesh->GetCollisionCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        CVector3 local;
        ASSERT_TRUE(mesh->GetCollision(i, &local, nullptr, nullptr, nullptr));
        // Record i holds the triangle at depth 10 - i: the search stops when the buffer is full
        // and does not look for nearer hits.
        EXPECT_NEAR(local.z, 10.0f - float(i), 1e-5f);
    }
    // Fewer than ten indices: no record fits, no hit, no failure.
    auto small = Stack({1, 2, 3});
    // Three triangles have 9 indices, and 9 / 10 in whole numbers is 0 records.
    EXPECT_FALSE(small->CollideSegment(CVector3(0, 0, 0), CVector3(0, 0, 20), 0, true));
    EXPECT_EQ(small->GetCollisionCount(), 0u);
}

TEST_F(MeshBaseTest, SegmentTestsThatCannotRunReportNoHit)
{
    // A singular combined matrix has no inverse to bring the segment in.
    auto flat = Stack({1, 2, 3, 4});
    CMatrix singular;
    singular.Identity();
    // A zero scale along z makes the determinant 0.
    singular.m[2][2] = 0;
    flat->UpdateMatrix(singular, 0);
    EXPECT_FALSE(flat->CollideSegment(CVector3(0, 0, 0), CVector3(0, 0, 20), 0, true));
    EXPECT_EQ(flat->GetCollisionCount(), 0u);

    // A mesh never built has no collision buffer.
    KestaHeld<ModelTestMesh> empty(new ModelTestMesh);
    EXPECT_FALSE(empty->CollideSegment(CVector3(0, 0, 0), CVector3(0, 0, 20), 0, true));
    EXPECT_EQ(empty->GetCollisionCount(), 0u);
    CVector3 out;
    // With no hits even index 0 is out of range, so the call reports false.
    EXPECT_FALSE(empty->GetCollision(0, &out, &out, &out, &out));

    // Indices past the vertices are skipped; a zero-length segment finds nothing.
    std::vector<KestaModelVertex> v;
    std::vector<uint16_t> idx;
    // Four triangles at one depth give 12 indices and so one record, which lets a hit be reported
    // although the first triangle is unusable.
    for (int i = 0; i < 4; ++i)
        AddTriangle(v, idx, 1.0f);
    // This index belongs to the first triangle. Only that one is passed over, and the next
    // triangles are still tested.
    idx[1] = 60000;
    KestaHeld<ModelTestMesh> bad(new ModelTestMesh);
    ASSERT_TRUE(bad->Fill(v, idx, 0, false));
    CMatrix identity;
    identity.Identity();
    bad->UpdateMatrix(identity, 0);
    EXPECT_TRUE(bad->CollideSegment(CVector3(0, 0, 0), CVector3(0, 0, 5), 0, true));
    EXPECT_EQ(bad->GetCollisionCount(), 1u);
    // Start and end are the same point, so the segment has no direction to test along.
    EXPECT_FALSE(bad->CollideSegment(CVector3(0, 0, 0), CVector3(0, 0, 0), 0, true));
}

// Normals of a right triangle in the z = 0 plane whose corners have angles
// of 90, 45 and 45 degrees: face normal +z shared 1/2, 1/4, 1/4.
TEST_F(MeshBaseTest, RecomputedNormalsAddOntoTheLoadedOnes)
{
    std::vector<KestaModelVertex> v = {Vertex(0, 0, 0), Vertex(0, 1, 0), Vertex(1, 0, 0), Vertex(5, 5, 5),
                                       Vertex(6, 6, 6)};
    // The loaded normal points along x, at right angles to the face normal +z, so the loaded part
    // and the added part can be read from separate components.
    for (KestaModelVertex& vertex : v) {
        vertex.normal[0] = 1, vertex.normal[2] = 0;
        vertex.morphPosition[0] = vertex.position[0] * 2;
        vertex.morphPosition[2] = vertex.position[1];  // the morph shape stands in the x-z plane
    }
    // The first triangle is sound; then one with an index past the
    // vertices, then a degenerate one (two corners at one place).
    const std::vector<uint16_t> idx = {0, 2, 1, 0, 9, 1, 3, 3, 4};
    KestaHeld<ModelTestMesh> mesh(new ModelTestMesh);
    ASSERT_TRUE(mesh->Fill(v, idx, 0, false));
    mesh->RecomputeNormals();
    const KestaModelVertex* out = mesh->GetVertexBuffer()->GetVertices();
    // A corner's share is its angle divided by 180 degrees: 90 / 180 = 0.5 and 45 / 180 = 0.25.
    // The shares stand in the order of the corners listed below.
    const float shares[3] = {0.5f, 0.25f, 0.25f};
    const int corners[3] = {0, 2, 1};
    for (int c = 0; c < 3; ++c) {
        // (p2 - p0) x (p1 - p0) for corners 0, 2, 1: (1,0,0) x (0,1,0) = +z.
        const float length = std::sqrt(1 + shares[c] * shares[c]);
        const float* n = out[corners[c]].normal;
        // The loaded (1, 0, 0) plus the share of +z is normalised. For corner 0 that is (1, 0,
        // 0.5) / 1.118, so x is 0.894 and z 0.447.
        EXPECT_NEAR(n[0], 1 / length, 1e-6f) << c;
        EXPECT_NEAR(n[2], shares[c] / length, 1e-6f) << c;
    }
    // A degenerate triangle has no face normal and must add nothing, so these two keep the loaded
    // one.
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(out[i].normal[0], 1.0f) << "only the degenerate triangle touched vertex " << i;
        EXPECT_EQ(out[i].normal[2], 0.0f);
    }
    // The morph pass: the morph triangle's face normal is -y, shares 1/2
    // for corner 0 (its angle stays 90 degrees).
    const float* m = out[0].morphNormal;
    // The result has unit length, although corner 0 received only half of the face normal.
    EXPECT_NEAR(m[1], -1.0f, 1e-6f);
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k) {
            // A normal of length zero must not be divided by its length, or NaN would spread
            // through the vertex.
            EXPECT_TRUE(std::isfinite(out[i].normal[k]));
            EXPECT_TRUE(std::isfinite(out[i].morphNormal[k]));
        }
}

TEST_F(MeshBaseTest, MorphTargetSwitchesTheFormatAndRebuilds)
{
    // Formats 0, 2, 3 and 4 each change to a partner with morph data, while 1 and 7 already have
    // it and stay. The buffer is rebuilt in the new format, so the mesh and its buffer must name
    // the same one.
    const struct {
        int32_t format, morphed;
    } cases[] = {{0, 1}, {2, 5}, {3, 6}, {4, 7}, {1, 1}, {7, 7}};
    for (const auto& c : cases) {
        auto mesh = Stack({1.0f, 2.0f});
        // Replaces the two triangles from Stack with one in the format under test, so the vertex
        // count matches the target's three.
        ASSERT_TRUE(mesh->Fill({Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)}, {0, 1, 2}, c.format));
        auto target = Stack({3.0f});
        target->GetVertexBuffer()->GetVertices()[1].normal[1] = 0.5f;
        EXPECT_EQ(mesh->IsMorphMesh(), c.format == 1);
        ASSERT_TRUE(mesh->SetMorphTarget(target.get())) << c.format;
        EXPECT_EQ(mesh->GetVertexFormat(), c.morphed);
        EXPECT_EQ(mesh->GetVertexBuffer()->GetFormat(), c.morphed);
        // IsMorphMesh is true for format 1 alone; formats 5, 6 and 7 carry morph data too but do
        // not count.
        EXPECT_EQ(mesh->IsMorphMesh(), c.morphed == 1);
        const KestaModelVertex& v = mesh->GetVertexBuffer()->GetVertices()[1];
        // Vertex 1 of the target is (0, 1, 3), and it is copied into the morph fields of vertex 1
        // here. Vertices are paired by index.
        EXPECT_EQ(v.morphPosition[1], 1.0f) << "the target's position";
        EXPECT_EQ(v.morphPosition[2], 3.0f);
        EXPECT_EQ(v.morphNormal[1], 0.5f);
        EXPECT_EQ(v.position[0], 1.0f) << "the mesh's own position stays";
    }
    auto mesh = Stack({1.0f});
    auto other = Stack({1.0f, 2.0f});
    // Three vertices against six cannot be paired. The call fails before anything is changed, so
    // format and morph positions stay as they were.
    EXPECT_FALSE(mesh->SetMorphTarget(other.get()));
    EXPECT_EQ(mesh->GetVertexFormat(), 0);
    EXPECT_EQ(mesh->GetVertexBuffer()->GetVertices()[0].morphPosition[2], 0.0f);
    EXPECT_FALSE(mesh->SetMorphTarget(nullptr));
}

TEST_F(MeshBaseTest, MaterialsQueriesAndSelection)
{
    auto mesh = Stack({1.0f, 2.0f});
    // The numbers are the first triangle and the triangle count. The pointer is the mesh's own, so
    // it must not be released here.
    CMaterial* skin = mesh->AddMaterial("skin", 0, 1);
    CMaterial* cloth = mesh->AddMaterial("cloth", 1, 1);
    ASSERT_EQ(mesh->GetMaterialCount(), 2u);
    EXPECT_EQ(mesh->FindMaterial("cloth"), 1);
    EXPECT_EQ(mesh->FindMaterial("Cloth"), -1);
    CMaterial* out = nullptr;
    // The tag must be the material one and the index below the count. A failed query leaves the
    // output null.
    EXPECT_FALSE(mesh->GetMaterial(0, &g_KestaFrameName, &out));
    const KestaName32 lookalike("LibModel::CMaterial");
    EXPECT_FALSE(mesh->GetMaterial(0, &lookalike, &out));
    EXPECT_FALSE(mesh->GetMaterial(2, &g_KestaMaterialName, &out));
    EXPECT_FALSE(mesh->GetMaterialByName("hair", &g_KestaMaterialName, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(mesh->GetMaterialByName("cloth", &g_KestaMaterialName, &out));
    EXPECT_EQ(out, cloth);
    // One reference is the mesh's and one the query's, which the caller releases.
    EXPECT_EQ(cloth->GetRefCount(), 2u);
    out->Release();

    mesh->SetMaterialAlpha(0.5f, 1);
    EXPECT_EQ(skin->GetColor().diffuse.a, 1.0f);
    EXPECT_EQ(cloth->GetColor().diffuse.a, 0.5f);
    // An index that names no material, below zero or past the end, means all of them. The first
    // round starts from alphas of 1 and 0.5, so they can only be equal if both were written.
    for (int32_t every : {-1, 2, 99}) {
        mesh->SetMaterialAlpha(0.25f + 0.01f * float(every), every);
        EXPECT_EQ(skin->GetColor().diffuse.a, cloth->GetColor().diffuse.a) << every;
    }
    CTexture* texture = MakeTexture(4, 4, 0xFFFFFFFF);
    // The order is stage, texture, material. Material 0 is changed alone here, and -1 below
    // reaches both.
    mesh->SetMaterialTexture(1, texture, 0);
    EXPECT_EQ(skin->GetTexture(1), texture);
    EXPECT_EQ(cloth->GetTexture(1), nullptr);
    mesh->SetMaterialTexture(3, texture, -1);
    EXPECT_EQ(skin->GetTexture(3), texture);
    EXPECT_EQ(cloth->GetTexture(3), texture);
    mesh.reset();  // releases the materials and with them the texture references
    EXPECT_EQ(texture->GetRefCount(), 1u);
    KestaTexture::Release(texture);
}

TEST_F(MeshBaseTest, DrawRunsTheEffectOverTheMaterialsUnlessHidden)
{
    auto mesh = Stack({1.0f, 2.0f, 3.0f});
    mesh->AddMaterial("a", 0, 2);
    mesh->AddMaterial("b", 2, 1);
    // A material without triangles is skipped: three materials lead to two draw calls and 3
    // triangles in all.
    mesh->AddMaterial("empty", 3, 0);
    // Create fills in the draw flags that go with this effect, and SetEffect takes them along with
    // it.
    uint32_t mask = 0;
    CShader* effect = KestaShaderFx::Create(EFFECT_STATIC, 0, 0, &mask);
    ASSERT_NE(effect, nullptr);
    mesh->SetEffect(effect, mask);
    EXPECT_EQ(effect->GetRefCount(), 2u);
    mesh->SetEffect(effect, mask);
    EXPECT_EQ(effect->GetRefCount(), 2u) << "setting the same effect again keeps one reference";
    EXPECT_EQ(mesh->GetDrawFlags(), mask);
    mesh->viewProjection.Identity();

    const auto draw = [&] {
        Device().ClearCounts();
        Kesta3D::BeginScene();
        const uint32_t triangles = mesh->Draw();
        Kesta3D::EndScene();
        return triangles;
    };
    EXPECT_EQ(draw(), 3u);
    EXPECT_EQ(Device().Count("DrawIndexedPrimitive"), 2);
    mesh->SetHideFlags(1, 1);
    EXPECT_EQ(mesh->GetHideFlags(), 1);
    EXPECT_EQ(draw(), 0u);
    mesh->SetHideFlags(0, 2);
    EXPECT_EQ(mesh->GetHideFlags(), 1) << "another bit's mask leaves it hidden";
    // Only bits in the mask change: (1 & ~3) | (0xFE & 3) = 2. Bit 0 is thus cleared and bit 1
    // set, and the higher bits of the value are dropped.
    mesh->SetHideFlags(0xFE, 0x03);
    EXPECT_EQ(mesh->GetHideFlags(), 2);
    mesh->SetHideFlags(0, 0xFF);
    // With the flags cleared the mesh draws as before; hiding it did not touch its effect or
    // materials.
    EXPECT_EQ(draw(), 3u);

    mesh->SetMorphWeight(0.5f);
    mesh->SetSlideTextureU(0.25f);
    mesh->SetSlideTextureV(0.75f);
    mesh->SetVertexExtrusion(2.0f);
    EXPECT_EQ(mesh->GetMorphWeight(), 0.5f);
    EXPECT_EQ(mesh->GetSlideTextureU(), 0.25f);
    EXPECT_EQ(mesh->GetSlideTextureV(), 0.75f);
    EXPECT_EQ(mesh->GetVertexExtrusion(), 2.0f);
    mesh.reset();
    // The mesh gives back its reference when it is destroyed, and the one from Create is left for
    // this test to release.
    EXPECT_EQ(effect->GetRefCount(), 1u);
    KestaShaderFx::Release(effect);
}

TEST_F(MeshBaseTest, DeviceLossReleasesAndResetRebuildsBothBuffers)
{
    auto mesh = Stack({1.0f});
    // Only the device's buffers go. The mesh keeps its vertices and indices, so OnResetDevice can
    // rebuild both without a new Fill, and in the same format.
    mesh->OnLostDevice();
    EXPECT_EQ(mesh->GetVertexBuffer()->GetDeviceBuffer(), nullptr);
    EXPECT_EQ(mesh->GetIndexBuffer()->GetDeviceBuffer(), nullptr);
    mesh->OnResetDevice();
    EXPECT_NE(mesh->GetVertexBuffer()->GetDeviceBuffer(), nullptr);
    EXPECT_NE(mesh->GetIndexBuffer()->GetDeviceBuffer(), nullptr);
    EXPECT_EQ(mesh->GetVertexBuffer()->GetFormat(), 0);
}

TEST_F(MeshBaseTest, MeshesInAFrameTree)
{
    CFrame* root = new CFrame;
    root->SetName("root");
    CFrame* child = new CFrame;
    child->SetName("child");
    root->AddChildFrame(child);
    auto first = Stack({1.0f});
    auto second = Stack({1.0f});
    first->SetName("body");
    child->SetMesh(first.get());
    // A frame takes one mesh, and a second is ignored. It therefore stays with its holder, which
    // destroys it at the end of the test.
    child->SetMesh(second.get());
    EXPECT_EQ(child->GetMesh(), first.get()) << "the first mesh is kept";
    // release gives up the holder without lowering the reference count. Otherwise both the holder
    // and the frame would let go of the same reference.
    ModelTestMesh* body = static_cast<ModelTestMesh*>(first.release());  // the frame owns it now
    body->AddMaterial("m", 0, 1);
    body->viewProjection.Identity();

    CBaseMesh* meshes[2] = {};
    // As with CollectFrames, the counter starts at 0 and gives the next free place. Root has no
    // mesh and adds no entry.
    uint32_t counter = 0;
    root->CollectMeshes(meshes, counter);
    ASSERT_EQ(counter, 1u);
    EXPECT_EQ(meshes[0], body);

    CMatrix parent;
    parent.Identity();
    parent.m[3][1] = 3;
    // Sixteen floats row by row, with the move in the last row: z 2.
    const float lift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1};
    child->SetMatrix(lift);
    root->UpdateMatrix(parent, 7);
    // The mesh takes its frame's combined matrix: y 3 from the parent and z 2 from the child.
    EXPECT_EQ(body->GetCombinedMatrix()->m[3][1], 3.0f);
    EXPECT_EQ(body->GetCombinedMatrix()->m[3][2], 2.0f);

    CShader* effect = KestaShaderFx::Create(EFFECT_STATIC, 0, 0, nullptr);
    body->SetEffect(effect, 0);
    // The mesh holds its own reference, so the one from Create can go before the draw.
    KestaShaderFx::Release(effect);
    Kesta3D::BeginScene();
    EXPECT_EQ(root->Draw(), 1u);
    Kesta3D::EndScene();

    // The log must go to the file before LogTree writes, or LogText would have nothing of the tree
    // to read.
    UseLogFile();
    root->LogTree();
    const std::string log = LogText();
    EXPECT_NE(log.find("[ root ]"), std::string::npos) << log;
    // Each level is indented by one full-width space, and a mesh stands one level below its frame:
    // child has one, body two.
    EXPECT_NE(log.find("　[ child ]"), std::string::npos) << log;
    EXPECT_NE(log.find("　　<B>[ body ]</B>"), std::string::npos) << "the mesh line is bold";
    // The depth is a global shared by the calls of the recursion. Each level must undo its own
    // step, or the next tree would start indented.
    EXPECT_EQ(g_KestaModelLogDepth, 0);
    root->Release();
}

}  // namespace
