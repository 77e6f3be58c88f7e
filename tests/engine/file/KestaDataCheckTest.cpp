// The start-up's look at the game's data: what stands at an archive's path,
// and what the search slots find, before anything is loaded.
#include "engine/file/KestaDataCheck.h"

#include "engine/file/KestaPackWriter.h"
#include "tests/engine/file/FileSystemTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace filetest;
using KestaFile::ArchiveState;

namespace {

class KestaDataCheckTest : public FileSystemTest {
protected:
    // Builds a sound archive of two members, which the damage cases copy and alter. As the offsets
    // used below show, it starts with an 8-byte header, the magic and a 32-bit count, followed by
    // 80-byte directory entries.
    static Bytes GoodArchive()
    {
        Bytes archive;
        std::string error;
        EXPECT_TRUE(KestaFile::BuildPack({{"img/a.png", Bytes(300, 'a')}, {"img/b.png", Bytes(300, 'b')}}, &archive,
                                         &error))
            << error;
        return archive;
    }

    // Stores the value lowest byte first, so 1000 (0x3E8) becomes E8 03 00 00.
    static void PutLe32(Bytes& b, size_t at, uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    }
};

TEST_F(KestaDataCheckTest, WhatStandsAtAnArchivesPath)
{
    const Bytes good = GoodArchive();
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        ArchiveState state;
    };
    // The other-case path drops the 8 characters of "data.bin" and appends "DATA.BIN". The empty
    // archive passes its length of 8 explicitly, as the zero bytes would otherwise end the string.
    // "PACK\1" has the right magic but only 5 of the 8 header bytes, so it counts as no archive at
    // all. The halved file keeps half its size plus 100 bytes, which still covers the 168 bytes of
    // header and directory, so the damage is found in a member.
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, ArchiveState::Absent},
        {"a good archive", [&](const std::string& p) { WriteFile(p, good); }, ArchiveState::Usable},
        {"a good archive named in other case", [&](const std::string& p) { WriteFile(p.substr(0, p.size() - 8) + "DATA.BIN", good); },
         ArchiveState::Usable},
        {"an empty archive (no members)", [](const std::string& p) { WriteFile(p, B(std::string("PACK\0\0\0\0", 8))); },
         ArchiveState::Usable},
        {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0755); }, ArchiveState::NotAFile},
        {"an empty file", [](const std::string& p) { WriteFile(p, {}); }, ArchiveState::Empty},
        {"random bytes", [](const std::string& p) { WriteFile(p, RandomBytes(4096, 7)); }, ArchiveState::NotAnArchive},
        {"a cut header", [](const std::string& p) { WriteFile(p, B("PACK\1")); }, ArchiveState::NotAnArchive},
        {"another magic",
         [&](const std::string& p) {
             Bytes b = good;
             b[3] = 'X';
             WriteFile(p, b);
         },
         ArchiveState::NotAnArchive},
        {"a count past the end",
         [&](const std::string& p) {
             Bytes b = good;
             // 1000 entries need 8 + 1000 * 80 = 80008 bytes, far more than the file has.
             PutLe32(b, 4, 1000);
             WriteFile(p, b);
         },
         ArchiveState::DirectoryPastEnd},
        {"a count whose directory size wraps in 32 bits",
         [&](const std::string& p) {
             Bytes b = good;
             // 0x03333334 * 80 is 2^32 + 64, which cut to 32 bits is only 64 and would seem to
             // fit. The size has to be computed in a wider type for this case to be caught.
             PutLe32(b, 4, 0x03333334);
             WriteFile(p, b);
         },
         ArchiveState::DirectoryPastEnd},
        {"cut in half",
         [&](const std::string& p) { WriteFile(p, Bytes(good.begin(), good.begin() + good.size() / 2 + 100)); },
         ArchiveState::MemberPastEnd},
        {"an entry pointing past the end",
         [&](const std::string& p) {
             Bytes b = good;
             // This is the field at byte 72 of the second entry, after the header and the first
             // entry. The value is so close to 2^32 that adding 16 or more in 32 bits would wrap
             // to a small number and hide the overrun.
             PutLe32(b, 8 + 80 + 72, 0xFFFFFFF0u);
             WriteFile(p, b);
         },
         ArchiveState::MemberPastEnd},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps one case's data.bin from being found by the next.
        const std::string dir = MakeTempDir();
        Kesta::SetProgramFolder(dir);
        c.make(dir + "/data.bin");
        std::string disk;
        EXPECT_EQ(KestaFile::CheckArchive("data.bin", &disk), c.state) << c.what;
        if (c.state != ArchiveState::Absent) {
            // The path found on disk is reported for bad archives too, and even for a folder, so a
            // message can name it.
            EXPECT_FALSE(disk.empty()) << c.what;
        }
        // The file system itself serves no members from any of the bad ones.
        EXPECT_EQ(KestaFile::SetPackFile(1, "data", "data.bin"), c.state == ArchiveState::Usable ||
                                                                     c.state == ArchiveState::MemberPastEnd)
            << c.what;
        RemoveTree(dir);
    }
}

TEST_F(KestaDataCheckTest, AnArchiveThatCannotBeReadIsUnreadable)
{
    WriteFile(P("data.bin"), GoodArchive());
    ASSERT_EQ(chmod(P("data.bin").c_str(), 0), 0);
    // Root can read a file whatever its mode, so the case cannot be produced there and is skipped.
    if (access(P("data.bin").c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user reads files without read permission (the program's own test drops that right)";
    EXPECT_EQ(KestaFile::CheckArchive("data.bin"), ArchiveState::Unreadable);
}

TEST_F(KestaDataCheckTest, TheSurveyTellsDamageFromAbsence)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        int damagedSlot;
        bool anyArchive, anyFolder, firstFileFound;
    };
    // The slots are 0 for data2 and 1 for data, and -1 means no damage. Damage is reported
    // separately from what is usable: with a broken data2.bin and a good data.bin, slot 0 is
    // damaged while an archive and the first file are still found. An empty data.bin counts as
    // damaged, not absent. A plain file named "data" is neither a folder nor damage.
    const Case cases[] = {
        {"nothing", [] {}, -1, false, false, false},
        {"an empty data folder", [&] { mkdir(P("data").c_str(), 0755); }, -1, false, true, false},
        {"the folder in other case", [&] { mkdir(P("Data2").c_str(), 0755); }, -1, false, true, false},
        {"a file named like the folder", [&] { WriteFile(P("data"), B("x")); }, -1, false, false, false},
        {"the first file loose beside the program", [&] { WriteFile(P("img/a.png"), B("x")); }, -1, false, false,
         true},
        {"a good data.bin", [&] { WriteFile(P("data.bin"), GoodArchive()); }, -1, true, false, true},
        {"a damaged data2.bin before a good data.bin",
         [&] {
             WriteFile(P("data.bin"), GoodArchive());
             WriteFile(P("data2.bin"), B("garbage"));
         },
         0, true, false, true},
        {"a damaged data.bin beside a data folder",
         [&] {
             mkdir(P("data").c_str(), 0755);
             WriteFile(P("data.bin"), {});
         },
         1, false, true, false},
    };
    for (const Case& c : cases) {
        RemoveTree(m_dir);
        // Replacing m_dir itself makes P() in the case functions point into the new folder, and
        // leaves the last one for TearDown to remove.
        m_dir = MakeTempDir();
        Kesta::SetProgramFolder(m_dir);
        c.make();
        // The slots are set after the files are in place, because SetPackFile's result depends on
        // what stands at the path when it is called. Both are set again for each case, replacing
        // the previous case's entries.
        KestaFile::SetPackFile(0, "data2", "data2.bin");
        KestaFile::SetPackFile(1, "data", "data.bin");
        const KestaFile::DataSurvey survey = KestaFile::SurveyData("img/a.png");
        EXPECT_EQ(survey.damagedSlot, c.damagedSlot) << c.what;
        EXPECT_EQ(survey.anyArchive, c.anyArchive) << c.what;
        EXPECT_EQ(survey.anyFolder, c.anyFolder) << c.what;
        EXPECT_EQ(survey.firstFileFound, c.firstFileFound) << c.what;
        if (c.damagedSlot >= 0) {
            EXPECT_EQ(survey.damagedPath, c.damagedSlot == 0 ? "data2.bin" : "data.bin") << c.what;
        }
    }
}

TEST_F(KestaDataCheckTest, FoldersAndOtherEntriesAreFoundInAnyCase)
{
    WriteFile(P("Data/Img/x.png"), B("x"));
    std::string disk;
    Kesta::ResetCurrentDirectory();
    for (const char* p : {"data", "DATA\\", "data/img/", "Data\\IMG"}) {
        EXPECT_TRUE(KestaFile::FindLooseFolder(p, &disk)) << p;
        // FindLoosePath accepts files as well as folders, and its output pointer may be null.
        EXPECT_TRUE(KestaFile::FindLoosePath(p, nullptr)) << p;
    }
    EXPECT_FALSE(KestaFile::FindLooseFolder("data/img/x.png", &disk)) << "a file is no folder";
    EXPECT_TRUE(KestaFile::FindLoosePath("DATA/IMG/X.PNG", &disk));
    // The result carries the spelling on disk, not the one asked for.
    EXPECT_EQ(disk, "Data/Img/x.png");
    EXPECT_FALSE(KestaFile::FindLoosePath("data/none", &disk));
}

}  // namespace
