// Updating and drawing the field-effect ring: one frame of one entry works
// out what the entry draws (at most a few quads and one text) into a fixed
// record, which is then handed to the sprite slots and font entries. Keeping
// the two apart lets the ring's motion be checked without a device.
#pragma once

#include "engine/gfx/KestaRect.h"
#include "game/field/FieldEffect.h"

#include <cstdint>

// One quad of an entry's frame on a sprite slot; `rotate` draws it through
// the rotated sprite draw turned by `angle` (65536 a turn).
struct FieldEffectQuad {
    int32_t slot = 0;
    KestaRect source{};
    KestaRect dest{};
    float depth = 0.0f;
    KestaColor color = 0;
    bool rotate = false;
    int32_t angle = 0;
};

// A text of an entry's frame on a font entry (Shift-JIS).
struct FieldEffectText {
    int32_t fontEntry = 0;
    const char* text = nullptr;
    int32_t x = 0, y = 0;
    float depth = 0.0f;
    KestaColor color = 0;
    bool proportional = false;
};

// Everything one entry draws in one frame. Ten quads hold every digit of the
// largest amount a number popup can show.
struct FieldEffectFrame {
    static constexpr int kMaxQuads = 10;
    FieldEffectQuad quads[kMaxQuads];
    int quadCount = 0;
    FieldEffectText text;
    bool hasText = false;
};

// One frame of an active entry: the frame count rises, the entry moves,
// `out` receives what it draws, and the entry is freed when its lifetime is
// reached. An inactive entry draws nothing and stays as it is.
void StepFieldEffect(FieldEffect& entry, FieldEffectFrame& out);
// Hands a frame's quads and text to the sprite slots and font entries.
void DrawFieldEffectFrame(const FieldEffectFrame& frame);
// One frame of one entry, drawn.
void UpdateDrawFieldEffect(FieldEffect& entry);
// Every active entry of g_Field's ring, in ring order (the field-object
// drawing's call).
void UpdateDrawFieldEffects();

// The texts of the message lines and reward notes by value; null when the
// value has none (the band is then drawn alone). Shift-JIS.
const char* FieldEffectTextOf(int32_t kind, int32_t value);

// True for the three kinds that stack at the bottom left.
inline bool IsFieldMessageLine(int32_t kind)
{
    return kind == FX_NEWS_PLAYER || kind == FX_NEWS_ENEMY || kind == FX_PICKUP_NOTE;
}
