// The field of the current map: its unit, object, trap and event lists, the
// field-effect ring, the eleven cell layers rebuilt from the lists every
// frame, the passability tests, the factories by type id, the turn helpers
// the battle map calls, and the working fields of the behaviour machines.
#pragma once

#include "game/field/FieldEffect.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPlayerCharacter;
class CEnemyCharacter;
class COtherCharacter;
class CMapBaseObject;
class CTrapBaseObject;
class CEventBaseObject;
class CObjectChip;
struct ApproachTarget;
struct AttackPosition;
struct ApproachStep;
class CBaseCharacter;

// The cell layers, each 100 x 100 cells; a cell's index is x * 100 + y.
enum FieldLayer {
    LAYER_UNIT_KIND = 0,     // 0 empty, 1 player, 2 enemy, 3-5 third faction
    LAYER_UNIT_INDEX = 1,
    LAYER_OBJECT_KIND = 2,   // 6 passable, 7 blocks walkers, 8 blocks all, 9 hole
    LAYER_OBJECT_INDEX = 3,  // index in CField::mapObjects, -1 none
    LAYER_TRAP = 4,          // 10 where a trap lies
    LAYER_TRAP_INDEX = 5,
    LAYER_EVENT_KIND = 6,    // 11 event, 12 event that blocks movement
    LAYER_EVENT_INDEX = 7,
    LAYER_EVENT2_KIND = 8,
    LAYER_EVENT2_INDEX = 9,
    LAYER_REACH_MARK = 10,
    LAYER_COUNT = 11,
};

// Values written into the kind layers.
enum FieldCellKind {
    CELL_PLAYER = 1,
    CELL_ENEMY = 2,
    CELL_OTHER = 3,          // + the third-faction unit's targetsPlayers (0-2)
    CELL_OTHER_HOSTILE = 4,  // the third-faction value the cursor tests refuse
    CELL_OBJECT_PASSABLE = 6,
    CELL_OBJECT_WALL = 7,
    CELL_OBJECT_HIGH_WALL = 8,
    CELL_OBJECT_HOLE = 9,
    CELL_TRAP = 10,
    CELL_EVENT = 11,
    CELL_EVENT_BLOCKING = 12,
};

constexpr int kFieldSize = 100;      // cells per column and per row of the layers
constexpr int kEffectRingSize = 200;
constexpr int kForcedMoveSlots = 5;
constexpr int kFieldCellPixels = 60;
constexpr int kFieldMarginCells = 3;  // map pixel positions are (cell + 3) x 60
// The screen position of map cell 0 with the view unscrolled.
constexpr float kFieldScreenOrigin = kFieldMarginCells * kFieldCellPixels;

// Sides of a forced-move queue entry.
enum ForcedMoveSide {
    FORCED_MOVE_NONE = -1,
    FORCED_MOVE_PLAYER = 1,
    FORCED_MOVE_ENEMY = 2,
};

// The map pixel position of a cell column or row: (cell + 3) x 60, worked
// out in float so that no cell, however far off the map, overflows an int.
inline float FieldPixel(int32_t cell)
{
    return (static_cast<float>(cell) + kFieldMarginCells) * kFieldCellPixels;
}

class CField {
public:
    CField();
    // Frees only the lists' storage, their objects having been freed by the
    // teardown calls: the members go in reverse order of declaration, which
    // is events, traps, map objects, others, enemies, effects, players.
    ~CField() = default;
    CField(const CField&) = delete;
    CField& operator=(const CField&) = delete;

    // ---- Effect ring ----
    // Starts an effect in the next ring entry, overwriting the oldest.
    void AddEffect(int32_t kind, float value, float param, float x, float y);
    // Creates the ring's entries once at start-up.
    void AllocateEffects();

    // ---- Layers and passability ----
    // Clears the layers and writes every unit, object, trap and event of the
    // lists into them (a later write to a cell wins).
    void RebuildLayers();
    // True when the cell is on the map and holds no unit, no object other
    // than passable terrain and no blocking event.
    bool IsCellFree(int32_t x, int32_t y) const;

    // ---- Turn helpers of the battle map ----
    // Recounts the living units and takes newly defeated player units off
    // the map, once per defeat.
    void CountLivingUnits();
    // Sub-state 10: starts the enemy phase on the tenth consecutive frame in
    // which no player unit can act.
    void CheckPlayerPhaseEnd();
    // The turn-start ailment countdown of the player units, all in one call.
    void UpdateTurnStartStatus();
    // Derived stats of the player units on the map, then the living enemies
    // and third-faction units (every frame of the map and the preparation
    // screen).
    void UpdateDerivedStatsOnMap();
    // One frame of the forced-move queue; back to the saved sub-state once
    // no entry is busy.
    void UpdateForcedMoves();
    // Ends the acting enemy's action and resets the enemy machine.
    void FinishEnemyAction();
    // The battle map's per-frame trap step: every trap in list order that is
    // not removed and not a turn-end trap, walked by index with the length
    // read again after each call, so a trap appended meanwhile (a bomb left
    // by a defeated enemy) is updated in the same frame.
    void UpdateTraps();
    // The enemy machines (defined with the enemy AI, game/battle): one frame
    // of an enemy acting inside the player phase (52) and of the enemy
    // phase (60).
    void UpdateEnemyInterrupt();
    void UpdateEnemyPhase();
    // Steps of the enemy machine and the decisions within reach
    // (game/battle/EnemyPhase.cpp, EnemyDecisions.cpp).
    void PickNextEnemy();
    void PrepareEnemyDecision();
    void StartEnemyPreFightTalk();
    void UpdateEnemyPreFightTalk();
    void StartEnemyPostFightTalk();
    void UpdateEnemyPostFightTalk();
    void ApplyEnemyFlagTriggers();
    void DecideAggressive();
    void DecideHeal();
    void DecideInReach();
    void DecideStand();
    void CheckWakeUp();
    // The decisions that look beyond reach and the search's walk
    // (game/battle/EnemyApproach.cpp, EnemyModes.cpp).
    void DecideWaypoint();
    void DecideEscape();
    void DecideHunt();
    void DecideThief();
    void CheckWaypointReached();
    void CheckWithdrawal();
    void CheckLootLeft();
    void ApproachTargets(CBaseCharacter& unit, int32_t reach, bool doorsOpen, std::vector<ApproachTarget>& targets,
                         std::vector<AttackPosition>& positions);
    void FollowApproachPath(CBaseCharacter& unit, const std::vector<ApproachStep>& path, size_t count);
    void AttackFromCell(const CBaseCharacter& unit, int32_t x, int32_t y, bool resetWhenNone = true);
    // The third faction's machine (game/battle/OtherPhase.cpp).
    void PickNextOther();
    void PrepareOtherDecision();
    void DecideOtherAggressive();
    void DecideOtherInReach();
    void DecideOtherHeal();
    void DecideOtherEscape();
    void FinishOtherAction();

    // ---- Factories (an id outside a table makes nothing, moves no counter) ----
    // The fourteen player units, once at start-up.
    void CreatePlayers();
    CEnemyCharacter* CreateEnemy(const CObjectChip& placement);
    COtherCharacter* CreateOtherUnit(const CObjectChip& placement, int32_t serial);
    CEventBaseObject* CreateEvent(const CObjectChip& placement);
    CTrapBaseObject* CreateStageTrap(const CObjectChip& placement);
    CTrapBaseObject* PlaceTrap(int32_t x, int32_t y, int32_t type, int32_t param);
    CMapBaseObject* CreateMapObject(int32_t x, int32_t y, int32_t chip);

    // The steps every event and trap factory shares once its class is made:
    // the placement's values, the serial, and the append.
    // A null object makes nothing.
    CEventBaseObject* AppendEvent(std::unique_ptr<CEventBaseObject> event, const CObjectChip& placement);
    CTrapBaseObject* AppendStageTrap(std::unique_ptr<CTrapBaseObject> trap, const CObjectChip& placement);
    CTrapBaseObject* AppendPlacedTrap(std::unique_ptr<CTrapBaseObject> trap, int32_t x, int32_t y, int32_t type,
                                      int32_t param);

    // The layer entry of a cell; the cell must lie in 0..99.
    int32_t& Cell(FieldLayer layer, int32_t x, int32_t y) { return layers[layer][x * kFieldSize + y]; }
    int32_t Cell(FieldLayer layer, int32_t x, int32_t y) const { return layers[layer][x * kFieldSize + y]; }

    int32_t effectCapacity = kEffectRingSize;
    int32_t effectCursor = 0;
    int32_t phaseEndDelay = 0;  // frames in which no player unit could act
    int32_t livingPlayers = 0;
    int32_t livingEnemies = 0;
    int32_t livingOthers = 0;
    int32_t selectedUnit = 0;  // player index whose command is being carried out
    // The lists own their elements as plain pointers (freed by the teardown
    // calls); an element's index is its serial.
    std::vector<CPlayerCharacter*> players;  // index = unitId
    std::vector<FieldEffect*> effects;
    std::vector<CEnemyCharacter*> enemies;
    std::vector<COtherCharacter*> others;
    std::vector<CMapBaseObject*> mapObjects;
    std::vector<CTrapBaseObject*> traps;
    std::vector<CEventBaseObject*> events;
    int32_t statusUnit = 0;   // player index reached by the turn-start countdown
    int32_t statusFrame = 0;  // step of that countdown
    // Working fields of the behaviour machines, plain data here.
    int32_t aiReach = 0;
    int32_t enemyAiStep = 0;
    int32_t enemyAiUnit = 0;
    int32_t otherAiStep = 0;
    int32_t otherAiUnit = 0;
    int32_t aiActionKind = 0;
    int32_t aiTarget = 0;
    int32_t forcedMoveUnits[kForcedMoveSlots];  // unit index per entry, -1 empty
    int32_t forcedMoveSides[kForcedMoveSlots];  // ForcedMoveSide
    int32_t aiGoalX = 0;
    int32_t aiGoalY = 0;
    int32_t aiScore = 0;
    int32_t aiBestScore = 0;
    int32_t otherGoalX = 0;
    int32_t otherGoalY = 0;
    int32_t aiStartX = 0;
    int32_t aiStartY = 0;
    int32_t layers[LAYER_COUNT][kFieldSize * kFieldSize] = {};
};

extern CField g_Field;

// Entry `index` of a unit or object list; null outside the list.
template <class T>
T* ListEntry(const std::vector<T*>& list, int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

// Largest valid column and row of the loaded map (width - 1, height - 1).
extern int32_t g_MapMaxX;
extern int32_t g_MapMaxY;

// Serials of the next object of each list; each factory stamps the current
// value and adds 1, so serial and list index agree (g_NextTrapIndex is
// declared with the traps).
extern int32_t g_NextEnemyIndex;
extern int32_t g_NextOtherIndex;
extern int32_t g_NextEventIndex;
extern int32_t g_NextObjectIndex;

// Every layer to its empty value: 0, or -1 for the index layers.
void ClearFieldLayers();

// At a stage start: every ring entry inactive at frame 0 and alpha 255 (the
// kind stays).
void ResetFieldEffects();

// True when the cell lies on the loaded map (and so inside the layers).
bool IsCellOnMap(int32_t x, int32_t y);
// True when the cell lies inside the layers (0..99 both ways).
inline bool IsCellInLayers(int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < kFieldSize && y < kFieldSize;
}

// The map cursor's tests while a walking or a flying player unit is moved.
bool IsWalkableCell(int32_t x, int32_t y);
bool IsFlyableCell(int32_t x, int32_t y);

// Every player unit ready for a new player phase.
void ResetPlayerActions();

// The terrain panel for the map cursor's cell.
void DrawTerrainInfo();

// Party resets between chapters, after a battle and for a new game.
void RestorePartyForChapter();
void RestorePartyAfterBattle();
void ResetPartyForNewGame();

// At the end of a stage and at exit: frees the stage's enemies, map objects,
// traps, events and third-faction units and empties their lists; layers,
// counters and player units stay.
void DestroyStageObjects();
// At program exit: frees the player units, every item of the three item
// lists (their serial counters stay) and the field-effect ring's entries.
void DestroyPlayersAndItems();

// Everything of the field as the program starts it (for tests): every list
// freed and emptied, the static values, the map size and serial counters 0.
void ResetField();
