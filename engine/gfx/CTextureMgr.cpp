#include "engine/gfx/CTextureMgr.h"

#include "engine/file/KestaFile.h"
#include "engine/file/KestaSjis.h"
#include "engine/gfx/CTexture.h"

#include <cstdio>

CTexture* CTextureMgr::Create(uint32_t width, uint32_t height, int32_t formatCode)
{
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
    if (texture)
        texture->SetSizeName("RENDER_TARGET", source->GetWidth(), source->GetHeight());
    return texture;
}

CTexture* CTextureMgr::CreateFromZIM(const char* archive, const char* image, int32_t formatCode)
{
    // An archive the file system cannot find goes on to the load, which
    // fails and says so in the log.
    char path[KestaFile::kMaxPath];
    char key[CBaseObject::kNameSize] = {};
    if (archive && image && KestaFile::ResolvePath(path, archive)) {
        const int length = std::snprintf(key, sizeof key, "%s[%s]", path, image);
        // A key cut short by the name buffer could be another image's.
        const bool whole = length >= 0 && static_cast<size_t>(length) < sizeof key;
        if (whole)
            if (CTexture* shared = FindByName(key))
                return shared;
    }
    CTexture* texture =
        Construct<CTexture>([&](CTexture& t) { return t.CreateFromZIM(archive, image, formatCode); });
    if (texture)
        texture->SetName(key);
    return texture;
}

CTexture* CTextureMgr::CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey)
{
    char path[KestaFile::kMaxPath];
    if (!file || !KestaFile::ResolvePath(path, file))
        return nullptr;
    if (CTexture* shared = FindByName(path))
        return shared;
    CTexture* texture =
        Construct<CTexture>([&](CTexture& t) { return t.CreateFromFile(file, formatCode, colorKey); });
    if (texture)
        texture->SetName(path);
    return texture;
}

CTexture* CTextureMgr::CreateFromMemory(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey)
{
    return Construct<CTexture>([&](CTexture& t) { return t.CreateFromMemory(data, size, formatCode, colorKey); });
}

CTexture* CTextureMgr::FindByName(const char* name)
{
    for (CBaseObject* object = GetTop(); object; object = GetNext(object))
        if (Kesta::EqualsIgnoreCaseSjis(object->GetName(), name)) {
            object->AddRef();
            return static_cast<CTexture*>(object);
        }
    return nullptr;
}
