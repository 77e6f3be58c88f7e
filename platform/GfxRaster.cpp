#include "platform/GfxRaster.h"

#include "platform/GfxSpan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace plat::gfx {

namespace {

__extension__ typedef __int128 Wide;

constexpr int64_t kSub = int64_t{1} << kSubPixelBits;
constexpr float kGuardBand = 32768.0f;
constexpr double kMaxTexels = 16777216.0;  // |u| x texture width stays below 2^24

int64_t FloorDiv(int64_t n, int64_t d)  // d > 0
{
    const int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// n / d rounded to nearest, halves upward; d > 0. Done in 64 bits when the
// numbers fit, which they do for all but very large primitives.
Wide RoundDivWide(Wide n, Wide d)
{
    constexpr Wide kFits = Wide{1} << 61;
    if (n < kFits && n > -kFits && d < kFits) {
        const int64_t num = static_cast<int64_t>(2 * n + d), den = static_cast<int64_t>(2 * d);
        return FloorDiv(num, den);
    }
    const Wide num = 2 * n + d, den = 2 * d;
    const Wide q = num / den;
    return (num % den != 0 && num < 0) ? q - 1 : q;
}

// A value the fixed-point steps can take without overflowing; not-a-number
// (from vertices whose rhw sum to nothing) becomes 0.
int64_t BoundedRound(double v)
{
    constexpr double kLimit = 1152921504606846976.0;  // 2^60
    if (!(std::fabs(v) < kLimit))
        return v > 0 ? int64_t{1} << 60 : v < 0 ? -(int64_t{1} << 60) : 0;
    return std::llround(v);
}

int64_t Saturate(Wide v)
{
    constexpr int64_t kMax = INT64_MAX / 2;
    return v > kMax ? kMax : v < -kMax ? -kMax : static_cast<int64_t>(v);
}

// ---- Vertices -------------------------------------------------------------------

// A vertex as the caller gave it, in screen pixels.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

ScreenVertex Decode(const uint8_t* v, const VertexLayout& layout, uint32_t texCoordIndex)
{
    ScreenVertex s{ReadFloat(v), ReadFloat(v + 4), ReadFloat(v + 8), ReadFloat(v + 12), 0xFFFFFFFF, 0, 0.0f, 0.0f};
    if (layout.diffuse >= 0)
        s.diffuse = ReadWord(v + layout.diffuse);
    if (layout.specular >= 0)
        s.specular = ReadWord(v + layout.specular);
    if (texCoordIndex < layout.texCount) {
        const uint8_t* t = v + layout.tex[texCoordIndex];
        s.u = ReadFloat(t);
        s.v = layout.texDims[texCoordIndex] >= 2 ? ReadFloat(t + 4) : 0.0f;
    }
    return s;
}

constexpr uint32_t Bit(int a) { return 1u << a; }
constexpr uint32_t kPerspectiveAttributes = ~Bit(kZ) & ((1u << kAttributeCount) - 1);

// Rounds to nearest, halves away from zero, as llround does, for values
// well inside the 64-bit range; inline, as vertices are converted by the
// thousand.
int64_t Round(double v)
{
    return v < 0 ? -static_cast<int64_t>(0.5 - v) : static_cast<int64_t>(v + 0.5);
}

int64_t TexelFixed(float t, int32_t size)
{
    const double texels = std::clamp(static_cast<double>(t) * size, -kMaxTexels, kMaxTexels);
    return Round(texels * 4294967296.0);  // 2^kTexelBits
}

// Converts in place: vertices are converted by the thousand, and a copy of
// the whole record would cost more than the conversion.
void ToFixed(const ScreenVertex& s, const Sampler& sampler, FixedVertex* f)
{
    f->valid = std::isfinite(s.x) && std::isfinite(s.y) && std::fabs(s.x) <= kGuardBand &&
               std::fabs(s.y) <= kGuardBand && std::isfinite(s.z) && std::isfinite(s.u) && std::isfinite(s.v) &&
               std::isfinite(s.rhw);
    if (!f->valid)
        return;
    f->x = Round(static_cast<double>(s.x) * kSub);
    f->y = Round(static_cast<double>(s.y) * kSub);
    const double z = std::clamp(static_cast<double>(s.z), 0.0, 1.0);
    f->a[kZ] = Round(z * 65535.0 * (1 << kDepthBits));
    f->a[kU] = TexelFixed(s.u, sampler.width);
    f->a[kV] = TexelFixed(s.v, sampler.height);
    for (int ch = 0; ch < 4; ++ch) {
        f->a[kDiffuse + ch] = int64_t{Channel8(s.diffuse, ch)} << kColorBits;
        f->a[kSpecular + ch] = int64_t{Channel8(s.specular, ch)} << kColorBits;
    }
    f->rhw = s.rhw;
}

// The later stages' coordinates (in their textures' texel units) and the
// fog factor of one vertex of an extended draw.
void ToFixedLater(const uint8_t* v, const VertexLayout& layout, const DrawSetup& setup, FixedVertex* f)
{
    const Pipeline& p = setup.pipeline;
    for (uint32_t k = 0; k < kLaterStageCount; ++k) {
        float u = 0.0f, t = 0.0f;
        const uint32_t set = setup.laterTexCoordIndex[k];
        if (set < layout.texCount) {
            u = ReadFloat(v + layout.tex[set]);
            t = layout.texDims[set] >= 2 ? ReadFloat(v + layout.tex[set] + 4) : 0.0f;
        }
        if (!std::isfinite(u) || !std::isfinite(t))
            f->valid = false;
        f->later[2 * k] = TexelFixed(u, p.later[k].sampler.width);
        f->later[2 * k + 1] = TexelFixed(t, p.later[k].sampler.height);
    }
    const float fog = layout.fog >= 0 ? ReadFloat(v + layout.fog) : 1.0f;
    const double clamped = std::isfinite(fog) ? std::clamp(static_cast<double>(fog), 0.0, 1.0) : 1.0;
    f->later[kLaterFog] = Round(clamped * 255.0 * (1 << kColorBits));
}

uint32_t UsedAttributes(const Pipeline& p)
{
    if (p.Extended())
        return (1u << kAttributeCount) - 1;
    uint32_t used = 0;
    if (p.depthTest || p.depthWrite)
        used |= Bit(kZ);
    if (p.usesTexture)
        used |= Bit(kU) | Bit(kV);
    if (p.usesDiffuse)
        used |= 0xFu << kDiffuse;
    if (p.usesSpecular)
        used |= 0xFu << kSpecular;
    return used;
}

// ---- Planes -------------------------------------------------------------------
// An attribute over a primitive is value(x, y) = atRef + dx (x - refX) +
// dy (y - refY) at pixel centres. The coefficients are the exact affine
// function rounded once, so a rectangle split into two triangles gets the
// same plane from either half and from the rectangle as a whole.

struct Plane {
    int64_t atRef, dx, dy;
};

// Planes of the attributes a draw uses; the others are 0.
struct Planes {
    int32_t refX, refY;
    Plane p[kAttributeCount];
};

int64_t ValueAt(const Planes& planes, int a, int32_t x, int32_t y)
{
    const Plane& pl = planes.p[a];
    if (pl.dx == 0 && pl.dy == 0)
        return pl.atRef;
    return Saturate(Wide{pl.atRef} + Wide{pl.dx} * (x - planes.refX) + Wide{pl.dy} * (y - planes.refY));
}

SpanStart StartAt(const Planes& planes, int32_t x, int32_t y)
{
    SpanStart s;
    s.z = ValueAt(planes, kZ, x, y), s.dz = planes.p[kZ].dx;
    s.u = ValueAt(planes, kU, x, y), s.du = planes.p[kU].dx;
    s.v = ValueAt(planes, kV, x, y), s.dv = planes.p[kV].dx;
    for (int ch = 0; ch < 4; ++ch) {
        s.diffuse[ch] = ValueAt(planes, kDiffuse + ch, x, y), s.dDiffuse[ch] = planes.p[kDiffuse + ch].dx;
        s.specular[ch] = ValueAt(planes, kSpecular + ch, x, y), s.dSpecular[ch] = planes.p[kSpecular + ch].dx;
    }
    return s;
}

// Moves span values one row down, keeping the column (unused planes are 0).
void NextRow(SpanStart* s, const Planes& planes)
{
    s->z += planes.p[kZ].dy, s->u += planes.p[kU].dy, s->v += planes.p[kV].dy;
    for (int ch = 0; ch < 4; ++ch)
        s->diffuse[ch] += planes.p[kDiffuse + ch].dy, s->specular[ch] += planes.p[kSpecular + ch].dy;
}

// What NextRow adds, as span values (steps along the row left out).
SpanStart RowStep(const Planes& planes)
{
    SpanStart s;
    s.z = planes.p[kZ].dy, s.u = planes.p[kU].dy, s.v = planes.p[kV].dy;
    s.dz = s.du = s.dv = 0;
    for (int ch = 0; ch < 4; ++ch) {
        s.diffuse[ch] = planes.p[kDiffuse + ch].dy, s.specular[ch] = planes.p[kSpecular + ch].dy;
        s.dDiffuse[ch] = s.dSpecular[ch] = 0;
    }
    return s;
}

// The plane of one attribute through three vertices; area2 is twice their
// signed area in subpixels squared.
Plane TrianglePlane(const FixedVertex* const v[3], int a, int64_t area2, int32_t refX, int32_t refY)
{
    const int64_t a0 = AttributeOf(*v[0], a), d1 = AttributeOf(*v[1], a) - a0, d2 = AttributeOf(*v[2], a) - a0;
    if (d1 == 0 && d2 == 0)
        return {a0, 0, 0};
    const Wide dy1 = v[1]->y - v[0]->y, dy2 = v[2]->y - v[0]->y;
    const Wide dx1 = v[1]->x - v[0]->x, dx2 = v[2]->x - v[0]->x;
    Wide numX = Wide{d1} * dy2 - Wide{d2} * dy1;
    Wide numY = Wide{d2} * dx1 - Wide{d1} * dx2;
    Wide den = area2;
    if (den < 0)
        numX = -numX, numY = -numY, den = -den;
    const Wide toRef = numX * (Wide{refX} * kSub - v[0]->x) + numY * (Wide{refY} * kSub - v[0]->y);
    return {Saturate(a0 + RoundDivWide(toRef, den)), Saturate(RoundDivWide(numX * kSub, den)),
            Saturate(RoundDivWide(numY * kSub, den))};
}

// The plane over a rectangle from its top-left, top-right and bottom-left
// values; the same numbers TrianglePlane gives for either half.
Plane RectPlane(int64_t tl, int64_t tr, int64_t bl, int64_t left, int64_t top, int64_t width, int64_t height,
                int32_t refX, int32_t refY)
{
    const int64_t across = tr - tl, down = bl - tl;
    if (across == 0 && down == 0)
        return {tl, 0, 0};
    const Wide toRef = Wide{across} * (Wide{refX} * kSub - left) * height + Wide{down} * (Wide{refY} * kSub - top) * width;
    return {Saturate(tl + RoundDivWide(toRef, Wide{width} * height)), Saturate(RoundDivWide(Wide{across} * kSub, width)),
            Saturate(RoundDivWide(Wide{down} * kSub, height))};
}

// Minification when a pixel covers more than one texel of the coordinates
// in attributes u and u + 1.
bool Minifies(const Planes& planes, int u = kU)
{
    const Plane& pu = planes.p[u];
    const Plane& pv = planes.p[u + 1];
    const Wide det = Wide{pu.dx} * pv.dy - Wide{pu.dy} * pv.dx;
    return (det < 0 ? -det : det) > (Wide{1} << (2 * kTexelBits));
}

bool IsConstant(const Planes& planes, int a) { return planes.p[a].dx == 0 && planes.p[a].dy == 0; }

// The values of a pixel as the stages read them.
Fragment FragmentOfValues(const int64_t* a)
{
    Fragment f{a[kZ], a[kU], a[kV], 0, 0};
    for (int ch = 0; ch < 4; ++ch) {
        f.diffuse |= ColorValue(a[kDiffuse + ch]) << (ch * 8);
        f.specular |= ColorValue(a[kSpecular + ch]) << (ch * 8);
    }
    return f;
}

// ---- Triangles ------------------------------------------------------------------

struct Triangle {
    const FixedVertex* v[3];
    int64_t area2;  // > 0: clockwise on the screen
    bool drawn;
};

Triangle MakeTriangle(const FixedVertex* a, const FixedVertex* b, const FixedVertex* c, uint32_t cull)
{
    Triangle t{{a, b, c}, 0, false};
    if (!a->valid || !b->valid || !c->valid)
        return t;
    t.area2 = (b->x - a->x) * (c->y - a->y) - (c->x - a->x) * (b->y - a->y);
    t.drawn = t.area2 != 0 && !(cull == CULL_CW && t.area2 > 0) && !(cull == CULL_CCW && t.area2 < 0);
    return t;
}

bool SameRhw(const Triangle& t)
{
    return t.v[0]->rhw == t.v[1]->rhw && t.v[0]->rhw == t.v[2]->rhw;
}

// One edge as a*X + b*Y + c, positive inside; `bias` 0 on top and left
// edges (a centre on them is inside), 1 on the others.
struct Edge {
    int64_t a, b, c, bias;
};

Edge MakeEdge(const FixedVertex& p, const FixedVertex& q)
{
    const int64_t a = p.y - q.y, b = q.x - p.x;
    const bool topLeft = (a == 0 && b > 0) || a > 0;
    return {a, b, -(a * p.x + b * p.y), topLeft ? 0 : 1};
}

// Where an edge bounds a row of pixel centres, row after row, by exact
// integer stepping: floor(m / d) for m stepping by `step` a row, kept as
// the quotient f and the remainder r. A sloping edge gives the first
// covered column (as -f, for an edge with the inside on its right) or the
// last (f); a horizontal one whether the row is inside at all (m >= 0).
struct EdgeStep {
    int64_t f, r, d, q, rs;

    // Without branches on the carry: it comes and goes with the edge's
    // slope, which the processor cannot foresee.
    void Next()
    {
        f += q;
        r += rs;
        const int64_t carry = r >= d;
        f += carry;
        r -= d & -carry;
    }
};

// An edge that never narrows a row.
constexpr EdgeStep kOpenEdge{int64_t{1} << 62, 0, 1, 0, 0};

EdgeStep StepOf(int64_t m, int64_t step, int64_t d)
{
    EdgeStep s;
    s.d = d;
    s.f = FloorDiv(m, d);
    s.r = m - s.f * d;
    s.q = FloorDiv(step, d);
    s.rs = step - s.q * d;
    return s;
}

// A triangle's edges as bounds of its rows from row `top` on: up to two on
// the left and two on the right (the missing ones never narrow a row), and
// at most one horizontal, whose level keeps rows inside while >= 0.
struct RowBounds {
    EdgeStep left[2] = {kOpenEdge, kOpenEdge}, right[2] = {kOpenEdge, kOpenEdge};
    int lefts = 0, rights = 0;
    int64_t level = 0, levelStep = 0;

    void Add(const Edge& e, int64_t top)
    {
        const int64_t m = e.b * kSub * top + e.c - e.bias, step = e.b * kSub;
        if (e.a > 0)
            left[lefts++] = StepOf(m, step, kSub * e.a);
        else if (e.a < 0)
            right[rights++] = StepOf(m, step, -kSub * e.a);
        else
            level = m, levelStep = step;
    }
};

struct Bounds {
    int64_t minX, minY, maxX, maxY;
};

Bounds BoundsOf(const Triangle& t)
{
    Bounds b{t.v[0]->x, t.v[0]->y, t.v[0]->x, t.v[0]->y};
    for (const FixedVertex* v : t.v) {
        b.minX = std::min(b.minX, v->x), b.maxX = std::max(b.maxX, v->x);
        b.minY = std::min(b.minY, v->y), b.maxY = std::max(b.maxY, v->y);
    }
    return b;
}

// The rows top .. bottom of a triangle with L edges bounding them on the
// left and R on the right (and perhaps a horizontal one), each stepped.
template <int L, int R, class SpanFn>
void ScanRows(EdgeStep* left, EdgeStep* right, int64_t level, int64_t levelStep, int64_t top, int64_t bottom,
              const Rect& clip, SpanFn& span)
{
    for (int64_t y = top; y <= bottom; ++y) {
        const int64_t first = L == 2 ? std::min(left[0].f, left[1].f) : left[0].f;
        const int64_t last = R == 2 ? std::min(right[0].f, right[1].f) : right[0].f;
        const int64_t x0 = std::max<int64_t>(clip.left, -first);
        const int64_t x1 = level < 0 ? x0 - 1 : std::min<int64_t>(clip.right - 1, last);
        for (int i = 0; i < L; ++i)
            left[i].Next();
        for (int i = 0; i < R; ++i)
            right[i].Next();
        level += levelStep;
        if (x0 <= x1)
            span(static_cast<int32_t>(y), static_cast<int32_t>(x0), static_cast<int32_t>(x1 + 1));
    }
}

// Calls span(y, x0, x1) for every row of pixel centres the triangle covers,
// inside the clip rectangle. The triangle must be clockwise (area2 > 0).
// Of its three edges at most two bound a row on the left and two on the
// right, and at most one is horizontal; the missing ones never narrow it.
template <class SpanFn>
void ScanTriangle(const Triangle& t, const Rect& clip, SpanFn&& span)
{
    const Bounds b = BoundsOf(t);
    const int64_t top = std::max<int64_t>(clip.top, CeilDiv(b.minY, kSub));
    const int64_t bottom = std::min<int64_t>(clip.bottom - 1, FloorDiv(b.maxY, kSub));
    if (top > bottom)
        return;
    RowBounds r;
    for (int i = 0; i < 3; ++i)
        r.Add(MakeEdge(*t.v[i], *t.v[(i + 1) % 3]), top);
    if (r.lefts == 2)
        ScanRows<2, 1>(r.left, r.right, r.level, r.levelStep, top, bottom, clip, span);
    else if (r.rights == 2)
        ScanRows<1, 2>(r.left, r.right, r.level, r.levelStep, top, bottom, clip, span);
    else
        ScanRows<1, 1>(r.left, r.right, r.level, r.levelStep, top, bottom, clip, span);
}

// An edge's bound (EdgeStep's floor(m / d)) stepped as one number in 32.32
// fixed point, the fraction rounded up: over fewer than kFixedRows rows the
// error stays below 1/d, and as the exact fraction is a multiple of 1/d the
// integer part is the exact bound in every row. For short edges only.
struct FixedStep {
    int64_t at, step;

    int64_t F() const { return at >> 32; }
    void Next() { at += step; }
};

constexpr int64_t kFixedRows = 64;

// False when the edge's divisor or columns are too large for that.
bool ToFixedStep(const EdgeStep& e, FixedStep* out)
{
    constexpr int64_t kOpen = int64_t{1} << 30;  // beyond every column: never narrows a row
    if (e.d == kOpenEdge.d && e.f == kOpenEdge.f) {
        *out = {kOpen << 32, 0};
        return true;
    }
    const int64_t lastF = e.f + e.q * kFixedRows;
    if (e.d >= (int64_t{1} << 25) || std::max(std::abs(e.f), std::abs(lastF)) >= kOpen)
        return false;
    const auto fraction = [&](int64_t r) { return ((r << 32) + e.d - 1) / e.d; };
    *out = {e.f * (int64_t{1} << 32) + fraction(e.r), e.q * (int64_t{1} << 32) + fraction(e.rs)};
    return true;
}

// Two triangles on either side of an edge they share, scanned together:
// the shared edge is stepped once, as the left one's right edge, and the
// right one's pixels begin one column after it (a centre on the edge is
// the one triangle's or the other's by the top-left rule), so every row
// gives what scanning each triangle on its own gives. The left one is
// bounded by one or two left edges (lo) and perhaps a right one (hi)
// besides the shared edge, the right one the other way round; a
// horizontal edge's level keeps rows inside while >= 0.
struct JoinedRows {
    FixedStep split;  // the left one's last column along the shared edge
    FixedStep leftLo[2], leftHi, rightHi[2], rightLo;
    int64_t leftLevel, leftLevelStep, rightLevel, rightLevelStep;
};

// Row by row, `rows` of them from the row the bounds start at: the left
// triangle's pixels from extents[3r] to extents[3r + 1], the right one's
// from there to extents[3r + 2] (all three equal, less *x0, when a row has
// none), as columns from *x0; *x1 is one past the last column of any row.
// False when in some row both have pixels that do not meet, or in none both
// have any. LL: left edges of the left one, RR: right edges of the right one.
template <int LL, int RR>
bool ScanJoinedRows(JoinedRows j, int32_t rows, const Rect& clip, int32_t* extents, int32_t* x0, int32_t* x1)
{
    int64_t low = INT64_MAX, high = INT64_MIN;
    bool meet = false;
    for (int32_t row = 0; row < rows; ++row) {
        const int64_t split = j.split.F();
        const int64_t lf = -(LL == 2 ? std::min(j.leftLo[0].F(), j.leftLo[1].F()) : j.leftLo[0].F());
        const int64_t ll = LL == 2 ? split : std::min(split, j.leftHi.F());
        const int64_t rf = RR == 2 ? split + 1 : std::max(split + 1, -j.rightLo.F());
        const int64_t rl = RR == 2 ? std::min(j.rightHi[0].F(), j.rightHi[1].F()) : j.rightHi[0].F();
        const int64_t a0 = std::max<int64_t>(clip.left, lf);
        const int64_t a1 = j.leftLevel < 0 ? a0 - 1 : std::min<int64_t>(clip.right - 1, ll);
        const int64_t b0 = std::max<int64_t>(clip.left, rf);
        const int64_t b1 = j.rightLevel < 0 ? b0 - 1 : std::min<int64_t>(clip.right - 1, rl);
        j.split.Next();
        for (int i = 0; i < LL; ++i)
            j.leftLo[i].Next();
        if (LL == 1)
            j.leftHi.Next();
        for (int i = 0; i < RR; ++i)
            j.rightHi[i].Next();
        if (RR == 1)
            j.rightLo.Next();
        j.leftLevel += j.leftLevelStep, j.rightLevel += j.rightLevelStep;
        const bool hasA = a0 <= a1, hasB = b0 <= b1;
        if (hasA && hasB) {
            if (a1 + 1 != b0)
                return false;
            meet = true;
        }
        const int64_t first = hasA ? a0 : hasB ? b0 : 0;
        const int64_t end = hasB ? b1 + 1 : hasA ? a1 + 1 : 0;
        int32_t* e = extents + 3 * row;
        e[0] = static_cast<int32_t>(first);
        e[1] = static_cast<int32_t>(hasA ? a1 + 1 : first);
        e[2] = static_cast<int32_t>(end);
        if (hasA || hasB)
            low = std::min(low, first), high = std::max(high, end);
    }
    if (!meet)
        return false;
    *x0 = static_cast<int32_t>(low), *x1 = static_cast<int32_t>(high);
    for (int32_t k = 0; k < 3 * rows; ++k)
        extents[k] -= *x0;
    return true;
}

// Scans two clockwise triangles, a and b, that share an edge and lie on
// either side of it, as ScanJoinedRows does; returns the left one (0 for a,
// 1 for b), or -1 when they do not lie so.
int ScanJoined(const Triangle& a, const Triangle& b, int64_t top, int32_t rows, const Rect& clip, int32_t* extents,
               int32_t* x0, int32_t* x1)
{
    const auto same = [](const FixedVertex* p, const FixedVertex* q) { return p->x == q->x && p->y == q->y; };
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            // Side by side, each goes along the shared edge the other way.
            if (!same(a.v[i], b.v[(k + 1) % 3]) || !same(a.v[(i + 1) % 3], b.v[k]))
                continue;
            const Edge e = MakeEdge(*a.v[i], *a.v[(i + 1) % 3]);
            if (e.a == 0)
                return -1;  // one above the other: no row holds both
            const int leftOne = e.a < 0 ? 0 : 1;
            const Triangle& l = leftOne == 0 ? a : b;
            const Triangle& r = leftOne == 0 ? b : a;
            const int li = leftOne == 0 ? i : k, ri = leftOne == 0 ? k : i;
            const Edge shared = MakeEdge(*l.v[li], *l.v[(li + 1) % 3]);
            const EdgeStep split =
                StepOf(shared.b * kSub * top + shared.c - shared.bias, shared.b * kSub, -kSub * shared.a);
            RowBounds lb, rb;
            for (int n = 1; n < 3; ++n) {
                lb.Add(MakeEdge(*l.v[(li + n) % 3], *l.v[(li + n + 1) % 3]), top);
                rb.Add(MakeEdge(*r.v[(ri + n) % 3], *r.v[(ri + n + 1) % 3]), top);
            }
            JoinedRows j;
            j.leftLevel = lb.level, j.leftLevelStep = lb.levelStep;
            j.rightLevel = rb.level, j.rightLevelStep = rb.levelStep;
            if (rows > kFixedRows || !ToFixedStep(split, &j.split) || !ToFixedStep(lb.left[0], &j.leftLo[0]) ||
                !ToFixedStep(lb.left[1], &j.leftLo[1]) || !ToFixedStep(lb.right[0], &j.leftHi) ||
                !ToFixedStep(rb.right[0], &j.rightHi[0]) || !ToFixedStep(rb.right[1], &j.rightHi[1]) ||
                !ToFixedStep(rb.left[0], &j.rightLo))
                return -1;
            bool ok;
            if (lb.lefts == 2)
                ok = rb.rights == 2 ? ScanJoinedRows<2, 2>(j, rows, clip, extents, x0, x1)
                                    : ScanJoinedRows<2, 1>(j, rows, clip, extents, x0, x1);
            else
                ok = rb.rights == 2 ? ScanJoinedRows<1, 2>(j, rows, clip, extents, x0, x1)
                                    : ScanJoinedRows<1, 1>(j, rows, clip, extents, x0, x1);
            return ok ? leftOne : -1;
        }
    return -1;
}

// ---- Drawing a triangle list --------------------------------------------------------

class TriangleDrawer {
public:
    TriangleDrawer(const DrawSetup& setup, bool fast)
        : setup_(setup), pipeline_(setup.pipeline), used_(UsedAttributes(pipeline_)),
          count_(pipeline_.Extended() ? kAttributeCount : kLater), fast_(fast && !pipeline_.Extended())
    {
        if (fast_)
            PrepareFastSpans(&pipeline_);
    }

    void Draw(const Triangle& t)
    {
        Part part;
        if (Prepare(t, &part))
            DrawPart(part);
    }

    // Draws two triangles that share an edge, such as the halves of a
    // turned quad, as one shape where the kernels can take both: each row
    // once, the register where the halves meet shaded once. Returns how
    // many of the two it drew (the second is left when the first cannot
    // go to the kernels whole).
    int DrawTwo(const Triangle& a, const Triangle& b)
    {
        Part first, second;
        if (!Prepare(a, &first))
            return 1;
        // One triangle reading what the other writes keeps their order.
        if (!Shapeable(first) || !b.drawn || !SharesEdge(a, b) ||
            (pipeline_.usesTexture && pipeline_.sampler.texture == pipeline_.target)) {
            DrawPart(first);
            return 1;
        }
        const ShadeState firstState = State();
        Prepare(b, &second);
        const ShadeState secondState = State();
        if (!Shapeable(second) || !SameState(firstState, secondState)) {
            SetState(firstState);
            DrawPart(first);
            SetState(secondState);
            DrawPart(second);
            return 2;
        }
        if (!DrawJoined(first, second)) {
            DrawPart(first);
            DrawPart(second);
        }
        return 2;
    }

    // Asks early for the target's (and the depth buffer's) top rows under a
    // small triangle still to come: the kernels ask a few rows ahead within
    // a shape, but its first rows would otherwise be waited for. Wide ones
    // are left to the processor, which follows long rows itself.
    void PrefetchTop(const Triangle& t) const
    {
        if (!fast_ || !t.drawn)
            return;
        constexpr int64_t kRows = 6, kMaxColumns = 128;
        const Bounds b = BoundsOf(t);
        const Rect& clip = setup_.clip;
        const int64_t x0 = std::max<int64_t>(clip.left, CeilDiv(b.minX, kSub));
        const int64_t x1 = std::min<int64_t>(clip.right - 1, FloorDiv(b.maxX, kSub));
        const int64_t y0 = std::max<int64_t>(clip.top, CeilDiv(b.minY, kSub));
        const int64_t y1 = std::min<int64_t>({clip.bottom - 1, FloorDiv(b.maxY, kSub), y0 + kRows - 1});
        if (x0 > x1 || y0 > y1 || x1 - x0 >= kMaxColumns)
            return;
        const auto rows = [&](const PixelBuffer& buffer) {
            const uint32_t bytes = buffer.Layout().bytesPerPixel;
            for (int64_t y = y0; y <= y1; ++y) {
                const uint8_t* row = buffer.Row(static_cast<uint32_t>(y));
                for (int64_t at = x0 * bytes; at < x1 * bytes; at += 64)
                    __builtin_prefetch(row + at);
                __builtin_prefetch(row + x1 * bytes);
            }
        };
        rows(*static_cast<const PixelBuffer*>(pipeline_.target));
        if (pipeline_.depthTest && pipeline_.depth)
            rows(*static_cast<const PixelBuffer*>(pipeline_.depth));
    }

private:
    // What drawing one triangle takes, worked out before any pixel.
    struct Part {
        Triangle c;  // clockwise
        Bounds b;
        Planes planes;
        SpanFunc span;  // null where spans are not used
    };

    // False when the triangle is not drawn.
    bool Prepare(const Triangle& t, Part* part)
    {
        if (!t.drawn)
            return false;
        Triangle& c = part->c;
        c = t;
        if (c.area2 < 0)
            std::swap(c.v[1], c.v[2]), c.area2 = -c.area2;
        const Bounds& b = part->b = BoundsOf(c);
        Planes& planes = part->planes;
        planes.refX = static_cast<int32_t>(FloorDiv(b.minX, kSub));
        planes.refY = static_cast<int32_t>(FloorDiv(b.minY, kSub));
        for (int a = 0; a < count_; ++a)
            planes.p[a] = (used_ & Bit(a)) ? TrianglePlane(c.v, a, c.area2, planes.refX, planes.refY) : Plane{0, 0, 0};
        ChooseFilter(planes);
        part->span = nullptr;
        if (!pipeline_.Extended() && (SameRhw(c) || (used_ & kPerspectiveAttributes) == 0))
            part->span = ChooseSpan(planes);
        return true;
    }

    // Whether the kernels may take the triangle's rows whole (its values
    // permitting, which DrawPart and DrawJoined check).
    static bool Shapeable(const Part& part) { return part.span && TakesShapes(part.span); }

    // Draws a prepared triangle, whose states (filter, fast states) are in force.
    void DrawPart(const Part& part)
    {
        const Triangle& c = part.c;
        const Planes& planes = part.planes;
        if (pipeline_.Extended()) {
            DrawExtended(c, planes);
            return;
        }
        if (const SpanFunc span = part.span) {
            if (DrawsNothing(span))
                return;
            if (TakesShapes(span) && Unsaturated(planes, part.b)) {
                DrawShaped(c, planes, span);
                return;
            }
            if (!WantsBands(pipeline_, span, planes.p[kU].dx, planes.p[kV].dx)) {
                ScanTriangle(c, setup_.clip, [&](int32_t y, int32_t x0, int32_t x1) {
                    span(pipeline_, StartAt(planes, x0, y), y, x0, x1);
                });
                return;
            }
            SpanRow band[kSpanBandRows];
            int32_t rows = 0;
            ScanTriangle(c, setup_.clip, [&](int32_t y, int32_t x0, int32_t x1) {
                band[rows++] = {y, x0, x1, StartAt(planes, x0, y)};
                if (rows == kSpanBandRows)
                    DrawSpanRows(pipeline_, span, band, rows), rows = 0;
            });
            DrawSpanRows(pipeline_, span, band, rows);
            return;
        }
        ScanTriangle(c, setup_.clip, [&](int32_t y, int32_t x0, int32_t x1) {
            for (int32_t x = x0; x < x1; ++x)
                ShadePixel(pipeline_, PerspectiveFragment(c, planes, x, y), x, y);
        });
    }

public:
    // Draws two triangles as one rectangle when they split an axis-aligned
    // rectangle along a diagonal and carry one affine set of values: the
    // pixels and values are those of the two triangles.
    bool DrawPair(const Triangle& a, const Triangle& b)
    {
        if (!a.drawn || !b.drawn)
            return false;
        const Bounds box = BoundsOf(a), other = BoundsOf(b);
        if (box.minX != other.minX || box.maxX != other.maxX || box.minY != other.minY || box.maxY != other.maxY)
            return false;
        const FixedVertex* corner[4] = {};
        int missingA = 6, missingB = 6;
        for (const Triangle* t : {&a, &b}) {
            for (const FixedVertex* v : t->v) {
                if ((v->x != box.minX && v->x != box.maxX) || (v->y != box.minY && v->y != box.maxY) ||
                    v->rhw != a.v[0]->rhw)
                    return false;
                const int id = (v->x == box.maxX ? 1 : 0) | (v->y == box.maxY ? 2 : 0);
                (t == &a ? missingA : missingB) -= id;
                if (!corner[id])
                    corner[id] = v;
                else if (!SameValues(*corner[id], *v))
                    return false;
            }
        }
        if ((missingA ^ missingB) != 3)
            return false;
        for (int at = 0; at < count_; ++at)
            if ((used_ & Bit(at)) && corner[0]->a[at] + corner[3]->a[at] != corner[1]->a[at] + corner[2]->a[at])
                return false;
        Planes planes;
        planes.refX = static_cast<int32_t>(FloorDiv(box.minX, kSub));
        planes.refY = static_cast<int32_t>(FloorDiv(box.minY, kSub));
        const int64_t width = box.maxX - box.minX, height = box.maxY - box.minY;
        for (int at = 0; at < count_; ++at)
            planes.p[at] = (used_ & Bit(at)) ? RectPlane(corner[0]->a[at], corner[1]->a[at], corner[2]->a[at], box.minX,
                                                         box.minY, width, height, planes.refX, planes.refY)
                                             : Plane{0, 0, 0};
        ChooseFilter(planes);
        const SpanFunc span = ChooseSpan(planes);
        const Rect& clip = setup_.clip;
        const int64_t x0 = std::max<int64_t>(clip.left, CeilDiv(box.minX, kSub));
        const int64_t x1 = std::min<int64_t>(clip.right, CeilDiv(box.maxX, kSub));
        const int64_t y0 = std::max<int64_t>(clip.top, CeilDiv(box.minY, kSub));
        const int64_t y1 = std::min<int64_t>(clip.bottom, CeilDiv(box.maxY, kSub));
        if (x0 >= x1 || y0 >= y1)
            return true;
        // Down the rectangle the first pixel of each row steps by dy exactly.
        SpanStart s = StartAt(planes, static_cast<int32_t>(x0), static_cast<int32_t>(y0));
        if (span != GenericSpan && DrawFastRect(pipeline_, s, RowStep(planes), static_cast<int32_t>(y0),
                                                static_cast<int32_t>(y1), static_cast<int32_t>(x0),
                                                static_cast<int32_t>(x1)))
            return true;
        for (int64_t y = y0;;) {
            span(pipeline_, s, static_cast<int32_t>(y), static_cast<int32_t>(x0), static_cast<int32_t>(x1));
            if (++y == y1)
                break;
            NextRow(&s, planes);
        }
        return true;
    }

private:
    // Whether the texel coordinates over the triangle's bounding box stay
    // far from saturation, so that stepping them from the box's corner gives
    // what evaluating each pixel's plane does.
    bool Unsaturated(const Planes& planes, const Bounds& b) const
    {
        if (!pipeline_.usesTexture)
            return true;
        constexpr int64_t kLimit = int64_t{1} << 58;
        const int64_t x0 = FloorDiv(b.minX, kSub), x1 = CeilDiv(b.maxX, kSub);
        const int64_t y0 = FloorDiv(b.minY, kSub), y1 = CeilDiv(b.maxY, kSub);
        for (int a : {kU, kV}) {
            const Plane& pl = planes.p[a];
            if (pl.dx >= kLimit || pl.dx <= -kLimit || pl.dy >= kLimit || pl.dy <= -kLimit)
                return false;
            for (int64_t x : {x0, x1})
                for (int64_t y : {y0, y1}) {
                    const Wide v = Wide{pl.atRef} + Wide{pl.dx} * (x - planes.refX) + Wide{pl.dy} * (y - planes.refY);
                    if (v >= kLimit || v <= -kLimit)
                        return false;
                }
        }
        return true;
    }

    // Hands the rows of a triangle to the kernels a shape at a time: its
    // values are stepped from the shape's corner instead of evaluated at
    // each row's first pixel, and the kernels are entered once for all its
    // rows. A shape the kernels cannot take goes span by span.
    void DrawShaped(const Triangle& t, const Planes& planes, SpanFunc span)
    {
        int32_t extents[3 * kShapeRows];
        int32_t y0 = 0, rows = 0, left = 0, right = 0;
        const auto flush = [&] {
            if (rows == 0)
                return;
            for (int32_t k = 0; k < 3 * rows; ++k)
                extents[k] -= left;
            const SpanShape shape{y0, left, right - left, rows, extents};
            if (!DrawFastShape(pipeline_, StartAt(planes, left, y0), RowStep(planes), shape)) {
                for (int32_t r = 0; r < rows; ++r) {
                    const int32_t x0 = left + extents[3 * r], x1 = left + extents[3 * r + 2];
                    span(pipeline_, StartAt(planes, x0, y0 + r), y0 + r, x0, x1);
                }
            }
            rows = 0;
        };
        ScanTriangle(t, setup_.clip, [&](int32_t y, int32_t x0, int32_t x1) {
            if (rows == kShapeRows || (rows > 0 && y != y0 + rows))
                flush();
            if (rows == 0)
                y0 = y, left = x0, right = x1;
            extents[3 * rows] = x0, extents[3 * rows + 1] = x1, extents[3 * rows + 2] = x1;
            ++rows;
            left = std::min(left, x0), right = std::max(right, x1);
        });
        flush();
    }

    static constexpr int32_t kShapeRows = 64;

    // What choosing the filter and the fast span leaves in the pipeline for
    // one triangle.
    struct ShadeState {
        bool linear;
        uint32_t z, diffuse;
        RangeTest depthTest;
        SpanModulate modulate;
    };

    ShadeState State() const
    {
        const SpanJob& j = pipeline_.fast.job;
        return {pipeline_.sampler.linear, j.z, j.diffuse, j.depthTest, j.modulate};
    }

    void SetState(const ShadeState& s)
    {
        SpanJob& j = pipeline_.fast.job;
        pipeline_.sampler.linear = s.linear;
        j.z = s.z, j.diffuse = s.diffuse, j.depthTest = s.depthTest, j.modulate = s.modulate;
    }

    static bool SameState(const ShadeState& a, const ShadeState& b)
    {
        return a.linear == b.linear && a.z == b.z && a.diffuse == b.diffuse && a.depthTest.low == b.depthTest.low &&
               a.depthTest.high == b.depthTest.high && a.modulate == b.modulate;
    }

    // Whether two of the vertices of a lie where two of b's do.
    static bool SharesEdge(const Triangle& a, const Triangle& b)
    {
        int shared = 0;
        for (const FixedVertex* p : a.v)
            for (const FixedVertex* q : b.v)
                if (p->x == q->x && p->y == q->y) {
                    ++shared;
                    break;
                }
        return shared >= 2;
    }

    // Two prepared triangles with the same states as one shape: row by row
    // the pixels of one lie left of the other's and meet them, on the same
    // side in every row, so that each pixel is one triangle's and the order
    // of the two changes nothing. False when they do not lie so, span more
    // rows than a shape takes, or the kernels cannot take them together.
    bool DrawJoined(const Part& a, const Part& b)
    {
        const Bounds box{std::min(a.b.minX, b.b.minX), std::min(a.b.minY, b.b.minY), std::max(a.b.maxX, b.b.maxX),
                         std::max(a.b.maxY, b.b.maxY)};
        const int64_t top = std::max<int64_t>(setup_.clip.top, CeilDiv(box.minY, kSub));
        const int64_t bottom = std::min<int64_t>(setup_.clip.bottom - 1, FloorDiv(box.maxY, kSub));
        if (bottom - top + 1 > kShapeRows || !Unsaturated(a.planes, box) || !Unsaturated(b.planes, box))
            return false;
        if (top > bottom)
            return true;  // nothing of either inside the clip rectangle
        const int32_t rows = static_cast<int32_t>(bottom - top + 1), y0 = static_cast<int32_t>(top);
        int32_t extents[3 * kShapeRows];
        int32_t left = 0, right = 0;
        const int leftOne = ScanJoined(a.c, b.c, top, rows, setup_.clip, extents, &left, &right);
        if (leftOne < 0)
            return false;
        const Part& first = leftOne == 0 ? a : b;
        const Part& second = leftOne == 0 ? b : a;
        const SpanShape shape{y0, left, right - left, rows, extents};
        return DrawFastJoinedShape(pipeline_, StartAt(first.planes, left, y0), RowStep(first.planes),
                                   StartAt(second.planes, left, y0), RowStep(second.planes), shape);
    }

    bool SameValues(const FixedVertex& p, const FixedVertex& q) const
    {
        for (int at = 0; at < count_; ++at)
            if ((used_ & Bit(at)) && p.a[at] != q.a[at])
                return false;
        return true;
    }

    // The sampler's filter for one primitive: the minifying or the magnifying one.
    void ChooseFilter(const Planes& planes)
    {
        if (pipeline_.usesTexture)
            pipeline_.sampler.linear = Minifies(planes) ? setup_.minLinear : setup_.magLinear;
        for (uint32_t k = 1; k < pipeline_.stageCount; ++k) {
            LaterStage& s = pipeline_.later[k - 1];
            s.sampler.linear = Minifies(planes, kLater + 2 * static_cast<int>(k - 1)) ? s.minLinear : s.magLinear;
        }
    }

    // Pixel by pixel with every value, perspective-correct where the
    // vertices differ in rhw.
    void DrawExtended(const Triangle& t, const Planes& planes)
    {
        const bool perspective = !SameRhw(t);
        ScanTriangle(t, setup_.clip, [&](int32_t y, int32_t x0, int32_t x1) {
            for (int32_t x = x0; x < x1; ++x) {
                int64_t values[kAttributeCount];
                for (int a = 0; a < kAttributeCount; ++a)
                    values[a] = perspective && a != kZ ? PerspectiveValue(t, x, y, a) : ValueAt(planes, a, x, y);
                ShadePixelExtended(pipeline_, FragmentOfValues(values), values + kLater, x, y);
            }
        });
    }

    // The weights of the three vertices at a pixel: each vertex's edge
    // function times its rhw; returns their sum.
    static double PerspectiveWeights(const Triangle& t, int32_t x, int32_t y, double w[3])
    {
        const int64_t px = x * kSub, py = y * kSub;
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) {
            const FixedVertex& p = *t.v[(i + 1) % 3];
            const FixedVertex& q = *t.v[(i + 2) % 3];
            const double e = static_cast<double>((q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x));
            w[i] = e * t.v[i]->rhw;
            sum += w[i];
        }
        return sum;
    }

    // One attribute at a pixel, weighted by rhw as the positions were divided by w.
    static int64_t PerspectiveValue(const Triangle& t, int32_t x, int32_t y, int a)
    {
        double w[3];
        const double sum = PerspectiveWeights(t, x, y, w);
        double v = 0.0;
        for (int i = 0; i < 3; ++i)
            v += w[i] * static_cast<double>(AttributeOf(*t.v[i], a));
        return BoundedRound(v / sum);
    }

    SpanFunc ChooseSpan(const Planes& planes)
    {
        if (!fast_)
            return GenericSpan;
        SpanHints hints;
        hints.constantZ = IsConstant(planes, kZ);
        hints.z = planes.p[kZ].atRef;
        hints.constantDiffuse = true;
        for (int ch = 0; ch < 4; ++ch) {
            hints.constantDiffuse &= IsConstant(planes, kDiffuse + ch);
            hints.diffuse |= ColorValue(planes.p[kDiffuse + ch].atRef) << (ch * 8);
        }
        const SpanFunc fast = FastSpanFor(&pipeline_, hints);
        return fast ? fast : GenericSpan;
    }

    // Values at a pixel of a triangle whose vertices differ in rhw: weighted
    // by rhw, as the vertices' positions were divided by w.
    Fragment PerspectiveFragment(const Triangle& t, const Planes& planes, int32_t x, int32_t y) const
    {
        double w[3];
        const double sum = PerspectiveWeights(t, x, y, w);
        const auto at = [&](int a) {
            double v = 0.0;
            for (int i = 0; i < 3; ++i)
                v += w[i] * static_cast<double>(t.v[i]->a[a]);
            return BoundedRound(v / sum);
        };
        Fragment f{ValueAt(planes, kZ, x, y), at(kU), at(kV), 0, 0};
        for (int ch = 0; ch < 4; ++ch) {
            f.diffuse |= ColorValue(at(kDiffuse + ch)) << (ch * 8);
            f.specular |= ColorValue(at(kSpecular + ch)) << (ch * 8);
        }
        return f;
    }

    const DrawSetup& setup_;
    Pipeline pipeline_;
    uint32_t used_;
    int count_;  // attributes the draw carries: the later ones only when extended
    bool fast_;
};

// ---- Lines and points ---------------------------------------------------------------

Fragment FragmentOf(const FixedVertex& v) { return FragmentOfValues(v.a); }

// Shades the pixel of a line or point vertex, with the later values when
// the draw is extended.
void ShadeVertexPixel(const Pipeline& p, const FixedVertex& v, int32_t x, int32_t y)
{
    if (p.Extended())
        ShadePixelExtended(p, FragmentOf(v), v.later, x, y);
    else
        ShadePixel(p, FragmentOf(v), x, y);
}

int64_t LerpValue(int64_t a, int64_t b, double t) { return a + std::llround(static_cast<double>(b - a) * t); }

// The point at t along a line; an extended draw's later values go to `later`.
FixedVertex Lerp(const FixedVertex& a, const FixedVertex& b, double t, int64_t* later)
{
    FixedVertex f = a;
    for (int at = 0; at < kLater; ++at)
        f.a[at] = LerpValue(a.a[at], b.a[at], t);
    if (a.later) {
        for (int at = 0; at < kLaterValueCount; ++at)
            later[at] = LerpValue(a.later[at], b.later[at], t);
        f.later = later;
    }
    return f;
}

bool Inside(const Rect& clip, int64_t x, int64_t y)
{
    return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
}

// The pixel whose centre a coordinate falls to: the nearest, halves to the
// lower one, as a one-pixel square with the top-left rule would cover.
int64_t PixelOf(double c) { return static_cast<int64_t>(std::ceil(c - 0.5)); }

// A line steps along its longer axis from the start's pixel to the end's,
// one pixel per step; the end's pixel is drawn when lastPixel is set.
void DrawLine(const Pipeline& p, const FixedVertex& a, const FixedVertex& b, const Rect& clip, bool lastPixel)
{
    const double ax = static_cast<double>(a.x) / kSub, ay = static_cast<double>(a.y) / kSub;
    const double bx = static_cast<double>(b.x) / kSub, by = static_cast<double>(b.y) / kSub;
    const bool xMajor = std::fabs(bx - ax) >= std::fabs(by - ay);
    const double from = xMajor ? ax : ay, to = xMajor ? bx : by;
    if (from == to)
        return;
    const int64_t first = PixelOf(from), last = PixelOf(to);
    const int64_t dir = last >= first ? 1 : -1;
    const int64_t end = lastPixel ? last + dir : last;
    for (int64_t i = first; i != end; i += dir) {
        const double t = std::clamp((static_cast<double>(i) - from) / (to - from), 0.0, 1.0);
        const double other = xMajor ? ay + (by - ay) * t : ax + (bx - ax) * t;
        const int64_t x = xMajor ? i : PixelOf(other), y = xMajor ? PixelOf(other) : i;
        int64_t later[kLaterValueCount];
        if (Inside(clip, x, y))
            ShadeVertexPixel(p, Lerp(a, b, t, later), static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
}

void DrawPoint(const Pipeline& p, const FixedVertex& v, const Rect& clip)
{
    const int64_t x = CeilDiv(v.x - kSub / 2, kSub), y = CeilDiv(v.y - kSub / 2, kSub);
    if (Inside(clip, x, y))
        ShadeVertexPixel(p, v, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// Lines and points sample with the magnifying filters.
Pipeline Magnifying(const DrawSetup& setup)
{
    Pipeline p = setup.pipeline;
    p.sampler.linear = setup.magLinear;
    for (LaterStage& s : p.later)
        s.sampler.linear = s.magLinear;
    return p;
}

}  // namespace

// ---- Public entry points ---------------------------------------------------------------

bool DecodeFvf(uint32_t fvf, VertexLayout* layout)
{
    constexpr uint32_t kKnown = FVF_POSITION_MASK | FVF_NORMAL | FVF_PSIZE | FVF_DIFFUSE | FVF_SPECULAR |
                                FVF_TEXCOUNT_MASK | 0xFFFF0000u;
    const uint32_t position = fvf & FVF_POSITION_MASK;
    const uint32_t texCount = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    if ((fvf & ~kKnown) != 0 || (position != FVF_XYZ && position != FVF_XYZRHW) || texCount > 8)
        return false;
    VertexLayout l;
    l.pretransformed = position == FVF_XYZRHW;
    uint32_t offset = l.pretransformed ? 16 : 12;
    if (fvf & FVF_NORMAL)
        offset += 12;
    if (fvf & FVF_PSIZE)
        offset += 4;
    if (fvf & FVF_DIFFUSE)
        l.diffuse = static_cast<int32_t>(offset), offset += 4;
    if (fvf & FVF_SPECULAR)
        l.specular = static_cast<int32_t>(offset), offset += 4;
    static constexpr uint8_t kDims[4] = {2, 3, 4, 1};
    l.texCount = texCount;
    for (uint32_t i = 0; i < texCount; ++i) {
        l.tex[i] = static_cast<int32_t>(offset);
        l.texDims[i] = kDims[(fvf >> (16 + 2 * i)) & 3];
        offset += 4u * l.texDims[i];
    }
    l.size = offset;
    *layout = l;
    return true;
}

void TriangleIndices(PrimitiveType type, uint32_t k, uint32_t out[3])
{
    if (type == PT_TRIANGLELIST) {
        out[0] = 3 * k, out[1] = 3 * k + 1, out[2] = 3 * k + 2;
    } else if (type == PT_TRIANGLEFAN) {
        out[0] = 0, out[1] = k + 1, out[2] = k + 2;
    } else if (k % 2 == 0) {
        out[0] = k, out[1] = k + 1, out[2] = k + 2;
    } else {
        out[0] = k + 1, out[1] = k, out[2] = k + 2;
    }
}

uint32_t VertexCount(PrimitiveType type, uint32_t count)
{
    switch (type) {
    case PT_POINTLIST: return count;
    case PT_LINELIST: return 2 * count;
    case PT_TRIANGLELIST: return 3 * count;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return count + 2;
    default: return 0;
    }
}

void Rasterizer::Draw(const DrawSetup& setup, PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices,
                      uint32_t stride, const VertexLayout& layout)
{
    const uint32_t n = VertexCount(type, primitiveCount);
    if (vertices_.size() < n)
        vertices_.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        ToFixed(Decode(vertices + static_cast<size_t>(i) * stride, layout, setup.texCoordIndex),
                setup.pipeline.sampler, &vertices_[i]);
    const bool extended = setup.pipeline.Extended();
    if (extended) {
        if (later_.size() < size_t{n} * kLaterValueCount)
            later_.resize(size_t{n} * kLaterValueCount);
        for (uint32_t i = 0; i < n; ++i) {
            vertices_[i].later = later_.data() + size_t{i} * kLaterValueCount;
            if (vertices_[i].valid)
                ToFixedLater(vertices + static_cast<size_t>(i) * stride, layout, setup, &vertices_[i]);
        }
    } else {
        for (uint32_t i = 0; i < n; ++i)
            vertices_[i].later = nullptr;
    }
    if (type == PT_POINTLIST) {
        const Pipeline p = Magnifying(setup);
        for (uint32_t i = 0; i < n; ++i)
            if (vertices_[i].valid)
                DrawPoint(p, vertices_[i], setup.clip);
        return;
    }
    if (type == PT_LINELIST) {
        const Pipeline p = Magnifying(setup);
        for (uint32_t i = 0; i + 1 < n; i += 2)
            if (vertices_[i].valid && vertices_[i + 1].valid)
                DrawLine(p, vertices_[i], vertices_[i + 1], setup.clip, setup.lastPixel);
        return;
    }
    TriangleDrawer drawer(setup, fastPaths_);
    const auto triangle = [&](uint32_t k) {
        uint32_t idx[3];
        TriangleIndices(type, k, idx);
        return MakeTriangle(&vertices_[idx[0]], &vertices_[idx[1]], &vertices_[idx[2]], setup.cull);
    };
    for (uint32_t k = 0; k < primitiveCount; ++k) {
        const Triangle t = triangle(k);
        if (fastPaths_ && !extended && k + 1 < primitiveCount) {
            const Triangle next = triangle(k + 1);
            if (k + 2 < primitiveCount)
                drawer.PrefetchTop(triangle(k + 2));
            if (drawer.DrawPair(t, next))
                ++k;
            else
                k += static_cast<uint32_t>(drawer.DrawTwo(t, next)) - 1;
            continue;
        }
        drawer.Draw(t);
    }
}

}  // namespace plat::gfx
