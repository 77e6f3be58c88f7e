/*
 * Brings up the four 3D drawer modules and a camera on top of the 2D fixture, and takes them down
 * again after the test. SetUp runs the base first and TearDown runs it last, so the 2D fixture is
 * up for as long as the 3D modules are. In between, tests reach the drawers through the manager
 * accessors, and Uploaded reads back what an object wrote to its vertex buffer.
 */
#include "tests/engine/gfx3d/Draw3DTestSupport.h"

#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx3d/KestaLine3D.h"
#include "engine/gfx3d/KestaPoint3D.h"
#include "engine/gfx3d/KestaPrimitive3D.h"
#include "engine/gfx3d/KestaSprite3D.h"

#include <cstring>

using namespace plat;

namespace enginetest {

KestaVertex3D P(float x, float y, float z, uint32_t color)
{
    KestaVertex3D v{};
    v.x = x, v.y = y, v.z = z;
    v.color = color;
    return v;
}

void Draw3DTest::SetUp()
{
    Draw2DTest::SetUp();
    ASSERT_TRUE(KestaPoint3D::Initialize());
    ASSERT_TRUE(KestaLine3D::Initialize());
    ASSERT_TRUE(KestaPrimitive3D::Initialize());
    ASSERT_TRUE(KestaSprite3D::Initialize());
    ASSERT_TRUE(KestaCamera::Initialize());
    m_camera = KestaCamera::Create();
    KestaCamera::CreateProjection(m_camera, 1.0471976f, 1.0f, 1000.0f, 640.0f / 480.0f);
    const CVector3 eye(0, 0, -50), target(0, 0, 50);
    KestaCamera::LookAt(m_camera, eye, target, nullptr);
    KestaCamera::TransformUpdate(m_camera);
    Kesta3D::SetCamera(m_camera);
}

void Draw3DTest::TearDown()
{
    // Kept objects go first, while the drawer modules and the camera are still up.
    for (CBaseObject* object : m_kept)
        object->Release();
    m_kept.clear();
    KestaCamera::Release(m_camera);
    KestaCamera::Finalize();
    KestaSprite3D::Finalize();
    KestaPoint3D::Finalize();
    KestaLine3D::Finalize();
    KestaPrimitive3D::Finalize();
    Draw2DTest::TearDown();
}

CPrimitive3DMgr& Draw3DTest::Primitives3D() { return *KestaPrimitive3D::GetManager(); }
CLine3DMgr& Draw3DTest::Lines3D() { return *KestaLine3D::GetManager(); }
CPoint3DMgr& Draw3DTest::Points3D() { return *KestaPoint3D::GetManager(); }
CSprite3DMgr& Draw3DTest::Sprites3D() { return *KestaSprite3D::GetManager(); }

std::vector<KestaVertex3D> Draw3DTest::Uploaded(CPrimitive3DBase* object, uint32_t count)
{
    std::vector<KestaVertex3D> out;
    GfxVertexBuffer* buffer = object->GetVertexBuffer();
    void* data = nullptr;
    if (!buffer || Failed(buffer->Lock(0, 0, &data, LOCK_READONLY)))
        return out;
    const uint32_t size = object->GetVertexSize();
    // The 64-bit product keeps the size check from wrapping, and the copy stops at the last whole
    // vertex: with 24-byte vertices, a 100-byte buffer gives at most 4. A vertex size below
    // sizeof(KestaVertex3D) leaves the rest of v zero.
    for (uint32_t i = 0; i < count && uint64_t{i + 1} * size <= object->GetBufferSize(); ++i) {
        KestaVertex3D v{};
        std::memcpy(&v, static_cast<const uint8_t*>(data) + size_t{i} * size, size);
        out.push_back(v);
    }
    buffer->Unlock();
    return out;
}

}  // namespace enginetest
