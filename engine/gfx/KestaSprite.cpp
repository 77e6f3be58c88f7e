/*
 * Passes sprite calls on to the sprite objects and reports the main ones to an optional draw
 * observer. Creation and release go through the shared module; drawing calls go directly to the
 * sprite and take no lock here. Begin, End and both square calls are recorded first and then
 * carried out, so the observer sees the request as the caller gave it. SetTexture and Rendering
 * are not recorded.
 */
#include "engine/gfx/KestaSprite.h"

#include "engine/gfx/CSprite2D.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/KestaDrawRecorder.h"
#include "engine/gfx/KestaHandleModule.h"

namespace KestaSprite {
namespace {

// The two identifiers choose the lock that guards the manager and the slot in which the device
// module keeps this kind's handlers.
KestaHandleModule<CSprite2DMgr> g_module(KestaLockId::Sprite2D, KestaDeviceModule::Sprite2D);

// What the game asked of a sprite, for the draw observer.
KestaDrawRequest Request(KestaDrawKind kind, CSprite2D* sprite)
{
    KestaDrawRequest request;
    request.kind = kind;
    request.object = sprite;
    // Only stage 0's texture names the request, and a sprite without one gives an empty name. The
    // name is read at the time of the call, so SetTexture must come before the draw it is meant
    // for.
    const CTexture* texture = sprite->GetTexture(0);
    request.textureName = texture ? texture->GetName() : "";
    return request;
}

void RecordCall(KestaDrawKind kind, CSprite2D* sprite)
{
    // Testing for a recorder first spares the texture lookup and the filling of the request when
    // nobody observes.
    if (KestaDrawRecord::GetRecorder())
        KestaDrawRecord::Record(Request(kind, sprite));
}

void RecordSquare(KestaDrawKind kind, CSprite2D* sprite, const KestaRect& dest, float z, const KestaRect* sources,
                  KestaColor color, uint32_t stages, bool flip, int32_t angle, float pivotX, float pivotY)
{
    if (!KestaDrawRecord::GetRecorder())
        return;
    KestaDrawRequest request = Request(kind, sprite);
    request.dest = dest;
    // Sources may be null, and with no stages the array may hold no entry, so the first one is
    // read only when both allow it. Otherwise an all-zero rectangle is recorded. Sources of later
    // stages are not recorded.
    request.source = sources && stages > 0 ? sources[0] : KestaRect{};
    request.z = z;
    request.color = color;
    request.stages = stages;
    request.flip = flip;
    request.angle = angle;
    request.pivotX = pivotX;
    request.pivotY = pivotY;
    KestaDrawRecord::Record(request);
}

}  // namespace

bool Initialize() { return g_module.Initialize(&OnLost, &OnReset); }

void Finalize() { g_module.Finalize(); }

void OnLost() { g_module.OnLost(); }

void OnReset() { g_module.OnReset(); }

CSprite2D* Create(uint32_t capacity, uint32_t sets, bool depthSort)
{
    return g_module.Locked([&](CSprite2DMgr& m) { return m.Create(capacity, sets, depthSort); });
}

void Release(CSprite2D* sprite) { g_module.Release(sprite); }

void SetTexture(CSprite2D* sprite, uint32_t stage, CTexture* texture)
{
    if (sprite)
        sprite->SetTexture(stage, texture);
}

void DrawSquare(CSprite2D* sprite, const KestaRect& dest, float z, const KestaRect* sources, KestaColor color,
                uint32_t stages, bool flip)
{
    if (!sprite)
        return;
    // A plain square has no rotation, so angle and pivot are recorded as 0.
    RecordSquare(KestaDrawKind::Square, sprite, dest, z, sources, color, stages, flip, 0, 0.0f, 0.0f);
    sprite->DrawSquare(dest, z, sources, color, stages, flip);
}

void DrawSquareRotate(CSprite2D* sprite, const KestaRect& dest, float z, const KestaRect* sources, KestaColor color,
                      int32_t angle, uint32_t stages, float pivotX, float pivotY, bool flip)
{
    // The null test must precede the recording, which already reads the sprite's texture.
    if (!sprite)
        return;
    RecordSquare(KestaDrawKind::SquareRotate, sprite, dest, z, sources, color, stages, flip, angle, pivotX, pivotY);
    sprite->DrawSquareRotate(dest, z, sources, color, angle, stages, pivotX, pivotY, flip);
}

void Begin(CSprite2D* sprite)
{
    if (!sprite)
        return;
    RecordCall(KestaDrawKind::Begin, sprite);
    sprite->Begin();
}

void End(CSprite2D* sprite)
{
    if (!sprite)
        return;
    RecordCall(KestaDrawKind::End, sprite);
    sprite->End();
}

void Rendering(CSprite2D* sprite)
{
    if (sprite)
        sprite->Rendering();
}

CSprite2DMgr* GetManager() { return g_module.Get(); }

}  // namespace KestaSprite
