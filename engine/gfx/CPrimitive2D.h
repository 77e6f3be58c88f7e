// Triangle lists in screen space, and their manager. Each requested triangle
// is transformed (CPrimitive2DBase), clipped against the clip rectangle when
// that is on (the polygon left is fanned into at most five triangles) and
// stored: in request order, or with depth sort in one of 8191 buckets by its
// mean depth, drawn from the deepest bucket to the nearest and, within a
// bucket, the last request first. The base of the sprites.
#pragma once

#include "engine/gfx/CPrimitive2DBase.h"
#include "engine/gfx/CPrimitive2DBaseMgr.h"

#include <cstdint>

class CPrimitive2D : public CPrimitive2DBase {
public:
    // A triangle clipped by four edges keeps at most seven corners (five
    // triangles); the clip stages have room for what rounding could add,
    // each stage at most doubling the corners.
    static constexpr uint32_t kMaxPolygon = 48;
    static constexpr uint32_t kMaxClippedVertices = 3 * (kMaxPolygon - 2);

    explicit CPrimitive2D(CBaseMgr* manager);
    ~CPrimitive2D() override;

    // `capacity` vertices of `sets` texture-coordinate sets (0 to 4).
    bool Create(uint32_t capacity, uint32_t sets, bool depthSort);
    // New buffers of `capacity` vertices; the queued requests are lost and
    // the object is left as after Begin and End. When the new buffers cannot
    // be made the object keeps its old ones and its requests, and false is
    // returned.
    bool Resize(uint32_t capacity);

    // Stores the triangles (three vertices each) one by one; false at the
    // first that does not fit, keeping those stored before it.
    bool DrawList(const Vertex2D* triangles, uint32_t count) override;
    void Begin() override;
    void End() override;
    void Rendering() override;

    // The steps of DrawList: the three corners into device space, and the
    // clipped triangles of one (3 x their count vertices into `out`, which
    // holds kMaxClippedVertices).
    void Transform(Vertex2D* out, const Vertex2D* in) const;
    uint32_t Clip(Vertex2D* out, const Vertex2D* in) const;

private:
    // One Sutherland-Hodgman stage against an edge; returns the count out.
    enum class Edge { Left, Right, Top, Bottom };
    uint32_t ClipEdge(Edge edge, const Vertex2D* in, uint32_t count, Vertex2D* out) const;
    // Links the triangle into its depth bucket; false when its mean depth is
    // outside the buckets (it is then dropped).
    bool StoreSorted(const Vertex2D* triangle);
};

class CPrimitive2DMgr : public CPrimitive2DBaseMgr {
public:
    using CPrimitive2DBaseMgr::CPrimitive2DBaseMgr;
    // One reference for the caller; null when the object cannot be made.
    CPrimitive2D* Create(uint32_t capacity, uint32_t sets, bool depthSort);
};
