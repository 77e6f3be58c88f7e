// The whole game on the generated data.bin, booted through the headless
// harness on the software device, frames paced by the harness's virtual
// clock (no waits):
//   BM_Boot: from the harness's start to the first drawn frame of the title;
//   BM_TitleFrame: the title's menu, the cursor moved up and down;
//   BM_TalkFrame: chapter 0's full-screen talk reached from the title by a
//     new game, its page typed out, read and turned;
//   BM_PlayerPhaseFrame: chapter 20's stage started as the chapter flow
//     starts it, with all fourteen party units and twenty enemies on the
//     screen, the cursor walked over the map and a unit's range shown;
//   BM_EnemyPhaseFrame: the enemy phase of that stage, every frame from the
//     end of the player phase until the player phase of the next turn.
// A frame's time is the CPU time of the process over one harness step (the
// game's update, drawing and present; the bench's own thread waits). Each
// repetition plays a stretch of input and reports the median frame as its
// time, with the mean, the 95th percentile and the largest frame beside it.
// The memory counters are the resident set (VmRSS) and the bytes of the
// device's textures (its texture budget less what is left, in whole MiB),
// and the minor page faults of the process per 100 frames of the stretch
// that stay in the scene (getrusage): memory a frame takes from the system
// and gives back is faulted in again the next frame. The frame that leaves
// the scene, loading the next, is counted apart (leaving_faults). The
// harness's own record of the mixed sound is emptied before each timed
// frame, as the draw recording is off.
#include "engine/gfx/Kesta3D.h"
#include "game/battle/CBattleMap.h"
#include "game/field/CField.h"
#include "game/field/StageFile.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/InputSession.h"
#include "tests/harness/SampleGame.h"
#include "platform/PlatInputInject.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDecide = 44;
constexpr int kTitleUncoverFrames = 62;
constexpr int kPartySize = 14;
constexpr int kEnemyCount = 20;
constexpr int32_t kBattleChapter = 20;

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// VmRSS of /proc/self/status in bytes; 0 when it cannot be read.
double ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib * 1024.0;
        }
    return 0;
}

double DeviceTextureBytes()
{
    constexpr double kBudgetMiB = 1024.0;
    return (kBudgetMiB - static_cast<double>(Kesta3D::GetAvailableTextureMemory())) * 1024.0 * 1024.0;
}

void CountMemory(benchmark::State& state)
{
    const double rss = ResidentBytes(), textures = DeviceTextureBytes();
    state.counters["rss_MiB"] = rss / 1048576.0;
    state.counters["textures_MiB"] = textures / 1048576.0;
    state.counters["rest_MiB"] = (rss - textures) / 1048576.0;
}

harness::InputSession Stretch(const char* text)
{
    harness::InputSession session;
    std::string error;
    if (!harness::ParseSession(text, &session, &error)) {
        std::fprintf(stderr, "bench_game: a stretch of input does not read: %s\n", error.c_str());
        std::abort();
    }
    return session;
}

// ---- The game -------------------------------------------------------------------

harness::Options BenchOptions()
{
    harness::Options options;
    options.recordDraws = false;  // the recorder is the harness's, not the game's
    return options;
}

std::unique_ptr<harness::Harness> g_game;

// Boots and steps until the title has drawn its first frame; the frames
// stepped, or 0 when the game did not get there.
int BootToTitle(std::unique_ptr<harness::Harness>& game)
{
    ResetGameShell();
    game = std::make_unique<harness::Harness>(harness::kGameOnSampleData, BenchOptions());
    if (!game->Boot())
        return 0;
    for (int frame = 1; frame < 30; ++frame) {
        const bool titleRuns = g_Scene == SCENE_TITLE;
        if (!game->Step(1))
            return 0;
        if (titleRuns)
            return frame;
    }
    return 0;
}

void EndGame(std::unique_ptr<harness::Harness>& game)
{
    harness::FinishGame(game);
}

harness::Harness* SharedGame()
{
    if (!g_game) {
        if (!BootToTitle(g_game) || !g_game->Step(kTitleUncoverFrames))
            g_game.reset();
    }
    return g_game.get();
}

// Holds decide for two frames, then lets it go for two.
bool PressDecide(harness::Harness& game)
{
    harness::PressKey(kDecide);
    const bool ok = game.Step(2);
    harness::ReleaseKey(kDecide);
    return ok && game.Step(2);
}

// ---- Timing a stretch --------------------------------------------------------------

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct FrameTimes {
    std::vector<double> seconds;
    long faults = 0;        // minor page faults of the frames that stay in the scene
    size_t stayed = 0;      // those frames
    long leavingFaults = 0;  // of the frame that leaves it (loading the next), if any

    double Percentile(double p) const
    {
        if (seconds.empty())
            return 0;
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        const size_t at = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[at];
    }
    double Mean() const
    {
        double sum = 0;
        for (double s : seconds)
            sum += s;
        return seconds.empty() ? 0 : sum / static_cast<double>(seconds.size());
    }
};

// Plays `stretch` (frames from 1) over and over from the game's current
// frame for `frames` frames, or until `goesOn` says the scene is left.
FrameTimes TimeStretch(harness::Harness& game, const harness::InputSession& stretch, int frames,
                       const std::function<bool()>& goesOn)
{
    FrameTimes times;
    times.seconds.reserve(static_cast<size_t>(frames));
    const uint64_t length = std::max<uint64_t>(stretch.LastFrame(), 1);
    for (int i = 0; i < frames && goesOn(); ++i) {
        const uint64_t at = static_cast<uint64_t>(i) % length + 1;
        for (const harness::SessionEvent& e : stretch.events)
            if (e.frame == at)
                harness::ApplySessionInput(e);
        // The harness keeps every frame's mixed sound; emptied each frame
        // (its memory kept), the record costs no memory the game does not.
        game.ClearAudio();
        const long faults = MinorFaults();
        const double start = ProcessCpuSeconds();
        if (!game.Step(1))
            break;
        times.seconds.push_back(ProcessCpuSeconds() - start);
        const long faulted = MinorFaults() - faults;
        if (goesOn()) {
            times.faults += faulted;
            ++times.stayed;
        } else {
            times.leavingFaults = faulted;
        }
    }
    return times;
}

void Report(benchmark::State& state, const FrameTimes& times)
{
    state.SetIterationTime(times.Percentile(0.5));
    state.counters["frames"] = static_cast<double>(times.seconds.size());
    state.counters["mean_ms"] = times.Mean() * 1e3;
    state.counters["p95_ms"] = times.Percentile(0.95) * 1e3;
    state.counters["max_ms"] = times.Percentile(1.0) * 1e3;
    state.counters["faults_per_100"] =
        times.stayed ? 100.0 * static_cast<double>(times.faults) / static_cast<double>(times.stayed) : 0.0;
    state.counters["leaving_faults"] = static_cast<double>(times.leavingFaults);
}

// Times `frames` frames of the scene the game is in while `goesOn` holds,
// `stretchText` replayed over them, and counts the memory in use after.
void TimeScene(benchmark::State& state, harness::Harness& game, const char* stretchText,
               const std::function<bool()>& goesOn)
{
    const harness::InputSession stretch = Stretch(stretchText);
    for (auto _ : state)
        Report(state, TimeStretch(game, stretch, 600, goesOn));
    CountMemory(state);
}

// ---- Boot -------------------------------------------------------------------------

void BM_Boot(benchmark::State& state)
{
    EndGame(g_game);
    for (auto _ : state) {
        std::unique_ptr<harness::Harness> game;
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        const int frames = BootToTitle(game);
        const double cpu = ProcessCpuSeconds() - cpuStart;
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
        EndGame(game);
        if (!frames) {
            state.SkipWithError("the game did not reach its title");
            return;
        }
        state.SetIterationTime(wall.count());
        state.counters["cpu_s"] = cpu;
        state.counters["frames"] = frames;
    }
}
BENCHMARK(BM_Boot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Title ------------------------------------------------------------------------

// The cursor down three entries and up again, twice in the 600 frames
// timed, so that the menu ends where it began.
const char kTitleStretch[] = R"(
 1 key down 0xD0
 3 key up 0xD0
 50 key down 0xD0
 52 key up 0xD0
 100 key down 0xD0
 102 key up 0xD0
 150 key down 0xC8
 152 key up 0xC8
 200 key down 0xC8
 202 key up 0xC8
 250 key down 0xC8
 252 key up 0xC8
 300 key up 0xC8
)";

void BM_TitleFrame(benchmark::State& state)
{
    harness::Harness* game = SharedGame();
    if (!game || g_Scene != SCENE_TITLE) {
        state.SkipWithError("the game is not at its title");
        return;
    }
    TimeScene(state, *game, kTitleStretch, [] { return g_Scene == SCENE_TITLE; });
}
BENCHMARK(BM_TitleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Talk -------------------------------------------------------------------------

// From the title: the load menu, an empty slot (a new game), and decide
// pressed until chapter 0's talk runs. False when it never comes.
bool NewGameToTalk(harness::Harness& game)
{
    if (!PressDecide(game) || !game.Step(3) || !PressDecide(game))
        return false;
    for (int i = 0; i < 400 && g_Scene != SCENE_TALK; ++i) {
        if (!game.Step(10))
            return false;
        if (g_Scene != SCENE_TITLE && !PressDecide(game))
            return false;
    }
    return g_Scene == SCENE_TALK && game.Step(30);
}

// The talk's first page typed out and read for five seconds, then turned
// (chapter 0's opening talk has one page: the talk ends there).
const char kTalkStretch[] = R"(
 1 key up Z
 300 key down Z
 302 key up Z
 400 key up Z
)";

void BM_TalkFrame(benchmark::State& state)
{
    harness::Harness* game = SharedGame();
    if (!game || (g_Scene != SCENE_TALK && !NewGameToTalk(*game))) {
        state.SkipWithError("chapter 0's talk was not reached");
        return;
    }
    TimeScene(state, *game, kTalkStretch, [] { return g_Scene == SCENE_TALK; });
}
BENCHMARK(BM_TalkFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Battle -----------------------------------------------------------------------

bool FreeCell(int32_t x, int32_t y)
{
    const int32_t object = LayerAt(LAYER_OBJECT_KIND, x, y, -1);
    return (object == 0 || object == 6) && LayerAt(LAYER_UNIT_KIND, x, y, -1) == 0 &&
           LayerAt(LAYER_EVENT_KIND, x, y, -1) == 0 && LayerAt(LAYER_EVENT2_KIND, x, y, -1) == 0 &&
           LayerAt(LAYER_TRAP, x, y, -1) == 0;
}

// The next free cell from column `x`, row 0, walking down each column and
// then to the next column in `step`; false when the map has none left.
bool NextFreeCell(int32_t& x, int32_t& y, int32_t step)
{
    for (; x >= 0 && x <= MapLastColumn(); x += step, y = 0)
        for (; y <= MapLastRow(); ++y)
            if (FreeCell(x, y))
                return true;
    return false;
}

// The party units the stage's start cells had no room for, on free cells
// from the left edge.
bool PlaceWholeParty()
{
    int32_t x = 0, y = 0;
    for (CPlayerCharacter* unit : g_Field.players) {
        if (!unit || !unit->joined || unit->mapPresence == PRESENCE_ON_MAP)
            continue;
        if (!NextFreeCell(x, y, 1))
            return false;
        unit->mapPresence = PRESENCE_ON_MAP;
        unit->SetCell(x, y);
        g_Field.RebuildLayers();
    }
    return true;
}

// More of the stage's own enemies (their kinds, levels and weapons in turn)
// made by the field's factory on free cells from the right edge, up to
// kEnemyCount.
bool FillEnemies()
{
    const size_t models = g_Field.enemies.size();
    if (models == 0)
        return false;
    int32_t x = MapLastColumn(), y = 0;
    for (size_t i = 0; g_Field.enemies.size() < static_cast<size_t>(kEnemyCount); ++i) {
        const CEnemyCharacter* model = g_Field.enemies[i % models];
        if (!model || !NextFreeCell(x, y, -1))
            return false;
        CObjectChip placement;
        placement.typeId = model->unitId;
        placement.x = x;
        placement.y = y;
        placement.level = static_cast<float>(model->level);
        for (int slot = 0; slot < kObjectChipItems && slot < kInventorySlots; ++slot)
            if (const CBaseItem* item = model->ItemAt(model->items[slot]))
                placement.items[slot] = item->number;
        if (!g_Field.CreateEnemy(placement))
            return false;
        g_Field.RebuildLayers();
    }
    return true;
}

int PartyOnMap()
{
    return static_cast<int>(std::count_if(g_Field.players.begin(), g_Field.players.end(), [](const CPlayerCharacter* u) {
        return u && u->mapPresence == PRESENCE_ON_MAP;
    }));
}

int EnemiesOnMap()
{
    return static_cast<int>(std::count_if(g_Field.enemies.begin(), g_Field.enemies.end(),
                                          [](const CEnemyCharacter* u) { return u && !u->defeated; }));
}

// Chapter 20's stage as the chapter flow starts it, on normal difficulty
// with all fourteen units in the party, then filled to kPartySize units and
// kEnemyCount enemies and run to the free cursor of turn 1 (talks and
// banners on the way are passed with decide); false unless all of them
// stand on the map there.
bool StartFullBattle(harness::Harness& game)
{
    DestroyStageObjects();
    ResetPartyForNewGame();
    g_SaveData.difficulty = 1;
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit)
            unit->joined = 1;
    g_Chapter = kBattleChapter;
    g_StoryFlowActive = 1;
    g_BattleMap.StartStage();
    if (!PlaceWholeParty() || !FillEnemies())
        return false;
    StartBattleMap();
    for (int i = 0; i < 300 && !(g_Scene == SCENE_BATTLE_MAP && g_BattleMap.subState == BMS_PLAYER_IDLE); ++i)
        if (!game.Step(10) || (g_BattleMap.subState != BMS_PLAYER_IDLE && !PressDecide(game)))
            return false;
    return g_BattleMap.subState == BMS_PLAYER_IDLE && game.Step(30) && PartyOnMap() == kPartySize &&
           EnemiesOnMap() == kEnemyCount;
}

// The cursor walked right along a row and back, a unit picked up (its
// movement range shown) and put down again with cancel.
const char kPlayerPhaseStretch[] = R"(
 1 key down 0xCD
 60 key up 0xCD
 70 key down 0xD0
 80 key up 0xD0
 90 key down 0xCB
 150 key up 0xCB
 160 key down 0xC8
 170 key up 0xC8
 200 key down Z
 202 key up Z
 260 key down 0xCD
 262 key up 0xCD
 290 key down X
 292 key up X
 320 key down X
 322 key up X
 360 key up X
)";

bool InPlayerPhase()
{
    return g_Scene == SCENE_BATTLE_MAP && g_BattleMap.subState >= BMS_PLAYER_IDLE &&
           g_BattleMap.subState < BMS_ENEMY_INTERRUPT;
}

void BM_PlayerPhaseFrame(benchmark::State& state)
{
    harness::Harness* game = SharedGame();
    if (!game || !StartFullBattle(*game)) {
        state.SkipWithError("the battle did not reach its player phase");
        return;
    }
    state.counters["units"] = PartyOnMap() + EnemiesOnMap();
    TimeScene(state, *game, kPlayerPhaseStretch, &InPlayerPhase);
}
BENCHMARK(BM_PlayerPhaseFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

bool InEnemyTurn()
{
    return g_Scene == SCENE_BATTLE_MAP && g_BattleMap.subState != BMS_PLAYER_IDLE &&
           g_BattleMap.subState != BMS_GAME_OVER && g_BattleMap.subState != BMS_STAGE_CLEAR;
}

void BM_EnemyPhaseFrame(benchmark::State& state)
{
    harness::Harness* game = SharedGame();
    if (!game) {
        state.SkipWithError("the game did not boot");
        return;
    }
    const harness::InputSession none;
    for (auto _ : state) {
        if (!StartFullBattle(*game)) {
            state.SkipWithError("the battle did not reach its player phase");
            return;
        }
        state.counters["units"] = PartyOnMap() + EnemiesOnMap();
        // What the turn's end entry does.
        EndPlayerPhase();
        Report(state, TimeStretch(*game, none, 20000, &InEnemyTurn));
        state.counters["turn"] = g_TurnCount;
    }
    CountMemory(state);
}
BENCHMARK(BM_EnemyPhaseFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    setenv("MIRAVETH_HEADLESS", "1", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    EndGame(g_game);
    benchmark::Shutdown();
    return 0;
}
