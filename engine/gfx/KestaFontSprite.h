// The font sprite handle calls: the one font sprite manager, made when the
// engine starts and destroyed (with every font sprite still held) when it
// shuts down. Creation and release run under the font sprite lock; every call
// accepts a null font sprite and then does nothing (queries give 0 or false).
//
// A font sprite's frame: Begin (with a character spacing), DrawString and
// DrawStringP requests, End, then Rendering inside the scene bracket.
#pragma once

#include "engine/gfx/KestaRect.h"

#include <cstdint>

class CFontSprite2D;
class CFontSprite2DMgr;

namespace KestaFontSprite {

bool Initialize();
void Finalize();

// A ZOT font whose sheets are `file`'s sheet names followed by
// `sheetExtension`, each drawn by a sprite of `capacity` vertices. The third
// value is not used. Null when the font cannot be loaded.
CFontSprite2D* Create(const char* file, const char* sheetExtension, int32_t unused, uint32_t capacity,
                      bool depthSort, int32_t formatCode);
void Release(CFontSprite2D* font);

void DrawString(CFontSprite2D* font, const char* text, int32_t x, int32_t y, float z, KestaColor color);
void DrawStringP(CFontSprite2D* font, const char* text, int32_t x, int32_t y, float z, KestaColor color);
int32_t DrawChar(CFontSprite2D* font, const char* character, const KestaRect& dest, float z, KestaColor color);
int32_t GetCharSize(CFontSprite2D* font, const char* character, int32_t* width, int32_t* height);
bool GetCharMetrics(CFontSprite2D* font, const char* character, int32_t* a, int32_t* cellWidth, int32_t* c);
void Begin(CFontSprite2D* font, int32_t spacing);
void End(CFontSprite2D* font);
void Rendering(CFontSprite2D* font);

// The manager, null outside Initialize and Finalize.
CFontSprite2DMgr* GetManager();

}  // namespace KestaFontSprite
