// A model's per-frame animation: Animate then UpdateMatrix over a 64-frame
// tree whose every frame has a full track (position, scale and rotation
// curves of 1,000 keys each) in two sets blended at weight 0.5. The
// argument is how far time moves per call, in tenths of the key spacing:
// 3 (a frame a third of a key apart, as a model plays) and 33 (three keys
// and more a call, every curve searched afresh).
#include "engine/gfx3d/CAnimation.h"
#include "engine/gfx3d/CFrame.h"
#include "engine/gfx3d/KestaAnimation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kFrames = 64;
constexpr uint32_t kKeys = 1000;
constexpr float kKeyStep = 10.0f;

int32_t WavyCurve(float amplitude, float phase)
{
    const int32_t slot = KestaAnimation::Create(kKeys);
    for (uint32_t k = 0; k < kKeys; ++k)
        KestaAnimation::SetKey(slot, k, k * kKeyStep, amplitude * std::sin(0.01f * k + phase), false, false, 0, 0);
    return slot;
}

CAnimation* FullTrack(const char* name, float phase)
{
    CAnimation* track = new CAnimation;
    track->SetName(name);
    track->SetPositionCurves(WavyCurve(2, phase), WavyCurve(2, phase + 1), WavyCurve(2, phase + 2));
    track->SetScaleCurves(WavyCurve(0.1f, phase), WavyCurve(0.1f, phase), WavyCurve(0.1f, phase));
    std::vector<plat::Quaternion> keys;
    for (uint32_t k = 0; k < kKeys; ++k) {
        const float half = 0.002f * k + phase;
        keys.push_back({0.0f, std::sin(half), 0.0f, std::cos(half)});
    }
    track->SetRotationKeys(keys.data(), kKeys);
    const int32_t index = KestaAnimation::Create(kKeys);
    for (uint32_t k = 0; k < kKeys; ++k)
        KestaAnimation::SetKey(index, k, k * kKeyStep, float(k), false, false, 0, 0);
    track->SetRotationKeyCurve(index);
    return track;
}

// A binary tree of kFrames frames (frame i hangs under frame (i - 1) / 2),
// each bound to its track in both sets and blending them half and half.
CFrame* BuildTree()
{
    std::vector<CFrame*> frames;
    CAnimationSet* sets[2] = {new CAnimationSet, new CAnimationSet};
    for (uint32_t i = 0; i < kFrames; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "frame%u", i);
        CFrame* frame = new CFrame;
        frame->SetName(name);
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1};
        frame->SetMatrix(matrix);
        for (int s = 0; s < 2; ++s)
            sets[s]->AddChild(FullTrack(name, 0.5f * s + 0.01f * i));
        frame->AllocAnimations(2);
        frame->SetAnimationBlend(0, 1, 0.5f);
        if (i > 0)
            frames[(i - 1) / 2]->AddChildFrame(frame);
        frames.push_back(frame);
    }
    for (CFrame* frame : frames)
        for (uint32_t s = 0; s < 2; ++s)
            frame->BindAnimation(s, sets[s]);
    sets[0]->Release();
    sets[1]->Release();
    return frames[0];
}

void BM_AnimateAndUpdateTree(benchmark::State& state)
{
    KestaAnimation::Initialize();
    CFrame* root = BuildTree();
    CMatrix identity;
    identity.Identity();
    const float step = kKeyStep * float(state.range(0)) / 10.0f;
    float time = 0.0f;
    for (auto _ : state) {
        root->Animate(time, time * 0.5f, KESTA_ANIMATION_SPLINE);
        root->UpdateMatrix(identity, 0);
        benchmark::DoNotOptimize(root->GetCombinedMatrix()->m[3][1]);
        time += step;
        if (time >= kKeys * kKeyStep)
            time = 0.0f;
    }
    root->Release();
    KestaAnimation::Finalize();
}
BENCHMARK(BM_AnimateAndUpdateTree)->Arg(3)->Arg(33)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
