// Models from X files through the model manager on the headless device:
// the placeholder set in text and binary form, loose and from an archive;
// the hierarchy the loader builds, skins and their palettes, animation
// keys, the fan-out setters, drawing with the polygon counter, and every
// damaged file refused at its own level with its log line.
#include "engine/core/KestaFrame.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaPackWriter.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx3d/CAnimation.h"
#include "engine/gfx3d/CBoneMesh.h"
#include "engine/gfx3d/CFrame.h"
#include "engine/gfx3d/CMaterial.h"
#include "engine/gfx3d/CMesh.h"
#include "engine/gfx3d/CModel.h"
#include "engine/gfx3d/CModelLoader.h"
#include "engine/gfx3d/CModelMgr.h"
#include "engine/gfx3d/KestaAnimation.h"
#include "engine/gfx3d/KestaModelEx.h"
#include "engine/gfx3d/KestaModelNames.h"
#include "engine/gfx3d/MeshShading.h"
#include "platform/XMesh.h"
#include "tools/mvmodel/ModelInfo.h"
#include "tools/mvmodel/ModelSet.h"

#include "tests/engine/gfx3d/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

using namespace modeltest;

namespace {

// The whole set is built once, on the first call, and shared by the tests as constant data. Tests
// look files up with at(), which throws on an unknown name instead of adding an empty file.
const std::map<std::string, mvmodel::ModelFile>& Set()
{
    static const std::map<std::string, mvmodel::ModelFile> set = [] {
        std::map<std::string, mvmodel::ModelFile> out;
        // The cast to an rvalue moves nothing yet; the name is read for the key before the
        // assignment takes the contents over.
        for (mvmodel::ModelFile& file : mvmodel::BuildModelSet())
            out[file.name] = std::move(file);
        return out;
    }();
    return set;
}

// Adds the model manager to the base fixture and owns the models the tests load. A model that went
// through Keep or Load is released in TearDown, so a test must not release it as well; tests that
// watch what a release frees call the manager directly.
class ModelLoadTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without the manager.
        ASSERT_TRUE(KestaModelEx::Initialize());
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the models go first, while the manager and the device
        // beneath them are still up.
        for (CModel* model : m_models)
            model->Release();
        m_models.clear();
        KestaModelEx::Finalize();
        ModelTest::TearDown();
    }

    // Null is passed through without being recorded, so a test can assert on the result of a load
    // that should fail.
    CModel* Keep(CModel* model)
    {
        if (model)
            m_models.push_back(model);
        return model;
    }
    // The named file of the set from memory, in text or binary form.
    CModel* Load(const std::string& name, bool binary = false)
    {
        // Some files of the set have no binary form, and their binary bytes are empty; ask for it
        // only where it exists.
        const mvmodel::ModelFile& file = Set().at(name);
        const std::vector<uint8_t>& bytes = binary ? file.binary : file.text;
        return Keep(KestaModelEx::GetManager()->CreateFromMemory(bytes.data(), bytes.size(), 2, 0, FORMAT_TEXTURE, 0));
    }
    // Finds a frame by name, or gives null. The search covers the frame array, which holds only
    // the tree under the first root.
    static CFrame* FrameNamed(CModel* model, const char* name)
    {
        const int32_t index = model->FindFrame(name);
        return index < 0 ? nullptr : model->GetFrameArray()[index];
    }

private:
    std::vector<CModel*> m_models;
};

// Compares the printed descriptions of both models, so a difference in anything the description
// covers fails, with the file's name in the trace. Files without a binary form are passed over.
TEST_F(ModelLoadTest, TextAndBinaryFormsGiveTheSameModel)
{
    for (const auto& [name, file] : Set()) {
        if (file.binary.empty())
            continue;
        SCOPED_TRACE(name);
        CModel* text = Load(name, false);
        CModel* binary = Load(name, true);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(binary, nullptr);
        EXPECT_EQ(mvmodel::DescribeModel(*text), mvmodel::DescribeModel(*binary));
    }
}

// A mesh outside any frame still needs one to hang on. A file without frames gets a made-up root
// called FRAME_ROOT; a file that has a frame uses that one, and no extra root appears.
TEST_F(ModelLoadTest, TopLevelMeshesGoOnTheFirstRoot)
{
    CModel* only = Load("mesh_only");
    ASSERT_NE(only, nullptr);
    EXPECT_STREQ(only->GetRootFrame()->GetName(), "FRAME_ROOT");
    ASSERT_NE(only->GetRootFrame()->GetMesh(), nullptr);
    EXPECT_STREQ(only->GetRootFrame()->GetMesh()->GetName(), "Lone");

    CModel* late = Load("frame_then_mesh");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetRootFrameCount(), 1u);
    EXPECT_STREQ(late->GetRootFrame()->GetName(), "Body");
    EXPECT_EQ(late->FindFrame("FRAME_ROOT"), -1);
    ASSERT_NE(late->GetRootFrame()->GetMesh(), nullptr);
    EXPECT_STREQ(late->GetRootFrame()->GetMesh()->GetName(), "Late");
}

// The model counts both roots, but its frame and mesh arrays and the searches by name stay inside
// the first root's tree.
TEST_F(ModelLoadTest, ArraysHoldOnlyTheFirstRootsTree)
{
    CModel* tree = Load("tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetRootFrameCount(), 2u);
    EXPECT_EQ(tree->GetFrameCount(), 4u) << "Top, Left, Middle, Inner: not the second root";
    EXPECT_EQ(tree->GetMeshCount(), 2u);
    EXPECT_EQ(tree->FindFrame("Second"), -1);
    EXPECT_EQ(tree->FindMesh("InnerQuad"), 1);
    // The inner frame's world matrix is its parent's times its own.
    const CMatrix* inner = FrameNamed(tree, "Inner")->GetCombinedMatrix();
    // Translation is in row 3 of the matrix, so these two values are the x and y of the inner
    // frame after its parents have been applied.
    EXPECT_FLOAT_EQ(inner->m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(inner->m[3][1], 1.0f);
    for (uint32_t i = 0; i < tree->GetMeshCount(); ++i)
        EXPECT_NE(tree->GetMeshArray()[i], nullptr);
}

// A mesh that cannot be loaded is logged and dropped, and the rest of the model stays usable. The
// remaining two have 2 and 3 polygons, and both the return value of Draw and the global counter
// must come to 5.
TEST_F(ModelLoadTest, OneDamagedMeshAmongThreeIsLeftOutAndDrawCountsTheOthersOnce)
{
    UseLogFile();
    CModel* model = Load("one_bad_mesh");
    ASSERT_NE(model, nullptr);
    EXPECT_NE(LogText().find("メッシュのロードに失敗 [ "), std::string::npos);
    ASSERT_EQ(model->GetMeshCount(), 2u);
    model->SetShadingMode(0, -1);
    CMatrix identity;
    identity.Identity();
    model->UpdateMatrix(identity);
    // The counter is a running total that earlier drawing may have raised, so only the difference
    // is compared.
    const uint64_t before = Kesta::Get3DPolygonCount();
    uint32_t drawn = 0;
    Frame([&] { drawn = model->Draw(); });
    EXPECT_EQ(drawn, 2u + 3u);
    EXPECT_EQ(Kesta::Get3DPolygonCount() - before, 5u);
    // Loss and reset reach only real meshes, and drawing still works.
    KestaModelEx::OnLost();
    KestaModelEx::OnReset();
    Frame([&] { drawn = model->Draw(); });
    EXPECT_EQ(drawn, 5u);
}

// Damage is contained at the level where it sits. The first three files cannot be opened as a
// whole and give no model; a bad material index, too many bones or bad keys cost only the mesh or
// the key, and the model still comes back with the number of meshes given here.
TEST_F(ModelLoadTest, DamagedFilesGiveTheirLineAndNoCrash)
{
    struct Case {
        const char* file;
        const char* line;
        bool model;
        uint32_t meshes;
    };
    const Case cases[] = {
        {"compressed", "列挙オブジェクトの作成に失敗 / ファイルがないか無効な可能性があります [ ", false, 0},
        {"short_header", "列挙オブジェクトの作成に失敗 / ファイルがないか無効な可能性があります [ ", false, 0},
        {"unterminated", "列挙オブジェクトの作成に失敗 / ファイルがないか無効な可能性があります [ ", false, 0},
        {"bad_material_index", "メッシュのロードに失敗 [ ", true, 0},
        {"skin_49_bones", "１つのメッシュに使えるボーン数は 48 までです", true, 0},
        {"long_names", "メッシュのロードに失敗 [ ", true, 1},
        {"bad_keys", "アニメーションキーを読み飛ばします [ Target ]", true, 1},
    };
    UseLogFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The search starts at the end of the log as it was before this load. Several cases expect
        // the same line, and an earlier one would otherwise satisfy a later case.
        const size_t logged = LogText().size();
        CModel* model = Load(c.file);
        EXPECT_NE(LogText().find(c.line, logged), std::string::npos);
        ASSERT_EQ(model != nullptr, c.model);
        if (model) {
            EXPECT_EQ(model->GetMeshCount(), c.meshes);
        }
    }
    // A null pointer with no bytes is refused in the same way, without a model.
    EXPECT_EQ(KestaModelEx::GetManager()->CreateFromMemory(nullptr, 0, 2, 0, FORMAT_TEXTURE, 0), nullptr);
}

// The expected names are exactly 63 characters long, so a cut one byte sooner or later fails. The
// names are shortened and the frame and mesh that carry them are kept.
TEST_F(ModelLoadTest, NamesAreCutTo63Bytes)
{
    CModel* model = Load("long_names");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(std::string(model->GetFrameArray()[1]->GetName()), std::string(63, 'f'));
    EXPECT_EQ(std::string(model->GetMeshArray()[0]->GetName()), std::string(63, 'm'));
}

// Bad key blocks are logged and left out one by one. Only the good block counts, so the set is 30
// long; set 1 does not exist and has length 0.
TEST_F(ModelLoadTest, BadKeysAreSkippedAndTheGoodOneDecidesTheLength)
{
    UseLogFile();
    CModel* model = Load("bad_keys");
    ASSERT_NE(model, nullptr);
    const std::string log = LogText();
    size_t skipped = 0;
    // Counts the matches by starting again one byte after each of them.
    for (size_t at = log.find("アニメーションキーを読み飛ばします"); at != std::string::npos;
         at = log.find("アニメーションキーを読み飛ばします", at + 1))
        ++skipped;
    EXPECT_EQ(skipped, 4u) << "no keys, a short rotation, times out of order, type 3";
    ASSERT_EQ(model->GetAnimationSetCount(), 1u);
    EXPECT_EQ(model->GetAnimationLength(0), 30u);
    EXPECT_EQ(model->GetAnimationLength(1), 0u);
    // The good scale key reaches the frame: scale 1.5 halfway.
    model->Animate(15.0f, 15.0f, 1);
    CMatrix identity;
    identity.Identity();
    model->UpdateMatrix(identity);
    EXPECT_NEAR(model->GetFrameArray()[0]->GetLocalMatrix().m[0][0], 1.5f, 1e-5f);
}

// Curve slots in use in the whole table.
size_t CurvesInUse()
{
    // Adds one for each slot that holds a curve. Tests compare the number before and after, so
    // curves that belong to something else cancel out.
    size_t used = 0;
    for (uint32_t slot = 0; slot < KestaAnimation::GetSlotCount(); ++slot)
        used += KestaAnimation::GetCurve(int32_t(slot)) != nullptr;
    return used;
}

// A block that comes again for the same channel must free the curves it replaces. Counting slots
// shows both directions: 7 in use while the model lives, as one track needs, and none left over
// after its release.
TEST_F(ModelLoadTest, ARepeatedKeyBlockReplacesTheChannelAndReleasesTheCurvesItHeld)
{
    const size_t before = CurvesInUse();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::vector<uint8_t>& bytes = binary ? Set().at("repeated_keys").binary : Set().at("repeated_keys").text;
        // Made without Keep, because the test itself releases the model and then counts the
        // curves.
        CModel* model = KestaModelEx::GetManager()->CreateFromMemory(bytes.data(), bytes.size(), 2, 0,
                                                                     FORMAT_TEXTURE, 0);
        ASSERT_NE(model, nullptr);
        // One track: three position, three scale curves and the rotation
        // key curve, nothing of the blocks replaced.
        EXPECT_EQ(CurvesInUse() - before, 7u);
        // Every block read counts towards the length, the replaced ones too.
        EXPECT_EQ(model->GetAnimationLength(0), 30u);
        model->Animate(10.0f, 10.0f, 1);
        CMatrix identity;
        identity.Identity();
        model->UpdateMatrix(identity);
        const CMatrix& local = model->GetFrameArray()[0]->GetLocalMatrix();
        // Rows 0 to 2 show a scale of 2 without rotation, row 3 the translation (1, 2, 3). These
        // come from the blocks that stayed. The matrix belongs to the frame, so it must be read
        // before the model is released.
        const float expected[4][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 2, 3}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(local.m[r][c], expected[r][c], 1e-5f) << r << "," << c;
        model->Release();
        EXPECT_EQ(CurvesInUse(), before);
    }
}

// Loads a stored file from the seed folder three times. The count must return to its starting
// value after each round, so even a single curve left behind by one load is noticed.
TEST_F(ModelLoadTest, AFoundFileWithARepeatedScaleKeyLeavesNoCurveBehind)
{
    const std::filesystem::path path =
        std::filesystem::path(MV_SEED_DIR) / "fuzz_xmodel" / "found_repeated_scale_key.x";
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being read as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file reads as no bytes, so this stops the test before the load is judged.
    ASSERT_FALSE(bytes.empty()) << path;
    const size_t before = CurvesInUse();
    for (int round = 0; round < 3; ++round) {
        CModel* model = KestaModelEx::GetManager()->CreateFromMemory(bytes.data(), bytes.size(), 2, 0,
                                                                     FORMAT_TEXTURE, 0);
        ASSERT_NE(model, nullptr);
        model->Release();
        EXPECT_EQ(CurvesInUse(), before) << "round " << round;
    }
}

// A matrix key holds everything in one, and the loader splits it into the parts the animation
// works with. The reference below stays on the frame's own matrix, so after Animate it shows the
// new values.
TEST_F(ModelLoadTest, MatrixKeysSplitIntoTranslationScaleAndRotation)
{
    CModel* model = Load("matrix_keys");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetAnimationLength(0), 40u);
    const CMatrix& local = model->GetFrameArray()[0]->GetLocalMatrix();
    // Animate(0) ran at load: scale 2 and translation (1, 2, 3).
    EXPECT_NEAR(local.m[0][0], 2.0f, 1e-5f);
    EXPECT_NEAR(local.m[2][2], 2.0f, 1e-5f);
    EXPECT_NEAR(local.m[3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(local.m[3][2], 3.0f, 1e-5f);
    model->Animate(40.0f, 40.0f, 1);
    // At the last key the scale is back to 1: the diagonal is cos(0.5), about 0.878, and would be
    // about 1.755 if the 2 had stayed. Only the size of the sine is compared, so the direction of
    // the turn is left open.
    EXPECT_NEAR(local.m[0][0], std::cos(0.5f), 1e-4f);
    EXPECT_NEAR(std::fabs(local.m[0][1]), std::sin(0.5f), 1e-4f);
    EXPECT_NEAR(local.m[3][0], 0.0f, 1e-5f);
}

// The palette has one place for each bone up to 32, so 3 bones give 3, and 40 or 48 give 32. Above
// 32 bones one palette cannot hold them all, and the mesh is split into more than one combination.
TEST_F(ModelLoadTest, SkinsGetPalettesCombinationsAndFormats)
{
    struct Case {
        const char* file;
        uint32_t bones, palette, influences;
        int32_t format;
    };
    // Format 2 stores a single blend weight and is used both for two influences and for one.
    const Case cases[] = {
        {"skin_bar", 3, 3, 2, 2},
        {"skin_40_bones", 40, 32, 1, 2},
        {"skin_48_bones", 48, 32, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CModel* model = Load(c.file);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->GetMeshCount(), 1u);
        ASSERT_TRUE(model->IsSkinnedMesh(0));
        // The cast is valid only because the mesh was asserted to be skinned just before.
        auto* mesh = static_cast<CBoneMesh*>(model->GetMeshArray()[0]);
        EXPECT_EQ(mesh->GetBoneCount(), c.bones);
        EXPECT_EQ(mesh->GetPaletteSize(), c.palette);
        EXPECT_EQ(mesh->GetMaxInfluences(), c.influences);
        EXPECT_EQ(mesh->GetVertexFormat(), c.format);
        EXPECT_EQ(mesh->GetCombinations().size() > 1, c.bones > 32);
        // Each combination lists as many bones as the palette has places, whatever number its own
        // part of the mesh uses.
        for (const CBoneMesh::BoneCombination& combination : mesh->GetCombinations())
            EXPECT_EQ(combination.boneIds.size(), c.palette);
    }
    EXPECT_FALSE(Load("mesh_only")->IsSkinnedMesh(0));
    EXPECT_TRUE(Load("mesh_only")->IsSkinnedMesh(1)) << "an index out of range answers true";
}

// A bone holds a pointer to the combined matrix of the frame with its name, so moving the frame
// moves the bone. A name without a frame gets a pointer to an identity matrix instead of null, and
// the skin can still be drawn.
TEST_F(ModelLoadTest, BonesLinkToTheirFramesAndAnUnknownOneToTheIdentity)
{
    CModel* bar = Load("skin_bar");
    ASSERT_NE(bar, nullptr);
    auto* mesh = static_cast<CBoneMesh*>(bar->GetMeshArray()[0]);
    EXPECT_EQ(mesh->GetBoneLink(1), FrameNamed(bar, "Bone1")->GetCombinedMatrix());
    // The offset takes the bone back to the origin: Bone2 rests at y = 2, so its offset moves by
    // -2, and at rest the two cancel.
    EXPECT_FLOAT_EQ(mesh->GetBoneOffset(2).m[3][1], -2.0f);

    CModel* lost = Load("unknown_bone");
    ASSERT_NE(lost, nullptr);
    auto* skin = static_cast<CBoneMesh*>(lost->GetMeshArray()[0]);
    const CMatrix* link = skin->GetBoneLink(2);
    ASSERT_NE(link, nullptr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(link->m[r][c], r == c ? 1.0f : 0.0f);
    // No effect has been set here, and the call must cope with that.
    skin->SetShaderParameters();
    lost->SetShadingMode(0, -1);
    uint32_t drawn = 0;
    Frame([&] { drawn = lost->Draw(); });
    EXPECT_EQ(drawn, 28u);
}

// The pointer to the tip's matrix is taken once and read again after the update, since the matrix
// is changed in place. At rest the tip stands at (0, 2); at time 100, the end of the set, it has
// moved sideways, and the sign is not fixed.
TEST_F(ModelLoadTest, BendingMovesTheBonesOverTheSet)
{
    CModel* bar = Load("skin_bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetAnimationLength(0), 100u);
    EXPECT_EQ(bar->FindAnimationSet("Bend"), 0);
    CMatrix identity;
    identity.Identity();
    const CMatrix* tip = FrameNamed(bar, "Bone2")->GetCombinedMatrix();
    EXPECT_NEAR(tip->m[3][0], 0.0f, 1e-5f);
    EXPECT_NEAR(tip->m[3][1], 2.0f, 1e-5f);
    bar->Animate(100.0f, 100.0f, 1);
    bar->UpdateMatrix(identity);
    EXPECT_GT(std::fabs(tip->m[3][0]), 0.5f) << "the tip swings aside";
}

TEST_F(ModelLoadTest, TexturedMaterialsAreWhiteWithTheirTextureFromTheLastPathPart)
{
    // The file names "..\tex/../stone.png": the file system is asked for
    // "stone.png" in the program folder.
    Write(mvmodel::kTextureName, mvmodel::TexturePng());
    CModel* cube = Load("cube");
    ASSERT_NE(cube, nullptr);
    CBaseMesh* mesh = cube->GetMeshArray()[0];
    ASSERT_EQ(mesh->GetMaterialCount(), 2u);
    CMaterial* textured = mesh->MaterialAt(0);
    char name[CMaterial::kNameSize];
    textured->GetTextureName(0, name);
    EXPECT_STREQ(name, "stone.png");
    EXPECT_NE(textured->GetTexture(0), nullptr);
    // The texture replaces the diffuse colour with white and leaves the ambient colour of the file
    // alone. The second material has no texture and keeps its own diffuse value of 0.5.
    EXPECT_EQ(textured->GetColor().diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(textured->GetColor().ambient.g, 0.3f);
    EXPECT_FLOAT_EQ(mesh->MaterialAt(1)->GetColor().diffuse.g, 0.5f);
    EXPECT_EQ(mesh->MaterialAt(1)->GetTexture(0), nullptr);
}

// The loose file is the binary form and the archived one the text form, so the equal descriptions
// cover both the source and the format.
TEST_F(ModelLoadTest, FilesLoadLooseAndFromAnArchive)
{
    const mvmodel::ModelFile& cube = Set().at("cube");
    Write("models/cube.x", cube.binary);
    Write(mvmodel::kTextureName, mvmodel::TexturePng());
    CModel* loose = Keep(KestaModelEx::GetManager()->CreateFromFile("models/cube.x", 2, 0, FORMAT_TEXTURE, 0));
    ASSERT_NE(loose, nullptr);
    EXPECT_NE(std::string(loose->GetName()).find("cube.x"), std::string::npos);
    EXPECT_EQ(loose->GetMeshCount(), 1u);
    EXPECT_NE(loose->GetMeshArray()[0]->MaterialAt(0)->GetTexture(0), nullptr);

    const std::vector<KestaFile::PackMember> members{{"packed.x", cube.text}};
    std::string error;
    std::vector<uint8_t> archive;
    ASSERT_TRUE(KestaFile::BuildPack(members, &archive, &error)) << error;
    Write("models.bin", archive);
    // From here on names are also looked up in the archive. The name packed.x was never written as
    // a loose file, so a successful load must have come from there.
    ASSERT_TRUE(KestaFile::SetPackFile(0, "", "models.bin"));
    CModel* packed = Keep(KestaModelEx::GetManager()->CreateFromFile("packed.x", 2, 0, FORMAT_TEXTURE, 0));
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(mvmodel::DescribeModel(*packed), mvmodel::DescribeModel(*loose));

    UseLogFile();
    // Neither the folder nor the archive registered above has this name, so the load fails with a
    // log line.
    EXPECT_EQ(KestaModelEx::GetManager()->CreateFromFile("missing.x", 2, 0, FORMAT_TEXTURE, 0), nullptr);
    EXPECT_NE(LogText().find("ファイルが読み込めませんでした"), std::string::npos);
}

// Checks how the setters choose their targets. The arguments after the value are the mesh and then
// the material; -1 stands for all of them, and for materials 0 does so too.
TEST_F(ModelLoadTest, MaterialSelectionAndHideFlagSelection)
{
    CModel* cube = Load("cube");
    ASSERT_NE(cube, nullptr);
    CBaseMesh* mesh = cube->GetMeshArray()[0];
    const auto blending = [&](uint32_t m) { return mesh->MaterialAt(m)->GetRenderState().blendType; };
    // The starting values are read first and the new ones derived from them, so the test does not
    // depend on the default blending type.
    const int32_t first = blending(0), second = blending(1);
    cube->SetBlendingType(first + 3, -1, 1);
    EXPECT_EQ(blending(0), first);
    EXPECT_EQ(blending(1), first + 3);
    cube->SetBlendingType(second + 5, 0, 0);
    EXPECT_EQ(blending(0), second + 5) << "material 0 means every material";
    EXPECT_EQ(blending(1), second + 5);

    cube->SetMaterialAlpha(0.25f, -1, -1);
    EXPECT_EQ(mesh->MaterialAt(0)->GetColor().diffuse.a, 0.25f);
    EXPECT_EQ(mesh->MaterialAt(1)->GetColor().diffuse.a, 0.25f);

    // The cube has one mesh, so index 1 is just past the end and must be ignored. Reading the
    // flags past the end gives 0.
    cube->SetHideFlags(1, 1, 1);
    EXPECT_EQ(cube->GetHideFlags(0), 0) << "an index at the count changes nothing";
    cube->SetHideFlags(1, 1, -1);
    EXPECT_EQ(cube->GetHideFlags(0), 1);
    EXPECT_EQ(cube->GetHideFlags(5), 0);
    // Starts at 1 so that the 0 expected below can only come from Draw, which skips the hidden
    // mesh.
    uint32_t drawn = 1;
    cube->SetShadingMode(0, -1);
    Frame([&] { drawn = cube->Draw(); });
    EXPECT_EQ(drawn, 0u);

    CBaseObject* element = nullptr;
    EXPECT_FALSE(cube->GetElement(0, &g_KestaMaterialName, &element));
    ASSERT_TRUE(cube->GetElementByName("CubeMesh", &g_KestaMeshName, &element));
    EXPECT_EQ(element, mesh);
    // The element was handed out with a reference that belongs to the caller, so it is given back
    // here.
    element->Release();
    EXPECT_FALSE(cube->GetElement(1, &g_KestaFrameName, &element));
}

// Each refused call has one thing wrong: no target model, a mesh index past the end, a negative
// target index, or a target with another number of vertices. Only the accepted call turns the mesh
// into a morph mesh.
TEST_F(ModelLoadTest, MorphTargetsCheckTheirIndexesAndModels)
{
    CModel* a = Load("morph_a");
    CModel* b = Load("morph_b");
    CModel* cube = Load("cube");
    ASSERT_TRUE(a && b && cube);
    EXPECT_FALSE(a->SetMorphTarget(0, nullptr, 0));
    EXPECT_FALSE(a->SetMorphTarget(1, b, 0));
    EXPECT_FALSE(a->SetMorphTarget(0, b, -1));
    EXPECT_FALSE(a->SetMorphTarget(0, cube, 0)) << "other vertex count";
    EXPECT_TRUE(a->SetMorphTarget(0, b, 0));
    EXPECT_TRUE(a->GetMeshArray()[0]->IsMorphMesh());
}

// Records the parameters a mesh sets and lets every pass run without a
// compiled effect.
class SpyShader : public RecordingShader {
public:
    // Reports one pass and success, so the mesh goes through its whole drawing path and sets its
    // parameters.
    bool Begin(uint32_t* passes, uint32_t) override
    {
        *passes = 1;
        return true;
    }
    void BeginPass(uint32_t) override {}
    void EndPass() override {}
    void End() override {}
    void SetInt(plat::EffectHandle handle, int32_t value) override { ints[handle] = value; }
    // The values are copied, because the caller's array need not outlive the call. A later call
    // for the same name replaces them, so a test sees what was set last.
    void SetFloatArray(plat::EffectHandle handle, const float* values, uint32_t count) override
    {
        floats[handle].assign(values, values + count);
    }
    // Kept as a list of one, so that single matrices and arrays share one map and a test can tell
    // them apart by size.
    void SetMatrix(plat::EffectHandle handle, const plat::Matrix* matrix) override { matrices[handle] = {*matrix}; }
    void SetMatrixArray(plat::EffectHandle handle, const plat::Matrix* values, uint32_t count) override
    {
        matrices[handle].assign(values, values + count);
    }
    // Looks at the calls recorded by the base class and at the three maps here, since a parameter
    // may reach the shader through either.
    bool Set(const std::string& name) const
    {
        for (const Call& call : calls)
            if (call.name == name)
                return true;
        return ints.count(name) || floats.count(name) || matrices.count(name);
    }

    std::map<std::string, int32_t> ints;
    std::map<std::string, std::vector<float>> floats;
    std::map<std::string, std::vector<plat::Matrix>> matrices;
};

// The frustum test comes before any parameter is set, so a mesh out of view costs nothing on the
// effect. In view, the flags decide: the three asked for are set, while the world matrix and the
// lights are not.
TEST_F(ModelLoadTest, APlainMeshOutsideTheFrustumSetsNothingAndInsideSetsWhatItsFlagsAsk)
{
    CModel* model = Load("mesh_only");
    ASSERT_NE(model, nullptr);
    KestaHeld<SpyShader> spy(new SpyShader);
    model->SetMeshEffect(spy.get(), -1, MeshShading::kFlagCamera | MeshShading::kFlagFog | MeshShading::kFlagTransform);
    CMatrix place;
    place.Identity();
    place.m[3][2] = -100.0f;  // behind the camera at z = -50
    model->UpdateMatrix(place);
    EXPECT_EQ(model->Draw(), 0u);
    EXPECT_TRUE(spy->calls.empty() && spy->floats.empty() && spy->matrices.empty());

    place.m[3][0] = 3.0f;
    place.m[3][2] = 10.0f;
    model->UpdateMatrix(place);
    Frame([&] { model->Draw(); });
    ASSERT_EQ(spy->floats.count("FogParameter"), 1u);
    // The pair is a slope and an offset over the distance, so 0 and 1 give a full factor of 1
    // everywhere.
    EXPECT_EQ(spy->floats["FogParameter"], (std::vector<float>{0.0f, 1.0f})) << "no fog range: no fog";
    ASSERT_TRUE(spy->Set("vCameraPos"));
    EXPECT_TRUE(spy->Set("mTransform"));
    EXPECT_FALSE(spy->Set("mWorld"));
    EXPECT_FALSE(spy->Set("LightIsUse"));
    model->SetMeshEffect(nullptr, -1, 0);  // ignored: the spy stays
    EXPECT_EQ(model->GetMeshArray()[0]->GetEffect(), spy.get());
    // The model's own setter ignores null, so the effect is taken off the mesh directly. The spy's
    // holder ends with this test body, while the model lives on until TearDown.
    model->GetMeshArray()[0]->SetEffect(nullptr, 0);
}

// Half of the bending set is played before drawing, so the bones are away from their rest position
// and the palette is not just a row of identities.
TEST_F(ModelLoadTest, ASkinnedMeshFillsThePaletteFromItsBones)
{
    CModel* bar = Load("skin_bar");
    ASSERT_NE(bar, nullptr);
    KestaHeld<SpyShader> spy(new SpyShader);
    bar->SetMeshEffect(spy.get(), -1, MeshShading::kFlagBones | MeshShading::kFlagWorld);
    bar->Animate(50.0f, 50.0f, 1);
    CMatrix identity;
    identity.Identity();
    bar->UpdateMatrix(identity);
    uint32_t drawn = 0;
    Frame([&] { drawn = bar->Draw(); });
    EXPECT_EQ(drawn, 28u) << "no frustum test for skinned meshes";
    // Two influences need one stored weight.
    EXPECT_EQ(spy->ints["BoneWeightCount"], 1);
    ASSERT_EQ(spy->matrices["mBoneMatrixArray"].size(), 3u);
    EXPECT_EQ(spy->matrices["mWorld"].size(), 1u);
    // The bone matrices already lead into the world, so a world matrix on top would be applied
    // twice.
    EXPECT_EQ(spy->matrices["mWorld"][0].m[3][1], 0.0f) << "skinned meshes pass the identity";
    auto* mesh = static_cast<CBoneMesh*>(bar->GetMeshArray()[0]);
    // Three bones fit into one palette, so there is a single combination and the array recorded
    // last belongs to it.
    const std::vector<uint32_t>& ids = mesh->GetCombinations()[0].boneIds;
    for (size_t slot = 0; slot < ids.size(); ++slot) {
        CMatrix expected;
        // The offset comes first and the frame's combined matrix second. The palette slot is not
        // the bone number: the combination's list says which bone sits in each slot.
        mesh->GetBoneOffset(ids[slot]).Multiply(expected, *mesh->GetBoneLink(ids[slot]));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(spy->matrices["mBoneMatrixArray"][slot].m[r][c], expected.m[r][c]);
    }
    mesh->SetEffect(nullptr, 0);
}

// A 16-bit index reaches 0 to 65535, so 65536 vertices are the most a mesh can have. The test
// takes the limit and one vertex on either side of it, and only the largest is refused and logged.
TEST_F(ModelLoadTest, MeshesOfMoreVerticesThanSixteenBitIndicesReachAreRefused)
{
    UseLogFile();
    for (const uint32_t vertices : {65535u, 65536u, 65537u}) {
        SCOPED_TRACE(vertices);
        const size_t logged = LogText().size();
        plat::XMesh source;
        source.vertices.resize(vertices);
        for (uint32_t v = 0; v < vertices; ++v)
            source.vertices[v].position = {float(v % 256), float(v / 256), 0.0f};
        // The condition comes down to v < vertices, and the indices are clamped to the last vertex
        // so that every vertex is used. With 65536 vertices the last triangle starts at 65535 and
        // repeats it three times.
        for (uint32_t v = 0; v + 2 < vertices + 2; v += 3) {
            for (uint32_t k = 0; k < 3; ++k)
                source.indices.push_back(std::min(v + k, vertices - 1));
            source.attributes.push_back(0);
        }
        KestaHeld<CMesh> mesh(new CMesh(2, 0));
        // The faces carry attribute 0, so the mesh needs one material for that index to be valid.
        mesh->AddChild(new CMaterial);
        EXPECT_EQ(mesh->LoadMesh(source), vertices <= 65536u);
        EXPECT_EQ(LogText().find("頂点数が多すぎます", logged) != std::string::npos, vertices > 65536u);
    }
}

// The factor a * distance + b falls from 1 at the start to 0 at the end, so a = -1 / (end - start)
// and b = end / (end - start). For 10 to 110 that is -0.01 and 1.1. An empty range gives 0 and 1,
// which means no fog and avoids a division by zero.
TEST(MeshShading, FogParameterOfARangeAndOfNone)
{
    struct Case {
        float start, end, a, b;
    };
    for (const Case& c : {Case{10, 110, -0.01f, 1.1f}, Case{0, 0, 0, 1}, Case{5, 5, 0, 1}, Case{0, 50, -0.02f, 1}}) {
        float fog[2];
        MeshShading::FogParameter(c.start, c.end, fog);
        EXPECT_FLOAT_EQ(fog[0], c.a);
        EXPECT_FLOAT_EQ(fog[1], c.b);
    }
}

// Slash and backslash both count as separators, also mixed in one path, and the last of either
// kind decides. A path that ends in a separator leaves an empty name.
TEST(CModelLoader, TextureNamesKeepThePartAfterTheLastSeparator)
{
    const std::pair<const char*, const char*> cases[] = {
        {"stone.png", "stone.png"},           {"../tex/stone.png", "stone.png"}, {"c:\\a\\b.png", "b.png"},
        {"a\\b/c\\d.tga", "d.tga"},           {"dir/", ""},                      {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_STREQ(CModelLoader::ShortTextureName(name), expected) << name;
}

// The modes run from 0 to 5. Numbers on either side give no options at all instead of reading past
// the table.
TEST(CModel, ShadingModeOptions)
{
    const uint32_t expected[] = {0x208, 0x808, 0x280, 0x880, 0x1080, 0x408};
    for (int32_t mode = 0; mode < 6; ++mode)
        EXPECT_EQ(CModel::ShadingModeOptions(mode), expected[mode]);
    EXPECT_EQ(CModel::ShadingModeOptions(6), 0u);
    EXPECT_EQ(CModel::ShadingModeOptions(-1), 0u);
}

}  // namespace

namespace {

// The model fuzzer's seeds: files of the placeholder set in both forms
// (MV_UPDATE_SEEDS=1 writes them); every seed gives a model.
TEST_F(ModelLoadTest, EveryModelSeedLoads)
{
    const std::filesystem::path root = std::filesystem::path(MV_SEED_DIR) / "fuzz_xmodel";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    // Seeds are written only when the variable is exactly 1. This happens before the folder is
    // read, so a run that updates them also checks what it wrote.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(root);
        // Files with bad keys or one bad mesh are allowed, because they still give a model; a file
        // that is refused as a whole would fail the loop below.
        for (const char* name :
             {"cube", "tree", "skin_bar", "matrix_keys", "bad_keys", "repeated_keys", "one_bad_mesh"}) {
            const mvmodel::ModelFile& file = Set().at(name);
            // The pairs hold pointers to the bytes, so the file contents are not copied on the way
            // to the stream.
            for (const auto& [suffix, bytes] : {std::pair{"_txt.x", &file.text}, std::pair{"_bin.x", &file.binary}})
                std::ofstream(root / (std::string(name) + suffix), std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
        }
    }
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CModel* model = Keep(KestaModelEx::GetManager()->CreateFromMemory(bytes.data(), bytes.size(), 2, 0,
                                                                           FORMAT_TEXTURE, 0));
        EXPECT_NE(model, nullptr);
        ++count;
    }
    // Seven names in two forms make 14, and the stored file with the repeated scale key makes 15.
    // Without this bound an empty folder would pass.
    EXPECT_GE(count, 15u);
}

}  // namespace
