// One unit on the battle map: a player unit, a human or monster enemy, a boss
// or a third-faction unit. The roster classes only fill these fields; the
// field owns the units in its lists and the battle calls their operations.
// Items are not held here: the five slots hold indexes into the item list of
// the unit's side in g_ItemPool, -1 for an empty slot.
#pragma once

#include "game/unit/UnitTypes.h"

#include <cstdint>
#include <string>

class CBaseItem;

constexpr int kInventorySlots = 5;
constexpr int kUsableKindSlots = 10;
constexpr int kFightRows = 10;
constexpr int kGridSize = 100;
constexpr int kInitialStatCount = 11;
constexpr int kStatCapCount = 7;  // str .. speed

// Talk kinds of the fight-talk rows; a flag row's condition after a fight.
constexpr int32_t kTalkBeforePlayer = 1;
constexpr int32_t kTalkAfterStanding = 2;
constexpr int32_t kTalkAfterFallen = 3;
constexpr int32_t kTalkBeforeOtherEnemy = 5;
constexpr int32_t kTalkAfterOtherEnemyStanding = 6;
constexpr int32_t kTalkAfterOtherEnemyFallen = 7;
constexpr int32_t kTalkBeforeOtherOwn = 8;
constexpr int32_t kTalkAfterOtherOwnStanding = 9;
constexpr int32_t kTalkAfterOtherOwnFallen = 10;
constexpr int32_t kFlagAfterFight = 2;

// Ten talk or flag rows around a fight, stored column by column.
struct FightTriggerRows {
    uint8_t done[kFightRows] = {};
    int32_t condition[kFightRows] = {};
    int32_t partner[kFightRows] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // player id, -1 any
    int32_t id[kFightRows] = {};  // talk id (fightTalks) or stage-flag number (fightFlags)
};

class CBaseCharacter {
public:
    CBaseCharacter();
    // Virtual: the field deletes roster objects through this base.
    virtual ~CBaseCharacter();
    CBaseCharacter(const CBaseCharacter&) = delete;
    CBaseCharacter& operator=(const CBaseCharacter&) = delete;

    // Virtual operations, in the order the roster classes override them.
    virtual void TestCellOccupied(int32_t x, int32_t y);
    virtual void TickModifiers();
    virtual void ResetEffectiveStats();
    virtual void TakeItem(int32_t index);
    virtual void ClearInventory();
    virtual void UpdateScriptedBehaviour();
    virtual void UpdateDerivedStats();
    virtual void Draw();
    virtual void DrawHoverPanel();
    virtual void DrawStatusPanel();
    virtual void DrawStatusScreen();
    virtual void DrawPortrait(float x, float y);
    virtual void DrawNumber(float x, float y, int32_t value);
    virtual void DrawMoveRange();
    virtual void ComputeReach();
    virtual void DrawAttackRange();
    virtual void CompactInventory();
    virtual void Nop17();
    virtual void DrawItemList(float x, float y);
    virtual void PickEquippedWeapon();
    virtual void OnDefeated();
    virtual void StepScriptedWalk();
    virtual void StepForcedMove();
    virtual void SetScriptedWalk(int32_t dir, int32_t cells);
    virtual void SetForcedMove(int32_t dir, int32_t cells);
    virtual void AddHp(int32_t n);
    virtual void AddStr(int32_t n);
    virtual void AddMag(int32_t n);
    virtual void AddLuck(int32_t n);
    virtual void AddDef(int32_t n);
    virtual void AddRes(int32_t n);
    virtual void AddSkill(int32_t n);
    virtual void AddSpeed(int32_t n);
    virtual void AddMove(int32_t n);
    virtual void AddMaxHp(int32_t n);

    // The movement search (game/unit/MoveRange.cpp): moveCostGrid, fromDirGrid
    // and attackGrid for the unit's cell and effective move.
    void ComputeMoveRange();
    // Tries to enter cell (x, y) from a neighbour that cost `cost`; true, with
    // the cell's new cost and `dir` stored, when it is entered.
    bool RelaxMoveCell(int32_t x, int32_t y, int32_t cost, int32_t dir);
    // attackGrid from moveCostGrid and the equipped weapon.
    void MarkAttackCells();

    // Puts the unit on a cell of the map; a cell off the map is refused.
    void SetCell(int32_t x, int32_t y);
    // Raises a freshly built unit to level n with its expected growth.
    void GrowToLevel(int32_t n);

    // The item in the side's list at `index`; null for -1, a stale index or a
    // unit kind that has no item list.
    CBaseItem* ItemAt(int32_t index) const;
    // The same looked up by the unit's side (player, enemy, third faction).
    CBaseItem* ItemOfSide(int32_t index) const;
    // The move that behaviour switches restore (last entry of initialStats).
    int32_t InitialMove() const { return initialStats[kInitialStatCount - 1]; }

    std::string name;
    std::string className;
    std::string weaponName;   // copied from the equipped weapon
    std::string description;
    std::string classDescription;
    int32_t serial = 0;       // index in the side's unit list; its items' holder
    int32_t cellX = 0;
    int32_t cellY = 0;
    int32_t originX = 0;      // cell where the current action began
    int32_t originY = 0;
    int32_t moveCostGrid[kGridSize][kGridSize];
    int32_t attackGrid[kGridSize][kGridSize] = {};
    int32_t fromDirGrid[kGridSize][kGridSize] = {};
    int32_t commandDir = 0;
    int32_t commandItemSlot = -1;
    int32_t commandItem = 0;
    int32_t inventoryCount = 0;
    int32_t trapHold = TRAP_HOLD_FREE;
    int32_t ailment = STATUS_NONE;
    int32_t ailmentTurns = 0;
    uint8_t standGuard = 0;
    uint8_t stayedInPlace = 0;
    float pixelX = 0.0f;
    float pixelY = 0.0f;
    float screenX = 0.0f;
    float screenY = 0.0f;
    uint8_t defeated = 0;
    int32_t kind = UNIT_PLAYER;
    int32_t spriteX = 0;
    int32_t spriteY = 0;
    int32_t faceX = 0;
    int32_t faceY = 0;
    int32_t animCounter = 0;
    int32_t animStep = 11;
    int32_t actionState = ACTION_READY;
    int32_t side = SIDE_PLAYER;
    uint8_t cellOccupied = 0;
    int32_t unitId = 0;  // roster type id: players 0-13, enemies 1-99, third faction 120-123
    // Level, exp, max HP, str, mag, luck, def, res, skill, speed, move.
    int32_t initialStats[kInitialStatCount] = {};
    int32_t level = 1;
    int32_t exp = 0;
    int32_t maxHp = 0;
    int32_t hp = 0;
    int32_t attack = 0;
    int32_t hit = 0;
    int32_t critical = 0;
    int32_t rangeMin = 0;
    int32_t rangeMax = 0;
    int32_t avoid = 0;
    int32_t stats[STAT_COUNT] = {};
    int32_t effMaxHp = 0;
    int32_t effStats[STAT_COUNT] = {};
    int32_t itemBoost[STAT_COUNT] = {};
    int32_t danceBoost[STAT_COUNT] = {};
    int32_t drain[STAT_COUNT] = {};
    // Str, mag, luck, def, res, skill, speed in percent, then HP.
    int32_t growth[STAT_COUNT] = {10, 10, 10, 10, 10, 10, 10, 30};
    int32_t hpCap = 0;
    int32_t statCaps[kStatCapCount] = {};
    uint8_t flying = 0;
    uint8_t armoured = 0;
    uint8_t statusImmune = 0;
    int32_t equippedItem = -1;
    int32_t weaponKind = 0;
    int32_t rangeAnimCounter = 0;
    uint8_t rangeShown = 0;
    int32_t mapPresence = PRESENCE_OFF_MAP;
    int32_t mapMark = 0;
    int32_t items[kInventorySlots] = {-1, -1, -1, -1, -1};
    int32_t usableKinds[kUsableKindSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t walkFrame = 0;
    int32_t walkDir = 0;
    int32_t walkSteps = 0;
    int32_t pushDir = 0;
    int32_t pushSteps = 0;
    int32_t aiSwitchTurn = 0;
    int32_t aiParam = 0;
    int32_t aiMode = 0;
    int32_t aiPlacedMode = 0;
    int32_t aiMode1 = 0;
    int32_t aiMode2 = 0;
    int32_t aiParam2 = 0;
    int32_t aiTrigger1 = 0;
    int32_t aiTrigger2 = 0;
    int32_t aiWork = 0;
    int32_t aiSwitched1 = 0;
    int32_t aiSwitched2 = 0;
    uint8_t trapBreaker[2] = {};
    FightTriggerRows fightTalks;
    FightTriggerRows fightFlags;

protected:
    // The avoid bonus of the map object on the unit's cell, 0 without one.
    int32_t CellAvoidBonus() const;
    // Sets slots that name no item of the side's list to -1.
    void DropStaleSlots();
    // Moves the filled slots towards slot 0, keeping their order.
    void PackSlots();

private:
    void AddStat(int32_t stat, int32_t n);
    void SwitchBehaviour(int32_t mode);
    void DropItemsOnDefeat();
    void LeaveBombOnDefeat();
};
