// The program's look at its data at start-up, headless, each run in a folder
// of its own: data that is missing, or an archive that cannot be used as
// one, is told on standard error (the box's line) and the program ends with
// exit code 1 before it loads anything; loose files alone, or an archive
// with one damaged member, start the game as before.
#include "engine/file/KestaPackWriter.h"
#include "tests/app/ChildProcess.h"
#include "tests/app/ProgramFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace {

namespace fs = std::filesystem;
using apptest::ChildProcess;
using apptest::ProgramFolder;
using Bytes = std::vector<uint8_t>;

// The check comes before anything loads and takes a fraction of a second;
// the bound only keeps a program that would run on from holding the test.
constexpr double kCheckSeconds = 20;

const char kSetpriv[] = "/usr/bin/setpriv";

void Write(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Archive(const std::vector<KestaFile::PackMember>& members)
{
    Bytes archive;
    std::string error;
    EXPECT_TRUE(KestaFile::BuildPack(members, &archive, &error)) << error;
    return archive;
}

// An archive of a few members of some size, as a real one is laid out.
Bytes SmallArchive()
{
    std::vector<KestaFile::PackMember> members;
    for (int i = 0; i < 4; ++i)
        members.push_back({"img/file" + std::to_string(i) + ".png", Bytes(1000, static_cast<uint8_t>(i))});
    return Archive(members);
}

Bytes RandomBytes(size_t n)
{
    std::mt19937 rng(64);
    Bytes b(n);
    for (uint8_t& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

// The line of the box on standard error; empty when there is none.
std::string BoxLine(const std::string& standardError)
{
    const size_t at = standardError.find(u8"エラー: ");
    if (at == std::string::npos)
        return "";
    return standardError.substr(at, standardError.find('\n', at) - at);
}

class AppDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = {{"MIRAVETH_HEADLESS", "1"}, {"XDG_RUNTIME_DIR", locks.Path()}, {"MIRAVETH_EXIT_AFTER_FRAMES", "5"}};
    }

    testfiles::TempFolder locks{"mv_app_locks"};
    std::map<std::string, std::string> env;
};

TEST_F(AppDataTest, MissingOrUnusableDataIsToldAndTheProgramEndsWithCode1)
{
    const Bytes archive = SmallArchive();
    struct Case {
        const char* what;
        std::function<void(const ProgramFolder&)> make;
        const char* reason;  // UTF-8
        bool withoutReadRight = false;
    };
    const Case cases[] = {
        {"no data", [](const ProgramFolder&) {}, u8"ゲームのデータが見つかりません。"},
        {"an empty data.bin", [](const ProgramFolder& f) { Write(f / "data.bin", {}); }, u8"空のファイルです。"},
        {"random bytes", [](const ProgramFolder& f) { Write(f / "data.bin", RandomBytes(4096)); },
         u8"ゲームのデータの形式ではありません。"},
        {"an archive cut in half",
         [&](const ProgramFolder& f) { Write(f / "data.bin", Bytes(archive.begin(), archive.begin() + archive.size() / 2)); },
         u8"ファイルが途中で切れています。"},
        {"a directory past the end",
         [&](const ProgramFolder& f) {
             Bytes b(archive.begin(), archive.begin() + 8 + 80);
             b[4] = 0x00, b[5] = 0x10;  // 4,096 entries in a file of one
             Write(f / "data.bin", b);
         },
         u8"目次がファイルの終わりを越えています。"},
        {"a folder named data.bin", [](const ProgramFolder& f) { fs::create_directory(f / "data.bin"); },
         u8"ファイルではありません"},
        {"a data.bin without read permission",
         [&](const ProgramFolder& f) {
             Write(f / "data.bin", archive);
             fs::permissions(f / "data.bin", fs::perms::none);
         },
         u8"開けません。", true},
        {"a damaged data2.bin before a good data.bin",
         [&](const ProgramFolder& f) {
             Write(f / "data.bin", archive);
             Write(f / "data2.bin", RandomBytes(100));
         },
         u8"ゲームのデータの形式ではありません。"},
    };
    for (const Case& c : cases) {
        ProgramFolder folder;
        c.make(folder);
        // Root reads any file: the program runs without that right.
        const bool dropRight = c.withoutReadRight && geteuid() == 0;
        if (dropRight && access(kSetpriv, X_OK) != 0) {
            std::printf("[ SKIPPED  ] %s: running as root without %s\n", c.what, kSetpriv);
            continue;
        }
        ChildProcess game(dropRight ? kSetpriv : folder.Program(), env,
                          dropRight ? std::vector<std::string>{"--bounding-set=-dac_override,-dac_read_search", "--",
                                                               folder.Program()}
                                    : std::vector<std::string>{});
        EXPECT_EQ(game.WaitExit(kCheckSeconds), 1) << c.what << "\n" << game.StandardError();
        const std::string line = BoxLine(game.StandardError());
        EXPECT_NE(line.find(c.reason), std::string::npos) << c.what << ": " << line;
        EXPECT_NE(line.find(u8"ゲームを終了します。"), std::string::npos) << c.what << ": " << line;
        const std::string named = folder.Path() + (std::string(c.what).find("data2") != std::string::npos
                                                       ? "/data2.bin"
                                                       : "/data.bin");
        EXPECT_NE(line.find(named), std::string::npos) << c.what << ": " << line;
        EXPECT_EQ(game.StandardOutput().find("loadSprite"), std::string::npos) << c.what << ": nothing is loaded";
    }
}

TEST_F(AppDataTest, MissingDataNamesEveryPlaceLookedAt)
{
    ProgramFolder folder;
    ChildProcess game(folder.Program(), env);
    ASSERT_EQ(game.WaitExit(kCheckSeconds), 1) << game.StandardError();
    const std::string line = BoxLine(game.StandardError());
    const std::string& f = folder.Path();
    size_t at = 0;
    for (const std::string& place : {f + "/data2/", f + "/data2.bin", f + "/data/", f + "/data.bin"}) {
        at = line.find(place, at);
        ASSERT_NE(at, std::string::npos) << place << " in search order: " << line;
    }
}

TEST_F(AppDataTest, LooseFilesAloneOrAnArchiveWithADamagedMemberStartTheGame)
{
    struct Case {
        const char* what;
        std::function<void(const ProgramFolder&)> make;
    };
    const Case cases[] = {
        {"an empty data folder", [](const ProgramFolder& f) { fs::create_directory(f / "data"); }},
        {"the first file loose beside the program",
         [](const ProgramFolder& f) {
             fs::create_directories(f / "img/arasuji");
             Write(f / "img/arasuji/arasuji_bg.png", RandomBytes(64));
         }},
        {"an archive whose first image is damaged",
         [](const ProgramFolder& f) { Write(f / "data.bin", Archive({{"img/arasuji/arasuji_bg.png", RandomBytes(64)}})); }},
    };
    for (const Case& c : cases) {
        ProgramFolder folder;
        c.make(folder);
        ChildProcess game(folder.Program(), env);
        EXPECT_EQ(game.WaitExit(apptest::kRunSeconds), 0) << c.what << "\n" << game.StandardError();
        EXPECT_EQ(BoxLine(game.StandardError()), "") << c.what;
        const std::string out = game.StandardOutput();
        EXPECT_NE(out.find(u8"【loadSprite】 filename: img/arasuji/arasuji_bg.png"), std::string::npos) << c.what;
        // The images it could not use are its loader's business: named, passed over.
        EXPECT_NE(out.find(u8"【 ! loadSprite Failed】"), std::string::npos) << c.what;
    }
}

}  // namespace
