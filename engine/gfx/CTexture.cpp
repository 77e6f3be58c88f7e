/*
 * Creates, loads, locks, fills, copies and saves one texture. m_texture is the one GetTexture
 * hands out; m_baseTexture, made by CreateRenderTarget and CreateCopy, is its system-memory twin.
 * Pixels go down from m_texture by DownloadRenderTarget and back up by Update, so a lock on a
 * default-pool texture works on the twin. Loading runs from LoadFromFile or LoadFromMemory through
 * CreateFromImageLevels to LoadLevels, and needs m_imageInfo filled beforehand. m_width and
 * m_height may be rounded to powers of two, while m_imageInfo keeps the requested or file size
 * that image coordinates are measured in.
 */
#include "engine/gfx/CTexture.h"

#include "engine/core/Kesta.h"
#include "engine/gfx/CZimLoader.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaImagePrefetch.h"
#include "platform/PlatText.h"

#include <algorithm>
#include <string>

using namespace plat;

namespace {

const char kTextureFailed[] = "テクスチャの生成に失敗しました [ %d x %d ] [ %s ]";

// The 32-bit word ColorFill repeats over the locked rows: one pixel of the
// colour, twice for the 16-bit formats. False for a format whose pixels it
// cannot pack (compressed or unusual layouts, whose rows are no plain run of
// pixels), which are then left alone.
bool PackFillWord(Format format, uint32_t color, uint32_t* word)
{
    const uint32_t a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    uint32_t pixel = 0;
    switch (format) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8: *word = color; return true;
    // Each channel keeps its top bits: 0xFFFF0000 gives 31 << 11 = 0xF800, and the doubled word is
    // 0xF800F800.
    case FMT_R5G6B5: pixel = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3); break;
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5: pixel = (a > 127 ? 1u : 0u) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); break;
    case FMT_A4R4G4B4:
    // 0x80FF4020 gives 0x8000 | 0xF00 | 0x40 | 0x2 = 0x8F42.
    case FMT_X4R4G4B4: pixel = (a & 0xF0) << 8 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4); break;
    default: return false;
    }
    *word = pixel | pixel << 16;
    return true;
}

int32_t ScaleCoordinate(int32_t v, uint32_t textureSize, uint32_t imageSize)
{
    // The product is taken in 64 bits so it cannot overflow, and the division rounds down: 50 in a
    // 300-pixel image on a 512-pixel texture gives 25600 / 300 = 85. v must not be negative and
    // imageSize must not be 0; ImageRectToTexture checks the latter.
    return static_cast<int32_t>(uint64_t{static_cast<uint32_t>(v)} * textureSize / imageSize);
}

// Points `rect` (given in the texture's image pixels) at the same rectangle
// in texture pixels, kept in `storage`. Null stays null (the whole level).
// False for a texture without an image size to measure against.
bool ImageRectToTexture(const CTexture& texture, const Rect*& rect, Rect* storage)
{
    if (!rect)
        return true;
    const uint32_t iw = texture.GetImageWidth(), ih = texture.GetImageHeight();
    if (iw == 0 || ih == 0)
        return false;
    const uint32_t tw = texture.GetWidth(), th = texture.GetHeight();
    *storage = {ScaleCoordinate(rect->left, tw, iw), ScaleCoordinate(rect->top, th, ih),
                ScaleCoordinate(rect->right, tw, iw), ScaleCoordinate(rect->bottom, th, ih)};
    // The caller's pointer now refers to storage, which has to live as long as the rectangle is
    // used.
    rect = storage;
    return true;
}

}  // namespace

uint32_t CTexture::PowerOfTwoSize(uint32_t request, uint32_t limit)
{
    // Rounds up, then halves until the limit is met: 300 becomes 512, or 256 under a limit of 256.
    // A request of 0 gives 1, and the test against 0x80000000 stops the shift before the bit would
    // fall out and leave 0.
    uint32_t size = 1;
    while (size < request && size < 0x80000000u)
        size <<= 1;
    while (size > limit && size > 1)
        size >>= 1;
    return size;
}

CTexture::CTexture(CBaseMgr* manager) : CBaseSurface(manager) {}

CTexture::~CTexture() = default;

// ---- Device loss ------------------------------------------------------------------

void CTexture::OnLostDevice()
{
    // Default-pool resources must be released before a device can be reset; managed ones survive
    // it. m_baseTexture lies in system memory and is kept, so its pixels are there for the reset.
    if (m_pool == POOL_DEFAULT)
        m_texture.Reset();
}

void CTexture::OnResetDevice()
{
    if (m_pool != POOL_DEFAULT)
        return;
    const bool target = m_kind == KIND_RENDER_TARGET;
    // Size and format still hold the values of the creation, so the new texture matches a
    // surviving m_baseTexture.
    const Result result = MakeTexture(m_texture, 1, target ? USAGE_RENDERTARGET : 0, POOL_DEFAULT);
    if (Failed(result)) {
        LogFailure("テクスチャの生成に失敗しました [ %s ]", GetErrorString(result));
        return;
    }
    // A render target's contents are drawn anew; other textures come back
    // from their system-memory copy when they have one.
    if (!target)
        Update();
}

bool CTexture::SetRenderTarget()
{
    GfxRef<GfxSurface> surface(GetSurface());
    GfxDevice* device = Device();
    return surface && device && Succeeded(device->SetRenderTarget(0, surface.Get()));
}

GfxTexture* CTexture::GetTexture()
{
    if (m_texture)
        m_texture->AddRef();
    return m_texture.Get();
}

// ---- Creation ---------------------------------------------------------------------

Result CTexture::MakeTexture(GfxRef<GfxTexture>& out, uint32_t levels, uint32_t usage, Pool pool) const
{
    GfxDevice* device = Device();
    if (!device)
        return NoDevice();
    // Size and format come from the members, so set them first. m_texture and m_baseTexture made
    // one after the other thus agree in both, as UpdateTexture and GetRenderTargetData require.
    return device->CreateTexture(m_width, m_height, levels, usage, m_format, pool, out.Put());
}

void CTexture::SetPowerOfTwoSize(uint32_t width, uint32_t height)
{
    // With limits of 1024 or more, 640 x 480 becomes 1024 x 512. Only m_width and m_height change;
    // m_imageInfo keeps the unrounded size.
    KestaDeviceCaps caps{};
    Kesta3D::GetDeviceCaps(&caps);
    m_width = PowerOfTwoSize(width, caps.maxTextureWidth);
    m_height = PowerOfTwoSize(height, caps.maxTextureHeight);
}

void CTexture::SetRequest(uint32_t width, uint32_t height, Format format, Kind kind, Pool pool)
{
    // Stores the size exactly as asked, in m_imageInfo too. Callers that round must do so after
    // this, or the rounded size would be overwritten.
    m_imageInfo = ImageInfo{};
    m_imageInfo.width = width;
    m_imageInfo.height = height;
    m_imageInfo.format = format;
    m_format = format;
    m_width = width;
    m_height = height;
    m_kind = kind;
    m_pool = pool;
}

void CTexture::LogSize() const
{
    LogText(" : SIZE [ %d x %d ] FORMAT [ %s ] : ", static_cast<int>(m_width), static_cast<int>(m_height),
            FormatName(m_format));
}

bool CTexture::Create(uint32_t width, uint32_t height, int32_t formatCode)
{
    LogTitle("CTexture::Create");
    SetRequest(width, height, Kesta3D::GetFormat(formatCode), KIND_IMAGE, POOL_MANAGED);
    SetPowerOfTwoSize(width, height);
    const Result result = MakeTexture(m_texture, 1, 0, POOL_MANAGED);
    if (Failed(result)) {
        LogFailure(" テクスチャの生成に失敗しました [ %d x %d ] [ %s ]", static_cast<int>(m_width),
                   static_cast<int>(m_height), GetErrorString(result));
        return false;
    }
    LogSize();
    LogEnd();
    return true;
}

bool CTexture::CreateEx(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool)
{
    LogTitle("CTexture::CreateEx");
    // The size is used unrounded, and no system-memory copy is made here: a default-pool texture
    // from this method on a new object cannot be locked.
    SetRequest(width, height, format, (usage & USAGE_RENDERTARGET) ? KIND_RENDER_TARGET : KIND_IMAGE, pool);
    const Result result = MakeTexture(m_texture, levels, usage, pool);
    if (Failed(result)) {
        LogFailure(kTextureFailed, static_cast<int>(width), static_cast<int>(height), GetErrorString(result));
        return false;
    }
    LogSize();
    LogEnd();
    return true;
}

bool CTexture::MakeTargetTextures(const char* baseWhat)
{
    // The system-memory texture comes first; the variable what follows the step being tried, so
    // the log names the one that failed.
    Result result = MakeTexture(m_baseTexture, 1, 0, POOL_SYSTEMMEM);
    const char* what = baseWhat;
    if (Succeeded(result)) {
        result = MakeTexture(m_texture, 1, USAGE_RENDERTARGET, POOL_DEFAULT);
        what = "テクスチャ";
    }
    if (Failed(result))
        LogFailure("%sの生成に失敗しました [ %d x %d ] [ %s ]", what, static_cast<int>(m_width),
                   static_cast<int>(m_height), GetErrorString(result));
    return Succeeded(result);
}

bool CTexture::CreateRenderTarget(uint32_t width, uint32_t height, int32_t formatCode)
{
    LogTitle("CTexture::CreateRenderTarget");
    SetRequest(width, height, Kesta3D::GetFormat(formatCode), KIND_RENDER_TARGET, POOL_DEFAULT);
    SetPowerOfTwoSize(width, height);
    if (!MakeTargetTextures("ベーステクスチャ"))
        return false;
    LogSize();
    return LogOutcome(true);
}

bool CTexture::CreateCopy(CTexture* source)
{
    if (!source)
        return false;
    m_imageInfo = source->m_imageInfo;
    m_width = source->m_width;
    m_height = source->m_height;
    m_format = source->m_format;
    m_kind = KIND_RENDER_TARGET;
    m_pool = POOL_DEFAULT;
    if (!MakeTargetTextures("テクスチャ"))
        return false;
    GfxRef<GfxSurface> from(source->GetSurface());
    GfxRef<GfxSurface> to;
    // The source's pixels go into the system-memory texture first, and Update below sends them on
    // to m_texture. A source without a surface counts as an invalid call.
    Result result = from ? m_baseTexture->GetSurfaceLevel(0, to.Put()) : GFXERR_INVALIDCALL;
    if (Succeeded(result))
        result = Device()->GetRenderTargetData(from.Get(), to.Get());
    if (Failed(result)) {
        LogFailure("テクスチャのコピーに失敗しました [ %s ]", GetErrorString(result));
        return false;
    }
    Update();
    LogSize();
    LogEnd();
    return true;
}

bool CTexture::CreateFromZIM(const char* archive, const char* image, int32_t formatCode)
{
    LogTitle("CTexture::CreateFromZIM");
    LogText(": [ %s / %s ] : ", archive ? archive : "", image ? image : "");
    CZimLoader loader;
    if (const char* error = loader.Load(archive, image)) {
        LogFailure("ファイルの読み込みに失敗しました [ %s ]", error);
        return LogOutcome(false);
    }
    const bool loaded = LoadFromMemory(loader.GetDDSData(), loader.GetDDSSize(), formatCode, 0);
    // The DDS bytes belong to the loader, so they are freed only once the texture has been filled
    // from them.
    loader.Free();
    return LogOutcome(loaded);
}

bool CTexture::CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey)
{
    LogTitle("CTexture::CreateFromFile");
    LogText(" : [ %s ] : ", file ? file : "");
    return LogOutcome(LoadFromFile(file, formatCode, colorKey));
}

bool CTexture::CreateFromMemory(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey)
{
    LogTitle("CTexture::CreateFromMemory");
    return LogOutcome(LoadFromMemory(data, size, formatCode, colorKey));
}

bool CTexture::LoadFromMemory(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey)
{
    // The old texture goes first, so a failed load leaves none behind.
    m_texture.Reset();
    // GetImageInfoFromMemory must come first: CreateFromImage takes size and format from the
    // m_imageInfo it fills.
    return GetImageInfoFromMemory(data, size) && CreateFromImage(data, size, formatCode, colorKey);
}

bool CTexture::LoadFromFile(const char* file, int32_t formatCode, uint32_t colorKey)
{
    m_texture.Reset();
    PreparedSurfacePixels prepared;
    // Pixels decoded ahead of time are used if they fit this load; otherwise the file is read and
    // decoded here.
    if (TakePrepared(file, formatCode, colorKey, &prepared)) {
        const bool created = CreateFromImageLevels(
            formatCode, [&](GfxSurface* surface, const SurfaceDesc&) { return LoadSurfaceFromPreparedPixels(surface, &prepared); });
        return created || FailStep("テクスチャの生成に失敗");
    }
    Kesta::MemPtr<uint8_t> data;
    uint32_t size = 0;
    if (!LoadFile(file, &data, &size))
        return false;
    if (!GetImageInfoFromMemory(data.get(), size))
        return FailStep("画像データの展開に失敗");
    if (!CreateFromImage(data.get(), size, formatCode, colorKey))
        return FailStep("テクスチャの生成に失敗");
    return true;
}

bool CTexture::TakePrepared(const char* file, int32_t formatCode, uint32_t colorKey, PreparedSurfacePixels* pixels)
{
    KestaImagePrefetch::Prepared prepared;
    if (!KestaImagePrefetch::Take(file, formatCode, colorKey, &prepared))
        return false;
    // The worker worked out the texture's size and format as this load
    // will; should they differ, its pixels are of no use.
    KestaDeviceCaps caps{};
    Kesta3D::GetDeviceCaps(&caps);
    const ImageInfo& info = prepared.info;
    if (prepared.pixels.GetFormat() != Kesta3D::GetFormat(formatCode, info.format) ||
        prepared.pixels.Width() != PowerOfTwoSize(info.width, caps.maxTextureWidth) ||
        prepared.pixels.Height() != PowerOfTwoSize(info.height, caps.maxTextureHeight))
        return false;
    // m_imageInfo is written only once the pixels are accepted, so a mismatch leaves it for the
    // ordinary load to fill.
    m_imageInfo = info;
    *pixels = std::move(prepared.pixels);
    return true;
}

bool CTexture::CreateFromImage(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey)
{
    return CreateFromImageLevels(formatCode, [&](GfxSurface* surface, const SurfaceDesc& desc) {
        // The whole image is stretched over the whole level.
        return LoadSurfaceFromMemory(surface, data, size, desc.width, desc.height, colorKey);
    });
}

bool CTexture::CreateFromImageLevels(int32_t formatCode, const LevelLoader& load)
{
    SetPowerOfTwoSize(m_imageInfo.width, m_imageInfo.height);
    m_kind = KIND_IMAGE;
    m_format = Kesta3D::GetFormat(formatCode, m_imageInfo.format);
    m_pool = POOL_MANAGED;
    const Result result = MakeTexture(m_texture, 1, 0, POOL_MANAGED);
    if (Failed(result)) {
        LogFailure(kTextureFailed, static_cast<int>(m_width), static_cast<int>(m_height), GetErrorString(result));
        m_texture.Reset();
        return false;
    }
    // A texture with only some levels filled is dropped, so m_texture is either complete or null
    // after this.
    if (!LoadLevels(load)) {
        m_texture.Reset();
        return false;
    }
    LogText("SIZE [ %d x %d ] FORMAT [ %s ] MIPMAP [ %d ] : ", static_cast<int>(m_width), static_cast<int>(m_height),
            FormatName(m_format), static_cast<int>(m_texture->GetLevelCount()));
    Update();
    return true;
}

bool CTexture::LoadLevels(const LevelLoader& load)
{
    for (uint32_t level = 0; level < m_texture->GetLevelCount(); ++level) {
        GfxRef<GfxSurface> surface;
        SurfaceDesc desc{};
        Result result = m_texture->GetSurfaceLevel(level, surface.Put());
        if (Succeeded(result))
            result = surface->GetDesc(&desc);
        if (Failed(result)) {
            LogFailure("サーフェイスの取得に失敗しました [ %s ]", GetErrorString(result));
            return false;
        }
        result = load(surface.Get(), desc);
        if (Failed(result)) {
            LogFailure("画像の読み込みに失敗しました [ %s ]", GetErrorString(result));
            return false;
        }
    }
    return true;
}

// ---- Pixels -----------------------------------------------------------------------

GfxTexture* CTexture::LockTarget() const { return m_pool == POOL_DEFAULT ? m_baseTexture.Get() : m_texture.Get(); }

bool CTexture::Lock(const Rect* rect, void** bits, int32_t* pitch, uint32_t* width, uint32_t* height, Format* format)
{
    if (!m_texture)
        return false;
    // A second lock would hand out nothing; the caller must not go on as if
    // it had pixels.
    if (m_locked) {
        LogFailure("テクスチャは既にロックされています");
        return false;
    }
    // Refreshes the copy with what the device has drawn. For a texture that is no render target it
    // returns false, which is no error here, so the result is not looked at.
    DownloadRenderTarget();
    // A default-pool texture is read and written through its system-memory
    // copy; one made without a copy has nothing that can be locked.
    GfxTexture* target = LockTarget();
    LockedRect locked{};
    const Result result = target ? target->LockRect(0, &locked, rect, 0) : GFXERR_INVALIDCALL;
    if (Failed(result)) {
        LogFailure("テクスチャのロックに失敗しました [ %s ]", GetErrorString(result));
        return false;
    }
    m_locked = true;
    if (format)
        *format = m_format;
    // bits points at the rectangle's first pixel: {16, 8, 48, 40} reports 32 x 32, with bits at
    // pixel (16, 8) and rows pitch bytes apart.
    if (width)
        *width = rect ? static_cast<uint32_t>(rect->right - rect->left) : m_width;
    if (height)
        *height = rect ? static_cast<uint32_t>(rect->bottom - rect->top) : m_height;
    if (bits)
        *bits = locked.bits;
    if (pitch)
        *pitch = locked.pitch;
    return true;
}

void CTexture::Unlock()
{
    // An unmatched call does nothing. Writes to a default-pool texture have only reached the copy
    // at this point; Update must follow to show them, as ColorFill does.
    if (!m_locked)
        return;
    if (GfxTexture* target = LockTarget())
        target->UnlockRect(0);
    m_locked = false;
}

bool CTexture::DownloadRenderTarget()
{
    // Both textures are needed, since the pixels go from the device's one into the system-memory
    // one of equal size and format.
    if (m_kind != KIND_RENDER_TARGET || !m_texture || !m_baseTexture)
        return false;
    GfxRef<GfxSurface> from, to;
    Result result = m_texture->GetSurfaceLevel(0, from.Put());
    if (Succeeded(result))
        result = m_baseTexture->GetSurfaceLevel(0, to.Put());
    if (Failed(result)) {
        LogFailure("サーフェイスの取得に失敗 [%s]", GetErrorString(result));
        return false;
    }
    GfxDevice* device = Device();
    result = device ? device->GetRenderTargetData(from.Get(), to.Get()) : NoDevice();
    if (Failed(result)) {
        LogFailure("テクスチャのコピー処理に失敗 [%s]", GetErrorString(result));
        return false;
    }
    return true;
}

void CTexture::Update()
{
    if (!m_texture || !m_baseTexture)
        return;
    // UpdateTexture copies only regions marked dirty, so the whole source is marked to make sure
    // that all of it is sent.
    m_baseTexture->AddDirtyRect(nullptr);
    m_texture->AddDirtyRect(nullptr);
    GfxDevice* device = Device();
    const Result result = device ? device->UpdateTexture(m_baseTexture.Get(), m_texture.Get()) : NoDevice();
    if (Failed(result))
        LogFailure("UpdateTexture() に失敗しました [ %s ]", GetErrorString(result));
}

bool CTexture::ColorFill(uint32_t color)
{
    void* bits = nullptr;
    int32_t pitch = 0;
    uint32_t height = 0;
    Format format = FMT_UNKNOWN;
    if (!Lock(nullptr, &bits, &pitch, nullptr, &height, &format))
        return false;
    uint32_t word = 0;
    const bool packed = PackFillWord(format, color, &word);
    // Whole rows are filled, padding included: a 16-bit texture 256 wide with a pitch of 512 takes
    // 128 words a row, two pixels each.
    if (packed)
        for (uint32_t y = 0; y < height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + ptrdiff_t{pitch} * y), pitch / 4,
                        word);
    Unlock();
    // The upload waits for Unlock, because a locked texture cannot be the source of UpdateTexture.
    if (packed)
        Update();
    return packed;
}

bool CTexture::CopyRect(const Rect* destRect, CTexture* source, const Rect* sourceRect, bool inImagePixels)
{
    GfxDevice* device = Device();
    if (!source || !device)
        return false;
    GfxRef<GfxSurface> dest(GetSurface());
    GfxRef<GfxSurface> from(source->GetSurface());
    // These hold the scaled rectangles that destRect and sourceRect are redirected to, so they
    // must outlive the StretchRect calls.
    Rect destScaled{}, sourceScaled{};
    if (!dest || !from ||
        (inImagePixels && (!ImageRectToTexture(*this, destRect, &destScaled) ||
                           !ImageRectToTexture(*source, sourceRect, &sourceScaled))))
        return false;
    Result result = GFXERR_INVALIDCALL;
    // Devices differ in the filters they accept for a copy, so the filters are tried in this order
    // until one succeeds.
    for (TextureFilter filter : {TEXF_LINEAR, TEXF_POINT, TEXF_NONE}) {
        result = device->StretchRect(from.Get(), sourceRect, dest.Get(), destRect, filter);
        if (Succeeded(result))
            break;
    }
    return Succeeded(result);
}

// ---- Device objects ---------------------------------------------------------------

GfxSurface* CTexture::GetSurface()
{
    GfxRef<GfxSurface> surface;
    // GetSurfaceLevel already adds the reference, and Detach passes it to the caller; without a
    // texture the result is null.
    if (m_texture)
        m_texture->GetSurfaceLevel(0, surface.Put());
    return surface.Detach();
}

GfxTexture* CTexture::GetBaseTexture()
{
    // The system-memory copy is preferred; a managed texture can stand for itself, and any other
    // without a copy gives null.
    GfxTexture* base = m_baseTexture ? m_baseTexture.Get() : m_pool == POOL_MANAGED ? m_texture.Get() : nullptr;
    if (base)
        base->AddRef();
    return base;
}

GfxSurface* CTexture::GetBaseSurface()
{
    GfxRef<GfxTexture> base(GetBaseTexture());
    GfxRef<GfxSurface> surface;
    if (base)
        base->GetSurfaceLevel(0, surface.Put());
    return surface.Detach();
}

// Divides by the image's width, not the texture's, because the image is stretched over the whole
// level: 320 in a 640-pixel image gives 0.5 even on a 1024-pixel texture. The width must not be 0.
float CTexture::PixelToTexelU(float x) const { return x / static_cast<float>(m_imageInfo.width); }

float CTexture::PixelToTexelV(float y) const { return y / static_cast<float>(m_imageInfo.height); }

bool CTexture::SaveToFile(const char* path, ImageFileFormat fileFormat)
{
    if (!m_texture || !path)
        return false;
    DownloadRenderTarget();
    GfxRef<GfxTexture> base(GetBaseTexture());
    if (!base)
        return false;
    // The game's paths are Shift-JIS with either separator; the file is
    // written relative to the program folder.
    std::string native = Cp932ToUtf8(path);
    // Separators are changed only after the conversion, since 0x5C can also be the second byte of
    // a Shift-JIS character.
    std::replace(native.begin(), native.end(), '\\', '/');
    Kesta::ResetCurrentDirectory();
    return Succeeded(SaveTextureToFile(native, fileFormat, base.Get()));
}
