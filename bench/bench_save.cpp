// The slot scan of every return to the title: the date file, 60 slot files
// and 60 suspend files, four lines of each, with the files in the page
// cache. It runs inside one frame, so it must stay well under 5 ms.
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/save/SaveStream.h"
#include "game/save/SaveTrans.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// A slot file of a game in chapter 12: the four header lines, then lines of
// numbers as long as a saved party and its items (about 6 KiB).
std::string SlotText(int slot)
{
    std::string text = "3\n" + std::to_string(1 + slot % 2) + "\n12 4\n" + std::to_string(36000 + slot) + "\n";
    for (int line = 0; line < 400; ++line)
        text += std::to_string(line * 37 % 1000) + " " + std::to_string(line % 14) + " -1\n";
    return text;
}

class FullSaveFolder {
public:
    FullSaveFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mv_bench_save_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        root_ = pattern;
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        CreateSaveFolder();
        BuildSaveScrambleTables();
        std::string error, dates;
        for (int s = 0; s < 2 * kSaveSlotCount; ++s)
            dates += "2015 3 " + std::to_string(1 + s % 28) + "\n";
        ready_ = EncodeSaveText(SaveFilePath("SaveDate.dat"), dates, &error);
        for (int s = 0; s < kSaveSlotCount && ready_; ++s)
            ready_ = EncodeSaveText(SaveFilePath(SaveSlotFileName(s)), SlotText(s), &error) &&
                     EncodeSaveText(SaveFilePath(SaveSuspendFileName(s)), SlotText(s), &error);
    }
    ~FullSaveFolder()
    {
        if (!root_.empty())
            std::filesystem::remove_all(root_);
    }
    bool ready() const { return ready_; }

private:
    std::string root_;
    bool ready_ = false;
};

// Every summary and date as the files say.
bool ScanMatchesTheFiles()
{
    const CSaveData& d = g_SaveData;
    for (int s = 0; s < kSaveSlotCount; ++s)
        if (d.slotDifficulty[s] != 1 + s % 2 || d.suspendPlaySeconds[s] != 36000 + s || d.slotStep[s] != 4 ||
            d.suspendDate[SAVEDATE_DAY][s] != 1 + (s + kSaveSlotCount) % 28)
            return false;
    return true;
}

void BM_ScanSlots(benchmark::State& state)
{
    static FullSaveFolder folder;
    if (!folder.ready()) {
        state.SkipWithError("the save folder could not be written");
        return;
    }
    g_SaveData.ScanSlots();
    if (!ScanMatchesTheFiles()) {
        state.SkipWithError("the scan did not read the files");
        return;
    }
    for (auto _ : state) {
        g_SaveData.ScanSlots();
        benchmark::DoNotOptimize(g_SaveData.slotDifficulty);
    }
}
BENCHMARK(BM_ScanSlots)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
