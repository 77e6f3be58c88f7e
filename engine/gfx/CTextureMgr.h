// The owner of every texture. Each creating operation makes a CTexture
// registered with this manager and names it; a failed creation releases the
// half-made texture and returns null, a successful one returns the texture
// with one reference for the caller.
//
// Textures loaded from a file are shared by the path the file system
// resolves, and textures from a ZIM archive by "archive[image]": asking again
// (in any letter case) returns the same texture with one more reference,
// whatever format code and colour key the second caller gives.
#pragma once

#include "engine/core/CDeviceObjectMgr.h"
#include "platform/GfxTypes.h"

#include <cstdint>

class CTexture;

class CTextureMgr : public CDeviceObjectMgr {
public:
    using CDeviceObjectMgr::CDeviceObjectMgr;
    ~CTextureMgr() override = default;

    // "OFFSCREEN [WxH] FORMAT" (the requested size).
    CTexture* Create(uint32_t width, uint32_t height, int32_t formatCode);
    // "OFFSCREEN_EX [WxH] FORMAT".
    CTexture* CreateEx(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, plat::Format format,
                       plat::Pool pool);
    // "RENDER_TARGET [WxH] FORMAT" (the requested size).
    CTexture* CreateRenderTarget(uint32_t width, uint32_t height, int32_t formatCode);
    // "RENDER_TARGET [WxH] FORMAT" with the source's size and format.
    CTexture* CreateCopy(CTexture* source);
    // Shared by "resolved archive path[image]".
    CTexture* CreateFromZIM(const char* archive, const char* image, int32_t formatCode);
    // Shared by the resolved path; null, without making a texture, when the
    // file system cannot find the file.
    CTexture* CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey);
    // Unnamed and never shared.
    CTexture* CreateFromMemory(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey);

    // The offset the 2D sprites and sheets inset their source rectangles by.
    float GetTexelOffset() const { return m_texelOffset; }
    void SetTexelOffset(float offset) { m_texelOffset = offset; }

    // The first texture (from the head of the list) whose name equals `name`
    // without regard to ASCII case, with one more reference; null when none.
    CTexture* FindByName(const char* name);

private:
    float m_texelOffset = 0.0f;
};
