/*
 * Starts the effect and curve modules on top of the 3D drawing fixture and ends them in reverse
 * order. Recorders are released first, while the effect module that lists them is still running,
 * and their pointers are then dropped.
 */
#include "tests/engine/gfx3d/ModelTestSupport.h"

#include "engine/core/CBaseList.h"
#include "engine/gfx3d/KestaAnimation.h"
#include "engine/gfx3d/KestaShaderFx.h"

#include <gtest/gtest.h>

namespace modeltest {

void ModelTest::SetUp()
{
    Draw3DTest::SetUp();
    ASSERT_TRUE(KestaShaderFx::Initialize());
    ASSERT_TRUE(KestaAnimation::Initialize());
}

void ModelTest::TearDown()
{
    for (RecordingShader* recorder : m_recorders)
        KestaShaderFx::Release(recorder);
    m_recorders.clear();
    KestaAnimation::Finalize();
    KestaShaderFx::Finalize();
    Draw3DTest::TearDown();
}

RecordingShader* ModelTest::Recorder()
{
    auto* recorder = new RecordingShader;
    KestaShaderFx::GetEffectList().InsertTail(recorder);
    m_recorders.push_back(recorder);
    return recorder;
}

}  // namespace modeltest
