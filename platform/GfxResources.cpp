/*
 * Implements the pixel storage, surfaces, textures, linear buffers and queries of the device. A
 * texture owns one surface per level, and these surfaces send their reference counting and locking
 * back to it. Objects without an owner take a reference on the device when built; their
 * destructors call Forget first and Release the device last. A lock hands out a raw pointer, and
 * another lock of the same surface or buffer fails until the matching unlock. Writing locks on a
 * texture also grow a dirty rectangle in level 0 coordinates.
 */
#include "platform/GfxResources.h"

#include "platform/GfxDeviceImpl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace plat::gfx {

// ---- Rectangles ---------------------------------------------------------------

Rect Intersect(const Rect& a, const Rect& b)
{
    // Rectangles that do not overlap come out inverted: 0..4 and 6..8 give left 6, right 4, which
    // IsEmpty recognises. Callers test for that before using the result.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

Rect Union(const Rect& a, const Rect& b)
{
    // The bounding box, so it also covers area in neither input: (0,0,4,4) and (10,10,12,12) give
    // (0,0,12,12). An empty input is not ignored and would stretch the box.
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// ---- Pixel buffers --------------------------------------------------------------

PixelBuffer::PixelBuffer(const FormatLayout& layout, uint32_t width, uint32_t height)
    : layout_(&layout),
      width_(width),
      height_(height),
      pitch_(PitchFor(layout, width)),
      wordCount_(static_cast<size_t>(pitch_ / 4) * height)
{
    // At least one word is requested, so a buffer without pixels still has a block and null can
    // only mean failure. The deleter keeps this size, while Bytes() goes on reporting wordCount_,
    // which may be 0.
    const size_t bytes = (wordCount_ ? wordCount_ : 1) * sizeof(uint32_t);
    words_ = std::unique_ptr<uint32_t[], FreeWords>(static_cast<uint32_t*>(AllocateBlock(bytes)), FreeWords{bytes});
    if (!words_)
        throw std::bad_alloc();
}

bool PixelBuffer::Swap(PixelBuffer& other)
{
    if (layout_ != other.layout_ || width_ != other.width_ || height_ != other.height_)
        return false;
    // Only the blocks change hands, so no pixel is copied, but pointers taken from Row or At
    // earlier now belong to the other buffer.
    std::swap(words_, other.words_);
    ForgetClearRuns();
    other.ForgetClearRuns();
    return true;
}

void PixelBuffer::NoteSampled() const
{
    // The first draw after a change starts the count again and drops all rows. The old bits may
    // stay, since each row is zeroed before it is worked out again.
    if (clear_.stale) {
        clear_.stale = false;
        clear_.draws = 0;
        std::fill(clear_.known.begin(), clear_.known.end(), uint8_t{0});
    }
    // Stops at 2, the value ClearRuns waits for, so the counter cannot overflow.
    if (clear_.draws < 2)
        ++clear_.draws;
}

const uint64_t* PixelBuffer::ClearRuns(uint32_t y) const
{
    const bool alphaOnTop = layout_->bytesPerPixel == 4 && layout_->a.bits == 8 && layout_->a.shift == 24;
    if (!alphaOnTop || clear_.stale || clear_.draws < 2 || y >= height_)
        return nullptr;
    if (clear_.known.empty()) {
        // One bit stands for 16 texels and one word for 1024, rounded up: a width of 1024 takes 1
        // word, 1025 takes 2.
        clear_.wordsPerRow = (width_ + 64 * kClearRunTexels - 1) / (64 * kClearRunTexels);
        clear_.bits.assign(static_cast<size_t>(clear_.wordsPerRow) * height_, 0);
        clear_.known.assign(height_, 0);
    }
    if (!clear_.known[y])
        WorkOutClearRuns(y);
    return clear_.bits.data() + static_cast<size_t>(y) * clear_.wordsPerRow;
}

const uint64_t* PixelBuffer::ClearRunRows(uint32_t y0, uint32_t y1) const
{
    if (y0 >= y1 || y1 > height_)
        return nullptr;
    // This call makes the checks on format, staleness and draw count and sizes the vectors, so the
    // loop may index known directly. The rows lie next to each other in bits, hence one pointer
    // serves them all.
    const uint64_t* first = ClearRuns(y0);
    if (first)
        for (uint32_t y = y0 + 1; y < y1; ++y)
            if (!clear_.known[y])
                WorkOutClearRuns(y);
    return first;
}

void PixelBuffer::WorkOutClearRuns(uint32_t y) const
{
    const uint32_t* texels = words_.get() + static_cast<size_t>(y) * (pitch_ / 4);
    uint64_t* bits = clear_.bits.data() + static_cast<size_t>(y) * clear_.wordsPerRow;
    std::fill(bits, bits + clear_.wordsPerRow, uint64_t{0});
    for (uint32_t x = 0, run = 0; x < width_; x += kClearRunTexels, ++run) {
        const uint32_t end = std::min(width_, x + kClearRunTexels);
        // Whole texels are OR-ed together and only the top byte is tested, so colour bits do not
        // matter: 0x00FF0000 and 0x0000FF00 count as clear, but one 0x01000000 spoils the run. At
        // width 100 the seventh run holds just texels 96 to 99.
        uint32_t alpha = 0;
        for (uint32_t i = x; i < end; ++i)
            alpha |= texels[i];
        if ((alpha & 0xFF000000u) == 0)
            bits[run / 64] |= uint64_t{1} << (run % 64);
    }
    clear_.known[y] = 1;
}

bool PixelBuffer::Contains(const Rect& r) const
{
    return !IsEmpty(r) && r.left >= 0 && r.top >= 0 && r.right <= static_cast<int32_t>(width_) &&
           r.bottom <= static_cast<int32_t>(height_);
}

// ---- Surfaces -------------------------------------------------------------------

SurfaceImpl::SurfaceImpl(DeviceImpl* device, GfxObject* owner, SurfaceRole role, const SurfaceDesc& desc,
                         bool lockable)
    : device_(device),
      owner_(owner),
      role_(role),
      desc_(desc),
      lockable_(lockable),
      pixels_(*FindLayout(desc.format), desc.width, desc.height)
{
    if (!owner_)
        device_->AddRef();
}

SurfaceImpl::~SurfaceImpl()
{
    // An owned surface took no device reference and was not counted on its own; a texture reports
    // the bytes of all its levels itself.
    if (owner_)
        return;
    device_->Forget(this, desc_.pool, pixels_.Bytes());
    device_->Release();
}

// A level handed to a caller keeps its whole texture alive, because both share the owner's count.
// refs_ is used only when there is no owner.
uint32_t SurfaceImpl::AddRef() { return owner_ ? owner_->AddRef() : ++refs_; }

uint32_t SurfaceImpl::Release()
{
    if (owner_)
        return owner_->Release();
    const uint32_t left = --refs_;
    if (left == 0)
        delete this;  // a stand-alone surface ends its own life
    return left;
}

Result SurfaceImpl::GetDesc(SurfaceDesc* desc)
{
    if (!desc)
        return GFXERR_INVALIDCALL;
    *desc = desc_;
    return RESULT_OK;
}

TextureImpl* SurfaceImpl::Texture() const
{
    return role_ == SurfaceRole::TextureLevel ? static_cast<TextureImpl*>(owner_) : nullptr;
}

Result SurfaceImpl::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags)
{
    // Goes through the texture so that its pool rule and dirty tracking apply. The texture then
    // calls LockAny rather than LockRect, which would lead straight back here.
    if (TextureImpl* texture = Texture())
        return texture->LockRect(level_, locked, rect, flags);
    if (!lockable_)
        return GFXERR_INVALIDCALL;
    return LockAny(locked, rect);
}

Result SurfaceImpl::LockAny(LockedRect* locked, const Rect* rect)
{
    const Rect area = rect ? *rect : WholeRect(desc_.width, desc_.height);
    // A null rect means the whole surface, while an empty one or one reaching past an edge is
    // refused. A refused call leaves the lock state as it was.
    if (locked_ || !locked || !pixels_.Contains(area))
        return GFXERR_INVALIDCALL;
    locked_ = true;
    locked->pitch = pixels_.Pitch();
    locked->bits = pixels_.At(static_cast<uint32_t>(area.left), static_cast<uint32_t>(area.top));
    return RESULT_OK;
}

Result SurfaceImpl::UnlockRect()
{
    if (!locked_)
        return GFXERR_INVALIDCALL;
    locked_ = false;
    pixels_.ForgetClearRuns();  // written through the lock's pointer
    return RESULT_OK;
}

void SurfaceImpl::Rebuild(const SurfaceDesc& desc, bool lockable)
{
    desc_ = desc;
    lockable_ = lockable;
    locked_ = false;
    // The old block is freed here, so pointers from an earlier lock or from Row end with it. The
    // format must be one that FindLayout knows.
    pixels_ = PixelBuffer(*FindLayout(desc.format), desc.width, desc.height);
}

// ---- Textures -------------------------------------------------------------------

TextureImpl::TextureImpl(DeviceImpl* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                         Format format, Pool pool)
    : device_(device), pool_(pool), usage_(usage)
{
    const bool lockable = pool != POOL_DEFAULT || (usage & USAGE_DYNAMIC) != 0;
    for (uint32_t level = 0; level < levels; ++level) {
        // Each side halves per level but stops at 1: a 256 x 64 texture has a level 7 of 2 x 1.
        const SurfaceDesc desc{format,        RTYPE_TEXTURE, usage, pool, MULTISAMPLE_NONE, 0,
                               std::max(width >> level, 1u), std::max(height >> level, 1u)};
        levels_.push_back(std::make_unique<SurfaceImpl>(device, this, SurfaceRole::TextureLevel, desc, lockable));
        levels_.back()->SetLevel(level);
    }
    // Starts fully dirty, so the first TakeDirty returns the whole of level 0.
    dirty_ = WholeRect(width, height);
    device_->AddRef();
}

TextureImpl::~TextureImpl()
{
    // Bytes() sums the levels, so it has to run before they are cleared. The device is released
    // last because the levels still point to it.
    device_->Forget(this, pool_, Bytes());
    levels_.clear();
    device_->Release();
}

size_t TextureImpl::Bytes() const
{
    size_t bytes = 0;
    for (const auto& level : levels_)
        bytes += level->Pixels().Bytes();
    return bytes;
}

Result TextureImpl::GetLevelDesc(uint32_t level, SurfaceDesc* desc)
{
    if (level >= levels_.size())
        return GFXERR_INVALIDCALL;
    return levels_[level]->GetDesc(desc);
}

Result TextureImpl::GetSurfaceLevel(uint32_t level, GfxSurface** surface)
{
    if (level >= levels_.size() || !surface)
        return GFXERR_INVALIDCALL;
    // The reference is taken on the texture; the caller gives it back through the surface's
    // Release, which forwards here.
    AddRef();
    *surface = levels_[level].get();
    return RESULT_OK;
}

Result TextureImpl::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags)
{
    if (level >= levels_.size() || (pool_ == POOL_DEFAULT && (usage_ & USAGE_DYNAMIC) == 0))
        return GFXERR_INVALIDCALL;
    SurfaceImpl& surface = *levels_[level];
    const Result r = surface.LockAny(locked, rect);
    if (Succeeded(r) && (flags & (LOCK_NO_DIRTY_UPDATE | LOCK_READONLY)) == 0) {
        const Rect a = rect ? *rect : WholeRect(surface.Desc().width, surface.Desc().height);
        // Scales the rectangle up to level 0: (3,0,5,2) on level 2 becomes (12,0,20,8). Sides held
        // at 1 can overshoot, which MarkDirty clips.
        MarkDirty({a.left << level, a.top << level, a.right << level, a.bottom << level});
    }
    return r;
}

Result TextureImpl::UnlockRect(uint32_t level)
{
    if (level >= levels_.size())
        return GFXERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

Result TextureImpl::AddDirtyRect(const Rect* rect)
{
    const Rect whole = WholeRect(levels_[0]->Desc().width, levels_[0]->Desc().height);
    // Unlike a lock's scaled area, a caller's rectangle that leaves level 0 is refused instead of
    // clipped.
    if (rect && !levels_[0]->Pixels().Contains(*rect))
        return GFXERR_INVALIDCALL;
    MarkDirty(rect ? *rect : whole);
    return RESULT_OK;
}

void TextureImpl::MarkDirty(const Rect& rectOfLevel0)
{
    const Rect whole = WholeRect(levels_[0]->Desc().width, levels_[0]->Desc().height);
    const Rect r = Intersect(rectOfLevel0, whole);
    if (!IsEmpty(r))
        dirty_ = dirty_ ? Union(*dirty_, r) : r;
}

// ---- Vertex buffers ---------------------------------------------------------------

template <class Interface>
LinearBufferImpl<Interface>::LinearBufferImpl(DeviceImpl* device, uint32_t length, Pool pool)
    : device_(device), pool_(pool), data_(length)
{
    device_->AddRef();
}

template <class Interface>
LinearBufferImpl<Interface>::~LinearBufferImpl()
{
    device_->Forget(this, pool_, data_.size());
    device_->Release();
}

template <class Interface>
Result LinearBufferImpl<Interface>::Lock(uint32_t offset, uint32_t size, void** data, uint32_t /*flags*/)
{
    // Size 0 means the whole buffer as far as the end check goes. The sum is made in 64 bits, as
    // 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 and pass.
    const uint64_t end = size == 0 ? data_.size() : uint64_t{offset} + size;
    if (locked_ || !data || offset >= data_.size() || end > data_.size())
        return GFXERR_INVALIDCALL;
    locked_ = true;
    *data = data_.data() + offset;
    return RESULT_OK;
}

template <class Interface>
Result LinearBufferImpl<Interface>::Unlock()
{
    if (!locked_)
        return GFXERR_INVALIDCALL;
    locked_ = false;
    return RESULT_OK;
}

// The template's members are defined only in this source file, so each interface used elsewhere
// needs its instantiation here.
template class LinearBufferImpl<GfxVertexBuffer>;
template class LinearBufferImpl<GfxIndexBuffer>;

// ---- Queries ------------------------------------------------------------------------

QueryImpl::QueryImpl(DeviceImpl* device) : device_(device) { device_->AddRef(); }

QueryImpl::~QueryImpl()
{
    device_->Forget(this, POOL_SYSTEMMEM, 0);
    device_->Release();
}

Result QueryImpl::Issue(uint32_t flags) { return flags == ISSUE_END ? RESULT_OK : GFXERR_INVALIDCALL; }

Result QueryImpl::GetData(void* data, uint32_t size, uint32_t /*flags*/)
{
    // Pointer and size must be both given or both absent; a call with neither just asks for the
    // status. Only the first four bytes of a larger buffer are written.
    if ((data == nullptr) != (size == 0) || (data && size < 4))
        return GFXERR_INVALIDCALL;
    if (device_->IsLost())
        return GFXERR_DEVICELOST;
    if (data) {
        const uint32_t reached = 1;
        std::memcpy(data, &reached, 4);
    }
    return RESULT_OK;
}

}  // namespace plat::gfx
