// Laying out a talk window's text: four lines of 30 mixed characters (kanji,
// kana, full- and half-width Latin, digits, punctuation) submitted through
// the font sprite's DrawString, against the very same quads submitted
// directly to the sheet's sprite. Both go through the handle calls the game
// uses and start the frame with Begin; neither uploads (End is the same for
// both). The font is built at start from IPAGothic at 26 pixels, like the
// game's talk font.
#include "engine/gfx/CFont.h"
#include "engine/gfx/CFontMgr.h"
#include "engine/gfx/CFontSprite2D.h"
#include "engine/gfx/CSprite2D.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaFont.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaTexture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const kLines[4] = {
    "ミラヴェス「ここから先は危険だ。ＨＰが5以下なら引き返せ！」",
    "兵士Ａ：了解です、隊長。罠は3つ、北の橋の手前にあります！！",
    "Lv.12の弓兵が2人、右の森(14,7)に隠れているぞ……",
    "ふむ、では「旅立ちの剣」を装備して進もう。準備はいいか、皆？",
};
constexpr int32_t kLineX = 200, kLineY = 560, kLineStep = 36;
constexpr float kZ = 32767.0f;
constexpr KestaColor kColor = 0xFFFFFFFF;

struct Quad {
    KestaRect dest;
    KestaRect source;
};

// The engine's device (headless) with textures, fonts, sprites and font
// sprites, and the talk font on one sheet.
struct Setup {
    CFont* face = nullptr;
    CFontSprite2D* font = nullptr;
    std::vector<Quad> quads;

    Setup()
    {
        if (!Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true) || !KestaTexture::Initialize() ||
            !KestaFont::Initialize() || !KestaSprite::Initialize() || !KestaFontSprite::Initialize())
            Fail("the engine's device and managers cannot be started");
        face = KestaFont::GetManager()->Create("IPAGothic", 26, false, false);
        std::string characters;
        for (const char* line : kLines)
            characters += line;
        font = face ? KestaFontSprite::GetManager()->Create(characters.c_str(), 2048, face, false, true) : nullptr;
        if (!font || font->GetSheetCount() != 1)
            Fail("the talk font cannot be built from IPAGothic");
        Submit();
        quads = StoredQuads();
        if (quads.size() != 120)
            Fail("the window does not hold 120 glyphs");
    }
    ~Setup()
    {
        KestaFontSprite::Release(font);
        if (face)
            face->Release();
        KestaFontSprite::Finalize();
        KestaSprite::Finalize();
        KestaFont::Finalize();
        KestaTexture::Finalize();
        Kesta3D::Finalize();
    }

    [[noreturn]] static void Fail(const char* why)
    {
        std::fprintf(stderr, "bench_font: %s\n", why);
        std::exit(1);
    }

    void Submit() const
    {
        KestaFontSprite::Begin(font, 0);
        for (int i = 0; i < 4; ++i)
            KestaFontSprite::DrawString(font, kLines[i], kLineX, kLineY + kLineStep * i, kZ, kColor);
    }

    void SubmitQuads() const
    {
        CSprite2D* sprite = font->GetSprite(0);
        KestaSprite::Begin(sprite);
        for (const Quad& q : quads)
            KestaSprite::DrawSquare(sprite, q.dest, kZ, &q.source, kColor, 1, false);
    }

    // What the sheet's sprite stored, back as destination and source
    // rectangles (the store is in device pixels, half a pixel up and left).
    std::vector<Quad> StoredQuads() const
    {
        const CSprite2D* sprite = font->GetSprite(0);
        const auto w = static_cast<float>(font->GetSheet(0)->GetImageWidth());
        const auto h = static_cast<float>(font->GetSheet(0)->GetImageHeight());
        std::vector<Quad> out;
        for (uint32_t i = 0; i + 6 <= sprite->GetStoredVertexCount(); i += 6) {
            const Vertex2D tl = sprite->GetStoredVertex(i), br = sprite->GetStoredVertex(i + 2);
            out.push_back({{tl.x + 0.5f, tl.y + 0.5f, br.x - tl.x, br.y - tl.y},
                           {tl.uv[0][0] * w, tl.uv[0][1] * h, (br.uv[0][0] - tl.uv[0][0]) * w,
                            (br.uv[0][1] - tl.uv[0][1]) * h}});
        }
        return out;
    }
};

Setup& Talk()
{
    static Setup setup;
    return setup;
}

void BM_TalkWindowDrawString(benchmark::State& state)
{
    const Setup& s = Talk();
    for (auto _ : state) {
        s.Submit();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 120);
}
BENCHMARK(BM_TalkWindowDrawString);

void BM_TalkWindowQuads(benchmark::State& state)
{
    const Setup& s = Talk();
    for (auto _ : state) {
        s.SubmitQuads();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 120);
    // The two submit the same quads.
    const std::vector<Quad> direct = s.StoredQuads();
    s.Submit();
    const std::vector<Quad> laidOut = s.StoredQuads();
    for (size_t i = 0; i < direct.size(); ++i)
        if (direct[i].dest.x != laidOut[i].dest.x || direct[i].dest.y != laidOut[i].dest.y ||
            direct[i].source.x != laidOut[i].source.x || direct[i].source.w != laidOut[i].source.w)
            state.SkipWithError("the direct quads differ from the laid-out ones");
}
BENCHMARK(BM_TalkWindowQuads);

}  // namespace

BENCHMARK_MAIN();
