/*
 * Checks how a path turns into bytes when loose folders, pack archives and the bare path compete
 * for it. Tests write files and packs, mount them into numbered slots, then compare Load,
 * ResolvePath and the handle calls with what was written. The slots are state shared by the
 * KestaFile calls, and an archive's directory is read when its slot is set, so a test that
 * rewrites or deletes an archive has to mount again before the change counts. Load unwraps LZSS
 * data and moves on to the next candidate when one cannot be read or decoded, while handles deal
 * in stored bytes.
 */
#include "engine/file/KestaFile.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaPackWriter.h"

#include "tests/engine/file/FileSystemTest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

using namespace filetest;

namespace {

class KestaFileTest : public FileSystemTest {
protected:
    // A failed ASSERT in here leaves this helper but not the calling test, which then runs on
    // without the archive.
    void Archive(const std::string& rel, const std::vector<KestaFile::PackMember>& members)
    {
        Bytes archive;
        std::string error;
        ASSERT_TRUE(KestaFile::BuildPack(members, &archive, &error)) << error;
        WriteFile(P(rel), archive);
    }

    // The game's configuration: data2 before data.
    void MountGameSlots()
    {
        // The lower slot number is searched first, and within a slot the folder comes before the
        // archive. Setting a slot again replaces what it held, so tests call this to pick up
        // changed files.
        KestaFile::SetPackFile(0, "data2", "data2.bin");
        KestaFile::SetPackFile(1, "data", "data.bin");
    }

    // On success the buffer belongs to the caller: its bytes are copied to out and it goes back
    // through Kesta::MemFree.
    static bool Load(const char* path, Bytes* out)
    {
        // Junk start values prove that a failing Load itself writes null and 0; had they started
        // as null and 0, an untouched output would pass too.
        void* buf = reinterpret_cast<void*>(1);
        uint32_t size = 77;
        if (!KestaFile::Load(path, &buf, &size)) {
            EXPECT_EQ(buf, nullptr);
            EXPECT_EQ(size, 0u);
            return false;
        }
        out->assign(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + size);
        Kesta::MemFree(buf);
        return true;
    }

    // Goes through Load, so LZSS data arrives unwrapped and the outputs of a failure are checked
    // on the way.
    static std::string LoadStr(const char* path)
    {
        Bytes b;
        return Load(path, &b) ? std::string(b.begin(), b.end()) : std::string("<none>");
    }

    // Gives the name under which the path would be found, without loading anything. For a member
    // of an archive that is the path as asked for, not the name of the archive.
    static std::string Resolve(const char* path)
    {
        char out[KestaFile::kMaxPath];
        return KestaFile::ResolvePath(out, path) ? std::string(out) : std::string("<none>");
    }
};

// Puts the 8-byte LZSS header and the packed stream together, the form that Load recognises and
// unwraps.
Bytes Lzss(const Bytes& data)
{
    Bytes wrapped;
    KestaLzss::Encode(data.data(), data.size(), &wrapped);
    return wrapped;
}

// Overwrites four bytes in place, lowest first: 1000 (0x3E8) becomes E8 03 00 00. The vector must
// already reach at + 4, since nothing is appended.
void PutLe32(Bytes& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

// Puts the same name in all five places with different contents, then deletes the current winner
// again and again, so that each answer shows which candidate is next in line.
TEST_F(KestaFileTest, SearchOrderForLooseFilesInAnyCase)
{
    WriteFile(P("DATA2/Effect/X.TXT"), B("data2 folder"));
    Archive("data2.bin", {{"effect\\x.txt", B("data2 archive")}});
    WriteFile(P("Data/effect/x.txt"), B("data folder"));
    Archive("data.bin", {{"EFFECT/X.TXT", B("data archive")}});
    WriteFile(P("effect/X.txt"), B("bare path"));
    MountGameSlots();

    const char* path = "effect/x.txt";
    EXPECT_EQ(LoadStr(path), "data2 folder");
    // The slot's folder is put in front with a backslash, while the rest keeps the caller's
    // spelling and slashes, even though the name on disk is in another case.
    EXPECT_EQ(Resolve(path), "data2\\effect/x.txt");
    ASSERT_EQ(unlink(P("DATA2/Effect/X.TXT").c_str()), 0);
    EXPECT_EQ(LoadStr(path), "data2 archive");
    // An archive hit has no loose path to report, so the name comes back unchanged.
    EXPECT_EQ(Resolve(path), "effect/x.txt");
    MountGameSlots();
    ASSERT_EQ(unlink(P("data2.bin").c_str()), 0);
    MountGameSlots();  // the archive is gone: slot 0 serves its folder alone
    EXPECT_EQ(LoadStr(path), "data folder");
    // Upper case and backslashes in the request survive into the result; the search ignores them
    // but does not rewrite them.
    EXPECT_EQ(Resolve("EFFECT\\X.TXT"), "data\\EFFECT\\X.TXT");
    ASSERT_EQ(unlink(P("Data/effect/x.txt").c_str()), 0);
    EXPECT_EQ(LoadStr(path), "data archive");
    ASSERT_EQ(unlink(P("data.bin").c_str()), 0);
    MountGameSlots();
    EXPECT_EQ(LoadStr(path), "bare path");
    // The same text as for the archive hit above: the result alone does not tell a bare file from
    // a packed member.
    EXPECT_EQ(Resolve(path), "effect/x.txt");
    ASSERT_EQ(unlink(P("effect/X.txt").c_str()), 0);
    EXPECT_EQ(LoadStr(path), "<none>");
    EXPECT_EQ(Resolve(path), "<none>");
    EXPECT_EQ(KestaFile::Open(path, true), nullptr);
}

TEST_F(KestaFileTest, LookupsIgnoreCaseAndSlashes)
{
    Archive("data.bin", {{"effect/plSword.efk", B("sword")}});
    MountGameSlots();
    EXPECT_EQ(LoadStr("effect/plSword.efk"), "sword");
    EXPECT_EQ(LoadStr("EFFECT\\PLSWORD.EFK"), "sword");
    EXPECT_EQ(LoadStr("Effect\\plsword.EFK"), "sword");
    // Nothing is trimmed: a trailing space makes another name.
    EXPECT_EQ(LoadStr("effect/plSword.efk "), "<none>");
}

TEST_F(KestaFileTest, ShiftJisNamesAreComparedByteForByte)
{
    // 0x83 0x61 (ャ): its trail byte looks like "a" and must not be upper-cased.
    Archive("data.bin", {{"\x83\x61/\x95\x5C.txt", B("kana")}});
    MountGameSlots();
    // Only the slash and the ASCII extension differ from the stored name, and those are folded.
    // The second character ends in 0x5C, the value of a backslash, so a trail byte that looks like
    // a separator is covered as well.
    EXPECT_EQ(LoadStr("\x83\x61\\\x95\x5C.TXT"), "kana");
    EXPECT_EQ(LoadStr("\x83\x41\\\x95\x5C.txt"), "<none>");  // 0x83 0x41 (ア) is another character
}

TEST_F(KestaFileTest, EmptySlotContributesTheBarePath)
{
    // Slot 0 empty, slot 1 an archive: the bare path (slot 0's loose candidate)
    // comes before slot 1's archive.
    Archive("pack.bin", {{"a.txt", B("archive")}});
    WriteFile(P("a.txt"), B("loose"));
    // Slot 0 is left unset on purpose. Slot 1 has an empty folder name, so only its archive sets
    // it apart from the bare path.
    KestaFile::SetPackFile(1, "", "pack.bin");
    EXPECT_EQ(LoadStr("a.txt"), "loose");
    ASSERT_EQ(unlink(P("a.txt").c_str()), 0);
    EXPECT_EQ(LoadStr("a.txt"), "archive");
}

TEST_F(KestaFileTest, SetPackFileStoresBackslashedPaths)
{
    WriteFile(P("Root/Sub/f.bin"), B("f"));
    // False reports the missing archive, yet the folder is taken over, as the next line shows. The
    // trailing slash must not end up doubled in the resolved path.
    EXPECT_FALSE(KestaFile::SetPackFile(3, "root/sub/", "missing.bin"));
    EXPECT_EQ(Resolve("f.bin"), "root\\sub\\f.bin");
    EXPECT_FALSE(KestaFile::SetPackFile(16, "root", "x.bin"));
    EXPECT_FALSE(KestaFile::SetPackFile(-1, "root", "x.bin"));
    EXPECT_FALSE(KestaFile::SetPackFile(4, std::string(300, 'r').c_str(), "x.bin"));
    Archive("Packs/One.BIN", {{"one", B("1")}});
    // The archive's own name is matched without regard to case or slash direction too: this opens
    // Packs/One.BIN.
    EXPECT_TRUE(KestaFile::SetPackFile(5, "", "packs\\one.bin"));
    EXPECT_EQ(LoadStr("one"), "1");
}

TEST_F(KestaFileTest, LzssIsUnwrappedByLoadButNotByHandles)
{
    const Bytes text = TextBytes(50000, 7);
    const Bytes wrapped = Lzss(text);
    // Three kinds of member: wrapped text, plain bytes that must pass through untouched, and a
    // wrapped empty input, which is a header with size 0 and has to load as a success with no
    // bytes.
    Archive("data.bin", {{"text.txt", wrapped}, {"raw.bin", B("plain")}, {"empty.bin", Lzss({})}});
    WriteFile(P("data/loose.txt"), wrapped);
    MountGameSlots();
    Bytes out;
    ASSERT_TRUE(Load("text.txt", &out));
    EXPECT_EQ(out, text);
    ASSERT_TRUE(Load("loose.txt", &out));
    EXPECT_EQ(out, text);
    ASSERT_TRUE(Load("raw.bin", &out));
    EXPECT_EQ(out, B("plain"));
    ASSERT_TRUE(Load("empty.bin", &out));
    EXPECT_TRUE(out.empty());

    // A handle does no decoding, so size and contents are those of the wrapped form, header
    // included.
    KestaFileHandle* h = KestaFile::Open("text.txt", true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->inArchive, 1);
    ASSERT_EQ(KestaFile::GetSize(h), wrapped.size());
    Bytes stored(wrapped.size());
    EXPECT_EQ(KestaFile::Read(h, static_cast<uint32_t>(stored.size()), stored.data()), wrapped.size());
    EXPECT_EQ(stored, wrapped);
    KestaFile::Close(h);
}

// The member under test lies between two others, so a read or write that strays over either edge
// would show up in the neighbours' bytes.
TEST_F(KestaFileTest, MemberHandleStaysInsideItsExtent)
{
    Archive("data.bin", {{"a.bin", B("AAAA")}, {"b.bin", B("0123456789")}, {"c.bin", B("CCCC")}});
    MountGameSlots();
    KestaFileHandle* h = KestaFile::Open("b.bin", true);
    ASSERT_NE(h, nullptr);
    // The handle names the file that is really open, which is the archive and not the member.
    EXPECT_STREQ(h->path, "data.bin");
    EXPECT_EQ(KestaFile::GetSize(h), 10u);
    // Sizes and positions count from the start of the member: after 4 of 10 bytes the position is
    // 4, wherever the member lies in the archive.
    char buf[64] = {};
    EXPECT_EQ(KestaFile::Read(h, 4, buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(KestaFile::GetPosition(h), 4u);
    // Reading past the end returns only the bytes up to it.
    EXPECT_EQ(KestaFile::Read(h, 64, buf), 6u);
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(KestaFile::Read(h, 64, buf), 0u);

    // Seeks: to exactly the end succeeds, one further fails and keeps the position.
    EXPECT_TRUE(KestaFile::Seek(h, 3, KestaFile::SEEK_FROM_START));
    EXPECT_TRUE(KestaFile::Seek(h, 0, KestaFile::SEEK_FROM_END));
    EXPECT_EQ(KestaFile::GetPosition(h), 10u);
    EXPECT_TRUE(KestaFile::Seek(h, 2, KestaFile::SEEK_FROM_START));
    // A refused seek must leave position 2 alone. The targets tried here are 10 + 1 = 11, 11, 2 -
    // 3 = -1 and 2 + 9 = 11, all outside 0 to 10.
    EXPECT_FALSE(KestaFile::Seek(h, 1, KestaFile::SEEK_FROM_END));
    EXPECT_EQ(KestaFile::GetPosition(h), 2u);
    EXPECT_FALSE(KestaFile::Seek(h, 11, KestaFile::SEEK_FROM_START));
    EXPECT_FALSE(KestaFile::Seek(h, -3, KestaFile::SEEK_FROM_CURRENT));
    EXPECT_FALSE(KestaFile::Seek(h, 9, KestaFile::SEEK_FROM_CURRENT));
    EXPECT_EQ(KestaFile::GetPosition(h), 2u);
    // 2 + 8 = 10 is exactly the end and still allowed.
    EXPECT_TRUE(KestaFile::Seek(h, 8, KestaFile::SEEK_FROM_CURRENT));
    EXPECT_EQ(KestaFile::GetPosition(h), 10u);
    EXPECT_TRUE(KestaFile::Seek(h, -10, KestaFile::SEEK_FROM_END));
    EXPECT_EQ(KestaFile::GetPosition(h), 0u);
    EXPECT_TRUE(KestaFile::Seek(h, 5, 7));  // unknown origin: position kept
    EXPECT_EQ(KestaFile::GetPosition(h), 0u);
    // A read-only handle writes nothing.
    EXPECT_EQ(KestaFile::Write(h, 2, "zz"), 0u);
    KestaFile::Close(h);

    // Writes are clipped the same way; the neighbours are untouched.
    h = KestaFile::Open("B.BIN", false);
    ASSERT_NE(h, nullptr);
    // Three before the end is position 7, which leaves room for three bytes: "xyz" replaces "789"
    // and the other five are dropped.
    EXPECT_TRUE(KestaFile::Seek(h, -3, KestaFile::SEEK_FROM_END));
    EXPECT_EQ(KestaFile::Write(h, 8, "xyzwvuts"), 3u);
    EXPECT_EQ(KestaFile::GetPosition(h), 10u);
    KestaFile::Close(h);
    EXPECT_EQ(LoadStr("a.bin"), "AAAA");
    EXPECT_EQ(LoadStr("b.bin"), "0123456xyz");
    EXPECT_EQ(LoadStr("c.bin"), "CCCC");
}

TEST_F(KestaFileTest, LooseHandleNeverGrowsTheFile)
{
    WriteFile(P("data/f.bin"), B("hello"));
    MountGameSlots();
    KestaFileHandle* h = KestaFile::Open("F.BIN", false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->inArchive, 0);
    // Open records the name in upper case, folder included, whereas ResolvePath keeps the spelling
    // it was given.
    EXPECT_STREQ(h->path, "DATA\\F.BIN");
    EXPECT_TRUE(KestaFile::Seek(h, 3, KestaFile::SEEK_FROM_START));
    // Position 3 of a 5-byte file leaves room for two bytes, so "LO" lands over "lo" and the
    // length stays 5.
    EXPECT_EQ(KestaFile::Write(h, 10, "LOWORLD"), 2u);
    KestaFile::Close(h);
    EXPECT_EQ(ReadFile(P("data/f.bin")), B("helLO"));
}

TEST_F(KestaFileTest, CloseLeavesTheTimesAsTheyWere)
{
    WriteFile(P("data/t.bin"), B("times"));
    Archive("data.bin", {{"m.bin", B("member")}});
    MountGameSlots();  // (reading the directory may touch the access time: set them after)
    // utimensat takes the access time first and the modification time second; the checks below
    // index the array in the same order.
    const struct timespec old[2] = {{1000000000, 123}, {1100000000, 456}};
    ASSERT_EQ(utimensat(AT_FDCWD, P("data/t.bin").c_str(), old, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, P("data.bin").c_str(), old, 0), 0);
    for (const char* name : {"t.bin", "m.bin"}) {
        // Opened writable, because the write would otherwise move the modification time forward.
        // Close has to put both times back, and for m.bin they are those of the archive that holds
        // it.
        KestaFileHandle* h = KestaFile::Open(name, false);
        ASSERT_NE(h, nullptr) << name;
        char buf[8];
        KestaFile::Read(h, 3, buf);
        KestaFile::Seek(h, 0, KestaFile::SEEK_FROM_START);
        EXPECT_EQ(KestaFile::Write(h, 2, "ab"), 2u);
        KestaFile::Close(h);
    }
    for (const char* file : {"data/t.bin", "data.bin"}) {
        struct stat st;
        ASSERT_EQ(stat(P(file).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, old[1].tv_sec) << file;
        EXPECT_EQ(st.st_mtim.tv_nsec, old[1].tv_nsec) << file;
        EXPECT_EQ(st.st_atim.tv_sec, old[0].tv_sec) << file;
    }
}

// Null handles and null paths are answered with 0, false or null, so callers may pass on a failed
// Open unchecked.
TEST_F(KestaFileTest, NullHandlesAndPaths)
{
    char buf[4];
    EXPECT_EQ(KestaFile::Read(nullptr, 4, buf), 0u);
    EXPECT_EQ(KestaFile::Write(nullptr, 4, buf), 0u);
    EXPECT_FALSE(KestaFile::Seek(nullptr, 0, 1));
    EXPECT_EQ(KestaFile::GetPosition(nullptr), 0u);
    EXPECT_EQ(KestaFile::GetSize(nullptr), 0u);
    KestaFile::Close(nullptr);
    EXPECT_EQ(KestaFile::Open(nullptr, true), nullptr);
    void* b = nullptr;
    uint32_t n = 0;
    EXPECT_FALSE(KestaFile::Load(nullptr, &b, &n));
    EXPECT_FALSE(KestaFile::ResolvePath(buf, nullptr));
    // Paths that cannot fit in 260 bytes are never found.
    EXPECT_EQ(LoadStr(std::string(400, 'x').c_str()), "<none>");
}

// Damages one byte range per case and expects both Load and Open to pass over data2.bin and
// deliver the copy in data.bin.
TEST_F(KestaFileTest, DamagedArchivesFallBackToTheNextSlot)
{
    // data.bin is good; data2.bin is damaged in turn in every way the issue lists.
    Archive("data.bin", {{"f.txt", B("good")}});
    std::vector<KestaFile::PackMember> members = {{"f.txt", B("from data2")}};
    Bytes good;
    std::string error;
    ASSERT_TRUE(KestaFile::BuildPack(members, &good, &error));
    // The directory starts after four bytes of magic and four of entry count. Within an 80-byte
    // entry the offset sits at 72 and the size at 76.
    const size_t entry = 8;  // the only entry

    struct Case {
        const char* what;
        Bytes archive;
    };
    std::vector<Case> cases;
    {
        Bytes b = good;
        b[0] = 'X';
        cases.push_back({"wrong magic", b});
    }
    {
        Bytes b = good;
        // 1000 entries of 80 bytes need 80000 bytes, but the archive has 8 + 80 + 10 = 98.
        PutLe32(b, 4, 1000);
        cases.push_back({"entry count larger than the file", b});
    }
    {
        Bytes b = good;
        // With the wrapped product, 8 + 64 = 72 would fit into the 98 bytes, so the size has to be
        // worked out in more than 32 bits.
        PutLe32(b, 4, 0x03333334);  // x 80 wraps to 64 in 32 bits
        cases.push_back({"entry count whose size wraps", b});
    }
    {
        Bytes b = good;
        PutLe32(b, entry + 72, 0xFFFFFFF0u);
        cases.push_back({"offset outside the archive", b});
    }
    {
        Bytes b = good;
        // The member starts at 88. In 32 bits 88 + 0xFFFFFFFF wraps to 87, which would look as if
        // it lay inside the file.
        PutLe32(b, entry + 76, 0xFFFFFFFFu);
        cases.push_back({"size outside the archive", b});
    }
    {
        Bytes b = good;
        // Header and entry stay whole; the entry promises bytes up to 98 in a file of 95.
        b.resize(b.size() - 3);
        cases.push_back({"member shorter than its entry", b});
    }
    {
        Bytes b = good;
        b.resize(5);
        cases.push_back({"truncated header", b});
    }
    for (const Case& c : cases) {
        WriteFile(P("data2.bin"), c.archive);
        // Mounting again in each round makes slot 0 read the archive just written.
        MountGameSlots();
        EXPECT_EQ(LoadStr("f.txt"), "good") << c.what;
        KestaFileHandle* h = KestaFile::Open("f.txt", true);
        ASSERT_NE(h, nullptr) << c.what;
        char buf[8] = {};
        // Asking for 8 bytes and getting 4 shows that the handle is on "good" and not on the
        // 10-byte member of data2.bin.
        EXPECT_EQ(KestaFile::Read(h, 8, buf), 4u) << c.what;
        KestaFile::Close(h);
    }
}

TEST_F(KestaFileTest, ShortMemberReadIsAFailure)
{
    // The archive shrinks after it was mounted: its directory still promises
    // the whole member, the read comes up short, and the next slot serves.
    Archive("data2.bin", {{"f.txt", B("0123456789")}});
    Archive("data.bin", {{"f.txt", B("good")}});
    MountGameSlots();
    EXPECT_EQ(LoadStr("f.txt"), "0123456789");
    // Keeps the header, the one entry and the first 4 of the member's 10 bytes.
    ASSERT_EQ(truncate(P("data2.bin").c_str(), 8 + 80 + 4), 0);
    EXPECT_EQ(LoadStr("f.txt"), "good");
    // Open has to notice the shortened member as well, not just Load: the handle comes from the
    // next slot's archive.
    KestaFileHandle* h = KestaFile::Open("f.txt", true);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->path, "data.bin");
    KestaFile::Close(h);
}

TEST_F(KestaFileTest, UndecodableMemberFallsBackToTheNextCandidate)
{
    // The header still claims 1000 bytes after the cut, so decoding runs out of input.
    Bytes broken = Lzss(TextBytes(1000, 3));
    broken.resize(broken.size() / 2);  // the stream ends early
    Bytes huge = B("LZSS\xFF\xFF\xFF\x7F");  // 2 GiB claimed by an empty stream
    Archive("data2.bin", {{"f.txt", broken}, {"g.txt", huge}});
    // The two names fall back to different places: f.txt to the next slot's archive, g.txt to the
    // bare path after both slots.
    Archive("data.bin", {{"f.txt", B("good f")}});
    WriteFile(P("g.txt"), B("good g"));
    MountGameSlots();
    EXPECT_EQ(LoadStr("f.txt"), "good f");
    EXPECT_EQ(LoadStr("g.txt"), "good g");
    // Resolving reads nothing: the damaged member still names the file.
    EXPECT_EQ(Resolve("f.txt"), "f.txt");
    // A handle gives the stored bytes whatever they are.
    KestaFileHandle* h = KestaFile::Open("g.txt", true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(KestaFile::GetSize(h), 8u);
    KestaFile::Close(h);
}

// Member i holds i bytes, so file0 is empty and must still load as a success.
TEST_F(KestaFileTest, ManyMembersAllFound)
{
    std::vector<KestaFile::PackMember> members;
    for (int i = 0; i < 500; ++i)
        members.push_back({"dir" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".dat",
                           RandomBytes(static_cast<size_t>(i), static_cast<uint32_t>(i))});
    Archive("data.bin", members);
    MountGameSlots();
    for (const auto& m : members) {
        Bytes out;
        ASSERT_TRUE(Load(m.path.c_str(), &out)) << m.path;
        EXPECT_EQ(out, m.data);
    }
    // file1 was stored under dir1 (1 % 7 = 1). The folder is part of the name, so another folder
    // misses.
    EXPECT_EQ(LoadStr("dir0/file1.dat"), "<none>");
}

TEST_F(KestaFileTest, FinalizeClosesTheArchives)
{
    Archive("data.bin", {{"f.txt", B("x")}});
    MountGameSlots();
    EXPECT_EQ(LoadStr("f.txt"), "x");
    KestaFile::Finalize();
    EXPECT_EQ(LoadStr("f.txt"), "<none>");
    ASSERT_TRUE(KestaFile::Initialize());
    MountGameSlots();
    EXPECT_EQ(LoadStr("f.txt"), "x");
    ASSERT_TRUE(KestaFile::Initialize());  // also closes what was open
    EXPECT_EQ(LoadStr("f.txt"), "<none>");
}
