// Batched 3D point lists, and their manager. The frame cycle is that of
// CPrimitive3D; vertices have no texture coordinates (kind 0). A capacity
// of c holds at most c - 1 points.
#pragma once

#include "engine/gfx/CStyle.h"
#include "engine/gfx3d/CPrimitive3DBase.h"
#include "engine/gfx3d/CPrimitive3DBaseMgr.h"

#include <cstdint>

class CPoint3D : public CPrimitive3DBase, public CStyle {
public:
    explicit CPoint3D(CBaseMgr* manager);
    ~CPoint3D() override;

    // Single records; refused (false) when the vertex count would reach the
    // capacity.
    bool Push(const KestaVertex3D* vertices, uint32_t count) override;
    // Empties the request buffer; the request count keeps growing.
    void Begin() override;
    // Uploads through a lock of the whole buffer.
    void End() override;
    void Rendering() override;
    virtual bool Create(uint32_t capacity);
};

class CPoint3DMgr : public CPrimitive3DBaseMgr {
public:
    using CPrimitive3DBaseMgr::CPrimitive3DBaseMgr;
    CPoint3D* Create(uint32_t capacity);
};
