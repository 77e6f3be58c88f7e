// Textures: loading images into power-of-two textures, sharing by resolved
// path, ZIM and memory images, empty textures and render targets, locks,
// fills, copies, saving, the log lines and the handle calls.
#include "engine/file/KestaFile.h"
#include "engine/file/KestaPackWriter.h"
#include "engine/gfx/CZimLoader.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx/KestaZimWriter.h"
#include "platform/GfxImage.h"

#include "tests/engine/file/FileTestUtil.h"
#include "tests/engine/gfx/TextureTestSupport.h"
#include "tests/platform/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace plat;
using namespace enginetest;

namespace {

// The four colours all differ, so a flipped or mirrored image fails the corner checks. The last
// has alpha 0x80, so alpha that was dropped or forced to opaque shows too.
constexpr uint32_t kTopLeft = 0xFFFF0000, kTopRight = 0xFF00FF00, kBottomLeft = 0xFF0000FF, kBottomRight = 0x80FFFFFF;

// An image of four one-coloured quarters.
std::vector<uint32_t> Quarters(uint32_t width, uint32_t height)
{
    // Rows run from the top, so the pixel at (x, y) has index y * width + x. Integer halves set
    // the borders: 100 x 60 splits at x = 50 and y = 30, and an odd size gives its extra column or
    // row to the right or bottom quarters.
    std::vector<uint32_t> argb;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            argb.push_back(y < height / 2 ? (x < width / 2 ? kTopLeft : kTopRight)
                                          : (x < width / 2 ? kBottomLeft : kBottomRight));
    return argb;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A device texture of one 4 x 4 block of a compressed format (8 bytes, pitch
// 8), followed in memory by guard bytes that no write may reach.
class BlockTexture final : public GfxTexture {
public:
    // The memory is borrowed, so it must outlive the last lock of this texture.
    explicit BlockTexture(Bytes* memory) : m_memory(memory) {}
    uint32_t AddRef() override { return ++m_refs; }
    // The last release deletes the object, so it must be made with new. The count is copied to a
    // local first because m_refs no longer exists after the delete.
    uint32_t Release() override
    {
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    uint32_t GetLevelCount() override { return 1; }
    // The level is ignored and the answer is fixed: whatever size or pool the creator asked for,
    // the texture reports one 4 x 4 DXT1 block in the managed pool.
    Result GetLevelDesc(uint32_t, SurfaceDesc* desc) override
    {
        *desc = {FMT_DXT1, RTYPE_SURFACE, 0, POOL_MANAGED, MULTISAMPLE_NONE, 0, 4, 4};
        return RESULT_OK;
    }
    Result GetSurfaceLevel(uint32_t, GfxSurface**) override { return GFXERR_INVALIDCALL; }
    // The rectangle and flags are ignored and the start of the memory is handed out directly, so a
    // write through the lock, even one past the 8 bytes of the block, lands where the test can see
    // it.
    Result LockRect(uint32_t, LockedRect* locked, const Rect*, uint32_t) override
    {
        *locked = {8, m_memory->data()};
        return RESULT_OK;
    }
    Result UnlockRect(uint32_t) override { return RESULT_OK; }
    Result AddDirtyRect(const Rect*) override { return RESULT_OK; }

private:
    Bytes* m_memory;
    // The count starts at one for the reference that the creator receives.
    uint32_t m_refs = 1;
};

}  // namespace

// ---- Images from files ---------------------------------------------------------------

TEST_F(TextureTest, AnImageIsStretchedOverItsPowerOfTwoTextureAndMeasuredInImagePixels)
{
    // Neither side is a power of two, so the texture (128 x 64) and the image (100 x 60) have
    // different sizes and a mix-up of the two shows in the checks below.
    WritePng("img/quarters.png", 100, 60, Quarters(100, 60));
    CTexture* texture = KestaTexture::CreateFromFile("img/quarters.png", FORMAT_TEXTURE32, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 128u);
    EXPECT_EQ(texture->GetHeight(), 64u);
    EXPECT_EQ(texture->GetImageWidth(), 100u);
    EXPECT_EQ(texture->GetImageHeight(), 60u);
    EXPECT_EQ(texture->GetFormat(), FMT_A8R8G8B8);
    EXPECT_EQ(texture->GetImageInfo().imageFileFormat, IFF_PNG);
    EXPECT_EQ(texture->GetKind(), CTexture::KIND_IMAGE);
    EXPECT_EQ(texture->GetPool(), POOL_MANAGED);
    // Image pixels are divided by the image size, not the texture size: 50 / 100 = 0.5, where 50 /
    // 128 would give about 0.39. The expected values are exact in binary, so plain equality works.
    EXPECT_EQ(KestaTexture::PixelToTexelU(texture, 50.0f), 0.5f);
    EXPECT_EQ(KestaTexture::PixelToTexelV(texture, 30.0f), 0.5f);
    EXPECT_EQ(texture->PixelToTexelU(100.0f), 1.0f);
    EXPECT_EQ(texture->PixelToTexelV(15.0f), 0.25f);

    // The image covers the whole texture: each corner shows its quarter.
    const std::vector<uint32_t> pixels = Pixels(texture);
    // The pixel list covers the texture, not the image, so a row is 128 texels long and the last
    // row starts at 63 * 128.
    ASSERT_EQ(pixels.size(), 128u * 64u);
    EXPECT_EQ(pixels[0], kTopLeft);
    EXPECT_EQ(pixels[127], kTopRight);
    EXPECT_EQ(pixels[63 * 128], kBottomLeft);
    EXPECT_EQ(pixels[63 * 128 + 127], kBottomRight);
    // This is the sole reference, so the release must also take the texture out of the manager's
    // count.
    KestaTexture::Release(texture);
    EXPECT_EQ(Textures().GetCount(), 0u);
}

TEST_F(TextureTest, OneFileUnderTwoLetterCasesIsOneTextureWithTwoReferences)
{
    WritePng("img/Title.png", 4, 4, Solid(16, 0xFF102030));
    CTexture* first = KestaTexture::CreateFromFile("img/Title.png", FORMAT_TEXTURE32, 0);
    // The second call differs in letter case, format and colour key. Its key equals the image's
    // one colour, so applying it would turn every texel transparent and the pixel check below
    // would notice.
    CTexture* second = KestaTexture::CreateFromFile("IMG/TITLE.PNG", FORMAT_TEXTURE16, 0xFF102030);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetRefCount(), 2u);
    EXPECT_EQ(Textures().GetCount(), 1u);
    EXPECT_STREQ(first->GetName(), "img/Title.png");
    // The first caller's format and colour key hold.
    EXPECT_EQ(first->GetFormat(), FMT_A8R8G8B8);
    EXPECT_EQ(Pixels(first), Solid(16, 0xFF102030));

    // Both pointers name one object, so the first release just lowers the count and the second one
    // removes the texture.
    KestaTexture::Release(second);
    EXPECT_EQ(Textures().GetCount(), 1u);
    EXPECT_EQ(first->GetRefCount(), 1u);
    KestaTexture::Release(first);
    EXPECT_EQ(Textures().GetCount(), 0u);
}

// The trail bytes 0x41 and 0x61 are also the ASCII codes of A and a. A path compare that folds
// case byte by byte would take the two names for one file and hand out the wrong texture.
TEST_F(TextureTest, NamesDifferingOnlyInATrailByteAreDifferentFiles)
{
    // ア (0x83 0x41) and ヂ (0x83 0x61): the file system keeps them apart.
    WritePng(u8"ア.png", 1, 1, {0xFF000001});
    WritePng(u8"ヂ.png", 1, 1, {0xFF000002});
    // The files are written under UTF-8 names but opened with the Shift-JIS bytes of the same
    // characters, so the load also depends on the name being converted.
    CTexture* a = KestaTexture::CreateFromFile("\x83\x41.png", FORMAT_TEXTURE32, 0);
    CTexture* chi = KestaTexture::CreateFromFile("\x83\x61.png", FORMAT_TEXTURE32, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(chi, nullptr);
    EXPECT_NE(a, chi);
    EXPECT_EQ(Pixels(a), Solid(1, 0xFF000001));
    EXPECT_EQ(Pixels(chi), Solid(1, 0xFF000002));
    // Here the case differs in the ASCII extension alone, which does fold, so the existing texture
    // comes back.
    EXPECT_EQ(KestaTexture::CreateFromFile("\x83\x41.PNG", FORMAT_TEXTURE32, 0), a);
    KestaTexture::Release(a);  // each create is matched by one release
}

TEST_F(TextureTest, ImagesInPackArchivesAreSharedToo)
{
    Bytes pack;
    std::string error;
    ASSERT_TRUE(KestaFile::BuildPack({{"gfx/face.png", imagetest::PngFromArgb(2, 2, Solid(4, 0xFF445566))}}, &pack,
                                     &error))
        << error;
    Write("data.bin", pack);
    // The archive must be written and registered before the load. No loose gfx/face.png is written
    // by this test, so the pixels have to come from the pack.
    ASSERT_TRUE(KestaFile::SetPackFile(0, "data", "data.bin"));
    CTexture* texture = KestaTexture::CreateFromFile("gfx/face.png", FORMAT_TEXTURE32, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Pixels(texture), Solid(4, 0xFF445566));
    // Names inside a pack ignore letter case as loose files do, and a hit adds a reference.
    EXPECT_EQ(KestaTexture::CreateFromFile("GFX/Face.PNG", FORMAT_TEXTURE32, 0), texture);
    EXPECT_EQ(texture->GetRefCount(), 2u);
    KestaTexture::Release(texture);
}

TEST_F(TextureTest, MissingAndDamagedFilesGiveNullAndLeaveNoTexture)
{
    // The log file is set up before the first call, so that the check for an absent line means
    // something.
    UseLogFile();
    EXPECT_EQ(KestaTexture::CreateFromFile("none.png", FORMAT_TEXTURE32, 0), nullptr);
    EXPECT_EQ(KestaTexture::CreateFromFile(nullptr, FORMAT_TEXTURE32, 0), nullptr);
    EXPECT_FALSE(Contains(LogText(), "CTexture::CreateFromFile"));  // nothing was made

    Bytes png = imagetest::PngFromArgb(4, 4, Solid(16, 0xFF000000));
    // Twenty bytes hold the 8-byte PNG signature, the length and type of the header chunk and the
    // width. The cut falls before the height, so the file looks like a PNG but cannot be decoded.
    Write("cut.png", Bytes(png.begin(), png.begin() + 20));
    Write("noise.png", filetest::RandomBytes(300, 7));
    for (const char* file : {"cut.png", "noise.png"}) {
        EXPECT_EQ(KestaTexture::CreateFromFile(file, FORMAT_TEXTURE32, 0), nullptr) << file;
        // The count is checked after each file, so a half-made texture left behind by one failure
        // cannot hide behind the next.
        EXPECT_EQ(Textures().GetCount(), 0u) << file;
    }
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, std::string("ファイルの読み込みに失敗しました [ ") + Kesta3D::GetErrorString(GFXXERR_INVALIDDATA)));
    EXPECT_TRUE(Contains(log, "<B><FONT color=\"RED\">画像データの展開に失敗</FONT></B> : <B><FONT color=\"RED\">Failed!"));

    // An image that decodes but cannot become a texture of the asked format.
    Write("ok.png", png);
    // The picture itself is sound here, so the failure comes from the later step that creates the
    // texture, and the log has a different message from the one for damaged data.
    EXPECT_EQ(KestaTexture::CreateFromFile("ok.png", FORMAT_DEPTH16, 0), nullptr);
    EXPECT_EQ(Textures().GetCount(), 0u);
    EXPECT_TRUE(Contains(LogText(), "テクスチャの生成に失敗しました [ 4 x 4 ] [ "));
    EXPECT_TRUE(Contains(LogText(), "<B><FONT color=\"RED\">テクスチャの生成に失敗</FONT></B> : "));
}

TEST_F(TextureTest, LoadingIsLoggedOnOneLine)
{
    UseLogFile();
    WritePng("a.png", 100, 60, Solid(6000, 0xFF000000));
    ASSERT_NE(KestaTexture::CreateFromFile("a.png", FORMAT_TEXTURE32, 0), nullptr);
    // The logged size is that of the texture, 128 x 64, and not that of the 100 x 60 image.
    EXPECT_TRUE(Contains(LogText(), "<B><FONT color=\"BLUE\">CTexture::CreateFromFile</FONT></B> : [ a.png ] : "
                                    "SIZE [ 128 x 64 ] FORMAT [ A8R8G8B8 ] MIPMAP [ 1 ] : "
                                    "<B><FONT color=\"GREEN\">Success!</FONT></B><BR>\n"));
}

TEST_F(TextureTest, TheColourKeyAndTheFormatCodeShapeTheTexels)
{
    WritePng("key.png", 2, 1, {0xFFFF00FF, 0xFF123456});
    // The key is compared with its alpha included. The matching texel becomes 0x00000000, with its
    // colour cleared as well as its alpha, and the other texel stays as it was.
    CTexture* keyed = Textures().CreateFromFile("key.png", FORMAT_TEXTURE32, 0xFFFF00FF);
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(Pixels(keyed), (std::vector<uint32_t>{0x00000000, 0xFF123456}));

    imagetest::PngSpec rgb;
    rgb.width = 1;
    rgb.height = 1;
    rgb.colorType = 2;  // no alpha
    rgb.samples = {0x80, 0x40, 0xC0};
    Write("rgb.png", imagetest::WritePng(rgb));
    WritePng("rgba.png", 1, 1, {0xFF8040C0});
    // FORMAT_DIRECT follows the file, so the image without alpha gets the X8 format and reads back
    // with 0xFF on top. In the 16-bit case the high four bits of each channel are kept: FF, 80,
    // 40, C0 become F, 8, 4, C, which is 0xF84C.
    const struct {
        const char* file;
        int32_t code;
        Format format;
        uint32_t pixel;
    } cases[] = {
        {"rgba.png", FORMAT_DIRECT, FMT_A8R8G8B8, 0xFF8040C0},     // the file's own format
        {"rgb.png", FORMAT_DIRECT, FMT_X8R8G8B8, 0xFF8040C0},
        {"rgba.png", FORMAT_TEXTURE16, FMT_A4R4G4B4, 0xF84C},
        {"rgba.png", FORMAT_TEXTURE, FMT_A8R8G8B8, 0xFF8040C0},
    };
    EXPECT_EQ(Textures().CreateFromMemory(nullptr, 0, FORMAT_TEXTURE32, 0), nullptr);
    for (const auto& c : cases) {
        Kesta::MemPtr<uint8_t> data;
        void* buffer = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(KestaFile::Load(c.file, &buffer, &size));
        // The loaded buffer is handed to the owner at once, so it is freed at the end of each pass
        // even when an assertion leaves the test early.
        data.reset(static_cast<uint8_t*>(buffer));
        CTexture* texture = Textures().CreateFromMemory(data.get(), size, c.code, 0);
        ASSERT_NE(texture, nullptr) << c.file << " " << c.code;
        EXPECT_EQ(texture->GetFormat(), c.format) << c.file << " " << c.code;
        EXPECT_EQ(Pixels(texture), Solid(1, c.pixel)) << c.file << " " << c.code;
        // An image from memory has no path, so its name is an empty string and not null.
        EXPECT_STREQ(texture->GetName(), "");
        texture->Release();
    }
}

TEST_F(TextureTest, ImagesFromMemoryAreNeverShared)
{
    const Bytes png = imagetest::PngFromArgb(3, 3, Solid(9, 0xFF00FF00));
    // Two loads of the very same bytes must give two objects, since there is no path to share them
    // by.
    CTexture* a = Textures().CreateFromMemory(png.data(), static_cast<uint32_t>(png.size()), FORMAT_TEXTURE32, 0);
    CTexture* b = Textures().CreateFromMemory(png.data(), static_cast<uint32_t>(png.size()), FORMAT_TEXTURE32, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The side of 3 is rounded up to 4 for the texture, while the image width stays 3.
    EXPECT_EQ(a->GetWidth(), 4u);
    EXPECT_EQ(a->GetImageWidth(), 3u);
    const Bytes noise = filetest::RandomBytes(64, 3);
    EXPECT_EQ(Textures().CreateFromMemory(noise.data(), static_cast<uint32_t>(noise.size()), FORMAT_TEXTURE32, 0),
              nullptr);
    // Two, not three: the undecodable bytes left no texture behind.
    EXPECT_EQ(Textures().GetCount(), 2u);
}

// ---- ZIM archives ---------------------------------------------------------------------

TEST_F(TextureTest, ATwoByTwoZimEntryBecomesA144ByteDdsImageAndATextureOfItsPixels)
{
    const std::vector<uint32_t> argb = {0xFF102030, 0x80405060, 0x00708090, 0xFFFFFFFF};
    // Both entry types are given the same BGRA bytes and must end in the same DDS image and the
    // same texels.
    for (uint32_t type : {1u, 5u}) {
        SCOPED_TRACE(type);
        Bytes archive;
        std::string error;
        // The wanted entry comes second and is stored as "Tile", so the lookup has to pass over
        // another entry and ignore letter case.
        ASSERT_TRUE(KestaZim::BuildZim({{"other", 1, 1, 1, Bytes(4, 9)}, {"Tile", 2, 2, type, KestaZim::BgraFromArgb(argb)}},
                                       &archive, &error))
            << error;
        Write("ui.zim", archive);

        CZimLoader loader;
        // A null result means success here; the data and size are read after it.
        ASSERT_EQ(loader.Load("ui.zim", "tile"), nullptr);
        // A DDS file has a 4-byte mark and a 124-byte header, then the pixels: 128 + 2 * 2 * 4 =
        // 144.
        ASSERT_EQ(loader.GetDDSSize(), 144u);
        const auto* dds = static_cast<const uint8_t*>(loader.GetDDSData());
        EXPECT_EQ(std::memcmp(dds, "DDS ", 4), 0);
        EXPECT_EQ(Bytes(dds + 128, dds + 144), KestaZim::BgraFromArgb(argb));

        CTexture* texture = KestaTexture::CreateFromZIM("ui.zim", "TILE", FORMAT_TEXTURE32);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), 2u);
        EXPECT_EQ(texture->GetImageWidth(), 2u);
        EXPECT_EQ(texture->GetImageInfo().imageFileFormat, IFF_DDS);
        EXPECT_EQ(Pixels(texture), argb);
        // The name is built from the archive and the entry as the caller spelled them, so it shows
        // TILE and not the stored Tile.
        EXPECT_STREQ(texture->GetName(), "ui.zim[TILE]");
        // The same archive image in other cases is the same texture.
        EXPECT_EQ(KestaTexture::CreateFromZIM("UI.ZIM", "tile", FORMAT_TEXTURE16), texture);
        EXPECT_EQ(texture->GetRefCount(), 2u);
        KestaTexture::Release(texture);
        // The entry name is part of what textures are shared by. If the archive path alone
        // counted, this call would return the tile.
        EXPECT_NE(KestaTexture::CreateFromZIM("ui.zim", "other", FORMAT_TEXTURE32), texture);
        // One reference to the tile and the other entry's texture are still held. Without this the
        // next pass would be given the old texture under the same name, although ui.zim has been
        // rewritten with another type.
        KestaTexture::Finalize();
        ASSERT_TRUE(KestaTexture::Initialize());
    }
}

TEST_F(TextureTest, AZimImageThatCannotBeLoadedGivesNull)
{
    UseLogFile();
    Bytes archive;
    std::string error;
    ASSERT_TRUE(KestaZim::BuildZim({{"a", 1, 1, 1, Bytes(4, 9)}}, &archive, &error)) << error;
    Write("ui.zim", archive);
    // Four ways to fail: an entry that is not there, an archive that is not there, and a null for
    // either name. None may leave a texture in the count.
    EXPECT_EQ(KestaTexture::CreateFromZIM("ui.zim", "missing", FORMAT_TEXTURE32), nullptr);
    EXPECT_EQ(KestaTexture::CreateFromZIM("none.zim", "a", FORMAT_TEXTURE32), nullptr);
    EXPECT_EQ(KestaTexture::CreateFromZIM(nullptr, "a", FORMAT_TEXTURE32), nullptr);
    EXPECT_EQ(KestaTexture::CreateFromZIM("ui.zim", nullptr, FORMAT_TEXTURE32), nullptr);
    EXPECT_EQ(Textures().GetCount(), 0u);
    EXPECT_TRUE(Contains(LogText(), "<B><FONT color=\"BLUE\">CTexture::CreateFromZIM</FONT></B>: [ ui.zim / missing ] : "
                                    "<B><FONT color=\"RED\">ファイルの読み込みに失敗しました [ Can't Load ZIM File ]"
                                    "</FONT></B><BR>\n<B><FONT color=\"RED\">Failed!"));
}

// ---- Empty textures and render targets ------------------------------------------------

TEST_F(TextureTest, EmptyTexturesTakeThePowerOfTwoSizeWithinTheDeviceLimit)
{
    // Sizes are rounded up to a power of two and then held to the limit of 4096: 3 becomes 4, 5000
    // would become 8192 and is cut to 4096, and 0 becomes 1.
    const struct {
        uint32_t width, height, textureWidth, textureHeight;
    } cases[] = {
        {0, 0, 1, 1}, {1, 1, 1, 1}, {2, 3, 2, 4}, {100, 60, 128, 64}, {5000, 8, 4096, 8}, {8, 4097, 8, 4096},
    };
    for (const auto& c : cases) {
        CTexture* texture = KestaTexture::Create(c.width, c.height, FORMAT_TEXTURE32);
        ASSERT_NE(texture, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(texture->GetWidth(), c.textureWidth) << c.width << "x" << c.height;
        EXPECT_EQ(texture->GetHeight(), c.textureHeight) << c.width << "x" << c.height;
        // The image size keeps what was asked for, even 0 or a size beyond the limit.
        EXPECT_EQ(texture->GetImageWidth(), c.width);
        EXPECT_EQ(texture->GetImageHeight(), c.height);
        EXPECT_EQ(texture->GetImageInfo().format, FMT_A8R8G8B8);
        EXPECT_EQ(std::string(texture->GetName()),
                  "OFFSCREEN [" + std::to_string(c.width) + "x" + std::to_string(c.height) + "] A8R8G8B8");
        KestaTexture::Release(texture);
    }
    CTexture* texture = KestaTexture::Create(100, 60, FORMAT_TEXTURE32);
    EXPECT_EQ(texture->PixelToTexelU(50.0f), 0.5f);
    EXPECT_EQ(texture->PixelToTexelV(30.0f), 0.5f);
    // A code the device has no format for.
    EXPECT_EQ(KestaTexture::Create(4, 4, FORMAT_DIRECT), nullptr);
    // The one texture left is the 100 x 60 one above; those of the loop were released and the
    // failed call added nothing.
    EXPECT_EQ(Textures().GetCount(), 1u);
}

TEST_F(TextureTest, RenderTargetsAreDrawnIntoAndReadBackThroughTheirCopy)
{
    CTexture* target = KestaTexture::CreateRenderTarget(100, 60, FORMAT_TARGET32);
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->GetName(), "RENDER_TARGET [100x60] A8R8G8B8");
    EXPECT_EQ(target->GetWidth(), 128u);
    EXPECT_EQ(target->GetHeight(), 64u);
    EXPECT_EQ(target->GetImageWidth(), 100u);
    EXPECT_EQ(target->GetKind(), CTexture::KIND_RENDER_TARGET);
    EXPECT_EQ(target->GetPool(), POOL_DEFAULT);
    // A render target has two textures behind it: the drawn one in the default pool, and a base
    // one in system memory through which its pixels are read.
    GfxRef<GfxTexture> drawn(target->GetTexture());
    GfxRef<GfxTexture> base(target->GetBaseTexture());
    SurfaceDesc desc{};
    ASSERT_TRUE(drawn && base);
    drawn->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.usage, USAGE_RENDERTARGET);
    EXPECT_EQ(desc.pool, POOL_DEFAULT);
    base->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.pool, POOL_SYSTEMMEM);
    EXPECT_FALSE(target->SetDepthStencil());

    // Clear works on the current render target, so the texture has to be set first.
    ASSERT_TRUE(Kesta3D::SetRenderTargetTexture(target));
    ASSERT_TRUE(Kesta3D::Clear(CLEAR_TARGET, 0xFF204060, 1.0f, 0, nullptr));
    // The clear covers all 128 x 64 texels, not just the 100 x 60 of the image.
    EXPECT_EQ(Pixels(target), Solid(128 * 64, 0xFF204060));

    // A copy holds the target's pixels, and keeps them when the target changes.
    CTexture* copy = Textures().CreateCopy(target);
    ASSERT_NE(copy, nullptr);
    // The copy is named after the texture size, 128 x 64, but it still takes over the image size
    // of 100 x 60.
    EXPECT_STREQ(copy->GetName(), "RENDER_TARGET [128x64] A8R8G8B8");
    EXPECT_EQ(copy->GetImageWidth(), 100u);
    EXPECT_EQ(copy->GetKind(), CTexture::KIND_RENDER_TARGET);
    // The first target is still the current one, so this clear changes it and not the copy.
    ASSERT_TRUE(Kesta3D::Clear(CLEAR_TARGET, 0xFF000000, 1.0f, 0, nullptr));
    EXPECT_EQ(Pixels(copy), Solid(128 * 64, 0xFF204060));
    ASSERT_TRUE(Kesta3D::SetRenderTargetTexture(nullptr));

    // Only render targets can be copied.
    UseLogFile();
    CTexture* image = KestaTexture::Create(4, 4, FORMAT_TEXTURE32);
    EXPECT_EQ(Textures().CreateCopy(image), nullptr);
    EXPECT_EQ(Textures().CreateCopy(nullptr), nullptr);
    EXPECT_TRUE(Contains(LogText(), "テクスチャのコピーに失敗しました [ "));
    // The target, its copy and the plain image make three; the two refused copies added none.
    EXPECT_EQ(Textures().GetCount(), 3u);
}

TEST_F(TextureTest, TexturesOfExactValuesKeepTheirSizeAndPool)
{
    const struct {
        uint32_t usage;
        Pool pool;
        CTexture::Kind kind;
    } cases[] = {
        {0, POOL_MANAGED, CTexture::KIND_IMAGE},
        {0, POOL_DEFAULT, CTexture::KIND_IMAGE},
        {0, POOL_SYSTEMMEM, CTexture::KIND_IMAGE},
        {USAGE_RENDERTARGET, POOL_DEFAULT, CTexture::KIND_RENDER_TARGET},
    };
    for (const auto& c : cases) {
        // Unlike Create, CreateEx does not round: 100 x 60 stays 100 x 60, and the texture and
        // image sizes agree.
        CTexture* texture = Textures().CreateEx(100, 60, 1, c.usage, FMT_A8R8G8B8, c.pool);
        ASSERT_NE(texture, nullptr) << c.pool;
        EXPECT_EQ(texture->GetWidth(), 100u);
        EXPECT_EQ(texture->GetImageWidth(), 100u);
        EXPECT_EQ(texture->GetKind(), c.kind);
        EXPECT_EQ(texture->GetPool(), c.pool);
        EXPECT_STREQ(texture->GetName(), "OFFSCREEN_EX [100x60] A8R8G8B8");
        GfxRef<GfxTexture> base(texture->GetBaseTexture());
        EXPECT_EQ(base.Get() != nullptr, c.pool == POOL_MANAGED) << c.pool;  // no system-memory copy is made
        texture->Release();
    }
    // A render target cannot live in the managed pool, so this pair of values gives null.
    EXPECT_EQ(Textures().CreateEx(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_MANAGED), nullptr);
}

// ---- Locks ------------------------------------------------------------------------

TEST_F(TextureTest, ASecondLockFailsAndWritesNothing)
{
    UseLogFile();
    CTexture* texture = KestaTexture::Create(4, 4, FORMAT_TEXTURE32);
    void* bits = nullptr;
    int32_t pitch = 0;
    uint32_t width = 0, height = 0;
    Format format = FMT_UNKNOWN;
    ASSERT_TRUE(texture->Lock(nullptr, &bits, &pitch, &width, &height, &format));
    EXPECT_NE(bits, nullptr);
    // Four texels of four bytes make a row of 16 bytes.
    EXPECT_EQ(pitch, 16);
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 4u);
    EXPECT_EQ(format, FMT_A8R8G8B8);
    EXPECT_TRUE(texture->IsLocked());

    // The outputs start with values that a successful lock of this texture would not give, so any
    // write by the failed call shows.
    int marker = 0;
    void* bits2 = &marker;
    int32_t pitch2 = -7;
    uint32_t width2 = 77, height2 = 78;
    Format format2 = FMT_D16;
    EXPECT_FALSE(texture->Lock(nullptr, &bits2, &pitch2, &width2, &height2, &format2));
    EXPECT_EQ(bits2, &marker);
    EXPECT_EQ(pitch2, -7);
    EXPECT_EQ(width2, 77u);
    EXPECT_EQ(height2, 78u);
    EXPECT_EQ(format2, FMT_D16);
    EXPECT_TRUE(Contains(LogText(), "テクスチャは既にロックされています"));
    // Filling while locked would write through a lock that is not its own.
    EXPECT_FALSE(texture->ColorFill(0xFFFFFFFF));

    texture->Unlock();
    EXPECT_FALSE(texture->IsLocked());
    const Rect rect{1, 1, 3, 4};
    // The rectangle runs from (1, 1) up to but not including (3, 4), so it is 2 wide and 3 high.
    // Its first texel lies one row of 16 bytes and one texel of 4 bytes after the start, and the
    // pitch remains that of the whole texture.
    ASSERT_TRUE(texture->Lock(&rect, &bits2, &pitch2, &width2, &height2, nullptr));
    EXPECT_EQ(static_cast<uint8_t*>(bits2), static_cast<uint8_t*>(bits) + 16 + 4);
    EXPECT_EQ(width2, 2u);
    EXPECT_EQ(height2, 3u);
    texture->Unlock();
    texture->Unlock();  // a second unlock does nothing
    // Each output may be null when the caller does not need it.
    EXPECT_TRUE(texture->Lock(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    texture->Unlock();
}

TEST_F(TextureTest, ADefaultPoolTextureWithoutACopyDoesNotLock)
{
    UseLogFile();
    CTexture* texture = Textures().CreateEx(4, 4, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT);
    ASSERT_NE(texture, nullptr);
    int marker = 0;
    void* bits = &marker;
    int32_t pitch = -1;
    // With no system-memory copy there is nothing to lock. The failed call must leave the outputs
    // alone and must not mark the texture as locked.
    EXPECT_FALSE(texture->Lock(nullptr, &bits, &pitch, nullptr, nullptr, nullptr));
    EXPECT_EQ(bits, &marker);
    EXPECT_EQ(pitch, -1);
    EXPECT_FALSE(texture->IsLocked());
    // Filling and saving need the texels as well, so both fail along with the lock.
    EXPECT_FALSE(texture->ColorFill(0xFF000000));
    EXPECT_FALSE(texture->SaveToFile("x.png", IFF_PNG));
    EXPECT_TRUE(Contains(LogText(), "テクスチャのロックに失敗しました [ "));
}

// ---- Fills ------------------------------------------------------------------------

TEST_F(TextureTest, ColorFillPacksTheColourForEachFormat)
{
    // Each channel keeps its high bits. For R5G6B5, FF, 80 and 40 give 31, 32 and 8, packed as
    // 0xF800 + 0x0400 + 8 = 0xFC08. The one-bit alpha is the top bit of the eight, so 0x80 sets it
    // and 0x7F does not: 0xFE08 against 0x7E08. The X formats are filled with the alpha bits too.
    const struct {
        Format format;
        uint32_t color;
        uint32_t pixel;
    } cases[] = {
        {FMT_A8R8G8B8, 0x80FF8040, 0x80FF8040}, {FMT_X8R8G8B8, 0x80FF8040, 0x80FF8040},
        {FMT_R5G6B5, 0x80FF8040, 0xFC08},       {FMT_X1R5G5B5, 0x80FF8040, 0xFE08},
        {FMT_A1R5G5B5, 0x80FF8040, 0xFE08},     {FMT_A1R5G5B5, 0x7FFF8040, 0x7E08},
        {FMT_A4R4G4B4, 0x80FF8040, 0x8F84},     {FMT_X4R4G4B4, 0x80FF8040, 0x8F84},
        {FMT_A4R4G4B4, 0x7FFF8040, 0x7F84},
    };
    for (const auto& c : cases) {
        // Three pixels a row: the 16-bit rows end in padding.
        CTexture* texture = Textures().CreateEx(3, 2, 1, 0, c.format, POOL_MANAGED);
        ASSERT_NE(texture, nullptr) << c.format;
        KestaTexture::ColorFill(texture, c.color);
        // Six pixels are expected for 3 x 2, so the row padding is left out of the comparison.
        EXPECT_EQ(Pixels(texture), Solid(6, c.pixel)) << Kesta3D::GetFormatName(c.format) << " " << std::hex << c.color;
        texture->Release();
    }
}

TEST_F(TextureTest, ColorFillOfARenderTargetReachesTheDrawnTexture)
{
    CTexture* target = KestaTexture::CreateRenderTarget(16, 8, FORMAT_TARGET32);
    ASSERT_NE(target, nullptr);
    // The fill has to be carried on to the drawn texture. If it stayed in the system-memory copy,
    // the next read-back would replace it with the old pixels.
    ASSERT_TRUE(target->ColorFill(0xFF336699));
    // The next lock reads the drawn texture back first.
    EXPECT_EQ(Pixels(target), Solid(16 * 8, 0xFF336699));
}

TEST_F(TextureTest, ColorFillWritesNothingIntoAFormatItCannotPack)
{
    // The block takes the first 8 bytes and the other 56 are the guard. All start as 0xAB, so a
    // fill with 0xFF leaves a mark wherever it writes.
    Bytes memory(64, 0xAB);
    // The hook swaps in the block texture for DXT1 alone; other formats still go to the inner
    // device.
    Device().createTexture = [&](uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, GfxTexture** texture) {
        if (format != FMT_DXT1)
            return Inner().CreateTexture(width, height, levels, usage, format, pool, texture);
        *texture = new BlockTexture(&memory);
        return RESULT_OK;
    };
    CTexture* texture = Textures().CreateEx(4, 4, 1, 0, FMT_DXT1, POOL_MANAGED);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->ColorFill(0xFFFFFFFF));
    EXPECT_EQ(memory, Bytes(64, 0xAB));
    // The refused fill must not leave its lock behind.
    EXPECT_FALSE(texture->IsLocked());
    texture->Release();
    // The hook refers to the local memory, so it has to be removed before the test ends.
    Device().createTexture = nullptr;
}

// ---- Copies and saving -----------------------------------------------------------------

TEST_F(TextureTest, CopyRectScalesImagePixelsToEachTexture)
{
    CTexture* source = KestaTexture::CreateRenderTarget(100, 60, FORMAT_TARGET32);
    CTexture* dest = KestaTexture::CreateRenderTarget(100, 60, FORMAT_TARGET32);
    ASSERT_TRUE(source && dest);
    // The source has a single colour, so stretching and filtering cannot change the values and the
    // checks see just the area that was reached.
    ASSERT_TRUE(source->ColorFill(0xFFFF0000));
    const Rect destRect{0, 0, 50, 30};
    const Rect sourceRect{0, 0, 100, 60};
    // In image pixels the destination is scaled by the texture over the image: 50 * 128 / 100 = 64
    // and 30 * 64 / 60 = 32. Otherwise the rectangle is taken as texels and stays 50 x 30.
    const struct {
        bool inImagePixels;
        int32_t right, bottom;  // of the copied area in texture pixels
    } cases[] = {{true, 64, 32}, {false, 50, 30}};
    for (const auto& c : cases) {
        // Each pass starts from blue again, or the larger area copied by the first pass would
        // still be red in the second.
        ASSERT_TRUE(dest->ColorFill(0xFF0000FF));
        ASSERT_TRUE(dest->CopyRect(&destRect, source, &sourceRect, c.inImagePixels));
        const std::vector<uint32_t> pixels = Pixels(dest);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 128; ++x) {
                const uint32_t want = x < c.right && y < c.bottom ? 0xFFFF0000 : 0xFF0000FF;
                ASSERT_EQ(pixels[static_cast<size_t>(y * 128 + x)], want) << x << "," << y << " " << c.inImagePixels;
            }
    }
    // Images in the managed pool cannot be copied by the device; a texture
    // without an image size has nothing to measure image pixels against.
    CTexture* image = KestaTexture::Create(4, 4, FORMAT_TEXTURE32);
    // The texture itself is 1 x 1, but its image size stays 0 x 0, which would be the divisor when
    // image pixels are scaled.
    CTexture* sizeless = KestaTexture::CreateRenderTarget(0, 0, FORMAT_TARGET32);
    ASSERT_NE(sizeless, nullptr);
    EXPECT_FALSE(image->CopyRect(nullptr, source, nullptr, false));
    EXPECT_FALSE(sizeless->CopyRect(&destRect, source, &sourceRect, true));
    EXPECT_FALSE(dest->CopyRect(&destRect, sizeless, &sourceRect, true));
    EXPECT_FALSE(dest->CopyRect(nullptr, nullptr, nullptr, false));
    // A null rectangle stands for the whole texture, on either side.
    EXPECT_TRUE(dest->CopyRect(nullptr, source, nullptr, false));
}

TEST_F(TextureTest, TexturesAreSavedAsImageFiles)
{
    CTexture* target = KestaTexture::CreateRenderTarget(8, 4, FORMAT_TARGET32);
    ASSERT_TRUE(Kesta3D::SetRenderTargetTexture(target));
    ASSERT_TRUE(Kesta3D::Clear(CLEAR_TARGET, 0xFF336699, 1.0f, 0, nullptr));
    ASSERT_TRUE(Kesta3D::SetRenderTargetTexture(nullptr));
    WritePng("in.png", 2, 2, Solid(4, 0xFF010203));
    CTexture* image = KestaTexture::CreateFromFile("in.png", FORMAT_TEXTURE32, 0);
    ASSERT_TRUE(target->SaveToFile("target.png", IFF_PNG));
    ASSERT_TRUE(image->SaveToFile("image.png", IFF_PNG));
    // BMP output is refused, as is a null file name.
    EXPECT_FALSE(image->SaveToFile("image.bmp", IFF_BMP));
    EXPECT_FALSE(image->SaveToFile(nullptr, IFF_PNG));

    const struct {
        const char* file;
        uint32_t width, height, pixel;
    } saved[] = {{"target.png", 8, 4, 0xFF336699}, {"image.png", 2, 2, 0xFF010203}};
    for (const auto& s : saved) {
        const Bytes data = filetest::ReadFile(ProgramFolder() + "/" + s.file);
        DecodedImage decoded;
        // The files are decoded again and compared by pixels, so the test does not depend on how
        // the PNG was compressed. Both sizes are powers of two, so texture and image sizes agree.
        ASSERT_EQ(DecodeImageFromFileInMemory(data.data(), data.size(), &decoded), RESULT_OK) << s.file;
        EXPECT_EQ(decoded.info.width, s.width);
        EXPECT_EQ(decoded.info.height, s.height);
        EXPECT_EQ(decoded.argb, Solid(s.width * s.height, s.pixel)) << s.file;
    }
}

// ---- The handle calls ---------------------------------------------------------------

TEST_F(TextureTest, HandleCallsAcceptNull)
{
    KestaTexture::ColorFill(nullptr, 0xFFFFFFFF);
    KestaTexture::AddRef(nullptr);
    KestaTexture::Release(nullptr);
    KestaSurface::Release(nullptr);
    EXPECT_EQ(KestaTexture::PixelToTexelU(nullptr, 5.0f), 0.0f);
    EXPECT_EQ(KestaTexture::PixelToTexelV(nullptr, 5.0f), 0.0f);

    // Without managers nothing is made and nothing breaks.
    KestaTexture::Finalize();
    KestaSurface::Finalize();
    // With the manager gone, the create calls below must return null before they touch a file or
    // the device.
    EXPECT_EQ(KestaTexture::GetManager(), nullptr);
    EXPECT_EQ(KestaTexture::Create(4, 4, FORMAT_TEXTURE32), nullptr);
    EXPECT_EQ(KestaTexture::CreateRenderTarget(4, 4, FORMAT_TARGET32), nullptr);
    EXPECT_EQ(KestaTexture::CreateFromFile("a.png", FORMAT_TEXTURE32, 0), nullptr);
    EXPECT_EQ(KestaTexture::CreateFromZIM("a.zim", "a", FORMAT_TEXTURE32), nullptr);
    EXPECT_EQ(KestaSurface::CreateDepthStencil(4, 4, FORMAT_DEPTH16), nullptr);
    // There is no manager to keep the offset, so the value is dropped and the getter answers 0.
    KestaTexture::SetTexelOffset(1.0f);
    EXPECT_EQ(KestaTexture::GetTexelOffset(), 0.0f);
    // These calls have no result to check; they just have to return.
    KestaTexture::OnLost();
    KestaTexture::OnReset();
    KestaSurface::OnLost();
    KestaSurface::OnReset();
}

TEST_F(TextureTest, AddRefAndReleasePairUp)
{
    WritePng("a.png", 1, 1, {0xFF000000});
    CTexture* texture = KestaTexture::CreateFromFile("a.png", FORMAT_TEXTURE32, 0);
    KestaTexture::AddRef(texture);
    EXPECT_EQ(texture->GetRefCount(), 2u);
    KestaTexture::Release(texture);
    // The first release gives back the added reference, so the texture lives on until the second.
    EXPECT_EQ(Textures().GetCount(), 1u);
    KestaTexture::Release(texture);
    EXPECT_EQ(Textures().GetCount(), 0u);
}

TEST_F(TextureTest, FinalizeDestroysTheTexturesStillHeld)
{
    const uint32_t before = Inner().GetAvailableTextureMem();
    CTexture* texture = KestaTexture::Create(1024, 1024, FORMAT_TEXTURE32);
    ASSERT_NE(texture, nullptr);
    // 1024 * 1024 texels of 4 bytes are 4 MiB, which is 4 << 20.
    EXPECT_EQ(Inner().GetAvailableTextureMem(), before - (4u << 20));
    // This destroys the texture although a reference is still held. The pointer is dead from here
    // on and must not be released.
    KestaTexture::Finalize();
    EXPECT_EQ(Inner().GetAvailableTextureMem(), before);
    ASSERT_TRUE(KestaTexture::Initialize());
}

TEST_F(TextureTest, SwitchingTheFilterResetsTheTexelOffset)
{
    KestaTexture::SetTexelOffset(0.25f);
    EXPECT_EQ(KestaTexture::GetTexelOffset(), 0.25f);
    // The handle call and the manager share one value, so an offset set through one is read
    // through the other.
    EXPECT_EQ(Textures().GetTexelOffset(), 0.25f);
    // The offset was set to a value other than zero first, so the reset can be told from an offset
    // that was never set.
    Kesta3D::SetFilterEnable(false);
    EXPECT_EQ(KestaTexture::GetTexelOffset(), 0.0f);
}
