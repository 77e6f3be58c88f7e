/*
 * Starts and stops the engine modules the font tests run on, and builds the small data they read.
 * SmallZotFont describes a font in memory, ZotBytes turns it into file bytes, and the caller
 * writes these beside the images from WriteSheetImage. The modules start on top of the texture
 * fixture and stop in reverse order.
 */
#include "tests/engine/gfx/FontTestSupport.h"

#include "engine/file/KestaSjis.h"
#include "engine/gfx/CTextureMgr.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaSprite.h"
#include "platform/GfxTgaWriter.h"

namespace enginetest {

uint16_t Code(const char* sjis)
{
    const auto* b = reinterpret_cast<const uint8_t*>(sjis);
    // A lead byte takes the next byte with it unless the string ends there: あ gives 0x82A0, "A"
    // gives 0x41 and an empty string 0.
    return b[0] && b[1] && Kesta::IsSjisLeadByte(b[0]) ? static_cast<uint16_t>(b[0] << 8 | b[1]) : b[0];
}

KestaZot::ZotFont SmallZotFont(uint32_t fontSize)
{
    KestaZot::ZotFont font;
    const auto cell = static_cast<int16_t>(fontSize + 2);
    font.fontSize = fontSize;
    font.sheetWidth = 64;
    font.sheetHeight = 32;
    font.sheetNames = {"font/t_00", "font/t_01"};
    // Sheet, A, cell width, C, then left, top, right and bottom on the sheet: B spans 12 to 23,
    // its width of 11.
    font.glyphs = {{0, 1, 12, 0, 0, 0, 12, cell},
                   {0, 0, 11, 1, 12, 0, 23, cell},
                   {1, -1, 22, -2, 0, 0, 22, cell},
                   {KestaZot::kUnusedSheet, 0, 12, 0, 30, 0, 42, cell}};
    font.index[CBaseFontSheet::GetCharIndex('A')] = 0;
    font.index[CBaseFontSheet::GetCharIndex('B')] = 1;
    font.index[CBaseFontSheet::GetCharIndex(0x82A0)] = 2;
    font.index[CBaseFontSheet::GetCharIndex('U')] = 3;
    return font;
}

Bytes ZotBytes(const KestaZot::ZotFont& font)
{
    Bytes file;
    std::string error;
    EXPECT_TRUE(KestaZot::BuildZot(font, &file, &error)) << error;
    return file;
}

void FontTest::SetUp()
{
    TextureTest::SetUp();
    ASSERT_TRUE(KestaFont::Initialize());
    ASSERT_TRUE(KestaSprite::Initialize());
    ASSERT_TRUE(KestaFontSprite::Initialize());
}

void FontTest::TearDown()
{
    KestaFontSprite::Finalize();
    KestaSprite::Finalize();
    KestaFont::Finalize();
    TextureTest::TearDown();
}

Held<CFont> FontTest::MakeFont(uint32_t size, bool italic, bool bold)
{
    Held<CFont> font(Fonts().Create("IPAGothic", size, italic, bold));
    EXPECT_TRUE(font) << "IPAGothic at " << size;
    return font;
}

Held<CTexture> FontTest::MakeTarget(uint32_t width, uint32_t height, plat::Format format)
{
    Held<CTexture> texture(Textures().CreateEx(width, height, 1, 0, format, plat::POOL_MANAGED));
    EXPECT_TRUE(texture);
    if (texture)
        texture->ColorFill(0);
    return texture;
}

}  // namespace enginetest

namespace enginetest {

void FontTest::WriteSheetImage(const std::string& path)
{
    std::vector<uint32_t> argb(64 * 32, 0);
    // Draws a diagonal: row y has its one opaque pixel at column y, the rest stay transparent.
    for (uint32_t y = 0; y < 32; ++y)
        argb[y * 64 + y] = 0xFF808080;
    std::vector<uint8_t> tga;
    ASSERT_TRUE(plat::EncodeTgaGreyAlpha(64, 32, argb.data(), &tga));
    Write(path, tga);
}

}  // namespace enginetest
