// The owner of every font, and a stack of current fonts: the font on top
// receives the manager's drawing calls. Fonts are not device resources, so
// the manager passes no device loss or reset on.
#pragma once

#include "engine/core/CBaseMgr.h"
#include "engine/gfx/CFont.h"

#include <cstdint>
#include <vector>

class CFontMgr : public CBaseMgr {
public:
    CFontMgr(IKestaDevice* device, int32_t stackCapacity);
    // Releases the fonts still on the stack, then (base) every font listed.
    ~CFontMgr() override;

    // A new font with one reference for the caller, or null (the font's log
    // line says why) when it cannot be made.
    CFont* Create(const char* face, uint32_t size, bool italic, bool bold);
    // Puts the font on top with a reference added and begins it; a null font
    // or a full stack is ignored.
    void Push(CFont* font, bool updateAfterUnlock);
    // Ends the top font and lets it go; nothing when the stack is empty.
    void Pop();

    // Forwarded to the font on top; false or 0 when the stack is empty.
    bool DrawChar(int32_t x, int32_t y, uint32_t color, uint16_t code);
    bool DrawCharAA(int32_t x, int32_t y, uint32_t color, uint16_t code);
    int32_t DrawString(int32_t x, int32_t y, uint32_t color, const char* text);
    int32_t DrawStringAA(int32_t x, int32_t y, uint32_t color, const char* text);
    int32_t DrawStringP(int32_t x, int32_t y, uint32_t color, const char* text);
    int32_t DrawStringPAA(int32_t x, int32_t y, uint32_t color, const char* text);

    // The font on top, or null; -1 when empty.
    CFont* GetTop() const { return m_top >= 0 ? m_stack[static_cast<size_t>(m_top)] : nullptr; }
    int32_t GetTopIndex() const { return m_top; }
    int32_t GetStackCapacity() const { return m_capacity; }

private:
    // `call` on the font on top; a value-initialised result when there is none.
    template <class Result, class... Args>
    Result OnTop(Result (CFont::*call)(Args...), Args... args)
    {
        CFont* font = GetTop();
        return font ? (font->*call)(args...) : Result();
    }

    int32_t m_capacity;
    int32_t m_top = -1;
    std::vector<CFont*> m_stack;
};
