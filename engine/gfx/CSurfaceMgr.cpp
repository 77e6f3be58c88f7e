/*
 * Makes surfaces through Construct, which runs the matching CSurface creation inside a lambda, and
 * then names the result. Naming comes last because only a surface that was made successfully gets
 * that far; a null passes straight through to the caller. Three of the methods name by kind and
 * size, the fourth by path.
 */
#include "engine/gfx/CSurfaceMgr.h"

#include "engine/file/KestaFile.h"
#include "engine/gfx/CSurface.h"

namespace {

CSurface* NamedBySize(CSurface* surface, const char* kind, uint32_t width, uint32_t height)
{
    if (surface)
        surface->SetSizeName(kind, width, height);
    return surface;
}

}  // namespace

CSurface* CSurfaceMgr::Create(uint32_t width, uint32_t height, int32_t formatCode)
{
    return NamedBySize(Construct<CSurface>([&](CSurface& s) { return s.Create(width, height, formatCode); }),
                       "OFFSCREEN", width, height);
}

CSurface* CSurfaceMgr::CreateFromFile(const char* file, int32_t formatCode)
{
    CSurface* surface = Construct<CSurface>([&](CSurface& s) { return s.CreateFromFile(file, formatCode); });
    char path[KestaFile::kMaxPath];
    // When the path cannot be resolved the surface is still returned, only without this name.
    if (surface && KestaFile::ResolvePath(path, file))
        surface->SetName(path);
    return surface;
}

CSurface* CSurfaceMgr::CreateRenderTarget(uint32_t width, uint32_t height, int32_t formatCode)
{
    return NamedBySize(
        Construct<CSurface>([&](CSurface& s) { return s.CreateRenderTarget(width, height, formatCode); }),
        "RENDER_TARGET", width, height);
}

CSurface* CSurfaceMgr::CreateDepthStencil(uint32_t width, uint32_t height, int32_t formatCode)
{
    return NamedBySize(
        Construct<CSurface>([&](CSurface& s) { return s.CreateDepthStencil(width, height, formatCode); }),
        "DEPTH_STENCIL", width, height);
}
