// The model tool, run as a program: `mvmodel build` writes the placeholder
// set (text and binary forms and the texture), and `mvmodel info` prints
// what the engine's loader makes of each file, the same for both forms;
// bad arguments and unreadable models give a message and a non-zero exit.
#include "tests/engine/file/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using namespace filetest;

namespace {

// Each test works in a temporary folder of its own, made in SetUp and removed in TearDown, so
// built sets are not shared between tests.
class MvmodelTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = MakeTempDir(); }
    void TearDown() override { RemoveTree(m_dir); }

    ToolResult Run(const std::vector<std::string>& args) { return RunTool(MVMODEL_PATH, args, P("stderr.txt")); }
    // Needs a set already built under "set". A non-zero exit is recorded with EXPECT because a
    // function that returns a value cannot use ASSERT.
    std::string Info(const std::string& file)
    {
        const ToolResult r = Run({"info", P("set/" + file)});
        EXPECT_EQ(r.status, 0) << file << ": " << r.err;
        return std::string(r.out.begin(), r.out.end());
    }
    std::string P(const std::string& rel) const { return m_dir + "/" + rel; }

    std::string m_dir;
};

TEST_F(MvmodelTest, BuildWritesBothFormsAndInfoDescribesThemAlike)
{
    std::filesystem::create_directories(P("set"));
    ASSERT_EQ(Run({"build", P("set")}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(P("set/stone.png")));
    std::set<std::string> bases;
    for (const auto& entry : std::filesystem::directory_iterator(P("set"))) {
        const std::string name = entry.path().filename().string();
        // The size test keeps the subtraction from wrapping below zero. "cube_bin.x" has 10
        // characters, so its last 6 match and "cube" goes into the set.
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "_bin.x") == 0)
            bases.insert(name.substr(0, name.size() - 6));
    }
    // Without this floor, a folder with no binary files would let the loop below pass with nothing
    // compared.
    EXPECT_GE(bases.size(), 15u);
    // The pairs start from the binary files, so a text file with no binary partner is left out.
    // compressed_txt.x has to be such a file, since info refuses it.
    for (const std::string& base : bases)
        EXPECT_EQ(Info(base + "_txt.x"), Info(base + "_bin.x")) << base;

    const std::string only = Info("mesh_only_txt.x");
    EXPECT_NE(only.find("roots 1, frames 1, meshes 1\nframe \"FRAME_ROOT\"\n  mesh \"Lone\""), std::string::npos)
        << only;
    // Here the mesh hangs under a named frame, so FRAME_ROOT must not appear, unlike in the
    // mesh-only file above.
    const std::string late = Info("frame_then_mesh_bin.x");
    EXPECT_NE(late.find("frame \"Body\"\n  mesh \"Late\""), std::string::npos) << late;
    EXPECT_EQ(late.find("FRAME_ROOT"), std::string::npos);
    const std::string skin = Info("skin_bar_txt.x");
    EXPECT_NE(skin.find("3 bones, format 2, skinned"), std::string::npos) << skin;
    EXPECT_NE(skin.find("animation set \"Bend\": length 100, 2 animations"), std::string::npos) << skin;
    EXPECT_NE(Info("cube_txt.x").find("texture \"stone.png\""), std::string::npos);
}

TEST_F(MvmodelTest, BadArgumentsAndUnreadableFilesFail)
{
    EXPECT_EQ(Run({}).status, 2);
    EXPECT_EQ(Run({"frobnicate", "x"}).status, 2);
    EXPECT_NE(Run({"info", P("missing.x")}).status, 0);
    EXPECT_NE(Run({"build", P("no/such/folder")}).status, 0);
    // The build has to succeed first, so that the failure below comes from the file's content and
    // not from its absence.
    std::filesystem::create_directories(P("set"));
    ASSERT_EQ(Run({"build", P("set")}).status, 0);
    const ToolResult compressed = Run({"info", P("set/compressed_txt.x")});
    EXPECT_NE(compressed.status, 0);
    EXPECT_NE(compressed.err.find("not a model"), std::string::npos);
}

}  // namespace
