// The archive tool, run as a program: build then cat gives every file back
// byte for byte, with and without LZSS; damaged archives give a message and a
// non-zero exit, never a crash.
#include "engine/core/Kesta.h"
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaPackWriter.h"
#include "platform/PlatText.h"

#include "tests/engine/file/ToolRunner.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace filetest;

namespace {

using Result = ToolResult;

// Each test works in its own temporary folder and starts the tool as a separate process, so the
// two sides share nothing but the files under `m_dir`.
class MvpackTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = MakeTempDir(); }
    // Runs even when an ASSERT leaves a test half way, so an archive still open in the engine is
    // let go before its folder is deleted. It also runs after tests that never called Initialize.
    void TearDown() override
    {
        KestaFile::Finalize();
        Kesta::ResetConfig();
        RemoveTree(m_dir);
    }

    std::string P(const std::string& rel) const { return m_dir + "/" + rel; }

    // Each run truncates stderr.txt, and RunTool copies its text into the result, so an earlier
    // Result keeps its own message after the next run.
    Result Run(const std::vector<std::string>& args) { return RunTool(MVPACK_PATH, args, P("stderr.txt")); }

    // A folder of awkward files: nested, empty, binary, text, Japanese names
    // (UTF-8 on disk), mixed case, and one whose bytes begin with "LZSS".
    std::vector<std::pair<std::string, Bytes>> MakeTree()
    {
        std::vector<std::pair<std::string, Bytes>> files = {
            {"effect/plSword.efk", B("sword effect")},
            {"empty.bin", {}},
            {"BGM/Title.OGG", RandomBytes(70000, 1)},
            {"stage/deep/er/map01.dsm", TextBytes(40000, 2)},
            {u8"chara/表示/アイコン.png", RandomBytes(3000, 3, 4)},
            {"fake.lzss", B("LZSS\x05\0\0\0not really")},
            {"zeros.raw", Bytes(20000, 0)},
        };
        for (const auto& f : files)
            WriteFile(P("src/" + f.first), f.second);
        return files;
    }

    std::string m_dir;
};

}  // namespace

TEST_F(MvpackTest, BuildThenCatGivesEveryFileBack)
{
    const auto files = MakeTree();
    // Both passes write the same out.bin, so the second also checks that a build replaces an
    // existing archive.
    for (bool lzss : {false, true}) {
        std::vector<std::string> args = {"build", P("out.bin"), P("src")};
        if (lzss)
            args.push_back("--lzss");
        const Result built = Run(args);
        ASSERT_EQ(built.status, 0) << built.err;
        for (const auto& f : files) {
            const Result cat = Run({"cat", P("out.bin"), f.first});
            ASSERT_EQ(cat.status, 0) << f.first << ": " << cat.err;
            EXPECT_EQ(cat.out, f.second) << f.first << (lzss ? " (lzss)" : "");
        }
        // Any case, either slash.
        const Result cat = Run({"cat", P("out.bin"), "EFFECT\\PLSWORD.EFK"});
        // The spelling differs from "effect/plSword.efk" in case and in slash, so it is found only
        // if the tool normalises the name before the lookup.
        EXPECT_EQ(cat.out, B("sword effect"));

        // The engine reads what the tool wrote.
        Kesta::SetProgramFolder(m_dir);
        KestaFile::Initialize();
        // The loose files lie under src/ and nothing called "nowhere" is created, so the bytes
        // loaded below have to come from out.bin.
        ASSERT_TRUE(KestaFile::SetPackFile(0, "nowhere", "out.bin"));
        for (const auto& f : files) {
            void* buf = nullptr;
            uint32_t size = 0;
            // The tool takes UTF-8 names on its command line, while the engine looks names up in
            // code page 932.
            const std::string sjis = plat::Utf8ToCp932(f.first);
            ASSERT_TRUE(KestaFile::Load(sjis.c_str(), &buf, &size)) << f.first;
            // For empty.bin the size is 0 and the range is empty, but Load must still report
            // success. The buffer belongs to the caller, hence the MemFree.
            EXPECT_EQ(Bytes(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + size), f.second) << f.first;
            Kesta::MemFree(buf);
        }
        // The engine must let go of out.bin here, because the next pass builds over it.
        KestaFile::Finalize();

        const Result list = Run({"list", P("out.bin")});
        ASSERT_EQ(list.status, 0) << list.err;
        const std::string text(list.out.begin(), list.out.end());
        // The count is the number of files in MakeTree and has to change with it.
        EXPECT_NE(text.find("7 entries"), std::string::npos) << text;
        EXPECT_NE(text.find(u8"chara/表示/アイコン.png"), std::string::npos) << text;

        // Without this, the second pass could find the files extracted by the first and pass
        // without writing any.
        RemoveTree(P("ex"));
        const Result ex = Run({"extract", P("out.bin"), P("ex")});
        ASSERT_EQ(ex.status, 0) << ex.err;
        for (const auto& f : files)
            EXPECT_EQ(ReadFile(P("ex/" + f.first)), f.second) << f.first;
    }
}

TEST_F(MvpackTest, LzssShrinksCompressibleFiles)
{
    WriteFile(P("src/text.txt"), TextBytes(100000, 9));
    ASSERT_EQ(Run({"build", P("plain.bin"), P("src")}).status, 0);
    ASSERT_EQ(Run({"build", P("packed.bin"), P("src"), "--lzss"}).status, 0);
    // Whole archives are compared, headers included, so the saving on the text has to outweigh the
    // fixed cost of the table as well.
    EXPECT_LT(ReadFile(P("packed.bin")).size(), ReadFile(P("plain.bin")).size() / 2);
}

TEST_F(MvpackTest, LinkBackUpTheTreeDoesNotLoop)
{
    WriteFile(P("src/d/f.txt"), B("f"));
    // The link target is relative to the folder that holds the link, so src/d/up is src again and
    // a walk that followed it would see d/up/d/up without end.
    ASSERT_EQ(symlink("..", P("src/d/up").c_str()), 0);
    const Result r = Run({"build", P("out.bin"), P("src")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run({"cat", P("out.bin"), "d/f.txt"}).out, B("f"));
}

TEST_F(MvpackTest, RefusesTwoPathsWithTheSameCrc)
{
    WriteFile(P("src/data/a.png"), B("1"));
    // Both files exist side by side only on a file system that tells case apart; elsewhere the
    // second write would land on the first file and there would be no clash.
    WriteFile(P("src/DATA/A.PNG"), B("2"));  // normalises to the same path
    const Result r = Run({"build", P("out.bin"), P("src")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("same CRC"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadFile(P("out.bin")).empty());
}

TEST_F(MvpackTest, BadArchivesGiveAMessageAndNonZeroExit)
{
    MakeTree();
    ASSERT_EQ(Run({"build", P("good.bin"), P("src")}).status, 0);
    const Bytes good = ReadFile(P("good.bin"));

    std::vector<std::pair<std::string, Bytes>> bad;
    bad.push_back({"empty", {}});
    // The explicit length 8 keeps the zero bytes, which a plain C string would drop. Only the
    // signature is wrong; the count is 0.
    bad.push_back({"magic", B(std::string("PACX\0\0\0\0", 8))});
    {
        Bytes b = good;
        // The count follows the 4-byte signature. With these two bytes set it claims far more
        // entries than the seven stored.
        b[4] = 0xFF;
        b[5] = 0xFF;
        bad.push_back({"count", b});
    }
    for (auto& c : bad) {
        WriteFile(P(c.first + ".bin"), c.second);
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"list", P(c.first + ".bin")},
                 {"cat", P(c.first + ".bin"), "empty.bin"},
                 {"extract", P(c.first + ".bin"), P("x")}}) {
            const Result r = Run(args);
            // Status 1 also rules out a crash, since RunTool reports death by a signal as 128 plus
            // its number, for example 139 for signal 11.
            EXPECT_EQ(r.status, 1) << c.first << " " << args[0];
            EXPECT_NE(r.err.find("mvpack:"), std::string::npos) << c.first << " " << args[0];
        }
    }

    // Entries outside the archive, and a member cut short.
    Bytes b = good;
    for (int k = 0; k < 4; ++k)
        b[8 + 72 + k] = 0xEE;  // the first entry's offset
    WriteFile(P("outside.bin"), b);
    EXPECT_EQ(Run({"list", P("outside.bin")}).status, 1);
    EXPECT_EQ(Run({"extract", P("outside.bin"), P("x2")}).status, 1);
    b = good;
    b.resize(b.size() - 1);
    WriteFile(P("short.bin"), b);
    // Listing prints no file contents, yet it must fail too: entries are checked against the
    // archive's size before any member is asked for.
    EXPECT_EQ(Run({"list", P("short.bin")}).status, 1);

    const Result missing = Run({"cat", P("good.bin"), "no/such/file"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no member"), std::string::npos);
    EXPECT_EQ(Run({"list", P("does-not-exist.bin")}).status, 1);
    EXPECT_EQ(Run({"build", P("o.bin"), P("no-folder")}).status, 1);
    // Status 2 is for a wrong command line, here no command, an unknown one and a missing operand;
    // status 1 is for a well-formed command that fails.
    EXPECT_EQ(Run({}).status, 2);
    EXPECT_EQ(Run({"frobnicate"}).status, 2);
    EXPECT_EQ(Run({"cat", P("good.bin")}).status, 2);
}

TEST_F(MvpackTest, ExtractNeverLeavesTheFolder)
{
    // A hand-made archive whose names try to climb out, or do not match their CRC.
    std::vector<KestaFile::PackMember> members = {{"../evil.txt", B("e")}, {"ok/fine.txt", B("f")}};
    Bytes archive;
    std::string error;
    // The archive is built through the library because a folder walk would not yield a name that
    // starts with "../".
    ASSERT_TRUE(KestaFile::BuildPack(members, &archive, &error));
    WriteFile(P("evil.bin"), archive);
    const Result r = Run({"extract", P("evil.bin"), P("out")});
    EXPECT_EQ(r.status, 0) << r.err;
    // From the folder out, "../evil.txt" would land exactly here, so an empty read shows that
    // nothing was written outside.
    EXPECT_TRUE(ReadFile(P("evil.txt")).empty());
    EXPECT_EQ(ReadFile(P("out/ok/fine.txt")), B("f"));
    const uint32_t crc = [] {
        // The fallback name is the CRC of the normalised name, not of the spelling given, printed
        // as eight upper-case hex digits.
        const std::string n = KestaFile::NormalizeName(std::string("../evil.txt"));
        return KestaFile::Crc32(n.data(), n.size());
    }();
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "out/_unnamed/%08X.bin", crc);
    EXPECT_EQ(ReadFile(P(fallback)), B("e"));
}
