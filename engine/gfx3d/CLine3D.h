// Batched 3D line lists, and their manager. The frame cycle is that of
// CPrimitive3D; vertices have no texture coordinates (kind 0). The line
// list always keeps its last vertex place free: a capacity of c holds at
// most (c - 1) / 2 lines.
#pragma once

#include "engine/gfx/CStyle.h"
#include "engine/gfx3d/CPrimitive3DBase.h"
#include "engine/gfx3d/CPrimitive3DBaseMgr.h"

#include <cstdint>

class CLine3D : public CPrimitive3DBase, public CStyle {
public:
    explicit CLine3D(CBaseMgr* manager);
    ~CLine3D() override;

    // Lines of two records; refused (false) when the vertex count would
    // reach the capacity.
    bool Push(const KestaVertex3D* vertices, uint32_t count) override;
    // Empties the request buffer; the request count keeps growing.
    void Begin() override;
    // Uploads through a lock of the whole buffer.
    void End() override;
    void Rendering() override;
    virtual bool Create(uint32_t capacity);
};

class CLine3DMgr : public CPrimitive3DBaseMgr {
public:
    using CPrimitive3DBaseMgr::CPrimitive3DBaseMgr;
    CLine3D* Create(uint32_t capacity);
};
