// Model slots and the hierarchy allocator: reference counts of a slot, its
// release and the module's end, and mesh containers made and freed by the
// allocator (materials, textures, skins, bounds, refusals). The
// hierarchies are made by hand, as nothing loads one into a slot.
#include "engine/gfx/CTexture.h"
#include "engine/gfx3d/CModelAlloc.h"
#include "engine/gfx3d/KestaModel.h"
#include "platform/PlatMath.h"
#include "platform/XMesh.h"
#include "tools/mvmodel/ModelSet.h"

#include "tests/engine/gfx3d/ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Counts the destructor runs of CountedObject across all slots. SetUp sets it back to 0, so each
// test reads only its own total.
int g_destroyed = 0;

// Fill puts one in each slot it fills, so every destroyed slot shows up as one more in
// g_destroyed.
struct CountedObject : KestaSlotObject {
    ~CountedObject() override { ++g_destroyed; }
};

// A triangle with two bones, no normals.
plat::XMesh Triangle(bool bones)
{
    plat::XMesh mesh;
    mesh.vertices.resize(3);
    // These two positions set the far corner of the bounds: x reaches 2 here and y reaches 4 in
    // the next, the values the container test expects in boxMax.
    mesh.vertices[1].position = {2, 0, 0};
    mesh.vertices[2].position = {0, 4, 1};
    mesh.indices = {0, 1, 2};
    mesh.attributes = {0};
    if (bones)
        for (const char* name : {"A", "B"}) {
            plat::XMeshBone bone;
            bone.name = name;
            plat::MatrixIdentity(&bone.offset);
            // An offset that differs from the identity, so a test can tell a copied bone matrix
            // from a default one.
            bone.offset.m[3][0] = 5;
            bone.vertices = {0, 1, 2};
            // Both bones move all three vertices, and the two weights of 0.5 add up to 1 at each
            // vertex.
            bone.weights = {0.5f, 0.5f, 0.5f};
            mesh.bones.push_back(bone);
        }
    return mesh;
}

class ModelSlotTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The slots must exist before a test calls Fill, which writes straight into what GetSlot
        // returns.
        ASSERT_TRUE(KestaModel::Initialize());
        g_destroyed = 0;
    }
    void TearDown() override
    {
        // After the test that calls Finalize itself this is the second call in a row, so Finalize
        // has to accept a module that has already ended.
        KestaModel::Finalize();
        ModelTest::TearDown();
    }

    // Fills a slot with a hand-made hierarchy: a root with a child and a
    // sibling, the child holding two mesh containers.
    void Fill(int32_t slot, uint32_t refs, CModelAlloc& allocator)
    {
        KestaModelSlot* s = KestaModel::GetSlot(slot);
        // A failed ASSERT returns from Fill alone; the test that called it goes on.
        ASSERT_NE(s, nullptr);
        KestaHierarchyFrame *root = nullptr, *child = nullptr, *sibling = nullptr;
        ASSERT_EQ(allocator.CreateFrame("root", &root), plat::RESULT_OK);
        ASSERT_EQ(allocator.CreateFrame("child", &child), plat::RESULT_OK);
        // The sibling has no name, so the allocator must accept null here and the slot's release
        // must cope with an unnamed frame.
        ASSERT_EQ(allocator.CreateFrame(nullptr, &sibling), plat::RESULT_OK);
        // This mesh is gone when Fill returns while the containers live on in the slot, so they
        // must not depend on it afterwards.
        const plat::XMesh mesh = Triangle(true);
        KestaHierarchyMeshContainer *first = nullptr, *second = nullptr;
        ASSERT_EQ(allocator.CreateMeshContainer("m", {KestaMeshDataType::Mesh, &mesh}, nullptr, 0, nullptr, true, &first),
                  plat::RESULT_OK);
        ASSERT_EQ(allocator.CreateMeshContainer("n", {KestaMeshDataType::Mesh, &mesh}, nullptr, 0, nullptr, false,
                                                &second),
                  plat::RESULT_OK);
        // The allocator returns loose objects, and the links are made here. Together they use
        // next, meshContainer, firstChild and sibling, so a release that walks from the root has
        // to follow each kind of link to reach everything.
        first->next = second;
        child->meshContainer = first;
        root->firstChild = child;
        root->sibling = sibling;
        // Written by hand in place of a load: inUse marks the slot as taken, and refs is the
        // number of Release calls it takes to empty it.
        s->inUse = 1;
        s->refCount = refs;
        s->root = root;
        // The test keeps no pointer to the object or the block and frees neither, so both belong
        // to the slot from here on.
        s->object = new CountedObject;
        s->block = Kesta::MemAlloc(64);
    }
};

TEST_F(ModelSlotTest, ReleaseCountsDownThenDestroysAndRefusesBadNumbers)
{
    CModelAlloc allocator(FORMAT_TEXTURE, 0);
    // With a count of 2 the first Release only lowers it to 1 and leaves the object alive; the
    // second brings it to 0 and destroys the contents.
    Fill(3, 2, allocator);
    EXPECT_TRUE(KestaModel::Release(3));
    EXPECT_EQ(KestaModel::GetSlot(3)->inUse, 1);
    EXPECT_EQ(KestaModel::GetSlot(3)->refCount, 1u);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_TRUE(KestaModel::Release(3));
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(KestaModel::GetSlot(3)->inUse, 0);
    EXPECT_EQ(KestaModel::GetSlot(3)->root, nullptr);
    // The slot is free by now, so a further Release is refused instead of taking the unsigned
    // count below 0.
    EXPECT_FALSE(KestaModel::Release(3));
    // One number below the range, the first one past it and one far beyond: valid slots run from 0
    // to GetSlotCount() - 1.
    for (int32_t bad : {-1, int32_t(KestaModel::GetSlotCount()), 1000000})
        EXPECT_FALSE(KestaModel::Release(bad)) << bad;
}

TEST_F(ModelSlotTest, FinalizeDestroysEverySlotInUseWhateverItsCount)
{
    CModelAlloc allocator(FORMAT_TEXTURE, 0);
    // Counts of 5 and 1, in slots far apart: Finalize must destroy each slot once without waiting
    // for its count to run down, which gives two destroyed objects and not six.
    Fill(0, 5, allocator);
    Fill(63, 1, allocator);
    // Each Fill makes three frames and two containers, so two of them give 6 and 4.
    EXPECT_EQ(allocator.GetFrameCount(), 6u);
    EXPECT_EQ(allocator.GetMeshContainerCount(), 4u);
    KestaModel::Finalize();
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(KestaModel::GetSlotCount(), 0u);
    EXPECT_EQ(KestaModel::GetSlot(0), nullptr);
    EXPECT_FLOAT_EQ(g_KestaModelMatrix.m[2][2], 1.0f);
}

TEST_F(ModelSlotTest, ContainersTakeNormalsBoundsSkinsAndDefaultMaterials)
{
    CModelAlloc allocator(FORMAT_TEXTURE, 0);
    const plat::XMesh mesh = Triangle(true);
    KestaHierarchyMeshContainer* c = nullptr;
    // No materials are passed (null and 0), which is what brings in the default material checked
    // below.
    ASSERT_EQ(allocator.CreateMeshContainer("skin", {KestaMeshDataType::Mesh, &mesh}, nullptr, 0, nullptr, true, &c),
              plat::RESULT_OK);
    EXPECT_STREQ(c->name, "skin");
    // One material exists even though none was given, gray at 0.5 and without a texture, so code
    // that reads materials[0] finds an entry.
    EXPECT_EQ(c->materialCount, 1u);
    EXPECT_EQ(c->materials[0].color.diffuse.r, 0.5f);
    EXPECT_EQ(c->materials[0].color.specular.g, 0.5f);
    EXPECT_EQ(c->textures[0], nullptr);
    // Triangle sets no normals and the source mesh is const, so the normals are added to the
    // container's own mesh.
    EXPECT_TRUE(c->mesh->fvf & plat::FVF_NORMAL);
    EXPECT_EQ(c->vertexCount, 3u);
    EXPECT_EQ(c->faceCount, 1u);
    EXPECT_EQ(c->boneCount, 2u);
    EXPECT_FLOAT_EQ(c->boneOffsets[1].m[3][0], 5.0f);
    EXPECT_EQ(c->attributeRangeCount, 1u);
    EXPECT_FLOAT_EQ(c->boxMax.x, 2.0f);
    EXPECT_FLOAT_EQ(c->boxMax.y, 4.0f);
    EXPECT_GT(c->sphereRadius, 0.0f);
    // This container never goes into a slot, so the test has to hand it back itself.
    allocator.DestroyMeshContainer(c);

    plat::XMesh noFormat = Triangle(false);
    noFormat.fvf = 0;
    struct Case {
        KestaMeshData data;
        plat::Result result;
    };
    // Each case breaks one condition only: a wrong type with a good mesh, the right type with no
    // mesh, and a mesh without a vertex format. A lost check therefore fails just its own case.
    for (const Case& bad : {Case{{KestaMeshDataType::PatchMesh, &mesh}, plat::RESULT_FAIL},
                            Case{{KestaMeshDataType::Mesh, nullptr}, plat::RESULT_FAIL},
                            Case{{KestaMeshDataType::Mesh, &noFormat}, plat::RESULT_FAIL}}) {
        // A value that is not null and is never dereferenced. Finding null afterwards proves that
        // a refused call clears the out pointer rather than leaving it alone.
        c = reinterpret_cast<KestaHierarchyMeshContainer*>(1);
        EXPECT_EQ(allocator.CreateMeshContainer("x", bad.data, nullptr, 0, nullptr, false, &c), bad.result);
        EXPECT_EQ(c, nullptr);
    }
    // Still 1 although the container was destroyed above: the count is of containers made, so
    // destroying one does not lower it and refused calls do not raise it.
    EXPECT_EQ(allocator.GetMeshContainerCount(), 1u);
}

TEST_F(ModelSlotTest, MaterialTexturesComeFromTheLastPartOfTheirName)
{
    // The file has to be there before the container is made, since the textures are loaded during
    // CreateMeshContainer.
    Write(mvmodel::kTextureName, mvmodel::TexturePng());
    CModelAlloc allocator(FORMAT_TEXTURE, 0);
    const plat::XMesh mesh = Triangle(false);
    char stone[] = "../tex/stone.png";
    char missing[] = "nowhere.png";
    // Zeroed, so the third material has a null file name and covers the case of no texture at all.
    KestaHierarchyMaterial materials[3] = {};
    materials[0].color.diffuse = {0.8f, 0.4f, 0.2f, 1.0f};
    materials[0].textureFilename = stone;
    materials[1].textureFilename = missing;
    KestaHierarchyMeshContainer* c = nullptr;
    ASSERT_EQ(allocator.CreateMeshContainer("tex", {KestaMeshDataType::Mesh, &mesh}, materials, 3, nullptr, false, &c),
              plat::RESULT_OK);
    EXPECT_NE(c->textures[0], nullptr);
    // A texture that cannot be found does not fail the container: the call above returned
    // RESULT_OK and only this entry is null.
    EXPECT_EQ(c->textures[1], nullptr);
    EXPECT_EQ(c->textures[2], nullptr);
    // The ambient color was passed as 0 and comes back as a quarter of the diffuse: 0.8 / 4 = 0.2
    // for red and 0.4 / 4 = 0.1 for green.
    EXPECT_FLOAT_EQ(c->materials[0].color.ambient.r, 0.2f);
    EXPECT_FLOAT_EQ(c->materials[0].color.ambient.g, 0.1f);
    allocator.DestroyMeshContainer(c);
}

}  // namespace
