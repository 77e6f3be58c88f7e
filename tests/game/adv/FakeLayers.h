// Stand-ins for the engine-facing layers: they record what the talk code
// asks of them, or answer input from sets the test fills.
#pragma once

#include "game/adv/IDrawPhysicalLayer.h"
#include "game/adv/IFontPhysicalLayer.h"
#include "game/adv/IInputPhysicalLayer.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

// One recorded draw. The texture pointer is only noted, not owned, and angle stays 0 for a plain
// quad.
struct QuadCall {
    std::string op;  // "quad", "rotated"
    CTexture* texture = nullptr;
    CADVRect destination;
    CADVRect source;
    uint32_t colour = 0;
    double angle = 0.0;
    bool flip = false;
};

// The four draw calls reduce to two kinds of record: the image variants work out a destination and
// forward to the quad variants, so a test sees the same "quad" or "rotated" entry whichever was
// called.
class RecordingDrawLayer : public IDrawPhysicalLayer {
public:
    // Textures are always null in this layer, so code that draws through it must cope with that.
    CTexture* createTexture(uint32_t, uint32_t, uint32_t) override { return nullptr; }
    CTexture* createRenderTarget(uint32_t, uint32_t) override { return nullptr; }
    CTexture* loadTexture(const char*) override { return nullptr; }
    void releaseTexture(CTexture*) override {}
    void drawQuad(CTexture* texture, const CADVRect& destination, const CADVRect& source, uint32_t colour,
                  bool flip) override
    {
        // The values are positional and must follow the field order of QuadCall.
        calls.push_back({"quad", texture, destination, source, colour, 0.0, flip});
    }
    void drawImage(CTexture* texture, float x, float y, const CADVRect& source, uint32_t colour, bool flip) override
    {
        // The destination takes the source's size: a source of (8, 8, 8, 8) drawn at (140, 10) is
        // recorded as (140, 10, 8, 8).
        drawQuad(texture, CADVRect(x, y, source.Sx, source.Sy), source, colour, flip);
    }
    void drawRotated(CTexture* texture, const CADVRect& destination, const CADVRect& source, uint32_t colour,
                     double angle, bool flip) override
    {
        calls.push_back({"rotated", texture, destination, source, colour, angle, flip});
    }
    void drawRotatedImage(CTexture* texture, float x, float y, const CADVRect& source, uint32_t colour, double angle,
                          bool flip) override
    {
        drawRotated(texture, CADVRect(x, y, source.Sx, source.Sy), source, colour, angle, flip);
    }

    // Grows with each draw until its user clears it.
    std::vector<QuadCall> calls;
};

// Logs every call as a line: "begin", "end", "render", "char TEXT X Y
// COLOUR", "color C", "select SIZE FLAGS".
class RecordingFontLayer : public IFontPhysicalLayer {
public:
    void beginFonts() override { log.push_back("begin"); }
    void endFonts() override { log.push_back("end"); }
    void renderFonts() override { log.push_back("render"); }
    void drawChar(const char* text, float x, float y, uint32_t colour) override
    {
        // The text must not be null, since a std::string is built from it. Coordinates lose their
        // fraction, so 100.75 is logged as 100.
        log.push_back("char " + std::string(text) + " " + Num(x) + " " + Num(y) + " " + Hex(colour));
    }
    void measureChar(const char*, int32_t& width, int32_t& height) override
    {
        // The text is ignored: at size 26 each call measures 13 by 26, whether the character has
        // one byte or two.
        width = size / 2;
        height = size;
    }
    bool selectFont(int32_t s, uint16_t f) override
    {
        log.push_back("select " + std::to_string(s) + " " + Hex(f));
        // Kept in 16 bits while the log shows the full value: -1 is logged as -1 but getSize then
        // returns 65535.
        size = static_cast<uint16_t>(s);
        flags = f;
        return true;
    }
    bool setColor(uint32_t c) override
    {
        log.push_back("color " + Hex(c));
        colour = c;
        return true;
    }
    uint16_t getSize() override { return size; }
    uint16_t getFlags() override { return flags; }
    uint32_t getColor() override { return colour; }

    static std::string Num(float v) { return std::to_string(static_cast<int>(v)); }
    static std::string Hex(uint32_t v)
    {
        // Room to spare for eight hex digits and the terminator. There is no padding or prefix, so
        // 0x8000 becomes 8000.
        char text[16];
        std::snprintf(text, sizeof text, "%X", v);
        return text;
    }

    std::vector<std::string> log;
    // These values are reported until the first selectFont or setColor.
    uint16_t size = 26;
    uint16_t flags = 0;
    uint32_t colour = 0xFFFFFFFF;
};

// Input from sets: keys down, buttons down on the default pad, directions
// held on the default pad.
class FakeInputLayer : public IInputPhysicalLayer {
public:
    bool addPad(int) override { return true; }
    void removePad(int) override {}
    void clearPads() override {}
    void setDefaultPad(int) override {}
    // Only counted. The sets are consulted directly, so a change to them shows at once, without an
    // update.
    void update() override { ++updates; }
    // Only pad -1 has buttons; other pads read as released although isPadConnected reports them
    // connected.
    bool isPadButtonDown(int button, int pad) override { return pad == -1 && buttons.count(button); }
    bool isPadDirection(int direction, int pad) override { return pad == -1 && directions.count(direction); }
    bool isKeyDown(int key) override { return keys.count(key) != 0; }
    bool isPadConnected(int) override { return true; }

    // Filled and emptied from outside; an entry counts as held until it is erased.
    std::set<int> keys, buttons, directions;
    int updates = 0;
};
