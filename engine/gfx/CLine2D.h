// Line lists in screen space, and their manager: each line's two endpoints
// are rounded to whole virtual pixels, transformed (CPrimitive2DBase),
// clipped against the clip rectangle when that is on, stored in request
// order and drawn as one line list. Untextured (position and colour only);
// the line never uses the buffer's last vertex place.
#pragma once

#include "engine/gfx/CPrimitive2DBase.h"
#include "engine/gfx/CPrimitive2DBaseMgr.h"

#include <cstdint>

class CLine2D : public CPrimitive2DBase {
public:
    explicit CLine2D(CBaseMgr* manager);
    ~CLine2D() override;

    bool Create(uint32_t capacity);
    // Lines of two vertices each; false at the first that does not fit.
    bool DrawList(const Vertex2D* lines, uint32_t count) override;
    void Begin() override;
    void End() override;
    void Rendering() override;

    // The steps of DrawList on one line: both endpoints placed, then cut to
    // the clip rectangle (2 vertices, or 0 when nothing is left).
    void Transform(Vertex2D* out, const Vertex2D* in) const;
    uint32_t Clip(Vertex2D* out, const Vertex2D* in) const;
};

class CLine2DMgr : public CPrimitive2DBaseMgr {
public:
    using CPrimitive2DBaseMgr::CPrimitive2DBaseMgr;
    // One reference for the caller; null when the object cannot be made.
    CLine2D* Create(uint32_t capacity);
};
