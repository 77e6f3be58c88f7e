// Shared pieces of the engine device tests: a graphics system whose adapter
// answers can be changed, a device that counts and records the calls that
// reach it, surfaces and textures for the target calls, and a fixture that
// starts the engine's device on them.
#pragma once

#include "engine/gfx/CBaseSurface.h"
#include "engine/gfx/Kesta3D.h"
#include "platform/GfxDevice.h"
#include "platform/PlatMessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

// Wraps a device: every call is counted by name and passed on. Calls that
// matter to an order are also appended to `events` when it is set.
class CountingDevice final : public plat::GfxDevice {
public:
    CountingDevice(plat::GfxDevice* inner, bool* destroyed) : m_inner(inner), m_destroyed(destroyed) {}

    plat::GfxDevice* Inner() const { return m_inner.Get(); }
    int Count(const std::string& call) const;
    void ClearCounts();

    std::map<std::string, int> calls;
    // Render states as they reached the device, in order.
    std::vector<std::pair<uint32_t, uint32_t>> renderStateSets;
    // DrawPrimitive calls (type, primitive count), in order.
    std::vector<std::pair<plat::PrimitiveType, uint32_t>> draws;
    std::vector<std::string>* events = nullptr;
    // When set, Present answers this instead of the device's answer.
    std::optional<plat::Result> presentAnswer;
    // When set, the device's capabilities.
    std::optional<plat::DeviceCaps> capsAnswer;
    // When set, texture creation goes here instead of to the device.
    std::function<plat::Result(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, plat::Format format,
                               plat::Pool pool, plat::GfxTexture** texture)>
        createTexture;
    // When set and answering true for a creation's name ("CreateVertexBuffer",
    // "CreateIndexBuffer", "CreateVertexDeclaration"), that creation fails
    // with GFXERR_OUTOFVIDEOMEMORY.
    std::function<bool(const std::string& call)> refuse;

    uint32_t AddRef() override;
    uint32_t Release() override;
    plat::Result TestCooperativeLevel() override;
    plat::Result Reset(plat::PresentParameters* params) override;
    plat::Result GetDeviceCaps(plat::DeviceCaps* caps) override;
    uint32_t GetAvailableTextureMem() override;
    plat::Result SetDialogBoxMode(bool enable) override;
    plat::Result SetSoftwareVertexProcessing(bool software) override;
    void ForceLoss(uint32_t lostAnswers) override;
    plat::Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, plat::Format format,
                               plat::Pool pool, plat::GfxTexture** texture) override;
    plat::Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, plat::Format format, plat::Pool pool,
                                             plat::GfxSurface** surface) override;
    plat::Result CreateRenderTarget(uint32_t width, uint32_t height, plat::Format format,
                                    plat::MultiSampleType multiSample, uint32_t multiSampleQuality, bool lockable,
                                    plat::GfxSurface** surface) override;
    plat::Result CreateDepthStencilSurface(uint32_t width, uint32_t height, plat::Format format,
                                           plat::MultiSampleType multiSample, uint32_t multiSampleQuality,
                                           bool discard, plat::GfxSurface** surface) override;
    plat::Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, plat::Pool pool,
                                    plat::GfxVertexBuffer** buffer) override;
    plat::Result CreateIndexBuffer(uint32_t length, uint32_t usage, plat::Format format, plat::Pool pool,
                                   plat::GfxIndexBuffer** buffer) override;
    plat::Result CreateVertexDeclaration(const plat::VertexElement* elements,
                                         plat::GfxVertexDeclaration** declaration) override;
    plat::Result CreateQuery(plat::QueryType type, plat::GfxQuery** query) override;
    plat::Result GetBackBuffer(uint32_t swapChain, uint32_t index, plat::BackBufferType type,
                               plat::GfxSurface** surface) override;
    plat::Result UpdateTexture(plat::GfxTexture* source, plat::GfxTexture* destination) override;
    plat::Result GetRenderTargetData(plat::GfxSurface* renderTarget, plat::GfxSurface* destination) override;
    plat::Result UpdateSurface(plat::GfxSurface* source, const plat::Rect* sourceRect,
                               plat::GfxSurface* destination, const plat::Point* destinationPoint) override;
    plat::Result StretchRect(plat::GfxSurface* source, const plat::Rect* sourceRect, plat::GfxSurface* destination,
                             const plat::Rect* destinationRect, plat::TextureFilter filter) override;
    plat::Result ColorFill(plat::GfxSurface* surface, const plat::Rect* rect, uint32_t argb) override;
    plat::Result SetRenderTarget(uint32_t index, plat::GfxSurface* surface) override;
    plat::Result GetRenderTarget(uint32_t index, plat::GfxSurface** surface) override;
    plat::Result SetDepthStencilSurface(plat::GfxSurface* surface) override;
    plat::Result GetDepthStencilSurface(plat::GfxSurface** surface) override;
    plat::Result SetViewport(const plat::Viewport* viewport) override;
    plat::Result GetViewport(plat::Viewport* viewport) override;
    plat::Result SetRenderState(uint32_t state, uint32_t value) override;
    plat::Result GetRenderState(uint32_t state, uint32_t* value) override;
    plat::Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
    plat::Result GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) override;
    plat::Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override;
    plat::Result GetSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) override;
    plat::Result SetTexture(uint32_t stage, plat::GfxTexture* texture) override;
    plat::Result SetTransform(plat::TransformState state, const plat::Matrix* matrix) override;
    plat::Result GetTransform(plat::TransformState state, plat::Matrix* matrix) override;
    plat::Result BeginScene() override;
    plat::Result EndScene() override;
    plat::Result Clear(uint32_t count, const plat::Rect* rects, uint32_t flags, uint32_t argb, float z,
                       uint32_t stencil) override;
    plat::Result SetFVF(uint32_t fvf) override;
    plat::Result SetVertexDeclaration(plat::GfxVertexDeclaration* declaration) override;
    plat::Result SetVertexShader(plat::GfxVertexProgram* program) override;
    plat::Result SetPixelShader(plat::GfxObject* program) override;
    plat::Result SetIndices(plat::GfxIndexBuffer* indices) override;
    plat::Result SetStreamSource(uint32_t stream, plat::GfxVertexBuffer* buffer, uint32_t offset,
                                 uint32_t stride) override;
    plat::Result DrawPrimitive(plat::PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    plat::Result DrawIndexedPrimitive(plat::PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) override;
    plat::Result DrawPrimitiveUP(plat::PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) override;
    plat::Result Present(plat::Window* window) override;

private:
    ~CountingDevice() override;
    void Note(const char* call);
    bool Refused(const char* call);
    void Event(const std::string& text);

    uint32_t m_refs = 1;
    plat::GfxRef<plat::GfxDevice> m_inner;
    bool* m_destroyed;
};

// One device creation that was tried.
struct CreateAttempt {
    plat::DeviceType type;
    uint32_t behavior;
    bool operator==(const CreateAttempt& o) const { return type == o.type && behavior == o.behavior; }
};

// What the test system answers instead of the platform's adapter.
struct SystemAnswers {
    std::optional<std::vector<plat::DisplayMode>> modes;  // the display modes of every format
    std::optional<plat::DeviceCaps> caps;                 // the adapter's capabilities
    std::optional<plat::DeviceCaps> deviceCaps;           // the created device's capabilities
    std::set<plat::DeviceType> failingTypes;              // device kinds that cannot be created
};

// The platform's system with some answers replaced; the devices it creates
// are CountingDevices.
class TestSystem final : public plat::GfxSystem {
public:
    // `deviceDestroyed` outlives the system: it turns true when the last
    // device created goes away.
    TestSystem(SystemAnswers answers, bool* deviceDestroyed);

    std::vector<CreateAttempt> attempts;
    CountingDevice* device = nullptr;  // the last device created, not owned

    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override;
    uint32_t GetAdapterCount() override { return m_inner->GetAdapterCount(); }
    plat::Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, plat::AdapterIdentifier* id) override;
    plat::Result GetAdapterDisplayMode(uint32_t adapter, plat::DisplayMode* mode) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, plat::Format format) override;
    plat::Result EnumAdapterModes(uint32_t adapter, plat::Format format, uint32_t index,
                                  plat::DisplayMode* mode) override;
    plat::Result CheckDeviceFormat(uint32_t adapter, plat::DeviceType type, plat::Format adapterFormat,
                                   uint32_t usage, plat::ResourceType resourceType, plat::Format checkFormat) override;
    plat::Result GetDeviceCaps(uint32_t adapter, plat::DeviceType type, plat::DeviceCaps* caps) override;
    plat::Result CreateDevice(uint32_t adapter, plat::DeviceType type, plat::Window* focusWindow,
                              uint32_t behaviorFlags, plat::PresentParameters* params,
                              plat::GfxDevice** device) override;

private:
    ~TestSystem() override = default;
    std::vector<plat::DisplayMode> ModesOf(plat::Format format) const;

    uint32_t m_refs = 1;
    bool* m_deviceDestroyed;
    SystemAnswers m_answers;
    plat::GfxRef<plat::GfxSystem> m_inner;
};

// A render-target texture, render-target surface or depth surface made on
// the device, as the texture and surface classes will be.
class FakeSurface final : public CBaseSurface {
public:
    enum class Kind { TargetTexture, TargetSurface, Depth };
    FakeSurface(Kind kind, uint32_t width, uint32_t height);

    bool SetRenderTarget() override;
    bool SetDepthStencil() override;
    plat::GfxTexture* GetTexture() override;
    // Releases the device resource, as a lost device asks.
    void OnLostDevice() override;
    void OnResetDevice() override;

    plat::GfxSurface* Surface();
    bool refuseTarget = false;

private:
    void Create();

    Kind m_kind;
    plat::GfxRef<plat::GfxTexture> m_texture;
    plat::GfxRef<plat::GfxSurface> m_surface;
};

// The engine's device started on a TestSystem, with a 640 x 480 screen, no
// window and message boxes recorded.
class EngineDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Initialize and Start(window, windowed); false when either fails.
    bool StartDevice(plat::Window* window = nullptr, bool windowed = true);
    CountingDevice& Device() { return *system->device; }
    plat::GfxDevice& Inner() { return *system->device->Inner(); }
    uint32_t RenderState(uint32_t state);
    uint32_t StageState(uint32_t stage, uint32_t state);
    uint32_t SamplerState(uint32_t sampler, uint32_t state);
    // The back buffer's pixels through the engine's lock.
    std::vector<uint32_t> BackBufferPixels();
    // A log file in a fresh folder, and its contents so far.
    void UseLogFile();
    std::string LogText() const;

    SystemAnswers answers;
    TestSystem* system = nullptr;  // owned by the engine once created
    bool deviceDestroyed = false;
    std::vector<plat::MessageBoxRecord> boxes;
    std::string logDir;
    std::string logPath;
};

}  // namespace enginetest
