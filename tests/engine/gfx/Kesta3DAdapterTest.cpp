// The adapter description, the capability record and its log, the present
// parameters, device creation with its fallbacks, and the release.
#include "engine/core/CBaseMgr.h"
#include "engine/core/Kesta.h"
#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3D.h"
#include "tests/engine/gfx/EngineDeviceSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace plat;
using enginetest::CreateAttempt;
using enginetest::EngineDeviceTest;

namespace {

// Capabilities with a different answer in every field, so that a field
// logged or kept in the wrong place shows.
DeviceCaps MixedCaps()
{
    // Flags are mixed on and off inside each capability group, and the numeric fields differ from
    // one another apart from maxTextureAspectRatio and maxVertexShaderConst, both 256. If width
    // and height were swapped, for instance, the log would show 1024 where 2048 is expected.
    DeviceCaps c;
    c.devCaps = DEVCAPS_HWRASTERIZATION | DEVCAPS_PUREDEVICE;
    c.textureFilterCaps = PTFILTERCAPS_MAGFANISOTROPIC;
    c.rasterCaps = PRASTERCAPS_DITHER | PRASTERCAPS_WBUFFER;
    c.zCmpCaps = PCMPCAPS_ALWAYS | PCMPCAPS_GREATEREQUAL | PCMPCAPS_LESSEQUAL | PCMPCAPS_NOTEQUAL;
    c.srcBlendCaps = PBLENDCAPS_BLENDFACTOR | PBLENDCAPS_ONE | PBLENDCAPS_ZERO;
    c.destBlendCaps = PBLENDCAPS_BOTHSRCALPHA | PBLENDCAPS_SRCALPHASAT;
    // POW2 is set and SQUAREONLY is not. The log words both rows the other way round, as support
    // for other textures, so this line gives a cross for sizes that are not powers of two and a
    // circle for textures that are not square.
    c.textureCaps = PTEXTURECAPS_MIPMAP | PTEXTURECAPS_POW2;
    c.textureAddressCaps = PTADDRESSCAPS_CLAMP | PTADDRESSCAPS_MIRRORONCE;
    c.maxTextureWidth = 2048;
    c.maxTextureHeight = 1024;
    c.maxTextureRepeat = 512;
    c.maxTextureAspectRatio = 256;
    c.maxAnisotropy = 16;
    c.stencilCaps = STENCILCAPS_KEEP | STENCILCAPS_INVERT | STENCILCAPS_TWOSIDED;
    // These fractions are exact in binary, so 1.5 prints as 1.500000 and -1.25 as -1.250 without
    // rounding, and the kept value can be compared with plain equality.
    c.maxVertexW = 1.5f;
    c.guardBandLeft = -1.25f;
    c.guardBandTop = -2.5f;
    c.guardBandRight = 3.75f;
    c.guardBandBottom = 4.125f;
    c.maxPointSize = 64.0f;
    c.maxPrimitiveCount = 1000;
    c.maxVertexIndex = 2000;
    c.maxTextureBlendStages = 7;
    c.maxSimultaneousTextures = 5;
    c.maxActiveLights = 6;
    c.maxVertexBlendMatrices = 3;
    c.maxVertexBlendMatrixIndex = 9;
    c.maxVertexShaderConst = 256;
    c.vertexShaderVersion = VertexShaderVersion(3, 0);
    c.pixelShaderVersion = PixelShaderVersion(2, 1);
    c.vs20DynamicFlowControlDepth = 24;
    c.vs20StaticFlowControlDepth = 4;
    return c;
}

// The log is HTML. These helpers rebuild its row markup, so the tests compare whole rows, tags and
// line ends included; a change to the markup in the engine has to be repeated here.
std::string Line(const std::string& text) { return text + "<BR>\n"; }
std::string Bold(const std::string& text) { return "<B>" + text + "</B><BR>\n"; }
std::string Blue(const std::string& text) { return "<B><FONT color=\"BLUE\">" + text + "</FONT></B><BR>\n"; }
std::string Red(const std::string& text) { return "<B><FONT color=\"RED\">" + text + "</FONT></B><BR>\n"; }
std::string Flag(bool set, const std::string& label)
{
    // A circle stands for a capability that is present and a cross for one that is absent. The
    // indentation uses full-width spaces, which must match the log byte for byte.
    return Line(std::string("　　　[ ") + (set ? "○" : "×") + " ] " + label);
}

// The text between `from` (included) and the next `to` (excluded), or the
// end of the log when `to` is empty.
std::string Section(const std::string& log, const std::string& from, const std::string& to = "")
{
    // A missing start gives an empty string rather than an error, so the caller's own comparison
    // or search is what fails.
    const size_t begin = log.find(from);
    if (begin == std::string::npos)
        return "";
    // The search for the end begins after the whole of `from`. Callers pass a heading that itself
    // begins with "<B><FONT" and use that same tag as the end; searching from `begin` would find
    // the heading again and return nothing.
    const size_t end = to.empty() ? std::string::npos : log.find(to, begin + from.size());
    // An end that is not found is treated like an empty `to`: the section runs to the end of the
    // log. Otherwise the length is counted from `begin`, so the heading is part of the result.
    return log.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Counts matches by restarting the search one character after each hit, so overlapping matches
// count too: "aa" is found twice in "aaa". The markers counted here cannot overlap themselves. An
// empty `part` would match at every position.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Passed as the end marker for the start-up section, which therefore stops at the next table in
// the log, or at the end of the log if no table follows.
const char kTitleEnd[] = "<TABLE";

// Adds nothing to the base fixture but a suite name. The tests fill in `answers` or the
// configuration first and then call Initialize or StartDevice themselves, because the engine reads
// the adapter during initialization.
class AdapterTest : public EngineDeviceTest {};

}  // namespace

// Compares the complete capability log, so a missing, extra, reordered or wrongly marked row
// fails, and then spot-checks the record that callers receive.
TEST_F(AdapterTest, CapabilityLogReadsAsWrittenForEveryField)
{
    // The answers have to be in place before Initialize, which queries and logs the capabilities.
    answers.caps = MixedCaps();
    UseLogFile();
    ASSERT_TRUE(Kesta3D::Initialize());

    // The rows stand in the order of the log, and the label texts are the exact ones it prints, so
    // they must not be tidied here alone. Each circle traces back to one flag in MixedCaps: the
    // source blend group has three, for BLENDFACTOR, ONE and ZERO.
    const std::string expected =
        Blue("デバイス能力の取得") + Bold("　デバイス能力") + Flag(true, "ピュアデバイス") +
        Flag(false, "ハードウェアＴｎＬ") + Flag(true, "ハードウェアラスタライズ") +
        Flag(false, "縮小異方性フィルタリング") + Flag(true, "拡大異方性フィルタリング") + Flag(true, "ディザリング") +
        Flag(false, "深度バイアス") + Flag(true, "Ｗバッファ") + Flag(false, "ミップマップ自動生成") +
        Bold("　深度テスト能力") + Flag(true, "深度テスト ALWAYS") + Flag(false, "深度テスト EQUAL") +
        Flag(false, "深度テスト GREATER") + Flag(true, "深度テスト GREATER EQUA") + Flag(false, "深度テスト LESS") +
        Flag(true, "深度テスト LESS EQUAL") + Flag(false, "深度テスト NEVER") + Flag(true, "深度テスト NOT EQUAL") +
        Bold("　ソースブレンド能力") + Flag(true, "ソースブレンド BLEND FACTOR") +
        Flag(false, "ソースブレンド BOTH INVSRC") + Flag(false, "ソースブレンド BOTH SRC") +
        Flag(false, "ソースブレンド DEST ALPHA") + Flag(false, "ソースブレンド DEST COLOR") +
        Flag(false, "ソースブレンド INV DEST ALPHA") + Flag(false, "ソースブレンド INV DEST COLOR") +
        Flag(false, "ソースブレンド INV SRC ALPHA") + Flag(false, "ソースブレンド INV SRC COLOR") +
        Flag(true, "ソースブレンド ONE") + Flag(false, "ソースブレンド SRC ALPHA") +
        Flag(false, "ソースブレンド SRC ALPHA SAT") + Flag(false, "ソースブレンド SRC COLOR") +
        Flag(true, "ソースブレンド ZERO") + Bold("　デストブレンド能力") + Flag(false, "デストブレンド BLEND FACTOR") +
        Flag(false, "デストブレンド BOTH INVSRC") + Flag(true, "デストブレンド BOTH SRC") +
        Flag(false, "デストブレンド DEST ALPHA") + Flag(false, "デストブレンド DEST COLOR") +
        Flag(false, "デストブレンド INV DEST ALPHA") + Flag(false, "デストブレンド INV DEST COLOR") +
        Flag(false, "デストブレンド INV SRC ALPHA") + Flag(false, "デストブレンド INV SRC COLOR") +
        Flag(false, "デストブレンド ONE") + Flag(false, "デストブレンド SRC ALPHA") +
        Flag(true, "デストブレンド SRC ALPHA SAT") + Flag(false, "デストブレンド SRC COLOR") +
        Flag(false, "デストブレンド ZERO") + Bold("　テクスチャ能力") + Flag(false, "キューブマップ") +
        Flag(true, "ミップマップ") + Flag(false, "パースペクティブコレクト") +
        Flag(false, "２のべき乗以外のテクスチャ") + Flag(true, "正方形以外のテクスチャ") +
        Flag(false, "テクスチャ BORDER") + Flag(true, "テクスチャ CLAMP") + Flag(false, "テクスチャ INDEPENDENT") +
        Flag(false, "テクスチャ MIRROR") + Flag(true, "テクスチャ MIRROR RONCE") + Flag(false, "テクスチャ WRAP") +
        Line("　　　テクスチャ最大横幅 [ 2048 ]") + Line("　　　テクスチャ最大縦幅 [ 1024 ]") +
        Line("　　　テクスチャ最大リピート数 [ 512 ]") + Line("　　　テクスチャ最大アスペクト [ 256 ]") +
        Line("　　　テクスチャ異方性の次数 [ 16 ]") + Bold("　ステンシル能力") + Flag(true, "ステンシル KEEP") +
        Flag(false, "ステンシル ZERO") + Flag(false, "ステンシル REPLACE") + Flag(false, "ステンシル INCRSAT") +
        Flag(false, "ステンシル DECRSAT") + Flag(true, "ステンシル INVERT") + Flag(false, "ステンシル INCR") +
        Flag(false, "ステンシル DECR") + Flag(true, "ステンシル TWO SIDED") + Bold("　その他") +
        Line("　　　最大ｗ値 [ 1.500000 ]") + Line("　　　ガードバンド　左 [ -1.250 ]") +
        Line("　　　ガードバンド　上 [ -2.500 ]") + Line("　　　ガードバンド　右 [ 3.750 ]") +
        Line("　　　ガードバンド　下 [ 4.125 ]") + Line("　　　ポイントサイズ [ 64.000 ]") +
        Line("　　　最大プリミティブ数 [ 1000 ]") + Line("　　　最大インデックス数 [ 2000 ]") +
        Line("　　　最大テクスチャステージ数 [ 7 ]") + Line("　　　最大マルチテクスチャ数 [ 5 ]") +
        Line("　　　最大ハードウェアライト数 [ 6 ]") + Line("　　　最大ブレンドマトリックス数 [ 3 ]") +
        Line("　　　最大ブレンドインデックス数 [ 9 ]") + Line("　　　最大頂点シェーダー定数数 [ 256 ]") +
        Line("　　　頂点シェーダーバージョン [ 3.0 ]") + Line("　　　ピクセルシェーダーバージョン[ 2.1 ]") +
        Line("　　　動的フロー制御命令のネスティング [ 24 ]") + Line("　　　静的フロー制御命令のネスティング [ 4 ]");
    const std::string log = LogText();
    // There is no end marker, so the capabilities must also be the last thing Initialize logs. If
    // the heading is absent, find returns npos and substr throws std::out_of_range, which fails
    // the test as well.
    EXPECT_EQ(log.substr(log.find(Blue("デバイス能力の取得"))), expected);

    // The record is checked apart from the log, since a value could be printed correctly and still
    // be stored in the wrong field.
    KestaDeviceCaps caps{};
    Kesta3D::GetDeviceCaps(&caps);
    EXPECT_EQ(caps.pureDevice, 1);
    EXPECT_EQ(caps.hardwareTnL, 0);
    // The record keeps the restriction itself, so pow2 is 1 here although the matching log row,
    // which asks about other sizes, shows a cross.
    EXPECT_EQ(caps.pow2, 1);
    EXPECT_EQ(caps.squareOnly, 0);
    EXPECT_EQ(caps.zCompare[KestaDeviceCaps::Z_GREATEREQUAL], 1);
    EXPECT_EQ(caps.destBlend[KestaDeviceCaps::BF_SRCALPHASAT], 1);
    EXPECT_EQ(caps.textureAddress[KestaDeviceCaps::ADDRESS_MIRRORONCE], 1);
    EXPECT_EQ(caps.stencil[KestaDeviceCaps::STENCIL_TWOSIDED], 1);
    EXPECT_EQ(caps.maxTextureHeight, 1024u);
    EXPECT_EQ(caps.guardBandBottom, 4.125f);
    EXPECT_EQ(caps.dynamicFlowControlDepth, 24u);
}

TEST_F(AdapterTest, AdapterIdentityDesktopModeAndFormatsAreLogged)
{
    UseLogFile();
    ASSERT_TRUE(Kesta3D::Initialize());
    const std::string log = LogText();

    // A second system is created so that the expected text comes from the platform's own answers
    // and not from what the engine stored.
    GfxRef<GfxSystem> platform(CreateGfxSystem());
    AdapterIdentifier id;
    ASSERT_EQ(platform->GetAdapterIdentifier(0, 0, &id), RESULT_OK);
    DisplayMode desktop;
    ASSERT_EQ(platform->GetAdapterDisplayMode(0, &desktop), RESULT_OK);
    // The two 32-bit version words each hold two 16-bit numbers. A high word of 0x0006000E, for
    // example, would print Product 6 and begin the Version row with 14; the low word supplies the
    // last two parts of that row.
    const std::string expected =
        Blue("アダプター情報") + Line("　　　Name [ " + id.description + " ]") +
        Line("　　　Device [ " + id.deviceName + " ]") + Line("　　　Driver [ " + id.driver + " ]") +
        Line("　　　Product [ " + std::to_string(id.driverVersionHigh >> 16) + " ]") +
        Line("　　　Version [ " + std::to_string(id.driverVersionHigh & 0xFFFF) + "." +
             std::to_string(id.driverVersionLow >> 16) + "." + std::to_string(id.driverVersionLow & 0xFFFF) + " ]") +
        Bold("　Windows Hardware Quality Lab (WHQL) 認証レベル") + Line("　　　認証されていない。") +
        Blue("現在の画面情報") + Line("　　　Width [ " + std::to_string(desktop.width) + " ]") +
        Line("　　　Height [ " + std::to_string(desktop.height) + " ]") +
        Line("　　　RefreshRate [ " + std::to_string(desktop.refreshRate) + " ]") +
        Line(std::string("　　　Format [ ") + Kesta3D::GetFormatName(desktop.format) + " ]");
    // The end marker is only the beginning of the next heading, which is enough to stop before the
    // list of screen modes.
    EXPECT_EQ(Section(log, Blue("アダプター情報"), "<B><FONT color=\"BLUE\">使用可能な画面"), expected);
    EXPECT_NE(log.find(Bold("　BackBuffer Format [ X8R8G8B8 ]") + Line("　　　[ 640 x 480 ] [ 60Hz ]")),
              std::string::npos);

    // Every format listed is one the lookups find; the game's two codes resolve.
    const std::string textures = Section(log, Blue("使用可能なテクスチャフォーマットを列挙"), "<B><FONT");
    // Both lists end at the next blue or red heading, because both kinds open with the same tags.
    const std::string depths = Section(log, Blue("使用可能な深度バッファフォーマットを列挙"), "<B><FONT");
    const KestaAdapterFormats& formats = Kesta3D::AdapterFormats();
    // The heading ends in a line break of its own, so one is subtracted: a list of three formats
    // contains four breaks.
    EXPECT_EQ(Occurrences(textures, "<BR>") - 1, formats.texture.count);
    EXPECT_EQ(Occurrences(depths, "<BR>") - 1, formats.depthStencil.count);
    // Looks up each kept format by name in the log. Together with the equal counts above, this
    // ties the printed list to the stored one.
    for (uint32_t i = 0; i < formats.texture.count; ++i)
        EXPECT_NE(textures.find(Line(std::string("　　　[ ") + Kesta3D::GetFormatName(formats.texture.formats[i]) +
                                     " ]")),
                  std::string::npos);
    EXPECT_EQ(Kesta3D::GetFormat(FORMAT_TEXTURE), FMT_A8R8G8B8);
    EXPECT_EQ(Kesta3D::GetFormat(FORMAT_DEPTH16), FMT_D16);
    EXPECT_GT(formats.renderTarget.count, 0u);
}

// The log and the chosen full-screen modes treat the refresh rate differently. The list prints
// each size and format once with the rate met first, while the mode kept for full screen has the
// highest rate.
TEST_F(AdapterTest, ModesAreKeptOncePerSizeAndFormatWithTheHighestRate)
{
    // 640 x 480 in X8R8G8B8 comes at 60, 75 and 70 Hz, so the highest rate is neither first nor
    // last and simply taking either end would be noticed. In R5G6B5 the rates are 56 and then 72.
    answers.modes = std::vector<DisplayMode>{
        {640, 480, 60, FMT_X8R8G8B8},  {640, 480, 75, FMT_X8R8G8B8}, {640, 480, 70, FMT_X8R8G8B8},
        {800, 600, 60, FMT_X8R8G8B8},  {640, 480, 60, FMT_X1R5G5B5}, {640, 480, 56, FMT_R5G6B5},
        {640, 480, 72, FMT_R5G6B5},
    };
    UseLogFile();
    ASSERT_TRUE(Kesta3D::Initialize());
    const std::string log = LogText();

    const std::string modes = Section(log, Blue("使用可能な画面モードを列挙"), "<B><FONT color=\"BLUE\">");
    // The seven modes shrink to four rows. The rates shown are 60 and 56, those of the first
    // entries, although 75 and 72 exist for the same size and format.
    const std::string expected = Blue("使用可能な画面モードを列挙") + Bold("　BackBuffer Format [ X8R8G8B8 ]") +
                                 Line("　　　[ 640 x 480 ] [ 60Hz ]") + Line("　　　[ 800 x 600 ] [ 60Hz ]") +
                                 Bold("　BackBuffer Format [ X1R5G5B5 ]") + Line("　　　[ 640 x 480 ] [ 60Hz ]") +
                                 Bold("　BackBuffer Format [ R5G6B5 ]") + Line("　　　[ 640 x 480 ] [ 56Hz ]");
    EXPECT_EQ(modes, expected);

    // R5G6B5 comes after X1R5G5B5 and wins the 16-bit mode.
    const KestaAdapterFormats& a = Kesta3D::AdapterFormats();
    EXPECT_EQ(a.mode32.format, FMT_X8R8G8B8);
    // Of 60, 75 and 70 the search keeps 75; the later 70 does not replace it.
    EXPECT_EQ(a.mode32.refreshRate, 75u);
    EXPECT_EQ(a.mode16.format, FMT_R5G6B5);
    EXPECT_EQ(a.mode16.refreshRate, 72u);
    EXPECT_NE(log.find(Blue("フルスクリーン用ディスプレイモードの検索") + Line("　　　16BitColor [ R5G6B5 ]") +
                       Line("　　　32BitColor [ X8R8G8B8 ]")),
              std::string::npos);
}

// Fills the mode table past its end and checks that the extra modes are dropped without harming
// the ones already stored.
TEST_F(AdapterTest, ModeTableHoldsAtMost256Modes)
{
    std::vector<DisplayMode> many;
    // Each width is different, so none of the 300 modes can be merged with another and the limit
    // alone decides how many remain.
    for (uint32_t w = 1; w <= 300; ++w)
        many.push_back({w, 480, 60, FMT_X8R8G8B8});
    many.push_back({640, 480, 60, FMT_X8R8G8B8});  // the screen size, past the end of the table
    answers.modes = many;
    UseLogFile();
    ASSERT_TRUE(Kesta3D::Initialize());

    const std::string modes = Section(LogText(), Bold("　BackBuffer Format [ X8R8G8B8 ]"), "<B><FONT");
    // Only mode rows contain "Hz ]", so the format heading inside the section is not counted.
    EXPECT_EQ(Occurrences(modes, "Hz ]<BR>"), 256u);
    // Width 256 is the last entry that fits and width 257 the first one dropped, which pins the
    // limit from both sides.
    EXPECT_NE(modes.find(Line("　　　[ 256 x 480 ] [ 60Hz ]")), std::string::npos);
    EXPECT_EQ(modes.find(Line("　　　[ 257 x 480 ] [ 60Hz ]")), std::string::npos);
    // The full-screen search sees only what the table kept. The one mode with the screen size was
    // entry 301, so the 32-bit mode stays unknown even though the adapter offers it.
    EXPECT_EQ(Kesta3D::AdapterFormats().mode32.format, FMT_UNKNOWN);
}

TEST_F(AdapterTest, ScreenSizeWithoutAModeLeavesBothFullScreenModesUnknown)
{
    // No mode of the adapter has this size, so neither the 16-bit nor the 32-bit search can
    // succeed. Initialize still returns true, because a missing full-screen mode is not an error
    // at this stage.
    Kesta::SetScreenInfo(1000, 700, true);
    UseLogFile();
    ASSERT_TRUE(Kesta3D::Initialize());
    const std::string log = LogText();
    EXPECT_NE(log.find(Line("　　　16BitColor [ UNKNOWN ]") + Line("　　　32BitColor [ UNKNOWN ]")),
              std::string::npos);
    EXPECT_EQ(Kesta3D::AdapterFormats().mode16.format, FMT_UNKNOWN);
    // Windowed operation does not need them.
    EXPECT_TRUE(Kesta3D::Start(nullptr, true));
}

// Without a system object Initialize reports twice, first the cause and then the failed adapter
// set-up, and a later Start must return false instead of using the missing object.
TEST_F(AdapterTest, NoSystemShowsBothBoxesAndFails)
{
    Kesta3D::SetSystemFactory([]() -> GfxSystem* { return nullptr; });
    UseLogFile();
    EXPECT_FALSE(Kesta3D::Initialize());
    // ASSERT, not EXPECT, because the lines below index both boxes.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Kesta3D");
    EXPECT_EQ(boxes[0].flags, MSGBOX_ICONERROR);
    EXPECT_EQ(boxes[0].text,
              "Direct3Dオブジェクトの生成に失敗\nDirectX9cが正しくインストールされているか\n確認して下さい");
    EXPECT_EQ(boxes[1].caption, "Kesta3D");
    EXPECT_EQ(boxes[1].text, "アダプターの初期化に失敗");
    const std::string log = LogText();
    // The log breaks the message into two red rows, whereas the box holds the same advice as one
    // text with its own line breaks.
    EXPECT_NE(log.find(Red("　　　エラー : Direct3Dオブジェクトの生成に失敗") +
                       Red("　　　DirectX9cが正しくインストールされているか確認して下さい")),
              std::string::npos);
    EXPECT_FALSE(Kesta3D::Start(nullptr, true));
}

// The first attempt follows the capabilities; a failed attempt falls back to
// the next one.
struct ChoiceCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Replaces the device capability bits of MixedCaps; the other capabilities stay the same in
    // each case.
    uint32_t devCaps;
    // Device types whose creation is refused, whatever the creation flags are.
    std::set<DeviceType> failing;
    // The exact list of creation calls, in order; an extra attempt after a success would fail the
    // comparison too.
    std::vector<CreateAttempt> attempts;
    const char* logged;  // null: no device
};

// Joins the device fixture to the parameter interface, so each case runs on a fixture of its own.
class DeviceChoiceTest : public EngineDeviceTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The multithreaded flag belongs to both sets, so it has to survive each fallback; only the kind
// of vertex processing changes.
constexpr uint32_t kMixed = CREATE_MIXED_VERTEXPROCESSING | CREATE_MULTITHREADED;
constexpr uint32_t kSoftware = CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_MULTITHREADED;

// There are three steps: HAL with mixed processing, HAL with software processing, REF with
// software processing. The capabilities choose where to enter and failures move on from there.
// With rasterization but no transform and lighting the first step is skipped; without
// rasterization both HAL steps are, even if transform and lighting is reported.
INSTANTIATE_TEST_SUITE_P(
    Kesta3D, DeviceChoiceTest,
    ::testing::Values(
        ChoiceCase{"HardwareTnL", DEVCAPS_HWRASTERIZATION | DEVCAPS_HWTRANSFORMANDLIGHT, {}, {{DEVTYPE_HAL, kMixed}},
                   "　　　Direct3Dデバイスを [ D3DDEVTYPE_HAL ] [ D3DCREATE_MIXED_VERTEXPROCESSING ] で生成"},
        ChoiceCase{"NoTnL", DEVCAPS_HWRASTERIZATION, {}, {{DEVTYPE_HAL, kSoftware}},
                   "　　　Direct3Dデバイスを [ D3DDEVTYPE_HAL ] [ D3DCREATE_SOFTWARE_VERTEXPROCESSING ] で生成"},
        ChoiceCase{"NoRasterization", DEVCAPS_HWTRANSFORMANDLIGHT, {}, {{DEVTYPE_REF, kSoftware}},
                   "　　　Direct3Dデバイスを [ D3DDEVTYPE_REF ] [ D3DCREATE_SOFTWARE_VERTEXPROCESSING ] で生成"},
        ChoiceCase{"HalFailsTwice",
                   DEVCAPS_HWRASTERIZATION | DEVCAPS_HWTRANSFORMANDLIGHT,
                   {DEVTYPE_HAL},
                   {{DEVTYPE_HAL, kMixed}, {DEVTYPE_HAL, kSoftware}, {DEVTYPE_REF, kSoftware}},
                   "　　　Direct3Dデバイスを [ D3DDEVTYPE_REF ] [ D3DCREATE_SOFTWARE_VERTEXPROCESSING ] で生成"},
        ChoiceCase{"NothingWorks",
                   DEVCAPS_HWRASTERIZATION,
                   {DEVTYPE_HAL, DEVTYPE_REF},
                   {{DEVTYPE_HAL, kSoftware}, {DEVTYPE_REF, kSoftware}},
                   nullptr}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_P(DeviceChoiceTest, TriesFromTheFirstChoiceOn)
{
    const ChoiceCase& c = GetParam();
    DeviceCaps caps = MixedCaps();
    caps.devCaps = c.devCaps;
    answers.caps = caps;
    answers.failingTypes = c.failing;
    UseLogFile();
    ASSERT_TRUE(Kesta3D::Initialize());
    // A null `logged` marks the case in which no step succeeds, so Start must return false exactly
    // there.
    EXPECT_EQ(Kesta3D::Start(nullptr, true), c.logged != nullptr);
    EXPECT_EQ(system->attempts, c.attempts);
    const std::string log = LogText();
    if (c.logged) {
        // The log names only the device that was created. In HalFailsTwice that is the REF one,
        // and the two refused attempts before it leave no row between the heading and the result.
        EXPECT_NE(log.find(Bold("　Direct3Dデバイスの生成") + Line(c.logged)), std::string::npos);
        EXPECT_NE(Kesta3D::GetDevice(), nullptr);
    } else {
        // The message carries the text for GFXERR_NOTAVAILABLE, so the result of the failed
        // creation has to reach the log.
        EXPECT_NE(log.find(Red(std::string("　　　エラー：デバイスの作成に失敗 [ ") +
                               Kesta3D::GetErrorString(GFXERR_NOTAVAILABLE) + " ]") +
                           Red("　　　　　　：DirectX側のエラーで無い場合は他のソフトがビデオカードを占有してる可能性があります。")),
                  std::string::npos);
        EXPECT_EQ(Kesta3D::GetDevice(), nullptr);
    }
}

// Covers a whole device life: Start replaces the limits taken from the adapter by those of the
// device, and Finalize gives things back in a fixed order.
TEST_F(AdapterTest, StartLogsTheDevicesOwnLimitsAndFinalizeReleasesInOrder)
{
    // These limits serve as decoys. A point size of 64.000 left over from them would differ from a
    // device that reports another value.
    answers.caps = MixedCaps();
    UseLogFile();
    ASSERT_TRUE(StartDevice());
    std::string log = LogText();

    const std::string start = Section(log, "Kesta3Dクラスの起動", kTitleEnd);
    // The memory is given in bytes and shown in whole megabytes; the shift by 20 divides by
    // 1048576 and drops the remainder.
    EXPECT_NE(start.find(Bold("　推定残テクスチャメモリ容量 <" +
                              std::to_string(Inner().GetAvailableTextureMem() >> 20) + "MB>")),
              std::string::npos);
    // The limits now come from the device, not from the adapter's answers.
    const std::string limits = Section(start, Bold("　現在のデバイス情報を取得"));
    DeviceCaps own;
    ASSERT_EQ(Inner().GetDeviceCaps(&own), RESULT_OK);
    // One break belongs to the heading, which leaves thirteen rows of limits.
    EXPECT_EQ(Occurrences(limits, "<BR>"), 14u);
    char pointSize[32];
    // Formatted with three decimals as in the log, because std::to_string would print six.
    std::snprintf(pointSize, sizeof pointSize, "%.3f", static_cast<double>(own.maxPointSize));
    EXPECT_NE(limits.find(Line(std::string("　　　ポイントサイズ [ ") + pointSize + " ]")), std::string::npos);
    EXPECT_NE(limits.find(Line("　　　最大プリミティブ数 [ " + std::to_string(own.maxPrimitiveCount) + " ]")),
              std::string::npos);
    EXPECT_NE(limits.find(Line("　　　静的フロー制御命令のネスティング [ " +
                               std::to_string(own.vs20StaticFlowControlDepth) + " ]")),
              std::string::npos);
    KestaDeviceCaps caps{};
    Kesta3D::GetDeviceCaps(&caps);
    EXPECT_EQ(caps.maxPointSize, own.maxPointSize);
    EXPECT_EQ(Kesta3D::GetAvailableTextureMemory(), Inner().GetAvailableTextureMem() >> 20);

    Kesta3D::Finalize();
    log = LogText();
    // The three rows are searched as one string, so they must follow each other directly: queries
    // first, then the device, then the system object that created it.
    EXPECT_NE(Section(log, "Kesta3Dクラスの解放")
                  .find(Line("Direct3Dクエリを解放") + Line("Direct3Dデバイスを解放") +
                        Line("Direct3Dオブジェクトを解放")),
              std::string::npos);
    EXPECT_EQ(Kesta3D::GetDevice(), nullptr);
    EXPECT_TRUE(deviceDestroyed);
}

// A manager holds its own reference to the device. Finalize gives up only the engine's share, and
// the device is destroyed when the last manager goes.
TEST_F(AdapterTest, AManagerKeepsTheDeviceAliveAfterFinalize)
{
    ASSERT_TRUE(StartDevice());
    auto manager = std::make_unique<CBaseMgr>(Kesta3D::GetManagerDevice());
    // The device was started without a window, so the manager has none to report.
    EXPECT_EQ(manager->GetFocusWindow(), nullptr);
    Kesta3D::Finalize();
    EXPECT_FALSE(deviceDestroyed);
    manager.reset();
    EXPECT_TRUE(deviceDestroyed);
}

TEST_F(AdapterTest, PresentParametersFollowTheConfiguration)
{
    ASSERT_TRUE(Kesta3D::Initialize());
    const KestaAdapterFormats& a = Kesta3D::AdapterFormats();
    PresentParameters p;
    // Windowed first: the back buffer takes the desktop's format and the last argument, full
    // colour, has no influence on what is checked here.
    Kesta3D::GetPresentParameters(p, nullptr, true, false);
    EXPECT_EQ(p.backBufferWidth, 640u);
    EXPECT_EQ(p.backBufferHeight, 480u);
    EXPECT_EQ(p.backBufferFormat, a.desktopMode.format);
    EXPECT_EQ(p.backBufferCount, 1u);
    EXPECT_EQ(p.swapEffect, SWAPEFFECT_DISCARD);
    EXPECT_TRUE(p.windowed);
    // The automatic depth buffer is off, yet its format is still filled in with the first depth
    // format the adapter listed.
    EXPECT_FALSE(p.enableAutoDepthStencil);
    EXPECT_EQ(p.autoDepthStencilFormat, a.depthStencil.formats[0]);
    EXPECT_EQ(p.flags, PRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_EQ(p.presentationInterval, PRESENT_INTERVAL_DEFAULT);

    Kesta::SetVSync(false);
    // The same structure is passed again without clearing, so each call has to overwrite the
    // fields it decides. Full screen takes the 32-bit mode for full colour and the 16-bit mode
    // otherwise.
    Kesta3D::GetPresentParameters(p, nullptr, false, true);
    EXPECT_EQ(p.backBufferFormat, a.mode32.format);
    EXPECT_FALSE(p.windowed);
    EXPECT_EQ(p.presentationInterval, PRESENT_INTERVAL_IMMEDIATE);
    Kesta3D::GetPresentParameters(p, nullptr, false, false);
    EXPECT_EQ(p.backBufferFormat, a.mode16.format);
}

TEST_F(AdapterTest, SoftwareVertexShadersAboveTheDevicesVersion)
{
    ASSERT_TRUE(StartDevice());
    KestaDeviceCaps caps{};
    Kesta3D::GetDeviceCaps(&caps);
    // The expectations below hold only for a device with version 2.0 and hardware transform and
    // lighting, so other values stop the test here.
    ASSERT_EQ(caps.vertexShaderVersion, VertexShaderVersion(2, 0));
    ASSERT_EQ(caps.hardwareTnL, 1);
    EXPECT_FALSE(Kesta3D::IsSoftwareVertexShader(1, 1));
    EXPECT_FALSE(Kesta3D::IsSoftwareVertexShader(2, 0));
    // Major and minor count together: 2.1 is above 2.0 and needs software, while 2.0 itself still
    // runs on the device.
    EXPECT_TRUE(Kesta3D::IsSoftwareVertexShader(2, 1));
    EXPECT_TRUE(Kesta3D::IsSoftwareVertexShader(3, 0));
}

TEST_F(AdapterTest, WithoutHardwareTnLEveryShaderRunsInSoftware)
{
    DeviceCaps caps = MixedCaps();
    caps.devCaps = DEVCAPS_HWRASTERIZATION;
    // The version is high enough for any shader asked about here, so the true answer for 1.1 can
    // only come from the missing transform and lighting bit. No device is started; the adapter's
    // capabilities are enough.
    caps.vertexShaderVersion = VertexShaderVersion(3, 0);
    answers.caps = caps;
    ASSERT_TRUE(Kesta3D::Initialize());
    EXPECT_TRUE(Kesta3D::IsSoftwareVertexShader(1, 1));
}
