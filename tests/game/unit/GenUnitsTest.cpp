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

// Runs the generator as a separate process on tables written to a temporary directory, then checks
// its exit status, its standard error and the text of the sources it wrote. The items mode reads
// player, enemy and other catalogues plus an optional use table; the units mode reads enemy, twin,
// player and other rosters. The refusal tables change one thing in otherwise valid input and
// expect status 1, a message naming the table, and no generated source. Runs within one test share
// the directory, so output left by an earlier run stays until it is removed.
const char* kHeader = "number\tclass\tname\tkind\tpower\thit\tcritical\tuses\trange\tflags\tdescription\teffectText\ttag\n";
const char* kSword = "10\tCSword\t剣\t2\t5\t85\t0\t20\t1\tR\t剣です。\t\t\n";

class GenUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mv_genunits_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void Write(const std::string& name, const std::string& text)
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the generator can read it. Opening it again truncates what an earlier
        // run wrote.
        std::ofstream(m_dir + "/" + name, std::ios::binary) << text;
    }

    // Runs the generator on player, enemy and other tables; its exit status
    // and standard error.
    int Run(const std::string& player, const std::string& enemy, const std::string& other, std::string& err)
    {
        Write("p.tsv", player);
        Write("e.tsv", enemy);
        Write("o.tsv", other);
        // The shell redirection empties err.txt on each run, so err never carries messages over
        // from the run before.
        const std::string cmd = std::string(GENUNITS_PATH) + " items " + m_dir + "/out " + m_dir + "/p.tsv " +
                                m_dir + "/e.tsv " + m_dir + "/o.tsv 2>" + m_dir + "/err.txt";
        const int status = std::system(cmd.c_str());
        err = testfiles::ReadWholeFile(m_dir + "/err.txt");
        // std::system returns a wait status, not the exit code, so it has to be unpacked. A
        // process that did not exit normally gives -1, which matches none of the expected codes.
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
    // The enemy table is a bare header here, which counts as valid: a table may have no rows.
    ASSERT_EQ(Run(player, kHeader, other, err), 0) << err;
    const std::string header = testfiles::ReadWholeFile(m_dir + "/out/game/unit/ItemClasses.h");
    const std::string source = testfiles::ReadWholeFile(m_dir + "/out/ItemClasses.cpp");
    EXPECT_NE(header.find("class CSword : public CBaseItem"), std::string::npos);
    // Numbers 10 and 11 in the player table and 0 in the other table all name CSword, yet the
    // class is declared once.
    EXPECT_NE(header.find("kClassCount = 1;"), std::string::npos);
    // Number 11 has 1 use where the other CSword rows have 20. Rows of one class may differ in
    // uses, and the factory stamps the differing value on the new item.
    EXPECT_NE(source.find("case 11:\n        item = std::make_unique<CSword>();\n        item->maxUses = 1;"),
              std::string::npos);
    // The class row follows the table's cells: kind 2, power 5, hit 85, critical 0, uses 20. The 1
    // use of number 11 appears in its factory case and not here.
    EXPECT_NE(source.find("{\"剣\", \"剣です。\", \"\", \"\", 2, 5, 85, 0, 20, 1, 1, 1, 0, 0, 0, 0}"),
              std::string::npos);
}

TEST_F(GenUnits, MalformedRowsAreRefusedWithTheirLine)
{
    struct Case {
        const char* what;
        std::string row;
        // A fragment the error must contain. It ties the refusal to the intended rule, so a row
        // refused for some other reason fails the test.
        const char* message;
    };
    // Near misses of valid rows. "5a" must not be read as 5, 99999999999 exceeds the 32-bit
    // maximum of 2147483647, and the row with too many cells has 14 instead of 13. The differing
    // CSword row changes power from 5 to 6, which rows of one class may not do.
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
        // The directory is not emptied between rows, so one row wrongly accepted would also make
        // this check fail for the rows after it.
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
    // Without arguments the expected status is 2, which keeps a wrong call apart from a refused
    // table, status 1.
    EXPECT_EQ(WEXITSTATUS(std::system((std::string(GENUNITS_PATH) + " 2>/dev/null").c_str())), 2);
}

namespace {

const char* kEnemyHeader =
    "id\tclass\tname\tclassName\tkind\tspriteY\tface\tlevel\thp\tstats\tinitMove\tgrowth\tkinds\tflags\tfightTalks"
    "\tfightFlags\tdescription\tclassDescription\n";
// The plain enemy: one kind to equip, and a dash in the flags, talk and fight flag cells for none.
const char* kGrunt = "1\tCGrunt\t兵\t剣士\t1\t0\t0,0\t1\t16\t3 0 3 3 1 4 5 5\t5\t40 8 30 25 20 50 40 60\t16\t-\t-\t-\t説明\t職\n";
// Fills the cells the grunt leaves at a dash: two kinds split by a slash, flags in their required
// order, and groups of three numbers separated by one space. The refusal cases are made by editing
// this row.
const char* kBoss =
    "70\tCBoss\t親玉\t悪党\t4\t62\t200,0\t5\t20\t5 0 3 1 1 2 2 2\t1\t55 2 20 30 20 20 15 70\t19/20\tF I B1 M1"
    "\t(3, -1, 2) (1, 0, 14)\t(2, 1, 50)\t親玉です\t\n";
const char* kHardHeader = "twin\tdifferences\n";
const char* kPlayerHeader =
    "id\tclass\tname\tclassName\tlevel\thp\tstats\tgrowth\tcaps\tkinds\tspriteY\tface\tflags\tbondA\tbondB"
    "\tdescription\tclassDescription\n";
// The bond cell "3: 2 3 5" is a stat number followed by three amounts, and -1 means no bond. Stats
// and growth have eight numbers, caps seven.
const char* kHero =
    "0\tCHero\t勇者\t剣士\t1\t20\t4 1 3 4 1 9 7 6\t40 10 40 30 15 80 70 70\t50 30 50 50 40 60 60\t1/14\t0\t0,0\t-"
    "\t3: 2 3 5\t-1\t勇者です\t剣士です\n";
const char* kOtherHeader = "typeId\tclass\tunitId\thp\tstats\tgrowth\tkinds\tflags\tname\tclassName\tdescription"
                           "\tclassDescription\tfightTalks\n";
// The type id 123 and the unit id 122 differ on purpose of the check below, which expects the
// factory to switch on the type id.
const char* kWing = "123\tCWing\t122\t1\t3 0 2 2 3 4 5 5\t25 15 30 25 20 60 60 45\t16\tF\t翼\t戦士\t一族\t戦士\t(9, -1, 20)\n";

class GenRosters : public GenUnits {
protected:
    // Starts as a complete valid set, so a case replaces one table and leaves the other three
    // correct.
    struct Tables {
        std::string enemy = std::string(kEnemyHeader) + kGrunt + kBoss;
        // A twin lists just what differs from its normal class. Against kGrunt, HP goes from 16 to
        // 18, Str, the first stat, from 3 to 4, and growth HP, the last of the eight growth
        // numbers, from 60 to 63.
        std::string hard = std::string(kHardHeader) + "CGrunt_HARD\tHP 18, Str 4, growth HP 63\n";
        std::string player = std::string(kPlayerHeader) + kHero;
        std::string other = std::string(kOtherHeader) + kWing;
    };

    int RunUnits(const Tables& t, std::string& err)
    {
        Write("e.tsv", t.enemy);
        Write("h.tsv", t.hard);
        Write("p.tsv", t.player);
        Write("o.tsv", t.other);
        // The units mode takes its tables as enemy, twin, player, other, unlike the items mode,
        // where player comes first. Swapping two paths would feed a table to the wrong header
        // check.
        const std::string cmd = std::string(GENUNITS_PATH) + " units " + m_dir + "/out " + m_dir + "/e.tsv " + m_dir +
                                "/h.tsv " + m_dir + "/p.tsv " + m_dir + "/o.tsv 2>" + m_dir + "/err.txt";
        const int status = std::system(cmd.c_str());
        err = testfiles::ReadWholeFile(m_dir + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

TEST_F(GenRosters, WellFormedTablesGiveClassesRowsAndFactories)
{
    std::string err;
    ASSERT_EQ(RunUnits(Tables(), err), 0) << err;
    const std::string header = testfiles::ReadWholeFile(m_dir + "/out/game/unit/UnitClasses.h");
    const std::string source = testfiles::ReadWholeFile(m_dir + "/out/UnitClasses.cpp");
    for (const char* declared : {"class CGrunt : public CEnemyCharacter", "class CGrunt_HARD : public CEnemyCharacter",
                                 "class CHero : public CPlayerCharacter", "class CWing : public COtherCharacter",
                                 "kHardClassCount = 1;"})
        EXPECT_NE(header.find(declared), std::string::npos) << declared;
    // The twin is the normal row with its differences; the boss has no twin
    // and serves both difficulties.
    EXPECT_NE(source.find("1, 1, 0, 0, 0, 1, 18, {4, 0, 3, 3, 1, 4, 5, 5}, 5, {40, 8, 30, 25, 20, 50, 40, 63}"),
              std::string::npos);
    // Type 1 gives the twin class, while type 70 falls back to the normal CBoss.
    EXPECT_NE(source.find("MakeHard(int32_t typeId)\n{\n    switch (typeId) {\n    case 1:\n        return "
                          "std::make_unique<CGrunt_HARD>();\n    case 70:\n        return std::make_unique<CBoss>();"),
              std::string::npos);
    // Flags, kinds and talk rows.
    EXPECT_NE(source.find("{19, 20}, 1, 0, 1, {0, 1}, 1,"), std::string::npos);
    // Each list of groups is preceded by its count: two talk groups, then one fight flag group.
    EXPECT_NE(source.find("2, {{3, -1, 2}, {1, 0, 14}}, 1, {{2, 1, 50}}"), std::string::npos);
    // The hero's dash for flags turns into zeros. Bond stat 3 keeps its amounts 2, 3 and 5, and
    // the missing second bond becomes -1 with zero amounts.
    EXPECT_NE(source.find("{1, 14}, 0, 0, 0, {0, 0}, 0, 3, {2, 3, 5}, -1, {0, 0, 0}"), std::string::npos);
    EXPECT_NE(source.find("case 123:\n        return std::make_unique<CWing>();"), std::string::npos);
}

TEST_F(GenRosters, MalformedRosterRowsAreRefusedWithTheirLine)
{
    struct Case {
        const char* what;
        Tables tables;
        const char* where;
        const char* message;
    };
    auto enemy = [](const std::string& row) {
        Tables t;
        t.enemy = std::string(kEnemyHeader) + kGrunt + row;
        return t;
    };
    auto hard = [](const std::string& differences) {
        Tables t;
        t.hard = std::string(kHardHeader) + "CBoss_HARD\tLv 6\n" + differences;
        return t;
    };
    auto player = [](const std::string& row) {
        Tables t;
        t.player = std::string(kPlayerHeader) + kHero + row;
        return t;
    };
    const std::string boss = kBoss;
    // Replaces the first match, so the text must occur in kBoss: a failed find returns npos and
    // replace then throws. The tabs in "\t4\t62" pin the match to the kind cell instead of some
    // other 4.
    auto bossWith = [&boss](const std::string& from, const std::string& to) {
        std::string row = boss;
        row.replace(row.find(from), from.size(), to);
        return row;
    };
    // The twin cases show the rules for differences: "Str 4, HP 18" is refused because HP must
    // come before Str, and "HP 16" because kGrunt already has 16. The player id case names p.tsv
    // without a line, since its check of 5 following 0 does not pin one down.
    const Case cases[] = {
        {"seven stats", enemy(bossWith("5 0 3 1 1 2 2 2", "5 0 3 1 1 2 2")), "e.tsv:3: ", "stats needs 8"},
        {"kind 3 in the enemy table", enemy(bossWith("\t4\t62", "\t3\t62")), "e.tsv:3: ", "kind 3"},
        {"flags out of order", enemy(bossWith("F I B1 M1", "I F")), "e.tsv:3: ", "flags"},
        {"talk group of two", enemy(bossWith("(1, 0, 14)", "(1, 14)")), "e.tsv:3: ", "three numbers"},
        {"talk groups run together", enemy(bossWith(") (", ")(")), "e.tsv:3: ", "one space"},
        {"face without comma", enemy(bossWith("200,0", "200")), "e.tsv:3: ", "face"},
        {"kind 0 to equip", enemy(bossWith("19/20", "0")), "e.tsv:3: ", "kinds"},
        {"type id twice", enemy(bossWith("70\tCBoss", "1\tCBoss")), "e.tsv:3: ", "type id 1"},
        {"class twice", enemy(bossWith("70\tCBoss", "70\tCGrunt")), "e.tsv:3: ", "listed twice"},
        {"twin of nobody", hard("CNobody_HARD\tHP 3\n"), "h.tsv:3: ", "no normal class"},
        {"twin without suffix", hard("CGrunt\tHP 3\n"), "h.tsv:3: ", "_HARD"},
        {"twin twice", hard("CBoss_HARD\tHP 3\n"), "h.tsv:3: ", "listed twice"},
        {"differences out of order", hard("CGrunt_HARD\tStr 4, HP 18\n"), "h.tsv:3: ", "out of order"},
        {"unknown difference", hard("CGrunt_HARD\tArmour 4\n"), "h.tsv:3: ", "no difference"},
        {"a value that does not change", hard("CGrunt_HARD\tHP 16\n"), "h.tsv:3: ", "normal class's value"},
        {"class description not last", hard("CGrunt_HARD\tclass description \"x\", HP 3\n"), "h.tsv:3: ",
         "last term"},
        {"same class description", hard("CGrunt_HARD\tclass description \"職\"\n"), "h.tsv:3: ",
         "normal class's"},
        {"bond stat 7", player("1\tCHero2\t勇者\t剣士\t1\t20\t4 1 3 4 1 9 7 6\t40 10 40 30 15 80 70 70\t"
                               "50 30 50 50 40 60 60\t1\t0\t0,0\t-\t7: 2 3 5\t-1\t説明\t職\n"),
         "p.tsv:3: ", "bond stat"},
        {"two bond amounts", player("1\tCHero2\t勇者\t剣士\t1\t20\t4 1 3 4 1 9 7 6\t40 10 40 30 15 80 70 70\t"
                                    "50 30 50 50 40 60 60\t1\t0\t0,0\t-\t2: 2 3\t-1\t説明\t職\n"),
         "p.tsv:3: ", "three amounts"},
        {"player ids out of order", player("5\tCHero2\t勇者\t剣士\t1\t20\t4 1 3 4 1 9 7 6\t40 10 40 30 15 80 70 70\t"
                                           "50 30 50 50 40 60 60\t1\t0\t0,0\t-\t-1\t-1\t説明\t職\n"),
         "p.tsv", "player ids"},
    };
    for (const Case& c : cases) {
        std::string err;
        // All four tables are written again for each case, so a broken table from the previous
        // case cannot cause this one's refusal.
        EXPECT_EQ(RunUnits(c.tables, err), 1) << c.what;
        EXPECT_NE(err.find(c.where), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        EXPECT_FALSE(fs::exists(m_dir + "/out/UnitClasses.cpp")) << c.what;
    }
}

TEST_F(GenUnits, UseTableGivesConsumablesTheirUse)
{
    // Two numbers share CDrink and differ in uses, 3 and 1, to show that a use belongs to the
    // class and not to the number.
    const std::string player = std::string(kHeader) + kSword + "150\tCDrink\t薬\t15\t20\t50\t0\t3\t1\t-\t薬です。\n" +
                               "151\tCDrink\t薬\t15\t20\t50\t0\t1\t1\t-\t薬です。\n";
    const std::string useHeader = "class\teffect\tamount\tnote\n";
    Write("u.tsv", useHeader + "CDrink\thp\t20\t2000\n");
    // Writes the three catalogues but not u.tsv, so the caller must write the use table first.
    // CSword also stands in the other table, which makes it a class of two factories for the
    // refusal below.
    auto run = [&](std::string& err) {
        Write("p.tsv", player);
        Write("e.tsv", kHeader);
        Write("o.tsv", std::string(kHeader) + "5\tCSword\t剣\t2\t5\t85\t0\t20\t1\tR\t剣です。\n");
        const std::string cmd = std::string(GENUNITS_PATH) + " items " + m_dir + "/out " + m_dir + "/p.tsv " +
                                m_dir + "/e.tsv " + m_dir + "/o.tsv " + m_dir + "/u.tsv 2>" + m_dir + "/err.txt";
        const int status = std::system(cmd.c_str());
        err = testfiles::ReadWholeFile(m_dir + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string err;
    ASSERT_EQ(run(err), 0) << err;
    const std::string header = testfiles::ReadWholeFile(m_dir + "/out/game/unit/ItemClasses.h");
    const std::string source = testfiles::ReadWholeFile(m_dir + "/out/ItemClasses.cpp");
    EXPECT_NE(header.find("class CDrink : public CBaseItem {\npublic:\n    CDrink();\n    void Use() override;"),
              std::string::npos);
    // A class without a row in the use table gets no Use override.
    EXPECT_NE(header.find("class CSword : public CBaseItem {\npublic:\n    CSword();\n};"), std::string::npos);
    EXPECT_NE(source.find("{USE_HP, 20, 2000},  // CDrink"), std::string::npos);
    // Both numbers return the same entry, because the use table has one row per class.
    EXPECT_NE(source.find("case 150:\n        return &kUses[0];\n    case 151:\n        return &kUses[0];"),
              std::string::npos);

    struct Case {
        const char* what;
        std::string row;
        const char* message;
    };
    // A use row must name a class that the player catalogue makes and no other catalogue does.
    // CPotion fails since nothing makes it, CSword since the other table makes it too, and both
    // give the same message.
    const Case cases[] = {
        {"unknown effect", "CDrink\theal\t20\t2000\n", "effect"},
        {"class no factory makes", "CPotion\thp\t20\t2000\n", "player catalogue alone"},
        {"class another factory makes too", "CSword\thp\t20\t2000\n", "player catalogue alone"},
        {"class twice", "CDrink\thp\t20\t2000\nCDrink\thp\t10\t2000\n", "listed twice"},
        {"amount not a number", "CDrink\thp\tlots\t2000\n", "amount"},
    };
    for (const Case& c : cases) {
        // The successful run above left ItemClasses.cpp behind. Without this removal the check
        // that a refusal writes nothing would find that old file.
        fs::remove_all(m_dir + "/out");
        Write("u.tsv", useHeader + c.row);
        EXPECT_EQ(run(err), 1) << c.what;
        EXPECT_NE(err.find("u.tsv:"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        EXPECT_FALSE(fs::exists(m_dir + "/out/ItemClasses.cpp")) << c.what;
    }
}
