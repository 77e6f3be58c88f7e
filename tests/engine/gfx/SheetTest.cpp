// Image sheets cut into 256-pixel tiles and the quad drawer that shows them:
// the tiles of an image, placing, scaling and turning, sharing by file, bad
// images, the drawer's limits and the device loss.
#include "engine/core/KestaMemory.h"
#include "engine/gfx/CSheet.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaSheet.h"
#include "engine/gfx/KestaSimple.h"
#include "engine/gfx/KestaZimWriter.h"

#include "tests/engine/gfx/Draw2DTestSupport.h"
#include "tests/engine/file/FileTestUtil.h"
#include "tests/platform/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace plat;
using namespace enginetest;

namespace {

// Checks sheets from the image to the screen: an image is written, the manager builds a sheet from
// it, the sheet is drawn into a frame and single pixels are compared. A draw call works out the
// corners of each tile and passes the tile to the quad drawer, which converts them and issues one
// triangle fan. The fixture starts the sheet manager and the quad drawer on top of the base setup
// and ends them in reverse order. Sheets are reference counted, so every successful creation in a
// test is paired with a Release.
class SheetTest : public Draw2DTest {
protected:
    void SetUp() override
    {
        Draw2DTest::SetUp();
        ASSERT_TRUE(KestaSheet::Initialize());
        ASSERT_TRUE(KestaSimple::Initialize());
        // With filtering on, neighbouring texels could blend and the exact colour comparisons
        // would not hold.
        Kesta3D::SetFilterEnable(false);
    }
    void TearDown() override
    {
        KestaSimple::Finalize();
        KestaSheet::Finalize();
        Draw2DTest::TearDown();
    }
    // Valid only between Initialize and Finalize, since the manager pointer is dereferenced
    // unchecked.
    CSheetMgr& Sheets() { return *KestaSheet::GetManager(); }
};

// Every pixel tells its column: blue = x % 256, green = x / 256, red = y.
uint32_t Coded(uint32_t x, uint32_t y) { return 0xFF000000u | (y & 0xFF) << 16 | (x / 256) << 8 | (x % 256); }

// Pixels are listed row by row from the top. Column 299 of row 0, for example, has green 1 and
// blue 43, so a tile shown in the wrong place or one texel off is noticed.
std::vector<uint32_t> CodedImage(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> argb;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            argb.push_back(Coded(x, y));
    return argb;
}

TEST_F(SheetTest, AWideImageIsCutIntoTilesThatShowItPixelForPixel)
{
    WritePng("wide.png", 300, 100, CodedImage(300, 100));
    CSheet* sheet = Sheets().CreateFromFile("wide.png", FORMAT_TEXTURE32, 0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetWidth(), 300);
    EXPECT_EQ(sheet->GetHeight(), 100);
    ASSERT_EQ(sheet->GetColumnCount(), 2);
    ASSERT_EQ(sheet->GetRowCount(), 1);
    // 300 columns split into a full tile of 256 and a rest of 44. The x of a tile is its place in
    // the image.
    const CSheet::Tile& first = sheet->GetTile(0, 0);
    const CSheet::Tile& second = sheet->GetTile(0, 1);
    EXPECT_EQ((std::vector<int32_t>{first.x, first.y, first.width, first.height}),
              (std::vector<int32_t>{0, 0, 256, 100}));
    EXPECT_EQ((std::vector<int32_t>{second.x, second.y, second.width, second.height}),
              (std::vector<int32_t>{256, 0, 44, 100}));
    ASSERT_NE(second.texture, nullptr);
    // The texture keeps the full 256 columns although the image fills only 44, so texture
    // coordinates must be divided by 256 and end at 44 / 256, not at 1.
    EXPECT_EQ(second.texture->GetWidth(), 256u);
    EXPECT_FLOAT_EQ(second.texture->PixelToTexelU(44.0f), 44.0f / 256);

    Device().ClearCounts();
    const std::vector<uint32_t> frame = Frame([&] { sheet->DrawAt(10, 20, 0xFFFFFFFF); });
    ASSERT_EQ(Device().draws.size(), 2u);
    // Each tile is one fan of four corners, hence two triangles.
    EXPECT_EQ(Device().draws[0], std::make_pair(PT_TRIANGLEFAN, 2u));
    // The columns are the outer edges and the two sides of the seam between the tiles, where a gap
    // or an overlap would show.
    for (int x : {0, 255, 256, 299})
        for (int y : {0, 99})
            EXPECT_EQ(At(frame, 10 + x, 20 + y), Coded(x, y)) << x << ", " << y;
    // x 310 is the first column right of the image (10 + 300), and y 120 below is the first row
    // under it (20 + 100).
    EXPECT_EQ(At(frame, 310, 20), 0xFF000000u);
    EXPECT_EQ(At(frame, 10, 120), 0xFF000000u);
    // The quad drawer leaves the Z test off and culling off.
    EXPECT_EQ(RenderState(RS_ZENABLE), uint32_t{ZB_FALSE});
    EXPECT_EQ(RenderState(RS_CULLMODE), uint32_t{CULL_NONE});
    sheet->Release();
}

TEST_F(SheetTest, ScalingAndTurningMoveEveryCornerAboutTheirCentre)
{
    WritePng("square.png", 256, 256, std::vector<uint32_t>(256 * 256, 0xFF00FF00));
    CSheet* sheet = Sheets().CreateFromFile("square.png", FORMAT_TEXTURE32, 0);
    ASSERT_NE(sheet, nullptr);
    // Scale 2 about the centre (228, 228): (-28, -28) to (484, 484).
    sheet->SetPosition(100, 100, 0xFFFFFFFF);
    std::vector<uint32_t> frame = Frame([&] { sheet->DrawScale(100, 100, 2.0f, 0xFFFFFFFF, 0, 0); });
    // The reference stays good for the whole test: each draw call rewrites the corners in place,
    // in the order top left, top right, bottom right, bottom left.
    const CSheet::Tile& tile = sheet->GetTile(0, 0);
    EXPECT_FLOAT_EQ(tile.corners[0].x, -28.0f);
    EXPECT_FLOAT_EQ(tile.corners[0].y, -28.0f);
    EXPECT_FLOAT_EQ(tile.corners[2].x, 484.0f);
    EXPECT_FLOAT_EQ(tile.corners[2].y, 484.0f);
    EXPECT_EQ(At(frame, 0, 0), 0xFF00FF00u);
    // The image now reaches past the 640 x 480 frame's bottom, so row 479 is the last that can be
    // read; 483 is its last column and 484 is already outside.
    EXPECT_EQ(At(frame, 483, 479), 0xFF00FF00u);
    EXPECT_EQ(At(frame, 484, 100), 0xFF000000u);

    // A quarter turn about the top-left corner (100, 100) swings the image to
    // the left of it, with the colour of the request.
    frame = Frame([&] { sheet->DrawRotate(100, 100, 16384, 0xFF808080, 0, 0); });
    EXPECT_NEAR(tile.corners[1].x, 100.0f, 1e-3f);
    EXPECT_NEAR(tile.corners[1].y, 356.0f, 1e-3f);
    // The request colour multiplies the texel: green 0xFF times 0x80 leaves 0x80.
    EXPECT_EQ(At(frame, 50, 150), 0xFF008000u);
    EXPECT_EQ(At(frame, 150, 150), 0xFF000000u);
    // Turning and scaling together, about a pivot.
    sheet->DrawRotateScale(100, 100, 32768, 0.5f, 0xFFFFFFFF, 128, 128);
    // The pivot (128, 128) is measured from the position, so the centre is (228, 228). The
    // top-left corner starts 128 to the left, is halved to 64 and is turned to the other side: 228
    // + 64 = 292.
    EXPECT_NEAR(tile.corners[0].x, 292.0f, 1e-3f);
    EXPECT_NEAR(tile.corners[2].x, 164.0f, 1e-3f);
    sheet->Release();
}

TEST_F(SheetTest, SheetsAreSharedByFileAndArchiveImageAndBadImagesMakeNone)
{
    WritePng("pic.png", 20, 10, std::vector<uint32_t>(200, 0xFFFFFFFF));
    CSheet* a = Sheets().CreateFromFile("pic.png", FORMAT_TEXTURE32, 0);
    CSheet* b = Sheets().CreateFromFile("PIC.PNG", FORMAT_TEXTURE32, 0);
    ASSERT_NE(a, nullptr);
    // File names are compared without regard to case. The second call returns the same object with
    // one more reference, so both pointers need their own Release.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2u);
    EXPECT_EQ(Sheets().CreateFromFile("missing.png", FORMAT_TEXTURE32, 0), nullptr);
    // The failed load leaves no entry behind.
    EXPECT_EQ(Sheets().GetCount(), 1u);

    Bytes zim;
    std::string error;
    ASSERT_TRUE(KestaZim::BuildZim({{"tile", 3, 2, 5, KestaZim::BgraFromArgb(std::vector<uint32_t>(6, 0xFF112233))}},
                                   &zim, &error))
        << error;
    Write("ui.zim", zim);
    CSheet* c = Sheets().CreateFromZIM("ui.zim", "tile", FORMAT_TEXTURE32);
    CSheet* d = Sheets().CreateFromZIM("UI.ZIM", "TILE", FORMAT_TEXTURE32);
    ASSERT_NE(c, nullptr);
    // Archive name and image name are both matched without regard to case.
    EXPECT_EQ(c, d);
    EXPECT_EQ(c->GetWidth(), 3);
    EXPECT_EQ(Sheets().CreateFromZIM("ui.zim", "none", FORMAT_TEXTURE32), nullptr);

    // Memory the sheet takes over is freed on every path (the leak checker
    // of the sanitizer build watches this).
    const Bytes png = imagetest::PngFromArgb(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    // CreateFromMemory takes over the block, also when it fails. It must therefore come from
    // Kesta::MemAlloc, and the caller must not free it.
    auto copy = [](const Bytes& bytes) {
        void* data = Kesta::MemAlloc(bytes.size());
        std::memcpy(data, bytes.data(), bytes.size());
        return data;
    };
    CSheet* e = Sheets().CreateFromMemory(copy(png), static_cast<uint32_t>(png.size()), FORMAT_TEXTURE32, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetName()[0], '\0');
    // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes still announce a size
    // but carry no complete pixel data.
    Bytes cut(png.begin(), png.begin() + 40);  // the header survives, the pixels do not
    EXPECT_EQ(Sheets().CreateFromMemory(copy(cut), static_cast<uint32_t>(cut.size()), FORMAT_TEXTURE32, 0), nullptr);
    const Bytes junk(64, 0xEE);
    EXPECT_EQ(Sheets().CreateFromMemory(copy(junk), 64, FORMAT_TEXTURE32, 0), nullptr);
    // a and b are one sheet, as are c and d; listing both gives back both references, and only
    // then can the count fall to 0.
    for (CSheet* s : {a, b, c, d, e})
        s->Release();
    EXPECT_EQ(Sheets().GetCount(), 0u);
}

TEST_F(SheetTest, ATileWhoseTextureCouldNotBeMadeIsSkipped)
{
    WritePng("wide.png", 300, 10, CodedImage(300, 10));
    int made = 0;
    // The hook refuses the second texture and passes the other calls to the inner device. This
    // relies on each tile creating one texture, in column order. It captures locals by reference,
    // so it is removed as soon as the sheet exists.
    Device().createTexture = [&](uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, GfxTexture** texture) {
        if (++made == 2)
            return GFXERR_OUTOFVIDEOMEMORY;
        return Inner().CreateTexture(width, height, levels, usage, format, pool, texture);
    };
    CSheet* sheet = Sheets().CreateFromFile("wide.png", FORMAT_TEXTURE32, 0);
    Device().createTexture = nullptr;
    // One missing tile does not make the creation fail; drawing must test each tile's texture, and
    // the columns from 256 on stay black.
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->GetTile(0, 0).texture, nullptr);
    EXPECT_EQ(sheet->GetTile(0, 1).texture, nullptr);
    Device().ClearCounts();
    const std::vector<uint32_t> frame = Frame([&] { sheet->DrawAt(0, 0, 0xFFFFFFFF); });
    EXPECT_EQ(Device().draws.size(), 1u);
    EXPECT_EQ(At(frame, 10, 5), Coded(10, 5));
    EXPECT_EQ(At(frame, 280, 5), 0xFF000000u);
    sheet->Release();
}

TEST_F(SheetTest, TheQuadDrawerTakesAtMost256VerticesAndNeedsThree)
{
    std::vector<Vertex2D> fan(300);
    for (size_t i = 0; i < fan.size(); ++i) {
        fan[i] = V(100 + 50 * std::cos(i * 0.02f), 100 + 50 * std::sin(i * 0.02f), 0);
        fan[i].uv[0][0] = 8.0f;
    }
    Device().ClearCounts();
    Frame([&] {
        KestaSimple::Draw(fan.data(), 300, nullptr, 0);
        KestaSimple::Draw(fan.data(), 2, nullptr, 0);
        KestaSimple::Draw(nullptr, 10, nullptr, 0);
    });
    // Only the first of the three calls draws. Its 300 vertices are cut to 256, and a fan of n
    // vertices has n - 2 triangles: 254.
    ASSERT_EQ(Device().draws.size(), 1u);
    EXPECT_EQ(Device().draws[0], std::make_pair(PT_TRIANGLEFAN, 254u));
    // Positions are converted in the caller's array, the vertices beyond the
    // limit are left alone.
    EXPECT_FLOAT_EQ(fan[255].x, 100 + 50 * std::cos(255 * 0.02f) - 0.5f);
    EXPECT_FLOAT_EQ(fan[256].x, 100 + 50 * std::cos(256 * 0.02f));
    // Coordinates of a stage whose texture is null become 0; those of stages
    // beyond the count are left as they were.
    CTexture* image = MakeTexture(16, 16, 0xFFFFFFFF);
    std::vector<Vertex2D> quad = {V(0, 0), V(10, 0), V(10, 10), V(0, 10)};
    for (Vertex2D& v : quad)
        v.uv[0][0] = v.uv[1][0] = v.uv[2][0] = 8.0f;
    // Stage 0 has a 16-pixel texture, so pixel 8 becomes 0.5. The results are written back to the
    // caller's array, which must be filled anew before it is drawn again, or everything would be
    // converted twice.
    CTexture* const textures[2] = {image, nullptr};
    Frame([&] { KestaSimple::Draw(quad.data(), 4, textures, 2); });
    EXPECT_EQ(quad[0].uv[0][0], 0.5f);
    EXPECT_EQ(quad[0].uv[1][0], 0.0f);
    EXPECT_EQ(quad[0].uv[2][0], 8.0f);
    image->Release();
}

TEST_F(SheetTest, TheQuadDrawersBufferIsMadeAgainAfterADeviceReset)
{
    WritePng("pic.png", 20, 10, std::vector<uint32_t>(200, 0xFFFF00FF));
    CSheet* sheet = Sheets().CreateFromFile("pic.png", FORMAT_TEXTURE32, 0);
    ASSERT_TRUE(KestaSimple::IsReady());
    Device().ForceLoss(0);
    Kesta3D::Refresh();
    ASSERT_EQ(Device().Count("Reset"), 1);
    EXPECT_TRUE(KestaSimple::IsReady());
    // Set again so that the pixel check does not depend on whether the setting survives the reset.
    Kesta3D::SetFilterEnable(false);
    const std::vector<uint32_t> frame = Frame([&] { sheet->DrawAt(0, 0, 0xFFFFFFFF); });
    EXPECT_EQ(At(frame, 5, 5), 0xFFFF00FFu);
    sheet->Release();
    // TearDown calls Finalize once more, so it has to accept being called when nothing is left to
    // free.
    KestaSimple::Finalize();
    EXPECT_FALSE(KestaSimple::IsReady());
}

// The seeds of fuzz_sheet (tests/fuzz/seeds/fuzz_sheet): small images that
// cut into two tiles across or down, as PNG and TGA. MV_UPDATE_SEEDS=1
// writes them; every committed seed must make a sheet.
TEST_F(SheetTest, EverySeedMakesASheet)
{
    imagetest::TgaSpec tga;
    tga.imageType = 10;
    tga.pixelBits = 24;
    tga.descriptor = 0x20;
    // One column more than a tile holds, so the second tile is a single pixel wide.
    tga.width = 257;
    tga.height = 2;
    // Three bytes for each of the 514 pixels match the 24 bits declared above; the casts wrap,
    // which merely repeats the pattern.
    for (int i = 0; i < 257 * 2; ++i)
        tga.pixels.insert(tga.pixels.end(), {uint8_t(i), uint8_t(i / 3), 0x40});
    const struct {
        const char* name;
        Bytes image;
        int columns, rows;
    } seeds[] = {
        {"wide.png", imagetest::PngFromArgb(300, 3, CodedImage(300, 3)), 2, 1},
        {"tall.png", imagetest::PngFromArgb(3, 260, CodedImage(3, 260)), 1, 2},
        {"wide.tga", imagetest::WriteTga(tga), 2, 1},
    };
    const std::string dir = std::string(MV_SEED_DIR) + "/fuzz_sheet";
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    for (const auto& seed : seeds) {
        if (update && std::string(update) == "1")
            filetest::WriteFile(dir + "/" + seed.name, seed.image);
        // The image is read back from disk even when it was just written, so the test judges the
        // seed file itself and not the array above.
        const Bytes bytes = filetest::ReadFile(dir + "/" + seed.name);
        void* data = Kesta::MemAlloc(bytes.size());
        std::memcpy(data, bytes.data(), bytes.size());
        CSheet* sheet = Sheets().CreateFromMemory(data, static_cast<uint32_t>(bytes.size()), FORMAT_TEXTURE32, 0);
        ASSERT_NE(sheet, nullptr) << seed.name;
        EXPECT_EQ(sheet->GetColumnCount(), seed.columns) << seed.name;
        EXPECT_EQ(sheet->GetRowCount(), seed.rows) << seed.name;
        sheet->Release();
    }
}

}  // namespace
