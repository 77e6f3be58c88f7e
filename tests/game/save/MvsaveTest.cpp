// The save inspector, run as a program: encode and decode give a text back
// byte for byte, and the global save and the dates are shown named.
#include "game/save/SaveClock.h"
#include "game/save/SaveData.h"
#include "tests/game/save/SaveTestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using savetest::SaveTest;

// The status is the program's exit code, or -1 if the pipe could not be opened or the program did
// not exit normally.
struct ToolRun {
    int status;
    std::string out;
};

// The arguments go through the shell unquoted, so the paths in them must hold no spaces or shell
// characters. Error output is dropped and does not appear in `out`.
ToolRun Mvsave(const std::string& arguments)
{
    const std::string command = std::string(MV_MVSAVE) + " " + arguments + " 2>/dev/null";
    ToolRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    // Reads to the end before pclose, so the program is not cut off while still writing. Appending
    // by count keeps zero bytes in the output.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

using MvsaveTest = SaveTest;

TEST_F(MvsaveTest, EncodeThenDecodeGivesTheTextBack)
{
    std::string text = "3\n2\n12 -34\n\n  \r\n\x82\xA0\x82\xA2 comment\n";
    for (int b = 0; b < 256; ++b)
        if (b != 0x1A)
            text.push_back(static_cast<char>(b));
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // tool starts.
    std::ofstream(root_ + "/plain.txt", std::ios::binary) << text;
    const std::string out = root_ + "/out.dat";
    ASSERT_EQ(Mvsave("encode " + root_ + "/plain.txt " + out).status, 0);
    const ToolRun decoded = Mvsave("decode " + out);
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.out, text);

    // No digit, sign, space or newline is stored as itself, and every
    // stored 0x0A follows a 0x0D.
    std::ofstream(root_ + "/numbers.txt", std::ios::binary) << "0123456789 -10\n-2\n";
    ASSERT_EQ(Mvsave("encode " + root_ + "/numbers.txt " + out).status, 0);
    std::ifstream in(out, std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The loop below would pass without a single check on an empty file.
    ASSERT_FALSE(stored.empty());
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(std::string("0123456789- \n").find(stored[i]), std::string::npos) << i;
        if (stored[i] == '\n') {
            EXPECT_TRUE(i > 0 && stored[i - 1] == '\r') << i;
        }
    }

    std::ofstream(root_ + "/eot.txt", std::ios::binary) << "1\x1A\n";
    EXPECT_EQ(Mvsave("encode " + root_ + "/eot.txt " + root_ + "/eot.dat").status, 1);
    EXPECT_EQ(Mvsave("decode " + root_ + "/missing.dat").status, 1);
    // Status 2 marks a wrong call, here a missing argument and then an unknown command; status 1
    // marks a file that cannot be read or encoded.
    EXPECT_EQ(Mvsave("decode").status, 2);
    EXPECT_EQ(Mvsave("cook " + out).status, 2);
}

TEST_F(MvsaveTest, GlobalAndDatesAreShownNamed)
{
    g_SaveData.bgmVolume = 45;
    // With 12 slots to a page, 37 has to be shown as page 3, cursor 1.
    g_SaveData.slot = 37;
    g_SaveData.clearCount = 3;
    g_SaveData.keptValues[9] = -4;
    ASSERT_TRUE(g_SaveData.WriteGlobalFile(root_ + "/g.dat"));
    const ToolRun global = Mvsave("global " + root_ + "/g.dat");
    EXPECT_EQ(global.status, 0);
    for (const char* line : {"music volume (bgmVolume): 45\n", "last slot: 37 (page 3, cursor 1)\n",
                             "clear count (clearCount): 3\n", "kept value 9 (keptValues[9]): -4\n"})
        EXPECT_NE(global.out.find(line), std::string::npos) << line << global.out;
    EXPECT_EQ(Mvsave("global " + root_ + "/missing.dat").status, 1);

    const SaveCalendarDate date{2015, 3, 1};
    SetSaveDateForTests(&date);
    g_SaveData.slot = 7;
    // The menu mode decides which date is stamped: in suspend mode slot 7 gets its suspend date,
    // and its ordinary slot file must still read as never saved.
    g_SaveData.menuMode = SAVEMENU_SUSPEND;
    g_SaveData.WriteSaveDates();
    const ToolRun dates = Mvsave("dates " + Path("SaveDate.dat"));
    EXPECT_EQ(dates.status, 0);
    EXPECT_NE(dates.out.find("suspend file 7: 2015-03-01\n"), std::string::npos) << dates.out;
    EXPECT_NE(dates.out.find("slot file 7: never saved\n"), std::string::npos) << dates.out;
    // A file that exists but holds no dates must end in status 1, just like a missing one.
    std::ofstream(root_ + "/bad.dat") << "x";
    EXPECT_EQ(Mvsave("dates " + root_ + "/bad.dat").status, 1);
}

}  // namespace
