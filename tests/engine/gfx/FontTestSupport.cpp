#include "tests/engine/gfx/FontTestSupport.h"

#include "engine/file/KestaSjis.h"
#include "engine/gfx/CTextureMgr.h"

namespace enginetest {

uint16_t Code(const char* sjis)
{
    const auto* b = reinterpret_cast<const uint8_t*>(sjis);
    return b[0] && b[1] && Kesta::IsSjisLeadByte(b[0]) ? static_cast<uint16_t>(b[0] << 8 | b[1]) : b[0];
}

void FontTest::SetUp()
{
    TextureTest::SetUp();
    ASSERT_TRUE(KestaFont::Initialize());
}

void FontTest::TearDown()
{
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
