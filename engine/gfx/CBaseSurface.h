// The base of the engine's textures and surfaces: what the source image file
// said about itself, the size and format the object was created with, the
// lock flag, and the two ways the device module puts them to work, as render
// target 0 and as the depth-stencil surface. It also holds what textures and
// surfaces share: reading image files through the file system, the image
// information, loading an image into a surface, the size names and the log
// lines of their operations.
#pragma once

#include "engine/core/CDeviceObject.h"
#include "engine/core/KestaMemory.h"
#include "platform/GfxDevice.h"
#include "platform/GfxImage.h"

#include <cstdint>

class CBaseSurface : public CDeviceObject {
public:
    using CDeviceObject::CDeviceObject;

    // The source image's size: what pixel coordinates are measured against.
    virtual uint32_t GetImageWidth() const { return m_imageInfo.width; }
    virtual uint32_t GetImageHeight() const { return m_imageInfo.height; }
    const plat::ImageInfo& GetImageInfo() const { return m_imageInfo; }
    virtual uint32_t GetWidth() const { return m_width; }
    virtual uint32_t GetHeight() const { return m_height; }
    virtual plat::Format GetFormat() const { return m_format; }
    bool IsLocked() const { return m_locked; }

    // Makes this render target 0 of the device; false when the device refuses.
    virtual bool SetRenderTarget() = 0;
    // Makes this the device's depth-stencil surface; false when it cannot be one.
    virtual bool SetDepthStencil() = 0;
    // The device texture that is drawn, with one reference for the caller;
    // none for a surface, or for a texture that has lost its device texture.
    virtual plat::GfxTexture* GetTexture() { return nullptr; }

    // Reads the image information of an image file held in memory; a failure
    // is logged with the device's error text.
    bool GetImageInfoFromMemory(const void* data, uint32_t size);
    // Loads the whole source image (as the image information describes it)
    // into (0, 0, width, height) of `surface` with the triangle filter;
    // `colorKey` 0 is none.
    plat::Result LoadSurfaceFromMemory(plat::GfxSurface* surface, const void* data, uint32_t size, uint32_t width,
                                       uint32_t height, uint32_t colorKey);

    // Names the object "KIND [WxH] FORMAT" with its own format.
    void SetSizeName(const char* kind, uint32_t width, uint32_t height);

protected:
    // The device resources are made on; null before the device exists.
    static plat::GfxDevice* Device();
    // A failed device call's result when there is no device at all.
    static plat::Result NoDevice() { return plat::GFXERR_INVALIDCALL; }
    static const char* FormatName(plat::Format format);

    // Reads the whole file through the file system (archives and loose
    // files, LZSS unwrapped); logs "not found" when it cannot.
    static bool LoadFile(const char* file, Kesta::MemPtr<uint8_t>* data, uint32_t* size);

    // The log of an operation is one line: the title in blue, details, and
    // the outcome; failures with a device error end their line in red.
    static void LogTitle(const char* title);
    static void LogText(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // A failed step of a load: the reason in red and " : ", the line going
    // on to the outcome. Returns false.
    static bool FailStep(const char* reason);
    // A red line of its own.
    static void LogFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // "Success!" in green or "Failed!" in red, ending the line.
    static bool LogOutcome(bool succeeded);
    static void LogEnd();

    plat::ImageInfo m_imageInfo{};
    plat::Format m_format = plat::FMT_UNKNOWN;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_locked = false;
};
