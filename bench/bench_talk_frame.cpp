// The full-screen talk window's frame costs on the engine's software device:
// (a) one frame of the talk layer's container (a background, two composed
// characters, the window objects, a name plate, a three-line message and the
// field caption) drawn through the physical layers, against the very same
// image quads submitted as one sprite batch per texture; (b) composing one
// character picture in its 1024 x 1024 render target (clear, body, face).
// Textures are made in memory at the sizes of the game's sheets; no font is
// loaded, so the message, name and caption glyphs are laid out and visited
// but draw no quads (the glyph figures are bench_font's).
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaTexture.h"
#include "game/adv/DrawPhysicalLayer.h"
#include "game/adv/FontPhysicalLayer.h"
#include "game/adv/InputPhysicalLayer.h"
#include "game/adv/OrvaneADV.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct Quad {
    CTexture* texture;
    KestaRect dest;
    KestaRect source;
    uint32_t colour;
};

// The physical layer with the game's sheets made in memory, keeping the
// quads of the last frame it drew.
class SheetLayer : public DrawPhysicalLayer {
public:
    CTexture* loadTexture(const char* path) override
    {
        if (!path)
            return nullptr;
        if (std::strcmp(path, "talk/talksystem.png") == 0)
            return createTexture(1630, 720, 0xC0405060);
        if (std::strcmp(path, "talk/backlog.png") == 0)
            return createTexture(1280, 857, 0xE0E0E0E0);
        return createTexture(1024, 512, 0xFF306080);
    }
    void drawRotated(CTexture* texture, const CADVRect& d, const CADVRect& s, uint32_t colour, double angle,
                     bool flip) override
    {
        if (recording)
            quads.push_back({texture, {d.p.x, d.p.y, d.Sx, d.Sy}, {s.p.x, s.p.y, s.Sx, s.Sy}, colour});
        DrawPhysicalLayer::drawRotated(texture, d, s, colour, angle, flip);
    }

    bool recording = false;
    std::vector<Quad> quads;
};

[[noreturn]] void Fail(const char* why)
{
    std::fprintf(stderr, "bench_talk_frame: %s\n", why);
    std::exit(1);
}

std::shared_ptr<stNewFormatCharaGraphicData> Record(SheetLayer& draw)
{
    auto r = std::make_shared<stNewFormatCharaGraphicData>();
    r->image = draw.createTexture(400, 700, 0xFF9040A0);
    r->faceImage = draw.createTexture(517, 259, 0xFFF0D0B0);
    r->width = 400;
    r->height = 700;
    r->centerX = 200;
    r->sideFaceNum = 4;
    r->faceNum = 8;
    r->faceX = 136;
    r->faceY = 60;
    r->faceWidth = 128;
    r->faceHeight = 128;
    return r;
}

struct Talk {
    std::shared_ptr<SheetLayer> draw;
    std::unique_ptr<OrvaneADV> layer;
    std::shared_ptr<stNewFormatCharaGraphicData> record;
    std::vector<CTexture*> own;
    std::vector<Quad> frameQuads;  // what one frame draws

    Talk()
    {
        if (!Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true) || !KestaTexture::Initialize() ||
            !KestaSprite::Initialize())
            Fail("the engine's device and managers cannot be started");
        draw = std::make_shared<SheetLayer>();
        auto input = std::make_shared<InputFunctionLayer>(std::make_shared<InputPhysicalLayer>());
        layer = std::make_unique<OrvaneADV>(draw, std::make_shared<FontPhysicalLayer>(), input);
        layer->setup();  // no start-up scripts here: the state is not needed
        record = Record(*draw);
        own = {record->image, record->faceImage};
        for (const char* key : {"ann", "bo"})
            layer->registerChara(ADVRegisteredChara(key, "<tume>Name</tume>", "", {record}, {CHARA_FORMAT_NEW}));
        layer->drawLayer()->restoreWindow();
        layer->drawBG(3);
        layer->active("bo", 2, 5);
        layer->active("ann", 0, 1);
        layer->drawLayer()->showMessage(0, "line one of the message\nline two of it\nand line three", 0, 0);
        layer->setFieldName("Harbour Town");
        for (int i = 0; i < 30; ++i)
            Frame();  // the appearances and the caption settle, the pictures are composed
        draw->recording = true;
        Frame();
        draw->recording = false;
        frameQuads = draw->quads;
        // The background, two characters, five window pieces and the plate.
        if (frameQuads.size() != 9)
            Fail("the frame does not draw nine image quads");
    }
    ~Talk()
    {
        layer.reset();
        for (CTexture* t : own)
            draw->releaseTexture(t);
        draw.reset();
        KestaSprite::Finalize();
        KestaTexture::Finalize();
        Kesta3D::Finalize();
    }

    void Frame()
    {
        draw->quads.clear();
        Kesta3D::BeginScene();
        layer->update();
        layer->draw();
        Kesta3D::EndScene();
    }
};

Talk& Scene()
{
    static Talk talk;
    return talk;
}

void BM_TalkFrameThroughLayers(benchmark::State& state)
{
    Talk& t = Scene();
    for (auto _ : state)
        t.Frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TalkFrameThroughLayers);

// The same quads, one sprite batch per texture in first-use order.
void BM_TalkFrameBatched(benchmark::State& state)
{
    Talk& t = Scene();
    std::vector<std::pair<CTexture*, std::vector<Quad>>> batches;
    for (const Quad& q : t.frameQuads) {
        auto it = std::find_if(batches.begin(), batches.end(), [&](const auto& b) { return b.first == q.texture; });
        if (it == batches.end())
            batches.push_back({q.texture, {q}});
        else
            it->second.push_back(q);
    }
    CSprite2D* sprite = KestaSprite::Create(30, 1, false);
    for (auto _ : state) {
        Kesta3D::BeginScene();
        for (const auto& [texture, quads] : batches) {
            KestaSprite::SetTexture(sprite, 0, texture);
            KestaSprite::Begin(sprite);
            for (const Quad& q : quads)
                KestaSprite::DrawSquareRotate(sprite, q.dest, 0.0f, &q.source, q.colour, 0, 1, 0.0f, 0.0f, false);
            KestaSprite::End(sprite);
            KestaSprite::Rendering(sprite);
        }
        Kesta3D::EndScene();
    }
    KestaSprite::Release(sprite);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TalkFrameBatched);

void BM_ComposeCharaPicture(benchmark::State& state)
{
    Talk& t = Scene();
    CTexture* target = t.layer->positions()[0].picture;
    for (auto _ : state) {
        Kesta3D::BeginScene();
        ComposeCharaPicture(*t.draw, *t.record, 1, 1, target);
        Kesta3D::EndScene();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeCharaPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
