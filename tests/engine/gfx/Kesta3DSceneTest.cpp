// Scenes, frames, device loss and reset, and the screen-mode switch.
#include "engine/core/Kesta.h"
#include "engine/core/KestaMsgBox.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "platform/PlatWindow.h"
#include "tests/engine/gfx/EngineDeviceSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace plat;
using enginetest::EngineDeviceTest;
using enginetest::FakeSurface;

namespace {

// Count is the enumerator after the last module, so its value is the number of slots and the tests
// follow when a module is added.
constexpr size_t kModules = static_cast<size_t>(KestaDeviceModule::Count);

// Handlers and hooks write here, so that one list shows the order of all.
std::vector<std::string>* g_events = nullptr;
// The surfaces the texture and surface slots release and rebuild.
std::vector<FakeSurface*> g_deviceObjects;
// Makes slot 0 keep its surfaces when the device is lost, which is how a test brings about a
// failing reset.
bool g_keepObjectsOnLoss = false;

// Does nothing while no list is set, so a handler called outside a test's own run is harmless.
void Record(const std::string& event)
{
    if (g_events)
        g_events->push_back(event);
}

// Handlers are plain functions without a context argument, so the slot number is built into the
// type: each slot gets its own instance. Only slot 0 releases the surfaces, so they are released
// once per loss.
template <size_t I>
void ModuleLost()
{
    Record("lost " + std::to_string(I));
    if (I == 0 && !g_keepObjectsOnLoss)
        for (FakeSurface* s : g_deviceObjects)
            s->OnLostDevice();
}

// The counterpart of ModuleLost: slot 0 rebuilds the surfaces, before any later slot or the game's
// hook runs.
template <size_t I>
void ModuleReset()
{
    Record("reset " + std::to_string(I));
    if (I == 0)
        for (FakeSurface* s : g_deviceObjects)
            s->OnResetDevice();
}

// The fold over the comma operator registers the handlers for slots 0 to kModules - 1, one after
// the other.
template <size_t... I>
void RegisterEveryModule(std::index_sequence<I...>)
{
    (Kesta3D::SetDeviceHandlers(static_cast<KestaDeviceModule>(I), &ModuleLost<I>, &ModuleReset<I>), ...);
}

void GameLost() { Record("game lost"); }
void GameReset() { Record("game reset"); }
void DriverError() { Record("driver error"); }

class SceneTest : public EngineDeviceTest {
protected:
    // The handlers' list is set before the device starts, but the device can only be given the
    // list once it exists. Clearing the counts last leaves out the calls made during start-up.
    void SetUp() override
    {
        EngineDeviceTest::SetUp();
        WatchEvents();
        ASSERT_TRUE(StartDevice());
        Device().events = &events;
        Device().ClearCounts();
    }
    // Kept apart from SetUp because the screen-mode fixture needs it without the device start. It
    // also undoes a flag left set by an earlier test.
    void WatchEvents()
    {
        g_events = &events;
        g_keepObjectsOnLoss = false;
    }
    // Detaches the list and the surfaces before the base class cleans up. Both belong to the
    // finished test, and the surfaces are locals that no longer exist, so a late handler must not
    // reach them.
    void TearDown() override
    {
        g_events = nullptr;
        g_deviceObjects.clear();
        EngineDeviceTest::TearDown();
    }

    // Every module slot and both game hooks record themselves.
    void RegisterAll()
    {
        RegisterEveryModule(std::make_index_sequence<kModules>());
        Kesta3D::SetCallbackDeviceLost(&GameLost);
        Kesta3D::SetCallbackDeviceReset(&GameReset);
    }

    // The full sequence of a successful reset: modules give up their resources, then the game
    // does, then the device resets, and both rebuild in that same order. That makes 2 * kModules +
    // 3 entries.
    static std::vector<std::string> ExpectedReset()
    {
        std::vector<std::string> e;
        for (size_t i = 0; i < kModules; ++i)
            e.push_back("lost " + std::to_string(i));
        e.push_back("game lost");
        e.push_back("device reset");
        for (size_t i = 0; i < kModules; ++i)
            e.push_back("reset " + std::to_string(i));
        e.push_back("game reset");
        return e;
    }

    std::vector<std::string> events;
};

}  // namespace

TEST_F(SceneTest, AFrameClearedToWhiteIsPresentedWhite)
{
    ASSERT_TRUE(Kesta3D::Clear(CLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0, nullptr));
    ASSERT_TRUE(Kesta3D::BeginScene());
    Kesta3D::EndScene();
    Kesta3D::Refresh();
    EXPECT_EQ(Device().Count("Present"), 1);
    const std::vector<uint32_t> pixels = BackBufferPixels();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0xFFFFFFFF; }));
}

TEST_F(SceneTest, ClearTakesOneRectangleOrTheViewport)
{
    ASSERT_TRUE(Kesta3D::Clear(CLEAR_TARGET, 0xFF000000, 1.0f, 0, nullptr));
    const Rect r{10, 20, 30, 25};
    // Right and bottom are exclusive: 30 - 10 columns by 25 - 20 rows gives 100 white pixels. Row
    // 20 is therefore inside and row 25 is the first one outside.
    ASSERT_TRUE(Kesta3D::Clear(CLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0, &r));
    const std::vector<uint32_t> pixels = BackBufferPixels();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFFFFFFFFu), 20 * 5);
    EXPECT_EQ(pixels[20 * 640 + 10], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[25 * 640 + 10], 0xFF000000u);
    // The device refuses a stencil clear (it has no stencil): the failure shows.
    EXPECT_FALSE(Kesta3D::Clear(CLEAR_STENCIL, 0, 1.0f, 0, nullptr));
}

// Scenes are counted: only the first begin and the last matching end reach the device. The count
// must not fall below zero, or the next begin would not open a scene.
TEST_F(SceneTest, NestedScenesReachTheDeviceOnce)
{
    EXPECT_TRUE(Kesta3D::BeginScene());
    EXPECT_TRUE(Kesta3D::BeginScene());
    EXPECT_TRUE(Kesta3D::BeginScene());
    EXPECT_EQ(Device().Count("BeginScene"), 1);
    Kesta3D::EndScene();
    Kesta3D::EndScene();
    EXPECT_EQ(Device().Count("EndScene"), 0);
    Kesta3D::EndScene();
    EXPECT_EQ(Device().Count("EndScene"), 1);
    // An end without a begin changes nothing, and the next scene still opens.
    Kesta3D::EndScene();
    EXPECT_EQ(Device().Count("EndScene"), 1);
    EXPECT_TRUE(Kesta3D::BeginScene());
    EXPECT_EQ(Device().Count("BeginScene"), 2);
    Kesta3D::EndScene();
    EXPECT_EQ(Device().Count("EndScene"), 2);
}

TEST_F(SceneTest, LostFramesAreDroppedThenEverythingIsRebuiltInOrder)
{
    RegisterAll();
    KestaCamera::Initialize();
    const int32_t camera = KestaCamera::Create();
    KestaCamera::CreateProjection(camera, 1.0f, 1.0f, 100.0f, 4.0f / 3.0f);
    KestaCamera::LookAt(camera, CVector3(1, 2, -3), CVector3(0, 0, 0), nullptr);
    KestaCamera::TransformUpdate(camera);
    Kesta3D::SetCamera(camera);
    FakeSurface depth(FakeSurface::Kind::Depth, 640, 480);
    FakeSurface target(FakeSurface::Kind::TargetTexture, 256, 256);
    // Slot 0 now releases and rebuilds both surfaces, as a module owning device resources would.
    g_deviceObjects = {&depth, &target};
    Kesta3D::SetDepthStencilSurface(&depth);
    ASSERT_TRUE(Kesta3D::SetRenderTargetTexture(&target));
    Kesta3D::SetBlendingType(BLEND_ADD);
    Kesta3D::SetRenderState(RS_CULLMODE, CULL_CCW);
    Kesta3D::SetTextureStageState(2, TSS_COLOROP, TOP_ADD);
    Kesta3D::SetSamplerState(1, SAMP_ADDRESSU, TADDRESS_CLAMP);
    Kesta3D::SetFilterEnable(false);
    // The rectangle holds edges while the device's viewport holds a size, so 8 to 200 becomes a
    // width of 192 and 16 to 100 a height of 84.
    const Rect view{8, 16, 200, 100};
    Kesta3D::SetViewport(&view);
    Matrix viewBefore{};
    ASSERT_EQ(Inner().GetTransform(TS_VIEW, &viewBefore), RESULT_OK);
    ASSERT_TRUE(Kesta3D::Clear(CLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0, nullptr));

    // The device stays lost for two checks. Those two frames must call no handler and attempt no
    // reset; the third finds the device ready and does everything at once.
    Device().ForceLoss(2);
    Kesta3D::Refresh();
    Kesta3D::Refresh();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Device().Count("Reset"), 0);

    Kesta3D::Refresh();
    EXPECT_EQ(events, ExpectedReset());
    EXPECT_EQ(Inner().TestCooperativeLevel(), RESULT_OK);

    // Every state set before the loss is in force again on the reset device.
    EXPECT_EQ(RenderState(RS_BLENDOP), static_cast<uint32_t>(BLENDOP_ADD));
    EXPECT_EQ(RenderState(RS_DESTBLEND), static_cast<uint32_t>(BLEND_ONE));
    EXPECT_EQ(RenderState(RS_CULLMODE), static_cast<uint32_t>(CULL_CCW));
    // This test never set depth testing, lighting or the stage 0 alpha operation, so these checks
    // show that the engine's default states return too.
    EXPECT_EQ(RenderState(RS_ZENABLE), static_cast<uint32_t>(ZB_TRUE));
    EXPECT_EQ(RenderState(RS_LIGHTING), 0u);
    EXPECT_EQ(StageState(2, TSS_COLOROP), static_cast<uint32_t>(TOP_ADD));
    EXPECT_EQ(StageState(0, TSS_ALPHAOP), static_cast<uint32_t>(TOP_MODULATE));
    EXPECT_EQ(SamplerState(1, SAMP_ADDRESSU), static_cast<uint32_t>(TADDRESS_CLAMP));
    EXPECT_EQ(SamplerState(3, SAMP_MAGFILTER), static_cast<uint32_t>(TEXF_POINT));
    GfxRef<GfxSurface> current, currentDepth;
    ASSERT_EQ(Inner().GetRenderTarget(0, current.Put()), RESULT_OK);
    // Compared with the surface the fake holds after the rebuild, so the engine must bind the new
    // surface and not the one from before the loss.
    EXPECT_EQ(current.Get(), target.Surface());
    ASSERT_EQ(Inner().GetDepthStencilSurface(currentDepth.Put()), RESULT_OK);
    EXPECT_EQ(currentDepth.Get(), depth.Surface());
    Viewport viewport{};
    ASSERT_EQ(Inner().GetViewport(&viewport), RESULT_OK);
    EXPECT_EQ(viewport.x, 8u);
    EXPECT_EQ(viewport.y, 16u);
    EXPECT_EQ(viewport.width, 192u);
    EXPECT_EQ(viewport.height, 84u);
    Matrix viewAfter{};
    ASSERT_EQ(Inner().GetTransform(TS_VIEW, &viewAfter), RESULT_OK);
    EXPECT_EQ(std::memcmp(&viewAfter, &viewBefore, sizeof viewAfter), 0);

    // The back buffer holds the transparent black of the reset's clear.
    Kesta3D::SetRenderTargetTexture(nullptr);
    const std::vector<uint32_t> pixels = BackBufferPixels();
    EXPECT_EQ(pixels[0] & 0x00FFFFFF, 0u);

    // The next frames present normally and reset nothing.
    events.clear();
    Kesta3D::Refresh();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Kesta3D::IsResetPending());
}

TEST_F(SceneTest, ResetNotForcedDoesNothingOnAWorkingDevice)
{
    RegisterAll();
    // Without force the call first looks at the device's state and leaves a working one alone;
    // with force the whole sequence runs regardless.
    Kesta3D::ResetDevice(false);
    EXPECT_TRUE(events.empty());
    Kesta3D::ResetDevice(true);
    EXPECT_EQ(events, ExpectedReset());
}

TEST_F(SceneTest, AFailedResetStaysLostAndRetriesWithoutRebuilding)
{
    RegisterAll();
    // A render target its module fails to release keeps the device from
    // resetting, as a leaked default-pool resource does.
    FakeSurface leaked(FakeSurface::Kind::TargetTexture, 64, 64);
    g_deviceObjects = {&leaked};
    g_keepObjectsOnLoss = true;
    // With zero the device can be reset at the first check, so the leaked surface is the only
    // obstacle.
    Device().ForceLoss(0);

    Kesta3D::Refresh();
    std::vector<std::string> expected = ExpectedReset();
    // Keeps the kModules lost entries and the game's lost hook; nothing may be rebuilt after a
    // failed reset. The two dialog entries come from the message box.
    expected.resize(kModules + 1);  // the lost handlers and the game's lost hook
    expected.insert(expected.end(), {"device reset failed", "dialog mode on", "dialog mode off"});
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(Kesta3D::IsResetPending());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].text, "デバイスの復帰に失敗");
    EXPECT_EQ(boxes[0].flags, MSGBOX_ICONERROR);

    // Later frames try the reset alone and show nothing more.
    events.clear();
    // The lost handlers already ran, so a retry must not call them a second time, and the box
    // appears only for the first failure.
    Kesta3D::Refresh();
    Kesta3D::Refresh();
    EXPECT_EQ(events, std::vector<std::string>({"device reset failed", "device reset failed"}));
    EXPECT_EQ(boxes.size(), 1u);

    // Once the resource is gone the next frame completes the reset.
    leaked.OnLostDevice();
    g_deviceObjects.clear();
    events.clear();
    Kesta3D::Refresh();
    // The completing frame begins with the device reset itself, without the lost part, and then
    // rebuilds as usual.
    expected = {"device reset"};
    for (size_t i = 0; i < kModules; ++i)
        expected.push_back("reset " + std::to_string(i));
    expected.push_back("game reset");
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(Kesta3D::IsResetPending());
    EXPECT_EQ(RenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SceneTest, ADriverErrorAsksTheApplicationToEnd)
{
    RegisterAll();
    Kesta3D::SetCallbackDriverError(&DriverError);
    // Present reports the driver error, and the engine calls only the application's hook. It does
    // not ask for the cooperative level or start a reset, since this is not handled as a lost
    // device.
    Device().presentAnswer = GFXERR_DRIVERINTERNALERROR;
    Kesta3D::Refresh();
    EXPECT_EQ(events, std::vector<std::string>({"driver error"}));
    EXPECT_EQ(Device().Count("TestCooperativeLevel"), 0);
}

TEST_F(SceneTest, ModulesWithoutHandlersAreSkippedAndHandlersCanBeTakenOut)
{
    RegisterAll();
    // Null handlers empty the slot. The reset must step over it while the other slots keep their
    // order.
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::Sprite2D, nullptr, nullptr);
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::Count, &GameLost, &GameLost);  // no such slot
    Kesta3D::ResetDevice(true);
    const std::string sprite = std::to_string(static_cast<size_t>(KestaDeviceModule::Sprite2D));
    std::vector<std::string> expected = ExpectedReset();
    // Drops just the two entries of the emptied slot. Had the invalid registration above been
    // stored, extra "game lost" entries would break the comparison.
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [&](const std::string& e) { return e == "lost " + sprite || e == "reset " + sprite; }),
                   expected.end());
    EXPECT_EQ(events, expected);
}

TEST_F(SceneTest, MessageBoxesPutTheDeviceInDialogModeWhileUp)
{
    Kesta::MsgBox(MSGBOX_ICONWARNING, "見出し", "%s %d", "テキスト", 42);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "見出し");
    EXPECT_EQ(boxes[0].text, "テキスト 42");
    EXPECT_EQ(boxes[0].flags, MSGBOX_ICONWARNING);
    // Dialog mode is switched off again once the box closes, so the two calls come as a pair.
    EXPECT_EQ(events, std::vector<std::string>({"dialog mode on", "dialog mode off"}));
}

// ---- The screen-mode switch, on a headless window ----

class ScreenModeTest : public SceneTest {
protected:
    // Goes past SceneTest::SetUp to the base class, because that one starts a device without a
    // window. Each test here starts its own with the window, after setting the configuration it
    // needs.
    void SetUp() override
    {
        EngineDeviceTest::SetUp();
        WatchEvents();
        window = Window::Create("Kesta3D", 640, 480);
        ASSERT_TRUE(window);
    }
    // The window goes last, since the device was started on it and is dealt with in the base
    // classes' clean-up.
    void TearDown() override
    {
        SceneTest::TearDown();
        window.reset();
    }
    // Asks the device's real back buffer, so the result shows what the reset applied and not just
    // what the engine requested.
    Format BackBufferFormat()
    {
        GfxRef<GfxSurface> back;
        SurfaceDesc desc{};
        EXPECT_EQ(Inner().GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, back.Put()), RESULT_OK);
        EXPECT_EQ(back->GetDesc(&desc), RESULT_OK);
        return desc.format;
    }

    std::unique_ptr<Window> window;
};

TEST_F(ScreenModeTest, SwitchesTheWindowAndResetsTheDeviceBothWays)
{
    Kesta3D::SetFullColorMode(true);
    ASSERT_TRUE(StartDevice(window.get(), true));
    EXPECT_EQ(Kesta3D::GetFocusWindow(), window.get());
    Device().events = &events;
    RegisterAll();
    // Multiplying uses ZERO for the source and SRCCOLOR for the destination. One half is checked
    // after each switch, to see that the blending survives both resets.
    Kesta3D::SetBlendingType(BLEND_MULTIPLY);

    Kesta3D::SwitchScreenMode(false);
    EXPECT_FALSE(Kesta::IsWindowed());
    EXPECT_TRUE(window->IsFullScreen());
    EXPECT_EQ(events, ExpectedReset());
    EXPECT_EQ(BackBufferFormat(), FMT_X8R8G8B8);
    EXPECT_EQ(RenderState(RS_SRCBLEND), static_cast<uint32_t>(BLEND_ZERO));
    EXPECT_TRUE(boxes.empty());

    events.clear();
    Kesta3D::SwitchScreenMode(true);
    EXPECT_TRUE(Kesta::IsWindowed());
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(events, ExpectedReset());
    EXPECT_EQ(RenderState(RS_DESTBLEND), static_cast<uint32_t>(BLEND_SRCCOLOR));
}

// Full colour is not requested, so full screen uses the 16-bit mode, here R5G6B5.
TEST_F(ScreenModeTest, SixteenBitFullScreenUnlessFullColour)
{
    ASSERT_TRUE(StartDevice(window.get(), true));
    Kesta3D::SwitchScreenMode(false);
    EXPECT_EQ(BackBufferFormat(), FMT_R5G6B5);
    EXPECT_FALSE(Kesta3D::IsResetPending());
}

TEST_F(ScreenModeTest, FullScreenWithoutAModeStaysLostUntilSwitchedBack)
{
    // No mode matches this size, so the switch to full screen has no usable format and its reset
    // fails.
    Kesta::SetScreenInfo(1000, 700, true);
    ASSERT_TRUE(StartDevice(window.get(), true));
    Device().events = &events;
    RegisterAll();

    Kesta3D::SwitchScreenMode(false);
    EXPECT_TRUE(Kesta3D::IsResetPending());
    EXPECT_EQ(boxes.size(), 1u);
    // Another frame tries again and fails again, but the box is not repeated.
    Kesta3D::Refresh();
    EXPECT_EQ(boxes.size(), 1u);

    events.clear();
    Kesta3D::SwitchScreenMode(true);
    EXPECT_FALSE(Kesta3D::IsResetPending());
    // The modules already released their resources in the failed switch, so the way back starts
    // with the reset itself. It succeeds because windowed operation uses the desktop format.
    EXPECT_EQ(events.front(), "device reset");
    EXPECT_EQ(events.back(), "game reset");
    EXPECT_EQ(BackBufferFormat(), FMT_X8R8G8B8);
}
