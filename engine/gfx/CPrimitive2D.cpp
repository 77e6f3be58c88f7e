/*
 * Turns requested triangles into clipped vertices in system memory and hands them to the vertex
 * buffer once a frame. DrawList sends three corners at a time through Transform and Clip, then
 * appends the result in request order or, with depth sort, links each piece into a bucket. End
 * copies the store out, walking the bucket chains when sorting, and Rendering draws only what that
 * copy delivered. Begin has to come before a frame's requests, because it empties the counters and
 * the bucket heads that StoreSorted builds on.
 */
#include "engine/gfx/CPrimitive2D.h"

#include "engine/core/KestaLog.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kMaxSets = 4;
// Three corners, at most doubled by each of four clip stages, give 3 x 16 = 48, so no stage can
// overrun its array.
constexpr uint32_t kPolygonCapacity = CPrimitive2D::kMaxPolygon;

}  // namespace

CPrimitive2D::CPrimitive2D(CBaseMgr* manager) : CPrimitive2DBase(manager) {}

CPrimitive2D::~CPrimitive2D()
{
    KestaLog::PrintRed("CPrimitive2D Destruct");
    KestaLog::NewLine();
}

bool CPrimitive2D::Create(uint32_t capacity, uint32_t sets, bool depthSort)
{
    // Three vertices must end before the link at byte 156 of a sort node, which four sets just
    // allow: 3 x 52 = 156.
    if (sets > kMaxSets) {
        KestaLog::PrintRed("頂点バッファの生成に失敗 [ %s ]", GetErrorString(plat::GFXERR_INVALIDCALL));
        KestaLog::NewLine();
        return false;
    }
    Buffers buffers;
    if (!MakeBuffers(capacity, sets, depthSort, &buffers, nullptr))
        return false;
    Adopt(std::move(buffers), capacity, sets, depthSort);
    LogCounts();
    return true;
}

bool CPrimitive2D::Resize(uint32_t capacity)
{
    if (!m_store)
        return false;
    Buffers buffers;
    if (!MakeBuffers(capacity, m_textureSets, m_depthSort, &buffers, "CPrimitive2D::Resize"))
        return false;
    // The old buffers are given up only here, once the new ones exist.
    Adopt(std::move(buffers), capacity, m_textureSets, m_depthSort);
    Begin();
    End();
    return true;
}

void CPrimitive2D::Begin()
{
    ClearCounters();
    if (m_buckets)
        std::memset(m_buckets.get(), 0, kBucketCount * sizeof(uint32_t));
}

bool CPrimitive2D::DrawList(const Vertex2D* triangles, uint32_t count)
{
    if (!m_store || (!triangles && count > 0))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        Vertex2D transformed[3];
        Vertex2D clipped[kMaxClippedVertices];
        Transform(transformed, triangles + 3 * i);
        const uint32_t n = Clip(clipped, transformed);
        // Counted before the room check, so a refused triangle is included: with capacity 9 and 6
        // stored, one clipped to 6 vertices fails and still adds 6.
        m_requested += n;
        if (m_stored + n > m_capacity)
            return false;
        if (!m_depthSort) {
            StoreVertices(clipped, n);
            continue;
        }
        for (uint32_t t = 0; t < n; t += 3)
            StoreSorted(clipped + t);
    }
    return true;
}

bool CPrimitive2D::StoreSorted(const Vertex2D* triangle)
{
    // A mean device depth of 0.5 gives 4095.5 and so bucket 4095; a mean of 1.0 gives 8191, one
    // past the last bucket, and is refused.
    const float bucket = ((triangle[1].z + triangle[0].z) + triangle[2].z) * 0.33333334f * 8191.0f;
    // Truncation toward zero: anything above -1 lands in bucket 0; NaN fails
    // both tests.
    if (!(bucket > -1.0f && bucket < static_cast<float>(kBucketCount)))
        return false;
    const auto index = static_cast<uint32_t>(bucket);
    const uint32_t node = m_storedBytes / kSortNodeSize;
    uint8_t* place = m_store.get() + m_storedBytes;
    for (int v = 0; v < 3; ++v)
        std::memcpy(place + v * m_vertexSize, &triangle[v], m_vertexSize);
    std::memcpy(place + kSortLinkOffset, &m_buckets.get()[index], sizeof(uint32_t));
    // Node numbers are kept plus one so that 0 can end a chain. Two triangles put in an empty
    // bucket leave head 2, which links to 1, which links to 0, so End meets the later one first.
    m_buckets.get()[index] = node + 1;
    m_storedBytes += kSortNodeSize;
    m_stored += 3;
    return true;
}

void CPrimitive2D::End()
{
    // Zeroed first, so that an empty frame or a failed lock leaves Rendering nothing to draw.
    m_uploaded = 0;
    if (m_stored == 0)
        return;
    if (!m_depthSort) {
        UploadStore(m_storedBytes);
        return;
    }
    uint8_t* out = LockVertexBuffer(0);
    if (!out)
        return;
    const uint32_t triangleBytes = 3 * m_vertexSize;
    for (uint32_t bucket = kBucketCount; bucket-- > 0;) {
        for (uint32_t node = m_buckets.get()[bucket]; node != 0;) {
            const uint8_t* place = m_store.get() + size_t{node - 1} * kSortNodeSize;
            std::memcpy(out, place, triangleBytes);
            out += triangleBytes;
            std::memcpy(&node, place + kSortLinkOffset, sizeof node);
        }
    }
    m_vertexBuffer->Unlock();
    m_uploaded = m_stored;
}

void CPrimitive2D::Rendering()
{
    if (m_uploaded > 0)
        DrawStored(plat::PT_TRIANGLELIST, m_uploaded / 3);
}

void CPrimitive2D::Transform(Vertex2D* out, const Vertex2D* in) const
{
    for (int i = 0; i < 3; ++i) {
        out[i] = in[i];
        TransformVertex(&out[i]);
    }
}

// `out` must not be `in`, since up to two corners are written for each one read. A corner exactly
// on the limit counts as inside.
uint32_t CPrimitive2D::ClipEdge(Edge edge, const Vertex2D* in, uint32_t count, Vertex2D* out) const
{
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    const float limit = edge == Edge::Left    ? m_clipLeft
                        : edge == Edge::Right ? m_clipRight
                        : edge == Edge::Top   ? m_clipTop
                                              : m_clipBottom;
    auto coordinate = [&](const Vertex2D& v) { return horizontal ? v.x : v.y; };
    auto outside = [&](const Vertex2D& v) {
        const float c = coordinate(v);
        return edge == Edge::Left || edge == Edge::Top ? c < limit : c > limit;
    };
    bool isOutside[kPolygonCapacity];
    for (uint32_t i = 0; i < count; ++i)
        isOutside[i] = outside(in[i]);
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t j = i + 1 == count ? 0 : i + 1;
        if (!isOutside[i])
            out[n++] = in[i];
        if (isOutside[i] != isOutside[j]) {
            // The two corners lie on different sides of the limit, so the divisor is not zero.
            // With a left limit of 0, an edge from -10 to 30 gives t = 10 / 40 = 0.25.
            const float t = (limit - coordinate(in[i])) / (coordinate(in[j]) - coordinate(in[i]));
            LerpVertex2D(in[i], in[j], &out[n++], t);
        }
    }
    return n;
}

uint32_t CPrimitive2D::Clip(Vertex2D* out, const Vertex2D* in) const
{
    if (!m_clipOn) {
        std::copy(in, in + 3, out);
        return 3;
    }
    auto all = [&](auto test) { return test(in[0]) && test(in[1]) && test(in[2]); };
    if (all([&](const Vertex2D& v) { return v.x < m_clipLeft; }) ||
        all([&](const Vertex2D& v) { return v.x > m_clipRight; }) ||
        all([&](const Vertex2D& v) { return v.y < m_clipTop; }) ||
        all([&](const Vertex2D& v) { return v.y > m_clipBottom; }))
        return 0;
    Vertex2D a[kPolygonCapacity], b[kPolygonCapacity];
    std::copy(in, in + 3, a);
    // The two arrays swap roles at each stage, so after four stages the polygon is back in `a`.
    uint32_t count = ClipEdge(Edge::Left, a, 3, b);
    count = ClipEdge(Edge::Right, b, count, a);
    count = ClipEdge(Edge::Top, a, count, b);
    count = ClipEdge(Edge::Bottom, b, count, a);
    // A triangle that passes diagonally by a corner of the rectangle survives the quick test above
    // and is dropped here.
    if (count < 3)
        return 0;
    // Five corners become (0,1,2), (0,2,3) and (0,3,4): nine vertices, in the polygon's own
    // winding.
    uint32_t n = 0;
    for (uint32_t i = 1; i + 1 < count; ++i) {
        out[n++] = a[0];
        out[n++] = a[i];
        out[n++] = a[i + 1];
    }
    return n;
}

CPrimitive2D* CPrimitive2DMgr::Create(uint32_t capacity, uint32_t sets, bool depthSort)
{
    return CreateLogged<CPrimitive2D>("CPrimitive2D::Create", capacity, sets, depthSort);
}
