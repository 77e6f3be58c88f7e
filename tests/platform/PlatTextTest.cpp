#include "platform/PlatText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string ReadAll(std::FILE* f)
{
    std::rewind(f);
    std::string s;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

}  // namespace

TEST(PlatText, LiteralsAreShiftJisAtRunTime)
{
    // The trail byte of this character is a backslash: the classic trap.
    EXPECT_EQ(std::string("ソ"), std::string("\x83\x5C"));
    EXPECT_EQ(std::string("　"), std::string("\x81\x40"));
}

TEST(PlatText, Cp932RoundTripsThroughUtf8)
{
    const std::string sjis = "【loadSprite】ソ表示テスト　ＡＢＣ";
    const std::string utf8 = plat::Cp932ToUtf8(sjis);
    EXPECT_EQ(utf8, std::string(u8"【loadSprite】ソ表示テスト　ＡＢＣ"));
    EXPECT_EQ(plat::Utf8ToCp932(utf8), sjis);
}

TEST(PlatText, DamagedBytesBecomeReplacementCharacters)
{
    // A lone lead byte at the end, and a byte that starts no CP932 character.
    EXPECT_EQ(plat::Cp932ToUtf8("A\x83"), std::string("A\xEF\xBF\xBD"));
    EXPECT_EQ(plat::Cp932ToUtf8("\xA0" "B"), std::string("\xEF\xBF\xBD" "B"));
    // A character CP932 cannot hold becomes one '?', the rest survives.
    EXPECT_EQ(plat::Utf8ToCp932(std::string(u8"a\U0001F600b")), std::string("a?b"));
}

TEST(PlatText, Utf16Conversions)
{
    const std::u16string title = u"Miraveth　ver1.20";
    EXPECT_EQ(plat::Utf16ToCp932(title), std::string("Miraveth\x81\x40ver1.20"));
    EXPECT_EQ(plat::Utf16ToUtf8(title), std::string(u8"Miraveth　ver1.20"));
    EXPECT_EQ(plat::Utf8ToUtf16(plat::Utf16ToUtf8(title)), title);
}

TEST(PlatText, ConsoleLinesArriveAsUtf8)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    plat::ConsolePrintTo(f, "【loadSprite】 filename: %s\n\n", "画像/タイトル.png");
    EXPECT_EQ(ReadAll(f), std::string(u8"【loadSprite】 filename: 画像/タイトル.png\n\n"));
    std::fclose(f);
}

TEST(PlatText, FormatHandlesLongOutput)
{
    const std::string big(1000, 'x');
    EXPECT_EQ(plat::FormatText("%s-%d", big.c_str(), 7), big + "-7");
}
