/*
 * Collects line vertices between Begin and End, uploads them in End and draws them in Rendering
 * with this object's own style matrix, two vertices to a line.
 */
#include "engine/gfx3d/CLine3D.h"

#include "engine/core/KestaLog.h"

CLine3D::CLine3D(CBaseMgr* manager) : CPrimitive3DBase(manager) {}

CLine3D::~CLine3D()
{
    KestaLog::PrintRed("CLine3D Destruct");
    KestaLog::NewLine();
}

bool CLine3D::Create(uint32_t capacity) { return CreateBuffers("CLine3D::Create", capacity, 0); }

bool CLine3D::Push(const KestaVertex3D* vertices, uint32_t count)
{
    // The sum is made in 64 bits so it cannot wrap. A capacity of 7 accepts a pair at n = 4 (6 <
    // 7) but not at n = 6.
    return PushPrimitives(vertices, count, 2, [this](uint32_t n) { return uint64_t{n} + 2 < m_capacity; });
}

void CLine3D::Begin() { ClearWritten(); }

void CLine3D::End() { Upload(0); }

void CLine3D::Rendering() { DrawStored(world, plat::PT_LINELIST, m_vertexCount / 2); }

CLine3D* CLine3DMgr::Create(uint32_t capacity) { return CreateLogged<CLine3D>("CLine3D::Create", capacity); }
