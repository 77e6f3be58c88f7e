/*
 * Collects 2D points for a frame, from Begin through DrawList and End to Rendering, and draws the
 * uploaded ones as one point list.
 */
#include "engine/gfx/CPoint2D.h"

#include "engine/core/KestaLog.h"

CPoint2D::CPoint2D(CBaseMgr* manager) : CPrimitive2DBase(manager) {}

CPoint2D::~CPoint2D()
{
    KestaLog::PrintRed("CPoint2D Destruct [%s]", GetName());
    KestaLog::NewLine();
}

bool CPoint2D::Create(uint32_t capacity) { return CreateUntextured(capacity, "CPoint2D::Create"); }

void CPoint2D::Begin() { ClearCounters(); }

void CPoint2D::End() { UploadStore(0); }

void CPoint2D::Rendering()
{
    // One vertex is one point, so the count is passed on undivided.
    if (m_uploaded > 0)
        DrawStored(plat::PT_POINTLIST, m_uploaded);
}

bool CPoint2D::DrawList(const Vertex2D* points, uint32_t count)
{
    if (!m_store || (!points && count > 0))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        Vertex2D v;
        Transform(&v, points + i);
        // The test uses the transformed position. A point outside is skipped before storing, so it
        // takes no room and cannot make the call fail.
        if (m_clipOn && (v.x < m_clipLeft || v.x > m_clipRight || v.y < m_clipTop || v.y > m_clipBottom))
            continue;
        if (!StoreListed(&v, 1))
            return false;
    }
    return true;
}

void CPoint2D::Transform(Vertex2D* out, const Vertex2D* in) const
{
    *out = *in;
    TransformRounded(out);
}

CPoint2D* CPoint2DMgr::Create(uint32_t capacity) { return CreateLogged<CPoint2D>("CPoint2D::Create", capacity); }
