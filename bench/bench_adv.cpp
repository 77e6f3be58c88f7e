// The talk module's per-frame costs: making and dropping a message's glyph
// objects through the pooled talk allocator against the standard one, and
// one frame (update and draw) of a container holding a full message.
#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/TextDrawObject.h"
#include "tests/game/adv/FakeLayers.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kGlyphs = 200;  // a long message of a talk window

DrawEffect Reveal(uint32_t frame)
{
    DrawEffect e;
    e.alpha(0, 0, -255);
    e.alpha(frame, 0, 255);
    return e;
}

template <bool Pooled>
void BM_MessageGlyphs(benchmark::State& state)
{
    std::vector<std::shared_ptr<IDrawObject>> glyphs;
    glyphs.reserve(kGlyphs);
    for (auto _ : state) {
        for (int i = 0; i < kGlyphs; ++i) {
            const CADVPoint at(static_cast<float>(i % 30) * 26, static_cast<float>(i / 30) * 29);
            if (Pooled)
                glyphs.push_back(ADV_make_shared<TextDrawObject>(at, "\x82\xA0", 2));
            else
                glyphs.push_back(std::make_shared<TextDrawObject>(at, "\x82\xA0", 2));
        }
        benchmark::DoNotOptimize(glyphs.data());
        glyphs.clear();
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK_TEMPLATE(BM_MessageGlyphs, true)->Name("MessageGlyphs/pooled");
BENCHMARK_TEMPLATE(BM_MessageGlyphs, false)->Name("MessageGlyphs/operator_new");

// A font layer that only counts, so the figure is the container's own.
class CountingFontLayer : public RecordingFontLayer {
public:
    void beginFonts() override { ++calls; }
    void endFonts() override { ++calls; }
    void renderFonts() override { ++calls; }
    void drawChar(const char*, float, float, uint32_t) override { ++calls; }
    uint64_t calls = 0;
};

void BM_ContainerFrame(benchmark::State& state)
{
    auto font = std::make_shared<CountingFontLayer>();
    DrawFunctionLayer layer(std::make_shared<RecordingDrawLayer>(), font);
    for (int i = 0; i < kGlyphs; ++i) {
        auto glyph = ADV_make_shared<TextDrawObject>(CADVPoint(static_cast<float>(i), 0), "\x82\xA0", 2);
        glyph->SetDrawEffect(Reveal(static_cast<uint32_t>(i)));
        layer.add(i % 3, glyph);
    }
    for (auto _ : state) {
        layer.update(false);
        layer.draw();
    }
    benchmark::DoNotOptimize(font->calls);
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_ContainerFrame);

}  // namespace

BENCHMARK_MAIN();
