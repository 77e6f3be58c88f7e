// The sessions kept in tests/sessions replayed on the sample data with their
// checks, and the replay of session files that are damaged or cut short:
// each stops with a message naming its line, and nothing runs or crashes.
#include "tests/harness/SampleGame.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/scenario/LastScreenOnFailure.h"
#include "tests/scenario/SessionFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Under the sanitizer a boot alone takes some 20 s: that build runs the
// ending scenario and the reading of session files, not the replays.
#ifdef MV_SCENARIO_SHORT
constexpr bool kSanitizerRun = true;
#else
// A constant rather than conditional code, so the replay tests are still compiled in the build
// that skips them.
constexpr bool kSanitizerRun = false;
#endif
// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body,
// before any work. The caller's semicolon ends the statement.
#define SKIP_REPLAY_UNDER_SANITIZER() \
    if (kSanitizerRun)               \
    GTEST_SKIP() << "replays run in the normal build; the sanitizer build runs the ending"

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The parameter is a file name inside MV_SESSION_DIR.
class SessionReplay : public ::testing::TestWithParam<const char*> {};

TEST_P(SessionReplay, RunsToItsLastFrameWithEveryCheckHolding)
{
    SKIP_REPLAY_UNDER_SANITIZER();
    // Stops the test here when the data is absent, instead of letting the replay fail for a less
    // obvious reason.
    ASSERT_TRUE(harness::SampleDataExists());
    const std::string path = std::string(MV_SESSION_DIR) + "/" + GetParam();
    const harness::ReplayResult result = scenario::ReplaySessionFile(path);
    // A replay can complete and still have failed checks, so both are tested; the failures are
    // printed one to a line.
    EXPECT_TRUE(result.completed) << "stopped in frame " << result.frames;
    EXPECT_TRUE(result.failures.empty()) << Joined(result.failures);
    for (const std::string& shot : result.screenshots) {
        EXPECT_TRUE(std::filesystem::is_regular_file(shot)) << shot;
        // Removed even when the expectation above fails, as EXPECT does not leave the loop. A
        // later run then cannot pass on an old picture.
        std::filesystem::remove(shot);
    }
}

// A session file is replayed only when it is listed here; putting it in the folder is not enough.
INSTANTIATE_TEST_SUITE_P(Sessions, SessionReplay,
                         ::testing::Values("options_music_volume.txt", "new_game_first_talk.txt"));

struct BrokenSession {
    const char* what;
    const char* text;
    const char* message;  // what the error starts with
};

// Each is a good session damaged in one way; the error names the line.
constexpr BrokenSession kBroken[] = {
    {"cut inside its last line", "60 key down Z\n62 key u", "line 2: the file ends in the middle"},
    {"cut before its closing line", "60 key down Z\n62 key up Z\n\n", "line 2: the session ends here"},
    {"an event after the closing line", "60 key down Z\n# end of session\n62 key up Z\n",
     "line 3: the session ends here"},
    {"empty", "", "line 1: the session ends here"},
    {"a word the format does not know", "60 key down Z\n61 key sideways Z\n# end of session\n", "line 2: "},
    {"a key that does not exist", "60 key down NOSUCHKEY\n# end of session\n", "line 1: no such key"},
    {"bytes that are no text", "\x01\xff\xfe 9\n# end of session\n", "line 1: "},
    {"a frame beyond the last", "100000001 key down Z\n# end of session\n", "line 1: "},
    {"a pad never declared", "5 pad 3 button 1 down\n# end of session\n", "line 1: pad 3 is not declared"},
};

// The test framework builds a new fixture for each test, so no test sees another's folder or
// session file.
class SessionFile : public ::testing::Test {
protected:
    // Uses the same name on each call and so replaces the earlier file. The stem "session" also
    // decides the names of kept screens, such as session_line3.
    std::string Write(const std::string& text)
    {
        const std::string path = folder_.Path() + "/session.txt";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned. Binary mode keeps the damaged bytes and line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    testfiles::TempFolder folder_;
};

TEST_F(SessionFile, ADamagedOrShortFileStopsTheReplayBeforeItStartsNamingTheLine)
{
    for (const BrokenSession& c : kBroken) {
        SCOPED_TRACE(c.what);
        const std::string path = Write(c.text);
        const harness::ReplayResult result = scenario::ReplaySessionFile(path);
        EXPECT_FALSE(result.completed);
        EXPECT_EQ(result.frames, 0u) << "the game was started";
        // An assertion that stops the test, because the next line reads the first failure.
        ASSERT_EQ(result.failures.size(), 1u);
        // rfind from position 0 can match only at the start, so this tests a prefix: the path and
        // line must be exact while the rest of the message may vary.
        EXPECT_EQ(result.failures[0].rfind(path + ": " + c.message, 0), 0u) << result.failures[0];
        EXPECT_FALSE(result.Passed());
    }
}

TEST_F(SessionFile, AFolderOrAMissingFileIsNotASession)
{
    harness::InputSession session;
    std::string error;
    // The folder exists, so this covers the case where opening alone would not tell it from a
    // file.
    EXPECT_FALSE(scenario::ReadSessionFile(folder_.Path(), &session, &error));
    EXPECT_EQ(error, folder_.Path() + ": cannot be read");
    EXPECT_FALSE(scenario::ReadSessionFile(folder_.Path() + "/missing.txt", &session, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST_F(SessionFile, AWholeFileReadsWithCarriageReturnsAndTrailingBlankLines)
{
    harness::InputSession session;
    std::string error;
    ASSERT_TRUE(scenario::ReadSessionText("60 key down Z\r\n62 key up Z\r\n# end of session\r\n\n  \n", &session,
                                          &error))
        << error;
    // The closing line adds no event: only the key going down and up are counted.
    ASSERT_EQ(session.events.size(), 2u);
    EXPECT_EQ(session.LastFrame(), 62u);
}

// Two of the four checks fail, yet the replay goes on to frame 32: a failed check is recorded and
// does not stop it.
TEST_F(SessionFile, ACheckThatDoesNotHoldFailsTheReplayNamingItsLineAndKeepsTheScreen)
{
    SKIP_REPLAY_UNDER_SANITIZER();
    ASSERT_TRUE(harness::SampleDataExists());
    const std::string path = Write("# a session expecting a battle at the title\n"
                                   "30 check scene title\n"
                                   "31 check scene battle\n"
                                   "31 check no-such-thing 3\n"
                                   "32 check volume music 60\n"
                                   "# end of session\n");
    // A screen left by an earlier run would satisfy the file test below without this run having
    // kept one.
    std::filesystem::remove(scenario::LastScreenPath("session_line3"));
    const harness::ReplayResult result = scenario::ReplaySessionFile(path);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.frames, 32u);
    EXPECT_EQ(result.failures,
              (std::vector<std::string>{"line 3 (31 check scene battle): found title",
                                        "line 4 (31 check no-such-thing 3): no such check"}));
    EXPECT_TRUE(std::filesystem::is_regular_file(scenario::LastScreenPath("session_line3")));
    for (const char* kept : {"session_line3", "session_line4"})
        std::filesystem::remove(scenario::LastScreenPath(kept));
}

// The developer's tool (mvsession) plays the game on the generated data, as
// the scenarios do: its title is drawn, not the white of a game without its
// archive.
TEST_F(SessionFile, TheSessionToolPlaysOnTheGeneratedData)
{
    SKIP_REPLAY_UNDER_SANITIZER();
    ASSERT_TRUE(harness::SampleDataExists());
    const std::string path = Write("# the title at rest\n80 screenshot title.png\n# end of session\n");
    const std::string command = std::string(MV_MVSESSION) + " play " + path + " --screenshots " + folder_.Path() +
                                " >/dev/null 2>&1";
    // The tool's output is discarded, so the command is printed on failure to let it be run by
    // hand.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const gfxtest::Image title = gfxtest::ReadPng(folder_.Path() + "/title.png");
    ASSERT_EQ(title.width, 1280u);
    // A set keeps each pixel value once: a picture of one flat colour gives 1, well below the
    // bound.
    const std::set<uint32_t> colours(title.argb.begin(), title.argb.end());
    EXPECT_GT(colours.size(), 16u) << "the title is not drawn";
}

}  // namespace
