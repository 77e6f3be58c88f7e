// What the game holds from start-up on, loaded from the sample data set
// (build/data.bin) on the headless software device: the images of the
// shared sprite slots, the title loader's slots and the talk scenes as
// engine textures, then the eight fonts as font sprites. For each: how long
// the loads take, how large their textures are, and how much the process
// grows (resident set, from /proc/self/status).
#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/CFontSprite2D.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaTexture.h"
#include "tools/mvsample/Inventory.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Resident set size in KiB.
long ResidentKiB()
{
    // Linux writes this file afresh at each open, so every call reads the current figure.
    std::ifstream status("/proc/self/status");
    std::string line;
    // The six characters cut off are the label itself. std::stol then skips the padding and stops
    // at the unit, so "VmRSS:   5120 kB" gives 5120.
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool IsFont(const mvsample::InventoryEntry& e) { return e.type == "zot"; }

bool LoadedAtStartUp(const mvsample::InventoryEntry& e)
{
    // Each compare is a prefix test whose count must equal the length of its literal (11, 12 and
    // 4). Change a text and its count together, or the test can no longer match. A use shorter
    // than the prefix compares unequal.
    return e.type == "png" && (e.use.compare(0, 11, "sprite slot") == 0 || e.use.compare(0, 12, "title loader") == 0 ||
                               e.use.compare(0, 4, "talk") == 0);
}

// Keeps the inventory's order. A parse failure gives an empty list, just as no match does, and the
// error text is not passed on.
std::vector<std::string> Members(bool (*wanted)(const mvsample::InventoryEntry&))
{
    std::ifstream in(MV_SAMPLE_SOURCES "/inventory.tsv");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<mvsample::InventoryEntry> entries;
    std::string error;
    std::vector<std::string> paths;
    if (mvsample::ParseInventory(text.str(), &entries, &error))
        for (const auto& e : entries)
            if (wanted(e))
                paths.push_back(e.path);
    return paths;
}

// The engine's device, textures, sprites and font sprites, with data.bin
// mounted; false when any is missing.
bool StartEngine(benchmark::State& state)
{
    // The chain stops at the first failure, so the modules after the device are only started once
    // it runs.
    if (!Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true) || !KestaTexture::Initialize() ||
        !KestaSprite::Initialize() || !KestaFontSprite::Initialize()) {
        state.SkipWithError("no device");
        return false;
    }
    KestaFile::Initialize();
    if (!KestaFile::SetPackFile(1, "data", MV_DATA_BIN)) {
        state.SkipWithError(MV_DATA_BIN " cannot be mounted");
        return false;
    }
    return true;
}

// Takes the gfx modules down in the reverse of their start, with the device last because the
// others were started on top of it.
void StopEngine()
{
    KestaFontSprite::Finalize();
    KestaSprite::Finalize();
    KestaTexture::Finalize();
    KestaFile::Finalize();
    Kesta3D::Finalize();
}

// The two sizes arrive in different units: textureBytes in bytes, grownKiB in KiB, so 3072 KiB is
// reported as 3 MiB. The count is of files asked for, including any that failed to load.
void Report(benchmark::State& state, size_t count, double textureBytes, double grownKiB)
{
    state.counters["files"] = static_cast<double>(count);
    state.counters["texture_MiB"] = textureBytes / (1024.0 * 1024.0);
    state.counters["rss_growth_MiB"] = grownKiB / 1024.0;
}

void BM_StartUpImages(benchmark::State& state)
{
    const std::vector<std::string> paths = Members(&LoadedAtStartUp);
    if (paths.empty() || !StartEngine(state))
        return;
    double textureBytes = 0, grownKiB = 0;
    for (auto _ : state) {
        const long before = ResidentKiB();
        std::vector<CTexture*> textures;
        // Reset on each pass, so the total reported is that of one pass and not a sum.
        textureBytes = 0;
        for (const std::string& path : paths) {
            CTexture* t = KestaTexture::CreateFromFile(path.c_str(), FORMAT_TEXTURE, 0);
            // A size worked out at four bytes a pixel, not measured: 1024 x 1024 gives 4 MiB.
            // Starting with 4.0 keeps the whole product in double, out of integer overflow. A
            // failed load adds nothing.
            if (t)
                textureBytes += 4.0 * t->GetWidth() * t->GetHeight();
            textures.push_back(t);
        }
        // Read while all the textures are still held; after the releases below, the growth could
        // look smaller.
        grownKiB = static_cast<double>(ResidentKiB() - before);
        state.PauseTiming();
        for (CTexture* t : textures)
            KestaTexture::Release(t);
        state.ResumeTiming();
    }
    Report(state, paths.size(), textureBytes, grownKiB);
    StopEngine();
}
// One pass only: a second could reuse memory the first had freed and show less growth.
BENCHMARK(BM_StartUpImages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Fonts(benchmark::State& state)
{
    const std::vector<std::string> paths = Members(&IsFont);
    if (paths.empty() || !StartEngine(state))
        return;
    double textureBytes = 0, grownKiB = 0;
    for (auto _ : state) {
        const long before = ResidentKiB();
        std::vector<CFontSprite2D*> fonts;
        textureBytes = 0;
        for (const std::string& path : paths) {
            CFontSprite2D* f = KestaFontSprite::Create(path.c_str(), ".tga", 1, 3048, false, FORMAT_TEXTURE);
            // The test of f stands in the loop condition, so a font that failed to load has no
            // sheets to visit. A font's size is the sum over its sheets.
            for (int32_t i = 0; f && i < f->GetSheetCount(); ++i)
                if (const CTexture* t = f->GetSheet(i))
                    textureBytes += 4.0 * t->GetWidth() * t->GetHeight();
            fonts.push_back(f);
        }
        grownKiB = static_cast<double>(ResidentKiB() - before);
        state.PauseTiming();
        for (CFontSprite2D* f : fonts)
            KestaFontSprite::Release(f);
        state.ResumeTiming();
    }
    Report(state, paths.size(), textureBytes, grownKiB);
    StopEngine();
}
// Runs after the images in the same process, so memory they freed may be reused here and lower the
// growth; a benchmark filter can run it alone.
BENCHMARK(BM_Fonts)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
