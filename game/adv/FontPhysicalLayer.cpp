/*
 * Draws and measures single Shift-JIS characters through the engine's font sprites, one sprite for
 * each size added. addFont fills the map; selectFont then picks the sprite, size and flags that
 * drawChar and measureChar use, and until it succeeds the font pointer is null and the size 0.
 * Begin, end and render run over every font in the map, not just the selected one, because
 * characters may be drawn in several sizes between them.
 */
#include "game/adv/FontPhysicalLayer.h"

#include "engine/file/KestaSjis.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaFontSprite.h"

#include <cmath>

namespace {

// Size 24 with flags 0x8000 gives 0x00180000, the key addFont stored with flags 0. A flag in the
// low 15 bits gives a key addFont never stores, so selecting with it fails.
uint32_t FontKey(uint32_t size, uint16_t flags) { return (size << 16) | (flags & 0x7FFFu); }

// The first character of `text` (null counts as empty): its byte count, and
// whether it is the single-byte space.
struct FirstChar {
    // Points into the caller's text rather than at a copy, and is never null once ReadFirst has
    // filled it.
    const char* text;
    int bytes;
    bool space;
};

FirstChar ReadFirst(const char* text)
{
    if (!text)
        text = "";
    uint16_t code = 0;
    const int bytes = Kesta::ReadSjisChar(text, &code);
    return {text, bytes, bytes == 1 && text[0] == ' '};
}

// "、" and "。", compared as bytes: they sit at the left of their cell.
bool IsLeftSetPunctuation(const FirstChar& c)
{
    // Plain char may be signed, and 0x81 would then compare as a negative number.
    const auto* b = reinterpret_cast<const unsigned char*>(c.text);
    return c.bytes == 2 && b[0] == 0x81 && (b[1] == 0x41 || b[1] == 0x42);
}

}  // namespace

FontPhysicalLayer::~FontPhysicalLayer()
{
    for (auto& [key, font] : m_fonts)
        KestaFontSprite::Release(font);
}

bool FontPhysicalLayer::addFont(const char* path, uint16_t size)
{
    const uint32_t key = FontKey(size, 0);
    if (m_fonts.count(key))
        return true;
    // Tested after the lookup, so a null path still succeeds for a size already loaded.
    if (!path)
        return false;
    CFontSprite2D* font = KestaFontSprite::Create(path, ".tga", 1, 1024, false, FORMAT_TEXTURE);
    if (!font)
        return false;
    m_fonts.emplace(key, font);
    return true;
}

void FontPhysicalLayer::beginFonts()
{
    for (auto& [key, font] : m_fonts)
        KestaFontSprite::Begin(font, 0);
}

void FontPhysicalLayer::endFonts()
{
    for (auto& [key, font] : m_fonts)
        KestaFontSprite::End(font);
}

void FontPhysicalLayer::renderFonts()
{
    for (auto& [key, font] : m_fonts)
        KestaFontSprite::Rendering(font);
}

uint32_t FontPhysicalLayer::Modulate(uint32_t layerColour, uint32_t colour)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t layer = (layerColour >> shift) & 0xFF;
        const uint32_t arg = (colour >> shift) & 0xFF;
        // The added 1 makes a layer channel of 255 neutral: 256 x 200 >> 8 is 200, where 255 x 200
        // >> 8 would be 199.
        out |= (((layer + 1) * arg) >> 8) << shift;
    }
    return out;
}

void FontPhysicalLayer::drawChar(const char* text, float x, float y, uint32_t colour)
{
    const FirstChar c = ReadFirst(text);
    int32_t width = 0, height = 0;
    if (c.space || KestaFontSprite::GetCharSize(m_font, c.text, &width, &height) == 0)
        return;
    KestaRect dest{x, y, static_cast<float>(width), static_cast<float>(height)};
    if (!(m_flags & kPackedSpacing)) {
        int32_t first = 0, cellWidth = 0, last = 0;
        KestaFontSprite::GetCharMetrics(m_font, c.text, &first, &cellWidth, &last);
        const int32_t cell = c.bytes == 1 ? m_size / 2 : m_size;
        // At size 24 a two-byte glyph 18 wide moves right by (24 - 18) / 2 = 3; one wider than its
        // cell gets a zero or negative offset. Centring would pull the punctuation away from the
        // left, so it takes the font's own metric.
        const int32_t offset = IsLeftSetPunctuation(c) ? first : (cell - width) / 2;
        dest.x = std::floor(x + static_cast<float>(offset));
        dest.y = std::floor(y);
    }
    KestaFontSprite::DrawChar(m_font, c.text, dest, kDepth, Modulate(m_colour, colour));
}

void FontPhysicalLayer::measureChar(const char* text, int32_t& width, int32_t& height)
{
    const FirstChar c = ReadFirst(text);
    height = m_size;
    const int32_t cell = c.bytes == 1 ? m_size / 2 : m_size;
    int32_t glyphWidth = 0, glyphHeight = 0;
    if (c.space || KestaFontSprite::GetCharSize(m_font, c.text, &glyphWidth, &glyphHeight) == 0)
        width = cell;
    else if (m_flags & kPackedSpacing)
        width = glyphWidth;
    else
        width = glyphWidth > cell ? glyphWidth : cell;
}

bool FontPhysicalLayer::selectFont(int32_t size, uint16_t flags)
{
    // A larger size would lose its high bits in the key: 65536 + 24 would find the font of size
    // 24.
    if (size < 0 || size > 0xFFFF)
        return false;
    const auto it = m_fonts.find(FontKey(static_cast<uint32_t>(size), flags));
    if (it == m_fonts.end())
        return false;
    m_font = it->second;
    m_size = static_cast<uint16_t>(size);
    m_flags = flags;
    return true;
}

bool FontPhysicalLayer::setColor(uint32_t colour)
{
    m_colour = colour;
    return true;
}
