/*
 * Collects 2D lines for a frame and draws them as one line list. Begin clears the counters,
 * DrawList places, clips and stores, End uploads the store and Rendering draws what was uploaded,
 * so the calls must come in that order. Clipping works on transformed endpoints, so the clip
 * rectangle is compared with positions as Transform leaves them.
 */
#include "engine/gfx/CLine2D.h"

#include "engine/core/KestaLog.h"

CLine2D::CLine2D(CBaseMgr* manager) : CPrimitive2DBase(manager) {}

CLine2D::~CLine2D()
{
    KestaLog::PrintRed("CLine2D Destruct");
    KestaLog::NewLine();
}

bool CLine2D::Create(uint32_t capacity) { return CreateUntextured(capacity, "CLine2D::Create"); }

void CLine2D::Begin() { ClearCounters(); }

void CLine2D::End() { UploadStore(0); }

void CLine2D::Rendering()
{
    // m_uploaded counts vertices, two to a line: 10 vertices draw 5 lines.
    if (m_uploaded > 0)
        DrawStored(plat::PT_LINELIST, m_uploaded / 2);
}

bool CLine2D::DrawList(const Vertex2D* lines, uint32_t count)
{
    // `count` is in lines, so `lines` must hold 2 * count vertices; null passes only with a count
    // of 0.
    if (!m_store || (!lines && count > 0))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        Vertex2D placed[2], clipped[2];
        Transform(placed, lines + 2 * i);
        const uint32_t n = Clip(clipped, placed);
        if (!StoreListed(clipped, n))
            return false;
    }
    return true;
}

void CLine2D::Transform(Vertex2D* out, const Vertex2D* in) const
{
    for (int i = 0; i < 2; ++i) {
        out[i] = in[i];
        TransformRounded(&out[i]);
    }
}

uint32_t CLine2D::Clip(Vertex2D* out, const Vertex2D* in) const
{
    out[0] = in[0];
    out[1] = in[1];
    if (!m_clipOn)
        return 2;
    auto both = [&](auto test) { return test(in[0]) && test(in[1]); };
    // A line wholly beyond one edge is dropped. Endpoints on an edge count as inside.
    if (both([&](const Vertex2D& v) { return v.x < m_clipLeft; }) ||
        both([&](const Vertex2D& v) { return v.x > m_clipRight; }) ||
        both([&](const Vertex2D& v) { return v.y < m_clipTop; }) ||
        both([&](const Vertex2D& v) { return v.y > m_clipBottom; }))
        return 0;
    // One edge: `outside` tells an endpoint beyond it; the cut is at `limit`
    // along x (left, right) or y (top, bottom).
    auto cut = [&](float limit, bool horizontal, auto outside) {
        Vertex2D& a = out[0];
        Vertex2D& b = out[1];
        const bool aOut = outside(a), bOut = outside(b);
        if (!aOut && !bOut)
            return;
        const float ca = horizontal ? a.x : a.y, cb = horizontal ? b.x : b.y;
        Vertex2D cutPoint;
        // With limit 0, a.x = -10 and b.x = 30 give 10 / 40 = 0.25, a quarter of the way from a to
        // b. When just one endpoint is outside, ca and cb lie on different sides of the limit, so
        // the divisor is not zero.
        LerpVertex2D(a, b, &cutPoint, (limit - ca) / (cb - ca));
        if (aOut)
            a = cutPoint;
        if (bOut)
            b = cutPoint;
    };
    // Each cut works on the endpoints the one before it left in `out`.
    cut(m_clipLeft, true, [&](const Vertex2D& v) { return v.x < m_clipLeft; });
    cut(m_clipRight, true, [&](const Vertex2D& v) { return v.x > m_clipRight; });
    cut(m_clipTop, false, [&](const Vertex2D& v) { return v.y < m_clipTop; });
    cut(m_clipBottom, false, [&](const Vertex2D& v) { return v.y > m_clipBottom; });
    return 2;
}

CLine2D* CLine2DMgr::Create(uint32_t capacity) { return CreateLogged<CLine2D>("CLine2D::Create", capacity); }
