/*
 * Checks how an engine format code is turned into a platform format the adapter supports, and the
 * texts for formats and errors. The lookups read one shared adapter record, which the fixture
 * empties and the tests fill by hand, so neither a system nor a device is needed. A lookup takes
 * the first supported entry of a candidate list and gives FMT_UNKNOWN when none fits. The text
 * tests need no fixture, as the name and error functions depend only on their arguments and their
 * reused buffers.
 */
#include "engine/core/Kesta.h"
#include "engine/gfx/Kesta3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

using namespace plat;

namespace {

class Kesta3DFormatTest : public ::testing::Test {
protected:
    // AdapterFormats returns a reference to the one shared record. Without this, formats added by
    // an earlier test would still count as supported.
    void SetUp() override { Kesta3D::AdapterFormats() = KestaAdapterFormats(); }
    void TearDown() override
    {
        Kesta3D::AdapterFormats() = KestaAdapterFormats();
        // The back buffer test changes the screen settings, which are shared as well and would
        // otherwise reach later tests.
        Kesta::ResetConfig();
    }
    static void Supports(KestaFormatList& list, std::initializer_list<Format> formats)
    {
        for (Format f : formats)
            list.Add(f);
    }
};

}  // namespace

TEST_F(Kesta3DFormatTest, CandidatesAreTriedInOrder)
{
    KestaAdapterFormats& a = Kesta3D::AdapterFormats();
    // The sets have gaps on purpose. DXT3 is missing, so its code falls back to DXT1, and no float
    // target is listed, so that code gives FMT_UNKNOWN. The codes 16 and -1 belong to no list and
    // must give the same answer.
    Supports(a.texture, {FMT_A4R4G4B4, FMT_A8R8G8B8, FMT_DXT5, FMT_DXT1, FMT_A8});
    Supports(a.renderTarget, {FMT_X8R8G8B8, FMT_X1R5G5B5});
    Supports(a.depthStencil, {FMT_D16, FMT_D24S8});

    struct Case {
        int32_t code;
        Format expected;
    } cases[] = {
        {FORMAT_DEPTH16, FMT_D16},
        {FORMAT_DEPTH32, FMT_D24S8},
        {FORMAT_DEPTHSTENCIL, FMT_D24S8},
        {FORMAT_DXT1, FMT_DXT1},
        {FORMAT_DXT3, FMT_DXT1},
        {FORMAT_DXT5, FMT_DXT5},
        {FORMAT_TARGET16, FMT_X1R5G5B5},
        {FORMAT_TARGET32, FMT_X8R8G8B8},
        {FORMAT_TARGETFLOAT, FMT_UNKNOWN},
        {FORMAT_ALPHAONLY, FMT_A8},
        {FORMAT_TEXTURE32, FMT_A8R8G8B8},
        {FORMAT_TEXTURE16, FMT_A4R4G4B4},
        {FORMAT_TEXTURE, FMT_A8R8G8B8},
        {FORMAT_TEXTURE_COMPRESSED, FMT_DXT5},
        {16, FMT_UNKNOWN},
        {-1, FMT_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kesta3D::GetFormat(c.code), c.expected) << "code " << c.code;
}

// Shrinks the supported set step by step: without a 32-bit format the general code takes A4R4G4B4,
// and with DXT5 alone it takes that. The compressed code prefers DXT3 over the uncompressed
// A8R8G8B8.
TEST_F(Kesta3DFormatTest, TextureFallsThroughTo16BitThenCompressed)
{
    KestaAdapterFormats& a = Kesta3D::AdapterFormats();
    Supports(a.texture, {FMT_A4R4G4B4, FMT_DXT5});
    EXPECT_EQ(Kesta3D::GetFormat(FORMAT_TEXTURE), FMT_A4R4G4B4);
    EXPECT_EQ(Kesta3D::GetFormat(FORMAT_TEXTURE_COMPRESSED), FMT_DXT5);

    a.texture = KestaFormatList();
    Supports(a.texture, {FMT_DXT5});
    EXPECT_EQ(Kesta3D::GetFormat(FORMAT_TEXTURE), FMT_DXT5);

    a.texture = KestaFormatList();
    Supports(a.texture, {FMT_A8R8G8B8, FMT_DXT3});
    EXPECT_EQ(Kesta3D::GetFormat(FORMAT_TEXTURE_COMPRESSED), FMT_DXT3);
}

TEST_F(Kesta3DFormatTest, DirectCodeReturnsItsArgumentUnchecked)
{
    // The fixture's lists are empty here, so the format comes back without any test for support.
    EXPECT_EQ(Kesta3D::GetFormat(FORMAT_DIRECT, FMT_A2R10G10B10), FMT_A2R10G10B10);
}

TEST_F(Kesta3DFormatTest, BackBufferFollowsTheScreenMode)
{
    KestaAdapterFormats& a = Kesta3D::AdapterFormats();
    a.desktopMode.format = FMT_X8R8G8B8;
    a.mode16.format = FMT_R5G6B5;
    a.mode32.format = FMT_X8R8G8B8;
    // Windowed uses the desktop format; full screen uses the 16-bit mode until fullColor selects
    // the 32-bit one.
    Kesta::SetScreenInfo(1280, 720, true);
    EXPECT_EQ(Kesta3D::GetFormat(FORMAT_BACKBUFFER), FMT_X8R8G8B8);
    Kesta::SetScreenInfo(1280, 720, false);
    EXPECT_EQ(Kesta3D::GetFormat(FORMAT_BACKBUFFER), FMT_R5G6B5);
    a.fullColor = true;
    EXPECT_EQ(Kesta3D::GetFormat(FORMAT_BACKBUFFER), FMT_X8R8G8B8);
}

TEST_F(Kesta3DFormatTest, ListsStopAtTheirCapacity)
{
    KestaFormatList list;
    // The same format fills the whole list, which shows that Add keeps duplicates and lets each
    // take a place.
    for (uint32_t i = 0; i < KestaFormatList::kCapacity; ++i)
        ASSERT_TRUE(list.Add(FMT_A8));
    EXPECT_FALSE(list.Add(FMT_DXT1));
    EXPECT_FALSE(list.Contains(FMT_DXT1));
}

TEST(Kesta3DText, FormatNames)
{
    struct Case {
        Format format;
        const char* name;
    } cases[] = {
        {FMT_UNKNOWN, "UNKNOWN"},   {FMT_A8R8G8B8, "A8R8G8B8"},   {FMT_D16_LOCKABLE, "D16_LOCKABLE"},
        {FMT_DXT1, "DXT1"},         {FMT_R8G8_B8G8, "R8G8_B8G8"}, {FMT_G8R8_G8B8, "G8R8_G8B8"},
        {FMT_CxV8U8, "CxV8U8"},     {FMT_A8B8G8R8, "A8B8G8R8"},   {FMT_X8B8G8R8, "X8B8G8R8"},
        {FMT_D24FS8, "D24FS8"},     {FMT_G16R16, "G16R16"},       {FMT_A32B32G32R32F, "A32B32G32R32F"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Kesta3D::GetFormatName(c.format), c.name);
}

TEST(Kesta3DText, FormatNameBufferIsReusedButCopiesKeep)
{
    char copy[32] = {};
    // The name is returned in a shared buffer and also written to the caller's array. After the
    // second call `first` reads "D16" too, so a name that must last has to be copied.
    const char* first = Kesta3D::GetFormatName(FMT_R5G6B5, copy);
    const char* second = Kesta3D::GetFormatName(FMT_D16);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "D16");
    EXPECT_STREQ(copy, "R5G6B5");
}

TEST(Kesta3DText, ErrorTexts)
{
    EXPECT_STREQ(Kesta3D::GetErrorString(RESULT_OK), "エラーは発生していない。");
    EXPECT_STREQ(Kesta3D::GetErrorString(GFXERR_DEVICELOST),
                 "デバイスが失われていて、現時点では復元できないため、レンダリングは不可能である。");
    EXPECT_STREQ(Kesta3D::GetErrorString(GFXXERR_INVALIDMESH), "メッシュが無効である。 ");
    EXPECT_STREQ(Kesta3D::GetErrorString(GFXXERR_INVALIDDATA), "データが無効である。");
    // A code without a text still gives a usable string, never null.
    const char* unknown = Kesta3D::GetErrorString(0x12345678);
    EXPECT_STREQ(unknown, "未知のエラー。");
    // One buffer, overwritten by the next call.
    const char* again = Kesta3D::GetErrorString(RESULT_FAIL);
    EXPECT_EQ(unknown, again);
    EXPECT_STREQ(again, "Direct3D サブシステム内で原因不明のエラーが発生した。");
}
