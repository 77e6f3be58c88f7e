#include "engine/file/KestaSjis.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(KestaSjis, LeadBytes)
{
    for (int b = 0; b < 256; ++b) {
        const bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFE);
        EXPECT_EQ(Kesta::IsSjisLeadByte(static_cast<uint8_t>(b)), expected) << b;
    }
}

TEST(KestaSjis, CharCodes)
{
    EXPECT_EQ(Kesta::GetSjisCharCode("A"), 0x41);
    EXPECT_EQ(Kesta::GetSjisCharCode("\x82\xA0x"), 0x82A0);  // あ
    EXPECT_EQ(Kesta::GetSjisCharCode("\xB1"), 0xB1);          // half-width katakana: one byte
    EXPECT_EQ(Kesta::GetSjisCharCode(""), 0);

    uint16_t code = 0;
    EXPECT_EQ(Kesta::ReadSjisChar("\x95\x5C", &code), 2);  // 表, trail byte "\"
    EXPECT_EQ(code, 0x955C);
    EXPECT_EQ(Kesta::ReadSjisChar("z", &code), 1);
    EXPECT_EQ(code, 'z');
    // A lead byte before the terminator is one byte: nothing past it is read.
    EXPECT_EQ(Kesta::ReadSjisChar("\x88", &code), 1);
    EXPECT_EQ(code, 0x88);
    EXPECT_EQ(Kesta::GetSjisCharCode("\x88"), 0x88);
}

TEST(KestaSjis, ReplaceLeavesTrailBytesAlone)
{
    char out[32];
    Kesta::ReplaceCharSjis(out, "a\\b\x95\x5C" "c\\", '/', '\\');
    EXPECT_STREQ(out, "a/b\x95\x5C" "c/");
    Kesta::ReplaceCharSjis(out, "", '/', '\\');
    EXPECT_STREQ(out, "");
    Kesta::ReplaceCharSjis(out, "x\x95", '/', '\\');  // a dangling lead byte
    EXPECT_STREQ(out, "x\x95");
}

TEST(KestaSjis, EqualsIgnoreCaseFoldsSingleByteLettersOnly)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"data\\Title.PNG", "DATA\\title.png", true},
        {"", "", true},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"\x83\x41.png", "\x83\x41.PNG", true},   // ア.png in either case
        {"\x83\x41.png", "\x83\x61.png", false},  // ア and ヂ differ only in a trail byte's case
        {"\x88", "\x88", true},                   // a dangling lead byte
        {"[z]", "[Z]", true},
        {"@", "`", false},                        // neighbours of the letters are not folded
        {"[", "{", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Kesta::EqualsIgnoreCaseSjis(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(Kesta::EqualsIgnoreCaseSjis(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}
