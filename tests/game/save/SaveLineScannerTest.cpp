// The line scanner: the splitter, every member, the conversion's edges and
// 32-bit limits, the three messages and the partial results.
#include "game/save/SaveLineScanner.h"

#include "tests/game/save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// Copies the tokens into strings while the text is still alive, so the result can be compared with
// plain literals after the call.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> tokens;
    for (const SaveToken& token : SplitSaveLine(text.c_str()))
        tokens.push_back(token.to_string());
    return tokens;
}

// The message a call throws; null when it throws nothing.
const char* Thrown(const std::function<void()>& call)
{
    // Only a thrown C string is caught here. An exception of another type passes through and fails
    // the test that made the call.
    try {
        call();
    } catch (const char* message) {
        // The pointer itself is handed back, and the tests compare it by address. A message passes
        // only if it is the very constant the scanner declares, not another string with the same
        // words.
        return message;
    }
    return nullptr;
}

// A space ends a token, so "12  34" gives an empty one in the middle and two lone spaces give two
// empty ones, while nothing is added after a final space. Line ends are stripped from the last
// token only: "12\r 34\r" keeps the first \r. When the last token is also the first, they go from
// both of its ends.
TEST(SaveLineScannerTest, SplitKeepsEmptyTokensAndTrimsOnlyTheLastOne)
{
    const struct {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {"12 34", {"12", "34"}},
        {"12 34 ", {"12", "34"}},
        {"12  34", {"12", "", "34"}},
        {" 12", {"", "12"}},
        {" ", {""}},
        {"  ", {"", ""}},
        {"12\r", {"12"}},
        {"12\r\n", {"12"}},
        {"\r\n12\n\r", {"12"}},
        {"\r\n\r", {""}},
        {"12\r 34\r", {"12\r", "34"}},
        {"1\t2 3", {"1\t2", "3"}},
        {"1 2 3 4 5 6 7", {"1", "2", "3", "4", "5", "6", "7"}},
    };
    // PrintToString escapes control characters, so a failing "12\r\n" can be read in the log.
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text), c.tokens) << testing::PrintToString(c.text);
}

// One member of the scanner called on a line, its results as text.
struct Member {
    const char* name;
    // Returns the destinations as text. What the scanner throws passes straight through, to be
    // caught by Thrown.
    std::function<std::string(const char* line)> scan;
};

// A bool is promoted to int and shows as 0 or 1. A uint32_t takes the unsigned overload, so
// 4294967295 does not show as -1.
template <class T>
std::string Show(T value)
{
    return std::to_string(value);
}

// Destinations start at values that no row expects back, such as -9, where the result lists them
// one by one. One that the scanner failed to write then shows up in the text.
const Member kMembers[] = {
    {"int", [](const char* l) { int a = -9; ScanSaveLine(l, &a); return Show(a); }},
    {"bool", [](const char* l) { bool a = false; ScanSaveLine(l, &a); return Show(a); }},
    {"unsigned", [](const char* l) { uint32_t a = 9; ScanSaveLine(l, &a); return Show(a); }},
    {"int int", [](const char* l) { int a = -9, b = -9; ScanSaveLine(l, &a, &b); return Show(a) + " " + Show(b); }},
    {"bool int", [](const char* l) { bool a = false; int b = -9; ScanSaveLine(l, &a, &b); return Show(a) + " " + Show(b); }},
    {"int x3", [](const char* l) {
         int a = -9, b = -9, c = -9;
         ScanSaveLine(l, &a, &b, &c);
         return Show(a) + " " + Show(b) + " " + Show(c);
     }},
    {"bool int bool", [](const char* l) {
         bool a = false, c = false;
         int b = -9;
         ScanSaveLine(l, &a, &b, &c);
         return Show(a) + " " + Show(b) + " " + Show(c);
     }},
    {"int x4", [](const char* l) {
         // Only the sum is returned: "1 2 3 4" gives 10. Starting from zero, a destination that
         // was missed makes the sum too small.
         int v[4] = {};
         ScanSaveLine(l, &v[0], &v[1], &v[2], &v[3]);
         return Show(v[0] + v[1] + v[2] + v[3]);
     }},
    {"int x5", [](const char* l) {
         int v[5] = {};
         ScanSaveLine(l, &v[0], &v[1], &v[2], &v[3], &v[4]);
         return Show(v[0] + v[1] + v[2] + v[3] + v[4]);
     }},
    {"int x4 bool", [](const char* l) {
         int v[4] = {};
         // The bool is shown apart from the sum, so "1 2 3 4 0" gives "10 0" and the last
         // destination can be checked by itself.
         bool e = false;
         ScanSaveLine(l, &v[0], &v[1], &v[2], &v[3], &e);
         return Show(v[0] + v[1] + v[2] + v[3]) + " " + Show(e);
     }},
    {"int x6", [](const char* l) {
         int v[6] = {};
         ScanSaveLine(l, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
         return Show(v[0] + v[1] + v[2] + v[3] + v[4] + v[5]);
     }},
    {"int x12", [](const char* l) {
         // With this many destinations the values are listed in order, so two swapped ones are
         // noticed. Each is followed by a comma, the last one too, which is why the expected text
         // is Numbers(1, 12, ",") plus a comma.
         int v[12] = {};
         ScanSaveLine(l, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
         std::string out;
         for (int x : v)
             out += Show(x) + ",";
         return out;
     }},
    {"int x14", [](const char* l) {
         int v[14] = {};
         ScanSaveLine(l, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                      &v[13]);
         std::string out;
         for (int x : v)
             out += Show(x) + ",";
         return out;
     }},
};

const Member& Find(const std::string& name)
{
    for (const Member& m : kMembers)
        if (name == m.name)
            return m;
    // A mistyped name in a table is recorded as a failure, but the test goes on. The first entry
    // is returned so that the reference stays valid.
    ADD_FAILURE() << "no member " << name;
    return kMembers[0];
}

// Puts the separator between numbers and not after the last: 1 to 3 with a space gives "1 2 3".
std::string Numbers(int from, int to, const char* separator)
{
    std::string out;
    for (int i = from; i <= to; ++i)
        out += std::to_string(i) + (i < to ? separator : "");
    return out;
}

TEST(SaveLineScannerTest, MembersScanTheirLinesOrThrow)
{
    const char* const kCount = kSaveLineCountMismatch;
    const char* const kConvert = kSaveLineConvertFailed;
    // 98 zeros and a 7 make 99 characters, the longest token these rows see converted. With one
    // more 0 it has 100 and is refused, although its value of 70 would fit.
    const std::string digits99 = std::string(98, '0') + "7";
    // An empty token converts to 0. White space before a number is accepted, but after it "5\t"
    // fails. Signed values stop at the 32-bit limits. Unsigned ones accept a minus and wrap: "-1"
    // gives 4294967295 and "-4294967295" gives 1, while one step further is out of range and gives
    // the maximum. For a bool, 4294967296 still counts as true, although its low 32 bits are zero.
    const struct {
        std::string line;
        const char* member;
        std::string result;    // when nothing is thrown
        const char* message;  // the message thrown, or null
    } cases[] = {
        {"12 34", "int int", "12 34", nullptr},
        {"12 34 ", "int int", "12 34", nullptr},
        {"12  34", "int int", "", kCount},
        {"12  34", "int x3", "12 0 34", nullptr},
        {" 12", "int", "", kCount},
        {" 12", "int int", "0 12", nullptr},
        {"12\r", "int", "12", nullptr},
        {"12\r 34", "int int", "", kConvert},
        {"\r\n\r", "int", "0", nullptr},
        {"+7", "int", "7", nullptr},
        {"007", "int", "7", nullptr},
        {"-5", "int", "-5", nullptr},
        {"\t5", "int", "5", nullptr},
        {"\v\f-3", "int", "-3", nullptr},
        {"5\t", "int", "", kConvert},
        {"0x10", "int", "", kConvert},
        {"1e3", "int", "", kConvert},
        {"-", "int", "", kConvert},
        {"+", "int", "", kConvert},
        {"--1", "int", "", kConvert},
        {"5a", "int", "", kConvert},
        {"2147483647", "int", "2147483647", nullptr},
        {"2147483648", "int", "2147483647", nullptr},
        {"-2147483648", "int", "-2147483648", nullptr},
        {"-2147483649", "int", "-2147483648", nullptr},
        {"99999999999999999999999", "int", "2147483647", nullptr},
        {"4294967295", "unsigned", "4294967295", nullptr},
        {"4294967296", "unsigned", "4294967295", nullptr},
        {"-1", "unsigned", "4294967295", nullptr},
        {"-4294967295", "unsigned", "1", nullptr},
        {"-4294967296", "unsigned", "4294967295", nullptr},
        {"-0", "unsigned", "0", nullptr},
        {"99999999999999999999999", "unsigned", "4294967295", nullptr},
        {"-99999999999999999999999", "unsigned", "4294967295", nullptr},
        {"0", "bool", "0", nullptr},
        {"7", "bool", "1", nullptr},
        {"-1", "bool", "1", nullptr},
        {"4294967296", "bool", "1", nullptr},
        {"1 -3", "bool int", "1 -3", nullptr},
        {"1 5 0", "bool int bool", "1 5 0", nullptr},
        {"1 2 3 4", "int x4", "10", nullptr},
        {"1 2 3 4 5", "int x5", "15", nullptr},
        {"1 2 3 4 0", "int x4 bool", "10 0", nullptr},
        {"1 2 3 4 5 6", "int x6", "21", nullptr},
        {"1 2 3 4 5 6 7", "int x6", "", kCount},
        {Numbers(1, 12, " "), "int x12", Numbers(1, 12, ",") + ",", nullptr},
        {Numbers(1, 13, " "), "int x12", "", kCount},
        {Numbers(1, 14, " "), "int x14", Numbers(1, 14, ",") + ",", nullptr},
        {digits99, "int", "7", nullptr},
        {digits99 + "0", "int", "", kConvert},
        {std::string(5000, '1'), "int", "", kConvert},
    };
    for (const auto& c : cases) {
        // Stays empty when the scan throws, because the assignment inside the lambda is then never
        // reached.
        std::string result;
        const char* message = Thrown([&] { result = Find(c.member).scan(c.line.c_str()); });
        EXPECT_EQ(message, c.message) << c.member << " " << testing::PrintToString(c.line);
        if (!c.message) {
            EXPECT_EQ(result, c.result) << c.member << " " << testing::PrintToString(c.line);
        }
    }
}

TEST(SaveLineScannerTest, AnEmptyLineFailsEveryMember)
{
    // An empty line splits into no tokens and each member wants at least one, so the count check
    // stops them all.
    for (const Member& m : kMembers)
        EXPECT_EQ(Thrown([&] { m.scan(""); }), kSaveLineCountMismatch) << m.name;
}

TEST(SaveLineScannerTest, DestinationsBeforeAFailureKeepTheirValuesAndLaterOnesAreUntouched)
{
    int a = -1, b = -1, c = -1;
    // The second token fails, yet its int has already received what was read before the bad
    // character, here nothing and so 0. The third destination is never reached.
    EXPECT_EQ(Thrown([&] { ScanSaveLine("1 x 3", &a, &b, &c); }), kSaveLineConvertFailed);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, -1);
    // The same rule with digits in front: "5a" leaves 5. The scan stops there, so b keeps the 0 of
    // the call before.
    EXPECT_EQ(Thrown([&] { ScanSaveLine("5a 6", &a, &b); }), kSaveLineConvertFailed);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0);
    uint32_t u = 1;
    EXPECT_EQ(Thrown([&] { ScanSaveLine("-1z", &u); }), kSaveLineConvertFailed);
    EXPECT_EQ(u, 4294967295u);
    bool flag = true;
    int n = 3;
    // The flag is both the first and the last destination. "0" clears it, and the failing "2x"
    // must not set it again: unlike an int, a bool is written only when its whole token converts.
    EXPECT_EQ(Thrown([&] { ScanSaveLine("0 4 2x", &flag, &n, &flag); }), kSaveLineConvertFailed);
    EXPECT_FALSE(flag);
    EXPECT_EQ(n, 4);
    flag = true;
    EXPECT_EQ(Thrown([&] { ScanSaveLine("0x", &flag); }), kSaveLineConvertFailed);
    EXPECT_TRUE(flag);
    // A token too long for the conversion buffer changes nothing.
    a = 42;
    EXPECT_EQ(Thrown([&] { ScanSaveLine(std::string(100, '1').c_str(), &a); }), kSaveLineConvertFailed);
    EXPECT_EQ(a, 42);
}

TEST(SaveLineScannerTest, DestinationsAndTokensDifferingInNumberIsAnError)
{
    const std::vector<SaveToken> two = SplitSaveLine("1 2");
    int a = 0, b = 0, c = 0;
    // The tokens are converted before the numbers are compared, so a already holds 1 when the
    // error comes. With three destinations a and b are both filled first.
    EXPECT_EQ(Thrown([&] { ConvertSaveTokens(two, 0, &a); }), kSaveLineDestinationMismatch);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(Thrown([&] { ConvertSaveTokens(two, 0, &a, &b, &c); }), kSaveLineDestinationMismatch);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(Thrown([&] { ConvertSaveTokens(two, 0, &a, &b); }), nullptr);
}

// The seeds of fuzz_save_line: lines each member above reads, written by
// MV_UPDATE_SEEDS=1 and otherwise checked against the committed files.
TEST(SaveLineScannerTest, SeedsForTheLineFuzzer)
{
    const struct {
        const char* name;
        std::string line;
        const char* member;
    } seeds[] = {
        {"pair", "12 34", "int int"},
        {"date", "2015 3 1", "int x3"},
        {"fourteen", Numbers(1, 14, " "), "int x14"},
        {"signs", "-2147483649 +7 007", "int x3"},
        {"line_ends", "12\r 34\r\n", "int int"},
    };
    for (const auto& seed : seeds) {
        savetest::CheckSeed("fuzz_save_line", seed.name, seed.line);
        const char* message = Thrown([&] { Find(seed.member).scan(seed.line.c_str()); });
        // The line_ends seed is meant to fail, because its first token keeps the \r after 12. The
        // other seeds must scan without a message.
        EXPECT_EQ(message, std::string(seed.name) == "line_ends" ? kSaveLineConvertFailed : nullptr) << seed.name;
    }
}

}  // namespace
