// The owner of every surface. Each creating operation makes a CSurface
// registered with this manager and names it; a failed creation releases the
// half-made surface and returns null. Nothing is shared: every call makes a
// surface of its own.
#pragma once

#include "engine/core/CDeviceObjectMgr.h"

#include <cstdint>

class CSurface;

class CSurfaceMgr : public CDeviceObjectMgr {
public:
    using CDeviceObjectMgr::CDeviceObjectMgr;
    ~CSurfaceMgr() override = default;

    // "OFFSCREEN [WxH] FORMAT".
    CSurface* Create(uint32_t width, uint32_t height, int32_t formatCode);
    // Named by the resolved path, and loaded anew on every call.
    CSurface* CreateFromFile(const char* file, int32_t formatCode);
    // "RENDER_TARGET [WxH] FORMAT".
    CSurface* CreateRenderTarget(uint32_t width, uint32_t height, int32_t formatCode);
    // "DEPTH_STENCIL [WxH] FORMAT".
    CSurface* CreateDepthStencil(uint32_t width, uint32_t height, int32_t formatCode);
};
