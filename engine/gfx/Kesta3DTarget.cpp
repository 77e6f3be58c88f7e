// The viewport, render target 0 and the depth-stencil surface, with the Z
// states following whether the depth surface covers the target.
#include "engine/core/Kesta.h"
#include "engine/gfx/CBaseSurface.h"
#include "engine/gfx/Kesta3DInternal.h"

#include <algorithm>
#include <cstdint>

using namespace plat;

namespace Kesta3D {
namespace {

// Near enough to 0 to make no difference, as the engine has always started.
constexpr float kInitialMinZ = 1.0e-25f;

Viewport g_viewport{};
CBaseSurface* g_targetTexture = nullptr;
CBaseSurface* g_targetSurface = nullptr;
CBaseSurface* g_depthSurface = nullptr;

Viewport ScreenViewport(float minZ)
{
    int32_t width = 0, height = 0;
    Kesta::GetScreenInfo(&width, &height, nullptr);
    return {0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), minZ, 1.0f};
}

void ApplyViewport()
{
    if (GfxDevice* device = GetDevice())
        device->SetViewport(&g_viewport);
}

// `target` becomes render target 0 in place of `current`, and the viewport
// covers it; null returns to the back buffer.
bool SetTarget(CBaseSurface* target, CBaseSurface*& current, CBaseSurface*& other)
{
    other = nullptr;
    current = target;
    if (!target)
        return RestoreBackBufferTarget();
    if (!target->SetRenderTarget())
        return false;
    UpdateDepthTest();
    g_viewport = {0, 0, target->GetWidth(), target->GetHeight(), 0.0f, 1.0f};
    ApplyViewport();
    return true;
}

// One axis of a clipped copy: the destination span [lo, hi) is cut to the
// viewport span and the source span shrinks by the same proportion. The
// source never leaves its own span, so its unsigned edges cannot wrap.
void ClipAxis(int32_t& destLo, int32_t& destHi, uint32_t& sourceLo, uint32_t& sourceHi, int64_t viewLo,
              int64_t viewHi)
{
    const int64_t destSize = int64_t{destHi} - destLo;
    const int64_t sourceSize = int64_t{sourceHi} - sourceLo;
    const float factor = static_cast<float>(sourceSize) / static_cast<float>(destSize);
    const int64_t minEdge = std::min<int64_t>(sourceLo, sourceHi), maxEdge = std::max<int64_t>(sourceLo, sourceHi);
    // The source moves by the overhang times the factor, truncated toward zero.
    const auto moved = [&](uint32_t edge, int64_t overhang, int64_t sign) {
        const double shift = static_cast<double>(static_cast<float>(overhang) * factor);
        const double bounded = std::clamp(shift, -static_cast<double>(maxEdge), static_cast<double>(maxEdge));
        return static_cast<uint32_t>(std::clamp(edge + sign * static_cast<int64_t>(bounded), minEdge, maxEdge));
    };
    if (destLo < viewLo) {
        sourceLo = moved(sourceLo, viewLo - destLo, 1);
        destLo = static_cast<int32_t>(std::min<int64_t>(viewLo, INT32_MAX));
    }
    if (destHi > viewHi) {
        sourceHi = moved(sourceHi, destHi - viewHi, -1);
        destHi = static_cast<int32_t>(std::min<int64_t>(viewHi, INT32_MAX));
    }
}

}  // namespace

namespace detail {

void SetScreenViewport()
{
    g_viewport = ScreenViewport(0.0f);
    ApplyViewport();
}

void InitTargets()
{
    g_viewport = ScreenViewport(kInitialMinZ);
    g_targetTexture = g_targetSurface = g_depthSurface = nullptr;
}

void ReplayTargets()
{
    if (g_targetTexture)
        g_targetTexture->SetRenderTarget();
    if (g_targetSurface)
        g_targetSurface->SetRenderTarget();
    if (g_depthSurface)
        g_depthSurface->SetDepthStencil();
    // Last: making a surface the target resets the device's viewport to it.
    ApplyViewport();
}

void ResetTargets()
{
    g_viewport = Viewport{};
    g_targetTexture = g_targetSurface = g_depthSurface = nullptr;
}

}  // namespace detail

void SetViewport(const Rect* rect)
{
    if (!rect) {
        detail::SetScreenViewport();
        return;
    }
    g_viewport = {static_cast<uint32_t>(rect->left), static_cast<uint32_t>(rect->top),
                  static_cast<uint32_t>(int64_t{rect->right} - rect->left),
                  static_cast<uint32_t>(int64_t{rect->bottom} - rect->top), 0.0f, 1.0f};
    ApplyViewport();
}

bool ClipRectToViewport(Rect* destination, KestaSourceRect* source)
{
    Rect& d = *destination;
    if (d.left >= d.right || d.top >= d.bottom)
        return false;
    const Viewport& v = g_viewport;
    ClipAxis(d.left, d.right, source->left, source->right, v.x, int64_t{v.x} + v.width);
    ClipAxis(d.top, d.bottom, source->top, source->bottom, v.y, int64_t{v.y} + v.height);
    return d.left < d.right && d.top < d.bottom;
}

bool SetRenderTargetTexture(CBaseSurface* texture) { return SetTarget(texture, g_targetTexture, g_targetSurface); }

bool SetRenderTargetSurface(CBaseSurface* surface) { return SetTarget(surface, g_targetSurface, g_targetTexture); }

CBaseSurface* GetRenderTargetTexture() { return g_targetTexture; }

CBaseSurface* GetRenderTargetSurface() { return g_targetSurface; }

bool SetDepthStencilSurface(CBaseSurface* surface)
{
    g_depthSurface = surface;
    if (surface)
        surface->SetDepthStencil();
    else if (GfxDevice* device = GetDevice())
        device->SetDepthStencilSurface(nullptr);
    return true;
}

bool RestoreBackBufferTarget()
{
    GfxDevice* device = GetDevice();
    if (!device || !detail::BackBuffer() || Failed(device->SetRenderTarget(0, detail::BackBuffer())))
        return false;
    UpdateDepthTest();
    detail::SetScreenViewport();
    g_targetTexture = g_targetSurface = nullptr;
    return true;
}

void UpdateDepthTest()
{
    GfxDevice* device = GetDevice();
    if (!device)
        return;
    bool covers = false;
    if (g_depthSurface) {
        GfxRef<GfxSurface> target;
        SurfaceDesc desc{};
        if (Succeeded(device->GetRenderTarget(0, target.Put())) && Succeeded(target->GetDesc(&desc)))
            covers = desc.width <= g_depthSurface->GetWidth() && desc.height <= g_depthSurface->GetHeight();
        g_depthSurface->SetDepthStencil();
    } else {
        device->SetDepthStencilSurface(nullptr);
    }
    SetZBufferEnable(covers);
    SetZWriteEnable(covers);
}

}  // namespace Kesta3D
