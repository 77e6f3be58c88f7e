// Numeric codes of the graphics device: pixel formats and call results.
// The values are the ones the engine stores, compares and logs, so they are
// fixed; the names are ours.
#pragma once

#include <cstdint>

namespace plat {

// ---- Call results ---------------------------------------------------------
// Negative values are failures; 0 is success.
using Result = int32_t;

constexpr Result MakeGfxResult(uint32_t code) { return static_cast<Result>(0x88760000u | code); }
constexpr bool Succeeded(Result r) { return r >= 0; }
constexpr bool Failed(Result r) { return r < 0; }

constexpr Result RESULT_OK = 0;
constexpr Result RESULT_FAIL = static_cast<Result>(0x80004005u);
constexpr Result RESULT_OUTOFMEMORY = static_cast<Result>(0x8007000Eu);
constexpr Result RESULT_INVALIDARG = static_cast<Result>(0x80070057u);

constexpr Result GFXERR_OUTOFVIDEOMEMORY = MakeGfxResult(380);
constexpr Result GFXERR_WASSTILLDRAWING = MakeGfxResult(540);
constexpr Result GFXERR_WRONGTEXTUREFORMAT = MakeGfxResult(2072);
constexpr Result GFXERR_UNSUPPORTEDCOLOROPERATION = MakeGfxResult(2073);
constexpr Result GFXERR_UNSUPPORTEDCOLORARG = MakeGfxResult(2074);
constexpr Result GFXERR_UNSUPPORTEDALPHAOPERATION = MakeGfxResult(2075);
constexpr Result GFXERR_UNSUPPORTEDALPHAARG = MakeGfxResult(2076);
constexpr Result GFXERR_TOOMANYOPERATIONS = MakeGfxResult(2077);
constexpr Result GFXERR_CONFLICTINGTEXTUREFILTER = MakeGfxResult(2078);
constexpr Result GFXERR_UNSUPPORTEDFACTORVALUE = MakeGfxResult(2079);
constexpr Result GFXERR_CONFLICTINGRENDERSTATE = MakeGfxResult(2081);
constexpr Result GFXERR_UNSUPPORTEDTEXTUREFILTER = MakeGfxResult(2082);
constexpr Result GFXERR_CONFLICTINGTEXTUREPALETTE = MakeGfxResult(2086);
constexpr Result GFXERR_DRIVERINTERNALERROR = MakeGfxResult(2087);
constexpr Result GFXERR_NOTFOUND = MakeGfxResult(2150);
constexpr Result GFXERR_MOREDATA = MakeGfxResult(2151);
constexpr Result GFXERR_DEVICELOST = MakeGfxResult(2152);
constexpr Result GFXERR_DEVICENOTRESET = MakeGfxResult(2153);
constexpr Result GFXERR_NOTAVAILABLE = MakeGfxResult(2154);
constexpr Result GFXERR_INVALIDDEVICE = MakeGfxResult(2155);
constexpr Result GFXERR_INVALIDCALL = MakeGfxResult(2156);
constexpr Result GFXERR_DRIVERINVALIDCALL = MakeGfxResult(2157);

// Results of the image and mesh helpers.
constexpr Result GFXXERR_CANNOTMODIFYINDEXBUFFER = MakeGfxResult(2900);
constexpr Result GFXXERR_INVALIDMESH = MakeGfxResult(2901);
constexpr Result GFXXERR_CANNOTATTRSORT = MakeGfxResult(2902);
constexpr Result GFXXERR_SKINNINGNOTSUPPORTED = MakeGfxResult(2903);
constexpr Result GFXXERR_TOOMANYINFLUENCES = MakeGfxResult(2904);
constexpr Result GFXXERR_INVALIDDATA = MakeGfxResult(2905);

// ---- Pixel formats --------------------------------------------------------
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24);
}

enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_R3G3B2 = 27,
    FMT_A8 = 28,
    FMT_A8R3G3B2 = 29,
    FMT_X4R4G4B4 = 30,
    FMT_A2B10G10R10 = 31,
    FMT_A8B8G8R8 = 32,
    FMT_X8B8G8R8 = 33,
    FMT_G16R16 = 34,
    FMT_A2R10G10B10 = 35,
    FMT_A16B16G16R16 = 36,
    FMT_A8P8 = 40,
    FMT_P8 = 41,
    FMT_L8 = 50,
    FMT_A8L8 = 51,
    FMT_A4L4 = 52,
    FMT_V8U8 = 60,
    FMT_L6V5U5 = 61,
    FMT_X8L8V8U8 = 62,
    FMT_Q8W8V8U8 = 63,
    FMT_V16U16 = 64,
    FMT_A2W10V10U10 = 67,
    FMT_D16_LOCKABLE = 70,
    FMT_D32 = 71,
    FMT_D15S1 = 73,
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D24X4S4 = 79,
    FMT_D16 = 80,
    FMT_L16 = 81,
    FMT_D32F_LOCKABLE = 82,
    FMT_D24FS8 = 83,
    FMT_VERTEXDATA = 100,
    FMT_INDEX16 = 101,
    FMT_INDEX32 = 102,
    FMT_Q16W16V16U16 = 110,
    FMT_R16F = 111,
    FMT_G16R16F = 112,
    FMT_A16B16G16R16F = 113,
    FMT_R32F = 114,
    FMT_G32R32F = 115,
    FMT_A32B32G32R32F = 116,
    FMT_CxV8U8 = 117,
    FMT_UYVY = MakeFourCC('U', 'Y', 'V', 'Y'),
    FMT_YUY2 = MakeFourCC('Y', 'U', 'Y', '2'),
    FMT_R8G8_B8G8 = MakeFourCC('R', 'G', 'B', 'G'),
    FMT_G8R8_G8B8 = MakeFourCC('G', 'R', 'G', 'B'),
    FMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    FMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
    FMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    FMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
    FMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

}  // namespace plat

namespace plat {

// One display mode of the adapter.
struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    Format format = FMT_UNKNOWN;
};

}  // namespace plat

namespace plat {

// Maths records shared by the engine and the device. Matrices are row-major
// with row vectors: a point v is transformed as v x M, translation in row 4.
struct Vector3 {
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};

struct Matrix {
    float m[4][4];
};

// The plane a*x + b*y + c*z + d = 0.
struct Plane {
    float a, b, c, d;
};

// Transform slots of the device.
enum TransformState : uint32_t {
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    TS_TEXTURE0 = 16,
    TS_WORLD = 256,
};

}  // namespace plat
