#include "platform/GfxVertexStage.h"

#include "platform/PlatMath.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cmath>
#include <cstring>

namespace plat::gfx {

namespace {

// How far from the origin the x and y planes let a screen vertex go: inside
// the rasteriser's ±32768 pixels, with room for the rounding of the divide.
constexpr double kGuardBand = 32768.0 - 64.0;

// What the stage hands the rasteriser: a pre-transformed vertex with the
// coordinate pair of each stage as set 0 to 3 (whatever set the stage
// names) and the fog factor.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
    float later[2 * kLaterStageCount];
    float fog;
};

VertexLayout ScreenLayout()
{
    VertexLayout l;
    l.size = sizeof(ScreenVertex);
    l.pretransformed = true;
    l.diffuse = offsetof(ScreenVertex, diffuse);
    l.specular = offsetof(ScreenVertex, specular);
    l.texCount = 1 + kLaterStageCount;
    l.tex[0] = offsetof(ScreenVertex, u);
    for (uint32_t k = 0; k < kLaterStageCount; ++k)
        l.tex[1 + k] = static_cast<int32_t>(offsetof(ScreenVertex, later) + 8 * k);
    for (uint32_t i = 0; i < l.texCount; ++i)
        l.texDims[i] = 2;
    l.fog = offsetof(ScreenVertex, fog);
    return l;
}

// The setup the rasteriser gets with screen vertices: stage k reads set k.
DrawSetup ScreenSetup(const DrawSetup& setup)
{
    DrawSetup s = setup;
    s.texCoordIndex = 0;
    for (uint32_t k = 0; k < kLaterStageCount; ++k)
        s.laterTexCoordIndex[k] = 1 + k;
    return s;
}

const VertexLayout kScreenLayout = ScreenLayout();

// The clipping planes, each a signed distance that is not negative inside.
enum ClipPlane { kNear, kFar, kLeft, kRight, kLow, kHigh, kPositiveW, kPlaneCount };

struct ClipSpace {
    // x / w and y / w at the guard band's edges.
    double xMin, xMax, yMin, yMax;
    // The viewport mapping.
    float left, top, halfWidth, halfHeight, minZ, depthRange;
};

ClipSpace MakeClipSpace(const Viewport& vp)
{
    const double x = vp.x, y = vp.y, w = vp.width, h = vp.height;
    ClipSpace c;
    c.xMin = (-kGuardBand - x) * 2.0 / w - 1.0;
    c.xMax = (kGuardBand - x) * 2.0 / w - 1.0;
    // Screen y grows downward: y / w = 1 - (screen y - Y) * 2 / H.
    c.yMin = 1.0 - (kGuardBand - y) * 2.0 / h;
    c.yMax = 1.0 - (-kGuardBand - y) * 2.0 / h;
    c.left = static_cast<float>(vp.x);
    c.top = static_cast<float>(vp.y);
    c.halfWidth = static_cast<float>(vp.width) * 0.5f;
    c.halfHeight = static_cast<float>(vp.height) * 0.5f;
    c.minZ = vp.minZ;
    c.depthRange = vp.maxZ - vp.minZ;
    return c;
}

double Distance(const ClipSpace& c, int plane, const ClipVertex& v)
{
    const double x = v.x, y = v.y, z = v.z, w = v.w;
    switch (plane) {
    case kNear: return z;
    case kFar: return w - z;
    case kLeft: return x - c.xMin * w;
    case kRight: return c.xMax * w - x;
    case kLow: return y - c.yMin * w;
    case kHigh: return c.yMax * w - y;
    default: return w - static_cast<double>(FLT_MIN);  // so that 1 / w stays finite
    }
}

constexpr uint8_t kNotFinite = 0x80;

// One bit per plane the vertex lies outside of; kNotFinite for a position
// that is not a number or is infinite.
uint8_t Outcode(const ClipSpace& c, const ClipVertex& v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
        return kNotFinite;
    uint8_t code = 0;
    for (int p = 0; p < kPlaneCount; ++p)
        if (Distance(c, p, v) < 0.0)
            code |= static_cast<uint8_t>(1u << p);
    return code;
}

// Inside the view volume: -w <= x, y <= w and 0 <= z <= w.
bool InViewVolume(const ClipVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w) && v.z >= 0.0f &&
           v.z <= v.w && std::fabs(v.x) <= v.w && std::fabs(v.y) <= v.w && v.w > 0.0f;
}

float LerpValue(float a, float b, double t)
{
    return static_cast<float>(static_cast<double>(a) + (static_cast<double>(b) - a) * t);
}

// The point at t from `from` toward `to`; in double, so that enormous
// coordinates do not overflow on the way.
ClipVertex Lerp(const ClipVertex& from, const ClipVertex& to, double t)
{
    ClipVertex v;
    v.x = LerpValue(from.x, to.x, t);
    v.y = LerpValue(from.y, to.y, t);
    v.z = LerpValue(from.z, to.z, t);
    v.w = LerpValue(from.w, to.w, t);
    for (int a = 0; a < kClipAttributeCount; ++a)
        v.attr[a] = LerpValue(from.attr[a], to.attr[a], t);
    return v;
}

// Where the edge from an inside vertex to an outside one crosses a plane.
// Always computed from the inside end, so that two primitives sharing the
// edge get the same point.
ClipVertex Cut(const ClipSpace& c, int plane, const ClipVertex& inside, const ClipVertex& outside)
{
    const double din = Distance(c, plane, inside), dout = Distance(c, plane, outside);
    return Lerp(inside, outside, din / (din - dout));
}

uint32_t PackChannels(const float* channels)
{
    uint32_t packed = 0;
    for (int ch = 0; ch < 4; ++ch) {
        const float v = channels[ch];
        // Not-a-number falls to 0 with the first test.
        const uint32_t byte = v >= 0.5f ? (v < 254.5f ? static_cast<uint32_t>(v + 0.5f) : 255u) : 0u;
        packed |= byte << (ch * 8);
    }
    return packed;
}

void UnpackChannels(uint32_t packed, float* channels)
{
    for (int ch = 0; ch < 4; ++ch)
        channels[ch] = static_cast<float>((packed >> (ch * 8)) & 0xFF);
}

// Divide by w and the viewport mapping, with rhw = 1 / w.
ScreenVertex Project(const ClipSpace& c, const ClipVertex& v)
{
    const float rhw = 1.0f / v.w;
    ScreenVertex s;
    s.x = c.left + (v.x * rhw + 1.0f) * c.halfWidth;
    s.y = c.top + (1.0f - v.y * rhw) * c.halfHeight;
    s.z = c.minZ + v.z * rhw * c.depthRange;
    s.rhw = rhw;
    s.diffuse = PackChannels(v.attr + kClipDiffuse);
    s.specular = PackChannels(v.attr + kClipSpecular);
    s.u = v.attr[kClipU];
    s.v = v.attr[kClipV];
    std::memcpy(s.later, v.attr + kClipLater, sizeof s.later);
    s.fog = v.attr[kClipFog];
    return s;
}

// Collects screen vertices for one call of the rasteriser. The byte buffer
// only grows, so a steady frame allocates nothing.
class ScreenList {
public:
    ScreenList(std::vector<uint8_t>* bytes, const ClipSpace& c) : bytes_(bytes), c_(c) {}

    void Add(const ClipVertex& v)
    {
        const ScreenVertex s = Project(c_, v);
        if (used_ + sizeof s > bytes_->size())
            bytes_->resize(std::max<size_t>(bytes_->size() * 2, 64 * sizeof s));
        std::memcpy(bytes_->data() + used_, &s, sizeof s);
        used_ += sizeof s;
    }

    uint32_t Count() const { return static_cast<uint32_t>(used_ / sizeof(ScreenVertex)); }
    const uint8_t* Data() const { return bytes_->data(); }

private:
    std::vector<uint8_t>* bytes_;
    const ClipSpace& c_;
    size_t used_ = 0;
};

// A triangle's polygon against every plane it crosses; at most one vertex
// more per plane.
constexpr int kMaxPolygon = 3 + kPlaneCount;

int ClipPolygon(const ClipSpace& c, uint8_t crossed, ClipVertex* poly, int count)
{
    ClipVertex next[kMaxPolygon];
    for (int p = 0; p < kPlaneCount && count > 0; ++p) {
        if (!(crossed & (1u << p)))
            continue;
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& a = poly[i];
            const ClipVertex& b = poly[(i + 1) % count];
            const bool aIn = Distance(c, p, a) >= 0.0, bIn = Distance(c, p, b) >= 0.0;
            if (aIn)
                next[n++] = a;
            if (aIn && !bIn)
                next[n++] = Cut(c, p, a, b);
            else if (!aIn && bIn)
                next[n++] = Cut(c, p, b, a);
        }
        count = n;
        std::memcpy(poly, next, sizeof(ClipVertex) * static_cast<size_t>(n));
    }
    return count;
}

// The vertex of position i in the primitive order: i itself, or what an
// index list names.
struct Direct {
    uint32_t operator()(uint32_t i) const { return i; }
};
struct Indexed {
    const uint32_t* indices;
    uint32_t operator()(uint32_t i) const { return indices[i]; }
};

template <class Map>
void AddTriangles(const ClipSpace& c, const ClipVertex* v, const uint8_t* codes, PrimitiveType type, uint32_t count,
                  Map map, ScreenList* out)
{
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t idx[3];
        TriangleIndices(type, k, idx);
        for (uint32_t& i : idx)
            i = map(i);
        const uint8_t a = codes[idx[0]], b = codes[idx[1]], d = codes[idx[2]];
        if (((a | b | d) & kNotFinite) || (a & b & d))
            continue;
        if ((a | b | d) == 0) {
            for (uint32_t i : idx)
                out->Add(v[i]);
            continue;
        }
        ClipVertex poly[kMaxPolygon] = {v[idx[0]], v[idx[1]], v[idx[2]]};
        const int n = ClipPolygon(c, a | b | d, poly, 3);
        for (int i = 1; i + 1 < n; ++i) {
            out->Add(poly[0]);
            out->Add(poly[i]);
            out->Add(poly[i + 1]);
        }
    }
}

template <class Map>
void AddLines(const ClipSpace& c, const ClipVertex* v, const uint8_t* codes, uint32_t count, Map map, ScreenList* out)
{
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t ia = map(2 * k), ib = map(2 * k + 1);
        const ClipVertex& a = v[ia];
        const ClipVertex& b = v[ib];
        const uint8_t ca = codes[ia], cb = codes[ib];
        if (((ca | cb) & kNotFinite) || (ca & cb))
            continue;
        double t0 = 0.0, t1 = 1.0;
        for (int p = 0; p < kPlaneCount; ++p) {
            if (!((ca | cb) & (1u << p)))
                continue;
            const double da = Distance(c, p, a), db = Distance(c, p, b);
            const double t = da / (da - db);
            if (da < 0.0)
                t0 = std::fmax(t0, t);
            else
                t1 = std::fmin(t1, t);
        }
        if (!(t0 <= t1))
            continue;
        // Each end is cut from the segment's own start, as both ends of a
        // segment that is not cut stay exactly as given.
        out->Add(t0 > 0.0 ? Lerp(a, b, t0) : a);
        out->Add(t1 < 1.0 ? Lerp(a, b, t1) : b);
    }
}

template <class Map>
void AddPoints(const ClipVertex* v, uint32_t count, Map map, ScreenList* out)
{
    for (uint32_t i = 0; i < count; ++i)
        if (InViewVolume(v[map(i)]))
            out->Add(v[map(i)]);
}

// A coordinate pair of a vertex, 0 without the set.
void ReadCoordinates(const uint8_t* src, const VertexLayout& layout, uint32_t set, float* out)
{
    out[0] = out[1] = 0.0f;
    if (set < layout.texCount) {
        const uint8_t* t = src + layout.tex[set];
        out[0] = ReadFloat(t);
        out[1] = layout.texDims[set] >= 2 ? ReadFloat(t + 4) : 0.0f;
    }
}

// One untransformed vertex into clip space, with the values the rasteriser
// would read from it (white without a diffuse colour, black without a
// specular one, 0 without the sampled coordinate set, no fog).
void ToClip(const uint8_t* src, const VertexLayout& layout, const DrawSetup& setup, const Matrix& m, ClipVertex* out)
{
    const uint32_t texCoordIndex = setup.texCoordIndex;
    if (setup.pipeline.Extended()) {
        for (uint32_t k = 0; k < kLaterStageCount; ++k)
            ReadCoordinates(src, layout, setup.laterTexCoordIndex[k], out->attr + kClipLater + 2 * k);
    } else {
        std::fill(out->attr + kClipLater, out->attr + kClipFog, 0.0f);
    }
    out->attr[kClipFog] = 1.0f;
    const Vector3 position{ReadFloat(src), ReadFloat(src + 4), ReadFloat(src + 8)};
    Vector4 clip;
    Vec3Transform(&clip, &position, &m);
    out->x = clip.x, out->y = clip.y, out->z = clip.z, out->w = clip.w;
    UnpackChannels(layout.diffuse >= 0 ? ReadWord(src + layout.diffuse) : 0xFFFFFFFFu, out->attr + kClipDiffuse);
    UnpackChannels(layout.specular >= 0 ? ReadWord(src + layout.specular) : 0u, out->attr + kClipSpecular);
    out->attr[kClipU] = out->attr[kClipV] = 0.0f;
    if (texCoordIndex < layout.texCount) {
        const uint8_t* t = src + layout.tex[texCoordIndex];
        out->attr[kClipU] = ReadFloat(t);
        out->attr[kClipV] = layout.texDims[texCoordIndex] >= 2 ? ReadFloat(t + 4) : 0.0f;
    }
}

}  // namespace

void VertexStage::DrawUntransformed(Rasterizer& rasterizer, const DrawSetup& setup, const Viewport& viewport,
                                    const Matrix& worldViewProjection, PrimitiveType type, uint32_t count,
                                    const uint8_t* vertices, uint32_t stride, const VertexLayout& layout)
{
    const uint32_t n = VertexCount(type, count);
    if (clip_.size() < n)
        clip_.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        ToClip(vertices + static_cast<size_t>(i) * stride, layout, setup, worldViewProjection, &clip_[i]);
    DrawClipSpace(rasterizer, setup, viewport, type, count, clip_.data());
}

void VertexStage::DrawClipSpace(Rasterizer& rasterizer, const DrawSetup& setup, const Viewport& viewport,
                                PrimitiveType type, uint32_t count, const ClipVertex* vertices)
{
    DrawMapped(rasterizer, setup, viewport, type, count, vertices, VertexCount(type, count), Direct{});
}

void VertexStage::DrawClipSpaceIndexed(Rasterizer& rasterizer, const DrawSetup& setup, const Viewport& viewport,
                                       PrimitiveType type, uint32_t count, const ClipVertex* vertices,
                                       uint32_t vertexCount, const uint32_t* indices)
{
    DrawMapped(rasterizer, setup, viewport, type, count, vertices, vertexCount, Indexed{indices});
}

template <class Map>
void VertexStage::DrawMapped(Rasterizer& rasterizer, const DrawSetup& setup, const Viewport& viewport,
                             PrimitiveType type, uint32_t count, const ClipVertex* vertices, uint32_t vertexCount,
                             Map map)
{
    const uint32_t n = VertexCount(type, count);
    if (n == 0)
        return;
    const ClipSpace c = MakeClipSpace(viewport);
    ScreenList out(&screen_, c);
    if (type == PT_POINTLIST) {
        AddPoints(vertices, n, map, &out);
    } else {
        // Each vertex is classified once, however many primitives share it.
        if (outcodes_.size() < vertexCount)
            outcodes_.resize(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
            outcodes_[i] = Outcode(c, vertices[i]);
        if (type == PT_LINELIST)
            AddLines(c, vertices, outcodes_.data(), count, map, &out);
        else
            AddTriangles(c, vertices, outcodes_.data(), type, count, map, &out);
    }
    const uint32_t emitted = out.Count();
    if (emitted == 0)
        return;
    const PrimitiveType drawn = type == PT_POINTLIST ? PT_POINTLIST : type == PT_LINELIST ? PT_LINELIST : PT_TRIANGLELIST;
    const uint32_t primitives = drawn == PT_POINTLIST ? emitted : drawn == PT_LINELIST ? emitted / 2 : emitted / 3;
    rasterizer.Draw(ScreenSetup(setup), drawn, primitives, out.Data(), sizeof(ScreenVertex), kScreenLayout);
}

ClipVertex* VertexStage::ClipBuffer(uint32_t count)
{
    if (clip_.size() < count)
        clip_.resize(count);
    return clip_.data();
}

}  // namespace plat::gfx
