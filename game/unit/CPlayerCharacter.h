// The unit class of the fourteen player characters: the command menu, the
// battle record, carrying and the bonds on top of the base unit. The field
// keeps the fourteen units for the whole run, unit id = list position. Its
// derived stats work on effective values and add item raises, bond bonuses
// from adjacent partners and the stand-guard raise; an unarmed player unit
// has no attack at all.
#pragma once

#include "game/unit/CBaseCharacter.h"
#include "game/unit/UnitCommands.h"

constexpr int kPlayerCount = 14;
constexpr int kBondRanks = 3;
constexpr int kNearPartnerSlots = 4;
constexpr int kMaxExp = 99;
// The player unit that can carry another (id = list position).
constexpr int32_t kCarrierId = 13;

// The weapon name of a player unit without a weapon.
extern const char* const kUnarmedWeaponName;

class CEventBaseObject;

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
    // Equipment (game/unit/Equipment.cpp). After an item was used: keeps the
    // equipped item while it has uses, else equips the first held item of
    // `kind` with uses left among the first two usable kinds.
    virtual void ReequipAfterUse(int32_t kind);
    // Equip the weapon of inventory slot N when it has uses left and is of
    // the first usable kind (slot 0) or of the first two (slots 1-4).
    virtual void EquipWeaponSlot0();
    virtual void EquipWeaponSlot1();
    virtual void EquipWeaponSlot2();
    virtual void EquipWeaponSlot3();
    virtual void EquipWeaponSlot4();
    // The same for heal staves and ribbons, and the choice of a trap item as
    // the command's item. Nothing in the game calls these ten.
    virtual void EquipSupportSlot0();
    virtual void EquipSupportSlot1();
    virtual void EquipSupportSlot2();
    virtual void EquipSupportSlot3();
    virtual void EquipSupportSlot4();
    virtual void SelectTrapSlot0();
    virtual void SelectTrapSlot1();
    virtual void SelectTrapSlot2();
    virtual void SelectTrapSlot3();
    virtual void SelectTrapSlot4();

    // exp += n, at most 99 (the fight raises levels itself); totalExp += n.
    virtual void AddExp(int32_t n);

    // The command menu (game/unit/CommandMenu.cpp): the offers by the rules
    // of each command, the menu's cursor, decide and cancel.
    virtual void BuildCommandMenu();
    virtual void UpdateCommandMenu();
    virtual void CheckAttack();
    virtual void CheckSupport();
    virtual void CheckTalk();
    virtual void CheckTrap();
    virtual void CheckCarry();
    virtual void CheckTrade();
    virtual void CheckStatusStaff();
    virtual void CheckPush();
    virtual void CheckDoors();
    virtual void CheckChests();
    virtual void CheckCellEvent();
    virtual void CheckBlocks();
    virtual void AddBlockTarget(int32_t eventIndex);
    virtual void AddChestTarget(int32_t eventIndex);
    virtual void AddDoorTarget(int32_t eventIndex);

    // The choice steps of the commands (game/unit/CommandChoices.cpp), one
    // frame each.
    virtual void UpdateStaffChoice();
    virtual void UpdateRibbonChoice();
    virtual void UpdateTrapChoice();
    // Whether the neighbouring cell below, above, left or right may take a trap.
    virtual bool CanSetTrapDown();
    virtual bool CanSetTrapUp();
    virtual bool CanSetTrapLeft();
    virtual bool CanSetTrapRight();
    virtual void UseSelectedItem();
    // Unit 0 uncovers the hidden traps of the 5 x 5 square around it.
    virtual void RevealTraps();
    virtual void UpdateAttackTarget();
    virtual void UpdateSupportTarget();
    virtual void UpdateTrapCell();
    virtual void UpdateChestChoice();
    virtual void UpdateDoorChoice();
    virtual void UpdateBlockChoice();
    virtual void UpdateCarry();
    virtual void UpdateDrop();
    virtual void UpdateUnitItemMenu();
    // Adds this unit's two bond bonuses, at its rank with the receiver, to
    // the effective stats of player unit `receiverId`. A receiver outside
    // 0-13, a rank outside 1-3 or a bond stat outside 0-6 adds nothing.
    virtual void ApplyBondBonusTo(int32_t receiverId);

    // The map sprite, its icons, HP bar and panels, and the bond hearts
    // around the selected unit (game/unit/UnitDraw.cpp).
    void Draw() override;
    // The status page with the near partners' names.
    void DrawStatusScreen() override;
    // The items, greyed where the current sub-state cannot choose them.
    void DrawItemList(float x, float y) override;
    // The command menu beside the unit, every frame while it is open.
    virtual void DrawCommandMenu();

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
    int32_t enemyTargets[kTargetListSize] = {};
    int32_t allyTargets[kTargetListSize] = {};
    int32_t eventTargets[kTargetListSize] = {};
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
    int32_t commandFlags[kCommandPositions] = {};
    int32_t menuCommands[kCommandPositions] = {};
    int32_t bondRank[kPlayerCount] = {};
    int32_t nearPartners[kNearPartnerSlots] = {-1, -1, -1, -1};

private:
    void DrawBondHearts() const;
    bool CanChooseInList(const CBaseItem& item) const;
    // The item in inventory slot `slot` (0-4); null for an empty slot, a
    // slot outside 0-4 or an index that names no player item.
    CBaseItem* HeldItem(int32_t slot) const;
    // True when `kind` is among the first `count` usable kinds.
    bool UsesKind(int32_t kind, int count) const;
    // The item of `slot` when it has uses left, its kind fits and it is of
    // the first usable kind (slot 0) or of the first two (slots 1-4).
    const CBaseItem* EquippableAt(int32_t slot, bool (*kindFits)(int32_t)) const;
    // The equip and trap-choice rules of one slot; true when they took it.
    bool EquipWeaponAt(int32_t slot);
    bool EquipSupportAt(int32_t slot);
    bool SelectTrapAt(int32_t slot);

    void OfferItemCommands(const CBaseItem& item);
    void Offer(int32_t command) { commandFlags[CommandPosition(command)] = command; }
    void ListEnemiesInReach();
    void AddAllyTarget(int32_t id, int64_t distance);
    void ListTradePartners();
    // Calls `add` with each neighbouring cell's event index, layer by layer,
    // for the layers in which some neighbour holds a blocking event.
    void GatherEventTargets(void (CPlayerCharacter::*add)(int32_t));
    // Offers `command` for an event of one of its two types (a chest only
    // while it has not run) and, in the command's own sub-state, lists it.
    void AddEventTarget(int32_t eventIndex, int32_t command);
    bool CanSetTrap(int32_t dir);
    CEventBaseObject* HouseEventOnCell() const;
    void DecideCommand();
    void CancelCommandMenu();
    // Wait and stand guard: the unit is done.
    void EndCommandAction();

    // One frame of an item list: the cursor, cancel back to the menu (with
    // the cancel sound when `cancelSound`) and the item decided on, if any.
    const CBaseItem* ItemListDecide(bool cancelSound);
    void ChooseEventTarget(void (CPlayerCharacter::*check)(), int32_t command);
    void ActOnEvent(CEventBaseObject& event, int32_t command);
    int32_t CarryCandidateAt(int32_t dir) const;
    // Carry and drop: the carrier may go on with what is left of its move.
    void MoveOnAfterCarrying();
    void CycleWeapon();
    void MoveMapCursorToSelf() const;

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
