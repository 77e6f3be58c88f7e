/*
 * Passes the font sprite handle calls on to one manager and to the font sprites themselves.
 * Creation and release run through the handle module's lock, while drawing and queries call the
 * font sprite directly without it. Begin, End and the text requests are first reported to the draw
 * observer, then carried out.
 */
#include "engine/gfx/KestaFontSprite.h"

#include "engine/gfx/CFontSprite2D.h"
#include "engine/gfx/KestaDrawRecorder.h"
#include "engine/gfx/KestaHandleModule.h"

namespace KestaFontSprite {
namespace {

// Made without a reset slot, so Initialize registers no loss or reset handlers with the device
// module.
KestaHandleModule<CFontSprite2DMgr> g_module(KestaLockId::FontSprite);

// What the game asked of a font, for the draw observer: the font by its
// file name, the text, where and how.
void Record(KestaDrawKind kind, CFontSprite2D* font, const char* text, const KestaRect& dest, float z,
            KestaColor color)
{
    // Leaves before the request is built when nobody observes. The font is dereferenced below, so
    // callers check it for null first.
    if (!KestaDrawRecord::GetRecorder())
        return;
    KestaDrawRequest request;
    request.kind = kind;
    request.object = font;
    request.textureName = font->GetName();
    // Begin and End pass null text; the record then holds an empty string, which an observer can
    // read without a check.
    request.text = text ? text : "";
    request.dest = dest;
    request.z = z;
    request.color = color;
    KestaDrawRecord::Record(request);
}

// The string calls give a position but no extent, so (12, 30) becomes {12, 30, 0, 0}.
KestaRect At(int32_t x, int32_t y) { return {static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f}; }

}  // namespace

bool Initialize() { return g_module.Initialize(); }

void Finalize() { g_module.Finalize(); }

CFontSprite2D* Create(const char* file, const char* sheetExtension, int32_t, uint32_t capacity, bool depthSort,
                      int32_t formatCode)
{
    // With no manager the lambda does not run and the result is null.
    return g_module.Locked([&](CFontSprite2DMgr& m) {
        return m.CreateFromFile(file, sheetExtension, capacity, depthSort, formatCode);
    });
}

void Release(CFontSprite2D* font) { g_module.Release(font); }

void DrawString(CFontSprite2D* font, const char* text, int32_t x, int32_t y, float z, KestaColor color)
{
    if (!font)
        return;
    Record(KestaDrawKind::FontString, font, text, At(x, y), z, color);
    font->DrawString(text, x, y, z, color);
}

void DrawStringP(CFontSprite2D* font, const char* text, int32_t x, int32_t y, float z, KestaColor color)
{
    if (!font)
        return;
    Record(KestaDrawKind::FontStringP, font, text, At(x, y), z, color);
    font->DrawStringP(text, x, y, z, color);
}

int32_t DrawChar(CFontSprite2D* font, const char* character, const KestaRect& dest, float z, KestaColor color)
{
    if (!font)
        return 0;
    Record(KestaDrawKind::FontChar, font, character, dest, z, color);
    return font->DrawChar(character, dest, z, color);
}

int32_t GetCharSize(CFontSprite2D* font, const char* character, int32_t* width, int32_t* height)
{
    return font ? font->GetCharSize(character, width, height) : 0;
}

bool GetCharMetrics(CFontSprite2D* font, const char* character, int32_t* a, int32_t* cellWidth, int32_t* c)
{
    return font && font->GetCharMetrics(character, a, cellWidth, c);
}

void Begin(CFontSprite2D* font, int32_t spacing)
{
    if (!font)
        return;
    Record(KestaDrawKind::Begin, font, nullptr, {}, 0.0f, 0);
    font->Begin(spacing);
}

void End(CFontSprite2D* font)
{
    if (!font)
        return;
    Record(KestaDrawKind::End, font, nullptr, {}, 0.0f, 0);
    font->End();
}

void Rendering(CFontSprite2D* font)
{
    if (font)
        font->Rendering();
}

CFontSprite2DMgr* GetManager() { return g_module.Get(); }

}  // namespace KestaFontSprite
