// The viewport, render targets with the depth test following them, copies
// clipped to the viewport, and the back-buffer lock.
#include "engine/gfx/Kesta3D.h"
#include "tests/engine/gfx/EngineDeviceSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace plat;
using enginetest::EngineDeviceTest;
using enginetest::FakeSurface;

namespace {

// Starts the device and reads targets, viewport and Z states back from it, so the tests compare
// what the engine has recorded with what the device really uses.
class TargetTest : public EngineDeviceTest {
protected:
    void SetUp() override
    {
        EngineDeviceTest::SetUp();
        ASSERT_TRUE(StartDevice());
    }

    GfxRef<GfxSurface> CurrentTarget()
    {
        GfxRef<GfxSurface> target;
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // don't compile in a function that returns one.
        EXPECT_EQ(Inner().GetRenderTarget(0, target.Put()), RESULT_OK);
        return target;
    }
    GfxRef<GfxSurface> BackBuffer()
    {
        GfxRef<GfxSurface> back;
        EXPECT_EQ(Inner().GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, back.Put()), RESULT_OK);
        return back;
    }
    Viewport DeviceViewport()
    {
        Viewport v{};
        EXPECT_EQ(Inner().GetViewport(&v), RESULT_OK);
        return v;
    }
    // Not the opposite of ZOff: with only one of the two states on, both return false, so a test
    // for either one also catches a half-made switch.
    bool ZOn() { return RenderState(RS_ZENABLE) == ZB_TRUE && RenderState(RS_ZWRITEENABLE) == 1; }
    bool ZOff() { return RenderState(RS_ZENABLE) == ZB_FALSE && RenderState(RS_ZWRITEENABLE) == 0; }
};

}  // namespace

TEST_F(TargetTest, ViewportFromARectangleOrTheWholeScreen)
{
    // The edges become an origin and a size: width 110 - 10 = 100 and height 220 - 20 = 200.
    const Rect r{10, 20, 110, 220};
    Kesta3D::SetViewport(&r);
    Viewport v = DeviceViewport();
    EXPECT_EQ(v.x, 10u);
    EXPECT_EQ(v.y, 20u);
    EXPECT_EQ(v.width, 100u);
    EXPECT_EQ(v.height, 200u);
    EXPECT_EQ(v.minZ, 0.0f);
    EXPECT_EQ(v.maxZ, 1.0f);
    // Null stands for the whole 640 by 480 screen and replaces the smaller viewport set above.
    Kesta3D::SetViewport(nullptr);
    v = DeviceViewport();
    EXPECT_EQ(v.x, 0u);
    EXPECT_EQ(v.width, 640u);
    EXPECT_EQ(v.height, 480u);
}

TEST_F(TargetTest, DepthTestFollowsWhetherTheDepthSurfaceCoversTheTarget)
{
    // Depth has the size of the back buffer. The large target exceeds it in both directions and
    // the small one fits inside it, which gives both answers of the coverage test.
    FakeSurface depth(FakeSurface::Kind::Depth, 640, 480);
    FakeSurface large(FakeSurface::Kind::TargetTexture, 1024, 512);
    FakeSurface small(FakeSurface::Kind::TargetTexture, 256, 256);
    EXPECT_TRUE(Kesta3D::SetDepthStencilSurface(&depth));
    EXPECT_TRUE(ZOff());  // setting the depth surface leaves the Z states alone

    EXPECT_TRUE(Kesta3D::SetRenderTargetTexture(&large));
    EXPECT_EQ(CurrentTarget().Get(), large.Surface());
    EXPECT_EQ(Kesta3D::GetRenderTargetTexture(), &large);
    Viewport v = DeviceViewport();
    EXPECT_EQ(v.width, 1024u);
    EXPECT_EQ(v.height, 512u);
    // A depth surface of 640 by 480 can't cover 1024 by 512, so Z stays off although a depth
    // surface is set.
    EXPECT_TRUE(ZOff());

    EXPECT_TRUE(Kesta3D::SetRenderTargetTexture(&small));
    EXPECT_TRUE(ZOn());

    // Null returns to the back buffer. Its size equals that of the depth surface, and equal counts
    // as covered, so Z stays on.
    EXPECT_TRUE(Kesta3D::SetRenderTargetTexture(nullptr));
    EXPECT_EQ(CurrentTarget().Get(), BackBuffer().Get());
    EXPECT_EQ(Kesta3D::GetRenderTargetTexture(), nullptr);
    v = DeviceViewport();
    EXPECT_EQ(v.width, 640u);
    EXPECT_EQ(v.height, 480u);
    EXPECT_TRUE(ZOn());

    EXPECT_TRUE(Kesta3D::SetDepthStencilSurface(nullptr));
    GfxRef<GfxSurface> none;
    EXPECT_EQ(Inner().GetDepthStencilSurface(none.Put()), GFXERR_NOTFOUND);
    // Needed because removing the depth surface doesn't touch the Z states; they follow at this
    // call or at the next change of target.
    Kesta3D::UpdateDepthTest();
    EXPECT_TRUE(ZOff());
}

// At most one of the two records is set at a time: choosing a texture clears the surface and the
// other way round, and restoring the back buffer leaves no texture recorded.
TEST_F(TargetTest, TextureAndSurfaceTargetsReplaceEachOther)
{
    FakeSurface texture(FakeSurface::Kind::TargetTexture, 128, 128);
    FakeSurface surface(FakeSurface::Kind::TargetSurface, 320, 200);
    EXPECT_TRUE(Kesta3D::SetRenderTargetTexture(&texture));
    EXPECT_TRUE(Kesta3D::SetRenderTargetSurface(&surface));
    EXPECT_EQ(Kesta3D::GetRenderTargetTexture(), nullptr);
    EXPECT_EQ(Kesta3D::GetRenderTargetSurface(), &surface);
    EXPECT_EQ(CurrentTarget().Get(), surface.Surface());
    EXPECT_EQ(DeviceViewport().width, 320u);
    EXPECT_TRUE(Kesta3D::SetRenderTargetTexture(&texture));
    EXPECT_EQ(Kesta3D::GetRenderTargetSurface(), nullptr);
    EXPECT_TRUE(Kesta3D::RestoreBackBufferTarget());
    EXPECT_EQ(Kesta3D::GetRenderTargetTexture(), nullptr);
    EXPECT_EQ(CurrentTarget().Get(), BackBuffer().Get());
}

// After a refusal the engine's record and the device disagree: the getter returns the new texture
// while the device still draws to the back buffer. A caller has to go by the return value.
TEST_F(TargetTest, ARefusedTargetStaysRecordedAndFails)
{
    FakeSurface texture(FakeSurface::Kind::TargetTexture, 128, 128);
    texture.refuseTarget = true;
    EXPECT_FALSE(Kesta3D::SetRenderTargetTexture(&texture));
    EXPECT_EQ(Kesta3D::GetRenderTargetTexture(), &texture);
    EXPECT_EQ(CurrentTarget().Get(), BackBuffer().Get());
}

struct ClipCase {
    const char* name;
    Rect destination;
    KestaSourceRect source;
    // False means that nothing is left to copy. The rectangles are compared in that case too,
    // because clipping may already have changed them.
    bool result;
    Rect clippedDestination;
    // The source shrinks in proportion. A destination 200 wide with a source 400 wide, cut by 50
    // on the left, moves the source's left edge by 50 * 400 / 200 = 100.
    KestaSourceRect clippedSource;
};

// A template because the destination and source rectangles are different types that share the same
// four member names.
template <class R>
bool SameRect(const R& a, const R& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

template <class R>
std::string Text(const R& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// The viewport is (100, 50) to (300, 250) in every case.
TEST_F(TargetTest, ClipRectToViewport)
{
    // In the truncating case the destination is 7 wide and loses 3, so the source loses 3 * 10 / 7
    // = 4.28, cut to 4. In the case wholly outside, the right edge moves by 200 and would take 20
    // from a source of 10, so the source stops at its left edge.
    const ClipCase cases[] = {
        {"inside", {120, 60, 220, 160}, {0, 0, 50, 50}, true, {120, 60, 220, 160}, {0, 0, 50, 50}},
        {"left and top out, source twice as large",
         {50, 0, 250, 200},
         {0, 0, 400, 400},
         true,
         {100, 50, 250, 200},
         {100, 100, 400, 400}},
        {"right and bottom out, source half as large",
         {200, 150, 400, 350},
         {10, 20, 110, 120},
         true,
         {200, 150, 300, 250},
         {10, 20, 60, 70}},
        {"shrink truncates toward zero", {97, 50, 104, 60}, {0, 0, 10, 10}, true, {100, 50, 104, 60}, {4, 0, 10, 10}},
        // The source shrinks by more than it has: it stops at nothing left.
        {"wholly outside", {400, 300, 500, 400}, {0, 0, 10, 10}, false, {400, 300, 300, 250}, {0, 0, 0, 0}},
        {"zero-width destination", {150, 60, 150, 160}, {0, 0, 10, 10}, false, {150, 60, 150, 160}, {0, 0, 10, 10}},
        {"inverted destination", {200, 60, 150, 160}, {0, 0, 10, 10}, false, {200, 60, 150, 160}, {0, 0, 10, 10}},
        // Right before left in the source: its edges stay between the two.
        {"inverted source", {0, 60, 200, 160}, {100, 0, 0, 10}, true, {100, 60, 200, 160}, {50, 0, 0, 10}},
        {"widest destination",
         {INT32_MIN, 50, INT32_MAX, 250},
         {0, 0, 0xFFFFFFFFu, 200},
         true,
         {100, 50, 300, 250},
         {2147483648u, 0, 2147483903u, 200}},
    };
    const Rect viewport{100, 50, 300, 250};
    Kesta3D::SetViewport(&viewport);
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies, because the call clips both rectangles in place and the table is const.
        Rect d = c.destination;
        KestaSourceRect s = c.source;
        EXPECT_EQ(Kesta3D::ClipRectToViewport(&d, &s), c.result);
        EXPECT_TRUE(SameRect(d, c.clippedDestination)) << Text(d);
        // The widest case expects single-precision rounding. The left cut, 2147483748, rounds to
        // 2147483648, and the right cut, 2147483347, rounds to 2147483392, which leaves 4294967295
        // - 2147483392 = 2147483903. Exact arithmetic would give other edges and fail here.
        EXPECT_TRUE(SameRect(s, c.clippedSource)) << Text(s);
    }
}

TEST_F(TargetTest, ASecondBackBufferLockHandsOutTheSameValues)
{
    void* bits = nullptr;
    int32_t pitch = 0;
    Format format = FMT_UNKNOWN;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(Kesta3D::LockBackBuffer(&bits, &pitch, &format, &width, &height));
    EXPECT_NE(bits, nullptr);
    EXPECT_EQ(format, FMT_X8R8G8B8);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
    // A row needs at least 640 pixels of 4 bytes, 2560 in all; the surface may pad it further.
    EXPECT_GE(pitch, 640 * 4);

    // Starts from a pointer no lock would return, and a pitch of -1, so outputs that the second
    // call failed to fill would show.
    void* bits2 = reinterpret_cast<void*>(uintptr_t{1});
    int32_t pitch2 = -1;
    Format format2 = FMT_UNKNOWN;
    uint32_t width2 = 0, height2 = 0;
    EXPECT_TRUE(Kesta3D::LockBackBuffer(&bits2, &pitch2, &format2, &width2, &height2));
    EXPECT_EQ(bits2, bits);
    EXPECT_EQ(pitch2, pitch);
    EXPECT_EQ(format2, format);
    EXPECT_EQ(width2, width);
    EXPECT_EQ(height2, height);

    // One unlock ends the lock: the back buffer locks afresh afterwards.
    Kesta3D::UnlockBackBuffer();
    GfxRef<GfxSurface> back = BackBuffer();
    LockedRect r{};
    // Locks the surface directly, past the engine. This shows that the single unlock released it
    // although LockBackBuffer was called twice.
    EXPECT_EQ(back->LockRect(&r, nullptr, 0), RESULT_OK);
    EXPECT_EQ(back->UnlockRect(), RESULT_OK);
    Kesta3D::UnlockBackBuffer();  // not locked: nothing happens
    // The extra unlock above must not upset the engine's record of the lock, so a new lock has to
    // succeed.
    EXPECT_TRUE(Kesta3D::LockBackBuffer(&bits2, &pitch2, &format2, &width2, &height2));
    Kesta3D::UnlockBackBuffer();
}
