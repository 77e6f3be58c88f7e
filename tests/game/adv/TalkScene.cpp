/*
 * Runs a small game loop on the engine and hands each stage of it to hooks that a test has set.
 * Main starts the engine, fixes the render states and calls load; each frame it then clears, opens
 * the scene, calls the frame hook and presents, and it calls release once the loop ends. The hooks
 * sit in one shared object that is looked up at each call, so Main and the reset callback see the
 * current set. The helpers write PNG fixtures and read the back buffer or compare it with a golden
 * frame.
 */
#include "tests/game/adv/TalkScene.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/gfx/Kesta3D.h"
#include "platform/PlatProcess.h"
#include "tests/harness/Harness.h"
#include "tests/platform/ImageFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace talkscene {

namespace {

bool InitEngine(const char16_t* title, int width, int height)
{
    Kesta::SetWindowTitle(title);
    Kesta::SetScreenInfo(width, height, true);
    Kesta::SetFrameRate(60);
    Kesta::SetSleepWhenInactive(false);
    Kesta::SetUseOption(Kesta::USE_INPUT);
    return true;
}

void Run(const std::function<void()>& hook)
{
    // An unset hook is skipped; calling an empty std::function would throw std::bad_function_call.
    if (hook)
        hook();
}

void OnReset() { Run(Current().deviceReset); }

}  // namespace

Hooks& Current()
{
    static Hooks hooks;
    return hooks;
}

void Reset() { Current() = Hooks(); }

bool Init() { return InitEngine(u"Talk scene", kWidth, kHeight); }

bool InitFullScreen() { return InitEngine(u"Full-screen talk", 1280, 720); }

void Main()
{
    if (!Kesta::Start())
        return;
    // The talk scenes' states: alpha blending, point sampling, alpha test.
    Kesta3D::SetAlphaTestEnable(true);
    Kesta3D::SetFilterEnable(false);
    Kesta3D::SetBlendingType(BLEND_ALPHA);
    Kesta3D::SetRenderState(plat::RS_CULLMODE, plat::CULL_CCW);
    Kesta3D::SetCallbackDeviceReset(&OnReset);
    Run(Current().load);
    while (Kesta::MainLoop(false)) {
        Kesta3D::Clear(plat::CLEAR_TARGET, kClearColour, 1.0f, 0, nullptr);
        if (Kesta3D::BeginScene()) {
            Run(Current().frame);
            Kesta3D::EndScene();
        }
        Kesta3D::Refresh();
    }
    // The reset callback is still registered while this hook runs, so a deviceReset hook has to
    // cope with objects that are already released.
    Run(Current().release);
    Kesta3D::SetCallbackDeviceReset(nullptr);
}

std::string WriteImage(const std::string& relativePath, uint32_t width, uint32_t height,
                       const std::function<uint32_t(uint32_t x, uint32_t y)>& pixel)
{
    std::vector<uint32_t> argb;
    // Row by row, so pixel (x, y) becomes entry y * width + x: at width 320, (5, 2) is entry 645.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            argb.push_back(pixel(x, y));
    const imagetest::Bytes png = imagetest::PngFromArgb(width, height, argb);
    const std::filesystem::path path = std::filesystem::path(plat::ExecutableFolder()) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    return relativePath;
}

gfxtest::Image ReadBackBuffer()
{
    const plat::GfxRef<plat::GfxSurface> backBuffer = harness::BackBuffer();
    if (!backBuffer)
        return gfxtest::Image();
    return gfxtest::ReadSurface(Kesta3D::GetDevice(), backBuffer.Get());
}

bool FrameMatchesGolden(const char* golden)
{
    const plat::GfxRef<plat::GfxSurface> backBuffer = harness::BackBuffer();
    if (!backBuffer)
        return false;
    const auto result = gfxtest::MatchesGolden(backBuffer.Get(), golden);
    EXPECT_TRUE(result) << golden;
    return result;
}

}  // namespace talkscene
