// The device's resources: surfaces, textures, vertex and index buffers, queries.
// Internal to the device.
#pragma once

#include "platform/GfxDevice.h"
#include "platform/GfxFormat.h"
#include "platform/PlatBigBlock.h"
#include "platform/PlatCounted.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace plat::gfx {

class DeviceImpl;

// Pixels of one surface. Rows are `pitch` bytes apart; the pitch is a
// multiple of four bytes.
//
// A 32-bit buffer whose alpha is its top byte also knows, row by row, which
// stretches of kClearRunTexels texels have alpha 0 throughout, so that
// drawing can pass over them. The map is worked out lazily, row by row, and
// forgotten whenever the pixels may change: every writable access (Row, At)
// forgets it, and a writer that keeps a pointer past the access (a lock)
// calls ForgetClearRuns when it is done.
class PixelBuffer {
public:
    PixelBuffer(const FormatLayout& layout, uint32_t width, uint32_t height);

    static int32_t PitchFor(const FormatLayout& layout, uint32_t width)
    {
        return static_cast<int32_t>((width * layout.bytesPerPixel + 3) & ~3u);
    }
    static size_t BytesFor(const FormatLayout& layout, uint32_t width, uint32_t height)
    {
        return static_cast<size_t>(PitchFor(layout, width)) * height;
    }

    const FormatLayout& Layout() const { return *layout_; }
    Format GetFormat() const { return layout_->format; }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    int32_t Pitch() const { return pitch_; }
    uint8_t* Row(uint32_t y)
    {
        ForgetClearRuns();
        return reinterpret_cast<uint8_t*>(words_.get()) + static_cast<size_t>(y) * pitch_;
    }
    const uint8_t* Row(uint32_t y) const
    {
        return reinterpret_cast<const uint8_t*>(words_.get()) + static_cast<size_t>(y) * pitch_;
    }
    uint8_t* At(uint32_t x, uint32_t y) { return Row(y) + x * layout_->bytesPerPixel; }
    const uint8_t* At(uint32_t x, uint32_t y) const { return Row(y) + x * layout_->bytesPerPixel; }
    size_t Bytes() const { return wordCount_ * 4; }
    bool Contains(const Rect& r) const;

    static constexpr uint32_t kClearRunTexels = 16;

    // Exchanges the pixels with another buffer of the same format and size
    // (pixels prepared elsewhere); both maps of clear runs are forgotten.
    // False, changing nothing, when the two differ in format or size.
    bool Swap(PixelBuffer& other);

    // The pixels may have changed: the map of clear runs is out of date.
    void ForgetClearRuns() { clear_.stale = true; }
    // One more draw samples the buffer. The map is kept only for buffers
    // drawn at least twice without a change in between, so that one drawn
    // once after each change (a render target shown every frame) never
    // pays for working it out.
    void NoteSampled() const;
    // Row y's map, bit k of word k / 64 set when texels 16 k .. 16 k + 15
    // (those of them inside the row) all have alpha 0; null when the buffer
    // keeps no map now (no 8-bit alpha in the top byte, not yet sampled
    // twice unchanged, or written since it was last sampled).
    const uint64_t* ClearRuns(uint32_t y) const;
    // The maps of rows y0 .. y1 - 1 one after the other, ClearRunWords()
    // words a row; null as ClearRuns is, or when the rows are none or not
    // all inside.
    const uint64_t* ClearRunRows(uint32_t y0, uint32_t y1) const;
    uint32_t ClearRunWords() const { return (width_ + 64 * kClearRunTexels - 1) / (64 * kClearRunTexels); }

private:
    struct ClearMap {
        std::vector<uint64_t> bits;  // wordsPerRow a row
        std::vector<uint8_t> known;  // rows worked out since the last change
        uint32_t wordsPerRow = 0;
        uint32_t draws = 0;  // draws sampling the buffer since the last change
        bool stale = true;
    };

    void WorkOutClearRuns(uint32_t y) const;

    const FormatLayout* layout_;
    uint32_t width_, height_;
    int32_t pitch_;
    // 32-bit words keep every row aligned. The words are a zeroed block
    // (PlatBigBlock.h): fresh zero pages from the system, huge pages for big
    // buffers, so a texture that its loader then overwrites is touched once
    // instead of cleared first, a few faults for many megabytes.
    struct FreeWords {
        FreeWords() : bytes(0) {}
        explicit FreeWords(size_t size) : bytes(size) {}
        void operator()(uint32_t* p) const { FreeBlock(p, bytes); }
        size_t bytes;
    };
    std::unique_ptr<uint32_t[], FreeWords> words_;
    size_t wordCount_;
    mutable ClearMap clear_;
};

// What a surface is and who owns it.
enum class SurfaceRole { Plain, RenderTarget, DepthStencil, BackBuffer, TextureLevel };

class SurfaceImpl final : public GfxSurface {
public:
    // `owner` counts the references of a texture level or of the back buffer;
    // null makes the surface count its own and hold a reference to `device`.
    SurfaceImpl(DeviceImpl* device, GfxObject* owner, SurfaceRole role, const SurfaceDesc& desc, bool lockable);
    ~SurfaceImpl() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    Result GetDesc(SurfaceDesc* desc) override;
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect() override;

    // Locks whatever the role (for the texture that owns the level).
    Result LockAny(LockedRect* locked, const Rect* rect);

    DeviceImpl* Device() const { return device_; }
    SurfaceRole Role() const { return role_; }
    const SurfaceDesc& Desc() const { return desc_; }
    bool IsLocked() const { return locked_; }
    bool IsRenderTarget() const { return (desc_.usage & USAGE_RENDERTARGET) != 0; }
    bool IsDepth() const { return role_ == SurfaceRole::DepthStencil; }
    PixelBuffer& Pixels() { return pixels_; }
    const PixelBuffer& Pixels() const { return pixels_; }
    // The texture this level belongs to, or null.
    class TextureImpl* Texture() const;
    uint32_t Level() const { return level_; }
    void SetLevel(uint32_t level) { level_ = level; }

    // Resizes the back buffer on a reset.
    void Rebuild(const SurfaceDesc& desc, bool lockable);

private:
    DeviceImpl* device_;
    GfxObject* owner_;
    SurfaceRole role_;
    SurfaceDesc desc_;
    bool lockable_;
    bool locked_ = false;
    uint32_t refs_ = 1;
    uint32_t level_ = 0;
    PixelBuffer pixels_;
};

class TextureImpl final : public Counted<GfxTexture> {
public:
    TextureImpl(DeviceImpl* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                Format format, Pool pool);
    ~TextureImpl() override;

    uint32_t GetLevelCount() override { return static_cast<uint32_t>(levels_.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    Result GetSurfaceLevel(uint32_t level, GfxSurface** surface) override;
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;
    Result AddDirtyRect(const Rect* rect) override;

    DeviceImpl* Device() const { return device_; }
    Pool GetPool() const { return pool_; }
    uint32_t Usage() const { return usage_; }
    Format GetFormat() const { return levels_[0]->Desc().format; }
    SurfaceImpl& Level(uint32_t level) { return *levels_[level]; }
    const PixelBuffer& Top() const { return levels_[0]->Pixels(); }
    // The dirty region of level 0, taken and cleared by UpdateTexture.
    std::optional<Rect> TakeDirty() { return std::exchange(dirty_, std::nullopt); }
    size_t Bytes() const;

private:
    void MarkDirty(const Rect& rectOfLevel0);

    DeviceImpl* device_;
    Pool pool_;
    uint32_t usage_;
    std::vector<std::unique_ptr<SurfaceImpl>> levels_;
    std::optional<Rect> dirty_;
};

// Vertex and index buffers: plain bytes in memory whatever their pool.
template <class Interface>
class LinearBufferImpl final : public Counted<Interface> {
public:
    LinearBufferImpl(DeviceImpl* device, uint32_t length, Pool pool);
    ~LinearBufferImpl() override;

    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Result Unlock() override;
    uint32_t GetLength() override { return static_cast<uint32_t>(data_.size()); }

    Pool GetPool() const { return pool_; }
    bool IsLocked() const { return locked_; }
    const uint8_t* Data() const { return data_.data(); }

private:
    DeviceImpl* device_;
    Pool pool_;
    bool locked_ = false;
    std::vector<uint8_t> data_;
};

using VertexBufferImpl = LinearBufferImpl<GfxVertexBuffer>;
using IndexBufferImpl = LinearBufferImpl<GfxIndexBuffer>;

class QueryImpl final : public Counted<GfxQuery> {
public:
    explicit QueryImpl(DeviceImpl* device);
    ~QueryImpl() override;

    Result Issue(uint32_t flags) override;
    Result GetData(void* data, uint32_t size, uint32_t flags) override;

private:
    DeviceImpl* device_;
};

// Intersection of two rectangles; empty when they do not overlap.
Rect Intersect(const Rect& a, const Rect& b);
bool IsEmpty(const Rect& r);
Rect Union(const Rect& a, const Rect& b);
inline Rect WholeRect(uint32_t width, uint32_t height)
{
    return {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

}  // namespace plat::gfx
