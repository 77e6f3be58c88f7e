// The software device behind GfxDevice. Internal to the platform layer.
#pragma once

#include "platform/GfxDevice.h"
#include "platform/GfxProgramStage.h"
#include "platform/GfxRaster.h"
#include "platform/GfxResources.h"
#include "platform/GfxVertexStage.h"

#include <array>
#include <cstdint>
#include <memory>

namespace plat::gfx {

// The adapter's fixed answers, shared by the system and the device.
DeviceCaps SoftwareCaps(DeviceType type);
DisplayMode DesktopMode();
bool IsDisplayFormat(Format format);
// Whether a format can be used as a resource type with a usage.
bool IsFormatUsable(uint32_t usage, ResourceType type, Format format);
// Whether a full-screen mode exists (refresh rate 0: any).
bool IsFullScreenMode(uint32_t width, uint32_t height, Format format, uint32_t refreshRate);
// The largest width or height of a texture or surface.
uint32_t MaxSurfaceSize();

class DeviceImpl final : public GfxDevice {
public:
    // `params` must already be checked by CheckPresentParameters.
    DeviceImpl(DeviceType type, const PresentParameters& params);
    ~DeviceImpl() override;

    // The back-buffer size and format the parameters ask for (filling in
    // window size and desktop format); false when they cannot be met.
    static bool CheckPresentParameters(PresentParameters* params);

    uint32_t AddRef() override;
    uint32_t Release() override;

    Result TestCooperativeLevel() override;
    Result Reset(PresentParameters* params) override;
    Result GetDeviceCaps(DeviceCaps* caps) override;
    uint32_t GetAvailableTextureMem() override;
    Result SetDialogBoxMode(bool enable) override;
    Result SetSoftwareVertexProcessing(bool software) override;
    void ForceLoss(uint32_t lostAnswers) override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         GfxTexture** texture) override;
    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                       GfxSurface** surface) override;
    Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, MultiSampleType multiSample,
                              uint32_t multiSampleQuality, bool lockable, GfxSurface** surface) override;
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultiSampleType multiSample,
                                     uint32_t multiSampleQuality, bool discard, GfxSurface** surface) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                              GfxVertexBuffer** buffer) override;
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                             GfxIndexBuffer** buffer) override;
    Result CreateVertexDeclaration(const VertexElement* elements, GfxVertexDeclaration** declaration) override;
    Result CreateQuery(QueryType type, GfxQuery** query) override;
    Result GetBackBuffer(uint32_t swapChain, uint32_t index, BackBufferType type, GfxSurface** surface) override;

    Result UpdateTexture(GfxTexture* source, GfxTexture* destination) override;
    Result GetRenderTargetData(GfxSurface* renderTarget, GfxSurface* destination) override;
    Result UpdateSurface(GfxSurface* source, const Rect* sourceRect, GfxSurface* destination,
                         const Point* destinationPoint) override;
    Result StretchRect(GfxSurface* source, const Rect* sourceRect, GfxSurface* destination,
                       const Rect* destinationRect, TextureFilter filter) override;
    Result ColorFill(GfxSurface* surface, const Rect* rect, uint32_t argb) override;

    Result SetRenderTarget(uint32_t index, GfxSurface* surface) override;
    Result GetRenderTarget(uint32_t index, GfxSurface** surface) override;
    Result SetDepthStencilSurface(GfxSurface* surface) override;
    Result GetDepthStencilSurface(GfxSurface** surface) override;
    Result SetViewport(const Viewport* viewport) override;
    Result GetViewport(Viewport* viewport) override;

    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result GetRenderState(uint32_t state, uint32_t* value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) override;
    Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override;
    Result GetSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) override;
    Result SetTexture(uint32_t stage, GfxTexture* texture) override;
    Result SetTransform(TransformState state, const Matrix* matrix) override;
    Result GetTransform(TransformState state, Matrix* matrix) override;

    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                 uint32_t stencil) override;
    Result SetFVF(uint32_t fvf) override;
    Result SetVertexDeclaration(GfxVertexDeclaration* declaration) override;
    Result SetVertexShader(GfxVertexProgram* program) override;
    Result SetPixelShader(GfxObject* program) override;
    Result SetIndices(GfxIndexBuffer* indices) override;
    Result SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount) override;
    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride) override;
    Result Present(Window* window) override;

    // ---- For the resources ----------------------------------------------
    // Counts a new resource; false when texture memory would run out.
    bool Reserve(Pool pool, size_t bytes);
    // A resource going away: its memory returns and whatever binds it is unbound.
    void Forget(const GfxObject* resource, Pool pool, size_t bytes);
    bool IsLost() const { return lost_ != Loss::None; }

    // For tests: every pixel through the generic span.
    void SetFastPaths(bool on) { rasterizer_.SetFastPaths(on); }

private:
    enum class Loss { None, Lost, NotReset };

    void ResetStates();
    void ApplyPresentParameters(const PresentParameters& params);
    Result CheckCreate(uint32_t width, uint32_t height, Format format, Pool pool) const;
    // A render target or the depth-stencil surface, both in the default pool.
    Result CreateTargetSurface(uint32_t width, uint32_t height, Format format, MultiSampleType multiSample,
                               SurfaceRole role, bool lockable, GfxSurface** surface);
    template <class T, class Make>
    Result Create(Pool pool, size_t bytes, T** out, Make make);
    // What a draw reads of each vertex: the format's layout, or with a
    // program the declaration's.
    struct VertexSource {
        VertexLayout layout;
        const DeclarationLayout* declaration = nullptr;
        uint32_t size = 0;
    };
    // Checks the primitive count and the vertex layout of a draw.
    Result CheckDraw(PrimitiveType type, uint32_t primitiveCount, uint32_t stride, VertexSource* source) const;
    Result Draw(PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride,
                uint32_t available);
    void Render(PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride,
                const VertexSource& source);
    // The vertices named by indices, in index order, drawn.
    void RenderIndexed(PrimitiveType type, uint32_t primitiveCount, const uint16_t* indices, int64_t baseVertex,
                       int64_t lowest, int64_t highest, const VertexSource& source);
    void BuildDrawSetup(DrawSetup* setup);
    // Stages 1 to 3 up to the first DISABLE, and fog.
    void BuildLaterStages(DrawSetup* setup);
    PixelBuffer* DepthFor(const PixelBuffer& target);
    Rect ViewportRect() const;

    uint32_t refs_ = 1;
    DeviceCaps caps_;
    PresentParameters params_;
    std::unique_ptr<SurfaceImpl> backBuffer_;

    SurfaceImpl* renderTarget_ = nullptr;
    SurfaceImpl* depthStencil_ = nullptr;
    std::array<TextureImpl*, kTextureStageCount> textures_{};
    VertexBufferImpl* stream_ = nullptr;
    IndexBufferImpl* indices_ = nullptr;
    VertexDeclarationImpl* declaration_ = nullptr;
    GfxRef<GfxVertexProgram> program_;
    uint32_t streamOffset_ = 0, streamStride_ = 0;
    uint32_t fvf_ = 0;
    Viewport viewport_{};

    std::array<uint32_t, RS_COUNT> renderStates_{};
    std::array<std::array<uint32_t, TSS_COUNT>, kTextureStageCount> stageStates_{};
    std::array<std::array<uint32_t, SAMP_COUNT>, kTextureStageCount> samplerStates_{};
    std::array<Matrix, 512> transforms_{};

    bool inScene_ = false;
    bool dialogBoxMode_ = false;
    bool softwareVertexProcessing_ = false;
    Loss lost_ = Loss::None;
    uint32_t lostAnswers_ = 0;
    uint32_t defaultPoolResources_ = 0;
    size_t textureBytes_ = 0;

    Rasterizer rasterizer_;
    VertexStage vertexStage_;
    ProgramStage programStage_;
    std::vector<uint8_t> gathered_;
    std::vector<uint16_t> indexCopy_;
    std::vector<uint32_t> rangeIndices_;
};

}  // namespace plat::gfx
