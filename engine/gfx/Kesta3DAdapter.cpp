// The graphics system and adapter 0: its identity, display modes, usable
// formats and capabilities, into the engine log and the tables the format
// lookups and the device creation read.
#include "engine/core/Kesta.h"
#include "engine/core/KestaLog.h"
#include "engine/core/KestaMsgBox.h"
#include "engine/gfx/Kesta3DInternal.h"
#include "platform/PlatMessageBox.h"

#include <algorithm>
#include <iterator>

using namespace plat;

namespace Kesta3D {

namespace {

using namespace detail;

// Each adapter query below passes this index, so the modes, formats and capabilities all describe
// the same adapter.
constexpr uint32_t kAdapter = 0;

// The display modes of the three back-buffer candidates, unique by width,
// height and format, each with the highest refresh rate reported for it.
struct ModeTable {
    // A new mode that arrives when the table is full is dropped without a log line.
    static constexpr uint32_t kCapacity = 256;
    // Entries from 0 up to but not including count are valid; the rest hold default modes.
    uint32_t count = 0;
    DisplayMode modes[kCapacity] = {};

    // True when the mode was new and stored; a full table takes no more.
    bool Add(const DisplayMode& mode)
    {
        // A linear search finds a repeat. If 800 x 600 in one format comes at 60 Hz and then at 75
        // Hz, the first call stores it and returns true. The second raises the stored rate to 75
        // and returns false.
        for (uint32_t i = 0; i < count; ++i) {
            DisplayMode& m = modes[i];
            if (m.width == mode.width && m.height == mode.height && m.format == mode.format) {
                m.refreshRate = std::max(m.refreshRate, mode.refreshRate);
                return false;
            }
        }
        // This test comes after the search, so a full table can still raise the refresh rate of a
        // mode it already holds.
        if (count >= kCapacity)
            return false;
        modes[count++] = mode;
        return true;
    }
};

// Empty means that CreateDirect3D uses the platform's own system. The factory stays in place until
// it is replaced or ResetAdapter clears it.
std::function<GfxSystem*()> g_systemFactory;
// The description functions use this reference without testing it, so CreateDirect3D must have
// succeeded before they run.
GfxRef<GfxSystem> g_system;
// EnumerateModes fills this and ChooseFullScreenModes searches it, so the two must run in that
// order.
ModeTable g_modes;
// Holds zeros until FillCaps first runs. FillCaps then replaces the whole record, and the
// capability log reads from here.
KestaDeviceCaps g_caps{};

// The order matters: modes enter the table in this order, and ChooseFullScreenModes keeps the last
// match. With both 16-bit formats at the screen size, FMT_R5G6B5 therefore wins over FMT_X1R5G5B5.
const Format kBackBufferCandidates[] = {FMT_X8R8G8B8, FMT_X1R5G5B5, FMT_R5G6B5};

// Tested twice, as plain textures and as render targets. The supported lists keep this order, so
// moving an entry changes which format a search from the front meets first.
const Format kTextureCandidates[] = {
    FMT_R5G6B5,       FMT_X1R5G5B5,     FMT_A1R5G5B5,   FMT_A4R4G4B4,      FMT_R8G8B8,       FMT_A8R8G8B8,
    FMT_X8R8G8B8,     FMT_R3G3B2,       FMT_A8,         FMT_A8R3G3B2,      FMT_X4R4G4B4,     FMT_A2B10G10R10,
    FMT_A2R10G10B10,  FMT_A16B16G16R16, FMT_A8P8,       FMT_P8,            FMT_L8,           FMT_L16,
    FMT_A8L8,         FMT_A4L4,         FMT_V8U8,       FMT_Q8W8V8U8,      FMT_V16U16,       FMT_Q16W16V16U16,
    FMT_CxV8U8,       FMT_L6V5U5,       FMT_X8L8V8U8,   FMT_A2W10V10U10,   FMT_G8R8_G8B8,    FMT_R8G8_B8G8,
    FMT_DXT5,         FMT_DXT4,         FMT_DXT3,       FMT_DXT2,          FMT_DXT1,         FMT_UYVY,
    FMT_YUY2,         FMT_D16_LOCKABLE, FMT_D32,        FMT_D15S1,         FMT_D24S8,        FMT_D24X8,
    FMT_D24X4S4,      FMT_D32F_LOCKABLE, FMT_D24FS8,    FMT_D16,           FMT_VERTEXDATA,   FMT_INDEX16,
    FMT_INDEX32,      FMT_R16F,         FMT_G16R16F,    FMT_A16B16G16R16F, FMT_R32F,         FMT_G32R32F,
    FMT_A32B32G32R32F, FMT_G16R16,
};

// These are tested as depth-stencil surfaces, not as textures, and the supported ones are listed
// in this order.
const Format kDepthCandidates[] = {FMT_D16, FMT_D32, FMT_D24S8, FMT_D24X8, FMT_D24X4S4, FMT_D24FS8, FMT_D15S1};

// ---- Adapter description ----

void LogIdentity()
{
    LogHeading("アダプター情報");
    AdapterIdentifier id;
    // A failed query leaves just the heading in the log, and the rest of the description still
    // runs.
    if (Failed(g_system->GetAdapterIdentifier(kAdapter, 0, &id)))
        return;
    // The two 32-bit halves carry four 16-bit numbers. A high half of 0x0006000E and a low half of
    // 0x000A2710 print as product 6 and version 14.10.10000.
    const uint32_t hi = id.driverVersionHigh, lo = id.driverVersionLow;
    LogLine("　　　Name [ %s ]", id.description.c_str());
    LogLine("　　　Device [ %s ]", id.deviceName.c_str());
    LogLine("　　　Driver [ %s ]", id.driver.c_str());
    LogLine("　　　Product [ %u ]", hi >> 16);
    LogLine("　　　Version [ %u.%u.%u ]", hi & 0xFFFF, lo >> 16, lo & 0xFFFF);
    LogBold("　Windows Hardware Quality Lab (WHQL) 認証レベル");
    // 0 and 1 are special codes. Other values pack a date, with the year in the upper 16 bits,
    // then a byte each for month and day; 0x00030201 would print as 3.2.1.
    if (id.whqlLevel == 0)
        LogLine("　　　認証されていない。");
    else if (id.whqlLevel == 1)
        LogLine("　　　WHQL の認証は受けているが、利用できる日付情報はない。");
    else
        LogLine("　　　%u.%u.%u", id.whqlLevel >> 16, (id.whqlLevel >> 8) & 0xFF, id.whqlLevel & 0xFF);
}

void LogDesktopMode()
{
    LogHeading("現在の画面情報");
    // A reference into the shared tables, so the query writes the mode straight to where
    // CheckAllFormats reads its fallback format.
    DisplayMode& desktop = AdapterFormats().desktopMode;
    if (Failed(g_system->GetAdapterDisplayMode(kAdapter, &desktop)))
        return;
    LogLine("　　　Width [ %u ]", desktop.width);
    LogLine("　　　Height [ %u ]", desktop.height);
    LogLine("　　　RefreshRate [ %u ]", desktop.refreshRate);
    LogLine("　　　Format [ %s ]", GetFormatName(desktop.format));
}

void EnumerateModes()
{
    LogHeading("使用可能な画面モードを列挙");
    // Starting from an empty table keeps modes of an earlier description out when the adapter is
    // described again.
    g_modes = ModeTable();
    for (Format candidate : kBackBufferCandidates) {
        // Mode indices count from 0 separately for each format, so the count is asked for per
        // candidate. A format without modes gets no heading.
        const uint32_t count = g_system->GetAdapterModeCount(kAdapter, candidate);
        if (count == 0)
            continue;
        LogBold("　BackBuffer Format [ %s ]", GetFormatName(candidate));
        for (uint32_t i = 0; i < count; ++i) {
            DisplayMode mode;
            // One mode that cannot be read is skipped and the remaining indices are still tried.
            if (Failed(g_system->EnumAdapterModes(kAdapter, candidate, i, &mode)))
                continue;
            // Only a newly stored mode is logged; a repeat at another refresh rate just updates
            // the table.
            if (g_modes.Add(mode))
                LogLine("　　　[ %u x %u ] [ %uHz ]", mode.width, mode.height, mode.refreshRate);
        }
    }
}

void ChooseFullScreenModes()
{
    LogHeading("フルスクリーン用ディスプレイモードの検索");
    KestaAdapterFormats& a = AdapterFormats();
    // Both records are cleared first, so a mode from an earlier description cannot survive when
    // nothing matches the present screen size.
    a.mode16 = DisplayMode();
    a.mode32 = DisplayMode();
    int32_t width = 0, height = 0;
    Kesta::GetScreenInfo(&width, &height, nullptr);
    for (uint32_t i = 0; i < g_modes.count; ++i) {
        const DisplayMode& m = g_modes.modes[i];
        // Both sides are widened to 64 bits because the mode sizes are unsigned and the screen
        // size is signed. A negative screen size then matches nothing instead of wrapping to a
        // large number.
        if (static_cast<int64_t>(m.width) != width || static_cast<int64_t>(m.height) != height)
            continue;
        // Later matches overwrite earlier ones. The table is unique by size and format, so only
        // the two 16-bit formats can compete for one record.
        if (m.format == FMT_X8R8G8B8)
            a.mode32 = m;
        else if (m.format == FMT_R5G6B5 || m.format == FMT_X1R5G5B5)
            a.mode16 = m;
    }
    LogLine("　　　16BitColor [ %s ]", GetFormatName(a.mode16.format));
    LogLine("　　　32BitColor [ %s ]", GetFormatName(a.mode32.format));
}

// Taking the array by reference lets the compiler supply N, so a candidate table can grow without
// a separate count to maintain.
template <size_t N>
void CheckFormats(const char* heading, const Format (&candidates)[N], uint32_t usage, ResourceType type,
                  Format adapterFormat, KestaFormatList* list)
{
    // The heading goes in as an argument, so a percent sign in it would be printed and not read as
    // a conversion.
    LogHeading("%s", heading);
    *list = KestaFormatList();
    // The list is emptied before this loop. A format is added only after the adapter accepts it,
    // and logged only after it was added, so the log and the list agree.
    for (Format f : candidates)
        if (Succeeded(g_system->CheckDeviceFormat(kAdapter, DEVTYPE_HAL, adapterFormat, usage, type, f)) &&
            list->Add(f))
            LogLine("　　　[ %s ]", GetFormatName(f));
}

void CheckAllFormats()
{
    KestaAdapterFormats& a = AdapterFormats();
    // Support depends on the display format in use. The 32-bit full-screen mode is preferred, and
    // the desktop format stands in when no such mode fits the screen size. ChooseFullScreenModes
    // and LogDesktopMode must therefore have run already.
    const Format adapterFormat = a.mode32.format != FMT_UNKNOWN ? a.mode32.format : a.desktopMode.format;
    CheckFormats("使用可能なテクスチャフォーマットを列挙", kTextureCandidates, 0, RTYPE_TEXTURE, adapterFormat,
                 &a.texture);
    // The same candidates are asked about again with the render-target usage, since a format that
    // can be sampled need not be one that can be drawn into.
    CheckFormats("使用可能なレンダリングターゲットテクスチャフォーマットを列挙", kTextureCandidates,
                 USAGE_RENDERTARGET, RTYPE_TEXTURE, adapterFormat, &a.renderTarget);
    CheckFormats("使用可能な深度バッファフォーマットを列挙", kDepthCandidates, USAGE_DEPTHSTENCIL, RTYPE_SURFACE,
                 adapterFormat, &a.depthStencil);
}

// ---- Capabilities ----

uint8_t Bit(uint32_t bits, uint32_t bit) { return (bits & bit) != 0 ? 1 : 0; }

// Flag i answers for bit order[i], so the order table defines what each array index means. The
// shared N makes a table of another length fail to compile.
template <size_t N>
void FillFlags(uint8_t (&flags)[N], uint32_t bits, const uint32_t (&order)[N])
{
    for (size_t i = 0; i < N; ++i)
        flags[i] = Bit(bits, order[i]);
}

// Runs parallel to kZCompareNames: index 3 is PCMPCAPS_GREATEREQUAL here and its label there.
// Reordering one table alone would log flags under the wrong names.
const uint32_t kZCompareBits[KestaDeviceCaps::kZCompareCount] = {
    PCMPCAPS_ALWAYS, PCMPCAPS_EQUAL, PCMPCAPS_GREATER, PCMPCAPS_GREATEREQUAL,
    PCMPCAPS_LESS,   PCMPCAPS_LESSEQUAL, PCMPCAPS_NEVER, PCMPCAPS_NOTEQUAL};

// Serves both the source and the destination factors, and must keep the order of kBlendNames.
const uint32_t kBlendBits[KestaDeviceCaps::kBlendFactorCount] = {
    PBLENDCAPS_BLENDFACTOR,  PBLENDCAPS_BOTHINVSRCALPHA, PBLENDCAPS_BOTHSRCALPHA, PBLENDCAPS_DESTALPHA,
    PBLENDCAPS_DESTCOLOR,    PBLENDCAPS_INVDESTALPHA,    PBLENDCAPS_INVDESTCOLOR, PBLENDCAPS_INVSRCALPHA,
    PBLENDCAPS_INVSRCCOLOR,  PBLENDCAPS_ONE,             PBLENDCAPS_SRCALPHA,     PBLENDCAPS_SRCALPHASAT,
    PBLENDCAPS_SRCCOLOR,     PBLENDCAPS_ZERO};

// Must keep the order of kAddressNames.
const uint32_t kAddressBits[KestaDeviceCaps::kAddressCount] = {
    PTADDRESSCAPS_BORDER, PTADDRESSCAPS_CLAMP, PTADDRESSCAPS_INDEPENDENTUV,
    PTADDRESSCAPS_MIRROR, PTADDRESSCAPS_MIRRORONCE, PTADDRESSCAPS_WRAP};

// Must keep the order of kStencilNames.
const uint32_t kStencilBits[KestaDeviceCaps::kStencilCount] = {
    STENCILCAPS_KEEP, STENCILCAPS_ZERO, STENCILCAPS_REPLACE, STENCILCAPS_INCRSAT, STENCILCAPS_DECRSAT,
    STENCILCAPS_INVERT, STENCILCAPS_INCR, STENCILCAPS_DECR, STENCILCAPS_TWOSIDED};

// ---- Capability log ----

using FlagField = uint8_t KestaDeviceCaps::*;
using CountField = uint32_t KestaDeviceCaps::*;
using FloatField = float KestaDeviceCaps::*;

// The field is a pointer to member, so these constant tables hold no values; the flag is read from
// g_caps when the line is logged.
struct FlagLine {
    const char* label;
    FlagField field;
};

// A number line: its whole format, and the field it shows.
struct NumberLine {
    // The conversions must fit the row's kind: one floating-point conversion for real, one %u for
    // a plain count, two %u for a version.
    const char* format;
    CountField count;  // an unsigned number, or a shader version when `version`
    FloatField real;   // used when set
    bool version;
};

const FlagLine kDeviceFlags[] = {
    {"ピュアデバイス", &KestaDeviceCaps::pureDevice},
    {"ハードウェアＴｎＬ", &KestaDeviceCaps::hardwareTnL},
    {"ハードウェアラスタライズ", &KestaDeviceCaps::hardwareRasterization},
    {"縮小異方性フィルタリング", &KestaDeviceCaps::minAnisotropic},
    {"拡大異方性フィルタリング", &KestaDeviceCaps::magAnisotropic},
    {"ディザリング", &KestaDeviceCaps::dither},
    {"深度バイアス", &KestaDeviceCaps::depthBias},
    {"Ｗバッファ", &KestaDeviceCaps::wBuffer},
    {"ミップマップ自動生成", &KestaDeviceCaps::autoGenMipmap},
};

const char* const kZCompareNames[KestaDeviceCaps::kZCompareCount] = {
    "ALWAYS", "EQUAL", "GREATER", "GREATER EQUA", "LESS", "LESS EQUAL", "NEVER", "NOT EQUAL"};

const char* const kBlendNames[KestaDeviceCaps::kBlendFactorCount] = {
    "BLEND FACTOR",   "BOTH INVSRC",   "BOTH SRC", "DEST ALPHA", "DEST COLOR",    "INV DEST ALPHA", "INV DEST COLOR",
    "INV SRC ALPHA",  "INV SRC COLOR", "ONE",      "SRC ALPHA",  "SRC ALPHA SAT", "SRC COLOR",      "ZERO"};

const char* const kAddressNames[KestaDeviceCaps::kAddressCount] = {"BORDER", "CLAMP",        "INDEPENDENT",
                                                                   "MIRROR", "MIRROR RONCE", "WRAP"};

const char* const kStencilNames[KestaDeviceCaps::kStencilCount] = {
    "KEEP", "ZERO", "REPLACE", "INCRSAT", "DECRSAT", "INVERT", "INCR", "DECR", "TWO SIDED"};

const NumberLine kTextureNumbers[] = {
    {"　　　テクスチャ最大横幅 [ %u ]", &KestaDeviceCaps::maxTextureWidth, nullptr, false},
    {"　　　テクスチャ最大縦幅 [ %u ]", &KestaDeviceCaps::maxTextureHeight, nullptr, false},
    {"　　　テクスチャ最大リピート数 [ %u ]", &KestaDeviceCaps::maxTextureRepeat, nullptr, false},
    {"　　　テクスチャ最大アスペクト [ %u ]", &KestaDeviceCaps::maxTextureAspectRatio, nullptr, false},
    {"　　　テクスチャ異方性の次数 [ %u ]", &KestaDeviceCaps::maxAnisotropy, nullptr, false},
};

// The last section; the device's own limits are logged again after creation
// from the point size on.
const NumberLine kOtherNumbers[] = {
    {"　　　最大ｗ値 [ %lf ]", nullptr, &KestaDeviceCaps::maxVertexW, false},
    {"　　　ガードバンド　左 [ %.3lf ]", nullptr, &KestaDeviceCaps::guardBandLeft, false},
    {"　　　ガードバンド　上 [ %.3lf ]", nullptr, &KestaDeviceCaps::guardBandTop, false},
    {"　　　ガードバンド　右 [ %.3lf ]", nullptr, &KestaDeviceCaps::guardBandRight, false},
    {"　　　ガードバンド　下 [ %.3lf ]", nullptr, &KestaDeviceCaps::guardBandBottom, false},
    {"　　　ポイントサイズ [ %.3lf ]", nullptr, &KestaDeviceCaps::maxPointSize, false},
    {"　　　最大プリミティブ数 [ %u ]", &KestaDeviceCaps::maxPrimitiveCount, nullptr, false},
    {"　　　最大インデックス数 [ %u ]", &KestaDeviceCaps::maxVertexIndex, nullptr, false},
    {"　　　最大テクスチャステージ数 [ %u ]", &KestaDeviceCaps::maxTextureBlendStages, nullptr, false},
    {"　　　最大マルチテクスチャ数 [ %u ]", &KestaDeviceCaps::maxSimultaneousTextures, nullptr, false},
    {"　　　最大ハードウェアライト数 [ %u ]", &KestaDeviceCaps::maxActiveLights, nullptr, false},
    {"　　　最大ブレンドマトリックス数 [ %u ]", &KestaDeviceCaps::maxVertexBlendMatrices, nullptr, false},
    {"　　　最大ブレンドインデックス数 [ %u ]", &KestaDeviceCaps::maxVertexBlendMatrixIndex, nullptr, false},
    {"　　　最大頂点シェーダー定数数 [ %u ]", &KestaDeviceCaps::maxVertexShaderConst, nullptr, false},
    {"　　　頂点シェーダーバージョン [ %u.%u ]", &KestaDeviceCaps::vertexShaderVersion, nullptr, true},
    {"　　　ピクセルシェーダーバージョン[ %u.%u ]", &KestaDeviceCaps::pixelShaderVersion, nullptr, true},
    {"　　　動的フロー制御命令のネスティング [ %u ]", &KestaDeviceCaps::dynamicFlowControlDepth, nullptr, false},
    {"　　　静的フロー制御命令のネスティング [ %u ]", &KestaDeviceCaps::staticFlowControlDepth, nullptr, false},
};
// Skips the five rows for the largest w and the four guard bands. Adding or removing a row above
// the point size means changing this index too.
constexpr size_t kFirstDeviceLimit = 5;  // the point size

void LogFlag(bool set, const char* prefix, const char* label)
{
    LogLine("　　　[ %s ] %s%s", set ? "○" : "×", prefix, label);
}

template <size_t N>
void LogFlagArray(const uint8_t (&flags)[N], const char* prefix, const char* const (&labels)[N])
{
    for (size_t i = 0; i < N; ++i)
        LogFlag(flags[i] != 0, prefix, labels[i]);
}

void LogNumbers(const NumberLine* first, const NumberLine* last)
{
    for (const NumberLine* line = first; line != last; ++line) {
        // This must be tested first, because rows with a real field have a null count. The version
        // branch masks out two bytes, major then minor, so 0xFFFE0300 prints as 3.0.
        if (line->real)
            LogLine(line->format, static_cast<double>(g_caps.*(line->real)));
        else if (line->version)
            LogLine(line->format, (g_caps.*(line->count) >> 8) & 0xFF, g_caps.*(line->count) & 0xFF);
        else
            LogLine(line->format, g_caps.*(line->count));
    }
}

// Reads g_caps throughout, so FillCaps has to come first.
void LogCapabilities()
{
    LogBold("　デバイス能力");
    for (const FlagLine& f : kDeviceFlags)
        LogFlag(g_caps.*(f.field) != 0, "", f.label);
    LogBold("　深度テスト能力");
    LogFlagArray(g_caps.zCompare, "深度テスト ", kZCompareNames);
    LogBold("　ソースブレンド能力");
    LogFlagArray(g_caps.sourceBlend, "ソースブレンド ", kBlendNames);
    LogBold("　デストブレンド能力");
    LogFlagArray(g_caps.destBlend, "デストブレンド ", kBlendNames);
    LogBold("　テクスチャ能力");
    LogFlag(g_caps.cubeMap != 0, "", "キューブマップ");
    LogFlag(g_caps.mipMap != 0, "", "ミップマップ");
    LogFlag(g_caps.perspective != 0, "", "パースペクティブコレクト");
    // This bit and the next are restrictions, so the test is reversed: a clear pow2 bit logs a
    // circle for textures whose sizes are not powers of two.
    LogFlag(g_caps.pow2 == 0, "", "２のべき乗以外のテクスチャ");
    LogFlag(g_caps.squareOnly == 0, "", "正方形以外のテクスチャ");
    LogFlagArray(g_caps.textureAddress, "テクスチャ ", kAddressNames);
    LogNumbers(std::begin(kTextureNumbers), std::end(kTextureNumbers));
    LogBold("　ステンシル能力");
    LogFlagArray(g_caps.stencil, "ステンシル ", kStencilNames);
    LogBold("　その他");
    LogNumbers(std::begin(kOtherNumbers), std::end(kOtherNumbers));
}

}  // namespace

namespace detail {

// Hands out a borrowed pointer, null until CreateDirect3D succeeds and again after the system is
// released.
GfxSystem* System() { return g_system.Get(); }

// Drops only the system reference. The mode table, format lists and capabilities stay readable,
// unlike after ResetAdapter.
void ReleaseSystem() { g_system.Reset(); }

// Returns the live record, not a copy, so a reference that is kept shows new values after the next
// FillCaps.
const KestaDeviceCaps& Caps() { return g_caps; }

void FillCaps(const DeviceCaps& c)
{
    // The record is built in a zeroed local and assigned to g_caps at the end, so nothing from the
    // previous capabilities remains.
    KestaDeviceCaps k{};
    k.pureDevice = Bit(c.devCaps, DEVCAPS_PUREDEVICE);
    k.hardwareTnL = Bit(c.devCaps, DEVCAPS_HWTRANSFORMANDLIGHT);
    k.hardwareRasterization = Bit(c.devCaps, DEVCAPS_HWRASTERIZATION);
    k.deviceType = c.deviceType;
    k.minAnisotropic = Bit(c.textureFilterCaps, PTFILTERCAPS_MINFANISOTROPIC);
    k.magAnisotropic = Bit(c.textureFilterCaps, PTFILTERCAPS_MAGFANISOTROPIC);
    k.dither = Bit(c.rasterCaps, PRASTERCAPS_DITHER);
    k.depthBias = Bit(c.rasterCaps, PRASTERCAPS_DEPTHBIAS);
    k.wBuffer = Bit(c.rasterCaps, PRASTERCAPS_WBUFFER);
    k.autoGenMipmap = Bit(c.caps2, CAPS2_CANAUTOGENMIPMAP);
    FillFlags(k.zCompare, c.zCmpCaps, kZCompareBits);
    FillFlags(k.sourceBlend, c.srcBlendCaps, kBlendBits);
    FillFlags(k.destBlend, c.destBlendCaps, kBlendBits);
    k.cubeMap = Bit(c.textureCaps, PTEXTURECAPS_CUBEMAP);
    k.mipMap = Bit(c.textureCaps, PTEXTURECAPS_MIPMAP);
    k.perspective = Bit(c.textureCaps, PTEXTURECAPS_PERSPECTIVE);
    // Stored as reported, so 1 means that the restriction applies; LogCapabilities turns it round
    // for display.
    k.pow2 = Bit(c.textureCaps, PTEXTURECAPS_POW2);
    k.squareOnly = Bit(c.textureCaps, PTEXTURECAPS_SQUAREONLY);
    FillFlags(k.textureAddress, c.textureAddressCaps, kAddressBits);
    k.maxAnisotropy = c.maxAnisotropy;
    k.maxTextureWidth = c.maxTextureWidth;
    k.maxTextureHeight = c.maxTextureHeight;
    k.maxTextureRepeat = c.maxTextureRepeat;
    k.maxTextureAspectRatio = c.maxTextureAspectRatio;
    FillFlags(k.stencil, c.stencilCaps, kStencilBits);
    k.maxVertexW = c.maxVertexW;
    k.guardBandLeft = c.guardBandLeft;
    k.guardBandTop = c.guardBandTop;
    k.guardBandRight = c.guardBandRight;
    k.guardBandBottom = c.guardBandBottom;
    k.maxPointSize = c.maxPointSize;
    k.maxPrimitiveCount = c.maxPrimitiveCount;
    k.maxVertexIndex = c.maxVertexIndex;
    k.maxTextureBlendStages = c.maxTextureBlendStages;
    k.maxSimultaneousTextures = c.maxSimultaneousTextures;
    k.maxActiveLights = c.maxActiveLights;
    k.maxVertexBlendMatrices = c.maxVertexBlendMatrices;
    k.maxVertexBlendMatrixIndex = c.maxVertexBlendMatrixIndex;
    k.vertexShaderVersion = c.vertexShaderVersion;
    k.pixelShaderVersion = c.pixelShaderVersion;
    k.maxVertexShaderConst = c.maxVertexShaderConst;
    // The cast fits the unsigned fields that LogNumbers prints with %u.
    k.dynamicFlowControlDepth = static_cast<uint32_t>(c.vs20DynamicFlowControlDepth);
    k.staticFlowControlDepth = static_cast<uint32_t>(c.vs20StaticFlowControlDepth);
    g_caps = k;
}

// Prints whatever g_caps holds now, so the device's own capabilities must have gone through
// FillCaps before this shows them.
void LogDeviceLimits() { LogNumbers(std::begin(kOtherNumbers) + kFirstDeviceLimit, std::end(kOtherNumbers)); }

// Also drops the factory, so a test that wants its own system must set it again after this.
// Assigning a default KestaAdapterFormats clears the full-color flag along with the lists and
// modes.
void ResetAdapter()
{
    g_system.Reset();
    g_systemFactory = nullptr;
    g_modes = ModeTable();
    g_caps = KestaDeviceCaps{};
    AdapterFormats() = KestaAdapterFormats();
}

}  // namespace detail

bool Initialize()
{
    KestaLog::PrintTitle("Kesta3Dクラスの初期化");
    if (InitAdapter())
        return true;
    Kesta::MsgBox(MSGBOX_ICONERROR, "Kesta3D", "アダプターの初期化に失敗");
    return false;
}

// The short circuit matters: the two later steps call through g_system, which is null when
// CreateDirect3D fails.
bool InitAdapter() { return CreateDirect3D() && LogAdapterInfo() && LogDeviceCaps(); }

bool CreateDirect3D()
{
    // The software device is part of the program: there is no library to
    // load, so only the creation of the system itself can fail.
    g_system = GfxRef<GfxSystem>(g_systemFactory ? g_systemFactory() : CreateGfxSystem());
    // On failure the error goes to both the log and a message box here, before Initialize shows
    // its own more general box.
    if (g_system)
        return true;
    LogRed("　　　エラー : Direct3Dオブジェクトの生成に失敗");
    LogRed("　　　DirectX9cが正しくインストールされているか確認して下さい");
    Kesta::MsgBox(MSGBOX_ICONERROR, "Kesta3D",
                  "Direct3Dオブジェクトの生成に失敗\nDirectX9cが正しくインストールされているか\n確認して下さい");
    return false;
}

// The order is a dependency chain: the mode search needs the enumerated table, and the format
// checks need the chosen 32-bit mode or the desktop format. Failed queries only shorten the log,
// so the result is true in every case.
bool LogAdapterInfo()
{
    LogIdentity();
    LogDesktopMode();
    EnumerateModes();
    ChooseFullScreenModes();
    CheckAllFormats();
    return true;
}

bool LogDeviceCaps()
{
    LogHeading("デバイス能力の取得");
    DeviceCaps caps;
    // Asks about the same device type that CheckFormats tests, so the capabilities and the format
    // lists describe one kind of device.
    g_system->GetDeviceCaps(kAdapter, DEVTYPE_HAL, &caps);
    FillCaps(caps);
    LogCapabilities();
    return true;
}

// Only records the choice; nothing here changes a device that already exists.
void SetFullColorMode(bool fullColor) { AdapterFormats().fullColor = fullColor; }

void GetDeviceCaps(KestaDeviceCaps* out)
{
    // A null pointer is ignored. The caller gets a copy, which later FillCaps calls do not change.
    if (out)
        *out = g_caps;
}

// Takes effect at the next CreateDirect3D; a system already held stays in use until then.
void SetSystemFactory(std::function<GfxSystem*()> factory) { g_systemFactory = std::move(factory); }

}  // namespace Kesta3D
