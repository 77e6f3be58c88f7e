// Point lists in screen space, and their manager: each point is rounded to
// a whole virtual pixel, transformed (CPrimitive2DBase), dropped when the
// clip rectangle is on and it lies outside (a point on the edge stays),
// stored in request order and drawn as one point list. Untextured; the
// buffer's last vertex place is never used.
#pragma once

#include "engine/gfx/CPrimitive2DBase.h"
#include "engine/gfx/CPrimitive2DBaseMgr.h"

#include <cstdint>

class CPoint2D : public CPrimitive2DBase {
public:
    explicit CPoint2D(CBaseMgr* manager);
    ~CPoint2D() override;

    bool Create(uint32_t capacity);
    // False at the first point that does not fit.
    bool DrawList(const Vertex2D* points, uint32_t count) override;
    void Begin() override;
    void End() override;
    void Rendering() override;

    void Transform(Vertex2D* out, const Vertex2D* in) const;
};

class CPoint2DMgr : public CPrimitive2DBaseMgr {
public:
    using CPrimitive2DBaseMgr::CPrimitive2DBaseMgr;
    // One reference for the caller; null when the object cannot be made.
    CPoint2D* Create(uint32_t capacity);
};
