/*
 * Builds billboards, rings, cylinders and strips as textured triangles and pushes them into the
 * batch of CPrimitive3D. Each shape works out its texture coordinates, places its corners and
 * sends pairs of triangles through Push; Rendering then binds the textures and draws the batch.
 * The coordinates are computed from the textures held at the moment of the draw call, so
 * SetTexture must come before the shapes that use it. As Rendering binds just the last textures
 * set, one batch cannot mix different textures on a stage.
 */
#include "engine/gfx3d/CSprite3D.h"

#include "engine/core/KestaLog.h"
#include "engine/core/KestaMath.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/CVector3.h"
#include "engine/gfx/KestaTexture.h"

#include <algorithm>
#include <utility>

namespace {

// The start of segment k of n, along -y being -16384; in 64 bits, so that
// any segment count divides the turn (the same angles as 32 bits give for
// every count up to 32768).
uint32_t SegmentAngle(int64_t k, int32_t n) { return static_cast<uint32_t>(k * 65536 / n - 16384); }

int32_t ClampStages(int32_t stages) { return std::clamp<int32_t>(stages, 0, CSprite3D::kStageCount); }

KestaVertex3D Corner(const CVector3& p, KestaColor color)
{
    KestaVertex3D v{};
    v.x = p.x, v.y = p.y, v.z = p.z;
    v.color = color;
    return v;
}

// `p` as a point of the style's space (position included), then moved.
CVector3 PlacePoint(const CStyle& style, float px, float py, float pz, float x, float y, float z)
{
    CVector3 v(px, py, pz);
    v.TransformCoordSelf(style.world);
    return CVector3(v.x + x, v.y + y, v.z + z);
}

// `p` as a direction of the style's space (its position left out), then moved.
CVector3 PlaceDirection(const CStyle& style, float px, float py, float pz, float x, float y, float z)
{
    CVector3 v(px, py, pz);
    v.TransformNormalSelf(style.world);
    return CVector3(v.x + x, v.y + y, v.z + z);
}

}  // namespace

CSprite3D::CSprite3D(CBaseMgr* manager) : CPrimitive3D(manager) {}

CSprite3D::~CSprite3D()
{
    KestaLog::PrintRed("CSprite3D Destruct");
    KestaLog::NewLine();
    // Gives back the reference SetTexture took for each stage, emptying the slot before the
    // release.
    for (CTexture*& texture : m_textures)
        if (CTexture* held = std::exchange(texture, nullptr))
            held->Release();
}

bool CSprite3D::Create(uint32_t capacity, uint32_t sets)
{
    KestaLog::PrintBlue("CSprite3D::Create");
    KestaLog::Print(" : ");
    if (!CPrimitive3D::Create(capacity, sets))
        return false;
    KestaLog::Print(" : ");
    KestaLog::PrintGreen("Success!");
    KestaLog::NewLine();
    return true;
}

void CSprite3D::SetTexture(uint32_t stage, CTexture* texture)
{
    if (stage >= kStageCount)
        return;
    // The new reference is taken before the old one is released. If the same texture is set again
    // and this sprite holds its last reference, the other order would destroy it.
    if (texture)
        texture->AddRef();
    if (CTexture* old = std::exchange(m_textures[stage], texture))
        old->Release();
}

void CSprite3D::Rendering()
{
    for (uint32_t stage = 0; stage < kStageCount; ++stage)
        CDeviceObject::SetTexture(stage, m_textures[stage]);
    CPrimitive3D::Rendering();
}

void CSprite3D::GetStageUVs(const KestaRect* sources, int32_t stages, const float* vScale, StageUVs& out) const
{
    const float t = KestaTexture::GetTexelOffset();
    const int32_t used = sources ? ClampStages(stages) : 0;
    for (int32_t i = 0; i < static_cast<int32_t>(kStageCount); ++i) {
        StageUV& uv = out[i];
        // Stages past `used` or without a texture keep these default coordinates, as does every
        // stage when `sources` is null.
        uv = StageUV{};
        const CTexture* texture = m_textures[i];
        if (i >= used || !texture)
            continue;
        const KestaRect& r = sources[i];
        // Both edges are moved inwards by the texel offset, so that filtering does not pick up
        // pixels beside the source. With an offset of 0.5, y 0 and h 64 give 0.5 and 63.5; a
        // vScale of 2 is applied afterwards and makes them 1 and 127.
        const float top = r.y + t, bottom = r.y + r.h - t;
        uv.uLeft = texture->PixelToTexelU(r.x + t);
        uv.vTop = texture->PixelToTexelV(vScale ? top * *vScale : top);
        uv.uRight = texture->PixelToTexelU(r.x + r.w - t);
        uv.vBottom = texture->PixelToTexelV(vScale ? bottom * *vScale : bottom);
    }
}

namespace {

// Each stage's (u, v) of one corner: `right` picks uRight, `bottom` vBottom.
template <class UVs>
void SetUV(KestaVertex3D* v, const UVs& uv, bool right, bool bottom)
{
    // Fills all stages whatever the vertex kind; pairs the kind does not have are cut off when the
    // vertex is stored.
    for (uint32_t i = 0; i < CSprite3D::kStageCount; ++i) {
        v->uv[i][0] = right ? uv[i].uRight : uv[i].uLeft;
        v->uv[i][1] = bottom ? uv[i].vBottom : uv[i].vTop;
    }
}

}  // namespace

bool CSprite3D::PushQuad(const KestaVertex3D& c0, const KestaVertex3D& c1, const KestaVertex3D& c2,
                         const KestaVertex3D& c3)
{
    // The corners must run around the quad, because the triangles share the diagonal from c0 to
    // c2. If only the first triangle fits, it stays in the batch and the result is false.
    const KestaVertex3D triangles[6] = {c0, c1, c2, c2, c3, c0};
    return Push(triangles, 2);
}

void CSprite3D::DrawBillboard(const CStyle& style, float x, float y, float z, float width, float height,
                              const KestaRect* sources, KestaColor color, int32_t stages)
{
    StageUVs uv;
    GetStageUVs(sources, stages, nullptr, uv);
    const float w = width * 0.5f, h = height * 0.5f;
    // The style's own position counts here in addition to x, y and z, unlike in DrawRing and
    // DrawCylinder, which use PlaceDirection.
    KestaVertex3D q1 = Corner(PlacePoint(style, w, h, 0.0f, x, y, z), color);
    KestaVertex3D q2 = Corner(PlacePoint(style, -w, h, 0.0f, x, y, z), color);
    KestaVertex3D q3 = Corner(PlacePoint(style, -w, -h, 0.0f, x, y, z), color);
    KestaVertex3D q4 = Corner(PlacePoint(style, w, -h, 0.0f, x, y, z), color);
    // The +x corners get the left edge of the source, so the picture reads the right way round
    // from the side where the style's +x points left.
    SetUV(&q1, uv, false, false);
    SetUV(&q2, uv, true, false);
    SetUV(&q3, uv, true, true);
    SetUV(&q4, uv, false, true);
    PushQuad(q1, q2, q3, q4);
}

template <class Make>
void CSprite3D::DrawSegments(int32_t segments, Make make)
{
    // A count of 0 or less never enters the loop, so SegmentAngle does not divide by zero.
    for (int32_t k = 0; k < segments; ++k) {
        // Four segments start at -16384, 0, 16384 and 32768, the first wrapped to unsigned. The
        // last one ends at 49152, a full turn of 65536 after the first start, which closes the
        // shape. Widening k before adding 1 avoids an overflow at the largest count.
        const uint32_t a = SegmentAngle(k, segments), b = SegmentAngle(int64_t{k} + 1, segments);
        KestaVertex3D c[4];
        make(a, b, c);
        // Once a quad is refused the remaining segments are skipped, so a full batch leaves the
        // shape open.
        if (!PushQuad(c[0], c[1], c[2], c[3]))
            return;
    }
}

void CSprite3D::DrawRing(const CStyle& style, float x, float y, float z, const KestaRect* sources, float radiusA,
                         float radiusB, KestaColor colorA, KestaColor colorB, int32_t segments, float vScale,
                         int32_t stages)
{
    StageUVs uv;
    GetStageUVs(sources, stages, &vScale, uv);
    const auto point = [&](uint32_t angle, float radius, KestaColor color, bool right, bool bottom) {
        KestaVertex3D v = Corner(PlaceDirection(style, KestaMath::Cos(angle) * radius,
                                                KestaMath::Sin(angle) * radius, 0.0f, x, y, z),
                                 color);
        SetUV(&v, uv, right, bottom);
        return v;
    };
    // Corners P0 (a, B), P1 (b, B), P3 (b, A), P2 (a, A) in order around the
    // quad: triangles (P0, P1, P3) and (P3, P2, P0).
    DrawSegments(segments, [&](uint32_t a, uint32_t b, KestaVertex3D* c) {
        // u runs across the ring from radius B to radius A, and v along the arc from the end of
        // the segment to its start. Each segment therefore shows the whole source once, and more
        // segments repeat it more often.
        c[0] = point(a, radiusB, colorB, false, true);
        c[1] = point(b, radiusB, colorB, false, false);
        c[2] = point(b, radiusA, colorA, true, false);
        c[3] = point(a, radiusA, colorA, true, true);
    });
}

void CSprite3D::DrawCylinder(const CStyle& style, float x, float y, float z, const KestaRect* sources, float radius,
                             float height, KestaColor color, int32_t segments, float vScale, int32_t stages)
{
    StageUVs uv;
    GetStageUVs(sources, stages, &vScale, uv);
    // The axis is the style's z direction and the wall is centred on x, y, z: a height of 10
    // reaches from -5 to 5. Only the wall is built, without end caps.
    const float half = height * 0.5f;
    const auto point = [&](uint32_t angle, float end, bool right, bool bottom) {
        KestaVertex3D v = Corner(PlaceDirection(style, KestaMath::Cos(angle) * radius,
                                                KestaMath::Sin(angle) * radius, end, x, y, z),
                                 color);
        SetUV(&v, uv, right, bottom);
        return v;
    };
    DrawSegments(segments, [&](uint32_t a, uint32_t b, KestaVertex3D* c) {
        c[0] = point(a, -half, true, false);
        c[1] = point(a, half, false, true);
        c[2] = point(b, half, false, true);
        c[3] = point(b, -half, true, true);
    });
}

void CSprite3D::DrawStrip(StripPlane plane, const float* x, const float* y, const float* z, const float* halfWidth,
                          const uint32_t* angle, const KestaColor* color, int32_t count, const KestaRect* source)
{
    // One point makes no segment, and the v step below would divide by count - 1 = 0. A null
    // `source` is allowed and leaves the default coordinates.
    if (count < 2 || !x || !y || !z || !halfWidth || !angle || !color)
        return;
    StageUVs uv;
    GetStageUVs(source, 1, nullptr, uv);
    const StageUV& s = uv[0];
    // The left and right edge points of point i, with v down the source.
    const auto edges = [&](int32_t i, KestaVertex3D* left, KestaVertex3D* right) {
        // (p, q) is the direction of the angle turned by a quarter and scaled to the half width,
        // so the strip widens across its path. At angle 0 with half width 3 it is (0, 3): in the
        // XY plane a path along x gets its edges at y - 3 and y + 3.
        const float p = -halfWidth[i] * KestaMath::Sin(angle[i]);
        const float q = halfWidth[i] * KestaMath::Cos(angle[i]);
        CVector3 l, r;
        switch (plane) {
        case StripPlane::XY: l = {x[i] - p, y[i] - q, z[i]}, r = {x[i] + p, y[i] + q, z[i]}; break;
        case StripPlane::YZ: l = {x[i], y[i] - q, z[i] - p}, r = {x[i], y[i] + q, z[i] + p}; break;
        case StripPlane::XZ: l = {x[i] - p, y[i], z[i] - q}, r = {x[i] + p, y[i], z[i] + q}; break;
        }
        // Spreads the source evenly over the points, not by distance: with 5 points, v 0 at the
        // top and 1 at the bottom, point 2 gets 0.5.
        const float v = s.vTop + static_cast<float>(i) * (s.vBottom - s.vTop) / static_cast<float>(count - 1);
        *left = Corner(l, color[i]);
        *right = Corner(r, color[i]);
        // Strips use the first stage alone; the pairs of the other stages stay at the zeros set by
        // Corner.
        left->uv[0][0] = s.uLeft, left->uv[0][1] = v;
        right->uv[0][0] = s.uRight, right->uv[0][1] = v;
    };
    KestaVertex3D left, right, nextLeft, nextRight;
    edges(0, &left, &right);
    for (int32_t i = 0; i + 1 < count; ++i) {
        edges(i + 1, &nextLeft, &nextRight);
        // Both triangles wind the same way: (L i, R i, L i+1), (L i+1, R i, R i+1).
        const KestaVertex3D triangles[6] = {left, right, nextLeft, nextLeft, right, nextRight};
        // Each pair of neighbouring points costs two triangles, so 5 points need 24 vertices of
        // capacity. When the batch is full, the strip ends at the last triangle that fitted.
        if (!Push(triangles, 2))
            return;
        // The far edge becomes the next near edge, so neighbouring segments share identical
        // corners and no gap opens between them.
        left = nextLeft, right = nextRight;
    }
}

void CSprite3D::DrawStripXY(const float* x, const float* y, const float* z, const float* halfWidth,
                            const uint32_t* angle, const KestaColor* color, int32_t count, const KestaRect* source)
{
    DrawStrip(StripPlane::XY, x, y, z, halfWidth, angle, color, count, source);
}

void CSprite3D::DrawStripYZ(const float* x, const float* y, const float* z, const float* halfWidth,
                            const uint32_t* angle, const KestaColor* color, int32_t count, const KestaRect* source)
{
    DrawStrip(StripPlane::YZ, x, y, z, halfWidth, angle, color, count, source);
}

void CSprite3D::DrawStripXZ(const float* x, const float* y, const float* z, const float* halfWidth,
                            const uint32_t* angle, const KestaColor* color, int32_t count, const KestaRect* source)
{
    DrawStrip(StripPlane::XZ, x, y, z, halfWidth, angle, color, count, source);
}

CSprite3D* CSprite3DMgr::Create(uint32_t capacity, uint32_t sets)
{
    return CreateLogged<CSprite3D>("CSprite3D::Create", capacity, sets);
}
