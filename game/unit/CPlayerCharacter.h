// The unit class of the fourteen player characters: the command menu, the
// battle record, carrying and the bonds on top of the base unit. The field
// keeps the fourteen units for the whole run, unit id = list position. Its
// derived stats work on effective values and add item raises, bond bonuses
// from adjacent partners and the stand-guard raise; an unarmed player unit
// has no attack at all.
#pragma once

#include "game/unit/CBaseCharacter.h"

constexpr int kPlayerCount = 14;
constexpr int kBondRanks = 3;
constexpr int kNearPartnerSlots = 4;
constexpr int kMaxExp = 99;

// The weapon name of a player unit without a weapon.
extern const char* const kUnarmedWeaponName;

class CPlayerCharacter : public CBaseCharacter {
public:
    CPlayerCharacter();

    // Into the first empty slot with holder = unitId + 1; with all five slots
    // filled the item goes to the bag (holder 0) and the inventory stays.
    void TakeItem(int32_t index) override;
    // Every frame: effective values with bond bonuses, modifiers and the
    // stand-guard raise, the weapon's values, the carried comrade's position
    // (unit 13), avoid, and acid last.
    void UpdateDerivedStats() override;

    // Ends the unit's action from outside the command menu (a trap that
    // catches it, an event): the walk and the range overlay end, the unit has
    // acted, the player's action count rises and the battle map returns to
    // its free cursor.
    virtual void FinishAction();
    // exp += n, at most 99 (the fight raises levels itself); totalExp += n.
    virtual void AddExp(int32_t n);
    // Adds this unit's two bond bonuses, at its rank with the receiver, to
    // the effective stats of player unit `receiverId`. A receiver outside
    // 0-13, a rank outside 1-3 or a bond stat outside 0-6 adds nothing.
    virtual void ApplyBondBonusTo(int32_t receiverId);

    // This unit's bond rank with player `partnerId` when it is 1 to 3, else 0
    // (no bond, or a rank a save file put out of range).
    int32_t BondRankWith(int32_t partnerId) const;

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
    int32_t bondAmountA[kBondRanks] = {};
    int32_t bondStatB = 0;
    int32_t bondAmountB[kBondRanks] = {};
    int32_t commandFlags[25] = {};
    int32_t menuCommands[25] = {};
    int32_t bondRank[kPlayerCount] = {};
    int32_t nearPartners[kNearPartnerSlots] = {-1, -1, -1, -1};

private:
    // Step 2 of UpdateDerivedStats: the bonuses of adjacent partners and the
    // nearPartners list.
    void GatherBondBonuses();
    void ApplyStandGuard();
    void DeriveWeaponValues();
    // Unit 13 takes the comrade it carries along to its own cell.
    void MoveCarriedComrade();
};

// The player unit at `index` of the field's player list; null for an index
// that names none.
CPlayerCharacter* PlayerUnit(int32_t index);
