/*
 * Each creation passes a lambda holding the CTexture call that does the work to Construct or
 * ConstructShared, which build the object and run it. The unshared textures made empty or by
 * copying are named only once creation has succeeded. The file and archive paths first work out a
 * key, by which an existing texture can be found instead of loading again.
 */
#include "engine/gfx/CTextureMgr.h"

#include "engine/gfx/CTexture.h"

CTexture* CTextureMgr::Create(uint32_t width, uint32_t height, int32_t formatCode)
{
    // The lambda captures the arguments by reference, so it is valid only during this call and
    // must not be stored.
    CTexture* texture = Construct<CTexture>([&](CTexture& t) { return t.Create(width, height, formatCode); });
    if (texture)
        texture->SetSizeName("OFFSCREEN", width, height);
    return texture;
}

CTexture* CTextureMgr::CreateEx(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                plat::Format format, plat::Pool pool)
{
    CTexture* texture =
        Construct<CTexture>([&](CTexture& t) { return t.CreateEx(width, height, levels, usage, format, pool); });
    if (texture)
        texture->SetSizeName("OFFSCREEN_EX", width, height);
    return texture;
}

CTexture* CTextureMgr::CreateRenderTarget(uint32_t width, uint32_t height, int32_t formatCode)
{
    CTexture* texture =
        Construct<CTexture>([&](CTexture& t) { return t.CreateRenderTarget(width, height, formatCode); });
    if (texture)
        texture->SetSizeName("RENDER_TARGET", width, height);
    return texture;
}

CTexture* CTextureMgr::CreateCopy(CTexture* source)
{
    CTexture* texture = Construct<CTexture>([&](CTexture& t) { return t.CreateCopy(source); });
    // The source's size is read only after CreateCopy has succeeded with it.
    if (texture)
        texture->SetSizeName("RENDER_TARGET", source->GetWidth(), source->GetHeight());
    return texture;
}

CTexture* CTextureMgr::CreateFromZIM(const char* archive, const char* image, int32_t formatCode)
{
    // An archive the file system cannot find goes on to the load, which
    // fails and says so in the log.
    char key[kNameSize];
    const bool share = ArchiveImageKey(archive, image, key);
    return ConstructShared<CTexture>(key, share,
                                     [&](CTexture& t) { return t.CreateFromZIM(archive, image, formatCode); });
}

CTexture* CTextureMgr::CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey)
{
    char key[kNameSize];
    if (!FileKey(file, key))
        return nullptr;
    // FileKey has succeeded by now, so sharing is unconditional. The key only identifies the
    // texture: the load itself still gets the name the caller passed.
    return ConstructShared<CTexture>(key, true,
                                     [&](CTexture& t) { return t.CreateFromFile(file, formatCode, colorKey); });
}

CTexture* CTextureMgr::CreateFromMemory(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey)
{
    return Construct<CTexture>([&](CTexture& t) { return t.CreateFromMemory(data, size, formatCode, colorKey); });
}

// The cast is unchecked. It holds because the creating methods here construct nothing but CTexture
// objects in this manager.
CTexture* CTextureMgr::FindByName(const char* name) { return static_cast<CTexture*>(FindObjectByName(name)); }
