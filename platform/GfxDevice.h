// The graphics device: a software renderer with the operations, codes and
// result conventions of the device the engine is written against.
//
// A GfxSystem describes the one adapter (identity, display modes, formats,
// capabilities) and creates the device. The device owns the back buffer,
// creates textures, surfaces, vertex buffers and queries, keeps every render,
// texture-stage and sampler state, draws pre-transformed vertices and
// untransformed ones (through world x view x projection, clipped, divided by
// w and mapped through the viewport) and shows the back buffer in its window
// (or only keeps it when there is none or the process is headless).
//
// Objects are reference counted: a creating call hands out one reference,
// AddRef adds one and Release drops one; the object goes away at zero.
// A surface that belongs to a texture level, or the back buffer, counts its
// references on its owner (the texture, the device). Every resource holds a
// reference to its device. The device does not keep what is bound to it
// alive: a texture, surface or vertex buffer that goes away is unbound.
// GfxRef<T> holds one reference for code that wants RAII.
//
// Every call returns a Result: RESULT_OK, or a failure such as
// GFXERR_INVALIDCALL (a bad argument or a call the current state forbids;
// nothing was changed), GFXERR_OUTOFVIDEOMEMORY, GFXERR_NOTAVAILABLE,
// GFXERR_NOTFOUND, GFXERR_DEVICELOST, GFXERR_DEVICENOTRESET.
//
// Rendering rules: pixel centres lie on integer coordinates; triangles cover
// the pixels whose centres they contain, with the top-left rule for centres
// on an edge; screen winding decides culling (clockwise as seen on the screen
// is what CULL_CW removes). Frames are deterministic to the byte.
//
// While the device is lost (see ForceLoss) drawing and clearing are accepted
// and do nothing, Present answers GFXERR_DEVICELOST, and resources keep
// working; a Reset brings the device back once no default-pool resource is
// left. All calls come from one thread.
#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>
#include <utility>

namespace plat {

// Base of every device object.
class GfxObject {
public:
    virtual uint32_t AddRef() = 0;
    // Drops one reference; the object is destroyed at zero. Returns what is left.
    virtual uint32_t Release() = 0;

protected:
    GfxObject() = default;
    virtual ~GfxObject() = default;
    GfxObject(const GfxObject&) = delete;
    GfxObject& operator=(const GfxObject&) = delete;
};

// Holds one reference to a device object.
template <class T>
class GfxRef {
public:
    GfxRef() = default;
    // Takes over a reference the caller owns (as a creating call hands out).
    explicit GfxRef(T* owned) : p_(owned) {}
    GfxRef(const GfxRef& other) : p_(other.p_) { if (p_) p_->AddRef(); }
    GfxRef(GfxRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    GfxRef& operator=(GfxRef other) noexcept { std::swap(p_, other.p_); return *this; }
    ~GfxRef() { Reset(); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Drops the reference held.
    void Reset() { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
    // Drops the reference held and returns the slot an out-parameter writes into.
    T** Put() { Reset(); return &p_; }
    // Gives the reference to the caller.
    T* Detach() { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

// A two-dimensional block of pixels: an off-screen plain surface, a render
// target, the depth-stencil surface, the back buffer or one texture level.
class GfxSurface : public GfxObject {
public:
    virtual Result GetDesc(SurfaceDesc* desc) = 0;
    // Locks the whole surface (rect null) or a rectangle inside it. Only
    // lockable surfaces lock: plain surfaces, lockable render targets, the
    // back buffer when created lockable, levels of textures outside the
    // default pool or with USAGE_DYNAMIC. A second lock before the unlock is
    // GFXERR_INVALIDCALL.
    virtual Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

// A texture with one or more levels, each a surface half the size of the one
// above it.
class GfxTexture : public GfxObject {
public:
    virtual uint32_t GetLevelCount() = 0;
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
    // Hands out the level's surface with one reference (counted on the texture).
    virtual Result GetSurfaceLevel(uint32_t level, GfxSurface** surface) = 0;
    virtual Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
    // Marks a rectangle of level 0 (null: all of it) for the next UpdateTexture.
    // Locks mark what they lock unless LOCK_NO_DIRTY_UPDATE is given.
    virtual Result AddDirtyRect(const Rect* rect) = 0;
};

// Vertex data for DrawPrimitive.
class GfxVertexBuffer : public GfxObject {
public:
    // Locks `size` bytes from `offset` (size 0: up to the end). A second lock
    // before the unlock is GFXERR_INVALIDCALL.
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual uint32_t GetLength() = 0;
};

// 16-bit index data for DrawIndexedPrimitive.
class GfxIndexBuffer : public GfxObject {
public:
    // Locks `size` bytes from `offset` (size 0: up to the end). A second lock
    // before the unlock is GFXERR_INVALIDCALL.
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual uint32_t GetLength() = 0;
};

// A vertex layout given as a list of elements (stream 0). Not a resource of
// the default pool: it survives a Reset.
class GfxVertexDeclaration : public GfxObject {
public:
    // The element count with the end marker; copies the list when
    // `elements` is given (room for that count).
    virtual Result GetDeclaration(VertexElement* elements, uint32_t* count) = 0;
};

class GfxVertexProgram;

// An event query: answers RESULT_OK once every command issued before its end
// has been carried out. The device renders at once, so the event is always
// reached and RESULT_FALSE (not yet) never comes.
class GfxQuery : public GfxObject {
public:
    // ISSUE_END only.
    virtual Result Issue(uint32_t flags) = 0;
    // Writes TRUE (a 32-bit 1) when data is given; size is 0 or at least 4.
    virtual Result GetData(void* data, uint32_t size, uint32_t flags) = 0;
};

// The device.
class GfxDevice : public GfxObject {
public:
    // ---- State of the device --------------------------------------------
    // RESULT_OK while usable; GFXERR_DEVICELOST while lost, then
    // GFXERR_DEVICENOTRESET once Reset can bring it back.
    virtual Result TestCooperativeLevel() = 0;
    // Rebuilds the back buffer with new parameters and returns every state to
    // its default. Fails with GFXERR_INVALIDCALL while a resource of the
    // default pool exists or the back buffer is locked; the device is then
    // lost until a Reset succeeds.
    virtual Result Reset(PresentParameters* params) = 0;
    virtual Result GetDeviceCaps(DeviceCaps* caps) = 0;
    // Texture memory left, in bytes, rounded down to whole megabytes.
    virtual uint32_t GetAvailableTextureMem() = 0;
    virtual Result SetDialogBoxMode(bool enable) = 0;
    virtual Result SetSoftwareVertexProcessing(bool software) = 0;

    // The hook that stands in for a real loss: from now on Present answers
    // GFXERR_DEVICELOST and drawing does nothing; TestCooperativeLevel answers
    // GFXERR_DEVICELOST `lostAnswers` times and GFXERR_DEVICENOTRESET after
    // that, until a Reset succeeds.
    virtual void ForceLoss(uint32_t lostAnswers) = 0;

    // ---- Resources ------------------------------------------------------
    // levels 0 makes the whole chain down to 1 x 1.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Format format, Pool pool, GfxTexture** texture) = 0;
    virtual Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                               GfxSurface** surface) = 0;
    virtual Result CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                      MultiSampleType multiSample, uint32_t multiSampleQuality,
                                      bool lockable, GfxSurface** surface) = 0;
    virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                             MultiSampleType multiSample, uint32_t multiSampleQuality,
                                             bool discard, GfxSurface** surface) = 0;
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      GfxVertexBuffer** buffer) = 0;
    // FMT_INDEX16 only; nothing uses 32-bit indices.
    virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     GfxIndexBuffer** buffer) = 0;
    // Elements in stream 0 of the types and usages the device decodes (usage
    // index 0 or 1), ended by DECL_END.
    virtual Result CreateVertexDeclaration(const VertexElement* elements, GfxVertexDeclaration** declaration) = 0;
    // query null only asks whether the type is supported.
    virtual Result CreateQuery(QueryType type, GfxQuery** query) = 0;
    // Back buffer 0 of swap chain 0, with one reference (counted on the device).
    virtual Result GetBackBuffer(uint32_t swapChain, uint32_t index, BackBufferType type,
                                 GfxSurface** surface) = 0;

    // ---- Copies ---------------------------------------------------------
    // System-memory texture into a default-pool texture of the same format:
    // the source's dirty region of every level.
    virtual Result UpdateTexture(GfxTexture* source, GfxTexture* destination) = 0;
    // Render target (or back buffer) into a system-memory surface of the same
    // size and format.
    virtual Result GetRenderTargetData(GfxSurface* renderTarget, GfxSurface* destination) = 0;
    // System-memory surface rectangle (null: all) into a default-pool surface
    // at a point (null: 0, 0), same format, no scaling.
    virtual Result UpdateSurface(GfxSurface* source, const Rect* sourceRect, GfxSurface* destination,
                                 const Point* destinationPoint) = 0;
    // Copies between default-pool surfaces, scaling with TEXF_NONE, TEXF_POINT
    // or TEXF_LINEAR. The destination is a render target or a plain surface.
    virtual Result StretchRect(GfxSurface* source, const Rect* sourceRect, GfxSurface* destination,
                               const Rect* destinationRect, TextureFilter filter) = 0;
    // Fills a rectangle (null: all) of a default-pool render target or plain
    // surface with an ARGB colour.
    virtual Result ColorFill(GfxSurface* surface, const Rect* rect, uint32_t argb) = 0;

    // ---- Targets and viewport -------------------------------------------
    // Render target 0 only. Setting a target makes the viewport cover it.
    virtual Result SetRenderTarget(uint32_t index, GfxSurface* surface) = 0;
    virtual Result GetRenderTarget(uint32_t index, GfxSurface** surface) = 0;
    // null: no depth buffer. Depth is only tested where the surface is at
    // least as large as the render target.
    virtual Result SetDepthStencilSurface(GfxSurface* surface) = 0;
    // GFXERR_NOTFOUND when none is set.
    virtual Result GetDepthStencilSurface(GfxSurface** surface) = 0;
    // The viewport must lie inside the render target.
    virtual Result SetViewport(const Viewport* viewport) = 0;
    virtual Result GetViewport(Viewport* viewport) = 0;

    // ---- States ---------------------------------------------------------
    // Render states 0 to RS_COUNT - 1; each starts at its default.
    virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Result GetRenderState(uint32_t state, uint32_t* value) = 0;
    // Stages 0 to 3, states 0 to TSS_COUNT - 1. Stage 0 is what shades a pixel.
    virtual Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual Result GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) = 0;
    // Samplers 0 to 3, states 0 to SAMP_COUNT - 1.
    virtual Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) = 0;
    virtual Result GetSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) = 0;
    // Stages 0 to 3; null unbinds. System-memory textures cannot be bound.
    virtual Result SetTexture(uint32_t stage, GfxTexture* texture) = 0;
    // TS_VIEW, TS_PROJECTION, TS_TEXTURE0 to + 7, TS_WORLD to + 255. Drawing
    // untransformed vertices uses TS_WORLD, TS_VIEW and TS_PROJECTION; the
    // others are only kept for the caller.
    virtual Result SetTransform(TransformState state, const Matrix* matrix) = 0;
    virtual Result GetTransform(TransformState state, Matrix* matrix) = 0;

    // ---- Drawing --------------------------------------------------------
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // Clears the viewport, or the given rectangles inside it, of the target
    // (CLEAR_TARGET), the depth buffer (CLEAR_ZBUFFER, z 0 to 1). No depth
    // format has stencil, so CLEAR_STENCIL is GFXERR_INVALIDCALL.
    virtual Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                         uint32_t stencil) = 0;
    // The vertex layout: FVF_XYZRHW positions are drawn as they are, FVF_XYZ
    // positions are transformed. There is no lighting: vertices keep their
    // diffuse colour (white without one).
    // Setting a format takes the vertex declaration away, and setting a
    // declaration takes the format away.
    virtual Result SetFVF(uint32_t fvf) = 0;
    virtual Result SetVertexDeclaration(GfxVertexDeclaration* declaration) = 0;
    // A vertex program in place of the fixed-function transform, or null.
    // The device holds a reference to the program while it is bound.
    virtual Result SetVertexShader(GfxVertexProgram* program) = 0;
    // There are no pixel programs: only null is accepted.
    virtual Result SetPixelShader(GfxObject* program) = 0;
    // The index buffer DrawIndexedPrimitive reads; null unbinds.
    virtual Result SetIndices(GfxIndexBuffer* indices) = 0;
    // Stream 0 only; null unbinds.
    virtual Result SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset,
                                   uint32_t stride) = 0;
    // Draws from stream 0, inside BeginScene and EndScene.
    virtual Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    // Draws `primitiveCount` primitives whose vertices are named by the
    // indices from `startIndex`, each plus `baseVertex`. An index that
    // reaches past the bound stream is GFXERR_INVALIDCALL and draws nothing.
    virtual Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                        uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) = 0;
    // Draws from memory; stream 0 is unbound afterwards.
    virtual Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride) = 0;
    // Shows the back buffer in the device window, or in `window` when given;
    // the back buffer keeps its contents. Outside a scene only.
    virtual Result Present(Window* window) = 0;
};

// The adapter and the factory of the device (one adapter, index 0).
class GfxSystem : public GfxObject {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) = 0;
    virtual Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, Format format) = 0;
    virtual Result EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode* mode) = 0;
    // RESULT_OK when `checkFormat` can be used as `resourceType` with `usage`;
    // GFXERR_NOTAVAILABLE when it cannot.
    virtual Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                     ResourceType resourceType, Format checkFormat) = 0;
    virtual Result GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps) = 0;
    // DEVTYPE_HAL or DEVTYPE_REF with one of the vertex-processing flags.
    virtual Result CreateDevice(uint32_t adapter, DeviceType type, Window* focusWindow, uint32_t behaviorFlags,
                                PresentParameters* params, GfxDevice** device) = 0;
};

// Creates the graphics system with one reference; null only when out of memory.
GfxSystem* CreateGfxSystem();

}  // namespace plat
