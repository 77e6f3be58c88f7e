// The build-time generator of the unit module, run on small tables of its
// own: a well-formed table gives its classes and stamps; each kind of
// malformed row is refused with its file and line, and nothing is written.
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* kHeader = "number\tclass\tname\tkind\tpower\thit\tcritical\tuses\trange\tflags\tdescription\teffectText\ttag\n";
const char* kSword = "10\tCSword\t剣\t2\t5\t85\t0\t20\t1\tR\t剣です。\t\t\n";

class GenUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mv_genunits_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir + "/" + name, std::ios::binary) << text;
    }

    // Runs the generator on player, enemy and other tables; its exit status
    // and standard error.
    int Run(const std::string& player, const std::string& enemy, const std::string& other, std::string& err)
    {
        Write("p.tsv", player);
        Write("e.tsv", enemy);
        Write("o.tsv", other);
        const std::string cmd = std::string(GENUNITS_PATH) + " items " + m_dir + "/out " + m_dir + "/p.tsv " +
                                m_dir + "/e.tsv " + m_dir + "/o.tsv 2>" + m_dir + "/err.txt";
        const int status = std::system(cmd.c_str());
        err = testfiles::ReadWholeFile(m_dir + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_dir;
};

}  // namespace

TEST_F(GenUnits, WellFormedTablesGiveClassesAndStamps)
{
    std::string err;
    const std::string player = std::string("# comment\n") + kHeader + kSword +
                               "11\tCSword\t剣\t2\t5\t85\t0\t1\t1\tR\t剣です。\n";  // effect text and tag left off
    const std::string other = std::string(kHeader) + "0\tCSword\t剣\t2\t5\t85\t0\t20\t1\tR\t剣です。\t\t\n";
    ASSERT_EQ(Run(player, kHeader, other, err), 0) << err;
    const std::string header = testfiles::ReadWholeFile(m_dir + "/out/game/unit/ItemClasses.h");
    const std::string source = testfiles::ReadWholeFile(m_dir + "/out/ItemClasses.cpp");
    EXPECT_NE(header.find("class CSword : public CBaseItem"), std::string::npos);
    EXPECT_NE(header.find("kClassCount = 1;"), std::string::npos);
    EXPECT_NE(source.find("case 11:\n        item = std::make_unique<CSword>();\n        item->maxUses = 1;"),
              std::string::npos);
    EXPECT_NE(source.find("{\"剣\", \"剣です。\", \"\", \"\", 2, 5, 85, 0, 20, 1, 1, 1, 0, 0, 0, 0}"),
              std::string::npos);
}

TEST_F(GenUnits, MalformedRowsAreRefusedWithTheirLine)
{
    struct Case {
        const char* what;
        std::string row;
        const char* message;
    };
    const Case cases[] = {
        {"kind 21", "12\tCAxe\t斧\t21\t5\t85\t0\t20\t1\tR\tx\t\t\n", "kind 21"},
        {"kind 40", "12\tCAxe\t斧\t40\t5\t85\t0\t20\t1\tR\tx\t\t\n", "kind 40"},
        {"number twice", kSword, "listed twice"},
        {"a class row that differs", "12\tCSword\t剣\t2\t6\t85\t0\t20\t1\tR\t剣です。\t\t\n", "differs"},
        {"flags out of order", "12\tCAxe\t斧\t2\t5\t85\t0\t20\t1\tSR\tx\t\t\n", "flags"},
        {"unknown flag", "12\tCAxe\t斧\t2\t5\t85\t0\t20\t1\tRX\tx\t\t\n", "flags"},
        {"range backwards", "12\tCAxe\t斧\t2\t5\t85\t0\t20\t2-1\tR\tx\t\t\n", "range"},
        {"range not a number", "12\tCAxe\t斧\t2\t5\t85\t0\t20\t1-x\tR\tx\t\t\n", "range"},
        {"power not a number", "12\tCAxe\t斧\t2\t5a\t85\t0\t20\t1\tR\tx\t\t\n", "power"},
        {"number past 32 bits", "99999999999\tCAxe\t斧\t2\t5\t85\t0\t20\t1\tR\tx\t\t\n", "number"},
        {"class not an identifier", "12\tC Axe\t斧\t2\t5\t85\t0\t20\t1\tR\tx\t\t\n", "class"},
        {"too few cells", "12\tCAxe\t斧\t2\t5\n", "cells"},
        {"too many cells", "12\tCAxe\t斧\t2\t5\t85\t0\t20\t1\tR\tx\t\t\t\n", "cells"},
        {"no name", "12\tCAxe\t\t2\t5\t85\t0\t20\t1\tR\tx\t\t\n", "name"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Run(std::string(kHeader) + kSword + c.row, kHeader, kHeader, err), 1) << c.what;
        EXPECT_NE(err.find("p.tsv:3: "), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        EXPECT_FALSE(fs::exists(m_dir + "/out/ItemClasses.cpp")) << c.what;
    }
}

TEST_F(GenUnits, MissingOrWrongHeaderAndMissingFiles)
{
    std::string err;
    EXPECT_EQ(Run("number\tclass\n10\tCSword\n", kHeader, kHeader, err), 1);
    EXPECT_NE(err.find("p.tsv:1: the header"), std::string::npos) << err;
    EXPECT_EQ(Run("# only a comment\n", kHeader, kHeader, err), 1);
    EXPECT_NE(err.find("no header"), std::string::npos) << err;
    fs::remove(m_dir + "/e.tsv");
    const std::string cmd = std::string(GENUNITS_PATH) + " items " + m_dir + "/out " + m_dir + "/p.tsv " + m_dir +
                            "/missing.tsv " + m_dir + "/o.tsv 2>/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 1);
    EXPECT_EQ(WEXITSTATUS(std::system((std::string(GENUNITS_PATH) + " 2>/dev/null").c_str())), 2);
}
