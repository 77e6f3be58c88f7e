// Surfaces: the three kinds made empty, surfaces loaded from files, copies
// clipped to the viewport, the depth surface's life and log lines.
#include "engine/gfx/KestaSurface.h"

#include "tests/engine/gfx/TextureTestSupport.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace enginetest;

namespace {

using SurfaceTest = TextureTest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Writes ARGB pixels into a lockable device surface of a 32-bit format.
void Paint(GfxSurface* surface, uint32_t width, const std::vector<uint32_t>& argb)
{
    // The pitch counts bytes and may be more than the width needs, so it is divided by 4 and used
    // for the row step in place of the width.
    LockedRect locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), RESULT_OK);
    for (size_t i = 0; i < argb.size(); ++i)
        static_cast<uint32_t*>(locked.bits)[(i / width) * (locked.pitch / 4) + i % width] = argb[i];
    surface->UnlockRect();
}

}  // namespace

// The three kinds share one signature, so a table of member pointers runs the same checks on them.
// The size of 100 x 60 has no power of two, so rounding up would show both in the name and in the
// device's description.
TEST_F(SurfaceTest, EachKindIsMadeAtItsExactSize)
{
    using Make = CSurface* (CSurfaceMgr::*)(uint32_t, uint32_t, int32_t);
    const struct {
        Make make;
        int32_t code;
        const char* name;
        uint32_t usage;
        bool renderTarget, depthStencil;
    } cases[] = {
        {&CSurfaceMgr::Create, FORMAT_TEXTURE32, "OFFSCREEN [100x60] A8R8G8B8", 0, false, false},
        {&CSurfaceMgr::CreateRenderTarget, FORMAT_TARGET32, "RENDER_TARGET [100x60] A8R8G8B8", USAGE_RENDERTARGET,
         true, false},
        {&CSurfaceMgr::CreateDepthStencil, FORMAT_DEPTH16, "DEPTH_STENCIL [100x60] D16", USAGE_DEPTHSTENCIL, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface* surface = (Surfaces().*c.make)(100, 60, c.code);
        ASSERT_NE(surface, nullptr);
        EXPECT_STREQ(surface->GetName(), c.name);
        EXPECT_EQ(surface->GetWidth(), 100u);
        EXPECT_EQ(surface->GetHeight(), 60u);
        EXPECT_EQ(surface->GetFormatCode(), c.code);
        EXPECT_EQ(surface->GetFormat(), Kesta3D::GetFormat(c.code));
        EXPECT_EQ(surface->IsRenderTarget(), c.renderTarget);
        EXPECT_EQ(surface->IsDepthStencil(), c.depthStencil);
        GfxRef<GfxSurface> device(surface->GetSurface());
        SurfaceDesc desc{};
        ASSERT_TRUE(device);
        device->GetDesc(&desc);
        EXPECT_EQ(desc.width, 100u);
        EXPECT_EQ(desc.usage, c.usage);
        EXPECT_EQ(desc.pool, POOL_DEFAULT);
        // SetRenderTarget succeeds for the render target kind alone, while SetDepthStencil reports
        // true for all three.
        EXPECT_EQ(surface->SetRenderTarget(), c.renderTarget);
        EXPECT_TRUE(surface->SetDepthStencil());
        EXPECT_EQ(surface->GetTexture(), nullptr);
        // Both bindings are put back before the release, so the device no longer uses the surface
        // and the next case starts from the usual targets.
        ASSERT_TRUE(Kesta3D::RestoreBackBufferTarget());
        ASSERT_TRUE(Kesta3D::SetDepthStencilSurface(nullptr));
        surface->Release();
    }
    // A colour code for a depth surface, and the other way round.
    EXPECT_EQ(Surfaces().CreateDepthStencil(8, 8, FORMAT_TEXTURE32), nullptr);
    EXPECT_EQ(Surfaces().Create(8, 8, FORMAT_DEPTH16), nullptr);
    // The released surfaces have left the manager's list, and the refused requests added nothing
    // to it.
    EXPECT_EQ(Surfaces().GetCount(), 0u);
}

// Loading one file twice gives two separate surfaces, each named as its caller spelled the path,
// though the spelling differs in case. The 15 pixels all differ, so a swapped row or a rounded
// width would show.
TEST_F(SurfaceTest, FileSurfacesHoldTheImageAndAreNeverShared)
{
    const std::vector<uint32_t> argb = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005,
                                        0xFF000006, 0xFF000007, 0xFF000008, 0xFF000009, 0xFF00000A,
                                        0xFF00000B, 0xFF00000C, 0xFF00000D, 0xFF00000E, 0xFF00000F};
    WritePng("pic/Five.png", 5, 3, argb);
    CSurface* first = Surfaces().CreateFromFile("pic/Five.png", FORMAT_TEXTURE32);
    CSurface* second = Surfaces().CreateFromFile("PIC/FIVE.PNG", FORMAT_TEXTURE32);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first->GetName(), "pic/Five.png");
    EXPECT_STREQ(second->GetName(), "PIC/FIVE.PNG");
    EXPECT_EQ(first->GetWidth(), 5u);
    EXPECT_EQ(first->GetImageWidth(), 5u);
    EXPECT_FALSE(first->IsRenderTarget() || first->IsDepthStencil());
    GfxRef<GfxSurface> device(first->GetSurface());
    EXPECT_EQ(Pixels(device.Get()), argb);

    // Opened after the two good loads, so the log text read below starts with the failures.
    UseLogFile();
    Write("bad.png", {1, 2, 3});
    EXPECT_EQ(Surfaces().CreateFromFile("none.png", FORMAT_TEXTURE32), nullptr);
    EXPECT_EQ(Surfaces().CreateFromFile("bad.png", FORMAT_TEXTURE32), nullptr);
    // The file exists and loads in a colour format; it is the depth format that is refused.
    EXPECT_EQ(Surfaces().CreateFromFile("pic/five.png", FORMAT_DEPTH16), nullptr);
    // The two surfaces from above are still held, and the three failed loads left nothing behind.
    EXPECT_EQ(Surfaces().GetCount(), 2u);
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "<B><FONT color=\"BLUE\">CSurface::CreateFromFile</FONT></B><B><FONT color=\"RED\">"
                              "ファイルがみつかりません</FONT></B> : <B><FONT color=\"RED\">Failed!"));
    EXPECT_TRUE(Contains(log, "サーフェイスの生成に失敗 [ "));
}

// When the viewport cuts the destination, the source loses the same share. The 8 x 8 rectangle at
// (2, 2) keeps 2 of its 8 pixels each way, so 8 x 2 / 8 = 2 source pixels remain and the copy is
// not stretched.
TEST_F(SurfaceTest, CopiesAreClippedToTheViewportWithTheSourceShrunkInProportion)
{
    CSurface* source = Surfaces().Create(8, 8, FORMAT_TEXTURE32);
    CSurface* dest = Surfaces().Create(8, 8, FORMAT_TEXTURE32);
    ASSERT_TRUE(source && dest);
    // Left half red, right half green.
    std::vector<uint32_t> halves;
    for (int i = 0; i < 64; ++i)
        halves.push_back(i % 8 < 4 ? 0xFFFF0000 : 0xFF00FF00);
    GfxRef<GfxSurface> from(source->GetSurface()), to(dest->GetSurface());
    Paint(from.Get(), 8, halves);

    const Rect view{0, 0, 4, 4};
    Kesta3D::SetViewport(&view);
    const Rect destRect{2, 2, 10, 10};
    Paint(to.Get(), 8, Solid(64, 0xFF0000FF));
    ASSERT_TRUE(dest->CopyRect(&destRect, source, nullptr));
    // Only (2, 2) to (3, 3) lies in the viewport, and it gets the source's
    // top-left 2 x 2 pixels: red, not a squeeze of both halves.
    std::vector<uint32_t> want = Solid(64, 0xFF0000FF);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            want[static_cast<size_t>(y * 8 + x)] = 0xFFFF0000;
    EXPECT_EQ(Pixels(to.Get()), want);

    const Rect outside{5, 5, 8, 8};
    Paint(to.Get(), 8, Solid(64, 0xFF0000FF));
    // The rectangle starts at 5, beyond the viewport's edge at 4, so nothing is left to copy: the
    // call reports false and the blue stays.
    EXPECT_FALSE(dest->CopyRect(&outside, source, nullptr));
    EXPECT_EQ(Pixels(to.Get()), Solid(64, 0xFF0000FF));
    EXPECT_FALSE(dest->CopyRect(nullptr, nullptr, nullptr));

    // Without rectangles the whole source goes onto the whole destination,
    // clipped alike: the viewport's 4 x 4 gets the source's left half.
    ASSERT_TRUE(dest->CopyRect(nullptr, source, nullptr));
    want = Solid(64, 0xFF0000FF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            want[static_cast<size_t>(y * 8 + x)] = 0xFFFF0000;
    EXPECT_EQ(Pixels(to.Get()), want);
    // The viewport belongs to the device and not to this test, so it is reset for whatever runs
    // next.
    Kesta3D::SetViewport(nullptr);
}

// The log is opened first, so that it catches the creation line as well as the destruction line.
TEST_F(SurfaceTest, TheDepthSurfaceIsLoggedFromCreationToDestruction)
{
    UseLogFile();
    CSurface* depth = KestaSurface::CreateDepthStencil(1280, 720, FORMAT_DEPTH16);
    ASSERT_NE(depth, nullptr);
    ASSERT_TRUE(Kesta3D::SetDepthStencilSurface(depth));
    GfxRef<GfxSurface> bound;
    ASSERT_EQ(Inner().GetDepthStencilSurface(bound.Put()), RESULT_OK);
    GfxRef<GfxSurface> own(depth->GetSurface());
    // Binding hands the device the very surface that the CSurface wraps, not a copy.
    EXPECT_EQ(bound.Get(), own.Get());
    // The test's own references and the device's binding go before the release, so nothing else
    // here still uses the surface when it is destroyed.
    bound.Reset();
    own.Reset();
    ASSERT_TRUE(Kesta3D::SetDepthStencilSurface(nullptr));
    KestaSurface::Release(depth);
    EXPECT_EQ(Surfaces().GetCount(), 0u);
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "<B><FONT color=\"BLUE\">CSurface::CreateDepthStencil</FONT></B> : SIZE [ 1280 x 720 ] : "
                              "FORMAT [ D16 ] : <B><FONT color=\"GREEN\">Success!</FONT></B><BR>\n"));
    EXPECT_TRUE(Contains(log, "CSurface Destruct [DEPTH_STENCIL [1280x720] D16]<BR>\n"));

    // Surfaces still held when the module ends are destroyed with it.
    ASSERT_NE(KestaSurface::CreateDepthStencil(16, 16, FORMAT_DEPTH16), nullptr);
    KestaSurface::Finalize();
    EXPECT_TRUE(Contains(LogText(), "CSurface Destruct [DEPTH_STENCIL [16x16] D16]"));
    // Started again because the module was shut down within the test, and what runs afterwards
    // expects it to be up.
    ASSERT_TRUE(KestaSurface::Initialize());
}
