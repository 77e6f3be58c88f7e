// The generator as a whole: small fixture modules against a fixture
// inventory (what it writes, what it refuses, and that a refusal leaves an
// existing archive alone), and the real sample set made twice.
#include "tools/mvsample/Generator.h"

#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaLzss.h"
#include "engine/file/KestaPack.h"

#include "tests/engine/file/FileTestUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

using namespace mvsample;
using filetest::B;

namespace {

// What the fixture module makes; each test sets it before the run.
std::vector<std::pair<std::string, std::string>> g_members;  // path, bytes
// Read when a member is made, not when it is planned, so planning still succeeds and the failure
// comes from `make`.
bool g_failMaking = false;

// Turns each entry of g_members into a plan, with the extension deciding how it is stored:
// "SE/a.wav" gets type "wav", is read through a handle and is not compressed, while a "zot" is
// read whole and packed with LZSS.
bool PlanFixture(const Context&, std::vector<MemberPlan>* plans, std::string*)
{
    for (const auto& [path, bytes] : g_members) {
        MemberPlan p;
        p.path = path;
        p.type = path.substr(path.rfind('.') + 1);
        p.access = p.type == "wav" ? Access::Handle : Access::Whole;
        p.lzss = p.type == "zot";
        // The lambda owns this copy, so making a member does not depend on g_members staying
        // unchanged.
        const std::string content = bytes;
        p.make = [content](Bytes* out, std::string* error) {
            if (g_failMaking) {
                *error = "could not be made";
                return false;
            }
            *out = B(content);
            return true;
        };
        plans->push_back(std::move(p));
    }
    return true;
}

constexpr Module kFixtureModules[] = {{"fixture", &PlanFixture}};

const std::string kInventory = "font_a.zot\tzot\twhole\tlzss\t-\tfont\n"
                               "SE/a.wav\twav\thandle\t-\t-\tsound\n"
                               "img/b.txt\ttxt\twhole\t-\t-\ttext\n";

class GeneratorTest : public ::testing::Test {
public:
    // Sets the globals again as well as the members, because they outlive a fixture object and the
    // tests change them. RefusalsLeaveTheOldArchive also calls this once per case.
    void SetUp() override
    {
        m_dir = filetest::MakeTempDir();
        g_failMaking = false;
        g_members = {{"font_a.zot", "glyphs glyphs glyphs glyphs"}, {"SE/a.wav", "RIFF sound"}, {"img/b.txt", "text"}};
        Inventory(kInventory);
        m_options.output = m_dir + "/data.bin";
        // The folder where the inventory is looked up, so Inventory writes there.
        m_options.context.sources = m_dir;
        m_options.jobs = 2;
        m_options.modules = kFixtureModules;
        m_options.moduleCount = 1;
    }
    void TearDown() override { filetest::RemoveTree(m_dir); }

    void Inventory(const std::string& text) { filetest::WriteFile(m_dir + "/inventory.tsv", B(text)); }

    // An empty string means success; otherwise it is the generator's message, which the tests
    // search for a part they expect.
    std::string Run()
    {
        std::string error;
        return Generate(m_options, &error) ? "" : error;
    }

    // A member as a whole-file load gives it, from the written archive.
    std::string Load(const std::string& path)
    {
        const std::string archive = m_dir + "/data.bin";
        const int fd = open(archive.c_str(), O_RDONLY);
        KestaFile::KestaPackEntry* dir = nullptr;
        uint32_t count = 0;
        const Bytes bytes = filetest::ReadFile(archive);
        EXPECT_EQ(KestaFile::ReadPackDirectory(fd, bytes.size(), &dir, &count), KestaFile::PackStatus::Ok);
        const std::string name = KestaFile::NormalizeName(path);
        // Entries are found by the CRC of the normalized name, so "se\\A.WAV" finds the member
        // made as "SE/a.wav".
        const int64_t i = KestaFile::FindPackEntryByCrc(dir, count, KestaFile::Crc32(name.data(), name.size()));
        // Returned when there is no such entry, so the caller's comparison fails with a readable
        // value.
        std::string out = "(missing)";
        if (i >= 0) {
            out.assign(bytes.begin() + dir[i].offset, bytes.begin() + dir[i].offset + dir[i].size);
            // Kept before unpacking, so a test can check how the member lies in the archive as
            // well as what it holds.
            m_stored = out;
            // UnpackLzss gets the addresses of pointer and size and may change both, so the result
            // is read through them afterwards. The buffer comes from MemAlloc to match the MemFree
            // below.
            void* buffer = Kesta::MemAlloc(out.size());
            std::memcpy(buffer, out.data(), out.size());
            uint32_t size = static_cast<uint32_t>(out.size());
            // Expected to succeed for members stored plain too, which then keep their bytes.
            EXPECT_TRUE(KestaFile::UnpackLzss(&buffer, &size));
            out.assign(static_cast<char*>(buffer), size);
            Kesta::MemFree(buffer);
        }
        // ReadPackDirectory allocated the directory; the caller frees it.
        Kesta::MemFree(dir);
        close(fd);
        return out;
    }

    std::string m_dir;
    Options m_options;
    // The stored bytes from the last Load that found its member; check it right after that Load,
    // before another replaces it.
    std::string m_stored;
};

TEST_F(GeneratorTest, WritesTheArchiveTheManifestAndTheTree)
{
    m_options.manifest = m_dir + "/data.manifest";
    m_options.tree = m_dir + "/tree";
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Load("font_a.zot"), "glyphs glyphs glyphs glyphs");
    EXPECT_EQ(m_stored.compare(0, 4, "LZSS"), 0) << "marked for LZSS";
    // Other case and a backslash on purpose: the name must still lead to SE/a.wav.
    EXPECT_EQ(Load("se\\A.WAV"), "RIFF sound");
    EXPECT_EQ(m_stored, "RIFF sound") << "read through a handle: stored as it is";
    EXPECT_EQ(Load("img/b.txt"), "text");
    EXPECT_EQ(filetest::ReadFile(m_dir + "/tree/SE/a.wav"), B("RIFF sound"));

    const Bytes manifestBytes = filetest::ReadFile(m_options.manifest);
    const std::string manifest(manifestBytes.begin(), manifestBytes.end());
    // The test sets no seed, so this is the default.
    EXPECT_NE(manifest.find("# seed\t1\n"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("# archive\t"), std::string::npos);
    // path, size, stored size, CRC-32, SHA-256, read, LZSS, use
    EXPECT_NE(manifest.find("img/b.txt\t4\t4\t3b8ba7c7\t"
                            "982d9e3eb996f559e633f4d194def3761d909f5a3b647d1a851fead67c32c9d1\twhole\t-\ttext\n"),
              std::string::npos)
        << manifest;
    // "RIFF sound" has ten bytes and is stored as it is, so both sizes are 10.
    EXPECT_NE(manifest.find("SE/a.wav\t10\t10\t"), std::string::npos);
    EXPECT_NE(manifest.find("\thandle\t-\tsound\n"), std::string::npos);
    EXPECT_NE(manifest.find("\twhole\tlzss\tfont\n"), std::string::npos);

    const Bytes first = filetest::ReadFile(m_options.output);
    // The first run used two jobs. One job must give the same archive, so the order in which
    // members get finished may not show in the bytes.
    m_options.jobs = 1;
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(filetest::ReadFile(m_options.output), first) << "the same inputs give the same bytes";
}

// Each case changes the fixture; the run must fail with the message and
// leave the archive that was there before as it was.
TEST_F(GeneratorTest, RefusalsLeaveTheOldArchive)
{
    struct Case {
        const char* what;
        std::function<void(GeneratorTest*)> change;
        const char* expected;
    };
    // 4 bytes for "img/", 58 for the name and 4 for ".txt": two more than the field holds.
    const std::string longPath = "img/" + std::string(58, 'x') + ".txt";  // 66 bytes
    const std::string& kBase = kInventory;
    // The cases count on the fixture's order: img/b.txt is the last member, at index 2, and is
    // neither read through a handle nor packed. A case about a path adds a matching inventory row
    // too, so that the run is not refused for an unlisted member instead.
    const Case cases[] = {
        {"a path longer than 64 bytes",
         [&](GeneratorTest* t) {
             g_members.push_back({longPath, "x"});
             t->Inventory(kBase + longPath + "\ttxt\twhole\t-\t-\tt\n");
         },
         "path longer than the 64-byte name field"},
        {"two paths with the same CRC",
         [&](GeneratorTest* t) {
             // Differs from img/b.txt in case alone, which normalizing removes, so both names give
             // one CRC.
             g_members.push_back({"IMG/B.txt", "x"});
             t->Inventory(kBase + "IMG/B.txt\ttxt\twhole\t-\t-\tt\n");
         },
         "two paths have the same CRC"},
        {"a path Shift-JIS cannot hold",
         [&](GeneratorTest* t) {
             g_members.push_back({"img/\xF0\x9F\x98\x80.txt", "x"});
             t->Inventory(kBase + "img/\xF0\x9F\x98\x80.txt\ttxt\twhole\t-\t-\tt\n");
         },
         "characters Shift-JIS cannot hold"},
        {"a member the inventory does not list",
         [](GeneratorTest*) { g_members.push_back({"img/c.txt", "x"}); }, "img/c.txt: made but not in the inventory"},
        {"an inventory entry nothing makes", [](GeneratorTest*) { g_members.pop_back(); },
         "img/b.txt (inventory line 3): listed but the generator cannot make it"},
        {"no inventory", [](GeneratorTest* t) { unlink((t->m_dir + "/inventory.tsv").c_str()); }, "inventory.tsv"},
        {"a member that cannot be made", [](GeneratorTest*) { g_failMaking = true; }, "could not be made"},
        {"bytes that look wrapped but may not be",
         [](GeneratorTest*) { g_members[2].second = "LZSS and more"; }, "img/b.txt: its bytes begin with \"LZSS\""},
    };
    for (const Case& c : cases) {
        // Removes the folder of the case before (at first the one the framework's SetUp made) and
        // starts afresh, so no change carries over. The framework's own TearDown clears the last
        // one.
        TearDown();
        SetUp();
        // Written after SetUp, which has just made a new folder, and before the run that must not
        // touch it.
        filetest::WriteFile(m_options.output, B("the old archive"));
        c.change(this);
        const std::string error = Run();
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(filetest::ReadFile(m_options.output), B("the old archive")) << c.what;
    }
}

TEST_F(GeneratorTest, AnOutputThatCannotBeWrittenIsAnError)
{
    m_options.output = m_dir + "/missing/data.bin";
    EXPECT_NE(Run().find("missing/data.bin"), std::string::npos);
    // The output is valid again, so the error can be put down to the manifest's missing folder.
    m_options.output = m_dir + "/data.bin";
    m_options.manifest = m_dir + "/missing/data.manifest";
    EXPECT_NE(Run().find("missing/data.manifest"), std::string::npos);
}

// The real sample set, made again here, is the build's data.bin to the byte;
// another seed changes it.
TEST(SampleSet, TheSameSeedGivesTheSameBytes)
{
    // Made without the fixture: modules, their count and the jobs keep the defaults of Options, so
    // the real modules run.
    const std::string dir = filetest::MakeTempDir();
    Options options;
    options.output = dir + "/data.bin";
    options.manifest = dir + "/data.manifest";
    options.context.sources = MV_SAMPLE_SOURCES;
    options.context.stages = options.context.sources + "/stage";
    options.context.charList = MV_CHAR_LIST;
    options.context.fontBuilder = MV_FONT_BUILDER;
    std::string error;
    ASSERT_TRUE(Generate(options, &error)) << error;
    // The paths in capitals are macros set by the build; they name its own inputs and the archive
    // and manifest it made from them.
    EXPECT_EQ(filetest::ReadFile(options.output), filetest::ReadFile(MV_DATA_BIN));
    EXPECT_EQ(filetest::ReadFile(options.manifest), filetest::ReadFile(MV_DATA_MANIFEST));

    // The first run used the default seed. This one writes over the same output file, which must
    // now differ from the build's archive.
    options.context.seed = 2;
    ASSERT_TRUE(Generate(options, &error)) << error;
    EXPECT_NE(filetest::ReadFile(options.output), filetest::ReadFile(MV_DATA_BIN));
    filetest::RemoveTree(dir);
}

}  // namespace
