// The particle kit at its renderer's cap: 2,000 live particles of 32 x 32
// pixels (2 units at 16 pixels a unit), alpha-blended from a 64 x 64 sheet,
// simulated and drawn through the software device at 1280 x 720. One
// benchmark times the simulation alone, one a whole frame (clear, update,
// draw); the argument picks the span kernels' vector width.
//
// Then a fixed set of 2,000 such quads, at random places and angles (or all
// straight), drawn through the kit's renderer on the device and, as a peer,
// through pixman (nearest filtering, OVER, from the same sheet with its
// alpha premultiplied, each quad composited over its bounding box), onto a
// cleared 1280 x 720 target. pixman serves only this comparison.
#include "platform/GfxDevice.h"
#include "platform/GfxSpan.h"
#include "platform/PlatParticle.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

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

// A software device on a 1280 x 720 A8R8G8B8 back buffer.
bool MakeDevice(GfxRef<GfxSystem>* system, GfxRef<GfxDevice>* device)
{
    *system = GfxRef<GfxSystem>(CreateGfxSystem());
    PresentParameters pp;
    pp.backBufferWidth = kWidth;
    pp.backBufferHeight = kHeight;
    pp.backBufferFormat = FMT_A8R8G8B8;
    return !Failed((*system)->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_MIXED_VERTEXPROCESSING, &pp, device->Put()));
}

struct Scene {
    GfxRef<GfxSystem> system;
    GfxRef<GfxDevice> device;
    Files files;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Manager> manager;
    std::unique_ptr<Effect> effect;

    bool Make()
    {
        if (!MakeDevice(&system, &device))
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

// ---- A fixed set of quads: the device against pixman ----------------------------------

struct Quad {
    float x, y;   // centre, screen pixels
    float angle;  // radians
};

constexpr float kHalf = 16.0f;  // the quads are 32 x 32 pixels

std::vector<Quad> FixedQuads(bool turned)
{
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> x(kHalf, kWidth - kHalf), y(kHalf, kHeight - kHalf), turn(0.0f, 6.2831853f);
    std::vector<Quad> quads(2000);
    for (Quad& q : quads) {
        q.x = x(rng), q.y = y(rng);
        const float a = turn(rng);
        q.angle = turned ? a : 0.0f;
    }
    return quads;
}

// The quads through the particle kit's renderer on the software device:
// one batch, the renderer's states, as particles are drawn.
class DeviceQuads {
public:
    bool Make()
    {
        if (!MakeDevice(&system_, &device_))
            return false;
        renderer_ = Renderer::Create(device_.Get(), 2000);
        files_.files[u"dot.tga"] = DotTga();
        std::string error;
        sheet_ = renderer_->CreateTextureLoader(&files_)->Load(u"dot.tga", &error);
        return sheet_ != nullptr;
    }

    void Draw(const std::vector<Quad>& quads)
    {
        device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device_->BeginScene();
        renderer_->BeginRendering();
        for (const Quad& q : quads) {
            const float c = std::cos(q.angle) * kHalf, s = std::sin(q.angle) * kHalf;
            const ScreenVertex corners[4] = {
                {q.x + (-c + s), q.y + (-s - c), 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
                {q.x + (c + s), q.y + (s - c), 0.5f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
                {q.x + (c - s), q.y + (s + c), 0.5f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
                {q.x + (-c - s), q.y + (-s + c), 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
            };
            renderer_->DrawQuad(corners, sheet_.get(), BlendMode::Alpha);
        }
        renderer_->EndRendering();
        device_->EndScene();
    }

private:
    GfxRef<GfxSystem> system_;
    GfxRef<GfxDevice> device_;
    Files files_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Texture> sheet_;
};

// The same quads through pixman: the sheet's texels premultiplied, each
// quad an affine transform from the target into the sheet (two texels a
// pixel), composited with OVER over the quad's bounding box; pixels whose
// centres fall outside the sheet read as transparent.
class PixmanQuads {
public:
    PixmanQuads() : target_(kWidth * kHeight), sheet_(64 * 64)
    {
        const std::string tga = DotTga();
        for (size_t i = 0; i < sheet_.size(); ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(tga.data()) + 18 + 4 * i;
            const uint32_t a = p[3];
            const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            sheet_[i] = a << 24 | pre(p[2]) << 16 | pre(p[1]) << 8 | pre(p[0]);
        }
        targetImage_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target_.data(), kWidth * 4);
        sheetImage_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, 64, 64, sheet_.data(), 64 * 4);
        pixman_image_set_filter(sheetImage_, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(sheetImage_, PIXMAN_REPEAT_NONE);
    }
    ~PixmanQuads()
    {
        pixman_image_unref(sheetImage_);
        pixman_image_unref(targetImage_);
    }
    PixmanQuads(const PixmanQuads&) = delete;
    PixmanQuads& operator=(const PixmanQuads&) = delete;

    void Draw(const std::vector<Quad>& quads)
    {
        std::fill(target_.begin(), target_.end(), 0xFF000000u);
        for (const Quad& q : quads) {
            const double c = std::cos(q.angle), s = std::sin(q.angle), k = 64.0 / (2 * kHalf);
            // Sheet = k R(-angle) (target - centre) + (32, 32).
            pixman_f_transform f{};
            f.m[0][0] = k * c, f.m[0][1] = k * s, f.m[0][2] = 32.0 - k * (c * q.x + s * q.y);
            f.m[1][0] = -k * s, f.m[1][1] = k * c, f.m[1][2] = 32.0 - k * (-s * q.x + c * q.y);
            f.m[2][2] = 1.0;
            pixman_transform_t t;
            pixman_transform_from_pixman_f_transform(&t, &f);
            pixman_image_set_transform(sheetImage_, &t);
            const double reach = kHalf * (std::fabs(c) + std::fabs(s));
            const int x0 = std::max(0, static_cast<int>(std::floor(q.x - reach)));
            const int y0 = std::max(0, static_cast<int>(std::floor(q.y - reach)));
            const int x1 = std::min<int>(kWidth, static_cast<int>(std::ceil(q.x + reach)));
            const int y1 = std::min<int>(kHeight, static_cast<int>(std::ceil(q.y + reach)));
            pixman_image_composite32(PIXMAN_OP_OVER, sheetImage_, nullptr, targetImage_, x0, y0, 0, 0, x0, y0,
                                     x1 - x0, y1 - y0);
        }
    }

private:
    std::vector<uint32_t> target_, sheet_;
    pixman_image_t* targetImage_;
    pixman_image_t* sheetImage_;
};

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Arguments: the kernels' vector width, and 1 for turned quads, 0 for
// straight ones. Each iteration draws the frame through the device and then
// through pixman, each timed on its own; the counters give both frames and
// their ratio (processor time, so other work on the machine weighs on both
// alike).
void BM_FxQuadsAgainstPixman(benchmark::State& state)
{
    if (state.range(0) == 256 && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    gfx::UseSpanKernels(state.range(0) == 128 ? &gfx::Sse2SpanKernels() : &gfx::Avx2SpanKernels());
    const std::vector<Quad> quads = FixedQuads(state.range(1) != 0);
    DeviceQuads device;
    if (!device.Make()) {
        state.SkipWithError("no device");
        return;
    }
    PixmanQuads pixman;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        device.Draw(quads);
        const double middle = ThreadSeconds();
        pixman.Draw(quads);
        ours += middle - start, theirs += ThreadSeconds() - middle;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["device_ms"] = ours / n * 1e3;
    state.counters["pixman_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0.0;
    gfx::UseSpanKernels(nullptr);
}
BENCHMARK(BM_FxQuadsAgainstPixman)
    ->ArgNames({"bits", "turned"})
    ->Args({256, 1})
    ->Args({256, 0})
    ->Args({128, 1})
    ->Args({128, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
