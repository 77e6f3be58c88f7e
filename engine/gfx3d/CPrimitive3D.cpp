/*
 * Collects triangles in the buffers of CPrimitive3DBase and draws them as a triangle list, in the
 * order Begin, Push, End, Rendering.
 */
#include "engine/gfx3d/CPrimitive3D.h"

#include "engine/core/KestaLog.h"

CPrimitive3D::CPrimitive3D(CBaseMgr* manager) : CPrimitive3DBase(manager) {}

CPrimitive3D::~CPrimitive3D()
{
    KestaLog::PrintRed("CPrimitive3D Destruct [%s]", GetName());
    KestaLog::NewLine();
}

bool CPrimitive3D::Create(uint32_t capacity, uint32_t kind)
{
    // Past the five kinds there is no vertex size or format to take.
    if (kind >= Kesta3DVertex::kKindCount)
        return false;
    return CreateBuffers("CPrimitive3D::Create", capacity, kind);
}

bool CPrimitive3D::Push(const KestaVertex3D* vertices, uint32_t count)
{
    // The full capacity may be used: with 6, n = 3 passes and n = 4 is refused.
    return PushPrimitives(vertices, count, 3, [this](uint32_t n) { return uint64_t{n} + 3 <= m_capacity; });
}

void CPrimitive3D::Begin()
{
    ClearWritten();
    m_requestCount = 0;
}

// Passes the number of bytes written since Begin.
void CPrimitive3D::End() { Upload(m_bytesWritten); }

// Three vertices make one triangle, so 9 stored vertices draw 3.
void CPrimitive3D::Rendering() { DrawStored(world, plat::PT_TRIANGLELIST, m_vertexCount / 3); }

CPrimitive3D* CPrimitive3DMgr::Create(uint32_t capacity, uint32_t kind)
{
    return CreateLogged<CPrimitive3D>("CPrimitive3D::Create", capacity, kind);
}
