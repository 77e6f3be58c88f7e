// The images the game holds from start-up on (the shared sprite slots, the
// title loader's slots and the talk scenes' pictures), loaded from the
// sample data set (build/data.bin) as engine textures on the headless
// software device: how long the loads take, how large their power-of-two
// textures are, and how much the process grows (resident set, from
// /proc/self/status).
#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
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
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool LoadedAtStartUp(const mvsample::InventoryEntry& e)
{
    return e.type == "png" && (e.use.compare(0, 11, "sprite slot") == 0 || e.use.compare(0, 12, "title loader") == 0 ||
                               e.use.compare(0, 4, "talk") == 0);
}

std::vector<std::string> StartUpImages()
{
    std::ifstream in(MV_SAMPLE_SOURCES "/inventory.tsv");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<mvsample::InventoryEntry> entries;
    std::string error;
    std::vector<std::string> paths;
    if (mvsample::ParseInventory(text.str(), &entries, &error))
        for (const auto& e : entries)
            if (LoadedAtStartUp(e))
                paths.push_back(e.path);
    return paths;
}

void BM_StartUpImages(benchmark::State& state)
{
    const std::vector<std::string> paths = StartUpImages();
    if (paths.empty() || !Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true) || !KestaTexture::Initialize()) {
        state.SkipWithError("no inventory or no device");
        return;
    }
    KestaFile::Initialize();
    if (!KestaFile::SetPackFile(1, "data", MV_DATA_BIN)) {
        state.SkipWithError(MV_DATA_BIN " cannot be mounted");
        return;
    }
    double textureBytes = 0, grownKiB = 0;
    for (auto _ : state) {
        const long before = ResidentKiB();
        std::vector<CTexture*> textures;
        textureBytes = 0;
        for (const std::string& path : paths) {
            CTexture* t = KestaTexture::CreateFromFile(path.c_str(), FORMAT_TEXTURE, 0);
            if (t)
                textureBytes += 4.0 * t->GetWidth() * t->GetHeight();
            textures.push_back(t);
        }
        grownKiB = static_cast<double>(ResidentKiB() - before);
        state.PauseTiming();
        for (CTexture* t : textures)
            KestaTexture::Release(t);
        state.ResumeTiming();
    }
    state.counters["images"] = static_cast<double>(paths.size());
    state.counters["texture_MiB"] = textureBytes / (1024.0 * 1024.0);
    state.counters["rss_growth_MiB"] = grownKiB / 1024.0;
    state.counters["rss_MiB"] = static_cast<double>(ResidentKiB()) / 1024.0;
    KestaTexture::Finalize();
    KestaFile::Finalize();
    Kesta3D::Finalize();
}
BENCHMARK(BM_StartUpImages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
