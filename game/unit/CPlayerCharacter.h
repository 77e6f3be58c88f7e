// The unit class of the fourteen player characters: the command menu, the
// battle record, carrying and the bonds on top of the base unit. The field
// keeps the fourteen units for the whole run, unit id = list position.
#pragma once

#include "game/unit/CBaseCharacter.h"

constexpr int kPlayerCount = 14;

class CPlayerCharacter : public CBaseCharacter {
public:
    CPlayerCharacter();

    // Into the first empty slot with holder = unitId + 1; with all five slots
    // filled the item goes to the bag (holder 0) and the inventory stays.
    void TakeItem(int32_t index) override;

    uint8_t joined = 0;
    uint8_t mustDeploy = 0;
    uint8_t equipChanged = 0;
    int32_t stageScore = 0;
    int32_t mvpCount = 0;
    int32_t winCount = 0;
    int32_t lossCount = 0;
    int32_t battleCount = 0;
    int32_t totalExp = 0;
    int32_t damageDealt = 0;
    int32_t damageTaken = 0;
    int32_t menuCursor = 0;
    int32_t menuCount = 0;
    int32_t enemyTargets[20] = {};
    int32_t allyTargets[20] = {};
    int32_t eventTargets[20] = {};
    int32_t eventTargetCount = 0;
    int32_t itemCursor = 0;
    int32_t swapCursor = 0;
    int32_t weaponCycleSlot = 0;
    int32_t weaponSlot = 0;
    int32_t carryCandidate = -1;
    int32_t carriedUnit = -1;
    uint8_t itemMenuMode = 0;
    int32_t targetCount = 0;
    int32_t tradeCount = 0;
    int32_t targetCursor = 0;
    int32_t menuFrames = 0;
    uint8_t canUndoMove = 1;
    int32_t bondStatA = 0;
    int32_t bondAmountA[3] = {};
    int32_t bondStatB = 0;
    int32_t bondAmountB[3] = {};
    int32_t commandFlags[25] = {};
    int32_t menuCommands[25] = {};
    int32_t bondRank[kPlayerCount] = {};
    int32_t nearPartners[4] = {-1, -1, -1, -1};
};

// The player unit at `index` of the field's player list; null for an index
// that names none.
CPlayerCharacter* PlayerUnit(int32_t index);
