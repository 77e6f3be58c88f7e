// Arbitrary bytes as a stage file read through the file system: the decoder
// never reads outside the buffer, allocates by what a header claims or
// throws; a stage it accepts is checked and set up in a field reset for
// every input, the rebuild and the passability tests never leave the
// layers, its events and traps run a few frames, and one enemy phase
// plays with a frame cap.
#include "engine/file/KestaFile.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/EnemyPhase.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/EventKinds.h"
#include "game/field/StageSetup.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "tests/fuzz/FuzzMemFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Every object in the lists lies on the map of the stage set up.
template <class T>
void CheckOnMap(const std::vector<T*>& list)
{
    for (const T* object : list)
        if (!IsCellOnMap(object->cellX, object->cellY))
            std::abort();
}

// A few battle-map frames of the stage's events with the selected unit and
// the sub-state taken from the input: the per-frame updates, every command
// call the units can make, the house runner, then the draws with the cursor
// on each event's cell.
void RunEvents(const uint8_t* data, size_t size)
{
    g_Field.selectedUnit = static_cast<int8_t>(data[size / 3]) / 8;  // -16 to 15
    g_BattleMap = CBattleMap();
    // Flags and turn from the input, so that waiting scenes, switches
    // and reinforcement scripts act.
    for (int32_t i = 0; i < kStageFlagCount; ++i)
        g_StageFlags[i] = (data[(i * 7) % size] >> (i % 8)) & 1;
    g_TurnCount = 1 + data[size - 1] % 32;
    // A suspend save brings back each event's step and counter as stored.
    for (size_t i = 0; i < g_Field.events.size(); ++i) {
        g_Field.events[i]->step = data[(i * 3) % size] % 8;
        g_Field.events[i]->counter = data[(i * 5) % size] % 32;
    }
    for (int32_t frame = 0; frame < 4; ++frame) {
        g_BattleMap.subState = data[(size * frame) / 4] % 90;
        g_Field.RebuildLayers();
        for (size_t i = 0; i < g_Field.events.size(); ++i) {
            CEventBaseObject* event = g_Field.events[i];
            if (event->gone)
                continue;
            if (event->perFrame)
                event->Update();
            if (frame == 1) {
                event->Activate();
                event->StartSlide(2 * (1 + data[i % size] % 4), data[i % size] % 3);
                event->Update();
            }
        }
        UpdateRunningHouses();
        for (CEventBaseObject* event : g_Field.events) {
            g_MapCursor.SetCell(event->cellX, event->cellY);
            if (!event->gone && event->visible)
                event->Draw();
        }
    }
}

// A few battle-map frames of the stage's traps (directions, counts and
// sides as the stage gave them): the per-frame step with the forced moves
// it starts, each turn-end trap run to its end (a run that does not end
// aborts), then the draws with the cursor on each trap's cell.
void RunTraps(const uint8_t* data, size_t size)
{
    g_BattleMap = CBattleMap();
    g_BattleMap.subState = data[size / 5] % 90;
    for (int32_t frame = 0; frame < 6; ++frame) {
        g_Field.RebuildLayers();
        g_Field.UpdateTraps();
        if (g_BattleMap.subState == BMS_FORCED_MOVE)
            g_Field.UpdateForcedMoves();
    }
    for (CTrapBaseObject* trap : g_Field.traps) {
        if (trap->removed || trap->hook != kTrapHookTurnEnd)
            continue;
        trap->state = TRAP_SPRUNG;
        for (int32_t frame = 0; trap->state == TRAP_SPRUNG; ++frame) {
            if (frame > 2000)
                std::abort();
            g_Field.RebuildLayers();
            trap->Update();
        }
    }
    for (CTrapBaseObject* trap : g_Field.traps) {
        g_MapCursor.SetCell(trap->cellX, trap->cellY);
        if (!trap->removed && trap->visible)
            trap->Draw();
    }
}

// One enemy phase of the placed stage, its behaviour modes as the stage
// gave them: a few player units put on free cells taken from the input,
// then the enemy machine frame by frame up to a cap (a fight may wait for
// a button no one presses).
void RunEnemyPhase(const uint8_t* data, size_t size)
{
    g_BattleMap = CBattleMap();
    g_BattleMap.battleAnimation = 1;
    g_BattleMap.expWindowMode = 2;
    g_Field.RebuildLayers();
    const size_t placed = std::min<size_t>(3, g_Field.players.size());
    for (size_t i = 0; i < placed; ++i) {
        CPlayerCharacter* unit = g_Field.players[i];
        const int32_t x = data[(i * 11 + 1) % size] % (g_MapMaxX + 1);
        const int32_t y = data[(i * 13 + 2) % size] % (g_MapMaxY + 1);
        if (!unit || !g_Field.IsCellFree(x, y))
            continue;
        unit->SetCell(x, y);
        unit->mapPresence = PRESENCE_ON_MAP;
        unit->hp = std::max(unit->hp, 1);
        g_Field.RebuildLayers();
    }
    ResetEnemyActions();
    ResetEnemyMachine();
    g_BattleMap.subState = BMS_ENEMY_AI;
    for (int32_t frame = 0; frame < 20000 && g_BattleMap.subState == BMS_ENEMY_AI; ++frame) {
        g_Field.RebuildLayers();
        ++g_BattleMap.stateFrames;
        g_Field.UpdateEnemyPhase();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        KestaFile::Initialize();
        // The setup's lines would flood the fuzzer's output.
        std::freopen("/dev/null", "w", stdout);
        return true;
    }();
    (void)started;
    const char* path = WriteFuzzMemFile(data, size).path;
    CStageInfo stage;
    if (!stage.Decode(KestaFile::Open(path, true))) {
        if (stage.error.empty() || !stage.model.maps.empty())
            std::abort();
        return 0;
    }
    std::string error;
    const CMapModel* map = CheckStageMap(stage, &error);
    if (!map)
        return 0;
    ResetField();
    g_ItemPool.Reset();
    g_Field.CreatePlayers();
    g_Chapter = data[size / 2] % 3;  // the chapters with guests among them
    g_SaveData.difficulty = 1 + data[0] % 2;
    g_DeploySlotCount = 0;
    BuildStageMap(*map, "fuzz.dsm");
    if (g_MapMaxX < 0 || g_MapMaxX > 99 || g_MapMaxY < 0 || g_MapMaxY > 99 || g_DeploySlotCount > 15)
        std::abort();
    CheckOnMap(g_Field.enemies);
    CheckOnMap(g_Field.others);
    CheckOnMap(g_Field.mapObjects);
    g_Field.RebuildLayers();
    for (int32_t x = -1; x <= g_MapMaxX + 1; ++x)
        for (int32_t y = -1; y <= g_MapMaxY + 1; ++y)
            (void)(g_Field.IsCellFree(x, y) + IsWalkableCell(x, y) + IsFlyableCell(x, y));
    g_Field.CountLivingUnits();
    RunEvents(data, size);
    // Enemies the events created stand on the map too.
    CheckOnMap(g_Field.enemies);
    RunTraps(data, size);
    // Hostile stages reach the enemies' behaviour code too.
    RunEnemyPhase(data, size);
    // Each input frees what it made: the field's own destructor frees only
    // its lists' storage, so objects left at exit would count as leaks.
    ResetField();
    g_ItemPool.Reset();
    return 0;
}
