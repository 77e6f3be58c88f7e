// A font layer of fixed metrics for laying text out exactly: a single-byte
// character is 13 pixels wide, a two-byte one 26, whatever the font. Only
// the sizes in `sizes` can be selected, as with fonts that were added. It
// records the fonts selected and draws nothing.
#pragma once

#include "game/adv/IFontPhysicalLayer.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

class StubFontLayer : public IFontPhysicalLayer {
public:
    void beginFonts() override {}
    void endFonts() override {}
    void renderFonts() override {}
    void drawChar(const char*, float, float, uint32_t) override {}
    void measureChar(const char* text, int32_t& width, int32_t& height) override
    {
        const auto lead = static_cast<unsigned char>(text[0]);
        const bool twoBytes = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && text[1] != '\0';
        width = twoBytes ? 26 : 13;
        height = size;
    }
    bool selectFont(int32_t s, uint16_t f) override
    {
        if (!sizes.count(s))
            return false;
        size = static_cast<uint16_t>(s);
        flags = f;
        selected.emplace_back(s, f);
        return true;
    }
    bool setColor(uint32_t c) override
    {
        colour = c;
        return true;
    }
    uint16_t getSize() override { return size; }
    uint16_t getFlags() override { return flags; }
    uint32_t getColor() override { return colour; }

    std::set<int32_t> sizes{8, 12, 13, 18, 26};
    uint16_t size = 26;
    uint16_t flags = 0;
    uint32_t colour = 0xFFFFFFFF;
    std::vector<std::pair<int32_t, uint16_t>> selected;
};
