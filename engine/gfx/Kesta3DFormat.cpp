// Engine format codes, format names and result texts.
#include "engine/gfx/Kesta3D.h"

#include "engine/core/Kesta.h"

#include <cstring>
#include <iterator>

using namespace plat;

// Turns engine format codes into device formats, and formats and results into text. GetFormat
// walks a code's candidates in order of preference and returns the first one found in the matching
// list of g_adapterFormats, which AdapterFormats hands out for changing. The two general texture
// codes instead try four plain codes in turn, each through GetFormat again. The name and error
// lookups scan a table and return a static buffer, so a result holds only until the next call of
// the same function.
bool KestaFormatList::Contains(Format format) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (formats[i] == format)
            return true;
    return false;
}

// A full list refuses the format and stays unchanged, so count never passes kCapacity here.
// Duplicates are not looked for; a caller that minds them asks Contains first.
bool KestaFormatList::Add(Format format)
{
    if (count >= kCapacity)
        return false;
    formats[count++] = format;
    return true;
}

namespace Kesta3D {
namespace {

// While its lists are empty, every code that searches them gives FMT_UNKNOWN.
KestaAdapterFormats g_adapterFormats;

// Names the adapter list a code is checked against. None is for codes that GetFormat answers
// without a search.
enum class Searched { None, Texture, RenderTarget, DepthStencil };

// Candidates of each code; a zero entry ends a list.
struct FormatCandidates {
    Searched list;
    // The longest row has five entries, so at least one zero is left to end each list.
    Format candidates[6];
};

// The code itself is the index, so rows must stay in the order of the FORMAT_ values. Within a row
// the first supported format wins: FORMAT_DXT5 gives DXT3 on an adapter that lists DXT3 and DXT1
// but not DXT5. Rows 0 and 7 only hold their places, as GetFormat answers those codes earlier.
const FormatCandidates kCandidates[] = {
    /* 0 FORMAT_DIRECT */ {Searched::None, {}},
    /* 1 FORMAT_DEPTH16 */ {Searched::DepthStencil, {FMT_D16_LOCKABLE, FMT_D16, FMT_D15S1}},
    /* 2 FORMAT_DEPTH32 */ {Searched::DepthStencil, {FMT_D32, FMT_D24S8, FMT_D24X8, FMT_D24X4S4, FMT_D24FS8}},
    /* 3 FORMAT_DEPTHSTENCIL */ {Searched::DepthStencil, {FMT_D24S8, FMT_D24X4S4, FMT_D24FS8, FMT_D15S1}},
    /* 4 FORMAT_DXT1 */ {Searched::Texture, {FMT_DXT1}},
    /* 5 FORMAT_DXT3 */ {Searched::Texture, {FMT_DXT3, FMT_DXT1}},
    /* 6 FORMAT_DXT5 */ {Searched::Texture, {FMT_DXT5, FMT_DXT3, FMT_DXT1}},
    /* 7 FORMAT_BACKBUFFER */ {Searched::None, {}},
    /* 8 FORMAT_TARGET16 */ {Searched::RenderTarget, {FMT_A4R4G4B4, FMT_A1R5G5B5, FMT_X1R5G5B5}},
    /* 9 FORMAT_TARGET32 */ {Searched::RenderTarget, {FMT_A8R8G8B8, FMT_X8R8G8B8}},
    /* 10 FORMAT_TARGETFLOAT */ {Searched::RenderTarget, {FMT_A32B32G32R32F, FMT_A16B16G16R16F}},
    /* 11 FORMAT_ALPHAONLY */ {Searched::Texture, {FMT_A8, FMT_A8R3G3B2, FMT_A8R8G8B8, FMT_A4R4G4B4}},
    /* 12 FORMAT_TEXTURE32 */ {Searched::Texture, {FMT_A8R8G8B8}},
    /* 13 FORMAT_TEXTURE16 */ {Searched::Texture, {FMT_A4R4G4B4, FMT_A1R5G5B5, FMT_A8R3G3B2}},
};

// Codes made of other codes, tried in order.
const int32_t kTextureChain[] = {FORMAT_TEXTURE32, FORMAT_TEXTURE16, FORMAT_DXT5, FORMAT_DXT3};
// Same codes as above with the compressed ones first. If the adapter lists only A4R4G4B4 and DXT5
// as textures, this chain gives DXT5 and kTextureChain gives A4R4G4B4.
const int32_t kCompressedChain[] = {FORMAT_DXT5, FORMAT_DXT3, FORMAT_TEXTURE32, FORMAT_TEXTURE16};

const KestaFormatList* ListFor(Searched which)
{
    switch (which) {
    case Searched::Texture: return &g_adapterFormats.texture;
    case Searched::RenderTarget: return &g_adapterFormats.renderTarget;
    case Searched::DepthStencil: return &g_adapterFormats.depthStencil;
    case Searched::None: break;
    }
    // A null list makes GetFormat pass over the candidates and end at FMT_UNKNOWN.
    return nullptr;
}

// Calls GetFormat for each code, and GetFormat calls this for the two chain codes. The chains may
// therefore hold only plain codes from kCandidates; a chain code inside one would recurse without
// end.
Format FirstOfChain(const int32_t (&chain)[4])
{
    for (int32_t code : chain) {
        const Format f = GetFormat(code);
        if (f != FMT_UNKNOWN)
            return f;
    }
    return FMT_UNKNOWN;
}

// Gives the format that GetPresentParameters puts into the present parameters for the same mode.
// Start passes it the same fullColor flag, which keeps the two in step.
Format BackBufferFormat(bool windowed)
{
    const KestaAdapterFormats& a = g_adapterFormats;
    if (windowed)
        return a.desktopMode.format;
    return a.fullColor ? a.mode32.format : a.mode16.format;
}

struct FormatName {
    Format format;
    const char* name;
};

// Searched from the top by GetFormatName. A format without a row is reported as UNKNOWN, just like
// FMT_UNKNOWN itself.
const FormatName kFormatNames[] = {
    {FMT_UNKNOWN, "UNKNOWN"},
    {FMT_R8G8B8, "R8G8B8"},
    {FMT_A8R8G8B8, "A8R8G8B8"},
    {FMT_X8R8G8B8, "X8R8G8B8"},
    {FMT_R5G6B5, "R5G6B5"},
    {FMT_X1R5G5B5, "X1R5G5B5"},
    {FMT_A1R5G5B5, "A1R5G5B5"},
    {FMT_A4R4G4B4, "A4R4G4B4"},
    {FMT_R3G3B2, "R3G3B2"},
    {FMT_A8, "A8"},
    {FMT_A8R3G3B2, "A8R3G3B2"},
    {FMT_X4R4G4B4, "X4R4G4B4"},
    {FMT_A2B10G10R10, "A2B10G10R10"},
    {FMT_A8B8G8R8, "A8B8G8R8"},
    {FMT_X8B8G8R8, "X8B8G8R8"},
    {FMT_G16R16, "G16R16"},
    {FMT_A2R10G10B10, "A2R10G10B10"},
    {FMT_A16B16G16R16, "A16B16G16R16"},
    {FMT_A8P8, "A8P8"},
    {FMT_P8, "P8"},
    {FMT_L8, "L8"},
    {FMT_A8L8, "A8L8"},
    {FMT_A4L4, "A4L4"},
    {FMT_V8U8, "V8U8"},
    {FMT_L6V5U5, "L6V5U5"},
    {FMT_X8L8V8U8, "X8L8V8U8"},
    {FMT_Q8W8V8U8, "Q8W8V8U8"},
    {FMT_V16U16, "V16U16"},
    {FMT_A2W10V10U10, "A2W10V10U10"},
    {FMT_UYVY, "UYVY"},
    {FMT_R8G8_B8G8, "R8G8_B8G8"},
    {FMT_YUY2, "YUY2"},
    {FMT_G8R8_G8B8, "G8R8_G8B8"},
    {FMT_DXT1, "DXT1"},
    {FMT_DXT2, "DXT2"},
    {FMT_DXT3, "DXT3"},
    {FMT_DXT4, "DXT4"},
    {FMT_DXT5, "DXT5"},
    {FMT_D16_LOCKABLE, "D16_LOCKABLE"},
    {FMT_D32, "D32"},
    {FMT_D15S1, "D15S1"},
    {FMT_D24S8, "D24S8"},
    {FMT_D24X8, "D24X8"},
    {FMT_D24X4S4, "D24X4S4"},
    {FMT_D16, "D16"},
    {FMT_D32F_LOCKABLE, "D32F_LOCKABLE"},
    {FMT_D24FS8, "D24FS8"},
    {FMT_L16, "L16"},
    {FMT_VERTEXDATA, "VERTEXDATA"},
    {FMT_INDEX16, "INDEX16"},
    {FMT_INDEX32, "INDEX32"},
    {FMT_Q16W16V16U16, "Q16W16V16U16"},
    {FMT_R16F, "R16F"},
    {FMT_G16R16F, "G16R16F"},
    {FMT_A16B16G16R16F, "A16B16G16R16F"},
    {FMT_R32F, "R32F"},
    {FMT_G32R32F, "G32R32F"},
    {FMT_A32B32G32R32F, "A32B32G32R32F"},
    {FMT_CxV8U8, "CxV8U8"},
};

struct ErrorText {
    Result result;
    const char* text;
};

// Searched by exact value, so a result that is merely some other success or failure code gets
// kUnknownError.
const ErrorText kErrorTexts[] = {
    {RESULT_OK, "エラーは発生していない。"},
    {RESULT_FAIL, "Direct3D サブシステム内で原因不明のエラーが発生した。"},
    {RESULT_OUTOFMEMORY, "Direct3D が呼び出しを完了するための十分なメモリを割り当てることができなかった。"},
    {RESULT_INVALIDARG, "無効なパラメータが戻ってくる関数に渡された。"},
    {GFXERR_OUTOFVIDEOMEMORY, "Direct3D が処理を行うのに十分なディスプレイ メモリがない。"},
    {GFXERR_WRONGTEXTUREFORMAT, "テクスチャ サーフェスのピクセル フォーマットが有効でない。"},
    {GFXERR_UNSUPPORTEDCOLOROPERATION, "カラー値に対して指定されているテクスチャ ブレンディング処理を、デバイスがサポートしていない。"},
    {GFXERR_UNSUPPORTEDCOLORARG, "カラー値に対して指定されているテクスチャ ブレンディング引数を、デバイスがサポートしていない。"},
    {GFXERR_UNSUPPORTEDALPHAOPERATION, "アルファ チャネルに対して指定されているテクスチャ ブレンディング処理を、デバイスがサポートしていない。"},
    {GFXERR_UNSUPPORTEDALPHAARG, "アルファ チャネルに対して指定されているテクスチャ ブレンディング引数を、デバイスがサポートしていない。"},
    {GFXERR_TOOMANYOPERATIONS, "デバイスがサポートしている以上のテクスチャ フィルタリング処理を、アプリケーションが要求している。"},
    {GFXERR_CONFLICTINGTEXTUREFILTER, "現在のテクスチャ フィルタは一緒に使用できない。"},
    {GFXERR_UNSUPPORTEDFACTORVALUE, "デバイスが指定されたテクスチャ係数値をサポートしていない。"},
    {GFXERR_CONFLICTINGRENDERSTATE, "現在設定されているレンダリング ステートは一緒に使用できない。"},
    {GFXERR_UNSUPPORTEDTEXTUREFILTER, "デバイスが指定されたテクスチャ フィルタをサポートしていない。"},
    {GFXERR_CONFLICTINGTEXTUREPALETTE, "現在のテクスチャは同時に使用できない。一般にマルチテクスチャ デバイスにおいて、同時に有効にされたパレット化テクスチャで同じパレットを共有する必要がある場合に発生する。"},
    {GFXERR_DRIVERINTERNALERROR, "内部ドライバ エラー。"},
    {GFXERR_NOTFOUND, "要求された項目が見つからなかった。"},
    {GFXERR_MOREDATA, "指定されたバッファ サイズに保持できる以上のデータが存在する。"},
    {GFXERR_DEVICELOST, "デバイスが失われていて、現時点では復元できないため、レンダリングは不可能である。"},
    {GFXERR_DEVICENOTRESET, "デバイスはリセットできない。"},
    {GFXERR_NOTAVAILABLE, "このデバイスは、照会されたテクニックをサポートしていない。"},
    {GFXERR_INVALIDDEVICE, "要求されたデバイスの種類が有効でない。"},
    {GFXERR_INVALIDCALL, "メソッドの呼び出しが無効である。たとえば、メソッドのパラメータに無効な値が設定されている場合など。"},
    {GFXXERR_CANNOTMODIFYINDEXBUFFER, "インデックス バッファを変更できない。 "},
    {GFXXERR_INVALIDMESH, "メッシュが無効である。 "},
    {GFXXERR_CANNOTATTRSORT, "最適化テクニックとして属性のソート (D3DXMESHOPT_ATTRSORT) はサポートされていない。 "},
    {GFXXERR_SKINNINGNOTSUPPORTED, "スキニングはサポートされていない。 "},
    {GFXXERR_TOOMANYINFLUENCES, "指定された影響が多すぎる。 "},
    {GFXXERR_INVALIDDATA, "データが無効である。"},
};

const char kUnknownError[] = "未知のエラー。";

// Room for the longest text above.
char g_formatNameBuffer[64];
// Separate from the name buffer, so one log line can use a format name and an error text together.
char g_errorBuffer[512];

}  // namespace

KestaAdapterFormats& AdapterFormats() { return g_adapterFormats; }

// The format argument matters only for FORMAT_DIRECT, which returns it without asking whether the
// adapter supports it.
Format GetFormat(int32_t code, Format format)
{
    switch (code) {
    case FORMAT_DIRECT: return format;
    // Follows the current screen mode, so the answer can change after SwitchScreenMode.
    case FORMAT_BACKBUFFER: return BackBufferFormat(Kesta::IsWindowed());
    case FORMAT_TEXTURE: return FirstOfChain(kTextureChain);
    case FORMAT_TEXTURE_COMPRESSED: return FirstOfChain(kCompressedChain);
    default: break;
    }
    // The chain codes have already returned above; what is left must be an index into kCandidates.
    // Negative or too large codes give FMT_UNKNOWN.
    if (code < 0 || code >= static_cast<int32_t>(std::size(kCandidates)))
        return FMT_UNKNOWN;
    const FormatCandidates& c = kCandidates[code];
    const KestaFormatList* list = ListFor(c.list);
    // For FORMAT_DEPTH16 on an adapter that lists only D16 and D24S8, D16_LOCKABLE is passed over
    // and D16 is returned.
    for (Format f : c.candidates) {
        if (f == FMT_UNKNOWN)
            break;
        if (list && list->Contains(f))
            return f;
    }
    return FMT_UNKNOWN;
}

const char* GetFormatName(Format format, char* out)
{
    const char* name = "UNKNOWN";
    for (const FormatName& entry : kFormatNames)
        if (entry.format == format) {
            name = entry.name;
            break;
        }
    // Copies at most 63 bytes and fills the rest with zeros, so nothing of a longer earlier name
    // remains and the last byte keeps its initial zero.
    std::strncpy(g_formatNameBuffer, name, sizeof g_formatNameBuffer - 1);
    // The copy is not bounded, so the caller's buffer must hold the longest name and its end: 14
    // bytes for A32B32G32R32F.
    if (out)
        std::strcpy(out, g_formatNameBuffer);
    return g_formatNameBuffer;
}

const char* GetErrorString(Result result)
{
    const char* text = kUnknownError;
    for (const ErrorText& entry : kErrorTexts)
        if (entry.result == result) {
            text = entry.text;
            break;
        }
    // The limit leaves the last byte at its initial zero, so the text always ends inside the
    // buffer.
    std::strncpy(g_errorBuffer, text, sizeof g_errorBuffer - 1);
    return g_errorBuffer;
}

}  // namespace Kesta3D
