// The ZIM tool, run as a program: PNG, TGA and DDS images go in, and the
// loader gives back their pixels under their names, plain or compressed;
// bad arguments and unreadable images give a message and a non-zero exit.
#include "engine/gfx/CZimLoader.h"
#include "platform/GfxDds.h"

#include "tests/engine/file/FileSystemTest.h"
#include "tests/engine/file/ToolRunner.h"
#include "tests/platform/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

class MvzimTest : public FileSystemTest {
protected:
    // Standard error goes through a file in the test's folder and comes back as the result's err.
    ToolResult Run(const std::vector<std::string>& args) { return RunTool(MVZIM_PATH, args, P("stderr.txt")); }

    // The archive's image as B, G, R, A bytes, and its pixel type.
    static Bytes Pixels(const char* archive, const char* image, uint32_t* type)
    {
        // The type comes from ReadEntry, called with no buffer, and the pixels from a full Load.
        // The type is preset to 99, which matches neither expected type if the entry is not found.
        uint32_t w = 0, h = 0;
        *type = 99;
        CZimLoader::ReadEntry(archive, image, &w, &h, nullptr, 0, type);
        CZimLoader loader;
        // Load returns non-zero on failure; the empty result then matches no expected image.
        if (loader.Load(archive, image))
            return {};
        // The pointer leads into the local loader's data, so the pixels behind the header are
        // copied out before the loader goes.
        const uint8_t* dds = static_cast<const uint8_t*>(loader.GetDDSData());
        return Bytes(dds + plat::dds::kFileHeaderSize, dds + loader.GetDDSSize());
    }

    // Alpha rises with x and the blue byte with y, so a flipped, shifted or transposed image
    // cannot pass. In a row of 20 the last alpha is 19 * 255 / 20 = 242.
    std::vector<uint32_t> Gradient(uint32_t w, uint32_t h)
    {
        std::vector<uint32_t> argb;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                argb.push_back((x * 255 / w) << 24 | 0x00336600 | y);
        return argb;
    }
};

TEST_F(MvzimTest, ImagesOfEveryKindArriveUnderTheirNames)
{
    const std::vector<uint32_t> png = Gradient(20, 10), dds = Gradient(3, 7);
    WriteFile(P("in/a.png"), imagetest::PngFromArgb(20, 10, png));
    imagetest::TgaSpec tga;
    tga.imageType = 10;
    tga.pixelBits = 32;
    tga.descriptor = 0x08;  // bottom-left origin
    tga.width = 2;
    tga.height = 2;
    // The bottom row is stored first, so 3 and 4 go in ahead of 1 and 2 and the loaded image must
    // read 1, 2, 3, 4 from the top.
    tga.pixels = imagetest::LeBytes({0xFF000003, 0xFF000004, 0xFF000001, 0xFF000002}, 4);
    WriteFile(P("in/b.tga"), imagetest::WriteTga(tga));
    WriteFile(P("in/c.dds"), imagetest::DdsFromArgb(3, 7, dds));

    // Both rounds write the same out.zim, so the second also shows that an existing archive is
    // replaced.
    for (bool lzss : {false, true}) {
        SCOPED_TRACE(lzss ? "compressed" : "plain");
        // The first name is handed over in UTF-8 but looked up below through an ordinary literal,
        // so the tool has to store it in the engine's encoding.
        std::vector<std::string> args = {"build", P("out.zim"), u8"顔=" + P("in/a.png"), "Icon=" + P("in/b.tga"),
                                         "back=" + P("in/c.dds")};
        // The option belongs after the archive's path and before the images, hence position 2.
        if (lzss)
            args.insert(args.begin() + 2, "--lzss");
        const ToolResult r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The entry's type is 5 for compressed and 1 for plain data, while the pixels must come
        // out the same either way.
        const uint32_t wantType = lzss ? 5 : 1;
        uint32_t type = 0;
        EXPECT_EQ(Pixels("out.zim", "顔", &type), imagetest::LeBytes(png, 4));
        EXPECT_EQ(type, wantType);
        // Stored as Icon and found as ICON: the lookup ignores case.
        EXPECT_EQ(Pixels("out.zim", "ICON", &type),
                  imagetest::LeBytes({0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}, 4));
        EXPECT_EQ(type, wantType);
        EXPECT_EQ(Pixels("out.zim", "back", &type), imagetest::LeBytes(dds, 4));
        EXPECT_EQ(type, wantType);
    }
}

TEST_F(MvzimTest, CompressionShrinksAFlatImage)
{
    WriteFile(P("flat.png"), imagetest::PngFromArgb(64, 64, std::vector<uint32_t>(64 * 64, 0xFF204080)));
    ASSERT_EQ(Run({"build", P("plain.zim"), "f=" + P("flat.png")}).status, 0);
    ASSERT_EQ(Run({"build", P("packed.zim"), "--lzss", "f=" + P("flat.png")}).status, 0);
    // The plain archive is 16384 bytes of raw pixels and 40 more. At 17 bytes for 144, the flat
    // image needs about 1935 bytes, which leaves some room under the limit of 40 + 2048.
    EXPECT_EQ(ReadFile(P("plain.zim")).size(), 8u + 32u + 64u * 64u * 4u);
    // LZSS gives at most 144 bytes for 17; a flat image comes close to that.
    EXPECT_LT(ReadFile(P("packed.zim")).size(), 8u + 32u + 64u * 64u * 4u / 8u);
}

TEST_F(MvzimTest, BadArgumentsAndImagesFail)
{
    WriteFile(P("a.png"), imagetest::PngFromArgb(1, 1, {0xFFFFFFFF}));
    WriteFile(P("junk.png"), B("not an image at all"));
    // Status 2 stands for a command line that makes no sense, 1 for work that failed. A name of 16
    // characters is already too long, and Same and SAME clash because names are compared without
    // case.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"list", P("out.zim")}, 2},
        {{"build", P("out.zim")}, 2},
        {{"build", P("out.zim"), "--lzss"}, 2},
        {{"build", P("out.zim"), "noequals"}, 2},
        {{"build", P("out.zim"), "=" + P("a.png")}, 2},
        {{"build", P("out.zim"), "a="}, 2},
        {{"build", P("out.zim"), "a=" + P("missing.png")}, 1},
        {{"build", P("out.zim"), "a=" + P("junk.png")}, 1},
        {{"build", P("out.zim"), "sixteen_chars_xx=" + P("a.png")}, 1},
        {{"build", P("out.zim"), "Same=" + P("a.png"), "SAME=" + P("a.png")}, 1},
        {{"build", P("no/such/folder/out.zim"), "a=" + P("a.png")}, 1},
    };
    for (const auto& c : cases) {
        const ToolResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "" : c.args.back());
        EXPECT_FALSE(r.err.empty());
        // No case here succeeds, so the archive must still be absent after each run.
        EXPECT_TRUE(ReadFile(P("out.zim")).empty()) << "nothing is written on failure";
    }
}

}  // namespace
