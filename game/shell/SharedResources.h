// The shared resources every screen draws and plays from: the image slots,
// the font sprites and the sound handles. The tables are sized at start-up;
// the shared-resources work completes the loader (images, fonts, sounds and
// effect files) and the sound handles.
#pragma once

#include <vector>

class CTexture;
class CSprite2D;
class CFontSprite2D;

// One image slot: an engine texture with the sprite bound to it; an empty
// slot holds two nulls.
struct SpritePair {
    CTexture* texture = nullptr;
    CSprite2D* sprite = nullptr;
};

// 250 image slots, each image at its fixed slot number.
extern std::vector<SpritePair> g_SpriteTable;
// 10 font-sprite entries (0 to 6 used).
extern std::vector<CFontSprite2D*> g_FontTable;

// Engine sound slots, one per effect; -1 while nothing is loaded.
extern int g_SeEnemydead;    // "SE/enemydead.wav"
extern int g_SeShaki;        // "SE/shaki.wav"
extern int g_SeFocusCancel;  // "SE/focus_cancel.wav"

// The one-time loader of the main function: the shared images, fonts and
// sounds, the field-effect ring, the first scene (the update check), the
// global save, the title, both talk managers and the effect system.
void LoadSharedResources();
// Releases a slot's texture and sprite (each when set), clears both and
// prints "【releaseSprite】" on standard output. A slot outside the table
// only prints.
void releaseSprite(int slot);
