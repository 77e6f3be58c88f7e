// The 3D font sprite's own parts: the longest line of a text, and a font
// file that cannot be read. Text drawn through a built font is the harness's
// golden frame (tests/harness/Font3DSceneTest.cpp).
#include "engine/gfx3d/CFontSprite3D.h"
#include "engine/gfx3d/KestaFontSprite3D.h"

#include "tests/engine/gfx3d/Draw3DTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

using FontSprite3DTest = Draw3DTest;

TEST_F(FontSprite3DTest, LongestLineCountsBytesAndTabsAsFour)
{
    CFontSprite3D* font = new CFontSprite3D(nullptr);
    struct Case {
        const char* text;
        int32_t length;
    } const cases[] = {
        {nullptr, 0}, {"", 0}, {"abc", 3}, {"ab\ncdef\r\ngh", 4}, {"\t", 4}, {"a\tb", 6}, {"かな\nx", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font->GetMaxLineLength(c.text), c.length) << (c.text ? c.text : "null");
    font->Release();
}

TEST_F(FontSprite3DTest, AFontThatCannotBeReadFailsAndLeavesNothing)
{
    ASSERT_TRUE(KestaFontSprite3D::Initialize());
    UseLogFile();
    CFontSprite3DMgr* fonts = KestaFontSprite3D::GetManager();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->CreateFromFile("missing.zot", ".tga", 64, FORMAT_TEXTURE), nullptr);
    EXPECT_EQ(fonts->GetCount(), 0u);
    const std::string log = LogText();
    const size_t title = log.find("CFontSprite3D::Create");
    ASSERT_NE(title, std::string::npos);
    EXPECT_NE(log.find("Failed!", title), std::string::npos);
    // Drawing with a font that has no sheets draws nothing and does not fail.
    CFontSprite3D* empty = new CFontSprite3D(nullptr);
    CStyle style;
    empty->Begin(2);
    empty->DrawString(style, "abc", 10.0f, 0xFFFFFFFF);
    empty->DrawStringP(style, nullptr, 10.0f, 0xFFFFFFFF);
    empty->End();
    empty->Rendering();
    EXPECT_EQ(empty->GetSpacing(), 2);
    empty->Release();
    KestaFontSprite3D::Finalize();
    EXPECT_EQ(KestaFontSprite3D::GetManager(), nullptr);
}

}  // namespace
