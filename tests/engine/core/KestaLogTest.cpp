/*
 * Writes a log page into a scratch folder through the static KestaLog calls and compares the
 * resulting file with the expected HTML. The file name must be set before Open, since without one
 * the log stays closed and the print calls do nothing. Open writes the page head, the print calls
 * append to the body, and Close adds the closing tags. The log and the Kesta settings are shared
 * by the tests, so the fixture resets both after each one.
 */
#include "engine/core/Kesta.h"
#include "engine/core/KestaLog.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

class KestaLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kestalogXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override
    {
        KestaLog::Reset();
        Kesta::ResetConfig();
        std::system(("rm -rf " + m_dir).c_str());
    }
    std::string m_dir;
};

int CountEntries(const std::string& dir)
{
    // The "." and ".." entries are skipped, so an empty folder counts as 0.
    int n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            ++n;
    closedir(d);
    return n;
}

}  // namespace

TEST_F(KestaLogTest, PageMatchesByteForByte)
{
    const std::string path = m_dir + "/log.html";
    Kesta::SetWindowTitle(u"Miraveth　ver1.20");
    KestaLog::SetFileName(path);
    KestaLog::Open();
    ASSERT_TRUE(KestaLog::IsOpen());
    KestaLog::PrintTitle("KestaInputクラスの初期化");
    KestaLog::PrintBlue("CTexture::Create");
    KestaLog::NewLine();
    KestaLog::Print("　　　Width [ %u ]", 1280u);
    KestaLog::NewLine();
    KestaLog::PrintGreen("Success!");
    KestaLog::PrintRed("Failed!");
    KestaLog::PrintBold("%d%%", 50);
    KestaLog::NewLine();

    // Every write is flushed at once: the file holds it before the close.
    EXPECT_NE(testfiles::ReadWholeFile(path).find("Success!"), std::string::npos);
    KestaLog::Close();
    EXPECT_FALSE(KestaLog::IsOpen());

    // The title is given as UTF-16 and lands in the page as Shift_JIS, its wide space becoming
    // 0x81 0x40. Text passed to the print calls is written byte for byte, so it is expected here
    // exactly as in the calls above. Only NewLine adds "<BR>", which is why the green, red and
    // bold parts share a line.
    const std::string expected =
        "<HTML>\n<HEAD>\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n"
        "<TITLE>Miraveth\x81\x40ver1.20</TITLE>\n<STYLE type=\"text/css\">\n<!--\nBODY{\n  font-size : 12px;\n"
        "  font-family : \"\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E\";\n}\n-->\n</STYLE>\n</HEAD>\n"
        "<BODY bgcolor=\"#ffffff\" text=\"#000000\" link=\"#444444\" vlink=\"#444444\" alink=\"#444444\">\n"
        "<TABLE width=\"100%\" bgcolor=\"#000000\">\n  <TBODY>\n    <TR>\n      <TD align=\"center\">\n"
        "        <B>\n          <FONT color=\"WHITE\">KestaInputクラスの初期化</FONT>\n        </B>\n"
        "      </TD>\n    </TR>\n  </TBODY>\n</TABLE>\n"
        "<B><FONT color=\"BLUE\">CTexture::Create</FONT></B><BR>\n"
        "　　　Width [ 1280 ]<BR>\n"
        "<B><FONT color=\"GREEN\">Success!</FONT></B>"
        "<B><FONT color=\"RED\">Failed!</FONT></B>"
        "<B>50%</B><BR>\n"
        "</BODY>\n</HTML>\n";
    EXPECT_EQ(testfiles::ReadWholeFile(path), expected);
}

TEST_F(KestaLogTest, NothingHappensWithoutAFileName)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Working inside the empty scratch folder means a file created under a relative name would
    // show up in the count below.
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    KestaLog::Open();
    KestaLog::PrintTitle("title");
    KestaLog::Print("plain %d", 1);
    KestaLog::PrintRed("red");
    KestaLog::NewLine();
    EXPECT_FALSE(KestaLog::IsOpen());
    KestaLog::Close();
    EXPECT_EQ(CountEntries(m_dir), 0);
    // The old working directory is restored before TearDown deletes the folder.
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(KestaLogTest, UnopenableFileLeavesTheLogClosed)
{
    // The parent folders do not exist, so the open fails; Print and Close must then be harmless.
    KestaLog::SetFileName(m_dir + "/missing/dir/log.html");
    KestaLog::Open();
    EXPECT_FALSE(KestaLog::IsOpen());
    KestaLog::Print("ignored");
    KestaLog::Close();
}
