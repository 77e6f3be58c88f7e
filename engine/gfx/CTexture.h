// An image the engine draws: loaded from an image file (through the file
// system, from a ZIM archive or from memory) into a power-of-two texture that
// the image is stretched over, made empty for code that fills it itself, or
// a render target with a system-memory copy for reading it back.
//
// Pixel coordinates are measured against the source image (for textures made
// empty, the requested size), never against the texture's power-of-two size:
// a 100 x 60 image in a 128 x 64 texture has PixelToTexelU(50) = 0.5.
//
// Images live in the managed pool and survive a device loss untouched; render
// targets and other default-pool textures release their drawn texture when
// the device is lost and make it again after the reset (render targets with
// undefined contents, the others updated from their system-memory copy).
// Made only through CTextureMgr; main thread only.
#pragma once

#include "engine/gfx/CBaseSurface.h"

#include <cstdint>
#include <functional>

class CBaseMgr;

class CTexture : public CBaseSurface {
public:
    // What a device reset rebuilds.
    enum Kind : int32_t {
        KIND_RENDER_TARGET = 0,
        KIND_IMAGE = 2,
    };

    explicit CTexture(CBaseMgr* manager);
    // Releases the system-memory texture, then the drawn one.
    ~CTexture() override;

    void OnLostDevice() override;
    void OnResetDevice() override;
    // Level 0 of the drawn texture becomes render target 0.
    bool SetRenderTarget() override;
    // A texture never is one.
    bool SetDepthStencil() override { return false; }
    plat::GfxTexture* GetTexture() override;

    // ---- Creation (each true on success; failures are logged) ----

    // An empty managed texture of the power-of-two size for the request.
    bool Create(uint32_t width, uint32_t height, int32_t formatCode);
    // A texture of exactly these values; no system-memory copy.
    bool CreateEx(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, plat::Format format,
                  plat::Pool pool);
    // A default-pool render target with a system-memory copy.
    bool CreateRenderTarget(uint32_t width, uint32_t height, int32_t formatCode);
    // A render target holding a copy of `source`, which must be one.
    bool CreateCopy(CTexture* source);
    // The named image of a ZIM archive.
    bool CreateFromZIM(const char* archive, const char* image, int32_t formatCode);
    // An image file found through the file system. `colorKey` 0 is none.
    bool CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey);
    // An image file held in memory.
    bool CreateFromMemory(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey);
    // The loading steps of the two above, without their log title and outcome.
    bool LoadFromMemory(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey);
    bool LoadFromFile(const char* file, int32_t formatCode, uint32_t colorKey);
    // The managed texture for an image whose information has been read;
    // format code 0 keeps the image file's own format.
    bool CreateFromImage(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey);

    // ---- Pixels ----

    // Locks level 0 (of the system-memory copy for default-pool textures,
    // after reading a render target back into it) over `rect` (null: all).
    // Every output may be null. False when there is nothing to lock or the
    // texture is already locked; the outputs are then left alone.
    bool Lock(const plat::Rect* rect, void** bits, int32_t* pitch, uint32_t* width, uint32_t* height,
              plat::Format* format);
    // Does not upload: a caller that changed a default-pool texture calls Update.
    void Unlock();
    // Stretch-copies a rectangle of `source`'s drawn texture onto one of this
    // texture's (null: the whole level), with the linear filter, else point,
    // else none. With `inImagePixels` each rectangle is given in its own
    // texture's image pixels.
    bool CopyRect(const plat::Rect* destRect, CTexture* source, const plat::Rect* sourceRect, bool inImagePixels);
    // A render target's contents into its system-memory copy; false for any
    // other texture.
    bool DownloadRenderTarget();
    // The system-memory copy into the drawn texture, when both exist.
    void Update();
    // Fills every pixel with the ARGB colour, packed for the texture's format
    // (32-bit and the 16-bit formats); writes nothing for other formats.
    bool ColorFill(uint32_t color);

    // ---- Device objects, each with one reference for the caller, or null ----

    // Level 0 of the drawn texture.
    plat::GfxSurface* GetSurface();
    // Level 0 of the system-memory copy, else of a managed drawn texture.
    plat::GfxSurface* GetBaseSurface();
    // The system-memory copy, else a managed drawn texture.
    plat::GfxTexture* GetBaseTexture();

    float PixelToTexelU(float x) const;
    float PixelToTexelV(float y) const;

    // Writes the system-memory copy (after reading a render target back) or
    // the managed drawn texture to `path` (Shift-JIS) as an image file.
    bool SaveToFile(const char* path, plat::ImageFileFormat fileFormat);

    Kind GetKind() const { return m_kind; }
    plat::Pool GetPool() const { return m_pool; }

    // The smallest power of two that holds `request`, halved while it is
    // above the device's `limit`: a texture's side for an image's.
    static uint32_t PowerOfTwoSize(uint32_t request, uint32_t limit);

private:
    using LevelLoader = std::function<plat::Result(plat::GfxSurface* surface, const plat::SurfaceDesc& desc)>;
    plat::Result MakeTexture(plat::GfxRef<plat::GfxTexture>& out, uint32_t levels, uint32_t usage,
                             plat::Pool pool) const;
    // The power-of-two size for a request, within the device's limits.
    void SetPowerOfTwoSize(uint32_t width, uint32_t height);
    // An empty texture's request: the image information (size and format),
    // the texture's size (before any power-of-two rounding), kind and pool.
    void SetRequest(uint32_t width, uint32_t height, plat::Format format, Kind kind, plat::Pool pool);
    // " : SIZE [ W x H ] FORMAT [ F ] : " of the texture as made.
    void LogSize() const;
    // The drawn render target and its system-memory copy; `baseFailure` is the
    // log line for a copy that cannot be made.
    bool MakeTargetTextures(const char* baseFailure);
    // CreateFromImage with each level filled by `load`.
    bool CreateFromImageLevels(int32_t formatCode, const LevelLoader& load);
    bool LoadLevels(const LevelLoader& load);
    // Takes the pixels a worker prepared for this load when they fit the
    // texture the image would make (KestaImagePrefetch.h); the image
    // information is then this texture's.
    bool TakePrepared(const char* file, int32_t formatCode, uint32_t colorKey, plat::PreparedSurfacePixels* pixels);
    // The texture whose level 0 Lock and Unlock work on.
    plat::GfxTexture* LockTarget() const;

    Kind m_kind = KIND_IMAGE;
    plat::GfxRef<plat::GfxTexture> m_texture;
    plat::GfxRef<plat::GfxTexture> m_baseTexture;
    plat::Pool m_pool = plat::POOL_DEFAULT;
};
