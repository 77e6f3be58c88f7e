// The particle kit at its renderer's cap: 2,000 live particles of 32 x 32
// pixels (2 units at 16 pixels a unit), alpha-blended from a 64 x 64 sheet,
// simulated and drawn through the software device at 1280 x 720. One
// benchmark times the simulation alone, one a whole frame (clear, update,
// draw); the argument picks the span kernels' vector width.
#include "platform/GfxDevice.h"
#include "platform/GfxSpan.h"
#include "platform/PlatParticle.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using namespace plat;
using namespace plat::fx;

constexpr uint32_t kWidth = 1280, kHeight = 720;

// A 64 x 64 soft white dot as an uncompressed 32-bit TGA, top-left origin.
std::string DotTga()
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 64;
    tga[14] = 64;
    tga[16] = 32;
    tga[17] = 0x28;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int dx = x - 32, dy = y - 32;
            const int a = std::max(0, 255 - (dx * dx + dy * dy) / 4);
            tga += std::string{'\xFF', '\xFF', '\xFF', static_cast<char>(a)};
        }
    return tga;
}

class Files final : public FileInterface {
public:
    std::map<std::u16string, std::string> files;
    std::unique_ptr<FileReader> OpenRead(const char16_t* path) override
    {
        const auto it = files.find(path);
        return it == files.end() ? nullptr : std::make_unique<MemoryReader>(it->second);
    }
    std::unique_ptr<FileWriter> OpenWrite(const char16_t*) override { return nullptr; }
};

struct Scene {
    GfxRef<GfxSystem> system;
    GfxRef<GfxDevice> device;
    Files files;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Manager> manager;
    std::unique_ptr<Effect> effect;

    bool Make()
    {
        system = GfxRef<GfxSystem>(CreateGfxSystem());
        PresentParameters pp;
        pp.backBufferWidth = kWidth;
        pp.backBufferHeight = kHeight;
        pp.backBufferFormat = FMT_A8R8G8B8;
        if (Failed(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_MIXED_VERTEXPROCESSING, &pp, device.Put())))
            return false;
        renderer = Renderer::Create(device.Get(), 2000);
        manager = Manager::Create(2000, true);
        manager->SetSpriteRenderer(renderer->CreateSpriteRenderer());
        manager->SetEffectLoader(&files);
        manager->SetTextureLoader(renderer->CreateTextureLoader(&files));
        renderer->SetProjectionMatrix(OrthographicLH(80.0f, 45.0f, 1.0f, 1000.0f));
        renderer->SetCameraMatrix(LookAtLH({40, 22.5f, 50}, {40, 22.5f, 0}, {0, -1, 0}));
        EffectDesc desc;
        desc.sheet = "dot.tga";
        EmitterDesc e;
        e.count = 2000;
        e.life = 600;
        e.speed = 0.05f;
        e.spread = 180.0f;
        e.sizeStart = e.sizeEnd = 2.0f;
        e.rect[2] = 64;
        e.rect[3] = 64;
        desc.emitters.push_back(e);
        files.files[u"dot.tga"] = DotTga();
        files.files[u"fx.efk"] = WriteEffect(desc);
        std::string error;
        effect = Effect::Create(manager.get(), u"fx.efk", 1.0f, &error);
        if (!effect)
            return false;
        manager->Play(effect.get(), 40.0f, 22.5f, 0.0f);
        manager->Update(1.0f);
        return manager->ParticleCount() == 2000;
    }

    // Particles live 600 frames: the effect starts again well before.
    void Replay(int64_t iteration)
    {
        if (iteration % 500 != 499)
            return;
        manager->StopAllEffects();
        manager->Play(effect.get(), 40.0f, 22.5f, 0.0f);
    }
};

void BM_FxSimulate(benchmark::State& state)
{
    Scene scene;
    if (!scene.Make()) {
        state.SkipWithError("no scene");
        return;
    }
    int64_t i = 0;
    for (auto _ : state) {
        scene.Replay(i++);
        scene.manager->Update(1.0f);
        benchmark::DoNotOptimize(scene.manager->ParticleCount());
    }
}
BENCHMARK(BM_FxSimulate)->Unit(benchmark::kMillisecond);

void BM_FxFrame(benchmark::State& state)
{
    if (state.range(0) == 256 && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    gfx::UseSpanKernels(state.range(0) == 128 ? &gfx::Sse2SpanKernels() : &gfx::Avx2SpanKernels());
    Scene scene;
    if (!scene.Make()) {
        state.SkipWithError("no scene");
        return;
    }
    int64_t i = 0;
    for (auto _ : state) {
        scene.Replay(i++);
        scene.device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        scene.device->BeginScene();
        scene.manager->Update(1.0f);
        scene.renderer->BeginRendering();
        scene.manager->Draw();
        scene.renderer->EndRendering();
        scene.device->EndScene();
        if (scene.renderer->SquaresThisFrame() != 2000)
            state.SkipWithError("particles lost");
    }
}
BENCHMARK(BM_FxFrame)->Arg(256)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
