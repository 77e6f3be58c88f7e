/*
 * Implements a graphics device that keeps its state in tables and renders in software into pixel
 * buffers. Create calls charge a memory budget through Reserve; Forget returns the bytes and
 * clears bindings to the resource that goes away. Set calls store values and raw pointers, which a
 * draw gathers into a DrawSetup. Draws must come between BeginScene and EndScene: they check their
 * input, then send vertices through a program or the fixed transforms to the rasterizer. Present,
 * called outside a scene, hands the back buffer to a window. A lost device still checks draws but
 * renders nothing until Reset succeeds.
 */
#include "platform/GfxDeviceImpl.h"

#include "platform/GfxCopy.h"
#include "platform/PlatMath.h"
#include "platform/PlatWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace plat::gfx {

namespace {

// One budget of 1 GiB, shared by the default and managed pools. Vertex and index buffers count
// against it as well as textures and surfaces.
constexpr size_t kTextureMemory = size_t{1} << 30;
// The limit is 256 MiB for one buffer; CreateIndexBuffer uses it too.
constexpr uint32_t kMaxVertexBufferLength = 1u << 28;

// Float-valued states share a uint32_t table with the integer ones, so they are stored as raw
// bits: 1.0f becomes 0x3F800000, not 1. memcpy does this without breaking the aliasing rules.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Render states whose default is not 0.
struct StateDefault {
    uint32_t state, value;
};

// ResetStates first zeroes the whole table and then applies this list, so a state missing here
// starts at 0. A new state with another default must be added. The list is built on the first call
// and shared by all devices.
const std::vector<StateDefault>& RenderStateDefaults()
{
    static const std::vector<StateDefault> defaults = {
        {RS_FILLMODE, FILL_SOLID},
        {RS_SHADEMODE, SHADE_GOURAUD},
        {RS_ZWRITEENABLE, 1},
        {RS_LASTPIXEL, 1},
        {RS_SRCBLEND, BLEND_ONE},
        {RS_DESTBLEND, BLEND_ZERO},
        {RS_CULLMODE, CULL_CCW},
        {RS_ZFUNC, CMP_LESSEQUAL},
        {RS_ALPHAFUNC, CMP_ALWAYS},
        {RS_FOGTABLEMODE, 0},
        {RS_FOGEND, FloatBits(1.0f)},
        {RS_FOGDENSITY, FloatBits(1.0f)},
        {RS_STENCILFAIL, STENCILOP_KEEP},
        {RS_STENCILZFAIL, STENCILOP_KEEP},
        {RS_STENCILPASS, STENCILOP_KEEP},
        {RS_STENCILFUNC, CMP_ALWAYS},
        {RS_STENCILMASK, 0xFFFFFFFF},
        {RS_STENCILWRITEMASK, 0xFFFFFFFF},
        {RS_TEXTUREFACTOR, 0xFFFFFFFF},
        {RS_CLIPPING, 1},
        {RS_LIGHTING, 1},
        {RS_COLORVERTEX, 1},
        {RS_LOCALVIEWER, 1},
        {RS_DIFFUSEMATERIALSOURCE, 1},
        {RS_SPECULARMATERIALSOURCE, 2},
        {RS_POINTSIZE, FloatBits(1.0f)},
        {RS_POINTSIZE_MIN, FloatBits(1.0f)},
        {RS_POINTSCALE_A, FloatBits(1.0f)},
        {RS_MULTISAMPLEANTIALIAS, 1},
        {RS_MULTISAMPLEMASK, 0xFFFFFFFF},
        {RS_DEBUGMONITORTOKEN, 0xFFFFFFFF},
        {RS_POINTSIZE_MAX, FloatBits(1.0f)},
        {RS_COLORWRITEENABLE, 0xF},
        {RS_BLENDOP, BLENDOP_ADD},
        {RS_POSITIONDEGREE, 3},
        {RS_NORMALDEGREE, 1},
        {RS_MINTESSELLATIONLEVEL, FloatBits(1.0f)},
        {RS_MAXTESSELLATIONLEVEL, FloatBits(1.0f)},
        {RS_ADAPTIVETESS_Z, FloatBits(1.0f)},
        {RS_CCW_STENCILFAIL, STENCILOP_KEEP},
        {RS_CCW_STENCILZFAIL, STENCILOP_KEEP},
        {RS_CCW_STENCILPASS, STENCILOP_KEEP},
        {RS_CCW_STENCILFUNC, CMP_ALWAYS},
        {RS_COLORWRITEENABLE1, 0xF},
        {RS_COLORWRITEENABLE2, 0xF},
        {RS_COLORWRITEENABLE3, 0xF},
        {RS_BLENDFACTOR, 0xFFFFFFFF},
        {RS_SRCBLENDALPHA, BLEND_ONE},
        {RS_DESTBLENDALPHA, BLEND_ZERO},
        {RS_BLENDOPALPHA, BLENDOP_ADD},
    };
    return defaults;
}

Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Guards the index into transforms_, as both accessors use the state number directly as the
// subscript. It admits the view, the projection, eight texture matrices and 256 world matrices;
// the numbers between those groups are refused.
bool IsTransformState(uint32_t state)
{
    return state == TS_VIEW || state == TS_PROJECTION || (state >= TS_TEXTURE0 && state < TS_TEXTURE0 + 8) ||
           (state >= TS_WORLD && state < TS_WORLD + 256);
}

// Formats a windowed back buffer may have. Full-screen formats are judged by IsFullScreenMode
// instead.
bool IsBackBufferFormat(Format format)
{
    return format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8 || format == FMT_R5G6B5 || format == FMT_X1R5G5B5 ||
           format == FMT_A1R5G5B5;
}

// Relies on POOL_SCRATCH being the highest pool number.
bool IsPool(Pool pool) { return pool <= POOL_SCRATCH; }

// An unchecked downcast: it holds as long as each surface handed to the device was made as a
// SurfaceImpl. Null stays null, so callers cast first and test afterwards.
SurfaceImpl* AsSurface(GfxSurface* s) { return static_cast<SurfaceImpl*>(s); }
TextureImpl* AsTexture(GfxTexture* t) { return static_cast<TextureImpl*>(t); }

// A surface that render-target copies and fills may write.
bool IsWritableTarget(const SurfaceImpl& s)
{
    // A level of a default-pool texture passes only if the texture was made as a render target; a
    // stand-alone plain surface passes without that usage.
    return s.Desc().pool == POOL_DEFAULT && !s.IsDepth() &&
           (s.IsRenderTarget() || s.Role() == SurfaceRole::Plain);
}

// A null rectangle means the whole surface.
Rect RectOr(const Rect* r, const SurfaceImpl& s) { return r ? *r : WholeRect(s.Desc().width, s.Desc().height); }

// Right and bottom edges are exclusive, so rectangles that merely touch, such as columns 0 to 10
// and 10 to 20, do not overlap.
bool Overlap(const Rect& a, const Rect& b) { return !IsEmpty(Intersect(a, b)); }

}  // namespace

// ---- Life ---------------------------------------------------------------------

DeviceImpl::DeviceImpl(DeviceType type, const PresentParameters& params) : caps_(SoftwareCaps(type))
{
    // The order matters: ResetStates takes the render target from backBuffer_ and the viewport
    // size from params_, and both are set here. The parameters are used as given, so sizes and
    // format must already be filled in.
    ApplyPresentParameters(params);
    ResetStates();
}

DeviceImpl::~DeviceImpl() = default;

uint32_t DeviceImpl::AddRef() { return ++refs_; }

uint32_t DeviceImpl::Release()
{
    // The count is kept in a local because refs_ no longer exists after the delete.
    const uint32_t left = --refs_;
    if (left == 0)
        delete this;  // the device ends its own life once nothing refers to it
    return left;
}

// Checks the parameters and also fills in the blanks, writing to *p as it goes. A refused call can
// therefore leave *p partly changed, which is why Reset passes a copy.
bool DeviceImpl::CheckPresentParameters(PresentParameters* p)
{
    if (p->backBufferCount > 1 || p->multiSampleType != MULTISAMPLE_NONE || p->enableAutoDepthStencil ||
        p->swapEffect < SWAPEFFECT_DISCARD || p->swapEffect > SWAPEFFECT_COPY)
        return false;
    if (p->presentationInterval != PRESENT_INTERVAL_DEFAULT && p->presentationInterval != PRESENT_INTERVAL_ONE &&
        p->presentationInterval != PRESENT_INTERVAL_IMMEDIATE)
        return false;
    // A windowed device may leave its size at 0 and take it from the window, or its format unknown
    // and take the desktop's. A zero size without a window is refused first, since the lines below
    // read through deviceWindow.
    if (p->windowed) {
        if ((p->backBufferWidth == 0 || p->backBufferHeight == 0) && !p->deviceWindow)
            return false;
        if (p->backBufferWidth == 0)
            p->backBufferWidth = static_cast<uint32_t>(p->deviceWindow->Width());
        if (p->backBufferHeight == 0)
            p->backBufferHeight = static_cast<uint32_t>(p->deviceWindow->Height());
        if (p->backBufferFormat == FMT_UNKNOWN)
            p->backBufferFormat = DesktopMode().format;
        if (!IsBackBufferFormat(p->backBufferFormat))
            return false;
    } else if (!IsFullScreenMode(p->backBufferWidth, p->backBufferHeight, p->backBufferFormat,
                                 p->fullScreenRefreshRate)) {
        return false;
    }
    // A count of 0 is accepted and means one back buffer, so callers see 1 in either case.
    p->backBufferCount = 1;
    // This runs after the blanks are filled, so it also catches a window whose own size is 0, or a
    // negative one that turned into a huge unsigned number.
    return p->backBufferWidth >= 1 && p->backBufferHeight >= 1 && p->backBufferWidth <= MaxSurfaceSize() &&
           p->backBufferHeight <= MaxSurfaceSize();
}

void DeviceImpl::ApplyPresentParameters(const PresentParameters& params)
{
    // Stored before anything else, as ResetStates and Present read the size, window and interval
    // from here later.
    params_ = params;
    const SurfaceDesc desc{params.backBufferFormat, RTYPE_SURFACE,   USAGE_RENDERTARGET,     POOL_DEFAULT,
                           MULTISAMPLE_NONE,        0,               params.backBufferWidth, params.backBufferHeight};
    const bool lockable = (params.flags & PRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    // On a reset the existing surface object is rebuilt in place rather than replaced, so pointers
    // to the back buffer that callers got from GetBackBuffer still refer to a live object.
    if (backBuffer_)
        backBuffer_->Rebuild(desc, lockable);
    else
        backBuffer_ = std::make_unique<SurfaceImpl>(this, this, SurfaceRole::BackBuffer, desc, lockable);
}

// Puts each state table and binding back to its starting value. It must follow
// ApplyPresentParameters. The loss state, the memory counters and the dialog box and vertex
// processing flags are left alone.
void DeviceImpl::ResetStates()
{
    renderStates_.fill(0);
    for (const StateDefault& d : RenderStateDefaults())
        renderStates_[d.state] = d.value;
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
        auto& s = stageStates_[stage];
        s.fill(0);
        // Stage 0 starts switched on and the rest disabled, so a fresh device combines one texture
        // with the current colour. BuildLaterStages stops at the first disabled stage.
        s[TSS_COLOROP] = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
        s[TSS_ALPHAOP] = stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        s[TSS_COLORARG1] = s[TSS_ALPHAARG1] = TA_TEXTURE;
        s[TSS_COLORARG2] = s[TSS_ALPHAARG2] = TA_CURRENT;
        s[TSS_COLORARG0] = s[TSS_ALPHAARG0] = s[TSS_RESULTARG] = TA_CURRENT;
        // By default stage n reads texture coordinate set n.
        s[TSS_TEXCOORDINDEX] = stage;
        auto& m = samplerStates_[stage];
        m.fill(0);
        m[SAMP_ADDRESSU] = m[SAMP_ADDRESSV] = m[SAMP_ADDRESSW] = TADDRESS_WRAP;
        m[SAMP_MAGFILTER] = m[SAMP_MINFILTER] = TEXF_POINT;
        m[SAMP_MIPFILTER] = TEXF_NONE;
        m[SAMP_MAXANISOTROPY] = 1;
    }
    transforms_.fill(Identity());
    // Bindings are raw pointers without a reference of their own. Forget is what keeps them from
    // dangling.
    renderTarget_ = backBuffer_.get();
    depthStencil_ = nullptr;
    textures_.fill(nullptr);
    stream_ = nullptr;
    streamOffset_ = streamStride_ = 0;
    fvf_ = 0;
    indices_ = nullptr;
    declaration_ = nullptr;
    // Unlike the bindings above, the program is held through a GfxRef, so it is released here
    // rather than just set to null.
    program_.Reset();
    viewport_ = {0, 0, params_.backBufferWidth, params_.backBufferHeight, 0.0f, 1.0f};
    // A reset also ends an open scene, so the caller must begin a new one before drawing.
    inScene_ = false;
}

// ---- Device state -----------------------------------------------------------------

Result DeviceImpl::TestCooperativeLevel()
{
    switch (lost_) {
    case Loss::None:
        return RESULT_OK;
    case Loss::Lost:
        if (lostAnswers_ > 0) {
            --lostAnswers_;
            return GFXERR_DEVICELOST;
        }
        lost_ = Loss::NotReset;
        return GFXERR_DEVICENOTRESET;
    case Loss::NotReset:
        break;
    }
    return GFXERR_DEVICENOTRESET;
}

Result DeviceImpl::Reset(PresentParameters* params)
{
    if (!params)
        return GFXERR_INVALIDCALL;
    // Default-pool resources must all be released before a reset, and the back buffer must not be
    // locked because its pixels are about to be rebuilt. Failing here marks the device as not
    // reset, even if it was working before, so drawing stops until a later Reset succeeds.
    if (defaultPoolResources_ > 0 || backBuffer_->IsLocked()) {
        lost_ = Loss::NotReset;
        return GFXERR_INVALIDCALL;
    }
    // Checking a copy keeps the caller's values and the device unchanged if the parameters are
    // refused. The completed values are written back only on success.
    PresentParameters checked = *params;
    if (!CheckPresentParameters(&checked))
        return GFXERR_INVALIDCALL;
    ApplyPresentParameters(checked);
    ResetStates();
    lost_ = Loss::None;
    *params = checked;
    return RESULT_OK;
}

Result DeviceImpl::GetDeviceCaps(DeviceCaps* caps)
{
    if (!caps)
        return GFXERR_INVALIDCALL;
    *caps = caps_;
    return RESULT_OK;
}

uint32_t DeviceImpl::GetAvailableTextureMem()
{
    // Rounds down to whole megabytes. With 1.5 MB in use, 1022.5 MB are free and the answer is
    // 1022 MB in bytes. The total is 2^30, so the result fits in 32 bits.
    const size_t megabyte = size_t{1} << 20;
    return static_cast<uint32_t>((kTextureMemory - textureBytes_) / megabyte * megabyte);
}

Result DeviceImpl::SetDialogBoxMode(bool enable)
{
    // The mode needs a lockable back buffer, even to switch it off.
    if ((params_.flags & PRESENTFLAG_LOCKABLE_BACKBUFFER) == 0)
        return GFXERR_INVALIDCALL;
    dialogBoxMode_ = enable;
    return RESULT_OK;
}

Result DeviceImpl::SetSoftwareVertexProcessing(bool software)
{
    softwareVertexProcessing_ = software;
    return RESULT_OK;
}

// Puts the device in the lost state on demand. lostAnswers is the number of times
// TestCooperativeLevel reports the loss before it allows a reset; with 0 the first call already
// answers DEVICENOTRESET.
void DeviceImpl::ForceLoss(uint32_t lostAnswers)
{
    lost_ = Loss::Lost;
    lostAnswers_ = lostAnswers;
}

// ---- Resources --------------------------------------------------------------------

bool DeviceImpl::Reserve(Pool pool, size_t bytes)
{
    if (pool == POOL_DEFAULT || pool == POOL_MANAGED) {
        // Written as a subtraction so that a huge byte count can't overflow a sum. textureBytes_
        // does not exceed the budget, so the right side can't wrap below zero. Nothing is counted
        // on failure.
        if (bytes > kTextureMemory - textureBytes_)
            return false;
        textureBytes_ += bytes;
    }
    if (pool == POOL_DEFAULT)
        ++defaultPoolResources_;
    return true;
}

// Undoes Reserve and, for a real resource, drops each binding that points at it. Create passes
// null when construction fails: there the counters go back but the bindings must stay as they are.
void DeviceImpl::Forget(const GfxObject* resource, Pool pool, size_t bytes)
{
    if (pool == POOL_DEFAULT || pool == POOL_MANAGED)
        textureBytes_ -= bytes;
    if (pool == POOL_DEFAULT)
        --defaultPoolResources_;
    // Without this return, null would match a bound surface whose Texture() is null and unbind it.
    if (!resource)
        return;
    // A surface may be one level of a texture, so losing the texture must unbind its levels too,
    // not just a surface that is itself the resource.
    const auto owns = [resource](const SurfaceImpl* s) {
        return s && (s == resource || static_cast<const GfxObject*>(s->Texture()) == resource);
    };
    if (owns(renderTarget_))
        renderTarget_ = nullptr;
    if (owns(depthStencil_))
        depthStencil_ = nullptr;
    // The same texture may be bound to several stages, so the loop goes on after a match.
    for (TextureImpl*& t : textures_)
        if (static_cast<const GfxObject*>(t) == resource)
            t = nullptr;
    if (static_cast<const GfxObject*>(stream_) == resource)
        stream_ = nullptr;
    if (static_cast<const GfxObject*>(indices_) == resource)
        indices_ = nullptr;
    if (static_cast<const GfxObject*>(declaration_) == resource)
        declaration_ = nullptr;
}

// The common test for sized resources. It must pass before BufferBytes is called, because that
// function dereferences the result of FindLayout without a test.
Result DeviceImpl::CheckCreate(uint32_t width, uint32_t height, Format format, Pool pool) const
{
    const bool sizeOk = width >= 1 && height >= 1 && width <= MaxSurfaceSize() && height <= MaxSurfaceSize();
    return sizeOk && FindLayout(format) && IsPool(pool) ? RESULT_OK : GFXERR_INVALIDCALL;
}

// Builds a resource under the budget: reserve first, then run make, and roll the reservation back
// if memory runs out. *out is written only on success. make is expected to hand over a new object,
// and every argument check must be done before this call.
template <class T, class Make>
Result DeviceImpl::Create(Pool pool, size_t bytes, T** out, Make make)
{
    if (!Reserve(pool, bytes))
        return GFXERR_OUTOFVIDEOMEMORY;
    try {
        *out = make();
    } catch (const std::bad_alloc&) {
        Forget(nullptr, pool, bytes);
        return RESULT_OUTOFMEMORY;
    }
    return RESULT_OK;
}

namespace {

// Counts the levels of a full mip chain by halving the longer side down to 1. For 256 by 64 that
// takes eight halvings and gives 9 levels; for 1 by 1 the loop does not run and the answer is 1.
uint32_t FullChain(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    for (uint32_t size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

size_t BufferBytes(Format format, uint32_t width, uint32_t height)
{
    return PixelBuffer::BytesFor(*FindLayout(format), width, height);
}

}  // namespace

Result DeviceImpl::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, GfxTexture** texture)
{
    // Any usage bit outside this set is refused, so a depth texture can't be made here.
    constexpr uint32_t kTextureUsage = USAGE_RENDERTARGET | USAGE_DYNAMIC | USAGE_WRITEONLY;
    if (!texture || Failed(CheckCreate(width, height, format, pool)) || !IsColorFormat(format) ||
        (usage & ~kTextureUsage) != 0)
        return GFXERR_INVALIDCALL;
    // Render targets must live in the default pool, and a managed texture can't be dynamic.
    if (((usage & USAGE_RENDERTARGET) && pool != POOL_DEFAULT) || ((usage & USAGE_DYNAMIC) && pool == POOL_MANAGED))
        return GFXERR_INVALIDCALL;
    const uint32_t chain = FullChain(width, height);
    if (levels > chain)
        return GFXERR_INVALIDCALL;
    // A request for 0 levels means the full chain. More levels than the chain holds were refused
    // above, so the shifts below stay small.
    if (levels == 0)
        levels = chain;
    size_t bytes = 0;
    // Each side halves separately and stops at 1. An 8 by 2 texture with a full chain is charged
    // for 8x2, 4x1, 2x1 and 1x1. The total has to be known before Create, which reserves it in one
    // step.
    for (uint32_t l = 0; l < levels; ++l)
        bytes += BufferBytes(format, std::max(width >> l, 1u), std::max(height >> l, 1u));
    return Create(pool, bytes, texture,
                  [&] { return new TextureImpl(this, width, height, levels, usage, format, pool); });
}

Result DeviceImpl::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                               GfxSurface** surface)
{
    // The managed pool is refused for plain surfaces, while the scratch and system memory pools
    // are allowed.
    if (!surface || Failed(CheckCreate(width, height, format, pool)) || !IsColorFormat(format) ||
        pool == POOL_MANAGED)
        return GFXERR_INVALIDCALL;
    const SurfaceDesc desc{format, RTYPE_SURFACE, 0, pool, MULTISAMPLE_NONE, 0, width, height};
    return Create(pool, BufferBytes(format, width, height), surface,
                  [&] { return new SurfaceImpl(this, nullptr, SurfaceRole::Plain, desc, true); });
}

// Shared by render targets and depth surfaces, which differ in the format family and usage flag
// they need. Both go into the default pool, so either kind blocks Reset while it lives.
Result DeviceImpl::CreateTargetSurface(uint32_t width, uint32_t height, Format format, MultiSampleType multiSample,
                                       SurfaceRole role, bool lockable, GfxSurface** surface)
{
    const bool depth = role == SurfaceRole::DepthStencil;
    const bool formatOk = depth ? IsDepthFormat(format) : IsColorFormat(format);
    if (!surface || Failed(CheckCreate(width, height, format, POOL_DEFAULT)) || !formatOk ||
        multiSample != MULTISAMPLE_NONE)
        return GFXERR_INVALIDCALL;
    const SurfaceDesc desc{format,          RTYPE_SURFACE, depth ? USAGE_DEPTHSTENCIL : USAGE_RENDERTARGET,
                           POOL_DEFAULT,    MULTISAMPLE_NONE, 0, width, height};
    return Create(POOL_DEFAULT, BufferBytes(format, width, height), surface,
                  [&] { return new SurfaceImpl(this, nullptr, role, desc, lockable); });
}

Result DeviceImpl::CreateRenderTarget(uint32_t width, uint32_t height, Format format, MultiSampleType multiSample,
                                      uint32_t /*multiSampleQuality*/, bool lockable, GfxSurface** surface)
{
    return CreateTargetSurface(width, height, format, multiSample, SurfaceRole::RenderTarget, lockable, surface);
}

Result DeviceImpl::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                             MultiSampleType multiSample, uint32_t /*multiSampleQuality*/,
                                             bool /*discard*/, GfxSurface** surface)
{
    return CreateTargetSurface(width, height, format, multiSample, SurfaceRole::DepthStencil, false, surface);
}

Result DeviceImpl::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      GfxVertexBuffer** buffer)
{
    VertexLayout layout;
    // An fvf of 0 leaves the contents undescribed. Any other value must decode, and the buffer
    // must hold at least one such vertex.
    const bool fvfOk = fvf == 0 || (DecodeFvf(fvf, &layout) && length >= layout.size);
    if (!buffer || length == 0 || length > kMaxVertexBufferLength || !fvfOk || pool == POOL_SCRATCH ||
        !IsPool(pool) || ((usage & USAGE_DYNAMIC) && pool == POOL_MANAGED))
        return GFXERR_INVALIDCALL;
    return Create(pool, length, buffer, [&] { return new VertexBufferImpl(this, length, pool); });
}

Result DeviceImpl::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     GfxIndexBuffer** buffer)
{
    // Indices are 16 bits wide here; DrawIndexedPrimitive relies on it when it counts two bytes an
    // index.
    if (!buffer || length == 0 || length > kMaxVertexBufferLength || format != FMT_INDEX16 ||
        pool == POOL_SCRATCH || !IsPool(pool) || ((usage & USAGE_DYNAMIC) && pool == POOL_MANAGED))
        return GFXERR_INVALIDCALL;
    return Create(pool, length, buffer, [&] { return new IndexBufferImpl(this, length, pool); });
}

Result DeviceImpl::CreateVertexDeclaration(const VertexElement* elements, GfxVertexDeclaration** declaration)
{
    constexpr uint32_t kMaxElements = 64;  // the end marker included
    if (!elements || !declaration)
        return GFXERR_INVALIDCALL;
    uint32_t count = 0;
    // Looks for the end marker without reading past the limit. If none turns up among the first 64
    // entries, count ends at 64 and the declaration is refused, so 63 real elements are the most
    // that fit.
    while (count < kMaxElements && elements[count].stream != 0xFF)
        ++count;
    DeclarationLayout layout;
    // The count is tested first, so the layout is built only from a list known to have its end
    // marker.
    if (count == kMaxElements || !BuildDeclarationLayout(elements, &layout))
        return GFXERR_INVALIDCALL;
    // Zero bytes in system memory touch neither the budget nor the default-pool count, so
    // declarations don't stand in the way of Reset. count + 1 passes the end marker along.
    return Create(POOL_SYSTEMMEM, 0, declaration,
                  [&] { return new VertexDeclarationImpl(this, elements, count + 1, std::move(layout)); });
}

Result DeviceImpl::CreateQuery(QueryType type, GfxQuery** query)
{
    if (type != QUERYTYPE_EVENT)
        return GFXERR_NOTAVAILABLE;
    // A null pointer turns the call into a question: the answer says whether the query type is
    // supported and nothing is created.
    if (!query)
        return RESULT_OK;
    return Create(POOL_SYSTEMMEM, 0, query, [&] { return new QueryImpl(this); });
}

Result DeviceImpl::GetBackBuffer(uint32_t swapChain, uint32_t index, BackBufferType type, GfxSurface** surface)
{
    if (swapChain != 0 || index != 0 || type != BACKBUFFER_TYPE_MONO || !surface)
        return GFXERR_INVALIDCALL;
    // The caller gets a reference of its own and must release it. The device keeps ownership of
    // the surface itself.
    backBuffer_->AddRef();
    *surface = backBuffer_.get();
    return RESULT_OK;
}

// ---- Copies -----------------------------------------------------------------------

Result DeviceImpl::UpdateTexture(GfxTexture* source, GfxTexture* destination)
{
    TextureImpl* src = AsTexture(source);
    TextureImpl* dst = AsTexture(destination);
    if (!src || !dst || src->Device() != this || dst->Device() != this || src->GetPool() != POOL_SYSTEMMEM ||
        dst->GetPool() != POOL_DEFAULT || src->GetFormat() != dst->GetFormat())
        return GFXERR_INVALIDCALL;
    const SurfaceDesc& top = dst->Level(0).Desc();
    uint32_t first = 0;
    // For a 256x256 source with 9 levels and a 64x64 destination with 7, this stops at level 2,
    // and 2 + 7 = 9 levels suffice. If no size matches, first equals the source's level count and
    // the test below fails.
    while (first < src->GetLevelCount() &&
           (src->Level(first).Desc().width != top.width || src->Level(first).Desc().height != top.height))
        ++first;
    if (first + dst->GetLevelCount() > src->GetLevelCount())
        return GFXERR_INVALIDCALL;
    // Taken after all the checks, so a refused call leaves the record of changes for the next try.
    // With nothing changed there is nothing to copy, which counts as success.
    const std::optional<Rect> dirty = src->TakeDirty();
    if (!dirty)
        return RESULT_OK;
    for (uint32_t level = 0; level < dst->GetLevelCount(); ++level) {
        const uint32_t shift = first + level;
        // Scales the changed area down to this level, rounding the near edges down and the far
        // edges up so that partly touched texels are included. At shift 2, columns 5 to 9 become 5
        // >> 2 = 1 to (9 + 3) >> 2 = 3.
        const int32_t round = (1 << shift) - 1;
        const PixelBuffer& from = src->Level(shift).Pixels();
        const Rect scaled{dirty->left >> shift, dirty->top >> shift, (dirty->right + round) >> shift,
                          (dirty->bottom + round) >> shift};
        // Rounding and levels that stopped shrinking at 1 can push the area outside the level,
        // hence the clip.
        const Rect r = Intersect(scaled, WholeRect(from.Width(), from.Height()));
        if (!IsEmpty(r))
            CopyPixels(from, r, dst->Level(level).Pixels(), r.left, r.top);
    }
    return RESULT_OK;
}

Result DeviceImpl::GetRenderTargetData(GfxSurface* renderTarget, GfxSurface* destination)
{
    SurfaceImpl* src = AsSurface(renderTarget);
    SurfaceImpl* dst = AsSurface(destination);
    // Size and format must match exactly, as the copy below neither scales nor converts.
    if (!src || !dst || src->Device() != this || dst->Device() != this || !src->IsRenderTarget() ||
        dst->Desc().pool != POOL_SYSTEMMEM || src->Desc().width != dst->Desc().width ||
        src->Desc().height != dst->Desc().height || src->Desc().format != dst->Desc().format)
        return GFXERR_INVALIDCALL;
    CopyPixels(src->Pixels(), WholeRect(src->Desc().width, src->Desc().height), dst->Pixels(), 0, 0);
    return RESULT_OK;
}

Result DeviceImpl::UpdateSurface(GfxSurface* source, const Rect* sourceRect, GfxSurface* destination,
                                 const Point* destinationPoint)
{
    SurfaceImpl* src = AsSurface(source);
    SurfaceImpl* dst = AsSurface(destination);
    if (!src || !dst || src->Device() != this || dst->Device() != this || src->Desc().pool != POOL_SYSTEMMEM ||
        dst->Desc().pool != POOL_DEFAULT || src->Desc().format != dst->Desc().format || dst->IsDepth())
        return GFXERR_INVALIDCALL;
    const Rect from = RectOr(sourceRect, *src);
    const Point at = destinationPoint ? *destinationPoint : Point{0, 0};
    // The target area takes its size from the source, since this call does not scale. Both areas
    // must lie inside their surfaces; they are refused rather than clipped.
    const Rect to{at.x, at.y, at.x + (from.right - from.left), at.y + (from.bottom - from.top)};
    if (!src->Pixels().Contains(from) || !dst->Pixels().Contains(to))
        return GFXERR_INVALIDCALL;
    CopyPixels(src->Pixels(), from, dst->Pixels(), to.left, to.top);
    return RESULT_OK;
}

Result DeviceImpl::StretchRect(GfxSurface* source, const Rect* sourceRect, GfxSurface* destination,
                               const Rect* destinationRect, TextureFilter filter)
{
    SurfaceImpl* src = AsSurface(source);
    SurfaceImpl* dst = AsSurface(destination);
    if (!src || !dst || src->Device() != this || dst->Device() != this || src->Desc().pool != POOL_DEFAULT ||
        src->IsDepth() || !IsWritableTarget(*dst) || filter > TEXF_LINEAR)
        return GFXERR_INVALIDCALL;
    const Rect from = RectOr(sourceRect, *src), to = RectOr(destinationRect, *dst);
    // Copying within one surface is allowed as long as the areas are apart. Overlapping ones would
    // read pixels already written.
    if (!src->Pixels().Contains(from) || !dst->Pixels().Contains(to) || (src == dst && Overlap(from, to)))
        return GFXERR_INVALIDCALL;
    // A plain copy is enough when neither size nor format changes. Otherwise StretchPixels does
    // the scaling and conversion, so a same-size copy between two formats goes that way too.
    const bool sameSize = from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top;
    if (sameSize && src->Desc().format == dst->Desc().format)
        CopyPixels(src->Pixels(), from, dst->Pixels(), to.left, to.top);
    else
        StretchPixels(src->Pixels(), from, dst->Pixels(), to, filter == TEXF_LINEAR);
    return RESULT_OK;
}

Result DeviceImpl::ColorFill(GfxSurface* surface, const Rect* rect, uint32_t argb)
{
    SurfaceImpl* s = AsSurface(surface);
    if (!s || s->Device() != this || !IsWritableTarget(*s))
        return GFXERR_INVALIDCALL;
    const Rect area = RectOr(rect, *s);
    if (!s->Pixels().Contains(area))
        return GFXERR_INVALIDCALL;
    // The colour comes in as ARGB and is packed into the surface's own pixel layout before
    // filling.
    FillRect(s->Pixels(), area, PackArgb(s->Pixels().Layout(), argb));
    return RESULT_OK;
}

// ---- Targets and viewport -----------------------------------------------------------

Result DeviceImpl::SetRenderTarget(uint32_t index, GfxSurface* surface)
{
    SurfaceImpl* s = AsSurface(surface);
    if (index != 0 || !s || s->Device() != this || !s->IsRenderTarget())
        return GFXERR_INVALIDCALL;
    // A new target brings a viewport covering all of it, so a viewport set earlier is lost.
    // Callers must set the target first and the viewport second. No reference is taken here.
    renderTarget_ = s;
    viewport_ = {0, 0, s->Desc().width, s->Desc().height, 0.0f, 1.0f};
    return RESULT_OK;
}

Result DeviceImpl::GetRenderTarget(uint32_t index, GfxSurface** surface)
{
    if (index != 0 || !surface)
        return GFXERR_INVALIDCALL;
    // The target can be null after its surface was released, because Forget clears the binding.
    if (!renderTarget_)
        return GFXERR_NOTFOUND;
    renderTarget_->AddRef();
    *surface = renderTarget_;
    return RESULT_OK;
}

Result DeviceImpl::SetDepthStencilSurface(GfxSurface* surface)
{
    SurfaceImpl* s = AsSurface(surface);
    // Null is accepted and switches depth off. The size isn't compared with the render target
    // here; DepthFor does that at draw time, when both are known.
    if (s && (s->Device() != this || !s->IsDepth()))
        return GFXERR_INVALIDCALL;
    depthStencil_ = s;
    return RESULT_OK;
}

Result DeviceImpl::GetDepthStencilSurface(GfxSurface** surface)
{
    if (!surface)
        return GFXERR_INVALIDCALL;
    if (!depthStencil_)
        return GFXERR_NOTFOUND;
    depthStencil_->AddRef();
    *surface = depthStencil_;
    return RESULT_OK;
}

Result DeviceImpl::SetViewport(const Viewport* viewport)
{
    if (!viewport || !renderTarget_)
        return GFXERR_INVALIDCALL;
    const Viewport& v = *viewport;
    // A NaN in either depth bound makes one of these comparisons false, so it is refused too.
    const bool zOk = v.minZ >= 0.0f && v.maxZ <= 1.0f && v.minZ <= v.maxZ;
    // The sums are done in 64 bits: in 32 bits an x of 0xFFFFFFFF with a width of 1 would wrap to
    // 0 and pass.
    const bool inside = uint64_t{v.x} + v.width <= renderTarget_->Desc().width &&
                        uint64_t{v.y} + v.height <= renderTarget_->Desc().height;
    if (!zOk || !inside || v.width == 0 || v.height == 0)
        return GFXERR_INVALIDCALL;
    viewport_ = v;
    return RESULT_OK;
}

Result DeviceImpl::GetViewport(Viewport* viewport)
{
    if (!viewport)
        return GFXERR_INVALIDCALL;
    *viewport = viewport_;
    return RESULT_OK;
}

Rect DeviceImpl::ViewportRect() const
{
    // The stored viewport was checked against a target, or set to cover one, so these sums stay
    // within the surface size limit and fit in int32_t.
    return {static_cast<int32_t>(viewport_.x), static_cast<int32_t>(viewport_.y),
            static_cast<int32_t>(viewport_.x + viewport_.width), static_cast<int32_t>(viewport_.y + viewport_.height)};
}

// ---- States -------------------------------------------------------------------------

namespace {

// One state of a table of states, by number.
template <size_t N>
Result StoreState(std::array<uint32_t, N>& table, uint32_t state, uint32_t value)
{
    // Only the state number is checked. Values are stored as they come and are interpreted when a
    // draw builds its setup.
    if (state >= N)
        return GFXERR_INVALIDCALL;
    table[state] = value;
    return RESULT_OK;
}

// The reading counterpart of StoreState; *value is left alone on failure.
template <size_t N>
Result LoadState(const std::array<uint32_t, N>& table, uint32_t state, uint32_t* value)
{
    if (state >= N || !value)
        return GFXERR_INVALIDCALL;
    *value = table[state];
    return RESULT_OK;
}

}  // namespace

Result DeviceImpl::SetRenderState(uint32_t state, uint32_t value) { return StoreState(renderStates_, state, value); }

Result DeviceImpl::GetRenderState(uint32_t state, uint32_t* value) { return LoadState(renderStates_, state, value); }

Result DeviceImpl::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    // The stage is tested before the table is indexed, and StoreState then tests the state number
    // within it.
    return stage < kTextureStageCount ? StoreState(stageStates_[stage], state, value) : GFXERR_INVALIDCALL;
}

Result DeviceImpl::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value)
{
    return stage < kTextureStageCount ? LoadState(stageStates_[stage], state, value) : GFXERR_INVALIDCALL;
}

Result DeviceImpl::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value)
{
    return sampler < kTextureStageCount ? StoreState(samplerStates_[sampler], state, value) : GFXERR_INVALIDCALL;
}

Result DeviceImpl::GetSamplerState(uint32_t sampler, uint32_t state, uint32_t* value)
{
    return sampler < kTextureStageCount ? LoadState(samplerStates_[sampler], state, value) : GFXERR_INVALIDCALL;
}

Result DeviceImpl::SetTexture(uint32_t stage, GfxTexture* texture)
{
    TextureImpl* t = AsTexture(texture);
    // Textures in system memory or the scratch pool can't be drawn from; UpdateTexture is the way
    // to get their contents into one that can. Null unbinds the stage.
    if (stage >= kTextureStageCount ||
        (t && (t->Device() != this || t->GetPool() == POOL_SYSTEMMEM || t->GetPool() == POOL_SCRATCH)))
        return GFXERR_INVALIDCALL;
    textures_[stage] = t;
    return RESULT_OK;
}

Result DeviceImpl::SetTransform(TransformState state, const Matrix* matrix)
{
    if (!IsTransformState(state) || !matrix)
        return GFXERR_INVALIDCALL;
    transforms_[state] = *matrix;
    return RESULT_OK;
}

Result DeviceImpl::GetTransform(TransformState state, Matrix* matrix)
{
    if (!IsTransformState(state) || !matrix)
        return GFXERR_INVALIDCALL;
    *matrix = transforms_[state];
    return RESULT_OK;
}

// ---- Drawing --------------------------------------------------------------------------

Result DeviceImpl::BeginScene()
{
    // Scenes don't nest: a second begin fails and leaves the first one open.
    if (inScene_)
        return GFXERR_INVALIDCALL;
    inScene_ = true;
    return RESULT_OK;
}

Result DeviceImpl::EndScene()
{
    if (!inScene_)
        return GFXERR_INVALIDCALL;
    inScene_ = false;
    return RESULT_OK;
}

// Gives the depth buffer for drawing to target, or null if none is bound or it is smaller in
// either direction. Drawing then goes on without depth, so no pixel is looked up outside the
// buffer.
PixelBuffer* DeviceImpl::DepthFor(const PixelBuffer& target)
{
    if (!depthStencil_)
        return nullptr;
    PixelBuffer& depth = depthStencil_->Pixels();
    return depth.Width() >= target.Width() && depth.Height() >= target.Height() ? &depth : nullptr;
}

Result DeviceImpl::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                         uint32_t /*stencil*/)
{
    const bool badFlags = flags == 0 || (flags & ~(CLEAR_TARGET | CLEAR_ZBUFFER)) != 0;
    // The stencil flag isn't in the accepted set, so asking for a stencil clear fails. The depth
    // test is written as a negation so that NaN is refused, and it applies even when only the
    // colour is cleared.
    if (badFlags || (count > 0 && !rects) || !renderTarget_ || ((flags & CLEAR_ZBUFFER) && !depthStencil_) ||
        !(z >= 0.0f && z <= 1.0f))
        return GFXERR_INVALIDCALL;
    // Bad arguments are reported even on a lost device; good ones succeed without touching the
    // pixels.
    if (IsLost())
        return RESULT_OK;
    PixelBuffer& target = renderTarget_->Pixels();
    const Rect clip = Intersect(ViewportRect(), WholeRect(target.Width(), target.Height()));
    // Depth is stored as 0 to 65535, and lround rounds halves up here: 0.5 gives 32767.5 and so
    // 32768.
    const uint32_t depthValue = static_cast<uint32_t>(std::lround(static_cast<double>(z) * 65535.0));
    // With no rectangles the loop still runs once, with the whole viewport as the area. Given
    // rectangles are clipped to the viewport, and those left empty are skipped.
    for (uint32_t i = 0; i < std::max(count, 1u); ++i) {
        const Rect area = count > 0 ? Intersect(rects[i], clip) : clip;
        if (IsEmpty(area))
            continue;
        if (flags & CLEAR_TARGET)
            FillRect(target, area, PackArgb(target.Layout(), argb));
        if (flags & CLEAR_ZBUFFER) {
            PixelBuffer& depth = depthStencil_->Pixels();
            // Clipped again because a depth buffer may be smaller than the target. Unlike drawing,
            // which drops such a buffer through DepthFor, a clear fills the part they share.
            const Rect d = Intersect(area, WholeRect(depth.Width(), depth.Height()));
            if (!IsEmpty(d))
                FillRect(depth, d, depthValue);
        }
    }
    return RESULT_OK;
}

Result DeviceImpl::SetFVF(uint32_t fvf)
{
    // A vertex format and a declaration exclude each other, so setting one drops the other.
    // CheckDraw depends on this to know how the vertices are described.
    fvf_ = fvf;
    declaration_ = nullptr;
    return RESULT_OK;
}

Result DeviceImpl::SetVertexDeclaration(GfxVertexDeclaration* declaration)
{
    auto* d = static_cast<VertexDeclarationImpl*>(declaration);
    declaration_ = d;
    // Clearing the declaration with null does not bring back an earlier vertex format, which was
    // zeroed when the declaration was set; SetFVF has to be called again.
    if (d)
        fvf_ = 0;
    return RESULT_OK;
}

Result DeviceImpl::SetVertexShader(GfxVertexProgram* program)
{
    // The new reference is taken before the old program is let go, so setting the current program
    // again can't destroy it midway.
    if (program)
        program->AddRef();
    program_ = GfxRef<GfxVertexProgram>(program);
    return RESULT_OK;
}

// Pixel programs are not supported: null succeeds, as it asks for the fixed stages, and anything
// else fails.
Result DeviceImpl::SetPixelShader(GfxObject* program) { return program ? GFXERR_INVALIDCALL : RESULT_OK; }

Result DeviceImpl::SetIndices(GfxIndexBuffer* indices)
{
    indices_ = static_cast<IndexBufferImpl*>(indices);
    return RESULT_OK;
}

Result DeviceImpl::SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    auto* b = static_cast<VertexBufferImpl*>(buffer);
    // Vertices come from a single stream, so any other number is refused and the binding stays as
    // it was.
    if (stream != 0)
        return GFXERR_INVALIDCALL;
    stream_ = b;
    streamOffset_ = offset;
    streamStride_ = stride;
    return RESULT_OK;
}

Result DeviceImpl::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    if (!inScene_ || !stream_ || stream_->IsLocked())
        return GFXERR_INVALIDCALL;
    // In 64 bits, since both factors come from the caller. With offset 16, start vertex 10 and
    // stride 24 the data begins at byte 256.
    const uint64_t start = uint64_t{streamOffset_} + uint64_t{startVertex} * streamStride_;
    // A start exactly at the end passes here and leaves 0 bytes available, so Draw refuses it if
    // any vertex is needed.
    if (start > stream_->GetLength())
        return GFXERR_INVALIDCALL;
    return Draw(type, primitiveCount, stream_->Data() + start, streamStride_,
                static_cast<uint32_t>(std::min<uint64_t>((stream_->GetLength() - start), UINT32_MAX)));
}

Result DeviceImpl::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride)
{
    if (!inScene_ || !vertices)
        return GFXERR_INVALIDCALL;
    // Drawing from caller memory drops the stream binding, even if Draw then refuses the call, so
    // SetStreamSource is needed before the next buffered draw.
    stream_ = nullptr;
    streamOffset_ = streamStride_ = 0;
    // The length of the caller's memory is unknown, so the largest value stands in for it. The
    // caller must supply enough vertices.
    return Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride, UINT32_MAX);
}

// Tests what buffered, indexed and caller-memory draws have in common, and fills source with the
// vertex description. Setting source->declaration marks a program draw; Render and RenderIndexed
// choose their route by it.
Result DeviceImpl::CheckDraw(PrimitiveType type, uint32_t primitiveCount, uint32_t stride, VertexSource* source) const
{
    // A primitive type that yields no vertices for a nonzero count is refused, while a count of 0
    // may pass.
    if (VertexCount(type, primitiveCount) == 0 && primitiveCount > 0)
        return GFXERR_INVALIDCALL;
    // A program needs a declaration, and fixed-function drawing needs a vertex format with no
    // declaration set. After removing a program, a leftover declaration makes draws fail until
    // SetFVF or a null declaration clears it.
    if (program_) {
        if (!declaration_)
            return GFXERR_INVALIDCALL;
        source->declaration = &declaration_->Layout();
        source->size = declaration_->Layout().size;
    } else {
        if (declaration_ || !DecodeFvf(fvf_, &source->layout))
            return GFXERR_INVALIDCALL;
        source->size = source->layout.size;
    }
    if (stride < source->size || primitiveCount > caps_.maxPrimitiveCount || !renderTarget_)
        return GFXERR_INVALIDCALL;
    return RESULT_OK;
}

Result DeviceImpl::Draw(PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride,
                        uint32_t available)
{
    VertexSource source;
    if (Failed(CheckDraw(type, primitiveCount, stride, &source)))
        return GFXERR_INVALIDCALL;
    const uint32_t vertexCount = VertexCount(type, primitiveCount);
    // The last vertex needs its own size rather than a full stride. Three vertices of 24 bytes at
    // stride 32 need 2 * 32 + 24 = 88 bytes, not 96.
    if (vertexCount > 0 && uint64_t{vertexCount - 1} * stride + source.size > available)
        return GFXERR_INVALIDCALL;
    // Placed after the checks so that a lost device or an empty draw still reports invalid
    // arguments.
    if (IsLost() || primitiveCount == 0)
        return RESULT_OK;
    Render(type, primitiveCount, vertices, stride, source);
    return RESULT_OK;
}

// Chooses one of three routes. A program writes clip-space vertices for the vertex stage to draw;
// pretransformed vertices go straight to the rasterizer; the rest are transformed by the combined
// matrix. Bounds and state must have been checked by the caller.
void DeviceImpl::Render(PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride,
                        const VertexSource& source)
{
    DrawSetup setup;
    BuildDrawSetup(&setup);
    if (source.declaration) {
        const uint32_t n = VertexCount(type, primitiveCount);
        // The buffer belongs to vertexStage_ and is sized for this draw; the program fills it
        // before DrawClipSpace reads it.
        ClipVertex* clip = vertexStage_.ClipBuffer(n);
        programStage_.Run(*program_.Get(), *source.declaration, setup, vertices, stride, n, clip);
        vertexStage_.DrawClipSpace(rasterizer_, setup, viewport_, type, primitiveCount, clip);
        return;
    }
    if (source.layout.pretransformed) {
        rasterizer_.Draw(setup, type, primitiveCount, vertices, stride, source.layout);
        return;
    }
    Matrix worldView, worldViewProjection;
    // The factors are combined in the order world, view, projection; swapping them would give a
    // different transform. Of the world matrices, just the first takes part.
    MatrixMultiply(&worldView, &transforms_[TS_WORLD], &transforms_[TS_VIEW]);
    MatrixMultiply(&worldViewProjection, &worldView, &transforms_[TS_PROJECTION]);
    vertexStage_.DrawUntransformed(rasterizer_, setup, viewport_, worldViewProjection, type, primitiveCount, vertices,
                                   stride, source.layout);
}

// The caller's minimum index and vertex count are ignored: the range is worked out from the
// indices themselves, so a wrong hint can't lead to reads outside the buffer.
Result DeviceImpl::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t /*minIndex*/,
                                        uint32_t /*vertexCount*/, uint32_t startIndex, uint32_t primitiveCount)
{
    if (!inScene_ || !stream_ || stream_->IsLocked() || !indices_ || indices_->IsLocked())
        return GFXERR_INVALIDCALL;
    VertexSource source;
    if (Failed(CheckDraw(type, primitiveCount, streamStride_, &source)))
        return GFXERR_INVALIDCALL;
    const uint32_t n = VertexCount(type, primitiveCount);
    // Counted in 64 bits, two bytes an index. This comes before the resize below, so the copy is
    // no larger than the index buffer.
    if ((uint64_t{startIndex} + n) * 2 > indices_->GetLength())
        return GFXERR_INVALIDCALL;
    // The index data may lie at any byte; it is read through a copy.
    std::vector<uint16_t>& indices = indexCopy_;
    indices.resize(n);
    if (n > 0)
        std::memcpy(indices.data(), indices_->Data() + uint64_t{startIndex} * 2, size_t{n} * 2);
    // The range of vertices in use, with the base added. For base 10 and indices 4, 5 and 7 it is
    // 14 to 17. Signed 64-bit values allow a negative base.
    int64_t lowest = INT64_MAX, highest = INT64_MIN;
    for (uint16_t i : indices) {
        lowest = std::min<int64_t>(lowest, int64_t{baseVertex} + i);
        highest = std::max<int64_t>(highest, int64_t{baseVertex} + i);
    }
    // The test for a negative lowest comes first, so highest is not negative when it is converted
    // to unsigned. With no indices the two keep their starting extremes and must not be used,
    // hence n > 0.
    if (n > 0 && (lowest < 0 || uint64_t{streamOffset_} + uint64_t(highest) * streamStride_ + source.size >
                                    stream_->GetLength()))
        return GFXERR_INVALIDCALL;
    if (IsLost() || primitiveCount == 0)
        return RESULT_OK;
    RenderIndexed(type, primitiveCount, indices.data(), baseVertex, lowest, highest, source);
    return RESULT_OK;
}

// Draws indices that DrawIndexedPrimitive has already checked, with n above 0. The lowest and
// highest vertex serve the program route; the fixed-function route goes by the indices alone.
void DeviceImpl::RenderIndexed(PrimitiveType type, uint32_t primitiveCount, const uint16_t* indices,
                               int64_t baseVertex, int64_t lowest, int64_t highest, const VertexSource& source)
{
    const uint32_t n = VertexCount(type, primitiveCount);
    const uint8_t* stream = stream_->Data() + streamOffset_;
    const auto vertexAt = [&](int64_t v) { return stream + static_cast<size_t>(v) * streamStride_; };
    if (!source.declaration) {
        // Fixed-function vertices are copied out in index order and drawn as a plain list.
        gathered_.resize(size_t{n} * source.size);
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(gathered_.data() + size_t{i} * source.size, vertexAt(baseVertex + indices[i]), source.size);
        Render(type, primitiveCount, gathered_.data(), source.size, source);
        return;
    }
    // A program runs once per vertex of the named range; clipping then
    // takes its results through the indices.
    DrawSetup setup;
    BuildDrawSetup(&setup);
    // Indices are 16 bits wide and share one base, so the range holds at most 65536 vertices.
    // Those inside it that no index names are run through the program too.
    const uint32_t range = static_cast<uint32_t>(highest - lowest + 1);
    ClipVertex* transformed = vertexStage_.ClipBuffer(range);
    programStage_.Run(*program_.Get(), *source.declaration, setup, vertexAt(lowest), streamStride_, range, transformed);
    rangeIndices_.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        rangeIndices_[i] = static_cast<uint32_t>(baseVertex + indices[i] - lowest);
    vertexStage_.DrawClipSpaceIndexed(rasterizer_, setup, viewport_, type, primitiveCount, transformed, range,
                                      rangeIndices_.data());
}

namespace {

bool IsLinear(uint32_t filter) { return filter == TEXF_LINEAR || filter == TEXF_ANISOTROPIC; }

}  // namespace

// Adds the texture stages after the first, and the fog settings. It reads the first stage's
// operation from the pipeline, so BuildDrawSetup must have filled that in before.
void DeviceImpl::BuildLaterStages(DrawSetup* setup)
{
    Pipeline& p = setup->pipeline;
    p.stageCount = 1;
    // Stages form an unbroken run: the first disabled one ends it, and settings beyond it have no
    // effect. With stages 0 and 1 on and 2 off, stageCount ends at 2 and only later[0] is filled.
    for (uint32_t k = 1; k < kTextureStageCount && p.stage.colorOp != TOP_DISABLE; ++k) {
        const auto& st = stageStates_[k];
        if (st[TSS_COLOROP] == TOP_DISABLE)
            break;
        // Stage 0 has its own place in the pipeline, so stage k is kept at k - 1.
        LaterStage& later = p.later[k - 1];
        // A stage whose alpha operation is off passes the alpha it was given on.
        const uint32_t alphaOp = st[TSS_ALPHAOP] == TOP_DISABLE ? TOP_SELECTARG1 : st[TSS_ALPHAOP];
        const uint32_t alphaArg1 = st[TSS_ALPHAOP] == TOP_DISABLE ? TA_CURRENT : st[TSS_ALPHAARG1];
        later.stage = {st[TSS_COLOROP], st[TSS_COLORARG1], st[TSS_COLORARG2], alphaOp,
                       alphaArg1,       st[TSS_ALPHAARG2], renderStates_[RS_TEXTUREFACTOR], st[TSS_CONSTANT]};
        const auto& sampler = samplerStates_[k];
        // Cleared first so that a stage without a texture ends up with a null pointer, which
        // usesTexture reports.
        later.sampler = Sampler{};
        if (textures_[k]) {
            const PixelBuffer& top = textures_[k]->Top();
            later.sampler.texture = &top;
            later.sampler.width = static_cast<int32_t>(top.Width());
            later.sampler.height = static_cast<int32_t>(top.Height());
        }
        later.usesTexture = later.sampler.texture != nullptr;
        // Every address mode other than clamp is treated as wrapping.
        later.sampler.wrapU = sampler[SAMP_ADDRESSU] != TADDRESS_CLAMP;
        later.sampler.wrapV = sampler[SAMP_ADDRESSV] != TADDRESS_CLAMP;
        later.minLinear = IsLinear(sampler[SAMP_MINFILTER]);
        later.magLinear = IsLinear(sampler[SAMP_MAGFILTER]);
        // Just the low 16 bits hold the coordinate set number; higher bits are dropped.
        setup->laterTexCoordIndex[k - 1] = st[TSS_TEXCOORDINDEX] & 0xFFFF;
        p.stageCount = k + 1;
    }
    // Fog follows only a program's fog factor.
    p.fog = program_ && renderStates_[RS_FOGENABLE] != 0;
    p.fogColor = renderStates_[RS_FOGCOLOR];
}

// Translates the state tables into the form the rasterizer works from. The setup borrows pointers
// to pixel buffers of the bound surfaces and textures, so it serves one draw and isn't kept. A
// render target must be bound, which CheckDraw ensures.
void DeviceImpl::BuildDrawSetup(DrawSetup* setup)
{
    const auto rs = [this](uint32_t state) { return renderStates_[state]; };
    Pipeline& p = setup->pipeline;
    p.target = &renderTarget_->Pixels();
    p.depth = DepthFor(*p.target);
    // Without a usable depth buffer both testing and writing are off, whatever the states say.
    // Writing also needs depth to be enabled, as RS_ZWRITEENABLE has no effect alone.
    const bool zEnable = rs(RS_ZENABLE) != ZB_FALSE && p.depth;
    p.depthTest = zEnable;
    p.depthWrite = zEnable && rs(RS_ZWRITEENABLE) != 0;
    p.depthFunc = rs(RS_ZFUNC);
    p.alphaTest = rs(RS_ALPHATESTENABLE) != 0;
    p.alphaFunc = rs(RS_ALPHAFUNC);
    p.alphaRef = rs(RS_ALPHAREF) & 0xFF;
    // Unless separate alpha blending is on, alpha uses the colour's operation and factors, and the
    // alpha states are ignored.
    const bool separate = rs(RS_SEPARATEALPHABLENDENABLE) != 0;
    p.blend = {rs(RS_ALPHABLENDENABLE) != 0,
               rs(RS_BLENDOP),
               rs(RS_SRCBLEND),
               rs(RS_DESTBLEND),
               separate ? rs(RS_BLENDOPALPHA) : rs(RS_BLENDOP),
               separate ? rs(RS_SRCBLENDALPHA) : rs(RS_SRCBLEND),
               separate ? rs(RS_DESTBLENDALPHA) : rs(RS_DESTBLEND)};
    const auto& stage = stageStates_[0];
    p.stage = {stage[TSS_COLOROP], stage[TSS_COLORARG1], stage[TSS_COLORARG2], stage[TSS_ALPHAOP],
               stage[TSS_ALPHAARG1], stage[TSS_ALPHAARG2], rs(RS_TEXTUREFACTOR), stage[TSS_CONSTANT]};
    const auto& sampler = samplerStates_[0];
    if (textures_[0]) {
        // The sampler is given the top level alone, so smaller mip levels don't take part in
        // drawing.
        const PixelBuffer& top = textures_[0]->Top();
        p.sampler.texture = &top;
        p.sampler.width = static_cast<int32_t>(top.Width());
        p.sampler.height = static_cast<int32_t>(top.Height());
    }
    p.sampler.wrapU = sampler[SAMP_ADDRESSU] != TADDRESS_CLAMP;
    p.sampler.wrapV = sampler[SAMP_ADDRESSV] != TADDRESS_CLAMP;
    setup->minLinear = sampler[SAMP_MINFILTER] == TEXF_LINEAR || sampler[SAMP_MINFILTER] == TEXF_ANISOTROPIC;
    setup->magLinear = sampler[SAMP_MAGFILTER] == TEXF_LINEAR || sampler[SAMP_MAGFILTER] == TEXF_ANISOTROPIC;
    // Called when the first stage and its sampler are complete, and before BuildLaterStages adds
    // the others.
    ResolveStageInputs(&p);
    BuildLaterStages(setup);
    // The viewport is cut to the target once more, so the rasterizer gets an area that lies within
    // the pixels it writes.
    setup->clip = Intersect(ViewportRect(), WholeRect(p.target->Width(), p.target->Height()));
    setup->cull = rs(RS_CULLMODE);
    setup->lastPixel = rs(RS_LASTPIXEL) != 0;
    setup->texCoordIndex = stage[TSS_TEXCOORDINDEX] & 0xFFFF;
}

Result DeviceImpl::Present(Window* window)
{
    if (inScene_)
        return GFXERR_INVALIDCALL;
    if (IsLost())
        return GFXERR_DEVICELOST;
    // A window given by the caller takes precedence over the one from the parameters. With
    // neither, nothing is shown and the call still succeeds.
    Window* to = window ? window : params_.deviceWindow;
    if (to) {
        const PixelBuffer& frame = backBuffer_->Pixels();
        // The frame is passed straight from the back buffer's rows without a swap, so drawing goes
        // on in the same buffer afterwards. The last argument is false just for the immediate
        // interval.
        to->ShowFrame(frame.Row(0), frame.Pitch(), static_cast<int>(frame.Width()), static_cast<int>(frame.Height()),
                      frame.GetFormat(), params_.presentationInterval != PRESENT_INTERVAL_IMMEDIATE);
    }
    return RESULT_OK;
}

}  // namespace plat::gfx
