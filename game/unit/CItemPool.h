// The owner of every item of the game: one list per side (player, enemy,
// third faction), the three factories by catalogue number, the small
// inventory upkeep the battle and the preparation screen call, and the six
// kind lists of the preparation screen's item pages. Units hold items only as
// indexes into their side's list; an item's serial for its list is its
// position there.
#pragma once

#include "game/unit/CBaseItem.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr int kKindListCount = 6;
constexpr int kKindListSize = 200;

// The groups of the preparation screen's item pages.
enum KindList {
    KIND_LIST_WEAPONS = 0,  // kinds 1-8
    KIND_LIST_MAGIC = 1,    // 9, 10
    KIND_LIST_STAVES = 2,   // 11, 12
    KIND_LIST_TRAPS = 3,    // 14
    KIND_LIST_RIBBONS = 4,  // 13
    KIND_LIST_CONSUMABLES = 5,  // 15
};

class CItemPool {
public:
    using ItemList = std::vector<std::unique_ptr<CBaseItem>>;

    // The factories: the item of a catalogue number appended to its side's
    // list with its number and serial stamped. They return the new item's
    // index, or -1 (nothing made, counter unchanged) for a number the
    // factory's catalogue does not list.
    int32_t CreatePlayerItem(int32_t number);
    int32_t CreateEnemyItem(int32_t number);
    int32_t CreateOtherItem(int32_t number);

    // The item at `index` of a list; null for an index outside it.
    CBaseItem* PlayerItem(int32_t index) const { return At(playerItems, index); }
    CBaseItem* EnemyItem(int32_t index) const { return At(enemyItems, index); }
    CBaseItem* OtherItem(int32_t index) const { return At(otherItems, index); }

    // The six kind lists of items with uses left, held or in the bag.
    void BuildUsableKindLists();
    // The six kind lists of the items in the bag, spent or not.
    void BuildBagKindLists();

    // Destroy a list's items and restart its serials at 0. Units that still
    // hold indexes into the list must be emptied by the caller.
    void ClearPlayerItems();
    void ClearEnemyItems();
    void ClearOtherItems();

    // Everything back to the state of program start (for tests).
    void Reset();

    // Takes every spent item that does not restore out of the player units'
    // inventories (holder -1); the items stay in the list.
    void DropSpentItems();

    ItemList playerItems;
    ItemList enemyItems;
    ItemList otherItems;
    int32_t nextPlayerSerial = 0;
    int32_t nextEnemySerial = 0;
    int32_t nextOtherSerial = 0;
    int32_t tradeSide = 0;       // trade window: 0 the acting unit's side, 1 the partner's
    int32_t selectedSerial = -1; // player item under the preparation screen's cursor
    int32_t kindCounts[kKindListCount] = {};
    int32_t kindLists[kKindListCount][kKindListSize] = {};

private:
    static CBaseItem* At(const ItemList& list, int32_t index);
    template <typename Listed>
    void BuildKindLists(Listed listed);
};

extern CItemPool g_ItemPool;

// A new game's items: "セブンスダガー" and "トラバサミ" to player unit 0,
// "リアの弓" to player unit 1.
void GiveStartingItems();
// True when some player item has catalogue number `number`.
bool PlayerPoolHasItem(int32_t number);
// Every player unit's inventoryCount := its filled slots.
void CountPlayerInventories();
// Every player item that restores each chapter gets its uses back.
void RestorePerChapterItems();
