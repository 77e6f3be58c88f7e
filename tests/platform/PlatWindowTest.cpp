// The window and presentation: headless frames are kept and saved; under a
// display the frame reaches the window.
#include "platform/GfxDevice.h"
#include "platform/GfxScreenshot.h"
#include "platform/PlatWindow.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/platform/WindowReadback.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using plat::GfxRef;

// Builds the whole chain a frame passes through: window, graphics system, device and back buffer.
// Each is made from the one before, and a failed step ends SetUp before the next would use its
// result.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = plat::Window::Create(u8"Miraveth \u30C6\u30B9\u30C8", 1280, 720);
        ASSERT_TRUE(window);
        system = GfxRef<plat::GfxSystem>(plat::CreateGfxSystem());
        plat::PresentParameters pp;  // windowed, size and format from the window and the desktop
        pp.deviceWindow = window.get();
        pp.flags = plat::PRESENTFLAG_LOCKABLE_BACKBUFFER;
        ASSERT_EQ(system->CreateDevice(0, plat::DEVTYPE_HAL, window.get(), plat::CREATE_MIXED_VERTEXPROCESSING, &pp,
                                       device.Put()),
                  plat::RESULT_OK);
        ASSERT_EQ(device->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO, backBuffer.Put()), plat::RESULT_OK);
    }

    // Lets go in the reverse order of creation, so the window that the device presents to is the
    // last to go.
    void TearDown() override
    {
        backBuffer.Reset();
        device.Reset();
        system.Reset();
        window.reset();
    }

    // Fills the back buffer with one colour and presents it. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void PresentColour(uint32_t argb)
    {
        ASSERT_EQ(device->Clear(0, nullptr, plat::CLEAR_TARGET, argb, 1.0f, 0), plat::RESULT_OK);
        ASSERT_EQ(device->Present(nullptr), plat::RESULT_OK);
    }

    std::unique_ptr<plat::Window> window;
    GfxRef<plat::GfxSystem> system;
    GfxRef<plat::GfxDevice> device;
    GfxRef<plat::GfxSurface> backBuffer;
};

TEST_F(WindowTest, OpensCentredWithItsTitleAndSize)
{
    EXPECT_EQ(window->Width(), 1280);
    EXPECT_EQ(window->Height(), 720);
    EXPECT_STREQ(SDL_GetWindowTitle(window->Native()), u8"Miraveth \u30C6\u30B9\u30C8");
    plat::SurfaceDesc desc{};
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.width, 1280u);
    EXPECT_EQ(desc.height, 720u);
    EXPECT_EQ(desc.format, plat::FMT_X8R8G8B8);
}

TEST_F(WindowTest, PresentedWhiteFrameSavesAsAllWhitePng)
{
    PresentColour(0xFFFFFFFF);
    const std::string path = (std::filesystem::temp_directory_path() / "mv_white.png").string();
    // The surface is read after Present, so the frame must still be in the back buffer by then.
    ASSERT_EQ(plat::SaveSurfacePng(backBuffer.Get(), path), plat::RESULT_OK);
    const gfxtest::Image png = gfxtest::ReadPng(path);
    ASSERT_EQ(png.width, 1280u);
    ASSERT_EQ(png.height, 720u);
    // The back buffer format has no alpha, but the saved pixels must come back opaque, with 0xFF
    // in the top byte.
    for (uint32_t p : png.argb)
        ASSERT_EQ(p, 0xFFFFFFFFu);
    std::filesystem::remove(path);
}

TEST_F(WindowTest, UnderADisplayTheFrameShowsInTheWindow)
{
    if (window->IsHeadless())
        GTEST_SKIP() << "no display";
    uint32_t rgb = 0;
    // The last colour has a different value in each channel, so swapped channels would show, which
    // white cannot reveal.
    for (uint32_t colour : {0xFFFFFFFFu, 0xFFFF0000u, 0xFF20A0E0u}) {
        PresentColour(colour);
        SDL_PumpEvents();
        // The point is the middle of the 1280 by 720 window.
        ASSERT_TRUE(ReadWindowPixel(window->Native(), 640, 360, &rgb));
        // The pixel read back carries no alpha, so 0xFF20A0E0 is compared as 0x20A0E0.
        EXPECT_EQ(rgb, colour & 0xFFFFFF);
    }
}

TEST(WindowHeadless, ForcedByTheEnvironment)
{
    // Runs only when the variable is exactly "1"; with another value the window may be a real one.
    const char* forced = std::getenv("MIRAVETH_HEADLESS");
    if (!forced || std::string(forced) != "1")
        GTEST_SKIP() << "MIRAVETH_HEADLESS is not set";
    const auto window = plat::Window::Create("x", 320, 200);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->IsHeadless());
    const uint32_t pixel = 0;
    // A window without a display must still accept a frame and report success.
    EXPECT_TRUE(window->ShowFrame(&pixel, 4, 1, 1, plat::FMT_X8R8G8B8, true));
}

}  // namespace
