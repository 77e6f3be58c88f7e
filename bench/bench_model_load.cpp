// Loading a model: CModelMgr::CreateFromMemory on a skinned grid of 30,000
// triangles, 36 bones and one animation set of 100 keys per channel, in
// text and in binary, on a headless device (reading, mesh load, palette
// conversion, buffers, animation curves, first pose).
#include "engine/core/Kesta.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx3d/CModel.h"
#include "engine/gfx3d/CModelMgr.h"
#include "engine/gfx3d/KestaAnimation.h"
#include "engine/gfx3d/KestaModelEx.h"
#include "tools/mvmodel/ModelSet.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kColumns = 150, kRows = 100, kBones = 36, kKeys = 100;

bool StartEngine()
{
    static const bool started = [] {
        setenv("MIRAVETH_HEADLESS", "1", 1);
        Kesta::SetScreenInfo(64, 48, true);
        return Kesta3D::Initialize() && Kesta3D::Start(nullptr, true) && KestaAnimation::Initialize() &&
               KestaModelEx::Initialize();
    }();
    return started;
}

void Load(benchmark::State& state, bool binary)
{
    if (!StartEngine()) {
        state.SkipWithError("no headless device");
        return;
    }
    const std::vector<uint8_t> bytes = mvmodel::SkinnedGrid(binary, kColumns, kRows, kBones, kKeys);
    for (auto _ : state) {
        CModel* model =
            KestaModelEx::GetManager()->CreateFromMemory(bytes.data(), bytes.size(), 2, 0, FORMAT_TEXTURE, 0);
        if (!model || model->GetMeshCount() != 1) {
            state.SkipWithError("the model did not load");
            break;
        }
        model->Release();
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_ModelLoadText(benchmark::State& state) { Load(state, false); }
void BM_ModelLoadBinary(benchmark::State& state) { Load(state, true); }
BENCHMARK(BM_ModelLoadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelLoadBinary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
