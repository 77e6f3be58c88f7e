/*
 * Creates fonts and routes drawing calls to whichever font was pushed last. Push stores a counted
 * pointer and begins the font; Pop ends it and gives the count back, so the two belong in pairs
 * around the draws. m_top indexes the current slot of a vector sized once at construction, and is
 * -1 when nothing is pushed.
 */
#include "engine/gfx/CFontMgr.h"

#include "engine/core/KestaLog.h"
#include "engine/gfx/CFont.h"

CFontMgr::CFontMgr(IKestaDevice* device, int32_t stackCapacity)
    : CBaseMgr(device), m_capacity(stackCapacity > 0 ? stackCapacity : 0),
      m_stack(static_cast<size_t>(m_capacity), nullptr)
{
}

CFontMgr::~CFontMgr()
{
    // Fonts left on the stack just give back the reference Push took; End is not called for them.
    for (CFont*& font : m_stack) {
        if (font)
            font->Release();
        font = nullptr;
    }
    m_top = -1;
}

CFont* CFontMgr::Create(const char* face, uint32_t size, bool italic, bool bold)
{
    KestaLog::PrintBlue("CFont::Create");
    KestaLog::Print(" : ");
    CFont* font = Construct<CFont>([&](CFont& f) { return f.Create(face, size, italic, bold); });
    if (font)
        KestaLog::PrintGreen("Success!");
    else
        KestaLog::PrintRed("Failed!");
    KestaLog::NewLine();
    return font;
}

void CFontMgr::Push(CFont* font, bool updateAfterUnlock)
{
    // An ignored Push leaves m_top alone, so a Pop paired with it ends the font beneath.
    if (!font || m_top + 1 >= m_capacity)
        return;
    font->AddRef();
    m_stack[static_cast<size_t>(++m_top)] = font;
    font->Begin(updateAfterUnlock);
}

void CFontMgr::Pop()
{
    if (m_top < 0)
        return;
    CFont*& font = m_stack[static_cast<size_t>(m_top)];
    // End must come before the release, which may drop the last reference.
    font->End();
    font->Release();
    font = nullptr;
    --m_top;
}

bool CFontMgr::DrawChar(int32_t x, int32_t y, uint32_t color, uint16_t code)
{
    // OnTop deduces its argument types from both CFont's signature and these values, so the two
    // must match exactly.
    return OnTop(&CFont::DrawChar, x, y, color, code);
}

bool CFontMgr::DrawCharAA(int32_t x, int32_t y, uint32_t color, uint16_t code)
{
    return OnTop(&CFont::DrawCharAA, x, y, color, code);
}

int32_t CFontMgr::DrawString(int32_t x, int32_t y, uint32_t color, const char* text)
{
    return OnTop(&CFont::DrawString, x, y, color, text);
}

int32_t CFontMgr::DrawStringAA(int32_t x, int32_t y, uint32_t color, const char* text)
{
    return OnTop(&CFont::DrawStringAA, x, y, color, text);
}

int32_t CFontMgr::DrawStringP(int32_t x, int32_t y, uint32_t color, const char* text)
{
    return OnTop(&CFont::DrawStringP, x, y, color, text);
}

int32_t CFontMgr::DrawStringPAA(int32_t x, int32_t y, uint32_t color, const char* text)
{
    return OnTop(&CFont::DrawStringPAA, x, y, color, text);
}
