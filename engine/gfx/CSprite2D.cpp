/*
 * Turns each drawing request into screen-space triangles at once and hands them to the base class
 * through DrawList. A request first works out texture coordinates for the four stages, then places
 * its corners, by plain arithmetic or a rotation about a centre, and joins the two. Rings and
 * cylinders share one segment loop and differ only in how a point is placed. Coordinates are
 * computed from the textures held when the request is made, while Rendering binds those held when
 * it runs, so textures have to be set before the requests and kept until the draw.
 */
#include "engine/gfx/CSprite2D.h"

#include "engine/core/KestaLog.h"
#include "engine/core/KestaMath.h"
#include "engine/gfx/CMatrix.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/CVector3.h"
#include "engine/gfx/KestaDrawRecorder.h"
#include "engine/gfx/KestaTexture.h"

#include <algorithm>
#include <utility>

namespace {

// The cast wraps a negative angle modulo 2^32, which is a multiple of 65,536, so it keeps its
// place in the turn: -16384 has the low 16 bits 49152, three quarters of a turn.
float Sin(int32_t angle) { return KestaMath::Sin(static_cast<uint32_t>(angle)); }
float Cos(int32_t angle) { return KestaMath::Cos(static_cast<uint32_t>(angle)); }

// The start of segment i of n, straight up being -16384; computed in 64 bits
// so that any segment count divides the turn without overflowing.
int32_t SegmentAngle(int64_t i, int32_t n) { return static_cast<int32_t>(i * 65536 / n) - 16384; }

// `p` turned by `rotation` (a row vector times the matrix, no division by w).
CVector3 Turned(float x, float y, float z, const CMatrix& rotation)
{
    CVector3 v(x, y, z);
    v.TransformCoordSelf(rotation);
    return v;
}

}  // namespace

CSprite2D::CSprite2D(CBaseMgr* manager) : CPrimitive2D(manager) {}

CSprite2D::~CSprite2D()
{
    KestaLog::PrintRed("CSprite2D Destruct");
    KestaLog::NewLine();
    // Each slot is emptied before its reference is released, so the array never holds a pointer
    // the sprite no longer owns.
    for (CTexture*& texture : m_textures)
        if (CTexture* held = std::exchange(texture, nullptr))
            held->Release();
}

void CSprite2D::SetTexture(uint32_t stage, CTexture* texture)
{
    if (stage >= kStageCount)
        return;
    // The new reference is taken before the old one is dropped. Setting the texture a stage
    // already holds would otherwise risk freeing it between the two steps.
    if (texture)
        texture->AddRef();
    if (CTexture* old = std::exchange(m_textures[stage], texture))
        old->Release();
}

void CSprite2D::Rendering()
{
    // With a recorder installed, the draw is also noted under stage 0's texture name, or an empty
    // name without one. Recording does not replace the draw below.
    if (KestaDrawRecord::GetRecorder()) {
        KestaDrawRequest request;
        request.kind = KestaDrawKind::Render;
        request.object = this;
        request.textureName = m_textures[0] ? m_textures[0]->GetName() : "";
        request.vertices = m_uploaded;
        KestaDrawRecord::Record(request);
    }
    // The qualified name picks the device binding; plain SetTexture would be this class's own slot
    // setter. Null slots are passed too, so a texture bound by an earlier draw does not stay on an
    // unused stage.
    for (uint32_t stage = 0; stage < kStageCount; ++stage)
        CDeviceObject::SetTexture(stage, m_textures[stage]);
    CPrimitive2D::Rendering();
}

// ---- Texture coordinates -------------------------------------------------------------

void CSprite2D::GetStageUVs(const KestaRect* sources, uint32_t stages, bool flip, const float* vScale,
                            StageUVs& out) const
{
    // The offset pulls all four edges of the source inwards. Were it 0.5, a source with x 10 and
    // width 20 would run from pixel 10.5 to 29.5.
    const float o = KestaTexture::GetTexelOffset();
    if (!sources)
        stages = 0;
    // Callers pass an uninitialised array, so all four entries are written, whatever the stage
    // count. The count is tested before sources[i] is read, so the source array needs no more
    // entries than `stages`.
    for (uint32_t i = 0; i < kStageCount; ++i) {
        StageUV& uv = out[i];
        uv = StageUV{};
        const CTexture* texture = m_textures[i];
        if (i >= stages || !texture)
            continue;
        const KestaRect& s = sources[i];
        uv.on = true;
        uv.uL = texture->PixelToTexelU(s.x + o);
        uv.uR = texture->PixelToTexelU(s.x + s.w - o);
        const float top = s.y + o, bottom = s.y + s.h - o;
        // The scale multiplies the inset pixel position, not just the height. With offset 0.5, y
        // 0, height 64 and scale 2, v runs from pixel 1 to 127; a source starting lower also has
        // its start moved.
        uv.vT = texture->PixelToTexelV(vScale ? top * *vScale : top);
        uv.vB = texture->PixelToTexelV(vScale ? bottom * *vScale : bottom);
        // Swapping after the inset mirrors the image and leaves both edges inset.
        if (flip)
            std::swap(uv.uL, uv.uR);
    }
}

void CSprite2D::SetUV(Vertex2D* v, const StageUVs& uv, bool right, bool bottom)
{
    // Stages that are off get explicit zeros, so a vertex never carries coordinates left from
    // elsewhere.
    for (uint32_t i = 0; i < kStageCount; ++i) {
        v->uv[i][0] = uv[i].on ? (right ? uv[i].uR : uv[i].uL) : 0.0f;
        v->uv[i][1] = uv[i].on ? (bottom ? uv[i].vB : uv[i].vT) : 0.0f;
    }
}

Vertex2D CSprite2D::Corner(float x, float y, float z, KestaColor color)
{
    // Value-initialising leaves the texture coordinates at zero, which triangles and strips rely
    // on for the stages they do not fill. An rhw of 1 means no perspective: depth does not move a
    // point on the screen.
    Vertex2D v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.rhw = 1.0f;
    v.diffuse = color;
    return v;
}

// ---- Rectangles -----------------------------------------------------------------------

// `corners` in the order TL, TR, BR, BL.
void CSprite2D::DrawQuadCorners(const Vertex2D* corners, const StageUVs& uv)
{
    Vertex2D c[4] = {corners[0], corners[1], corners[2], corners[3]};
    SetUV(&c[0], uv, false, false);
    SetUV(&c[1], uv, true, false);
    SetUV(&c[2], uv, true, true);
    SetUV(&c[3], uv, false, true);
    // The two triangles share the diagonal from top-left to bottom-right, and both run clockwise
    // on the screen for a positive width and height.
    const Vertex2D triangles[6] = {c[0], c[1], c[2], c[2], c[3], c[0]};
    DrawList(triangles, 2);
}

void CSprite2D::DrawSquare(const KestaRect& d, float z, const KestaRect* sources, KestaColor color, uint32_t stages,
                           bool flip)
{
    StageUVs uv;
    GetStageUVs(sources, stages, flip, nullptr, uv);
    const Vertex2D corners[4] = {Corner(d.x, d.y, z, color), Corner(d.x + d.w, d.y, z, color),
                                 Corner(d.x + d.w, d.y + d.h, z, color), Corner(d.x, d.y + d.h, z, color)};
    DrawQuadCorners(corners, uv);
}

void CSprite2D::DrawSquareRotate(const KestaRect& d, float z, const KestaRect* sources, KestaColor color,
                                 int32_t angle, uint32_t stages, float pivotX, float pivotY, bool flip)
{
    StageUVs uv;
    GetStageUVs(sources, stages, flip, nullptr, uv);
    // The pivot is the centre plus the offset: x 100, width 50 and pivotX 10 give 135.
    const float qx = (d.x + (d.x + d.w)) * 0.5f + pivotX;
    const float qy = (d.y + (d.y + d.h)) * 0.5f + pivotY;
    const float points[4][2] = {{d.x, d.y}, {d.x + d.w, d.y}, {d.x + d.w, d.y + d.h}, {d.x, d.y + d.h}};
    Vertex2D corners[4];
    for (int i = 0; i < 4; ++i) {
        // RotatePoint works in place about the origin, so each corner is made relative to the
        // pivot first and moved back afterwards.
        float p[2] = {points[i][0] - qx, points[i][1] - qy};
        KestaMath::RotatePoint(p, static_cast<uint32_t>(angle));
        corners[i] = Corner(qx + p[0], qy + p[1], z, color);
    }
    DrawQuadCorners(corners, uv);
}

void CSprite2D::DrawSquareRotateXYZ(const KestaRect& d, float z, const KestaRect* sources, KestaColor color,
                                    int32_t ax, int32_t ay, int32_t az, uint32_t stages, bool flip)
{
    StageUVs uv;
    GetStageUVs(sources, stages, flip, nullptr, uv);
    CMatrix rotation;
    rotation.RotationAngles(ax, ay, az);
    const float qx = (d.x + (d.x + d.w)) * 0.5f;
    const float qy = (d.y + (d.y + d.h)) * 0.5f;
    // The corners are laid out around the origin so that the matrix turns the quad about its own
    // centre; the centre is added after the turn.
    const float hw = d.w / 2, hh = d.h / 2;
    const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    Vertex2D corners[4];
    for (int i = 0; i < 4; ++i) {
        const CVector3 p = Turned(local[i][0], local[i][1], 0.0f, rotation);
        // A tilted quad gets a different depth at each side. With width 100 and z 32767, a quarter
        // turn about the vertical axis puts its sides at 32717 and 32817.
        corners[i] = Corner(p.x + qx, p.y + qy, z + p.z, color);
    }
    DrawQuadCorners(corners, uv);
}

void CSprite2D::DrawSquareMatrix(const CMatrix& matrix, const KestaRect* sources, KestaColor color, uint32_t stages,
                                 bool flip)
{
    // The quad's size comes from sources[0], even with a stage count of 0, so nothing can be drawn
    // without it. The other rectangle requests take null sources and draw with zero coordinates.
    if (!sources)
        return;
    StageUVs uv;
    GetStageUVs(sources, stages, flip, nullptr, uv);
    const float hw = sources[0].w / 2, hh = sources[0].h / 2;
    const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    Vertex2D corners[4];
    for (int i = 0; i < 4; ++i) {
        // Position, scale and depth all come from the matrix, so nothing is added to the result.
        const CVector3 p = Turned(local[i][0], local[i][1], 0.0f, matrix);
        corners[i] = Corner(p.x, p.y, p.z, color);
    }
    DrawQuadCorners(corners, uv);
}

// ---- Rings and cylinders ---------------------------------------------------------------

template <class Make>
void CSprite2D::DrawSegments(int32_t segments, int32_t start, Make make)
{
    // A count of zero or less never enters the loop, which also keeps SegmentAngle from dividing
    // by zero.
    for (int32_t i = 0; i < segments; ++i) {
        Vertex2D triangles[6];
        // Both angles are computed from the index, not accumulated, so neighbouring segments meet
        // exactly and the last closes the turn. With 7 segments and start 0 the first runs from
        // -16384 to -7022, the last ends at 49152. Widening i keeps i + 1 from overflowing.
        make(SegmentAngle(i, segments) + start, SegmentAngle(int64_t{i} + 1, segments) + start, triangles);
        DrawList(triangles, 2);
    }
}

template <class Place>
void CSprite2D::DrawRingSegments(const KestaRect* sources, float r1, float r2, KestaColor c1, KestaColor c2,
                                 int32_t segments, int32_t start, float vScale, uint32_t stages, bool flip,
                                 Place place)
{
    StageUVs uv;
    GetStageUVs(sources, stages, flip, &vScale, uv);
    // Radius 1 points take the right edge, radius 2 points the left; the
    // segment's first angle the bottom, its second the top.
    auto point = [&](int32_t a, float r, KestaColor color, bool inner, bool first) {
        const CVector3 p = place(a, r);
        Vertex2D v = Corner(p.x, p.y, p.z, color);
        SetUV(&v, uv, inner, first);
        return v;
    };
    DrawSegments(segments, start, [&](int32_t a0, int32_t a1, Vertex2D* t) {
        // In these names the digit is the radius, and a or b the segment's first or second angle.
        const Vertex2D p2a = point(a0, r2, c2, false, true), p2b = point(a1, r2, c2, false, false);
        const Vertex2D p1a = point(a0, r1, c1, true, true), p1b = point(a1, r1, c1, true, false);
        // This order is clockwise on the screen when radius 2 is the larger; with radius 1 larger
        // the winding reverses, which matters under culling.
        const Vertex2D list[6] = {p2a, p2b, p1b, p1b, p1a, p2a};
        std::copy(list, list + 6, t);
    });
}

void CSprite2D::DrawRing(float cx, float cy, float z, const KestaRect* sources, float r1, float r2, KestaColor c1,
                         KestaColor c2, int32_t segments, float vScale, uint32_t stages, bool flip)
{
    DrawRingRotate(cx, cy, z, sources, r1, r2, c1, c2, segments, 0, vScale, stages, flip);
}

void CSprite2D::DrawRingRotate(float cx, float cy, float z, const KestaRect* sources, float r1, float r2,
                               KestaColor c1, KestaColor c2, int32_t segments, int32_t start, float vScale,
                               uint32_t stages, bool flip)
{
    // Screen y grows downwards, so the first angle, -16384, has cosine 0 and sine -1 and gives
    // (cx, cy - r), straight up.
    DrawRingSegments(sources, r1, r2, c1, c2, segments, start, vScale, stages, flip,
                     [&](int32_t a, float r) { return CVector3(cx + r * Cos(a), cy + r * Sin(a), z); });
}

void CSprite2D::DrawRingRotateXYZ(float cx, float cy, float z, const KestaRect* sources, float r1, float r2,
                                  KestaColor c1, KestaColor c2, int32_t segments, int32_t ax, int32_t ay,
                                  int32_t az, float vScale, uint32_t stages, bool flip)
{
    CMatrix rotation;
    rotation.RotationAngles(ax, ay, az);
    // The start stays 0 here; a turn within the screen plane comes from `az`. Points are turned
    // about the origin, then moved to the centre.
    DrawRingSegments(sources, r1, r2, c1, c2, segments, 0, vScale, stages, flip, [&](int32_t a, float r) {
        const CVector3 p = Turned(r * Cos(a), r * Sin(a), 0.0f, rotation);
        return CVector3(p.x + cx, p.y + cy, p.z + z);
    });
}

template <class Place>
void CSprite2D::DrawCylinderSegments(const KestaRect* sources, KestaColor color, int32_t segments, int32_t start,
                                     float vScale, uint32_t stages, bool flip, bool turned, Place place)
{
    StageUVs uv;
    GetStageUVs(sources, stages, flip, &vScale, uv);
    // Lower points take the left edge and upper ones the right. The segment's
    // first angle takes the top, its second the bottom; turned cylinders
    // the other way round, with their triangles in their own order.
    auto point = [&](int32_t a, bool upper, bool first) {
        const CVector3 p = place(a, upper);
        Vertex2D v = Corner(p.x, p.y, p.z, color);
        SetUV(&v, uv, upper, turned ? first : !first);
        return v;
    };
    DrawSegments(segments, start, [&](int32_t a0, int32_t a1, Vertex2D* t) {
        const Vertex2D la = point(a0, false, true), lb = point(a1, false, false);
        const Vertex2D ua = point(a0, true, true), ub = point(a1, true, false);
        // Both lists split the quad along the same diagonal, from la to ub, but wind in opposite
        // directions.
        const Vertex2D plain[6] = {la, ua, ub, ub, lb, la};
        const Vertex2D turnedList[6] = {la, lb, ub, ub, ua, la};
        std::copy(turned ? turnedList : plain, (turned ? turnedList : plain) + 6, t);
    });
}

// The flip is negated here and again in DrawCylinderRotate, so it reaches the segment code
// unchanged: false puts the lower end on the left edge.
void CSprite2D::DrawCylinder(float cx, float cy, float z, const KestaRect* sources, float radius, float height,
                             KestaColor color, int32_t segments, float vScale, uint32_t stages, bool flip)
{
    // The plain cylinder is the turning one at start 0 with the edges the other way.
    DrawCylinderRotate(cx, cy, z, sources, radius, height, color, segments, 0, vScale, stages, !flip);
}

void CSprite2D::DrawCylinderRotate(float cx, float cy, float z, const KestaRect* sources, float radius,
                                   float height, KestaColor color, int32_t segments, int32_t start, float vScale,
                                   uint32_t stages, bool flip)
{
    // Here the lower points take the right edge unless flipped.
    DrawCylinderSegments(sources, color, segments, start, vScale, stages, !flip, false, [&](int32_t a, bool upper) {
        // The two ends differ only in depth: z 32767 and height 100 give 32817 and 32717.
        return CVector3(cx + radius * Cos(a), cy + radius * Sin(a), upper ? z + height / 2 : z - height / 2);
    });
}

void CSprite2D::DrawCylinderRotateXYZ(float cx, float cy, float z, const KestaRect* sources, float radius,
                                      float height, KestaColor color, int32_t segments, int32_t ax, int32_t ay,
                                      int32_t az, float vScale, uint32_t stages, bool flip)
{
    CMatrix rotation;
    rotation.RotationAngles(ax, ay, az);
    // The flip is passed as it is, so the edges match DrawCylinder and not DrawCylinderRotate.
    DrawCylinderSegments(sources, color, segments, 0, vScale, stages, flip, true, [&](int32_t a, bool upper) {
        const CVector3 p = Turned(radius * Cos(a), radius * Sin(a), upper ? height / 2 : -height / 2, rotation);
        return CVector3(p.x + cx, p.y + cy, p.z + z);
    });
}

// ---- Triangles and strips ---------------------------------------------------------------

void CSprite2D::DrawTriangle(const SpriteVertex2D* in, const CMatrix& rotation)
{
    if (!in)
        return;
    // The centroid is the mean of the corners: (0, 0), (30, 0) and (0, 30) turn about (10, 10).
    const float qx = (in[1].x + in[0].x + in[2].x) / 3;
    const float qy = (in[1].y + in[0].y + in[2].y) / 3;
    const CTexture* texture = m_textures[0];
    Vertex2D triangle[3];
    for (int i = 0; i < 3; ++i) {
        const CVector3 p = Turned(in[i].x - qx, in[i].y - qy, 0.0f, rotation);
        // Each corner keeps its own depth and colour; the turn only adds to the depth.
        triangle[i] = Corner(p.x + qx, p.y + qy, in[i].z + p.z, in[i].diffuse);
        // The caller's pixel coordinates are used as given, without the texel offset the source
        // rectangles get.
        triangle[i].uv[0][0] = texture ? texture->PixelToTexelU(in[i].u) : 0.0f;
        triangle[i].uv[0][1] = texture ? texture->PixelToTexelV(in[i].v) : 0.0f;
    }
    DrawList(triangle, 1);
}

void CSprite2D::DrawTriangleRotate(const SpriteVertex2D* vertices, int32_t angle)
{
    CMatrix rotation;
    rotation.RotationAngles(0, 0, angle);
    DrawTriangle(vertices, rotation);
}

void CSprite2D::DrawTriangleRotateXYZ(const SpriteVertex2D* vertices, int32_t ax, int32_t ay, int32_t az)
{
    CMatrix rotation;
    rotation.RotationAngles(ax, ay, az);
    DrawTriangle(vertices, rotation);
}

void CSprite2D::DrawStrip(const float* x, const float* y, const float* z, const float* halfWidth,
                          const int32_t* angle, const KestaColor* color, uint32_t count, const KestaRect& source,
                          const uint8_t* flips)
{
    // Two points are the least that make a segment, and the test keeps count - 1 below from being
    // zero. `flips` is left out because null is allowed there.
    if (count < 2 || !x || !y || !z || !halfWidth || !angle || !color)
        return;
    StageUVs uv;
    // `source` is a single rectangle, so the stage count must stay 1.
    GetStageUVs(&source, 1, false, nullptr, uv);
    const StageUV& s = uv[0];
    // Point i's two sides: A = p - o and B = p + o, o being (0, half width)
    // turned by the point's angle.
    auto side = [&](uint32_t i, bool b, bool right) {
        float o[2] = {0.0f, halfWidth[i]};
        KestaMath::RotatePoint(o, static_cast<uint32_t>(angle[i]));
        Vertex2D v = b ? Corner(x[i] + o[0], y[i] + o[1], z[i], color[i])
                       : Corner(x[i] - o[0], y[i] - o[1], z[i], color[i]);
        if (s.on) {
            v.uv[0][0] = right ? s.uR : s.uL;
            // v is spread by point index, not by distance: of 5 points, point 2 gets the middle of
            // the source however the points are spaced.
            v.uv[0][1] = static_cast<float>(i) * (s.vB - s.vT) / static_cast<float>(count - 1) + s.vT;
        }
        return v;
    };
    // An inner point is built once for each segment it belongs to, because the two may be flipped
    // differently and then need different u at the same place. `flips` is read for count - 1
    // entries.
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const bool flip = flips && flips[i] != 0;
        const Vertex2D a0 = side(i, false, flip), b0 = side(i, true, !flip);
        const Vertex2D a1 = side(i + 1, false, flip), b1 = side(i + 1, true, !flip);
        // The second triangle winds the way the first does, so the whole
        // segment shows (or is culled) together.
        const Vertex2D triangles[6] = {a0, b0, a1, a1, b0, b1};
        DrawList(triangles, 2);
    }
}

CSprite2D* CSprite2DMgr::Create(uint32_t capacity, uint32_t sets, bool depthSort)
{
    return CreateLogged<CSprite2D>("CSprite2D::Create", capacity, sets, depthSort);
}
