/*
 * Puts a recording layer between the engine and the platform's graphics interface.
 * EngineDeviceTest installs a factory that hands Kesta3D a TestSystem, and that system wraps the
 * platform device it creates in a CountingDevice, which forwards calls while noting many of them
 * and replacing a few answers on request. A test first fills in the fixture's answers, then calls
 * StartDevice, and only after that may use Device or Inner, since both go through the pointer the
 * factory stores. State is read back through the inner device, so the fixture's own queries leave
 * the records untouched. FakeSurface supplies targets made on whatever device Kesta3D currently
 * holds.
 */
#include "tests/engine/gfx/EngineDeviceSupport.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaLog.h"
#include "engine/gfx/KestaCamera.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace plat;

namespace enginetest {

// ---- CountingDevice ------------------------------------------------------------

CountingDevice::~CountingDevice()
{
    // The flag lives outside the device, so a test can still read it once the device is gone.
    if (m_destroyed)
        *m_destroyed = true;
}

// Looks the name up with find, so asking about a call that was not made adds no entry to the map
// and gives 0. Only methods that go through Note are counted: CreateTexture, SetFVF,
// SetStreamSource, DrawPrimitiveUP and the getters, for example, forward without a count.
int CountingDevice::Count(const std::string& call) const
{
    const auto it = calls.find(call);
    return it == calls.end() ? 0 : it->second;
}

// Starts a new measuring period. The event list belongs to the test and is left alone, and so are
// the replaced answers and the refuse hook.
void CountingDevice::ClearCounts()
{
    calls.clear();
    renderStateSets.clear();
    draws.clear();
}

// The map creates a missing entry as 0, so the first call brings it to 1.
void CountingDevice::Note(const char* call) { ++calls[call]; }

void CountingDevice::Event(const std::string& text)
{
    // Without a list attached the text is dropped.
    if (events)
        events->push_back(text);
}

uint32_t CountingDevice::AddRef() { return ++m_refs; }

// Counts references to the wrapper, not to the inner device, which the wrapper holds through its
// own reference until it is deleted. The destructor is private, so this is how a device ends.
uint32_t CountingDevice::Release()
{
    // The new count is kept in a local because m_refs no longer exists after the delete.
    const uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

Result CountingDevice::TestCooperativeLevel()
{
    Note("TestCooperativeLevel");
    return m_inner->TestCooperativeLevel();
}

Result CountingDevice::Reset(PresentParameters* params)
{
    Note("Reset");
    // The inner reset runs first, so the event can tell success from failure and lands in the list
    // after whatever the reset itself caused.
    const Result r = m_inner->Reset(params);
    Event(Succeeded(r) ? "device reset" : "device reset failed");
    return r;
}

Result CountingDevice::GetDeviceCaps(DeviceCaps* caps)
{
    if (!capsAnswer)
        return m_inner->GetDeviceCaps(caps);
    *caps = *capsAnswer;
    return RESULT_OK;
}

uint32_t CountingDevice::GetAvailableTextureMem() { return m_inner->GetAvailableTextureMem(); }

Result CountingDevice::SetDialogBoxMode(bool enable)
{
    Note("SetDialogBoxMode");
    // Unlike in Reset, the event is recorded before forwarding, and its text gives the requested
    // mode, not the outcome.
    Event(enable ? "dialog mode on" : "dialog mode off");
    return m_inner->SetDialogBoxMode(enable);
}

Result CountingDevice::SetSoftwareVertexProcessing(bool software)
{
    Note("SetSoftwareVertexProcessing");
    return m_inner->SetSoftwareVertexProcessing(software);
}

void CountingDevice::ForceLoss(uint32_t lostAnswers) { m_inner->ForceLoss(lostAnswers); }

Result CountingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                     Pool pool, GfxTexture** texture)
{
    // The hook takes over completely: the inner device sees nothing unless the hook calls it
    // through Inner.
    if (createTexture)
        return createTexture(width, height, levels, usage, format, pool, texture);
    return m_inner->CreateTexture(width, height, levels, usage, format, pool, texture);
}

Result CountingDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                                   GfxSurface** surface)
{
    return m_inner->CreateOffscreenPlainSurface(width, height, format, pool, surface);
}

Result CountingDevice::CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                          MultiSampleType multiSample, uint32_t quality, bool lockable,
                                          GfxSurface** surface)
{
    return m_inner->CreateRenderTarget(width, height, format, multiSample, quality, lockable, surface);
}

Result CountingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                                 MultiSampleType multiSample, uint32_t quality, bool discard,
                                                 GfxSurface** surface)
{
    return m_inner->CreateDepthStencilSurface(width, height, format, multiSample, quality, discard, surface);
}

// Notes the attempt before asking the hook, so refused creations are counted too. If refuse
// answers true for CreateVertexBuffer, its count still rises by 1, the caller gets
// GFXERR_OUTOFVIDEOMEMORY, and the inner device is not called.
bool CountingDevice::Refused(const char* call)
{
    Note(call);
    return refuse && refuse(call);
}

Result CountingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                          GfxVertexBuffer** buffer)
{
    // A refusal returns before the output pointer is written, so the caller's variable keeps its
    // old value.
    if (Refused("CreateVertexBuffer"))
        return GFXERR_OUTOFVIDEOMEMORY;
    return m_inner->CreateVertexBuffer(length, usage, fvf, pool, buffer);
}

Result CountingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                         GfxIndexBuffer** buffer)
{
    if (Refused("CreateIndexBuffer"))
        return GFXERR_OUTOFVIDEOMEMORY;
    return m_inner->CreateIndexBuffer(length, usage, format, pool, buffer);
}

Result CountingDevice::CreateVertexDeclaration(const VertexElement* elements, GfxVertexDeclaration** declaration)
{
    if (Refused("CreateVertexDeclaration"))
        return GFXERR_OUTOFVIDEOMEMORY;
    return m_inner->CreateVertexDeclaration(elements, declaration);
}

Result CountingDevice::CreateQuery(QueryType type, GfxQuery** query)
{
    Note("CreateQuery");
    return m_inner->CreateQuery(type, query);
}

Result CountingDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, BackBufferType type, GfxSurface** surface)
{
    return m_inner->GetBackBuffer(swapChain, index, type, surface);
}

Result CountingDevice::UpdateTexture(GfxTexture* source, GfxTexture* destination)
{
    return m_inner->UpdateTexture(source, destination);
}

Result CountingDevice::GetRenderTargetData(GfxSurface* renderTarget, GfxSurface* destination)
{
    return m_inner->GetRenderTargetData(renderTarget, destination);
}

Result CountingDevice::UpdateSurface(GfxSurface* source, const Rect* sourceRect, GfxSurface* destination,
                                     const Point* destinationPoint)
{
    return m_inner->UpdateSurface(source, sourceRect, destination, destinationPoint);
}

Result CountingDevice::StretchRect(GfxSurface* source, const Rect* sourceRect, GfxSurface* destination,
                                   const Rect* destinationRect, TextureFilter filter)
{
    return m_inner->StretchRect(source, sourceRect, destination, destinationRect, filter);
}

Result CountingDevice::ColorFill(GfxSurface* surface, const Rect* rect, uint32_t argb)
{
    return m_inner->ColorFill(surface, rect, argb);
}

Result CountingDevice::SetRenderTarget(uint32_t index, GfxSurface* surface)
{
    Note("SetRenderTarget");
    return m_inner->SetRenderTarget(index, surface);
}

Result CountingDevice::GetRenderTarget(uint32_t index, GfxSurface** surface)
{
    return m_inner->GetRenderTarget(index, surface);
}

Result CountingDevice::SetDepthStencilSurface(GfxSurface* surface)
{
    Note("SetDepthStencilSurface");
    return m_inner->SetDepthStencilSurface(surface);
}

Result CountingDevice::GetDepthStencilSurface(GfxSurface** surface) { return m_inner->GetDepthStencilSurface(surface); }

Result CountingDevice::SetViewport(const Viewport* viewport)
{
    Note("SetViewport");
    return m_inner->SetViewport(viewport);
}

Result CountingDevice::GetViewport(Viewport* viewport) { return m_inner->GetViewport(viewport); }

Result CountingDevice::SetRenderState(uint32_t state, uint32_t value)
{
    Note("SetRenderState");
    // Recorded before forwarding and without comparing to earlier values, so setting the same
    // state twice gives two entries. That lets a test see whether redundant sets reached the
    // device.
    renderStateSets.emplace_back(state, value);
    return m_inner->SetRenderState(state, value);
}

Result CountingDevice::GetRenderState(uint32_t state, uint32_t* value) { return m_inner->GetRenderState(state, value); }

Result CountingDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    Note("SetTextureStageState");
    return m_inner->SetTextureStageState(stage, state, value);
}

Result CountingDevice::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value)
{
    return m_inner->GetTextureStageState(stage, state, value);
}

Result CountingDevice::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value)
{
    Note("SetSamplerState");
    return m_inner->SetSamplerState(sampler, state, value);
}

Result CountingDevice::GetSamplerState(uint32_t sampler, uint32_t state, uint32_t* value)
{
    return m_inner->GetSamplerState(sampler, state, value);
}

Result CountingDevice::SetTexture(uint32_t stage, GfxTexture* texture)
{
    Note("SetTexture");
    return m_inner->SetTexture(stage, texture);
}

Result CountingDevice::SetTransform(TransformState state, const Matrix* matrix)
{
    Note("SetTransform");
    return m_inner->SetTransform(state, matrix);
}

Result CountingDevice::GetTransform(TransformState state, Matrix* matrix) { return m_inner->GetTransform(state, matrix); }

Result CountingDevice::BeginScene()
{
    Note("BeginScene");
    return m_inner->BeginScene();
}

Result CountingDevice::EndScene()
{
    Note("EndScene");
    return m_inner->EndScene();
}

Result CountingDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                             uint32_t stencil)
{
    Note("Clear");
    return m_inner->Clear(count, rects, flags, argb, z, stencil);
}

Result CountingDevice::SetFVF(uint32_t fvf) { return m_inner->SetFVF(fvf); }

Result CountingDevice::SetVertexDeclaration(GfxVertexDeclaration* declaration)
{
    return m_inner->SetVertexDeclaration(declaration);
}

Result CountingDevice::SetVertexShader(GfxVertexProgram* program)
{
    Note("SetVertexShader");
    return m_inner->SetVertexShader(program);
}

Result CountingDevice::SetPixelShader(GfxObject* program)
{
    Note("SetPixelShader");
    return m_inner->SetPixelShader(program);
}

Result CountingDevice::SetIndices(GfxIndexBuffer* indices) { return m_inner->SetIndices(indices); }

Result CountingDevice::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                            uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount)
{
    // Indexed draws are counted by name only; the draws list holds DrawPrimitive calls alone.
    Note("DrawIndexedPrimitive");
    return m_inner->DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount);
}

Result CountingDevice::SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    return m_inner->SetStreamSource(stream, buffer, offset, stride);
}

Result CountingDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    Note("DrawPrimitive");
    draws.push_back({type, primitiveCount});
    return m_inner->DrawPrimitive(type, startVertex, primitiveCount);
}

Result CountingDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                       uint32_t stride)
{
    return m_inner->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

Result CountingDevice::Present(Window* window)
{
    Note("Present");
    // The inner device presents even when a replacement answer is set, so only the result the
    // engine sees changes. The replacement stays in force until the test clears it.
    const Result r = m_inner->Present(window);
    return presentAnswer ? *presentAnswer : r;
}

// ---- TestSystem ------------------------------------------------------------------

TestSystem::TestSystem(SystemAnswers answers, bool* deviceDestroyed)
    : m_deviceDestroyed(deviceDestroyed), m_answers(std::move(answers)), m_inner(CreateGfxSystem())
{
}

// The count starts at 1, so the pointer returned by the factory already carries one reference.
// Deleting the system does not release the device it points to, which is not owned here.
uint32_t TestSystem::Release()
{
    const uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

Result TestSystem::GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* id)
{
    return m_inner->GetAdapterIdentifier(adapter, flags, id);
}

Result TestSystem::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode)
{
    return m_inner->GetAdapterDisplayMode(adapter, mode);
}

// Picks the modes of one format and keeps their order. Callers must have checked that
// m_answers.modes is set. For a list with formats A, B, A, asking for A gives two modes, and index
// 1 is the third entry of the list.
std::vector<DisplayMode> TestSystem::ModesOf(Format format) const
{
    std::vector<DisplayMode> out;
    for (const DisplayMode& m : *m_answers.modes)
        if (m.format == format)
            out.push_back(m);
    return out;
}

uint32_t TestSystem::GetAdapterModeCount(uint32_t adapter, Format format)
{
    // Tests the same condition as EnumAdapterModes, so the count and the enumeration come from the
    // same source and the valid indices run from 0 to count - 1.
    if (!m_answers.modes)
        return m_inner->GetAdapterModeCount(adapter, format);
    return static_cast<uint32_t>(ModesOf(format).size());
}

Result TestSystem::EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode* mode)
{
    if (!m_answers.modes)
        return m_inner->EnumAdapterModes(adapter, format, index, mode);
    const std::vector<DisplayMode> modes = ModesOf(format);
    // An index past the filtered list fails and leaves the caller's mode unwritten.
    if (index >= modes.size())
        return GFXERR_INVALIDCALL;
    *mode = modes[index];
    return RESULT_OK;
}

Result TestSystem::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                     ResourceType resourceType, Format checkFormat)
{
    return m_inner->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, checkFormat);
}

Result TestSystem::GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps)
{
    // This is the adapter's answer, asked before a device exists. The created device has a
    // separate one, deviceCaps, so a test can make the two differ.
    if (!m_answers.caps)
        return m_inner->GetDeviceCaps(adapter, type, caps);
    *caps = *m_answers.caps;
    return RESULT_OK;
}

Result TestSystem::CreateDevice(uint32_t adapter, DeviceType type, Window* focusWindow, uint32_t behaviorFlags,
                                PresentParameters* params, GfxDevice** out)
{
    // Recorded before anything can fail, so the list shows the whole sequence of types and
    // behaviour flags the engine tried, including the ones turned down.
    attempts.push_back({type, behaviorFlags});
    // A listed type fails without reaching the platform, and the device pointer keeps its earlier
    // value.
    if (m_answers.failingTypes.count(type) != 0)
        return GFXERR_NOTAVAILABLE;
    GfxDevice* inner = nullptr;
    const Result r = m_inner->CreateDevice(adapter, type, focusWindow, behaviorFlags, params, &inner);
    // On failure nothing below runs: the destroyed flag, the device pointer and the caller's
    // output stay as they were.
    if (Failed(r))
        return r;
    *m_deviceDestroyed = false;
    // The wrapper starts with one reference, which passes to the caller through the output
    // pointer. The copy kept in device takes none, so it is valid only while the engine holds the
    // device.
    device = new CountingDevice(inner, m_deviceDestroyed);
    // An empty optional here makes the device forward GetDeviceCaps to the platform.
    device->capsAnswer = m_answers.deviceCaps;
    *out = device;
    return RESULT_OK;
}

// ---- FakeSurface -----------------------------------------------------------------

FakeSurface::FakeSurface(Kind kind, uint32_t width, uint32_t height) : CBaseSurface(nullptr), m_kind(kind)
{
    // Size and format are kept in the members because Create reads them again after a device
    // reset.
    m_width = width;
    m_height = height;
    m_format = kind == Kind::Depth ? FMT_D16 : FMT_X8R8G8B8;
    Create();
}

// Makes the resource for the stored kind on the engine's current device. With no device, or when a
// creation fails, the references stay empty and no error is reported, so a test that depends on
// the surface should check Surface.
void FakeSurface::Create()
{
    GfxDevice* device = Kesta3D::GetDevice();
    if (!device)
        return;
    switch (m_kind) {
    case Kind::TargetTexture:
        // The texture has a single level, and m_surface is that level: binding uses the surface
        // while GetTexture hands out the texture.
        if (Succeeded(device->CreateTexture(m_width, m_height, 1, USAGE_RENDERTARGET, m_format, POOL_DEFAULT,
                                            m_texture.Put())))
            m_texture->GetSurfaceLevel(0, m_surface.Put());
        break;
    case Kind::TargetSurface:
        device->CreateRenderTarget(m_width, m_height, m_format, MULTISAMPLE_NONE, 0, true, m_surface.Put());
        break;
    case Kind::Depth:
        // The last flag is discard here, not lockable as in the call for a target surface.
        device->CreateDepthStencilSurface(m_width, m_height, m_format, MULTISAMPLE_NONE, 0, true, m_surface.Put());
        break;
    }
}

bool FakeSurface::SetRenderTarget()
{
    GfxDevice* device = Kesta3D::GetDevice();
    // The checks run left to right, so a refusal, a depth surface or a missing device returns
    // false without a SetRenderTarget call being counted.
    return !refuseTarget && m_kind != Kind::Depth && device && Succeeded(device->SetRenderTarget(0, m_surface.Get()));
}

bool FakeSurface::SetDepthStencil()
{
    GfxDevice* device = Kesta3D::GetDevice();
    // Only the depth kind reaches the device; the two target kinds answer false.
    return m_kind == Kind::Depth && device && Succeeded(device->SetDepthStencilSurface(m_surface.Get()));
}

GfxTexture* FakeSurface::GetTexture()
{
    // The added reference belongs to the caller, who must release it. For the other two kinds
    // m_texture is never filled, so the result is null.
    if (m_texture)
        m_texture->AddRef();
    return m_texture.Get();
}

void FakeSurface::OnLostDevice()
{
    // Both references are dropped because the surface can be a level of the texture, and the
    // resources are in the default pool or tied to the device.
    m_surface.Reset();
    m_texture.Reset();
}

// Builds a new resource of the same kind and size after OnLostDevice has emptied the references.
// Pointers taken from Surface before the loss must be fetched again.
void FakeSurface::OnResetDevice() { Create(); }

// A borrowed pointer: unlike GetTexture, it adds no reference, so the caller must not release it.
GfxSurface* FakeSurface::Surface() { return m_surface.Get(); }

// ---- EngineDeviceTest ------------------------------------------------------------

void EngineDeviceTest::SetUp()
{
    // Set before the engine starts anything. The last argument overwrites a value already in the
    // environment, and the variable stays set after the test.
    setenv("MIRAVETH_HEADLESS", "1", 1);
    Kesta::ResetConfig();
    // Comes after the reset of the configuration so that this size is the one in force when the
    // device starts.
    Kesta::SetScreenInfo(640, 480, true);
    plat::SetMessageBoxRecorder(&boxes);
    // The lambda runs only when the engine asks for its system, and it copies answers at that
    // moment. Tests must change answers before then; later edits do not reach the TestSystem.
    Kesta3D::SetSystemFactory([this]() -> GfxSystem* {
        system = new TestSystem(answers, &deviceDestroyed);
        return system;
    });
}

void EngineDeviceTest::TearDown()
{
    // The engine goes down while the fixture's members still exist, since the device writes to
    // deviceDestroyed from its destructor.
    Kesta3D::Reset();
    KestaCamera::Reset();
    KestaLog::Reset();
    Kesta::ResetConfig();
    // Detaches the recorder, which points at a member of this fixture and would otherwise outlast
    // it.
    plat::SetMessageBoxRecorder(nullptr);
    // logDir is set only once UseLogFile has made its folder, so tests without a log file run no
    // command.
    if (!logDir.empty())
        std::system(("rm -rf " + logDir).c_str());
}

bool EngineDeviceTest::StartDevice(Window* window, bool windowed)
{
    // Start is reached only if Initialize succeeded.
    return Kesta3D::Initialize() && Kesta3D::Start(window, windowed);
}

uint32_t EngineDeviceTest::RenderState(uint32_t state)
{
    // The odd starting value makes an unwritten result easy to recognise. A failed query is
    // reported as a non-fatal failure, and this value is then returned.
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(Inner().GetRenderState(state, &v), RESULT_OK);
    return v;
}

uint32_t EngineDeviceTest::StageState(uint32_t stage, uint32_t state)
{
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(Inner().GetTextureStageState(stage, state, &v), RESULT_OK);
    return v;
}

uint32_t EngineDeviceTest::SamplerState(uint32_t sampler, uint32_t state)
{
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(Inner().GetSamplerState(sampler, state, &v), RESULT_OK);
    return v;
}

// Copies the back buffer into a packed, row-by-row vector: on a 640-wide screen pixel (10, 2) is
// at index 2 * 640 + 10 = 1290. The copy stays usable after the unlock.
std::vector<uint32_t> EngineDeviceTest::BackBufferPixels()
{
    void* bits = nullptr;
    int32_t pitch = 0;
    Format format = FMT_UNKNOWN;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!Kesta3D::LockBackBuffer(&bits, &pitch, &format, &width, &height)) {
        // ADD_FAILURE is used because a fatal assertion can't appear in a function that returns a
        // value. The caller gets an empty vector and must not index it.
        ADD_FAILURE() << "the back buffer does not lock";
        return pixels;
    }
    // The rows below are read as 32-bit pixels, which holds for this format.
    EXPECT_EQ(format, FMT_X8R8G8B8);
    for (uint32_t y = 0; y < height; ++y) {
        // The pitch is in bytes and may be larger than width * 4, so each row start is computed
        // from it and any padding is left out.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) + ptrdiff_t{pitch} * y);
        pixels.insert(pixels.end(), row, row + width);
    }
    Kesta3D::UnlockBackBuffer();
    return pixels;
}

void EngineDeviceTest::UseLogFile()
{
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/kesta3dXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Assigned only after the folder exists, which is what TearDown relies on when it removes it.
    logDir = dir;
    logPath = logDir + "/log.html";
    // The name is set before Open so that the log opens in the new folder.
    KestaLog::SetFileName(logPath);
    KestaLog::Open();
    ASSERT_TRUE(KestaLog::IsOpen());
}

// Reads the file from disk at each call; UseLogFile must have run first, as it sets logPath.
std::string EngineDeviceTest::LogText() const
{
    return testfiles::ReadWholeFile(logPath);
}

}  // namespace enginetest
