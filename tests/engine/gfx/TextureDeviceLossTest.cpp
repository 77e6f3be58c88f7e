// Textures and surfaces across a forced device loss: the default pool is
// given back before the device is reset and made again after it; images in
// the managed pool stay as they were.
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx/KestaZimWriter.h"

#include "tests/engine/gfx/TextureTestSupport.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace enginetest;

namespace {

using DeviceLossTest = TextureTest;

std::vector<uint32_t> Gradient(uint32_t count)
{
    std::vector<uint32_t> argb;
    for (uint32_t i = 0; i < count; ++i)
        argb.push_back(0xFF000000 | i * 0x010203);
    return argb;
}

}  // namespace

TEST_F(DeviceLossTest, TargetsAndDefaultPoolTexturesComeBackAndImagesKeepTheirPixels)
{
    WritePng("img/a.png", 100, 60, Gradient(6000));
    Bytes zim;
    std::string error;
    ASSERT_TRUE(KestaZim::BuildZim({{"tile", 3, 2, 5, KestaZim::BgraFromArgb(Gradient(6))}}, &zim, &error)) << error;
    Write("ui.zim", zim);
    WritePng("s.png", 3, 2, Gradient(6));

    CTexture* file = KestaTexture::CreateFromFile("img/a.png", FORMAT_TEXTURE32, 0);
    CTexture* fromZim = KestaTexture::CreateFromZIM("ui.zim", "tile", FORMAT_TEXTURE32);
    CTexture* empty = KestaTexture::Create(16, 16, FORMAT_TEXTURE32);
    CTexture* target = KestaTexture::CreateRenderTarget(64, 32, FORMAT_TARGET32);
    CTexture* plainDefault = Textures().CreateEx(8, 8, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT);
    CTexture* targetEx = Textures().CreateEx(8, 8, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT);
    CSurface* depth = KestaSurface::CreateDepthStencil(640, 480, FORMAT_DEPTH16);
    CSurface* targetSurface = Surfaces().CreateRenderTarget(32, 32, FORMAT_TARGET32);
    CSurface* offscreen = Surfaces().Create(8, 8, FORMAT_TEXTURE32);
    CSurface* fileSurface = Surfaces().CreateFromFile("s.png", FORMAT_TEXTURE32);
    ASSERT_TRUE(file && fromZim && empty && target && plainDefault && targetEx);
    ASSERT_TRUE(depth && targetSurface && offscreen && fileSurface);
    ASSERT_TRUE(empty->ColorFill(0xFF123456));

    const std::vector<uint32_t> filePixels = Pixels(file);
    const std::vector<uint32_t> zimPixels = Pixels(fromZim);
    GfxRef<GfxTexture> fileTexture(file->GetTexture());
    ASSERT_TRUE(Kesta3D::SetDepthStencilSurface(depth));
    ASSERT_TRUE(Kesta3D::SetRenderTargetTexture(target));

    Device().ForceLoss(0);
    Kesta3D::Refresh();
    ASSERT_EQ(Device().Count("Reset"), 1);
    EXPECT_FALSE(Kesta3D::IsResetPending());  // nothing of the default pool was left behind
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Device().TestCooperativeLevel(), RESULT_OK);

    // Every default-pool resource exists again.
    for (CTexture* t : {target, plainDefault, targetEx}) {
        GfxRef<GfxTexture> drawn(t->GetTexture());
        EXPECT_TRUE(drawn) << t->GetName();
    }
    for (CSurface* s : {depth, targetSurface, offscreen, fileSurface}) {
        GfxRef<GfxSurface> surface(s->GetSurface());
        EXPECT_TRUE(surface) << s->GetName();
    }

    // Images were not touched: the same device texture with the same pixels.
    GfxRef<GfxTexture> fileTextureAfter(file->GetTexture());
    EXPECT_EQ(fileTextureAfter.Get(), fileTexture.Get());
    EXPECT_EQ(Pixels(file), filePixels);
    EXPECT_EQ(Pixels(fromZim), zimPixels);
    EXPECT_EQ(Pixels(empty), Solid(16 * 16, 0xFF123456));
    {
        GfxRef<GfxSurface> restored(fileSurface->GetSurface());
        EXPECT_EQ(Pixels(restored.Get()), Gradient(6));
    }

    // The render target and the depth surface are the device's again, and
    // drawing reaches the new render target.
    {
        GfxRef<GfxSurface> current, targetLevel(target->GetSurface());
        ASSERT_EQ(Inner().GetRenderTarget(0, current.Put()), RESULT_OK);
        EXPECT_EQ(current.Get(), targetLevel.Get());
        GfxRef<GfxSurface> boundDepth, ownDepth(depth->GetSurface());
        ASSERT_EQ(Inner().GetDepthStencilSurface(boundDepth.Put()), RESULT_OK);
        EXPECT_EQ(boundDepth.Get(), ownDepth.Get());
    }
    ASSERT_TRUE(Kesta3D::Clear(CLEAR_TARGET, 0xFF0A0B0C, 1.0f, 0, nullptr));
    EXPECT_EQ(Pixels(target), Solid(64 * 32, 0xFF0A0B0C));
    ASSERT_TRUE(targetEx->SetRenderTarget());
    ASSERT_TRUE(Kesta3D::SetRenderTargetTexture(nullptr));
    ASSERT_TRUE(Kesta3D::SetDepthStencilSurface(nullptr));

    // A second loss works the same way.
    Device().ForceLoss(0);
    Kesta3D::Refresh();
    EXPECT_EQ(Device().Count("Reset"), 2);
    EXPECT_FALSE(Kesta3D::IsResetPending());
    EXPECT_EQ(Pixels(file), filePixels);
}

TEST_F(DeviceLossTest, TheModulesReleaseAndRebuildInTheirSlots)
{
    CTexture* target = KestaTexture::CreateRenderTarget(8, 8, FORMAT_TARGET32);
    CSurface* depth = KestaSurface::CreateDepthStencil(8, 8, FORMAT_DEPTH16);
    ASSERT_TRUE(target && depth);
    KestaTexture::OnLost();
    KestaSurface::OnLost();
    GfxRef<GfxTexture> drawn(target->GetTexture());
    GfxRef<GfxSurface> surface(depth->GetSurface());
    EXPECT_FALSE(drawn);
    EXPECT_FALSE(surface);
    // A render target without its drawn texture has nothing to show or lock.
    EXPECT_FALSE(target->SetRenderTarget());
    EXPECT_FALSE(target->Lock(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    KestaTexture::OnReset();
    KestaSurface::OnReset();
    drawn = GfxRef<GfxTexture>(target->GetTexture());
    surface = GfxRef<GfxSurface>(depth->GetSurface());
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(surface);
    drawn.Reset();
    surface.Reset();

    // Once the modules have ended, a reset has no handlers of theirs to call.
    KestaTexture::Finalize();
    KestaSurface::Finalize();
    Device().ForceLoss(0);
    Kesta3D::Refresh();
    EXPECT_FALSE(Kesta3D::IsResetPending());
    ASSERT_TRUE(KestaSurface::Initialize());
    ASSERT_TRUE(KestaTexture::Initialize());
}
