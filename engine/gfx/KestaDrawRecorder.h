// Where the engine tells an observer what the game asked it to draw: the
// sprite requests at the handle calls and every rendered sprite, each as one
// record. Nothing is recorded unless an observer is set (the headless
// harness sets one for scene tests). Main thread only.
#pragma once

#include "engine/gfx/KestaRect.h"

#include <cstdint>

enum class KestaDrawKind : uint8_t {
    Begin,         // a sprite's frame of requests starts
    End,           // a sprite's requests go to its vertex buffer
    Render,        // a sprite draws what End copied (also font sheets)
    Square,        // KestaSprite::DrawSquare
    SquareRotate,  // KestaSprite::DrawSquareRotate
    FontString,    // font sprites: a string laid out in fixed pitch
    FontStringP,   // a string laid out proportionally
    FontChar,      // one character stretched over a rectangle
};

// What one call asked for; fields a kind does not use stay 0 or empty.
struct KestaDrawRequest {
    KestaDrawKind kind = KestaDrawKind::Square;
    const void* object = nullptr;    // the sprite or font sprite
    const char* textureName = "";    // stage 0's texture (its resolved file name), "" when none
    KestaRect dest{};
    KestaRect source{};              // stage 0's source rectangle
    float z = 0.0f;
    KestaColor color = 0;
    uint32_t stages = 0;
    bool flip = false;
    int32_t angle = 0;
    float pivotX = 0.0f, pivotY = 0.0f;
    uint32_t vertices = 0;           // Render: the vertices drawn
    const char* text = "";           // font requests: the Shift-JIS text
};

class IKestaDrawRecorder {
public:
    virtual ~IKestaDrawRecorder() = default;
    virtual void Record(const KestaDrawRequest& request) = 0;
};

namespace KestaDrawRecord {

// Null stops recording. The observer must outlive its use.
void SetRecorder(IKestaDrawRecorder* recorder);
IKestaDrawRecorder* GetRecorder();

// Hands `request` to the observer, when there is one.
inline void Record(const KestaDrawRequest& request)
{
    if (IKestaDrawRecorder* recorder = GetRecorder())
        recorder->Record(request);
}

}  // namespace KestaDrawRecord
