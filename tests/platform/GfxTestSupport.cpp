/*
 * Gives the graphics tests their device and the means to judge what it drew. A fixture builds
 * system, device and back buffer in that order, and its drawing helpers turn quads into one
 * triangle list drawn from memory. Pixels come back as tightly packed ARGB whatever the surface
 * format or row pitch, so tests compare plain numbers. Golden checks go through a PNG on disk: the
 * frame is saved, decoded again and compared with the stored file. Read failures show up as an
 * empty image, not as an error code.
 */
#include "tests/platform/GfxTestSupport.h"

#include "platform/GfxFormat.h"
#include "platform/GfxScreenshot.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace gfxtest {

using namespace plat;

void AppendQuad(std::vector<Vertex>* out, const QuadSpec& q)
{
    // With rhw at 1 texture coordinates run linearly across the quad, without perspective.
    const Vertex tl{q.left, q.top, q.z, 1.0f, q.color, q.u0, q.v0};
    const Vertex tr{q.right, q.top, q.z, 1.0f, q.color, q.u1, q.v0};
    const Vertex br{q.right, q.bottom, q.z, 1.0f, q.color, q.u1, q.v1};
    const Vertex bl{q.left, q.bottom, q.z, 1.0f, q.color, q.u0, q.v1};
    // A triangle list shares no corners, so br and tl go in twice and each quad adds six vertices.
    out->insert(out->end(), {tl, tr, br, br, bl, tl});
}

Image ReadSurface(GfxDevice* device, GfxSurface* surface)
{
    Image image;
    SurfaceDesc desc{};
    if (Failed(surface->GetDesc(&desc)))
        return image;
    GfxRef<GfxSurface> copy;
    GfxSurface* source = surface;
    // A render target is read through a system memory copy of the same size and format; other
    // surfaces are locked directly. `copy` owns that temporary until return, while `source` only
    // points at whichever surface is read.
    if (desc.usage & USAGE_RENDERTARGET) {
        if (Failed(device->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format, POOL_SYSTEMMEM,
                                                       copy.Put())) ||
            Failed(device->GetRenderTargetData(surface, copy.Get())))
            return image;
        source = copy.Get();
    }
    LockedRect locked{};
    if (Failed(source->LockRect(&locked, nullptr, LOCK_READONLY)))
        return image;
    const gfx::FormatLayout& layout = *gfx::FindLayout(desc.format);
    // The size is set only once the lock has succeeded, so a failed read returns 0x0 with no
    // pixels.
    image.width = desc.width;
    image.height = desc.height;
    image.argb.resize(static_cast<size_t>(desc.width) * desc.height);
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Rows are stepped by the pitch, which may exceed width times bytes per pixel; the image
        // itself has no padding.
        const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
        for (uint32_t x = 0; x < desc.width; ++x)
            image.argb[static_cast<size_t>(y) * desc.width + x] =
                gfx::UnpackArgb(layout, gfx::LoadPixel(layout, row + x * layout.bytesPerPixel));
    }
    source->UnlockRect();
    return image;
}

Image ReadPng(const std::string& path)
{
    Image image;
    png_image png;
    // libpng wants the control structure zeroed, with the version set, before reading begins.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return image;
    png.format = PNG_FORMAT_BGRA;  // little-endian 32-bit words read as ARGB
    std::vector<uint32_t> pixels(static_cast<size_t>(png.width) * png.height);
    // A row stride of 0 means tightly packed rows, which matches the buffer of width x height
    // words. No background is needed because the output format keeps alpha.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
        return image;
    image.width = png.width;
    image.height = png.height;
    image.argb = std::move(pixels);
    return image;
}

::testing::AssertionResult MatchesGolden(GfxSurface* surface, const std::string& name)
{
    // The process id keeps test programs (and build trees) that check the
    // same golden frame at once from overwriting each other's frame.
    const std::string written =
        (std::filesystem::temp_directory_path() / ("mv_" + name + "_" + std::to_string(getpid()) + ".png")).string();
    if (Failed(SaveSurfacePng(surface, written)))
        return ::testing::AssertionFailure() << "cannot write " << written;
    return MatchesGoldenFile(written, name);
}

::testing::AssertionResult MatchesGoldenFile(const std::string& written, const std::string& name)
{
    const std::string golden = std::string(MV_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("MV_UPDATE_GOLDEN");
    // Only the exact value 1 updates; unset or anything else compares. The copy replaces an
    // existing golden file and throws if it fails.
    if (update && std::strcmp(update, "1") == 0) {
        std::filesystem::copy_file(written, golden, std::filesystem::copy_options::overwrite_existing);
        return ::testing::AssertionSuccess() << "golden written";
    }
    const Image want = ReadPng(golden), got = ReadPng(written);
    // Checked first, so a missing golden file is told apart from a wrong size. An unreadable new
    // frame is 0x0 and fails the size check below.
    if (want.argb.empty())
        return ::testing::AssertionFailure() << "no golden frame " << golden << " (MV_UPDATE_GOLDEN=1 writes it)";
    if (want.width != got.width || want.height != got.height)
        return ::testing::AssertionFailure() << name << ": size " << got.width << "x" << got.height << ", golden "
                                             << want.width << "x" << want.height;
    // Equal sizes make one index name the same pixel in both images. At width 160, index 325 is
    // reported as (5, 2). The first difference ends the comparison.
    for (size_t i = 0; i < want.argb.size(); ++i)
        if (want.argb[i] != got.argb[i])
            return ::testing::AssertionFailure()
                   << name << ": pixel (" << i % want.width << ", " << i / want.width << ") is " << std::hex
                   << got.argb[i] << ", golden " << want.argb[i] << " (frame in " << written << ")";
    // Reached only on a match; after a mismatch the frame stays on disk for inspection.
    std::filesystem::remove(written);
    return ::testing::AssertionSuccess();
}

void DeviceTest::SetUp()
{
    system = GfxRef<GfxSystem>(CreateGfxSystem());
    ASSERT_TRUE(system);
    Recreate(width, height, FMT_A8R8G8B8, PRESENTFLAG_LOCKABLE_BACKBUFFER);
}

void DeviceTest::TearDown()
{
    // Released in reverse order of creation: the back buffer belongs to the device, and the device
    // to the system.
    backBuffer.Reset();
    device.Reset();
    system.Reset();
}

void DeviceTest::Recreate(uint32_t w, uint32_t h, Format format, uint32_t flags)
{
    // The old back buffer and device go before the new device is made. Textures and render states
    // set on the old one do not carry over, so callers set them again.
    backBuffer.Reset();
    device.Reset();
    // The members follow the new size, since tests use them for viewports and expected pixel
    // counts.
    width = w;
    height = h;
    PresentParameters pp;
    pp.backBufferWidth = w;
    pp.backBufferHeight = h;
    pp.backBufferFormat = format;
    pp.flags = flags;
    ASSERT_EQ(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &pp, device.Put()),
              RESULT_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, backBuffer.Put()), RESULT_OK);
    // The draw helpers here pass `Vertex`, so its layout is the default; a test with another
    // vertex type sets its own after this call.
    ASSERT_EQ(device->SetFVF(kVertexFvf), RESULT_OK);
}

// `argb` must hold at least w x h values, row after row. The texture has a single level, so
// filling level 0 completes it.
GfxRef<GfxTexture> DeviceTest::FillTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb, Format format)
{
    GfxRef<GfxTexture> texture;
    EXPECT_EQ(device->CreateTexture(w, h, 1, 0, format, POOL_MANAGED, texture.Put()), RESULT_OK);
    LockedRect locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), RESULT_OK);
    const gfx::FormatLayout& layout = *gfx::FindLayout(format);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            gfx::StorePixel(layout,
                            static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch +
                                x * layout.bytesPerPixel,
                            gfx::PackArgb(layout, argb[static_cast<size_t>(y) * w + x]));
    EXPECT_EQ(texture->UnlockRect(0), RESULT_OK);
    return texture;
}

void DeviceTest::DrawTriangles(const std::vector<Vertex>& vertices, PrimitiveType type)
{
    // A list takes three vertices per triangle, while other types are counted as strips or fans,
    // where each vertex after the second adds one. Six vertices make 2 triangles as a list and 4
    // as a strip, and the second form needs at least three.
    const uint32_t count = type == PT_TRIANGLELIST ? static_cast<uint32_t>(vertices.size() / 3)
                                                   : static_cast<uint32_t>(vertices.size() - 2);
    ASSERT_EQ(device->BeginScene(), RESULT_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(type, count, vertices.data(), sizeof(Vertex)), RESULT_OK);
    ASSERT_EQ(device->EndScene(), RESULT_OK);
}

void DeviceTest::DrawQuads(const std::vector<QuadSpec>& quads)
{
    std::vector<Vertex> v;
    // The quads share one draw call and keep their order, so with depth testing and blending off
    // later ones cover earlier ones.
    for (const QuadSpec& q : quads)
        AppendQuad(&v, q);
    DrawTriangles(v);
}

}  // namespace gfxtest
