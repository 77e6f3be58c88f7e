// Numeric codes and records of the graphics device: call results, pixel
// formats, states, resource kinds, capabilities. The values are the ones the
// engine stores, compares and logs, so they are fixed; the names are ours.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// ---- Call results ---------------------------------------------------------
// Negative values are failures; 0 is success.
using Result = int32_t;

// The top bit of the prefix makes the result negative, so Failed holds. Codes must stay below
// 0x10000 to leave the prefix intact: 2156 is 0x86C and gives 0x8876086C.
constexpr Result MakeGfxResult(uint32_t code) { return static_cast<Result>(0x88760000u | code); }
// RESULT_FALSE (1) also counts as success, so comparing with RESULT_OK is a stricter test than
// this one.
constexpr bool Succeeded(Result r) { return r >= 0; }
constexpr bool Failed(Result r) { return r < 0; }

constexpr Result RESULT_OK = 0;
constexpr Result RESULT_FALSE = 1;  // success without the answer yet (queries)
// Written as an unsigned bit pattern and cast, because 0x80004005 is too large for a positive
// int32_t; the cast value is negative.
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
    // The first character lands in the lowest byte, so 'D', 'X', 'T', '1' gives 0x31545844. Going
    // through unsigned char keeps a negative char from spreading its sign over the higher bytes.
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24);
}

// Small numbers and four-character codes share one 32-bit type. They cannot collide: the codes
// here have a letter or digit in the top byte, far above the largest plain number, 117. Packed
// colour names list the channels from the highest bits down.
enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    // Sixteen bits a pixel with the spare bit given to green: pure red is 0xF800, green 0x07E0,
    // blue 0x001F.
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_R3G3B2 = 27,
    FMT_A8 = 28,
    FMT_A8R3G3B2 = 29,
    FMT_X4R4G4B4 = 30,
    FMT_A2B10G10R10 = 31,
    // Red and blue change places against FMT_A8R8G8B8: 0xFF0000FF is opaque red here and opaque
    // blue there.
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
    // In the depth formats D counts depth bits, S stencil bits and X unused ones: 24 + 8 fills 32
    // bits.
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D24X4S4 = 79,
    FMT_D16 = 80,
    FMT_L16 = 81,
    FMT_D32F_LOCKABLE = 82,
    FMT_D24FS8 = 83,
    // This and the two index formats describe buffer contents, not pixels.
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
    // GfxSystem.cpp fills this record by position, as in {1920, 1080, kRefreshRate, FMT_X8R8G8B8};
    // swapping two of the number fields would still compile and silently exchange their values.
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
    // Unlike DisplayMode, the maths records have no default values: a local one declared without
    // braces starts out indeterminate.
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};

struct Matrix {
    // Indexed from 0 as m[row][column], so the translation in row 4 is m[3][0] to m[3][2].
    float m[4][4];
};

// The plane a*x + b*y + c*z + d = 0.
struct Plane {
    // The sign of a*x + b*y + c*z + d tells the side a point lies on; the value is a distance only
    // when (a, b, c) has length 1.
    float a, b, c, d;
};

// Transform slots of the device.
enum TransformState : uint32_t {
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    // The slot numbers are sparse, so an array indexed directly by them would need 257 entries to
    // reach TS_WORLD.
    TS_TEXTURE0 = 16,
    TS_WORLD = 256,
};

}  // namespace plat

namespace plat {

// ---- Rectangles and locks -------------------------------------------------
// A pixel rectangle; right and bottom are exclusive.
struct Rect {
    // Width is right - left without adding one: {10, 0, 20, 5} is 10 x 5 pixels. The fields are
    // signed, so a corner can lie left of or above the origin.
    int32_t left, top, right, bottom;
};

struct Point {
    int32_t x, y;
};

// What a lock hands out: the first byte of the locked rectangle and the
// distance in bytes from one row to the next.
struct LockedRect {
    // Row y starts y * pitch bytes after bits, so step with a byte pointer. Take the distance from
    // here and not from the width; SpanJob's targetPitch, by contrast, counts pixels.
    int32_t pitch;
    void* bits;
};

// The area drawing and clearing are limited to. Depths of pre-transformed
// vertices are used as given; untransformed ones are mapped from 0..1 to
// minZ..maxZ.
struct Viewport {
    // Unsigned, so a viewport cannot begin left of or above the target's origin; the column x +
    // width is the first one outside.
    uint32_t x, y, width, height;
    // With minZ 0 and maxZ 0.5, an untransformed depth of 0.5 becomes 0.25, while a
    // pre-transformed 0.5 stays 0.5.
    float minZ, maxZ;
};

// ---- Resources --------------------------------------------------------------
enum Pool : uint32_t {
    POOL_DEFAULT = 0,    // device memory; lost with the device
    POOL_MANAGED = 1,    // survives a reset
    POOL_SYSTEMMEM = 2,  // copy source and read-back target
    POOL_SCRATCH = 3,
};

// IsFormatUsable answers yes only for RTYPE_SURFACE and RTYPE_TEXTURE; the other kinds are refused
// whatever their format.
enum ResourceType : uint32_t {
    RTYPE_SURFACE = 1,
    RTYPE_VOLUME = 2,
    RTYPE_TEXTURE = 3,
    RTYPE_VOLUMETEXTURE = 4,
    RTYPE_CUBETEXTURE = 5,
    RTYPE_VERTEXBUFFER = 6,
    RTYPE_INDEXBUFFER = 7,
};

// Usage bits.
constexpr uint32_t USAGE_RENDERTARGET = 0x1;
// Excludes USAGE_RENDERTARGET: IsFormatUsable refuses the two together.
constexpr uint32_t USAGE_DEPTHSTENCIL = 0x2;
constexpr uint32_t USAGE_WRITEONLY = 0x8;
// This bit, USAGE_DONOTCLIP, USAGE_POINTS and USAGE_AUTOGENMIPMAP are outside the set
// IsFormatUsable knows, so a format query with one of them fails.
constexpr uint32_t USAGE_SOFTWAREPROCESSING = 0x10;
constexpr uint32_t USAGE_DONOTCLIP = 0x20;
constexpr uint32_t USAGE_POINTS = 0x40;
constexpr uint32_t USAGE_DYNAMIC = 0x200;
constexpr uint32_t USAGE_AUTOGENMIPMAP = 0x400;

// Lock flags.
constexpr uint32_t LOCK_READONLY = 0x10;
constexpr uint32_t LOCK_NOSYSLOCK = 0x800;
constexpr uint32_t LOCK_NOOVERWRITE = 0x1000;
constexpr uint32_t LOCK_DISCARD = 0x2000;
constexpr uint32_t LOCK_DONOTWAIT = 0x4000;
constexpr uint32_t LOCK_NO_DIRTY_UPDATE = 0x8000;

enum MultiSampleType : uint32_t {
    // The underlying type is fixed, so other sample counts can still be held in the enum and
    // compared, though they have no name here.
    MULTISAMPLE_NONE = 0,
};

// What a surface or a texture level says about itself.
struct SurfaceDesc {
    Format format;
    ResourceType type;
    uint32_t usage;
    Pool pool;
    MultiSampleType multiSampleType;
    uint32_t multiSampleQuality;
    uint32_t width;
    uint32_t height;
};

// Flexible vertex format bits. Only pre-transformed positions are drawn.
constexpr uint32_t FVF_POSITION_MASK = 0x400E;
// The position is a code within FVF_POSITION_MASK, not a lone flag: compare the masked value with
// FVF_XYZ or FVF_XYZRHW, because a value of 6 would pass both bit tests.
constexpr uint32_t FVF_XYZ = 0x002;
constexpr uint32_t FVF_XYZRHW = 0x004;
constexpr uint32_t FVF_NORMAL = 0x010;
constexpr uint32_t FVF_PSIZE = 0x020;
constexpr uint32_t FVF_DIFFUSE = 0x040;
constexpr uint32_t FVF_SPECULAR = 0x080;
// Holds a number, not flags. FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX2 is 0x244; masked it is 0x200, and
// shifted down by FVF_TEXCOUNT_SHIFT it gives 2 sets.
constexpr uint32_t FVF_TEXCOUNT_MASK = 0xF00;
constexpr uint32_t FVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t FVF_TEX0 = 0x000;
constexpr uint32_t FVF_TEX1 = 0x100;
constexpr uint32_t FVF_TEX2 = 0x200;
constexpr uint32_t FVF_TEX3 = 0x300;
constexpr uint32_t FVF_TEX4 = 0x400;
// Bits 16 + 2n give the size of texture coordinate set n: 0 two floats,
// 1 three, 2 four, 3 one.
constexpr uint32_t FvfTexCoordSize3(uint32_t set) { return 1u << (set * 2 + 16); }
// For set 1 this is 2 << 18, or 0x80000. The set must be 0 to 7: set 8 would shift a 32-bit value
// by 32, which is undefined.
constexpr uint32_t FvfTexCoordSize4(uint32_t set) { return 2u << (set * 2 + 16); }
// One float has the highest code, 3, so the codes do not grow with the size; decode them through a
// table or a switch.
constexpr uint32_t FvfTexCoordSize1(uint32_t set) { return 3u << (set * 2 + 16); }

enum PrimitiveType : uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    // Each vertex after the second adds a triangle, so 6 vertices make 4 triangles, against 2 in a
    // list.
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

// Clear flags.
constexpr uint32_t CLEAR_TARGET = 0x1;
// The clear flags are separate bits, so one call can name several: target and depth together are
// 0x3.
constexpr uint32_t CLEAR_ZBUFFER = 0x2;
constexpr uint32_t CLEAR_STENCIL = 0x4;

// Texture filters for samplers and copies.
enum TextureFilter : uint32_t {
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
    TEXF_ANISOTROPIC = 3,
};

enum QueryType : uint32_t {
    QUERYTYPE_EVENT = 8,
};
constexpr uint32_t ISSUE_END = 0x1;
constexpr uint32_t ISSUE_BEGIN = 0x2;
constexpr uint32_t GETDATA_FLUSH = 0x1;

enum BackBufferType : uint32_t {
    BACKBUFFER_TYPE_MONO = 0,
};

// ---- Render states ----------------------------------------------------------
// Render-state numbers run from 0 to RS_COUNT - 1; the device keeps a value
// for every number.
enum RenderStateType : uint32_t {
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,
    RS_FOGEND = 37,
    RS_FOGDENSITY = 38,
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_TEXTUREFACTOR = 60,
    RS_WRAP0 = 128,
    RS_WRAP1 = 129,
    RS_WRAP2 = 130,
    RS_WRAP3 = 131,
    RS_WRAP4 = 132,
    RS_WRAP5 = 133,
    RS_WRAP6 = 134,
    RS_WRAP7 = 135,
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORVERTEX = 141,
    RS_LOCALVIEWER = 142,
    RS_NORMALIZENORMALS = 143,
    RS_DIFFUSEMATERIALSOURCE = 145,
    RS_SPECULARMATERIALSOURCE = 146,
    RS_AMBIENTMATERIALSOURCE = 147,
    RS_EMISSIVEMATERIALSOURCE = 148,
    RS_VERTEXBLEND = 151,
    RS_CLIPPLANEENABLE = 152,
    RS_POINTSIZE = 154,
    RS_POINTSIZE_MIN = 155,
    RS_POINTSPRITEENABLE = 156,
    RS_POINTSCALEENABLE = 157,
    RS_POINTSCALE_A = 158,
    RS_POINTSCALE_B = 159,
    RS_POINTSCALE_C = 160,
    RS_MULTISAMPLEANTIALIAS = 161,
    RS_MULTISAMPLEMASK = 162,
    RS_PATCHEDGESTYLE = 163,
    RS_DEBUGMONITORTOKEN = 165,
    RS_POINTSIZE_MAX = 166,
    RS_INDEXEDVERTEXBLENDENABLE = 167,
    RS_COLORWRITEENABLE = 168,
    RS_TWEENFACTOR = 170,
    RS_BLENDOP = 171,
    RS_POSITIONDEGREE = 172,
    RS_NORMALDEGREE = 173,
    RS_SCISSORTESTENABLE = 174,
    RS_SLOPESCALEDEPTHBIAS = 175,
    RS_ANTIALIASEDLINEENABLE = 176,
    RS_MINTESSELLATIONLEVEL = 178,
    RS_MAXTESSELLATIONLEVEL = 179,
    RS_ADAPTIVETESS_X = 180,
    RS_ADAPTIVETESS_Y = 181,
    RS_ADAPTIVETESS_Z = 182,
    RS_ADAPTIVETESS_W = 183,
    RS_ENABLEADAPTIVETESSELLATION = 184,
    RS_TWOSIDEDSTENCILMODE = 185,
    RS_CCW_STENCILFAIL = 186,
    RS_CCW_STENCILZFAIL = 187,
    RS_CCW_STENCILPASS = 188,
    RS_CCW_STENCILFUNC = 189,
    // Not next to RS_COLORWRITEENABLE (168): the states for the further targets cannot be reached
    // by adding 1 to that one.
    RS_COLORWRITEENABLE1 = 190,
    RS_COLORWRITEENABLE2 = 191,
    RS_COLORWRITEENABLE3 = 192,
    RS_BLENDFACTOR = 193,
    RS_SRGBWRITEENABLE = 194,
    RS_DEPTHBIAS = 195,
    // The wrap states come in two blocks. RS_WRAP0 + n holds for n up to 7; with n = 8 it would
    // hit RS_CLIPPING (136), so sets 8 to 15 count from here.
    RS_WRAP8 = 198,
    RS_WRAP9 = 199,
    RS_WRAP10 = 200,
    RS_WRAP11 = 201,
    RS_WRAP12 = 202,
    RS_WRAP13 = 203,
    RS_WRAP14 = 204,
    RS_WRAP15 = 205,
    RS_SEPARATEALPHABLENDENABLE = 206,
    RS_SRCBLENDALPHA = 207,
    RS_DESTBLENDALPHA = 208,
    RS_BLENDOPALPHA = 209,
    // One past RS_BLENDOPALPHA (209). A state added with a higher number must raise this too, or
    // storage sized by it would be too short.
    RS_COUNT = 210,
};

// Values of the render states.
enum ZBufferType : uint32_t { ZB_FALSE = 0, ZB_TRUE = 1, ZB_USEW = 2 };
// Unlike ZBufferType, these values start at 1, as do the cull modes, comparisons and blends below,
// so a zero-filled state table holds no valid setting for them.
enum FillMode : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum ShadeMode : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2, SHADE_PHONG = 3 };
// The name gives the winding that is dropped: CULL_CW removes clockwise triangles.
enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };

// Each value minus 1 is a set of bits: 1 passes on less, 2 on equal, 4 on greater. CMP_LESSEQUAL
// is 4, and 3 = 1 + 2. The matching PCMPCAPS bit is 1 shifted left by value - 1, here 0x8.
enum Cmp : uint32_t {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    // The one comparison that cannot be written as a single range: "not 5" passes 4 and 6 but not
    // 5 between them. RangeOf returns false for it.
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};

// The matching PBLENDCAPS bit is 1 shifted left by value - 1, up to BLEND_BLENDFACTOR: 14 gives
// 0x2000. BLEND_INVBLENDFACTOR has no capability bit of its own here.
enum Blend : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    // One minus the source alpha: a source alpha of 64 out of 255 keeps 191/255 of what it
    // multiplies.
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
    BLEND_BOTHSRCALPHA = 12,
    BLEND_BOTHINVSRCALPHA = 13,
    BLEND_BLENDFACTOR = 14,
    BLEND_INVBLENDFACTOR = 15,
};

enum BlendOp : uint32_t {
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    // Source minus destination; BLENDOP_REVSUBTRACT takes destination minus source, so swapping
    // the two changes the picture.
    BLENDOP_REVSUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
};

// The matching STENCILCAPS bit is 1 shifted left by value - 1: STENCILOP_INVERT is 6 and gives
// 0x20.
enum StencilOp : uint32_t {
    STENCILOP_KEEP = 1,
    STENCILOP_ZERO = 2,
    STENCILOP_REPLACE = 3,
    // Stops at the largest value, where STENCILOP_INCR wraps: with 8 stencil bits, 255 stays 255
    // here and becomes 0 there.
    STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5,
    STENCILOP_INVERT = 6,
    STENCILOP_INCR = 7,
    STENCILOP_DECR = 8,
};

// ---- Texture stages and samplers -------------------------------------------
enum TextureStageStateType : uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_BUMPENVMAT00 = 7,
    TSS_BUMPENVMAT01 = 8,
    TSS_BUMPENVMAT10 = 9,
    TSS_BUMPENVMAT11 = 10,
    TSS_TEXCOORDINDEX = 11,
    TSS_BUMPENVLSCALE = 22,
    TSS_BUMPENVLOFFSET = 23,
    TSS_TEXTURETRANSFORMFLAGS = 24,
    TSS_COLORARG0 = 26,
    TSS_ALPHAARG0 = 27,
    TSS_RESULTARG = 28,
    TSS_CONSTANT = 32,
    // One past TSS_CONSTANT. The numbers have gaps, such as 12 to 21, so an array of this size
    // also has slots without a named state.
    TSS_COUNT = 33,
};

enum TextureOp : uint32_t {
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    // Doubles the product and clamps it, so 0.5 x 0.75 gives 0.75 and 0.75 x 0.75 gives 1.
    TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6,
    TOP_ADD = 7,
    // Adds the arguments and subtracts one half, so 0.5 is neutral: 0.75 with 0.5 stays 0.75.
    TOP_ADDSIGNED = 8,
    TOP_ADDSIGNED2X = 9,
    TOP_SUBTRACT = 10,
    // a + b - a * b, which approaches 1 without passing it: 0.5 and 0.5 give 0.75.
    TOP_ADDSMOOTH = 11,
    TOP_BLENDDIFFUSEALPHA = 12,
    TOP_BLENDTEXTUREALPHA = 13,
    TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDTEXTUREALPHAPM = 15,
    TOP_BLENDCURRENTALPHA = 16,
};

// Texture-stage arguments: a source in the low bits and modifier bits.
constexpr uint32_t TA_SELECTMASK = 0x0F;
// The source is a number and this one is 0, so it cannot be tested as a bit. Mask first:
// TA_TEXTURE | TA_COMPLEMENT is 0x12, and 0x12 & TA_SELECTMASK is 2, the texture.
constexpr uint32_t TA_DIFFUSE = 0x00;
constexpr uint32_t TA_CURRENT = 0x01;
constexpr uint32_t TA_TEXTURE = 0x02;
constexpr uint32_t TA_TFACTOR = 0x03;
constexpr uint32_t TA_SPECULAR = 0x04;
constexpr uint32_t TA_TEMP = 0x05;
constexpr uint32_t TA_CONSTANT = 0x06;
// Takes one minus the argument; it can be combined with any source and with TA_ALPHAREPLICATE,
// since their bits do not overlap.
constexpr uint32_t TA_COMPLEMENT = 0x10;
constexpr uint32_t TA_ALPHAREPLICATE = 0x20;

enum SamplerStateType : uint32_t {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_ADDRESSW = 3,
    SAMP_BORDERCOLOR = 4,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
    SAMP_MIPMAPLODBIAS = 8,
    SAMP_MAXMIPLEVEL = 9,
    SAMP_MAXANISOTROPY = 10,
    SAMP_SRGBTEXTURE = 11,
    SAMP_ELEMENTINDEX = 12,
    SAMP_DMAPOFFSET = 13,
    // Sampler states run from 1 to 13, so an array of this size leaves slot 0 without a state.
    SAMP_COUNT = 14,
};

enum TextureAddress : uint32_t {
    // A coordinate of 1.25 wraps to 0.25, mirrors to 0.75 and clamps to the edge. SoftwareCaps
    // reports only wrapping and clamping. The fast spans wrap with a size - 1 mask, which works
    // for power-of-two sizes.
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
    TADDRESS_BORDER = 4,
    TADDRESS_MIRRORONCE = 5,
};

// The device has four texture stages and four samplers.
constexpr uint32_t kTextureStageCount = 4;

// ---- Vertex declarations --------------------------------------------------------
// The element types the device decodes.
enum DeclType : uint8_t {
    // For the four float types the size in bytes is 4 * (value + 1): DECLTYPE_FLOAT3 is 2 and
    // takes 12.
    DECLTYPE_FLOAT1 = 0,
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_FLOAT4 = 3,
    // One packed 32-bit colour, so it takes 4 bytes, not four floats.
    DECLTYPE_D3DCOLOR = 4,
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_UNUSED = 17,  // only in the end marker
};

enum DeclUsage : uint8_t {
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLENDWEIGHT = 1,
    DECLUSAGE_BLENDINDICES = 2,
    DECLUSAGE_NORMAL = 3,
    DECLUSAGE_TEXCOORD = 5,
    DECLUSAGE_TANGENT = 6,
    DECLUSAGE_BINORMAL = 7,
    DECLUSAGE_COLOR = 10,
};

constexpr uint8_t DECLMETHOD_DEFAULT = 0;

// One element of a vertex declaration; a list ends with DECL_END.
struct VertexElement {
    uint16_t stream;
    // In bytes from the start of the vertex: four position floats at 0 put a colour at 16 and two
    // texture floats at 20, making a vertex of 28 bytes.
    uint16_t offset;
    uint8_t type;
    uint8_t method;
    uint8_t usage;
    uint8_t usageIndex;
};

// A reader must stop at stream 0xFF before using the other fields; a list without this element has
// nothing to mark its end.
constexpr VertexElement DECL_END = {0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};

// ---- Devices and presentation -----------------------------------------------
enum DeviceType : uint32_t {
    DEVTYPE_HAL = 1,
    DEVTYPE_REF = 2,
    // SystemImpl accepts the two types above and refuses this one in its format, capability and
    // creation calls.
    DEVTYPE_SW = 3,
};

// Behaviour flags of device creation.
constexpr uint32_t CREATE_FPU_PRESERVE = 0x2;
constexpr uint32_t CREATE_MULTITHREADED = 0x4;
constexpr uint32_t CREATE_PUREDEVICE = 0x10;
// CreateDevice requires exactly one of the three vertex-processing flags; none or two of them is
// an invalid call.
constexpr uint32_t CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t CREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t CREATE_MIXED_VERTEXPROCESSING = 0x80;

enum SwapEffect : uint32_t {
    SWAPEFFECT_DISCARD = 1,
    SWAPEFFECT_FLIP = 2,
    SWAPEFFECT_COPY = 3,
};

constexpr uint32_t PRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr uint32_t PRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x2;

constexpr uint32_t PRESENT_INTERVAL_DEFAULT = 0x0;
constexpr uint32_t PRESENT_INTERVAL_ONE = 0x1;
constexpr uint32_t PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// A forward declaration is enough, since only a pointer to the window is kept here.
class Window;

// How the device presents: the back buffer, the window and the pacing.
struct PresentParameters {
    uint32_t backBufferWidth = 0;   // 0: the window's width (windowed only)
    uint32_t backBufferHeight = 0;  // 0: the window's height (windowed only)
    Format backBufferFormat = FMT_UNKNOWN;  // windowed: FMT_UNKNOWN takes the desktop's
    uint32_t backBufferCount = 1;
    MultiSampleType multiSampleType = MULTISAMPLE_NONE;
    uint32_t multiSampleQuality = 0;
    SwapEffect swapEffect = SWAPEFFECT_DISCARD;
    // When this is null, CreateDevice fills in its focus window and writes that back on success,
    // so the caller's record can change.
    Window* deviceWindow = nullptr;  // null: no window, frames are only kept
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = FMT_UNKNOWN;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = PRESENT_INTERVAL_DEFAULT;
};

// Identity of an adapter. The driver version is four 16-bit words, the most
// significant in the high part.
struct AdapterIdentifier {
    // The strings make this record unfit for memset or memcpy; reset it by assigning a fresh one.
    std::string driver;
    std::string description;
    std::string deviceName;
    uint32_t driverVersionHigh = 0;
    uint32_t driverVersionLow = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t whqlLevel = 0;
};

// ---- Capabilities -----------------------------------------------------------
// devCaps
constexpr uint32_t DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr uint32_t DEVCAPS_HWRASTERIZATION = 0x80000;
constexpr uint32_t DEVCAPS_PUREDEVICE = 0x100000;
// caps2
constexpr uint32_t CAPS2_CANAUTOGENMIPMAP = 0x40000000;
// primitiveMiscCaps
constexpr uint32_t PMISCCAPS_MASKZ = 0x2;
constexpr uint32_t PMISCCAPS_CULLNONE = 0x10;
constexpr uint32_t PMISCCAPS_CULLCW = 0x20;
constexpr uint32_t PMISCCAPS_CULLCCW = 0x40;
constexpr uint32_t PMISCCAPS_BLENDOP = 0x800;
constexpr uint32_t PMISCCAPS_SEPARATEALPHABLEND = 0x20000;
// rasterCaps
constexpr uint32_t PRASTERCAPS_DITHER = 0x1;
constexpr uint32_t PRASTERCAPS_ZTEST = 0x10;
constexpr uint32_t PRASTERCAPS_WBUFFER = 0x40000;
constexpr uint32_t PRASTERCAPS_DEPTHBIAS = 0x4000000;
// zCmpCaps and alphaCmpCaps
constexpr uint32_t PCMPCAPS_NEVER = 0x1;
constexpr uint32_t PCMPCAPS_LESS = 0x2;
constexpr uint32_t PCMPCAPS_EQUAL = 0x4;
constexpr uint32_t PCMPCAPS_LESSEQUAL = 0x8;
constexpr uint32_t PCMPCAPS_GREATER = 0x10;
constexpr uint32_t PCMPCAPS_NOTEQUAL = 0x20;
constexpr uint32_t PCMPCAPS_GREATEREQUAL = 0x40;
constexpr uint32_t PCMPCAPS_ALWAYS = 0x80;
// srcBlendCaps and destBlendCaps
constexpr uint32_t PBLENDCAPS_ZERO = 0x1;
constexpr uint32_t PBLENDCAPS_ONE = 0x2;
constexpr uint32_t PBLENDCAPS_SRCCOLOR = 0x4;
constexpr uint32_t PBLENDCAPS_INVSRCCOLOR = 0x8;
constexpr uint32_t PBLENDCAPS_SRCALPHA = 0x10;
constexpr uint32_t PBLENDCAPS_INVSRCALPHA = 0x20;
constexpr uint32_t PBLENDCAPS_DESTALPHA = 0x40;
constexpr uint32_t PBLENDCAPS_INVDESTALPHA = 0x80;
constexpr uint32_t PBLENDCAPS_DESTCOLOR = 0x100;
constexpr uint32_t PBLENDCAPS_INVDESTCOLOR = 0x200;
constexpr uint32_t PBLENDCAPS_SRCALPHASAT = 0x400;
constexpr uint32_t PBLENDCAPS_BOTHSRCALPHA = 0x800;
constexpr uint32_t PBLENDCAPS_BOTHINVSRCALPHA = 0x1000;
constexpr uint32_t PBLENDCAPS_BLENDFACTOR = 0x2000;
// textureCaps
constexpr uint32_t PTEXTURECAPS_PERSPECTIVE = 0x1;
// A limit rather than an ability: when set, sizes must be powers of two. PTEXTURECAPS_SQUAREONLY
// is a limit in the same way.
constexpr uint32_t PTEXTURECAPS_POW2 = 0x2;
constexpr uint32_t PTEXTURECAPS_ALPHA = 0x4;
constexpr uint32_t PTEXTURECAPS_SQUAREONLY = 0x20;
constexpr uint32_t PTEXTURECAPS_CUBEMAP = 0x800;
constexpr uint32_t PTEXTURECAPS_MIPMAP = 0x4000;
// textureFilterCaps
constexpr uint32_t PTFILTERCAPS_MINFPOINT = 0x100;
constexpr uint32_t PTFILTERCAPS_MINFLINEAR = 0x200;
constexpr uint32_t PTFILTERCAPS_MINFANISOTROPIC = 0x400;
// The magnification bits are the minification bits shifted left by 16: 0x100 becomes 0x1000000.
constexpr uint32_t PTFILTERCAPS_MAGFPOINT = 0x1000000;
constexpr uint32_t PTFILTERCAPS_MAGFLINEAR = 0x2000000;
constexpr uint32_t PTFILTERCAPS_MAGFANISOTROPIC = 0x4000000;
// textureAddressCaps
constexpr uint32_t PTADDRESSCAPS_WRAP = 0x1;
constexpr uint32_t PTADDRESSCAPS_MIRROR = 0x2;
constexpr uint32_t PTADDRESSCAPS_CLAMP = 0x4;
constexpr uint32_t PTADDRESSCAPS_BORDER = 0x8;
constexpr uint32_t PTADDRESSCAPS_INDEPENDENTUV = 0x10;
// Breaks the pattern of the other modes, whose bit is 1 shifted left by the TextureAddress value
// minus 1: PTADDRESSCAPS_INDEPENDENTUV already holds 0x10, so this one is 0x20.
constexpr uint32_t PTADDRESSCAPS_MIRRORONCE = 0x20;
// stencilCaps
constexpr uint32_t STENCILCAPS_KEEP = 0x1;
constexpr uint32_t STENCILCAPS_ZERO = 0x2;
constexpr uint32_t STENCILCAPS_REPLACE = 0x4;
constexpr uint32_t STENCILCAPS_INCRSAT = 0x8;
constexpr uint32_t STENCILCAPS_DECRSAT = 0x10;
constexpr uint32_t STENCILCAPS_INVERT = 0x20;
constexpr uint32_t STENCILCAPS_INCR = 0x40;
constexpr uint32_t STENCILCAPS_DECR = 0x80;
constexpr uint32_t STENCILCAPS_TWOSIDED = 0x100;

// Shader versions as the capability record states them.
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
// Version 2.0 gives 0xFFFF0200, and a later version compares greater as long as minor stays below
// 256. The high half differs from the vertex one, so compare versions of the same kind only.
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }

// What a device can do.
struct DeviceCaps {
    // Every field has a default, zero apart from this one, so a capability that nobody fills in
    // reads as missing.
    DeviceType deviceType = DEVTYPE_HAL;
    uint32_t adapterOrdinal = 0;
    uint32_t caps2 = 0;
    uint32_t devCaps = 0;
    uint32_t primitiveMiscCaps = 0;
    uint32_t rasterCaps = 0;
    uint32_t zCmpCaps = 0;
    uint32_t srcBlendCaps = 0;
    uint32_t destBlendCaps = 0;
    uint32_t alphaCmpCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t textureFilterCaps = 0;
    uint32_t textureAddressCaps = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureRepeat = 0;
    uint32_t maxTextureAspectRatio = 0;
    uint32_t maxAnisotropy = 0;
    float maxVertexW = 0.0f;
    float guardBandLeft = 0.0f;
    float guardBandTop = 0.0f;
    float guardBandRight = 0.0f;
    float guardBandBottom = 0.0f;
    uint32_t stencilCaps = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    uint32_t maxVertexBlendMatrices = 0;
    uint32_t maxVertexBlendMatrixIndex = 0;
    float maxPointSize = 0.0f;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxVertexIndex = 0;
    uint32_t maxStreams = 0;
    uint32_t vertexShaderVersion = 0;
    uint32_t maxVertexShaderConst = 0;
    uint32_t pixelShaderVersion = 0;
    uint32_t numSimultaneousRTs = 0;
    // SoftwareCaps leaves this at 0 and sets the static depth to 1.
    int32_t vs20DynamicFlowControlDepth = 0;
    int32_t vs20StaticFlowControlDepth = 0;
};

}  // namespace plat
