// The X-file reader and writer: structure and data of text and binary
// files, the writer's forms read back alike, and damaged files refused with
// a reason. The fuzz_xfile seeds are written here (MV_UPDATE_SEEDS=1).
#include "platform/XFile.h"
#include "platform/XFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using plat::XFile;
using plat::XFileData;
using plat::XFileWriter;

// Every test starts with its own reader that already knows the standard templates, because a file
// naming an undeclared template is refused. gtest builds a new fixture for each test, so what one
// test does to `file_` can't reach another.
class XFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so a broken template set shows up
        // once with its reason and not as a string of failed loads.
        std::string error;
        ASSERT_TRUE(file_.RegisterStandardTemplates(&error)) << error;
    }

    // Puts the header straight in front of the body and loads the two as one file. Null comes back
    // for a refused file. The header can be swapped to try other versions and float sizes.
    std::unique_ptr<plat::XFileEnum> LoadText(const std::string& body, std::string* error = nullptr,
                                              const char* header = "xof 0303txt 0032\n")
    {
        const std::string text = header + body;
        std::string message;
        auto result = file_.Load(text.data(), text.size(), &message);
        // The reader always gets a real string for its reason, and the caller's string is
        // overwritten only when one was passed.
        if (error)
            *error = message;
        return result;
    }

    XFile file_;
};

// Reads a value out of an object's flat data. The members are packed without padding, so an offset
// may be misaligned for T, and memcpy is what makes such a read valid. There is no bounds check:
// an offset past the data must be ruled out by the caller.
template <typename T>
T At(const XFileData* d, size_t offset)
{
    T v{};
    std::memcpy(&v, d->GetData().data() + offset, sizeof(T));
    return v;
}

// One text file with both comment styles, a nested texture name, a frame holding a matrix and a
// mesh, and a material list that names `Red` instead of holding a material itself.
const char* kCube =
    "// a quad split in two materials\n"
    "Material Red { 1.0; 0.0; 0.0; 1.0;; 5.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; TextureFilename { \"tex\\\\red.png\"; } }\n"
    "Frame Root {\n"
    "  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 2.5,0,0,1;; }\n"
    "  Mesh Quad {\n"
    "    4; -1;-1;0;, 1;-1;0;, 1;1;0;, -1;1;0;;\n"
    "    1; 4; 0,1,2,3;;\n"
    "    MeshMaterialList { 1; 1; 0;; { Red } }\n"
    "  }\n"
    "}\n"
    "# trailing comment\n";

TEST_F(XFileTest, TextFileGivesObjectsChildrenAndFlatData)
{
    std::string error;
    auto xe = LoadText(kCube, &error);
    ASSERT_TRUE(xe) << error;
    ASSERT_EQ(xe->GetChildCount(), 2u);
    const XFileData* material = xe->GetChild(0);
    EXPECT_EQ(material->GetType(), plat::xguid::Material);
    EXPECT_EQ(material->GetName(), "Red");
    // Eleven floats: four of colour, one of power, then two triples. Offset 16 below skips the
    // first four and lands on the 5.0.
    EXPECT_EQ(material->GetData().size(), 11u * 4);
    EXPECT_FLOAT_EQ(At<float>(material, 16), 5.0f);
    ASSERT_EQ(material->GetChildCount(), 1u);
    const XFileData* tex = material->GetChild(0);
    EXPECT_EQ(tex->GetType(), plat::xguid::TextureFilename);
    // A string member takes the room of one pointer in the data, however long its text is.
    ASSERT_EQ(tex->GetData().size(), sizeof(const char*));
    // The C++ literal puts two backslashes into the file, and both are expected back: the reader
    // does not fold them into one.
    EXPECT_STREQ(At<const char*>(tex, 0), "tex\\\\red.png");

    const XFileData* frame = xe->GetChild(1);
    EXPECT_EQ(frame->GetType(), plat::xguid::Frame);
    // The matrix and the mesh are children, so the frame has no data bytes of its own.
    EXPECT_TRUE(frame->GetData().empty());
    ASSERT_EQ(frame->GetChildCount(), 2u);
    const XFileData* matrix = frame->GetChild(0);
    EXPECT_EQ(matrix->GetTemplateName(), "FrameTransformMatrix");
    ASSERT_EQ(matrix->GetData().size(), 64u);
    // Byte 48 is the thirteenth float, the 2.5 that opens the last row of the matrix.
    EXPECT_FLOAT_EQ(At<float>(matrix, 48), 2.5f);
    const XFileData* mesh = frame->GetChild(1);
    EXPECT_EQ(mesh->GetName(), "Quad");
    // 4, four vectors, 1, one face of 4 corners.
    ASSERT_EQ(mesh->GetData().size(), 4u + 4 * 12 + 4 + 4 + 4 * 4);
    EXPECT_EQ(At<uint32_t>(mesh, 0), 4u);
    // Skips the vertex count, three vectors of 12 bytes and one x, which gives the y of the fourth
    // corner (-1, 1, 0).
    EXPECT_FLOAT_EQ(At<float>(mesh, 4 + 3 * 12 + 4), 1.0f);
    // The vertices end at 4 + 4 * 12 = 52. There the face count sits, then the corner count at 56
    // and the indices from 60, the last of them at 72.
    EXPECT_EQ(At<uint32_t>(mesh, 52), 1u);
    EXPECT_EQ(At<uint32_t>(mesh, 56), 4u);
    EXPECT_EQ(At<uint32_t>(mesh, 56 + 4 + 12), 3u);
    const XFileData* list = mesh->GetChild(0);
    ASSERT_EQ(list->GetChildCount(), 1u);
    // `{ Red }` must lead to the very object at the top level, not to a copy, and be marked as a
    // reference. The list itself is an owned child of the mesh.
    EXPECT_TRUE(list->IsReference(0));
    EXPECT_EQ(list->GetChild(0), material);
    EXPECT_FALSE(mesh->IsReference(0));
    // The mesh has one child, so an index past the end gives null.
    EXPECT_EQ(mesh->GetChild(5), nullptr);
}

TEST_F(XFileTest, DeclaredTemplatesVersionsAndIdentifiedObjects)
{
    // The file declares its own template, then uses it with a name and identifier, with neither,
    // and through a reference by identifier. Commas and semicolons are mixed on purpose between
    // the array values.
    const std::string body =
        "template Pair { <01234567-89AB-CDEF-0123-456789ABCDEF> WORD a; array SWORD b[2]; STRING s; DOUBLE d; }\n"
        "Pair One { <11111111-2222-3333-4444-555555555555> 7; -3, 4; \"x\"; 0.25; }\n"
        "Pair { 1; 2, 3; \"\"; 1; }\n"
        "Frame F { { <11111111-2222-3333-4444-555555555555> } }\n";
    // Neither header ends in a newline, so the body follows the sixteenth byte directly. Both must
    // give the same layout: in text, the declared float size does not change the width of a
    // member.
    for (const char* header : {"xof 0303txt 0032", "xof 0302txt 0064"}) {
        std::string error;
        auto xe = LoadText(body, &error, header);
        ASSERT_TRUE(xe) << header << ": " << error;
        ASSERT_EQ(xe->GetChildCount(), 3u);
        const XFileData* one = xe->GetChild(0);
        EXPECT_EQ(one->GetType().ToString(), "01234567-89AB-CDEF-0123-456789ABCDEF");
        // WORD, two SWORDs, a string pointer and a DOUBLE lie back to back, which puts the pointer
        // at 2 + 4 = 6 and the double right behind it.
        ASSERT_EQ(one->GetData().size(), 2u + 4 + sizeof(const char*) + 8);
        EXPECT_EQ(At<uint16_t>(one, 0), 7u);
        EXPECT_EQ(At<int16_t>(one, 2), -3);
        EXPECT_STREQ(At<const char*>(one, 6), "x");
        EXPECT_DOUBLE_EQ(At<double>(one, 6 + sizeof(const char*)), 0.25);
        EXPECT_TRUE(xe->GetChild(1)->GetName().empty());
        EXPECT_EQ(xe->GetChild(2)->GetChild(0), one);
    }
    // Declarations live in their load only.
    EXPECT_FALSE(LoadText("Pair { 1; 2, 3; \"\"; 1; }\n"));
}

// Writes one small file through the writer in the given form.
std::vector<uint8_t> WriteSample(XFileWriter::Form form)
{
    // The same calls run for each form, so differences after loading come from the form alone.
    // Each Begin is closed by its own End, innermost first.
    XFileWriter w(form);
    w.Begin("Frame", "Body");
    w.Begin("FrameTransformMatrix");
    // Ones fall on indices 0, 5, 10 and 15, the diagonal. The others are multiples of 0.125, which
    // a float holds exactly, and being all different they would show a swapped element.
    for (int i = 0; i < 16; ++i)
        w.Float(i % 5 == 0 ? 1.0 : 0.125 * i, i == 15 ? ';' : ',');
    w.Separator(';');
    w.End();
    w.Begin("Mesh", "Tri");
    w.Int(3);
    // The last value is the float nearest to -1/3. The text form must print enough digits to give
    // the same bits back, since the loaded bytes are compared.
    const float v[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, -0.333333343f}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            w.Float(v[i][k], k < 2 ? ';' : (i < 2 ? ',' : ';'));
    w.Separator(';');
    w.Int(1);
    w.Int(3);
    w.Int(0, ',');
    w.Int(1, ',');
    w.Int(2, ';');
    w.Separator(';');
    w.Begin("MeshMaterialList");
    w.Int(1);
    w.Int(1);
    w.Int(0, ';');
    w.Separator(';');
    // This material is defined inside the list, unlike the one in `kCube`, which is referenced.
    w.Begin("Material", "Mat");
    for (int i = 0; i < 11; ++i)
        w.Float(i * 0.5, ';');
    w.Begin("TextureFilename");
    w.String("stone.png");
    w.End();
    w.End();
    w.End();
    w.End();
    w.End();
    w.Begin("AnimationSet", "Walk");
    w.Begin("Animation");
    // Refers back to the frame written first, so the reader has to resolve a name across top-level
    // objects.
    w.Reference("Body");
    w.Begin("AnimationKey");
    w.Int(2);
    w.Int(1);
    w.Int(10);
    // The count of the three floats that follow.
    w.Int(3);
    w.Float(1.5, ',');
    w.Float(2, ',');
    w.Float(3, ';');
    w.Separator(';');
    w.Separator(';');
    w.End();
    w.End();
    w.End();
    return w.Finish();
}

// Everything a load gives, as text, with strings in place of their pointers.
std::string Describe(const XFileData* d, int depth)
{
    std::string out(static_cast<size_t>(depth), ' ');
    out += d->GetTemplateName() + " '" + d->GetName() + "' " + std::to_string(d->GetData().size()) + ":";
    // A pointer differs from load to load, so the text behind it is printed instead. Only
    // TextureFilename is treated so: a sample using another template with a string member would
    // print pointer bytes and never compare equal.
    const bool strings = d->GetType() == plat::xguid::TextureFilename;
    if (strings)
        out += At<const char*>(d, 0);
    else
        for (uint8_t b : d->GetData())
            out += std::to_string(b) + ",";
    out += "\n";
    // References are printed by name and not followed, which keeps them apart from owned children
    // in the result.
    for (size_t i = 0; i < d->GetChildCount(); ++i)
        out += d->IsReference(i) ? std::string(depth + 1, ' ') + "ref " + d->GetChild(i)->GetName() + "\n"
                                 : Describe(d->GetChild(i), depth + 1);
    return out;
}

std::string Describe(const plat::XFileEnum& xe)
{
    std::string out;
    for (size_t i = 0; i < xe.GetChildCount(); ++i)
        out += Describe(xe.GetChild(i), 0);
    return out;
}

TEST_F(XFileTest, WriterFormsReadBackAlike)
{
    std::string first;
    for (auto form : {XFileWriter::Form::Text, XFileWriter::Form::Binary, XFileWriter::Form::Binary64}) {
        const std::vector<uint8_t> bytes = WriteSample(form);
        std::string error;
        auto xe = file_.Load(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(xe) << static_cast<int>(form) << ": " << error;
        ASSERT_EQ(xe->GetChildCount(), 2u);
        const std::string described = Describe(*xe);
        // The text form comes first and becomes the measure for both binary forms.
        if (first.empty())
            first = described;
        EXPECT_EQ(described, first) << static_cast<int>(form);
    }
    // Equal descriptions could also mean that every form lost the same thing, so the reference and
    // the string are looked for by themselves.
    EXPECT_NE(first.find("ref Body"), std::string::npos);
    EXPECT_NE(first.find("stone.png"), std::string::npos);
}

TEST_F(XFileTest, NestingLimit)
{
    auto nested = [](int levels) {
        std::string s;
        for (int i = 0; i < levels; ++i)
            s += "Frame {";
        return s + std::string(static_cast<size_t>(levels), '}');
    };
    // Sixty-four open frames is the deepest file accepted. One more is refused with the limit in
    // the message, and the very deep file below must be refused the same way without using up the
    // stack.
    EXPECT_TRUE(LoadText(nested(64)));
    std::string error;
    EXPECT_FALSE(LoadText(nested(65), &error));
    EXPECT_NE(error.find("64"), std::string::npos) << error;
    EXPECT_FALSE(LoadText(nested(100000), &error));
}

TEST_F(XFileTest, DamagedFilesAreRefusedWithAReason)
{
    // `reason` is a part of the expected message. The binary files give their length because a
    // plain literal would end at its first zero byte: in the short name, 16 header bytes, a 2-byte
    // token and a 4-byte length of 255 are followed by just two letters, 24 in all. Of the two
    // large floats, 1e39 fits a double but not a float, while 1e999 fits neither, hence the
    // different reasons.
    const struct {
        const char* what;
        std::string file;
        const char* reason;
    } cases[] = {
        {"empty", "", "not an X file"},
        {"short header", "xof 0303tx", "not an X file"},
        {"unknown version", "xof 0400txt 0032 Frame {}", "version"},
        {"text compressed", "xof 0303tzip0032 Frame {}", "compressed"},
        {"binary compressed", "xof 0303bzip0032 Frame {}", "compressed"},
        {"unknown form", "xof 0303abc 0032", "form"},
        {"float size", "xof 0303txt 0016", "float size"},
        {"unterminated string", "xof 0303txt 0032 TextureFilename { \"abc", "unterminated string"},
        {"unterminated brace", "xof 0303txt 0032 Frame { Frame {", "unterminated"},
        {"unterminated list", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;1;", "unterminated"},
        {"unknown template", "xof 0303txt 0032 Gizmo { }", "unknown template"},
        {"missing reference", "xof 0303txt 0032 Frame { { Nobody } }", "missing object"},
        {"count past the file", "xof 0303txt 0032 Mesh { 4000000000; 0;0;0;; }", "larger than the rest"},
        {"negative count", "xof 0303txt 0032 Mesh { -1; }", "out of range"},
        {"word overflow", "xof 0303txt 0032 XSkinMeshHeader { 1; 2; 70000; }", "out of range"},
        {"float in an integer", "xof 0303txt 0032 Mesh { 1.5; }", "integer"},
        {"overflowing float", "xof 0303txt 0032 Vector { 1e39; 0; 0; }", "range"},
        {"infinity", "xof 0303txt 0032 Vector { 1e999; 0; 0; }", "bad number"},
        {"string for a number", "xof 0303txt 0032 Vector { \"a\"; 0; 0; }", "number"},
        {"extra value", "xof 0303txt 0032 Vector { 1; 2; 3; 4; }", "unexpected value"},
        {"closed template child", "xof 0303txt 0032 Vector { 1; 2; 3; Frame {} }", "does not allow"},
        {"restricted template child", "xof 0303txt 0032 AnimationSet { Frame {} }", "does not allow"},
        {"bad identifier", "xof 0303txt 0032 Frame { <1234> }", "identifier"},
        {"stray character", "xof 0303txt 0032 Frame { @ }", "unexpected character"},
        {"template of unknown type",
         "xof 0303txt 0032 template T { <01234567-89AB-CDEF-0123-456789ABCDEF> GIZMO g; }", "unknown member type"},
        {"array size of no member",
         "xof 0303txt 0032 template T { <01234567-89AB-CDEF-0123-456789ABCDEF> array DWORD v[n]; }",
         "array size"},
        {"binary short name", std::string("xof 0303bin 0032\x01\0\xff\0\0\0ab", 24), "ends inside"},
        {"binary list past the end", std::string("xof 0303bin 0032\x06\0\x10\0\0\0", 22), "longer than the file"},
        {"binary unknown token", std::string("xof 0303bin 0032\x63\0", 18), "unknown binary token"},
    };
    // The checks are not fatal, so one run reports every case that went wrong, each by its label.
    for (const auto& c : cases) {
        std::string error;
        auto xe = file_.Load(c.file.data(), c.file.size(), &error);
        EXPECT_FALSE(xe) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // Null data with a size is refused, and a caller who wants no reason may pass null for it.
    EXPECT_FALSE(file_.Load(nullptr, 16, nullptr));
}

TEST_F(XFileTest, TemplateRegistrationIsAllOrNothing)
{
    XFile fresh;
    // A is valid and B has a member of unknown type. B's failure must take A with it, which the
    // count of zero shows.
    const std::string bad = "xof 0303txt 0032 template A { <01234567-89AB-CDEF-0123-456789ABCDEF> DWORD a; }"
                            " template B { <01234567-89AB-CDEF-0123-456789ABCDEE> NOPE b; }";
    std::string error;
    EXPECT_FALSE(fresh.RegisterTemplates(bad.data(), bad.size(), &error));
    EXPECT_EQ(fresh.GetTemplateCount(), 0u);
    const std::string data = "xof 0303txt 0032 Frame {}";
    // A file holding a data object instead of declarations is refused as well.
    EXPECT_FALSE(fresh.RegisterTemplates(data.data(), data.size(), &error));
    // The two refusals leave the reader usable. The count below has to follow when the standard
    // set grows or shrinks.
    EXPECT_TRUE(fresh.RegisterStandardTemplates(&error)) << error;
    EXPECT_EQ(fresh.GetTemplateCount(), 27u);
}

TEST_F(XFileTest, SeedsForTheReader)
{
    const std::filesystem::path root = std::filesystem::path(MV_SEED_DIR) / "fuzz_xfile";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {
        {"sample_txt.x", WriteSample(XFileWriter::Form::Text)},
        {"sample_bin.x", WriteSample(XFileWriter::Form::Binary)},
        {"sample_bin64.x", WriteSample(XFileWriter::Form::Binary64)},
        {"skin_txt.x", [] {
             // Adds normals, a skin header and bone weights, which the writer's sample does not
             // contain.
             const std::string s =
                 "xof 0303txt 0032\nFrame Bone { Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4; 0,1,2,3;;\n"
                 " MeshNormals { 1; 0;0;1;; 1; 4; 0,0,0,0;; }\n XSkinMeshHeader { 1; 1; 1; }\n"
                 " SkinWeights { \"Bone\"; 4; 0, 1, 2, 3; 1, 1, 1, 1; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } } }\n";
             return std::vector<uint8_t>(s.begin(), s.end());
         }()},
        {"cube_txt.x", [] {
             const std::string s = std::string("xof 0303txt 0032\n") + kCube;
             return std::vector<uint8_t>(s.begin(), s.end());
         }()},
    };
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    for (const auto& seed : seeds) {
        // Loading comes before writing, and a failure leaves the test, so a seed the reader
        // refuses never reaches the folder.
        ASSERT_TRUE(file_.Load(seed.bytes.data(), seed.bytes.size(), nullptr)) << seed.name;
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(root);
            // Binary mode keeps the bytes as they are, without newline translation on platforms
            // that do it.
            std::ofstream(root / seed.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        }
    }
    size_t count = 0;
    // Reads whatever lies in the folder, including files not in the table above. A missing folder
    // makes the iterator throw, which fails the test, and the count catches an empty one.
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(file_.Load(bytes.data(), bytes.size(), nullptr)) << entry.path();
        ++count;
    }
    EXPECT_GT(count, 0u);
}

}  // namespace
