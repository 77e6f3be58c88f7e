// The fixture of the 3D drawing tests: the 2D drawing fixture (engine
// device headless on a 640 x 480 screen, textures, the 2D drawers) with the
// four 3D drawer modules started and a camera of the game's projection
// looking down +z from (0, 0, -50).
#pragma once

#include "engine/gfx3d/CLine3D.h"
#include "engine/gfx3d/CPoint3D.h"
#include "engine/gfx3d/CPrimitive3D.h"
#include "engine/gfx3d/CSprite3D.h"

#include "tests/engine/gfx/Draw2DTestSupport.h"

#include <cstdint>
#include <vector>

namespace enginetest {

class Draw3DTest : public Draw2DTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CPrimitive3DMgr& Primitives3D();
    CLine3DMgr& Lines3D();
    CPoint3DMgr& Points3D();
    CSprite3DMgr& Sprites3D();

    // Releases `object` at the end of the test.
    template <class T>
    T* Keep(T* object)
    {
        if (object)
            m_kept.push_back(object);
        return object;
    }

    // The vertex buffer's first `count` vertices as uploaded.
    std::vector<KestaVertex3D> Uploaded(CPrimitive3DBase* object, uint32_t count);

private:
    std::vector<CBaseObject*> m_kept;
    int32_t m_camera = -1;
};

// A vertex at (x, y, z) with a colour and no texture coordinates.
KestaVertex3D P(float x, float y, float z, uint32_t color = 0xFFFFFFFF);

}  // namespace enginetest
