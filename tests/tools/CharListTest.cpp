// The fonts' character list: what the literal scanner takes from C++
// sources, and the list's order and contents.
#include "tools/mvsample/CharList.h"

#include <gtest/gtest.h>

#include <string>

using mvsample::CharacterListText;
using mvsample::ScanLiterals;
using mvsample::StringLiterals;

namespace {

TEST(CharList, TakesTheCharactersOfStringLiteralsOnly)
{
    struct Case {
        const char* source;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {u8"auto s = \"あい\";", {u8"あ", u8"い"}},
        {u8"// \"う\" in a comment\nint x;", {}},
        {u8"/* \"え\" */ int y;", {}},
        {u8"char c = 'お'; auto s = \"か\";", {u8"か"}},
        {u8"auto r = R\"x(き\")く)x\";", {u8"き", "\"", u8"く"}},
        {u8"auto r = u8R\"(け)\";", {u8"け"}},
        {u8"auto a = u8\"こ\", b = u\"さ\", c = L\"し\";", {u8"こ", u8"さ", u8"し"}},
        {u8"auto e = \"\\\"す\\\\\";", {u8"す"}},
        {u8"int n = 1'000; auto s = \"せ\";", {u8"せ"}},
        {"auto s = \"ASCII only\";", {}},
        {u8"auto s = \"そ", {u8"そ"}},
        {u8"auto s = \"た\"; // \"ち\"\n", {u8"た"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> found;
        ScanLiterals(c.source, &found);
        std::set<std::string> expected;
        for (const std::string& e : c.expected)
            if (e.size() > 1)  // only non-ASCII characters are collected
                expected.insert(e);
        EXPECT_EQ(found, expected) << c.source;
    }
}

TEST(CharList, HoldsTheStandardSetAndTheExtraInCodeOrder)
{
    // 鬱 is a level-2 kanji, ｱ a half-width kana: neither is in the standard
    // set. The emoji has no Shift-JIS code and is left out.
    const std::string text = CharacterListText({u8"鬱", u8"ｱ", "\xF0\x9F\x98\x80", u8"あ"});
    for (const char* c : {"A", "~", u8"あ", u8"ア", u8"亜", u8"腕", u8"♪", u8"☆", u8"…", u8"→", u8"％", u8"＋", u8"鬱", u8"ｱ"})
        EXPECT_NE(text.find(c), std::string::npos) << c;
    EXPECT_EQ(text.find("\xF0\x9F\x98\x80"), std::string::npos);
    EXPECT_EQ(text.find(u8"あ"), text.rfind(u8"あ")) << "each character once";
    EXPECT_EQ(text.find(u8"弌"), std::string::npos) << "level-2 kanji only when a text uses them";
    // Shift-JIS order: ASCII, then half-width kana (0xB1), then the rows.
    EXPECT_LT(text.find("~"), text.find(u8"ｱ"));
    EXPECT_LT(text.find(u8"ｱ"), text.find(u8"　"));
    EXPECT_LT(text.find(u8"亜"), text.find(u8"腕"));
    EXPECT_LT(text.find(u8"腕"), text.find(u8"鬱"));
    EXPECT_EQ(text.substr(0, 8), " !\"#$%&'");
    EXPECT_EQ(text.back(), '\n');
}

TEST(CharList, StringLiteralsAreTheContentsAsWritten)
{
    const std::string source = u8"auto a = \"img/a.png\"; // \"img/b.png\"\n"
                               u8"/* \"c\" */ char q = '\"'; auto r = R\"x(d\")e)x\", s = \"f\\\"g\";\n"
                               u8"auto t = u8\"あ\"; int n = 1'000;";
    const std::vector<std::string> expected = {"img/a.png", "d\")e", "f\\\"g", u8"あ"};
    EXPECT_EQ(StringLiterals(source), expected);
}

}  // namespace
