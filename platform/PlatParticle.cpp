/*
 * Reads particle effects from a line-based text format, simulates them on the CPU and draws the
 * living particles as textured screen-space quads. Effect::Create parses the text and loads its
 * sprite sheet; Manager::Play then makes an instance of that effect, Update moves its particles,
 * and Draw projects them through the Renderer and queues quads. Draw has an effect only between
 * BeginRendering and EndRendering, which save the device states used here and put them back.
 * Instances point at their Effect and the Renderer points at textures without owning them, so
 * destruction order matters. Textures keep their decoded pixels so that they can be built again
 * after a device reset.
 */
#include "platform/PlatParticle.h"

#include "platform/PlatText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace plat {
namespace fx {

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- Parsing -------------------------------------------------------------------------------

struct Line {
    int number;
    std::vector<std::string> words;
};

// Splits at white space, so tabs and runs of blanks count as one separator and a returned word is
// never empty. A blank line gives an empty list.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// Accepts a word only if all of it is a finite number within lo to hi, both included. *out is
// written only on success.
bool ParseFloat(const std::string& s, float lo, float hi, float* out)
{
    if (s.empty() || s.size() > 32)
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Comparing `end` with the end of the word refuses trailing text such as "1.5x". The isfinite
    // test is needed for NaN, which would pass both range comparisons.
    if (end != s.c_str() + s.size() || !std::isfinite(v) || v < lo || v > hi)
        return false;
    *out = static_cast<float>(v);
    return true;
}

bool ParseInt(const std::string& s, int32_t lo, int32_t hi, int32_t* out)
{
    // The longest 32-bit value, "-2147483648", has 11 characters. A number too large for long
    // saturates in strtol and still falls outside the bounds used in the key table.
    if (s.empty() || s.size() > 11)
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size() || v < lo || v > hi)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool ParseColor(const std::string& s, uint32_t* out)
{
    // The digits are checked first because strtoul alone would also take a sign or a "0x" prefix.
    // Exactly eight hex digits fill 32 bits, so the conversion cannot overflow.
    if (s.size() != 8 || !std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    *out = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
    return true;
}

// One key of an emitter: its name, how many values, and how they are read.
struct EmitterKey {
    const char* name;
    size_t values;
    // May index v up to `values` without a check, because ParseEffect compares the counts before
    // calling. It returns false for a word it cannot accept.
    bool (*parse)(const std::vector<std::string>& v, EmitterDesc& e);
};

// ParseEffect looks keys up here by exact name, and the limits given are inclusive. A key repeated
// within one emitter overwrites the earlier value. A key added here also needs a line in
// WriteEffect, or it is lost when an effect is written out.
const EmitterKey kEmitterKeys[] = {
    {"count", 1, [](const auto& v, EmitterDesc& e) { return ParseInt(v[0], 1, kMaxParticlesPerEffect, &e.count); }},
    {"delay", 1, [](const auto& v, EmitterDesc& e) { return ParseInt(v[0], 0, 600, &e.delay); }},
    {"life", 1, [](const auto& v, EmitterDesc& e) { return ParseInt(v[0], 1, 600, &e.life); }},
    {"speed", 1, [](const auto& v, EmitterDesc& e) { return ParseFloat(v[0], 0.0f, 10.0f, &e.speed); }},
    {"spread", 1, [](const auto& v, EmitterDesc& e) { return ParseFloat(v[0], 0.0f, 180.0f, &e.spread); }},
    {"gravity", 1, [](const auto& v, EmitterDesc& e) { return ParseFloat(v[0], -1.0f, 1.0f, &e.gravity); }},
    {"size", 2,
     [](const auto& v, EmitterDesc& e) {
         // The first size is already stored when the second one fails. That does no harm, since
         // ParseEffect then drops the whole description.
         return ParseFloat(v[0], 0.0f, 40.0f, &e.sizeStart) && ParseFloat(v[1], 0.0f, 40.0f, &e.sizeEnd);
     }},
    {"color", 2,
     [](const auto& v, EmitterDesc& e) { return ParseColor(v[0], &e.colorStart) && ParseColor(v[1], &e.colorEnd); }},
    {"spin", 1, [](const auto& v, EmitterDesc& e) { return ParseFloat(v[0], -360.0f, 360.0f, &e.spin); }},
    {"blend", 1,
     [](const auto& v, EmitterDesc& e) {
         if (v[0] == "alpha")
             e.blend = BlendMode::Alpha;
         else if (v[0] == "add")
             e.blend = BlendMode::Add;
         else
             return false;
         return true;
     }},
    {"rect", 4,
     [](const auto& v, EmitterDesc& e) {
         // The order is left, top, width, height in sheet pixels. The limits keep left plus width
         // at 8191 or less; whether the rectangle fits the sheet is tested in Effect::Create, once
         // the image size is known.
         return ParseInt(v[0], 0, 4095, &e.rect[0]) && ParseInt(v[1], 0, 4095, &e.rect[1]) &&
                ParseInt(v[2], 1, 4096, &e.rect[2]) && ParseInt(v[3], 1, 4096, &e.rect[3]);
     }},
};

bool Fail(std::string* error, int line, const char* what)
{
    if (error)
        *error = line > 0 ? "line " + std::to_string(line) + ": " + what : what;
    return false;
}

// Nine significant digits are enough to get the same float back when the text is parsed again:
// 0.1f is written as 0.100000001.
std::string FormatFloat(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// The zero padding matters because ParseColor demands eight digits: 0x0000FF00 must be written as
// "0000FF00", not "FF00".
std::string FormatColor(uint32_t c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", c);
    return buf;
}

// ---- Simulation ---------------------------------------------------------------------------

uint32_t NextRandom(uint32_t& state)
{
    // xorshift32; the state is never 0.
    state ^= state << 13;
    // Each of the three steps can be undone, so a nonzero state cannot become zero. Zero would map
    // to itself for good, which is why Manager::Play sets the lowest bit of its seed.
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Keeps the upper 24 bits, which a float holds exactly, and divides by 2 to the 24th. The result
// lies in 0 to 1 with 1 itself excluded.
float RandomUnit(uint32_t& state) { return static_cast<float>(NextRandom(state) >> 8) / 16777216.0f; }

// Blends the four bytes one by one, so no channel carries into its neighbour. From 0x00 to 0xFF at
// t = 0.5 gives 127.5, rounded to 128. t must lie in 0 to 1; DrawInstance caps it before calling.
uint32_t Lerp(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        const uint32_t c = static_cast<uint32_t>(std::lround(ca + (cb - ca) * t));
        out |= std::min(c, 255u) << shift;
    }
    return out;
}

// Treats p as a row vector with a fourth component of 1, so row 3 of the matrix is the
// translation. With identity axes and (5, 0, 0) in row 3, the point (1, 2, 3) becomes (6, 2, 3).
Vec3 Transform(const Vec3& p, const Matrix43& m)
{
    return Vec3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// With row vectors, the product applies a first and b second. `out` must be neither a nor b, since
// its cells are written while both inputs are still being read.
void Multiply(const Matrix& a, const Matrix& b, Matrix* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.m[r][k] * b.m[k][c];
            out->m[r][c] = s;
        }
}

// A zero vector comes back as zero instead of being divided by its length.
Vec3 Normalize(const Vec3& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 0.0f ? Vec3{v.x / len, v.y / len, v.z / len} : Vec3{0, 0, 0};
}

// The order of the arguments matters: swapping them flips the sign of the result, which would
// mirror the axes in LookAtLH.
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// FNV-1a over the bytes, relying on unsigned wrap-around. The loop variable is unsigned so that
// bytes above 127 are not sign-extended before the xor.
uint32_t HashText(const std::string& s)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

// Hands out what is left when fewer than `size` bytes remain, and 0 at the end, so callers must
// compare the returned count. The subtraction cannot wrap as long as m_pos stays within the data,
// which Seek also respects.
size_t MemoryReader::Read(void* buffer, size_t size)
{
    const size_t n = std::min(size, m_data.size() - m_pos);
    std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return n;
}

// The offset counts from the current position, not from the start. The sum is made in 64 bits so
// that it cannot overflow. The position just past the last byte is allowed, and a refused seek
// leaves the position where it was.
bool MemoryReader::Seek(int32_t offset)
{
    const int64_t to = static_cast<int64_t>(m_pos) + offset;
    if (to < 0 || to > static_cast<int64_t>(m_data.size()))
        return false;
    m_pos = static_cast<size_t>(to);
    return true;
}

// Accepts a relative path of at most 200 bytes whose parts are joined by "/", with no empty, "."
// or ".." part.
bool IsSafeSheetPath(const std::string& path)
{
    // Backslashes and colons are refused outright because the loop below splits at "/" alone and
    // would see "..\x" as an ordinary name.
    if (path.empty() || path.size() > 200 || path[0] == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // The comparison includes the end of the path so that a trailing slash is caught: for "a/" the
    // second round starts at 2, finds an empty part and refuses it.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Works through the text once, collecting into a local description that is moved to *out only
// after the last check, so a failed parse leaves *out untouched. Keys apply to the most recent
// "emitter" line, while "sheet" may stand anywhere after the first line.
bool ParseEffect(const std::string& text, EffectDesc* out, std::string* error)
{
    if (text.size() > kMaxEffectFileBytes)
        return Fail(error, 0, "file above 64 KiB");
    EffectDesc desc;
    int number = 0;
    size_t pos = 0;
    bool sawMagic = false;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // Steps over the newline. A file that ends with one does not produce an extra empty line,
        // and a last line without one is still read.
        pos = end + 1;
        ++number;
        // Drops the carriage return of a CRLF ending before the length is measured, so it does not
        // count towards the limit.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kMaxLineBytes)
            return Fail(error, number, "line too long");
        if (line.find('\0') != std::string::npos)
            return Fail(error, number, "bad character");
        const std::vector<std::string> w = Words(line);
        // Comes before the skipping of blank lines and comments, so the header has to be the very
        // first line.
        if (!sawMagic) {
            if (w.size() != 2 || w[0] != "MVFX")
                return Fail(error, number, "not an effect file");
            if (w[1] != "1")
                return Fail(error, number, "unknown version");
            sawMagic = true;
            continue;
        }
        // A comment must start its line. In "life 30 # note" the words after 30 count as values,
        // and the line fails with "extra value".
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::vector<std::string> values(w.begin() + 1, w.end());
        if (w[0] == "sheet") {
            if (values.size() != 1)
                return Fail(error, number, values.empty() ? "missing value" : "extra value");
            if (!desc.sheet.empty())
                return Fail(error, number, "second sheet");
            if (!IsSafeSheetPath(values[0]))
                return Fail(error, number, "bad sheet path");
            desc.sheet = values[0];
            continue;
        }
        if (w[0] == "emitter") {
            if (!values.empty())
                return Fail(error, number, "extra value");
            // Tested before adding, so `emitters` never grows past the limit.
            if (static_cast<int>(desc.emitters.size()) >= kMaxEmitters)
                return Fail(error, number, "more than 16 emitters");
            desc.emitters.emplace_back();
            continue;
        }
        const EmitterKey* key = nullptr;
        for (const EmitterKey& k : kEmitterKeys)
            if (w[0] == k.name)
                key = &k;
        if (!key)
            return Fail(error, number, "unknown key");
        // back() below needs at least one emitter. An unknown key is reported first, even when no
        // emitter has been opened yet.
        if (desc.emitters.empty())
            return Fail(error, number, "key before the first emitter");
        if (values.size() < key->values)
            return Fail(error, number, "missing value");
        if (values.size() > key->values)
            return Fail(error, number, "extra value");
        EmitterDesc& e = desc.emitters.back();
        if (!key->parse(values, e))
            return Fail(error, number, "value out of range");
    }
    if (!sawMagic)
        return Fail(error, 0, "not an effect file");
    if (desc.sheet.empty())
        return Fail(error, 0, "no sheet");
    if (desc.emitters.empty())
        return Fail(error, 0, "no emitter");
    // The key table limits the count of a single emitter only, so two emitters could each reach
    // the cap. Emitters without a "count" line add their default to the sum.
    int total = 0;
    for (const EmitterDesc& e : desc.emitters)
        total += e.count;
    if (total > kMaxParticlesPerEffect)
        return Fail(error, 0, "more particles than the cap");
    *out = std::move(desc);
    return true;
}

// Writes every emitter key, including those left at their defaults, in a form ParseEffect reads
// back as long as the fields lie within its ranges. The sheet path must hold no white space,
// because the parser would split it into several words.
std::string WriteEffect(const EffectDesc& desc)
{
    std::string out = "MVFX 1\nsheet " + desc.sheet + "\n";
    for (const EmitterDesc& e : desc.emitters) {
        out += "emitter\n";
        out += "count " + std::to_string(e.count) + "\n";
        out += "delay " + std::to_string(e.delay) + "\n";
        out += "life " + std::to_string(e.life) + "\n";
        out += "speed " + FormatFloat(e.speed) + "\n";
        out += "spread " + FormatFloat(e.spread) + "\n";
        out += "gravity " + FormatFloat(e.gravity) + "\n";
        out += "size " + FormatFloat(e.sizeStart) + " " + FormatFloat(e.sizeEnd) + "\n";
        out += "color " + FormatColor(e.colorStart) + " " + FormatColor(e.colorEnd) + "\n";
        out += "spin " + FormatFloat(e.spin) + "\n";
        out += std::string("blend ") + (e.blend == BlendMode::Add ? "add" : "alpha") + "\n";
        out += "rect " + std::to_string(e.rect[0]) + " " + std::to_string(e.rect[1]) + " " + std::to_string(e.rect[2]) +
               " " + std::to_string(e.rect[3]) + "\n";
    }
    return out;
}

// ---- Maths ---------------------------------------------------------------------------------

Matrix43 Matrix43::Identity()
{
    // The braces zero all cells, so row 3, the translation, needs no further work.
    Matrix43 m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f;
    return m;
}

Matrix GetIdentity44()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Builds a view matrix for row vectors with z pointing from eye to at. For eye (0, 0, -5), at the
// origin and up (0, 1, 0), the axes are the world axes and m[3][2] is 5, so the origin lies at
// depth 5. Eye and at must differ and up must not be parallel to the view direction, otherwise
// axes turn out zero.
Matrix LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up)
{
    const Vec3 z = Normalize(Vec3{at.x - eye.x, at.y - eye.y, at.z - eye.z});
    const Vec3 x = Normalize(Cross(up, z));
    const Vec3 y = Cross(z, x);
    Matrix m = GetIdentity44();
    const Vec3 axes[3] = {x, y, z};
    // Each axis fills one column. Row 3 takes the negative projection of the eye on that axis,
    // which moves the eye to the origin.
    for (int c = 0; c < 3; ++c) {
        m.m[0][c] = c == 0 ? axes[0].x : c == 1 ? axes[1].x : axes[2].x;
        m.m[1][c] = c == 0 ? axes[0].y : c == 1 ? axes[1].y : axes[2].y;
        m.m[2][c] = c == 0 ? axes[0].z : c == 1 ? axes[1].z : axes[2].z;
        m.m[3][c] = -Dot(axes[c], eye);
    }
    return m;
}

// Maps depth nearZ to 0 and farZ to 1: with 1 and 5, the scale is 0.25 and the offset -0.25, so z
// = 5 gives 1. Width and height must not be zero, and nearZ and farZ must differ.
Matrix OrthographicLH(float width, float height, float nearZ, float farZ)
{
    Matrix m{};
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = 2.0f / height;
    m.m[2][2] = 1.0f / (farZ - nearZ);
    m.m[3][2] = nearZ / (nearZ - farZ);
    m.m[3][3] = 1.0f;
    return m;
}

// ---- Textures --------------------------------------------------------------------------------

bool Texture::Restore(GfxDevice* device)
{
    // A texture that already exists is kept without copying the pixels again, so repeated calls
    // cost little.
    if (m_texture)
        return true;
    if (!device)
        return false;
    const uint32_t w = m_image.info.width, h = m_image.info.height;
    // Default-pool textures do not survive a device reset, which is why the pixels stay in m_image
    // and the texture can be made again from them.
    if (device->CreateTexture(w, h, 1, USAGE_DYNAMIC, FMT_A8R8G8B8, POOL_DEFAULT, m_texture.Put()) != RESULT_OK)
        return false;
    LockedRect locked{};
    if (m_texture->LockRect(0, &locked, nullptr, 0) != RESULT_OK) {
        // Without this, the test at the top would take the unfilled texture for a finished one on
        // the next call.
        m_texture.Reset();
        return false;
    }
    // Copies row by row because the pitch of the locked texture may exceed the row size: 100
    // pixels take 400 bytes, yet the next row may start further on.
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                    m_image.argb.data() + static_cast<size_t>(y) * w, size_t{w} * 4);
    m_texture->UnlockRect(0);
    return true;
}

// `error` must not be null, as it is written without a check. The caller owns the texture; the
// renderer merely keeps its address for device loss and reset.
std::unique_ptr<Texture> TextureLoader::Load(const char16_t* path, std::string* error)
{
    std::unique_ptr<FileReader> reader = m_files ? m_files->OpenRead(path) : nullptr;
    if (!reader) {
        *error = "sheet not found";
        return nullptr;
    }
    const int32_t length = reader->GetLength();
    // Checked before the buffer is allocated, so a wrong length cannot ask for a huge or negative
    // size.
    if (length <= 0 || length > 64 * 1024 * 1024) {
        *error = "sheet does not decode";
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (reader->Read(bytes.data(), bytes.size()) != bytes.size()) {
        *error = "sheet cannot be read";
        return nullptr;
    }
    DecodedImage image;
    // Images without width or height are refused here because DrawInstance divides by both.
    if (DecodeImageFromFileInMemory(bytes.data(), bytes.size(), &image) != RESULT_OK || image.info.width == 0 ||
        image.info.height == 0) {
        *error = "sheet does not decode";
        return nullptr;
    }
    auto texture = std::make_unique<Texture>(std::move(image));
    if (m_renderer) {
        // A failed upload does not fail the load. The texture is tracked all the same,
        // OnResetDevice tries again, and DrawQuad leaves out quads whose texture is not on the
        // device.
        texture->Restore(m_renderer->Device());
        m_renderer->Track(texture.get());
    }
    return texture;
}

// ---- Renderer --------------------------------------------------------------------------------

namespace {

// Must match the order of the fields in ScreenVertex: position with rhw, colour, then one pair of
// texture coordinates. XYZRHW means that the vertices are already in screen pixels and skip the
// device's transforms.
constexpr uint32_t kQuadFvf = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;

// BeginRendering saves exactly these states and EndRendering puts them back. A state that
// BeginRendering or Flush newly sets must be added here, or the caller's value is lost.
const uint32_t kRenderStates[] = {RS_ZENABLE,     RS_ZWRITEENABLE,     RS_ALPHABLENDENABLE, RS_SRCBLEND,
                                  RS_DESTBLEND,   RS_ALPHATESTENABLE,  RS_CULLMODE,         RS_BLENDOP,
                                  RS_FOGENABLE,   RS_LIGHTING};
const uint32_t kStageStates[] = {TSS_COLOROP, TSS_COLORARG1, TSS_COLORARG2,
                                 TSS_ALPHAOP, TSS_ALPHAARG1, TSS_ALPHAARG2};

}  // namespace

Renderer::Renderer(GfxDevice* device, int32_t squareCap)
    : m_device(device), m_squareCap(squareCap), m_projection(GetIdentity44()), m_camera(GetIdentity44()),
      m_viewProj(GetIdentity44())
{
    // Six vertices per quad. The reservation stops at 4096 quads so that a large cap does not
    // claim its memory at once; the vector grows if more are drawn.
    m_batch.reserve(static_cast<size_t>(std::min(squareCap, 4096)) * 6);
}

Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(GfxDevice* device, int32_t squareCap)
{
    if (!device || squareCap <= 0)
        return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(device, squareCap));
}

std::unique_ptr<TextureLoader> Renderer::CreateTextureLoader(FileInterface* files)
{
    return std::make_unique<TextureLoader>(this, files);
}

std::unique_ptr<ModelLoader> Renderer::CreateModelLoader(FileInterface* files)
{
    return std::make_unique<ModelLoader>(files);
}

// Both setters rebuild the combined matrix, so they may be called in either order. The camera
// comes first in the product because points are row vectors.
void Renderer::SetProjectionMatrix(const Matrix& m)
{
    m_projection = m;
    Multiply(m_camera, m_projection, &m_viewProj);
}

void Renderer::SetCameraMatrix(const Matrix& m)
{
    m_camera = m;
    Multiply(m_camera, m_projection, &m_viewProj);
}

// Multiplies by the combined matrix, divides by w and stretches the result over the viewport. y is
// flipped because screen rows run downwards: in a 1280 by 720 view at the origin, (0, 0) lands on
// (640, 360) and (1, 1) on (1280, 0). The returned z is the depth after the division.
Vec3 Renderer::ToScreen(const Vec3& p) const
{
    const Matrix& vp = m_viewProj;
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float out[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            out[c] += in[k] * vp.m[k][c];
    // A w of zero is replaced by 1 to avoid dividing by zero.
    const float w = out[3] != 0.0f ? out[3] : 1.0f;
    // During rendering the viewport stored by BeginRendering is used, which saves a device query
    // for each point. Otherwise the device is asked, and the fixed size serves when there is none.
    Viewport view = m_rendering ? m_view : Viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    if (m_device && !m_rendering)
        m_device->GetViewport(&view);
    return Vec3{static_cast<float>(view.x) + (out[0] / w + 1.0f) * 0.5f * static_cast<float>(view.width),
                static_cast<float>(view.y) + (1.0f - out[1] / w) * 0.5f * static_cast<float>(view.height),
                out[2] / w};
}

// Measures how far one unit along x and along y reaches on screen from the world origin, and takes
// the larger, so an axis pointing into the view does not shrink the result. An orthographic width
// of 20 on 1280 pixels gives 64. Under a perspective projection the value holds at the origin
// only.
float Renderer::PixelsPerUnit() const
{
    const Vec3 a = ToScreen(Vec3{0, 0, 0}), b = ToScreen(Vec3{1, 0, 0});
    const Vec3 c = ToScreen(Vec3{0, 1, 0});
    return std::max(std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - a.x, c.y - a.y));
}

void Renderer::BeginRendering()
{
    // Reset before the early return, so the count starts again even while the device is lost.
    m_squares = 0;
    // Refusing a nested call matters: a second pass would save the states set below as if they
    // were the caller's.
    if (!m_device || m_lost || m_rendering)
        return;
    m_rendering = true;
    m_device->GetViewport(&m_view);
    m_savedRender.clear();
    m_savedStage.clear();
    for (uint32_t s : kRenderStates) {
        uint32_t v = 0;
        m_device->GetRenderState(s, &v);
        m_savedRender.push_back({s, v});
    }
    for (uint32_t s : kStageStates) {
        uint32_t v = 0;
        m_device->GetTextureStageState(0, s, &v);
        m_savedStage.push_back({s, v});
    }
    // With the depth test and depth writes off, quads cover each other purely in the order they
    // are drawn.
    m_device->SetRenderState(RS_ZENABLE, 0);
    m_device->SetRenderState(RS_ZWRITEENABLE, 0);
    m_device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(RS_ALPHATESTENABLE, 0);
    m_device->SetRenderState(RS_CULLMODE, CULL_NONE);
    m_device->SetRenderState(RS_BLENDOP, BLENDOP_ADD);
    m_device->SetRenderState(RS_FOGENABLE, 0);
    m_device->SetRenderState(RS_LIGHTING, 0);
    // Colour and alpha are both texture times vertex colour, which is how a particle's colour
    // tints and fades the sheet.
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    m_device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    m_device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    m_device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    m_device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    m_batchTexture = nullptr;
    m_batch.clear();
}

// Draws the queued vertices with one call, which works because DrawQuad keeps a batch to one
// texture and one blend mode. Ten quads make 60 vertices and so 20 triangles.
void Renderer::Flush()
{
    if (m_batch.empty() || !m_device)
        return;
    m_device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    // Both modes weigh the source by its alpha. Add keeps the whole background, so overlaps get
    // brighter; Alpha reduces the background by the same share.
    m_device->SetRenderState(RS_DESTBLEND, m_batchBlend == BlendMode::Add ? BLEND_ONE : BLEND_INVSRCALPHA);
    m_device->SetTexture(0, m_batchTexture ? m_batchTexture->Device() : nullptr);
    m_device->SetVertexShader(nullptr);
    m_device->SetFVF(kQuadFvf);
    m_device->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(m_batch.size() / 3), m_batch.data(),
                              sizeof(ScreenVertex));
    m_batch.clear();
}

// Expects the corners in order around the quad. Quads outside a rendering pass or beyond the cap
// are dropped without notice. A null texture is allowed and draws with no texture bound.
void Renderer::DrawQuad(const ScreenVertex (&corners)[4], Texture* texture, BlendMode blend)
{
    if (!m_rendering || m_squares >= m_squareCap)
        return;
    if (texture && !texture->Device())
        return;
    // A change of texture or blend mode sends the batch off first. Quads are not sorted to save
    // draw calls, as that would change what covers what.
    if (!m_batch.empty() && (texture != m_batchTexture || blend != m_batchBlend))
        Flush();
    m_batchTexture = texture;
    m_batchBlend = blend;
    // Two triangles, 0-1-2 and 2-3-0, that share the diagonal from corner 0 to corner 2.
    for (int i : {0, 1, 2, 2, 3, 0})
        m_batch.push_back(corners[i]);
    ++m_squares;
}

void Renderer::EndRendering()
{
    if (!m_rendering)
        return;
    // Must come before the states are put back, since the remaining quads rely on those set by
    // BeginRendering.
    Flush();
    m_device->SetTexture(0, nullptr);
    for (const Saved& s : m_savedRender)
        m_device->SetRenderState(s.state, s.value);
    for (const Saved& s : m_savedStage)
        m_device->SetTextureStageState(0, s.state, s.value);
    m_rendering = false;
}

// The list owns nothing, so a texture has to leave it through Untrack before it is destroyed. Null
// and textures already listed are ignored.
void Renderer::Track(Texture* texture)
{
    if (texture && std::find(m_textures.begin(), m_textures.end(), texture) == m_textures.end())
        m_textures.push_back(texture);
}

void Renderer::Untrack(Texture* texture)
{
    m_textures.erase(std::remove(m_textures.begin(), m_textures.end(), texture), m_textures.end());
}

// Blocks BeginRendering until OnResetDevice. Queued vertices are discarded because the textures
// they need are released here.
void Renderer::OnLostDevice()
{
    m_lost = true;
    m_batch.clear();
    for (Texture* t : m_textures)
        t->Release();
}

// Call this once the device works again, as it creates the textures anew.
void Renderer::OnResetDevice()
{
    m_lost = false;
    for (Texture* t : m_textures)
        t->Restore(m_device);
}

// Textures belong to the device that made them, so they are released before the switch. They are
// not rebuilt here; that takes OnResetDevice or Effect::ReloadResources.
void Renderer::ChangeDevice(GfxDevice* device)
{
    if (device == m_device)
        return;
    for (Texture* t : m_textures)
        t->Release();
    m_device = device;
}

// ---- Effects ---------------------------------------------------------------------------------

std::unique_ptr<Effect> Effect::Create(Manager* manager, const char16_t* path, float magnification,
                                       std::string* error)
{
    // Gives the code below a string to write to even if the caller passed none;
    // TextureLoader::Load relies on that.
    std::string ignored;
    std::string& err = error ? *error : ignored;
    // The isfinite test catches NaN, which would slip through both comparisons.
    if (!manager || !path || !std::isfinite(magnification) || magnification <= 0.0f || magnification > 100.0f) {
        err = "cannot be made";
        return nullptr;
    }
    std::unique_ptr<FileReader> reader = manager->EffectFiles() ? manager->EffectFiles()->OpenRead(path) : nullptr;
    if (!reader) {
        err = "file not found";
        return nullptr;
    }
    const int32_t length = reader->GetLength();
    // An empty file passes here and is then refused by ParseEffect for its missing header.
    if (length < 0 || static_cast<size_t>(length) > kMaxEffectFileBytes) {
        err = "file above 64 KiB";
        return nullptr;
    }
    std::string text(static_cast<size_t>(length), '\0');
    if (reader->Read(text.data(), text.size()) != text.size()) {
        err = "file cannot be read";
        return nullptr;
    }
    reader.reset();
    std::unique_ptr<Effect> effect(new Effect());
    if (!ParseEffect(text, &effect->m_desc, &err))
        return nullptr;
    if (!manager->Textures()) {
        err = "no texture loader";
        return nullptr;
    }
    const std::u16string sheet = Utf8ToUtf16(effect->m_desc.sheet);
    effect->m_sheet = manager->Textures()->Load(sheet.c_str(), &err);
    if (!effect->m_sheet)
        return nullptr;
    const DecodedImage& image = effect->m_sheet->Image();
    // A rectangle may touch the right or bottom edge: left 96 and width 32 fit a sheet 128 pixels
    // wide.
    for (const EmitterDesc& e : effect->m_desc.emitters)
        if (static_cast<uint32_t>(e.rect[0] + e.rect[2]) > image.info.width ||
            static_cast<uint32_t>(e.rect[1] + e.rect[3]) > image.info.height) {
            err = "rect outside the sheet";
            return nullptr;
        }
    effect->m_manager = manager;
    effect->m_magnification = magnification;
    // The same text gives the same seed, so an effect's random sequence does not depend on when it
    // was loaded.
    effect->m_seed = HashText(text) | 1u;
    return effect;
}

Effect::~Effect()
{
    // Running instances hold a bare pointer to this effect, so they are removed before it goes.
    // The manager must therefore still exist at this point.
    if (m_manager)
        m_manager->StopEffect(this);
    if (m_sheet && m_manager && m_manager->SpriteOwner())
        m_manager->SpriteOwner()->Untrack(m_sheet.get());
}

void Effect::UnloadResources()
{
    if (m_sheet)
        m_sheet->Release();
}

void Effect::ReloadResources()
{
    if (m_sheet && m_manager && m_manager->SpriteOwner())
        m_sheet->Restore(m_manager->SpriteOwner()->Device());
}

// ---- Manager ---------------------------------------------------------------------------------

std::unique_ptr<Manager> Manager::Create(int32_t instanceCap, bool /*autoFlip: instances are always one buffer*/)
{
    if (instanceCap <= 0)
        return nullptr;
    return std::unique_ptr<Manager>(new Manager(instanceCap));
}

Manager::~Manager() = default;

// A linear search. The pointer holds only until m_instances is next changed, so it must not be
// kept.
Manager::Instance* Manager::Find(Handle handle)
{
    for (Instance& i : m_instances)
        if (i.handle == handle)
            return &i;
    return nullptr;
}

// The cast spares a second copy of the search, which itself changes nothing.
const Manager::Instance* Manager::Find(Handle handle) const
{
    return const_cast<Manager*>(this)->Find(handle);
}

// Returns 0 when there is no effect or the cap is reached. The effect is not copied and must stay
// alive while the instance runs.
Handle Manager::Play(const Effect* effect, float x, float y, float z)
{
    if (!effect || static_cast<int32_t>(m_instances.size()) >= m_cap)
        return 0;
    Instance inst;
    inst.handle = m_nextHandle;
    // After the largest handle, counting goes on at 1, because 0 stands for failure.
    m_nextHandle = m_nextHandle == INT32_MAX ? 1 : m_nextHandle + 1;
    inst.effect = effect;
    inst.base = Matrix43::Identity();
    inst.base.m[3][0] = x;
    inst.base.m[3][1] = y;
    inst.base.m[3][2] = z;
    ++m_playCount;
    // Mixing in the play count makes two plays of one effect differ, while the same order of plays
    // repeats the same result. Setting the lowest bit keeps the generator away from zero.
    inst.rng = (effect->Seed() ^ (m_playCount * 2654435761u)) | 1u;
    size_t total = 0;
    // All emitters share one particle array, laid out in emitter order. With counts 10 and 5, the
    // second emitter owns slots 10 to 14. Update and DrawInstance walk it with the same running
    // offset.
    for (const EmitterDesc& e : effect->Desc().emitters)
        total += static_cast<size_t>(e.count);
    inst.particles.resize(total);
    inst.emitted.assign(effect->Desc().emitters.size(), 0);
    m_instances.push_back(std::move(inst));
    return m_instances.back().handle;
}

bool Manager::Exists(Handle handle) const { return Find(handle) != nullptr; }

// An unknown or finished handle yields the identity rather than an error.
Matrix43 Manager::GetBaseMatrix(Handle handle) const
{
    const Instance* i = Find(handle);
    return i ? i->base : Matrix43::Identity();
}

// The matrix is applied when drawing, so a change also moves particles that are already in flight.
// Unknown handles are ignored.
void Manager::SetBaseMatrix(Handle handle, const Matrix43& m)
{
    if (Instance* i = Find(handle))
        i->base = m;
}

// Fires all particles of one emitter at once into their slots, starting at `first`. The order of
// the random calls is part of the result: changing it alters how every effect looks for a given
// seed.
void Manager::Emit(Instance& inst, size_t emitter, size_t first)
{
    const EmitterDesc& e = inst.effect->Desc().emitters[emitter];
    const float scale = inst.effect->Magnification();
    for (int32_t k = 0; k < e.count; ++k) {
        Particle& p = inst.particles[first + static_cast<size_t>(k)];
        // A direction inside the cone around +y, turned about y.
        const float tilt = (RandomUnit(inst.rng) * 2.0f - 1.0f) * e.spread * kPi / 180.0f;
        // The tilt above lies between minus and plus spread: spread 30 and a random 0.75 give 15
        // degrees. The turn then picks any direction around the y axis.
        const float turn = RandomUnit(inst.rng) * 2.0f * kPi;
        // Varies from half to one and a half times the nominal speed; 2 at magnification 1 gives 1
        // up to 3.
        const float speed = e.speed * scale * (0.5f + RandomUnit(inst.rng));
        p.vel = Vec3{std::sin(tilt) * std::cos(turn) * speed, std::cos(tilt) * speed,
                     std::sin(tilt) * std::sin(turn) * speed};
        p.pos = Vec3{0, 0, 0};
        p.age = 0.0f;
        p.life = static_cast<float>(e.life);
        p.angle = RandomUnit(inst.rng) * 360.0f;
        p.alive = true;
    }
}

void Manager::Update(float frames)
{
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (!(frames > 0.0f) || !std::isfinite(frames))
        return;
    for (Instance& inst : m_instances) {
        inst.time += frames;
        const auto& emitters = inst.effect->Desc().emitters;
        const float scale = inst.effect->Magnification();
        size_t first = 0;
        for (size_t e = 0; e < emitters.size(); ++e) {
            const EmitterDesc& d = emitters[e];
            // Time has already advanced, so delay 0 fires in the first update. With steps of 1,
            // delay 5 fires in the sixth. The new particles then take this whole step in the loop
            // below.
            if (!inst.emitted[e] && inst.time > static_cast<float>(d.delay)) {
                Emit(inst, e, first);
                inst.emitted[e] = 1;
            }
            for (int32_t k = 0; k < d.count; ++k) {
                Particle& p = inst.particles[first + static_cast<size_t>(k)];
                if (!p.alive)
                    continue;
                p.age += frames;
                // A particle whose age equals its life is still moved and drawn; it dies in the
                // next update.
                if (p.age > p.life) {
                    p.alive = false;
                    continue;
                }
                // Velocity changes before position, so the path depends slightly on the step size.
                // Positive gravity pulls towards -y, negative lifts.
                p.vel.y -= d.gravity * scale * frames;
                p.pos.x += p.vel.x * frames;
                p.pos.y += p.vel.y * frames;
                p.pos.z += p.vel.z * frames;
                p.angle += d.spin * frames;
            }
            // Advances past emitters that have not fired yet too, or later ones would use the
            // wrong slots.
            first += static_cast<size_t>(d.count);
        }
    }
    // An instance ends once every emitter has fired and no particle lives.
    m_instances.erase(std::remove_if(m_instances.begin(), m_instances.end(),
                                     [](const Instance& inst) {
                                         // Without this condition, an instance whose emitters all
                                         // have a delay would be removed before its first
                                         // particle.
                                         const bool allEmitted = std::all_of(inst.emitted.begin(), inst.emitted.end(),
                                                                             [](uint8_t v) { return v != 0; });
                                         const bool anyAlive = std::any_of(inst.particles.begin(), inst.particles.end(),
                                                                           [](const Particle& p) { return p.alive; });
                                         return allEmitted && !anyAlive;
                                     }),
                      m_instances.end());
}

void Manager::DrawInstance(Renderer& renderer, const Instance& inst) const
{
    const auto& emitters = inst.effect->Desc().emitters;
    Texture* sheet = inst.effect->Sheet();
    const float sheetW = static_cast<float>(sheet->Image().info.width);
    const float sheetH = static_cast<float>(sheet->Image().info.height);
    // Taken once per instance, so all its particles use the same scale whatever their depth.
    const float pixels = renderer.PixelsPerUnit();
    const float scale = inst.effect->Magnification();
    size_t first = 0;
    for (const EmitterDesc& d : emitters) {
        // Turns sheet pixels into texture coordinates: left 32 and width 32 on a sheet 128 wide
        // give 0.25 to 0.5.
        const float u0 = static_cast<float>(d.rect[0]) / sheetW, v0 = static_cast<float>(d.rect[1]) / sheetH;
        const float u1 = static_cast<float>(d.rect[0] + d.rect[2]) / sheetW;
        const float v1 = static_cast<float>(d.rect[1] + d.rect[3]) / sheetH;
        for (int32_t k = 0; k < d.count; ++k) {
            const Particle& p = inst.particles[first + static_cast<size_t>(k)];
            if (!p.alive)
                continue;
            // Life is at least 1 in parsed effects, so the division holds. t runs from 0 at birth
            // to 1 at the end and drives both size and colour.
            const float t = std::min(p.age / p.life, 1.0f);
            // Half the side in pixels: size 2 to 4 at t = 0.5 is 3, which at 64 pixels per unit
            // and magnification 1 gives 96.
            const float half = (d.sizeStart + (d.sizeEnd - d.sizeStart) * t) * scale * pixels * 0.5f;
            const Vec3 centre = renderer.ToScreen(Transform(p.pos, inst.base));
            const float a = p.angle * kPi / 180.0f;
            // Rotated half-extents from which all four corners are built. At angle 0 they run
            // clockwise from the top left; at 90 degrees the first corner sits at the top right,
            // so positive angles turn clockwise on screen.
            const float c = std::cos(a) * half, s = std::sin(a) * half;
            const uint32_t color = Lerp(d.colorStart, d.colorEnd, t);
            const float z = std::clamp(centre.z, 0.0f, 1.0f);
            const ScreenVertex quad[4] = {
                {centre.x + (-c + s), centre.y + (-s - c), z, 1.0f, color, u0, v0},
                {centre.x + (c + s), centre.y + (s - c), z, 1.0f, color, u1, v0},
                {centre.x + (c - s), centre.y + (s + c), z, 1.0f, color, u1, v1},
                {centre.x + (-c - s), centre.y + (-s + c), z, 1.0f, color, u0, v1},
            };
            renderer.DrawQuad(quad, sheet, d.blend);
        }
        first += static_cast<size_t>(d.count);
    }
}

// Does nothing outside a rendering pass. Instances are drawn in the order they were played, as
// removals keep the order of the rest.
void Manager::Draw()
{
    Renderer* renderer = SpriteOwner();
    if (!renderer || !renderer->IsRendering())
        return;
    for (const Instance& inst : m_instances)
        DrawInstance(*renderer, inst);
}

void Manager::StopAllEffects() { m_instances.clear(); }

// Matches by address and ends every instance of the effect, after which their handles are no
// longer found.
void Manager::StopEffect(const Effect* effect)
{
    m_instances.erase(std::remove_if(m_instances.begin(), m_instances.end(),
                                     [effect](const Instance& i) { return i.effect == effect; }),
                      m_instances.end());
}

// Counts living particles afresh on each call; slots not yet fired or already dead do not count.
int32_t Manager::ParticleCount() const
{
    int32_t n = 0;
    for (const Instance& inst : m_instances)
        for (const Particle& p : inst.particles)
            n += p.alive ? 1 : 0;
    return n;
}

}  // namespace fx
}  // namespace plat
