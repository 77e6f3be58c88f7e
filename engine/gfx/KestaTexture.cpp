/*
 * Gives callers null-tolerant access to textures and keeps the texture manager tied to the device
 * module. Creation in its four forms runs inside the module's locked call. AddRef, ColorFill and
 * the coordinate queries go directly to the texture without that lock. The texel offset travels
 * separately, through a callback that forwards it to the manager.
 */
#include "engine/gfx/KestaTexture.h"

#include "engine/gfx/CTexture.h"
#include "engine/gfx/CTextureMgr.h"
#include "engine/gfx/KestaHandleModule.h"

namespace KestaTexture {
namespace {

KestaHandleModule<CTextureMgr> g_module(KestaLockId::Texture, KestaDeviceModule::Texture);

}  // namespace

bool Initialize()
{
    // The callback is in place before the manager is made. SetTexelOffset tests for a manager, so
    // an early call does no harm, but its value is not kept.
    Kesta3D::SetCallbackTexelOffset(&SetTexelOffset);
    return g_module.Initialize(&OnLost, &OnReset);
}

void Finalize()
{
    // Unhooked before the manager is destroyed, so that offset changes no longer come here.
    Kesta3D::SetCallbackTexelOffset(nullptr);
    g_module.Finalize();
}

void OnLost() { g_module.OnLost(); }

void OnReset() { g_module.OnReset(); }

CTexture* Create(uint32_t width, uint32_t height, int32_t formatCode)
{
    return g_module.Locked([&](CTextureMgr& m) { return m.Create(width, height, formatCode); });
}

CTexture* CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey)
{
    return g_module.Locked([&](CTextureMgr& m) { return m.CreateFromFile(file, formatCode, colorKey); });
}

CTexture* CreateFromZIM(const char* archive, const char* image, int32_t formatCode)
{
    return g_module.Locked([&](CTextureMgr& m) { return m.CreateFromZIM(archive, image, formatCode); });
}

CTexture* CreateRenderTarget(uint32_t width, uint32_t height, int32_t formatCode)
{
    return g_module.Locked([&](CTextureMgr& m) { return m.CreateRenderTarget(width, height, formatCode); });
}

void AddRef(CTexture* texture)
{
    if (texture)
        texture->AddRef();
}

void Release(CTexture* texture) { g_module.Release(texture); }

void ColorFill(CTexture* texture, uint32_t color)
{
    if (texture)
        texture->ColorFill(color);
}

float PixelToTexelU(CTexture* texture, float x) { return texture ? texture->PixelToTexelU(x) : 0.0f; }

float PixelToTexelV(CTexture* texture, float y) { return texture ? texture->PixelToTexelV(y) : 0.0f; }

float GetTexelOffset()
{
    const CTextureMgr* manager = g_module.Get();
    // Without a manager the offset reads as 0, the same as no shift.
    return manager ? manager->GetTexelOffset() : 0.0f;
}

void SetTexelOffset(float offset)
{
    if (CTextureMgr* manager = g_module.Get())
        manager->SetTexelOffset(offset);
}

CTextureMgr* GetManager() { return g_module.Get(); }

}  // namespace KestaTexture
