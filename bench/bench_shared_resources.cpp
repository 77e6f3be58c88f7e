// The shared resources on the headless software device, from the generated
// data.bin:
//   BM_DecodeDistinctImages: the distinct image files behind the shared
//     sprite slots, each loaded once as an engine texture;
//   BM_DecodeSharedPng: the PNG files of the start-up's images (sprite
//     slots, title, talk layer) decoded one after another into one kept
//     buffer, read from data.bin beforehand: /direct:0 through libpng alone,
//     as every PNG file was decoded before, /direct:1 as loads decode them;
//   BM_SharedLoads: the loader's image, font and sound steps (every shared
//     slot, the seven font sprites, the sixty sounds), its console lines
//     included (sent to /dev/null); with 0 workers on the main thread alone,
//     else with the start-up's images read ahead by that many worker
//     threads as LoadSharedResources reads them (wall time, with the
//     process's processor time beside it);
//   BM_BattleMapFrameDirect / BM_BattleMapFrameQueues: one battle-map frame
//     of a typical mix of requests (a 20 x 15 tile map, 30 units with their
//     gauges, three windows, 300 characters, the wipe), drawn through the
//     used sprites directly and through the battle-map queues;
//   BM_EmptyBattleMapFrame: the queues' begin, close and render with no
//     request at all.
// The draw counters come from a recorded pass outside the timing: each
// rendered sprite with uploaded vertices is one draw call of the device.
#include "engine/core/Kesta.h"
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx/KestaDrawRecorder.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaImagePrefetch.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/sound/KestaSound.h"
#include "game/shell/GameShell.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/WipeManager.h"
#include "platform/GfxImageCodec.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Standard output sent to /dev/null while it lives (the loader's lines).
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_saved = -1;
};

// The engine modules the shared resources use, data.bin mounted, the
// tables sized as GameInit sizes them; torn down at the end.
class Engine {
public:
    Engine()
    {
        setenv("MIRAVETH_HEADLESS", "1", 1);
        Kesta::SetScreenInfo(kWidth, kHeight, true);
        if (!Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true) || !KestaSurface::Initialize() ||
            !KestaTexture::Initialize() || !KestaSprite::Initialize() || !KestaFontSprite::Initialize())
            return;
        KestaFile::Initialize();
        if (!KestaFile::SetPackFile(1, "data", MV_DATA_BIN))
            return;
        KestaSound::SetMaxCount(200);
        if (!KestaSound::Initialize())
            return;
        if (!KestaCamera::Initialize())
            return;
        // The game's own states, depth surface and camera.
        SetRenderDefaults();
        g_SpriteTable.assign(kSpriteTableSize, SpritePair());
        g_FontTable.assign(kFontTableSize, nullptr);
        ready = g_DepthSurface != nullptr;
    }
    ~Engine()
    {
        ResetSharedResources();
        ResetWipeManager();
        Kesta3D::SetDepthStencilSurface(nullptr);
        KestaSurface::Release(g_DepthSurface);
        g_DepthSurface = nullptr;
        KestaCamera::Release(g_Camera);
        g_Camera = -1;
        KestaCamera::Finalize();
        KestaSound::Reset();
        KestaFontSprite::Finalize();
        KestaSprite::Finalize();
        KestaTexture::Finalize();
        KestaSurface::Finalize();
        KestaFile::Finalize();
        Kesta3D::Finalize();
        Kesta3D::Reset();
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool ready = false;
};

void SharedLoads()
{
    QuietStdout quiet;
    LoadSharedSprites();
    LoadSharedFonts();
    LoadSharedSounds();
}

void BM_DecodeDistinctImages(benchmark::State& state)
{
    Engine engine;
    if (!engine.ready) {
        state.SkipWithError("no engine or no " MV_DATA_BIN);
        return;
    }
    std::set<std::string> files;
    for (const SharedFile& s : kSharedSpriteSlots)
        files.insert(s.file);
    for (auto _ : state) {
        std::vector<CTexture*> textures;
        for (const std::string& file : files)
            textures.push_back(KestaTexture::CreateFromFile(file.c_str(), FORMAT_TEXTURE, 0));
        state.PauseTiming();
        for (CTexture* t : textures)
            KestaTexture::Release(t);
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_DecodeDistinctImages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DecodeSharedPng(benchmark::State& state)
{
    Engine engine;
    if (!engine.ready) {
        state.SkipWithError("no engine or no " MV_DATA_BIN);
        return;
    }
    std::vector<std::string> sheetFiles;
    std::set<std::string> names;
    for (const KestaImagePrefetch::Request& r : StartupImages(sheetFiles))
        names.insert(r.file);
    std::vector<std::vector<uint8_t>> files;
    for (const std::string& name : names) {
        void* data = nullptr;
        uint32_t size = 0;
        if (!KestaFile::LoadQuietly(name.c_str(), &data, &size))
            continue;
        const Kesta::MemPtr<uint8_t> owner(static_cast<uint8_t*>(data));
        if (plat::img::IsPng(owner.get(), size))
            files.emplace_back(owner.get(), owner.get() + size);
    }
    const bool direct = state.range(0) != 0;
    plat::DecodedImage image;
    size_t pixels = 0;
    for (auto _ : state) {
        pixels = 0;
        for (const std::vector<uint8_t>& f : files) {
            const plat::Result r = direct ? plat::img::DecodePng(f.data(), f.size(), &image)
                                          : plat::img::DecodePngWithLibpng(f.data(), f.size(), &image);
            if (plat::Failed(r)) {
                state.SkipWithError("a start-up picture did not decode");
                return;
            }
            pixels += image.argb.size();
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["MiB"] = static_cast<double>(pixels) * 4 / (1 << 20);
}
BENCHMARK(BM_DecodeSharedPng)->ArgName("direct")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SharedLoads(benchmark::State& state)
{
    Engine engine;
    if (!engine.ready) {
        state.SkipWithError("no engine or no " MV_DATA_BIN);
        return;
    }
    const unsigned workers = static_cast<unsigned>(state.range(0));
    size_t textures = 0, fonts = 0;
    for (auto _ : state) {
        {
            std::vector<std::string> sheetFiles;
            std::optional<KestaImagePrefetch::Session> prefetch;
            if (workers)
                prefetch.emplace(StartupImages(sheetFiles), workers);
            SharedLoads();
        }
        state.PauseTiming();
        std::set<const CTexture*> distinct;
        for (const SpritePair& pair : g_SpriteTable)
            if (pair.texture)
                distinct.insert(pair.texture);
        textures = distinct.size();
        fonts = 0;
        for (CFontSprite2D* font : g_FontTable)
            fonts += font != nullptr;
        ResetSharedResources();
        g_SpriteTable.assign(kSpriteTableSize, SpritePair());
        g_FontTable.assign(kFontTableSize, nullptr);
        state.ResumeTiming();
    }
    state.counters["textures"] = static_cast<double>(textures);
    state.counters["fonts"] = static_cast<double>(fonts);
}
BENCHMARK(BM_SharedLoads)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// ---- One battle-map frame -------------------------------------------------------------

constexpr float kDepth = 100.0f;
constexpr KestaColor kWhite = 0xFFFFFFFF;
constexpr int kMapSlot = 39, kUnitSlot = 60, kGaugeSlot = 48, kWindowSlot = 40, kStatusSlot = 43;
constexpr int kTextFont = 2;
constexpr int kTilesX = 20, kTilesY = 15, kUnits = 30, kWindows = 3, kTextLines = 10;
// 30 characters a line, 10 lines: 300 characters.
const char kLine[] = "Move 5  Attack 12  Defence 8  ";

// The requests of the frame, in the order a scene makes them.
void FrameRequests()
{
    const float tileW = static_cast<float>(kWidth) / kTilesX, tileH = static_cast<float>(kHeight) / kTilesY;
    for (int y = 0; y < kTilesY; ++y)
        for (int x = 0; x < kTilesX; ++x)
            DrawSpriteSlot(kMapSlot, {0, 0, 64, 48}, {x * tileW, y * tileH, tileW, tileH}, kWhite, kDepth);
    for (int u = 0; u < kUnits; ++u) {
        const float x = static_cast<float>((u * 7) % kTilesX) * tileW, y = static_cast<float>((u * 3) % kTilesY) * tileH;
        DrawSpriteSlot(kUnitSlot, {0, 0, 64, 64}, {x, y - 16, 64, 64}, kWhite, kDepth - 1);
        DrawSpriteSlot(kGaugeSlot, {0, 0, 48, 6}, {x + 8, y + 40, 48, 6}, kWhite, kDepth - 2);
    }
    for (int w = 0; w < kWindows; ++w) {
        DrawSpriteSlot(kWindowSlot, {0, 0, 300, 200}, {40.0f + 400 * w, 480, 360, 200}, kWhite, kDepth - 3);
        DrawSpriteSlot(kStatusSlot, {0, 0, 200, 60}, {60.0f + 400 * w, 500, 200, 60}, kWhite, kDepth - 4);
    }
    for (int l = 0; l < kTextLines; ++l)
        DrawFontString(kTextFont, kLine, 60 + 400 * (l % kWindows), 570 + 20 * (l / kWindows), kDepth - 5, kWhite);
}

// The same requests on the sprites they use, each begun, ended and
// rendered in layer order without the queues' other members.
void DirectFrame()
{
    CSprite2D* map = SpriteOfSlot(kMapSlot);
    CSprite2D* units = SpriteOfSlot(kUnitSlot);
    CSprite2D* gauges = SpriteOfSlot(kGaugeSlot);
    CSprite2D* windows = SpriteOfSlot(kWindowSlot);
    CSprite2D* status = SpriteOfSlot(kStatusSlot);
    CSprite2D* wipe = SpriteOfSlot(kWipeSlot);
    CFontSprite2D* text = FontOfEntry(kTextFont);
    CSprite2D* const sprites[] = {map, units, gauges, windows, status, wipe};
    for (CSprite2D* s : sprites)
        KestaSprite::Begin(s);
    KestaFontSprite::Begin(text, 0);
    FrameRequests();
    cWipeManagerObj.Draw();
    for (CSprite2D* s : sprites)
        KestaSprite::End(s);
    KestaFontSprite::End(text);
    if (!Kesta3D::BeginScene())
        return;
    Kesta3D::SetBlendingType(BLEND_ALPHA);
    for (CSprite2D* s : {map, units, gauges, windows, status})
        KestaSprite::Rendering(s);
    KestaFontSprite::Rendering(text);
    KestaSprite::Rendering(wipe);
    Kesta3D::EndScene();
}

void QueuedFrame(bool withRequests)
{
    BeginSpriteQueues();
    if (withRequests) {
        FrameRequests();
        cWipeManagerObj.Draw();
    }
    CloseSpriteQueues();
    if (Kesta3D::BeginScene())
        RenderSpriteQueues();
}

// Counts the sprite renders that reach the device.
class DrawCounter : public IKestaDrawRecorder {
public:
    void Record(const KestaDrawRequest& r) override
    {
        if (r.kind == KestaDrawKind::Render && r.vertices > 0)
            ++draws;
    }
    int draws = 0;
};

template <class Frame>
int DrawsOf(Frame frame)
{
    DrawCounter counter;
    KestaDrawRecord::SetRecorder(&counter);
    frame();
    KestaDrawRecord::SetRecorder(nullptr);
    return counter.draws;
}

// The shared slots and fonts loaded, the wipe fading out (pattern None
// holds its invisible quad, so the frame always has it).
bool PrepareFrame(benchmark::State& state, Engine& engine)
{
    if (!engine.ready) {
        state.SkipWithError("no engine or no " MV_DATA_BIN);
        return false;
    }
    SharedLoads();
    cWipeManagerObj.WipeSet(cWipeManager::None);
    return true;
}

template <class Frame>
void RunFrames(benchmark::State& state, Frame frame)
{
    state.counters["draw_calls"] = DrawsOf(frame);
    for (auto _ : state)
        frame();
}

void BM_BattleMapFrameDirect(benchmark::State& state)
{
    Engine engine;
    if (PrepareFrame(state, engine))
        RunFrames(state, &DirectFrame);
}
BENCHMARK(BM_BattleMapFrameDirect)->Unit(benchmark::kMicrosecond);

void BM_BattleMapFrameQueues(benchmark::State& state)
{
    Engine engine;
    if (PrepareFrame(state, engine))
        RunFrames(state, [] { QueuedFrame(true); });
}
BENCHMARK(BM_BattleMapFrameQueues)->Unit(benchmark::kMicrosecond);

void BM_EmptyBattleMapFrame(benchmark::State& state)
{
    Engine engine;
    if (PrepareFrame(state, engine))
        RunFrames(state, [] { QueuedFrame(false); });
}
BENCHMARK(BM_EmptyBattleMapFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
