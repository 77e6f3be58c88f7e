// A plain device surface: an off-screen surface (made empty, or loaded from an
// image file and kept in system memory as well), a render-target surface, or
// the depth-stencil surface. Every kind lives in the default pool: a device
// loss releases it and the reset makes it again (a file surface with its
// image restored from the system-memory copy). Made only through CSurfaceMgr;
// main thread only.
#pragma once

#include "engine/gfx/CBaseSurface.h"

#include <cstdint>

class CBaseMgr;

class CSurface : public CBaseSurface {
public:
    explicit CSurface(CBaseMgr* manager);
    // Logs its name, then releases the system-memory copy and the surface.
    ~CSurface() override;

    void OnLostDevice() override;
    void OnResetDevice() override;
    bool SetRenderTarget() override;
    // Always true.
    bool SetDepthStencil() override;

    // ---- Creation (each true on success; failures are logged) ----

    // An off-screen surface of exactly this size in the default pool.
    bool Create(uint32_t width, uint32_t height, int32_t formatCode);
    // An off-screen surface holding an image file found through the file
    // system, of the image's size, with a system-memory copy.
    bool CreateFromFile(const char* file, int32_t formatCode);
    // A lockable render target without multisampling.
    bool CreateRenderTarget(uint32_t width, uint32_t height, int32_t formatCode);
    bool CreateDepthStencil(uint32_t width, uint32_t height, int32_t formatCode);

    // Stretch-copies a rectangle of `source` (null: all of it) onto one of
    // this surface (null: all of it), clipped to the device's viewport with
    // the source shrunk in proportion. False when nothing is left or the
    // device refuses.
    bool CopyRect(const plat::Rect* destRect, CSurface* source, const plat::Rect* sourceRect);

    // The device surface with one reference for the caller, or null.
    plat::GfxSurface* GetSurface();

    int32_t GetFormatCode() const { return m_formatCode; }
    bool IsRenderTarget() const { return m_renderTarget; }
    bool IsDepthStencil() const { return m_depthStencil; }

private:
    // How the device surface of each kind is made.
    enum class Kind { Offscreen, RenderTarget, DepthStencil };

    plat::Result MakeSurface(Kind kind);
    // The logged creation of Create, CreateRenderTarget and CreateDepthStencil.
    bool CreateOfKind(Kind kind, uint32_t width, uint32_t height, int32_t formatCode);
    bool LoadImage(const void* data, uint32_t size);
    // The system-memory copy of a file surface into the device surface.
    bool RestoreFromSystemCopy();
    Kind GetKind() const;

    int32_t m_formatCode = 0;
    plat::GfxRef<plat::GfxSurface> m_surface;
    plat::GfxRef<plat::GfxSurface> m_systemSurface;
    bool m_renderTarget = false;
    bool m_depthStencil = false;
};
