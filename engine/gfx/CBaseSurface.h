// The base of the engine's textures and surfaces: the size and format they
// were created with, and the two ways the device module puts them to work,
// as render target 0 and as the depth-stencil surface.
#pragma once

#include "engine/core/CDeviceObject.h"
#include "platform/GfxDevice.h"

#include <cstdint>

class CBaseSurface : public CDeviceObject {
public:
    using CDeviceObject::CDeviceObject;

    virtual uint32_t GetWidth() const { return m_width; }
    virtual uint32_t GetHeight() const { return m_height; }
    virtual plat::Format GetFormat() const { return m_format; }

    // Makes this render target 0 of the device; false when the device refuses.
    virtual bool SetRenderTarget() = 0;
    // Makes this the device's depth-stencil surface; false when it cannot be one.
    virtual bool SetDepthStencil() = 0;
    // The device texture that is drawn, with one reference for the caller;
    // none for a surface, or for a texture that has lost its device texture.
    virtual plat::GfxTexture* GetTexture() { return nullptr; }

protected:
    plat::Format m_format = plat::FMT_UNKNOWN;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};
