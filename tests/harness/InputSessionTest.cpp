// The session text: what each line means, the lines refused with their
// reason, and the text written back; the seeds of the session fuzz target.
#include "tests/harness/InputSession.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using harness::InputSession;
using harness::SessionAction;
using harness::SessionEvent;

// A failed read is recorded with the parser's own message but does not stop the test, and the
// session is returned anyway. Callers that index into it must check the sizes with ASSERT first.
InputSession Parse(const std::string& text)
{
    InputSession session;
    std::string error;
    EXPECT_TRUE(harness::ParseSession(text, &session, &error)) << error;
    return session;
}

// The mirror of Parse: a text that is accepted fails here and is printed. Otherwise the parser's
// message comes back whole, for an exact comparison.
std::string ErrorOf(const std::string& text)
{
    InputSession session;
    std::string error;
    EXPECT_FALSE(harness::ParseSession(text, &session, &error)) << text;
    return error;
}

// Nineteen lines, of which the last names the earliest frame, so the ordering by frame is put to
// work. Button 127 is the last one of pad 1, and 65535 is the top of pad 0's range. The same text
// is written out as a fuzz seed, so a changed line also changes the indices and counts checked
// below.
const char* const kExample =
    "# every kind of line\n"
    "pad axes 2 buttons 8 hats 1 range 0 65535 name USB pad\n"
    "  pad   axes 8 buttons 128 hats 4 range -10 10\n"
    "\n"
    "12 key down Z\n"
    "15 key up z\n"
    "15 key down 0x54\n"
    "15 key down 1\n"
    "20 pad 0 axis 0 65535\n"
    "20 pad 1 button 127 down\n"
    "20 pad 0 hat 0 9000\n"
    "21 pad 0 hat 0 centre\n"
    "30 pad 0 unplug\n"
    "40 mouse 100 -200 left middle\n"
    "40 dblclick right\n"
    "40 wheel -120\n"
    "90 check key Z up\n"
    "90 screenshot end-1.png\n"
    "3 key down SPACE\n";

TEST(InputSession, EveryKindOfLineIsRead)
{
    const InputSession s = Parse(kExample);
    ASSERT_EQ(s.pads.size(), 2u);
    EXPECT_EQ(s.pads[0].name, "USB pad");
    EXPECT_EQ(s.pads[0].axes, 2);
    EXPECT_EQ(s.pads[1].buttons, 128);
    EXPECT_EQ(s.pads[1].range.min, -10);
    EXPECT_EQ(s.pads[1].name, "Virtual pad") << "the default name";
    // Nineteen lines less one comment, one blank line and two pads leave 15 events. This has to be
    // an ASSERT, because indices up to 14 are read below.
    ASSERT_EQ(s.events.size(), 15u);
    EXPECT_EQ(s.LastFrame(), 90u);

    const SessionEvent& first = s.events[0];  // ordered by frame
    EXPECT_EQ(first.frame, 3u);
    EXPECT_EQ(first.code, 0x39);
    // The line number is the place in the text, with comments and blank lines counted, and sorting
    // does not change it.
    EXPECT_EQ(first.line, 19);
    // Events 2, 3 and 4 all belong to frame 15 and stand in the order they were written, which the
    // sort by frame must preserve.
    EXPECT_EQ(s.events[2].code, 0x2C) << "names in any case";
    EXPECT_FALSE(s.events[2].down);
    EXPECT_EQ(s.events[3].code, 0x54) << "a code without a name";
    // The name is tried ahead of the number: read as a number, the text would have given code 1.
    EXPECT_EQ(s.events[4].code, 0x02) << "\"1\" is the digit key";
    EXPECT_EQ(s.events[7].action, SessionAction::PadHat);
    EXPECT_EQ(s.events[7].value, 9000);
    // A centred hat shares the value field with the angles, so it is told apart by this one
    // special value. The cast gives both sides of the comparison the same type.
    EXPECT_EQ(s.events[8].value, int64_t{plat::kHatCentred});
    EXPECT_EQ(s.events[9].action, SessionAction::PadConnect);
    EXPECT_FALSE(s.events[9].down);
    EXPECT_EQ(s.events[10].value2, -200);
    EXPECT_EQ(s.events[10].bits, plat::MOUSE_LEFT | plat::MOUSE_MIDDLE);
    EXPECT_EQ(s.events[11].bits, plat::MOUSE_RIGHT);
    EXPECT_EQ(s.events[12].value, -120);
    // The word "check" itself is dropped and the rest is kept as plain words, with "Z" as written
    // and not turned into a key code.
    EXPECT_EQ(s.events[13].words, (std::vector<std::string>{"key", "Z", "up"}));
    EXPECT_EQ(s.events[14].words, std::vector<std::string>{"end-1.png"});
}

TEST(InputSession, TheWrittenTextReadsBackAsTheSameSession)
{
    // The written text is not kExample again: events come out in frame order, and a pad without a
    // name gets its default name spelled out.
    const std::string text = harness::FormatSession(Parse(kExample));
    EXPECT_NE(text.find("15 key down 0x54\n"), std::string::npos);
    EXPECT_NE(text.find("pad axes 8 buttons 128 hats 4 range -10 10 name Virtual pad\n"), std::string::npos);
    EXPECT_NE(text.find("40 mouse 100 -200 left middle\n"), std::string::npos);
    // The structs have no equality operator, so the session is read back and written a second
    // time, and the two texts are compared.
    EXPECT_EQ(harness::FormatSession(Parse(text)), text);
}

TEST(InputSession, LinesThatMeanNothingAreRefusedWithTheirLineAndReason)
{
    // Messages are compared whole, so a reworded one must be changed here too. Several rows sit
    // just past a limit: frame 100000001, axis 2 of a pad with axes 0 and 1, hat angle 36000 (a
    // full turn, the same as 0), and 2147483648, one more than a signed 32-bit number holds.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"x key down Z", "line 1: a line starts with a frame number (0 to 100000000) or \"pad\""},
        {"-1 key down Z", "line 1: a line starts with a frame number (0 to 100000000) or \"pad\""},
        {"100000001 key down Z", "line 1: a line starts with a frame number (0 to 100000000) or \"pad\""},
        {"\n\n5", "line 3: a frame number without an event"},
        {"5 jump", "line 1: no such event: jump"},
        {"5 key down unknown", "line 1: no such key: unknown"},
        {"5 key down 0x100", "line 1: no such key: 0x100"},
        {"5 key down 0x00", "line 1: no such key: 0x00"},
        {"5 key press Z", "line 1: key events: key down|up KEY"},
        {"5 pad 0 button 1 down", "line 1: pad 0 is not declared"},
        {"pad axes 2\n5 pad 0 axis 2 7", "line 2: pad 0 has no such axis, button or hat"},
        {"pad hats 0\n5 pad 0 hat 0 0", "line 2: pad 0 has no such axis, button or hat"},
        {"pad\n5 pad 0 hat 0 36000",
         "line 2: pad events: axis A VALUE, button B down|up, hat H HUNDREDTHS|centre, plug, unplug"},
        {"pad\n5 pad 0 axis 0 2147483648",
         "line 2: pad events: axis A VALUE, button B down|up, hat H HUNDREDTHS|centre, plug, unplug"},
        {"pad\n5 pad 0 plug now", "line 2: too many words"},
        {"pad axes 9", "line 1: a pad is declared with axes, buttons, hats, range and name; not understood: axes"},
        {"pad buttons", "line 1: \"buttons\" needs a value"},
        {"pad name", "line 1: a pad's name is missing"},
        {"5 mouse 1", "line 1: mouse events: mouse X Y [left] [right] [middle]"},
        {"5 mouse 1 2 thumb", "line 1: no such mouse button: thumb"},
        {"5 dblclick", "line 1: double clicks: dblclick left|right|middle"},
        {"5 wheel 40000", "line 1: wheel turns: wheel DELTA (-32768 to 32767)"},
        {"5 check", "line 1: a check names what it checks"},
        {"0 check key Z up", "line 1: frame 0 comes before the game runs: nothing to check or show"},
        {"5 screenshot ../out.png", "line 1: screenshots: screenshot NAME.png (letters, digits, '.', '-', '_')"},
        {"5 screenshot /tmp/out.png", "line 1: screenshots: screenshot NAME.png (letters, digits, '.', '-', '_')"},
        {"5 screenshot .png", "line 1: screenshots: screenshot NAME.png (letters, digits, '.', '-', '_')"},
        {"5 screenshot a.txt", "line 1: screenshots: screenshot NAME.png (letters, digits, '.', '-', '_')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;

    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += "pad\n";
    EXPECT_EQ(ErrorOf(seventeen), "line 17: a session has at most 16 pads");
}

TEST(InputSession, KeysAreNamedOrNumbered)
{
    // Code 0 doubles as the answer for "no such key", so "0" must give the digit key's 0x0B. The
    // last code accepted is 255. The whole text has to match: "UPP" is not taken for "UP", and
    // neither a sign nor a bare "0x" passes.
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"UP", 0xC8}, {"up", 0xC8}, {"Return", 0x1C}, {"0x2C", 0x2C}, {"44", 44}, {"0", 0x0B}, {"255", 255},
        {"unknown", 0}, {"256", 0}, {"-1", 0}, {"", 0}, {"0x", 0}, {"+5", 0}, {"UPP", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(harness::KeyCodeFromText(c.text), c.code) << c.text;
}

// The seeds of fuzz_input_session are written here with MV_UPDATE_SEEDS=1;
// every committed seed must read.
TEST(InputSession, EverySeedReads)
{
    const std::filesystem::path folder = std::filesystem::path(MV_SEED_DIR) / "fuzz_input_session";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(folder);
        // Binary mode keeps the line ends as they are on every platform. The stream is a temporary
        // that closes at the end of the statement, so the loop below reads a complete file.
        std::ofstream(folder / "every_line.txt", std::ios::binary) << kExample;
        std::ofstream(folder / "panel.txt", std::ios::binary)
            << testfiles::ReadWholeFile(std::string(MV_SESSION_DIR) + "/panel.txt");
    }
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        Parse(testfiles::ReadWholeFile(entry.path().string()));
        ++count;
    }
    // The exact count also keeps an empty folder from passing with nothing read. Adding or
    // removing a seed means changing this number.
    EXPECT_EQ(count, 2u);
}

}  // namespace
