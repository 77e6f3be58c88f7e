// The fixture of the model tests: the 3D drawing fixture with the effect
// and curve modules started, and an effect that records the parameters set
// on it instead of compiling anything.
#pragma once

#include "engine/gfx3d/CShader.h"
#include "tests/engine/gfx3d/Draw3DTestSupport.h"

#include <string>
#include <vector>

namespace modeltest {

class RecordingShader : public CShader {
public:
    struct Call {
        std::string name;
        const void* texture;
        plat::Vector4 vector;
    };
    void SetTexture(plat::EffectHandle handle, CTexture* texture) override { calls.push_back({handle, texture, {}}); }
    void SetVector(plat::EffectHandle handle, const plat::Vector4* vector) override
    {
        calls.push_back({handle, nullptr, *vector});
    }
    void CommitChanges() override { ++commits; }

    std::vector<Call> calls;
    int commits = 0;
};

class ModelTest : public enginetest::Draw3DTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A recording effect on the effect list, released with the test.
    RecordingShader* Recorder();

private:
    std::vector<RecordingShader*> m_recorders;
};

}  // namespace modeltest
