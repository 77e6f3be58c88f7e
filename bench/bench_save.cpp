// The slot scan of every return to the title: the date file, 60 slot files
// and 60 suspend files, four lines of each, with the files in the page
// cache. It runs inside one frame, so it must stay well under 5 ms.
#include "game/battle/CBattleMap.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/StageFile.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/save/SaveStream.h"
#include "game/save/SaveTrans.h"
#include "game/save/SlotFormat.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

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

// ---- Slot files ----

CObjectChip Placement(int typeId, int x, int y)
{
    CObjectChip chip;
    chip.typeId = typeId;
    chip.x = x;
    chip.y = y;
    std::fill(std::begin(chip.items), std::end(chip.items), -1);
    return chip;
}

// The largest map save the data allows: a 100 x 100 map full of map
// objects, 200 enemies with two items each, 100 third-faction units, 300
// traps and 300 events (the traps and events as bare records: the writer
// reads only their saved fields).
void BuildLargestMapGame()
{
    ResetField();
    g_ItemPool.Reset();
    g_Field.CreatePlayers();
    GiveStartingItems();
    g_MapMaxX = g_MapMaxY = 99;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            g_Field.CreateMapObject(x, y, 100);
    g_SaveData.difficulty = 1;
    for (int i = 0; i < 200; ++i) {
        CEnemyCharacter* enemy = g_Field.CreateEnemy(Placement(1, i % 100, i / 100));
        for (int k = 0; enemy && k < 2; ++k)
            enemy->TakeItem(g_ItemPool.CreateEnemyItem(1));
    }
    for (int i = 0; i < 100; ++i)
        g_Field.CreateOtherUnit(Placement(120, i, 50), g_NextOtherIndex);
    for (int i = 0; i < 300; ++i) {
        auto* trap = new CTrapBaseObject();
        trap->type = 140 + i % 15;
        trap->cellX = i % 100;
        g_Field.traps.push_back(trap);
        auto* event = new CEventBaseObject();
        event->cellY = i % 100;
        g_Field.events.push_back(event);
    }
    g_Chapter = 12;
    g_ChapterStep = STEP_PREPARATION;
}

bool UseBenchSaveFolder()
{
    static FullSaveFolder folder;
    return folder.ready();
}

// The current game's slot lines through a writer each iteration; the file
// is never put in place, so the final fsync and rename are left out.
void WriteLinesEachIteration(benchmark::State& state)
{
    for (auto _ : state) {
        SaveWriter writer(SaveFilePath("bench_lines.dat"));
        g_SaveData.WriteSlotLines(writer);
        benchmark::DoNotOptimize(writer.Stream().good());
    }
}

// Writing the map save's lines through the whole writing stack.
void BM_WriteLargestMapSave(benchmark::State& state)
{
    if (!UseBenchSaveFolder()) {
        state.SkipWithError("the save folder could not be written");
        return;
    }
    BuildLargestMapGame();
    g_SaveData.menuMode = SAVEMENU_SAVE_PREP;
    g_SaveData.slot = 0;
    WriteLinesEachIteration(state);
    ResetField();
    g_ItemPool.Reset();
}
BENCHMARK(BM_WriteLargestMapSave)->Unit(benchmark::kMillisecond);

// Scans one walked line through the game's scanner member of its arity.
void ScanWalkedLine(SaveReader& reader, const SlotLine* line)
{
    char text[kSaveLongLineBufferSize];
    int v[14];
    const int n = line ? line->values : 1;
    if (line && line->kind == SlotLineKind::Comment) {
        reader.Stream().getline(text, line->buffer);
        return;
    }
    switch (n) {
    case 1: reader.ScanLineInto(text, &v[0]); break;
    case 2: reader.ScanLineInto(text, &v[0], &v[1]); break;
    case 3: reader.ScanLineInto(text, &v[0], &v[1], &v[2]); break;
    case 4: reader.ScanLineInto(text, &v[0], &v[1], &v[2], &v[3]); break;
    case 5: reader.ScanLineInto(text, &v[0], &v[1], &v[2], &v[3], &v[4]); break;
    case 6: reader.ScanLineInto(text, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]); break;
    case 12:
        reader.ScanLineInto(text, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
        break;
    default:
        reader.ScanLineInto(text, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                            &v[12], &v[13]);
        break;
    }
}

// Reading the same file's lines through the reading stack and the scanner,
// each line with its own pattern (the stage start is left out).
void BM_ReadLargestMapSave(benchmark::State& state)
{
    if (!UseBenchSaveFolder()) {
        state.SkipWithError("the save folder could not be written");
        return;
    }
    BuildLargestMapGame();
    g_SaveData.menuMode = SAVEMENU_SAVE_PREP;
    g_SaveData.slot = 0;
    if (!g_SaveData.WriteSlot()) {
        state.SkipWithError("the map save could not be written");
        return;
    }
    ResetField();
    g_ItemPool.Reset();
    const std::string path = SaveFilePath(SaveSlotFileName(0));
    std::string plain;
    std::vector<SlotWalkLine> walked;
    if (!DecodeSaveText(path, &plain) || !WalkSlotText(plain, &walked).ok) {
        state.SkipWithError("the map save does not walk");
        return;
    }
    state.counters["lines"] = static_cast<double>(walked.size());
    for (auto _ : state) {
        SaveReader reader(path);
        int version = 0;
        reader.ScanLine(&version);
        for (size_t i = 1; i < walked.size(); ++i)
            ScanWalkedLine(reader, walked[i].line);
        benchmark::DoNotOptimize(version);
    }
}
BENCHMARK(BM_ReadLargestMapSave)->Unit(benchmark::kMillisecond);

void BuildChapterGame()
{
    ResetField();
    g_ItemPool.Reset();
    g_Field.CreatePlayers();
    GiveStartingItems();
    g_Chapter = 9;
    g_ChapterStep = STEP_PREPARATION;
    g_Scene = SCENE_SAVE;
    g_SaveData.difficulty = 1;
    g_SaveData.menuMode = SAVEMENU_SAVE;
    g_SaveData.slot = 1;
}

// A between-chapters save: its lines through the writing stack, and the
// whole save as the game makes it (put in place with its fsyncs, and the
// date file written too); then its load.
void BM_WriteChapterSaveLines(benchmark::State& state)
{
    if (!UseBenchSaveFolder()) {
        state.SkipWithError("the save folder could not be written");
        return;
    }
    BuildChapterGame();
    WriteLinesEachIteration(state);
}
BENCHMARK(BM_WriteChapterSaveLines)->Unit(benchmark::kMillisecond);

void BM_WriteChapterSave(benchmark::State& state)
{
    if (!UseBenchSaveFolder()) {
        state.SkipWithError("the save folder could not be written");
        return;
    }
    BuildChapterGame();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_SaveData.WriteSlot());
}
BENCHMARK(BM_WriteChapterSave)->Unit(benchmark::kMillisecond);

void BM_LoadChapterSave(benchmark::State& state)
{
    if (!UseBenchSaveFolder()) {
        state.SkipWithError("the save folder could not be written");
        return;
    }
    ResetField();
    g_Field.CreatePlayers();
    for (auto _ : state) {
        state.PauseTiming();
        g_ItemPool.Reset();
        g_SaveData.slot = 1;
        g_SaveData.loadFromSuspend = 0;
        state.ResumeTiming();
        g_SaveData.LoadSlot();
    }
    if (g_Chapter != 9)
        state.SkipWithError("the chapter save did not load");
    ResetField();
    g_ItemPool.Reset();
}
BENCHMARK(BM_LoadChapterSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
