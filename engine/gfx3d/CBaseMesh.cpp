/*
 * Fills a mesh's vertex and index stores from a loaded mesh, derives bounds, normals, device
 * buffers and the material array, and tests segments against its triangles. BuildFromXMesh runs
 * the build in a fixed order, since normals need both stores filled and the device buffers need
 * the finished normals. TakeCombinedMatrix later places the mesh in the world; CollideSegment uses
 * that matrix to bring a segment into mesh space and its hits back out. Hits stay in the collision
 * buffer until the next test clears it or the buffer is replaced.
 */
#include "engine/gfx3d/CBaseMesh.h"

#include "engine/core/KestaLog.h"
#include "engine/gfx3d/CCollisionBuffer.h"
#include "engine/gfx3d/CMaterial.h"
#include "engine/gfx3d/CMeshIndex.h"
#include "engine/gfx3d/CShader.h"
#include "engine/gfx3d/KestaModelNames.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "platform/PlatMath.h"
#include "platform/XMesh.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFlatWiden = 0.001f;

// Nulling the pointer lets a rebuild or the destructor call this again on the same member without
// a second Release of one object.
template <class T>
void ReleaseHeld(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// Views the three floats at `offset` as a vector, so that one routine serves both the base and the
// morph members. The offset must be that of a three-float member of KestaModelVertex.
plat::Vector3& MemberAt(KestaModelVertex& vertex, size_t offset)
{
    return *reinterpret_cast<plat::Vector3*>(reinterpret_cast<uint8_t*>(&vertex) + offset);
}

plat::Vector3 Minus(const plat::Vector3& a, const plat::Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The angle between two edges leaving a corner; the cosine is kept in
// [-1, 1] so rounding never asks acos for more.
float CornerAngle(const plat::Vector3& e1, const plat::Vector3& e2)
{
    // Both edges must have a length, or this divides by zero; AccumulateNormals sees to it by
    // calling FaceNormal first and skipping triangles without area.
    const float lengths = plat::Vec3Length(&e1) * plat::Vec3Length(&e2);
    float cosine = plat::Vec3Dot(&e1, &e2) / lengths;
    cosine = std::fmax(-1.0f, std::fmin(1.0f, cosine));
    return std::acos(cosine);
}

// The unit normal of a triangle; false when it has no area (or a position
// is not finite), so that it cannot spread NaN into the vertex normals.
bool FaceNormal(const plat::Vector3& p0, const plat::Vector3& p1, const plat::Vector3& p2, plat::Vector3& out)
{
    // The corner order decides the side the normal points to: (0,0,0), (1,0,0), (0,1,0) gives
    // (0,0,1), and swapping the last two gives (0,0,-1).
    const plat::Vector3 e1 = Minus(p1, p0), e2 = Minus(p2, p0);
    plat::Vec3Cross(&out, &e1, &e2);
    const float length = plat::Vec3Length(&out);
    // The comparison is negated so that a NaN length, which fails every comparison, ends here too;
    // isfinite catches an infinite one.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    out = {out.x / length, out.y / length, out.z / length};
    return true;
}

// Calls visit(corners, positions) for each triangle of the index store
// whose three indices name vertices of the store; positions are read at
// `offset` in the records (the positions or the morph positions).
template <class Visit>
void ForEachTriangle(CVertexBuffer& vertexBuffer, CMeshIndex& indexBuffer, size_t offset, Visit visit)
{
    KestaModelVertex* vertices = vertexBuffer.GetVertices();
    const uint16_t* indices = indexBuffer.GetIndices();
    const uint32_t vertexCount = vertexBuffer.GetVertexCount();
    // Whole triangles only: 8 indices give 2 triangles and the last two indices are ignored.
    const uint32_t triangles = indexBuffer.GetIndexCount() / 3;
    for (uint32_t t = 0; t < triangles; ++t) {
        const uint16_t* corner = indices + 3 * t;
        // One index past the store drops the whole triangle, as reading its vertex would run
        // beyond the array.
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            continue;
        CVector3 p[3];
        for (int c = 0; c < 3; ++c) {
            const plat::Vector3& q = MemberAt(vertices[corner[c]], offset);
            p[c].Set(q.x, q.y, q.z);
        }
        visit(corner, p);
    }
}

}  // namespace

CBaseMesh::CBaseMesh(uint16_t shaderMajor, uint16_t shaderMinor) : m_shaderMajor(shaderMajor), m_shaderMinor(shaderMinor)
{
}

CBaseMesh::~CBaseMesh()
{
    // Frees the array alone. Its entries are child objects stored without an added reference, so
    // none is released here.
    m_materials.reset();
    m_materialCount = 0;
    KestaShaderFx::Release(m_effect);
    m_effect = nullptr;
    ReleaseHeld(m_vertexBuffer);
    ReleaseHeld(m_indexBuffer);
    ReleaseHeld(m_collision);
}

void CBaseMesh::Animate(float, float, int32_t) {}

void CBaseMesh::LogTree()
{
    LogIndent();
    KestaLog::PrintBold("[ %s ]", GetName());
    KestaLog::NewLine();
}

void CBaseMesh::CreateCollisionBuffer()
{
    ReleaseHeld(m_collision);
    const uint32_t indices = m_indexBuffer ? m_indexBuffer->GetIndexCount() : 0;
    // A mesh of 120 triangles has 360 indices and gets 36 records, so there are fewer records than
    // triangles.
    m_collision = CCollisionBuffer::Create(indices / 10);
}

// The sums start from the normals already stored, which are not cleared first. A second call
// therefore adds the face normals onto the unit normals the first one left.
void CBaseMesh::AccumulateNormals(size_t positionOffset, size_t normalOffset)
{
    KestaModelVertex* vertices = m_vertexBuffer->GetVertices();
    ForEachTriangle(*m_vertexBuffer, *m_indexBuffer, positionOffset, [&](const uint16_t* corner, const CVector3* p) {
        plat::Vector3 normal;
        if (!FaceNormal(p[0], p[1], p[2], normal))
            return;
        for (int c = 0; c < 3; ++c) {
            const plat::Vector3 e1 = Minus(p[(c + 1) % 3], p[c]), e2 = Minus(p[(c + 2) % 3], p[c]);
            // The share is the corner's part of the triangle's angle sum: a right triangle with
            // equal legs adds 0.5 of its normal at the right angle and 0.25 at each other corner.
            // Cutting a flat face into more triangles thus does not give it more weight at a
            // shared vertex.
            const float share = CornerAngle(e1, e2) / kPi;
            plat::Vector3& n = MemberAt(vertices[corner[c]], normalOffset);
            n = {n.x + normal.x * share, n.y + normal.y * share, n.z + normal.z * share};
        }
    });
    for (uint32_t i = 0, count = m_vertexBuffer->GetVertexCount(); i < count; ++i) {
        plat::Vector3& n = MemberAt(vertices[i], normalOffset);
        plat::Vec3Normalize(&n, &n);
    }
}

void CBaseMesh::RecomputeNormals()
{
    if (!m_vertexBuffer || !m_indexBuffer || !m_vertexBuffer->GetVertices() || !m_indexBuffer->GetIndices())
        return;
    // The morph pass takes its faces from the morph positions, so the morph normals fit the target
    // shape and not the base shape.
    AccumulateNormals(offsetof(KestaModelVertex, position), offsetof(KestaModelVertex, normal));
    AccumulateNormals(offsetof(KestaModelVertex, morphPosition), offsetof(KestaModelVertex, morphNormal));
}

// The caller gets a reference of its own and must release it. With another tag or an index past
// the end, `out` is left untouched.
bool CBaseMesh::GetMaterial(uint32_t index, const KestaName32* tag, CMaterial** out)
{
    if (!KestaIsSameName(tag, g_KestaMaterialName) || index >= m_materialCount)
        return false;
    CMaterial* material = m_materials.get()[index];
    material->AddRef();
    *out = material;
    return true;
}

bool CBaseMesh::GetMaterialByName(const char* name, const KestaName32* tag, CMaterial** out)
{
    // When several materials share the name, the first in child order is found; the tag is still
    // checked, by GetMaterial.
    const int32_t index = FindMaterial(name);
    return index >= 0 && GetMaterial(uint32_t(index), tag, out);
}

void CBaseMesh::OnLostDevice()
{
    if (m_vertexBuffer)
        m_vertexBuffer->OnLostDevice();
    if (m_indexBuffer)
        m_indexBuffer->OnLostDevice();
}

void CBaseMesh::OnResetDevice()
{
    if (m_vertexBuffer)
        m_vertexBuffer->OnResetDevice();
    if (m_indexBuffer)
        m_indexBuffer->OnResetDevice();
}

void CBaseMesh::CollectMaterials()
{
    m_materials.reset();
    // Zeroed before the allocation, so that when memory runs out the mesh counts 0 materials and
    // no loop reads the freed array.
    m_materialCount = 0;
    const uint32_t count = GetChildCount();
    auto* array = static_cast<CMaterial**>(Kesta::MemAlloc(sizeof(CMaterial*) * size_t(count)));
    if (!array)
        return;
    uint32_t n = 0;
    // Each child is cast without a check, so a mesh may have only materials as children. The
    // pointers carry no reference: call this again after adding or removing a child.
    for (CBaseObject* child = GetFirstChild(); child && n < count; child = child->GetNextSibling())
        array[n++] = static_cast<CMaterial*>(child);
    m_materials.reset(array);
    m_materialCount = n;
}

void CBaseMesh::SetEffect(CShader* effect, uint32_t drawFlags)
{
    m_drawFlags = drawFlags;
    // The new reference first: setting the effect the mesh already has must
    // not let it go.
    if (effect)
        effect->AddRef();
    KestaShaderFx::Release(m_effect);
    m_effect = effect;
}

void CBaseMesh::SetMaterialTexture(uint32_t stage, CTexture* texture, int32_t material)
{
    if (material >= 0 && uint32_t(material) < m_materialCount) {
        m_materials.get()[material]->SetTexture(stage, texture);
        return;
    }
    for (uint32_t i = 0; i < m_materialCount; ++i)
        m_materials.get()[i]->SetTexture(stage, texture);
}

void CBaseMesh::SetMaterialAlpha(float alpha, int32_t material)
{
    if (material >= 0 && uint32_t(material) < m_materialCount) {
        m_materials.get()[material]->SetAlpha(alpha);
        return;
    }
    for (uint32_t i = 0; i < m_materialCount; ++i)
        m_materials.get()[i]->SetAlpha(alpha);
}

// Vertices are paired by index, so equal counts are not enough for a sensible morph: both meshes
// must also list their vertices in the same order.
bool CBaseMesh::SetMorphTarget(CBaseMesh* other)
{
    if (!other || !m_vertexBuffer || !other->m_vertexBuffer || !m_vertexBuffer->GetVertices() ||
        !other->m_vertexBuffer->GetVertices() ||
        m_vertexBuffer->GetVertexCount() != other->m_vertexBuffer->GetVertexCount())
        return false;
    KestaModelVertex* mine = m_vertexBuffer->GetVertices();
    const KestaModelVertex* theirs = other->m_vertexBuffer->GetVertices();
    for (uint32_t i = 0, n = m_vertexBuffer->GetVertexCount(); i < n; ++i) {
        std::memcpy(mine[i].morphPosition, theirs[i].position, sizeof mine[i].morphPosition);
        std::memcpy(mine[i].morphNormal, theirs[i].normal, sizeof mine[i].morphNormal);
    }
    // Indexed by the current format: 2 becomes 5, 3 becomes 6 and 4 becomes 7. Formats 1, 5, 6 and
    // 7 map to themselves, so setting another target later keeps the variant.
    static const int32_t kMorphVariant[kVertexFormatCount] = {1, 1, 5, 6, 7, 5, 6, 7};
    if (m_vertexFormat >= 0 && m_vertexFormat < kVertexFormatCount)
        m_vertexFormat = kMorphVariant[m_vertexFormat];
    // The morph members and the format have already changed here, so a false from this call,
    // unlike one from the checks above, does not leave the mesh as it was.
    return m_vertexBuffer->Create(m_shaderMajor, m_shaderMinor, m_vertexFormat);
}

void CBaseMesh::GetBoundingSphere(CVector3* centre, float* radius)
{
    if (centre)
        *centre = m_sphereCentre;
    if (radius)
        *radius = m_sphereRadius;
}

// The minimum and maximum are in the mesh's own space; the world box is the one made when the
// combined matrix was last taken.
void CBaseMesh::GetBoundingBox(CVector3* minimum, CVector3* maximum, KestaCollisionBox* worldBox)
{
    if (minimum)
        *minimum = m_boxMin;
    if (maximum)
        *maximum = m_boxMax;
    if (worldBox)
        *worldBox = m_worldBox;
}

CMatrix* CBaseMesh::GetWorldMatrix(CMatrix* out)
{
    *out = m_combined;
    return out;
}

namespace {

// Whether all three corners lie below the box's minimum, or all above its
// maximum, on some axis (x, then y, then z).
bool OutsideBox(const CVector3* p, const float* low, const float* high)
{
    for (int axis = 0; axis < 3; ++axis) {
        const float a = (&p[0].x)[axis], b = (&p[1].x)[axis], c = (&p[2].x)[axis];
        // Strict comparisons keep a triangle that only touches the box. For a segment from y = -5
        // to y = 5, a triangle wholly at y = 6 is dropped and one at y = 5 goes on to the exact
        // test.
        if ((a < low[axis] && b < low[axis] && c < low[axis]) || (a > high[axis] && b > high[axis] && c > high[axis]))
            return true;
    }
    return false;
}

}  // namespace

void CBaseMesh::AddHit(const CVector3* segment, const CVector3& direction, float length, const CVector3* p,
                       bool normals)
{
    float distance = 0.0f, u = 0.0f, v = 0.0f;
    // Limits the ray to the segment: with a length of 10, a hit at distance 12 or -1 is dropped.
    // The negated range also refuses a NaN distance.
    if (!KestaCollision::RayTriangle(segment, p, distance, u, v) || !(distance >= 0.0f && distance <= length))
        return;
    const CVector3 localPoint(segment[0].x + direction.x * distance, segment[0].y + direction.y * distance,
                              segment[0].z + direction.z * distance);
    CVector3 worldPoint;
    // The same matrix whose inverse brought the segment into mesh space takes the hit point back
    // to the world.
    worldPoint.TransformCoord(localPoint, m_combined);
    CVector3 localNormal, worldNormal;
    if (normals) {
        CVector3 e1, e2, cross;
        e1.SetSub(p[1], p[0]);
        e2.SetSub(p[2], p[0]);
        cross.Cross(e1, e2);
        plat::Vec3Normalize(&localNormal, &cross);
        worldNormal.TransformNormal(localNormal, m_combined);
    }
    m_collision->Add(localPoint, worldPoint, localNormal, worldNormal);
}

bool CBaseMesh::CollideSegment(const CVector3& start, const CVector3& end, uint32_t, bool normals)
{
    if (!m_collision)
        return false;
    // Cleared before the steps that can fail, so that after a false result no hits of an earlier
    // segment can be read.
    m_collision->Clear();
    CMatrix inverse;
    // A combined matrix without an inverse, such as one that scales an axis to 0, ends the test
    // with no hits.
    if (!plat::MatrixInverse(&inverse, nullptr, &m_combined))
        return false;
    if (!m_vertexBuffer || !m_indexBuffer || !m_vertexBuffer->GetVertices() || !m_indexBuffer->GetIndices())
        return false;
    CVector3 segment[2];
    // Moving the two end points into mesh space avoids transforming every vertex. Lengths and
    // distances below are therefore in mesh units: under a uniform scale of 2, a world segment of
    // length 10 measures 5 here.
    segment[0].TransformCoord(start, inverse);
    segment[1].TransformCoord(end, inverse);
    CVector3 d;
    d.SetSub(segment[1], segment[0]);
    const float length = d.Length();
    CVector3 direction;
    plat::Vec3Normalize(&direction, &d);
    // The box around the segment lets OutsideBox discard most far triangles before the costlier
    // ray test.
    const float low[3] = {std::fmin(segment[0].x, segment[1].x), std::fmin(segment[0].y, segment[1].y),
                          std::fmin(segment[0].z, segment[1].z)};
    const float high[3] = {std::fmax(segment[0].x, segment[1].x), std::fmax(segment[0].y, segment[1].y),
                           std::fmax(segment[0].z, segment[1].z)};

    ForEachTriangle(*m_vertexBuffer, *m_indexBuffer, offsetof(KestaModelVertex, position),
                    [&](const uint16_t*, const CVector3* p) {
                        if (!OutsideBox(p, low, high))
                            AddHit(segment, direction, length, p, normals);
                    });
    return m_collision->GetCount() > 0;
}

bool CBaseMesh::GetCollision(uint32_t index, CVector3* localPoint, CVector3* worldPoint, CVector3* localNormal,
                             CVector3* worldNormal)
{
    return m_collision && m_collision->Get(index, localPoint, worldPoint, localNormal, worldNormal);
}

uint32_t CBaseMesh::GetCollisionCount() { return m_collision ? m_collision->GetCount() : 0; }

int32_t CBaseMesh::FindMaterial(const char* name)
{
    for (uint32_t i = 0; i < m_materialCount; ++i)
        if (std::strcmp(m_materials.get()[i]->GetName(), name) == 0)
            return int32_t(i);
    return -1;
}

void CBaseMesh::SetHideFlags(uint8_t value, uint8_t mask)
{
    // Only bits set in `mask` change: flags 0x05 with value 0x02 and mask 0x03 become 0x06.
    m_hideFlags = uint8_t((m_hideFlags & ~mask) | (value & mask));
}

bool CBaseMesh::AllocateGeometry(uint32_t vertexCount, uint32_t indexCount)
{
    ReleaseHeld(m_vertexBuffer);
    ReleaseHeld(m_indexBuffer);
    m_vertexBuffer = new (std::nothrow) CVertexBuffer(vertexCount);
    m_indexBuffer = new (std::nothrow) CMeshIndex(indexCount);
    // The buffer objects can exist while their stores are null, so both are checked. After a
    // failure whatever was made stays in the members, for the next call or the destructor to
    // release.
    return m_vertexBuffer && m_indexBuffer && m_vertexBuffer->GetVertices() && m_indexBuffer->GetIndices();
}

bool CBaseMesh::BuildBuffers(int32_t format)
{
    if (!m_vertexBuffer || !m_indexBuffer)
        return false;
    // Recorded before the device is asked, so the new format stays even when creation fails.
    m_vertexFormat = format;
    const bool vertices = m_vertexBuffer->Create(m_shaderMajor, m_shaderMinor, format);
    const bool indices = m_indexBuffer->Create(m_shaderMajor, m_shaderMinor);
    return vertices && indices;
}

void CBaseMesh::ComputeBounds()
{
    if (!m_vertexBuffer || !m_vertexBuffer->GetVertices())
        return;
    const KestaModelVertex* vertices = m_vertexBuffer->GetVertices();
    // The positions are read in place inside the vertex records, which is why the record size is
    // passed as the stride below.
    const auto* first = reinterpret_cast<const plat::Vector3*>(vertices[0].position);
    const uint32_t count = m_vertexBuffer->GetVertexCount();
    plat::ComputeBoundingBox(first, count, sizeof(KestaModelVertex), &m_boxMin, &m_boxMax);
    plat::ComputeBoundingSphere(first, count, sizeof(KestaModelVertex), &m_sphereCentre, &m_sphereRadius);
    float* low = &m_boxMin.x;
    float* high = &m_boxMax.x;
    // Gives a flat mesh a box with some thickness: a plane at y = 2 gets 1.999 to 2.001. The
    // sphere is left as computed.
    for (int axis = 0; axis < 3; ++axis)
        if (low[axis] == high[axis]) {
            low[axis] -= kFlatWiden;
            high[axis] += kFlatWiden;
        }
}

void CBaseMesh::TakeCombinedMatrix(const CMatrix& matrix)
{
    m_combined = matrix;
    // Uses the bounds as they stand now; ComputeBounds does not refresh the world box, so new
    // bounds reach it only with the next matrix.
    KestaCollision::CreateBox(m_worldBox, m_boxMin, m_boxMax, m_combined);
}

void CBaseMesh::BindBuffers()
{
    if (m_vertexBuffer)
        m_vertexBuffer->Bind();
    if (m_indexBuffer)
        m_indexBuffer->Bind();
}

namespace {

// The morph members start as copies of the base ones, so a mesh without a target has two equal
// shapes. Vertices without a colour get all bits set, and unskinned ones keep zero weights and
// indices.
KestaModelVertex ModelVertex(const plat::XMeshVertex& source, bool skinned, bool colored)
{
    KestaModelVertex out{};
    const float position[3] = {source.position.x, source.position.y, source.position.z};
    const float normal[3] = {source.normal.x, source.normal.y, source.normal.z};
    std::memcpy(out.position, position, sizeof position);
    std::memcpy(out.morphPosition, position, sizeof position);
    std::memcpy(out.normal, normal, sizeof normal);
    std::memcpy(out.morphNormal, normal, sizeof normal);
    if (skinned) {
        std::memcpy(out.blendWeights, source.blend, sizeof out.blendWeights);
        std::memcpy(out.blendIndices, source.palette, sizeof out.blendIndices);
    }
    out.color = colored ? source.color : 0xFFFFFFFFu;
    out.uv[0] = source.u;
    out.uv[1] = source.v;
    return out;
}

}  // namespace

bool CBaseMesh::BuildFromXMesh(const plat::XMesh& mesh, bool skinned, int32_t format)
{
    const size_t vertexCount = mesh.vertices.size();
    // The index store holds 16-bit indices: a larger mesh would have its
    // indices cut.
    if (vertexCount > 0x10000u) {
        KestaLog::PrintRed("頂点数が多すぎます [ %zu ]", vertexCount);
        KestaLog::NewLine();
        return false;
    }
    if (!AllocateGeometry(uint32_t(vertexCount), uint32_t(mesh.indices.size()))) {
        KestaLog::PrintRed("メモリの確保に失敗");
        KestaLog::NewLine();
        return false;
    }
    const bool colored = (mesh.fvf & plat::FVF_DIFFUSE) != 0;
    KestaModelVertex* vertices = m_vertexBuffer->GetVertices();
    for (size_t i = 0; i < vertexCount; ++i)
        vertices[i] = ModelVertex(mesh.vertices[i], skinned, colored);
    ComputeBounds();
    uint16_t* indices = m_indexBuffer->GetIndices();
    for (size_t i = 0; i < mesh.indices.size(); ++i)
        indices[i] = uint16_t(mesh.indices[i]);
    // Must come before BuildBuffers, which makes the device buffers from the stores.
    RecomputeNormals();
    if (!BuildBuffers(format))
        return false;
    CreateCollisionBuffer();
    // Picks up the materials that are children at this moment; those added afterwards need another
    // call.
    CollectMaterials();
    return true;
}
