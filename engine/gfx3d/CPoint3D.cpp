/*
 * Collects points in the buffers of CPrimitive3DBase and draws them as a point list, in the order
 * Begin, Push, End, Rendering.
 */
#include "engine/gfx3d/CPoint3D.h"

#include "engine/core/KestaLog.h"

CPoint3D::CPoint3D(CBaseMgr* manager) : CPrimitive3DBase(manager) {}

CPoint3D::~CPoint3D()
{
    KestaLog::PrintRed("CPoint3D Destruct [%s]", GetName());
    KestaLog::NewLine();
}

bool CPoint3D::Create(uint32_t capacity) { return CreateBuffers("CPoint3D::Create", capacity, 0); }

bool CPoint3D::Push(const KestaVertex3D* vertices, uint32_t count)
{
    // With a capacity of 4, n = 2 passes and n = 3 is refused. The 64-bit sum cannot wrap.
    return PushPrimitives(vertices, count, 1, [this](uint32_t n) { return uint64_t{n} + 1 < m_capacity; });
}

void CPoint3D::Begin() { ClearWritten(); }

void CPoint3D::End() { Upload(0); }

void CPoint3D::Rendering() { DrawStored(world, plat::PT_POINTLIST, m_vertexCount); }

CPoint3D* CPoint3DMgr::Create(uint32_t capacity) { return CreateLogged<CPoint3D>("CPoint3D::Create", capacity); }
