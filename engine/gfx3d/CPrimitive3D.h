// Batched 3D triangle lists, and their manager. Each frame: Begin, any
// number of Push calls, End, then Rendering inside the scene; the object's
// CStyle part places the triangles in the world. The vertex kind (0 to 4
// texture-coordinate pairs) is chosen at creation.
#pragma once

#include "engine/gfx/CStyle.h"
#include "engine/gfx3d/CPrimitive3DBase.h"
#include "engine/gfx3d/CPrimitive3DBaseMgr.h"

#include <cstdint>

class CPrimitive3D : public CPrimitive3DBase, public CStyle {
public:
    explicit CPrimitive3D(CBaseMgr* manager);
    ~CPrimitive3D() override;

    // Triangles of three records; a triangle that would pass the capacity
    // is refused (false), so the buffers can fill exactly.
    bool Push(const KestaVertex3D* vertices, uint32_t count) override;
    // Empties the request buffer; the request count starts again at 0.
    void Begin() override;
    // Uploads the leading bytes written.
    void End() override;
    // One triangle list through the style's world matrix; no other state
    // is set, so the caller's textures, blending and depth states apply.
    void Rendering() override;
    // `capacity` vertices of `kind` (0 to 4; any other kind is refused).
    virtual bool Create(uint32_t capacity, uint32_t kind);
};

class CPrimitive3DMgr : public CPrimitive3DBaseMgr {
public:
    using CPrimitive3DBaseMgr::CPrimitive3DBaseMgr;
    // One reference for the caller; null when the object cannot be made.
    CPrimitive3D* Create(uint32_t capacity, uint32_t kind);
};
