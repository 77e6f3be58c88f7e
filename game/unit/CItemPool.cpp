/*
 * Creates items from catalogue numbers, keeps them in one list per side and maintains the links
 * between player units and their items. Units store list indexes, so Append keeps each serial
 * equal to the item's position, and the clear methods reset a list and its counter together. Spent
 * items leave an inventory without leaving the list, which keeps other units' indexes valid. The
 * two page builders write into the same kindLists and kindCounts, so each call replaces the
 * previous result.
 */
#include "game/unit/CItemPool.h"

#include "game/field/CField.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/ItemClasses.h"

#include <algorithm>

CItemPool g_ItemPool;

namespace {

// The kind-list group of an item kind; -1 for kinds the pages do not show.
int32_t KindListOf(int32_t kind)
{
    // Relies on the weapon kinds being consecutive, 1 to 8.
    if (kind >= ITEM_DAGGER && kind <= ITEM_SLINGSHOT)
        return KIND_LIST_WEAPONS;
    switch (kind) {
    case ITEM_FIRE_MAGIC:
    case ITEM_WIND_ICE_MAGIC: return KIND_LIST_MAGIC;
    case ITEM_HEAL_STAFF:
    case ITEM_STATUS_STAFF: return KIND_LIST_STAVES;
    // Groups do not follow kind order here: trap kind 14 gives group 3, ribbon kind 13 gives group
    // 4.
    case ITEM_TRAP: return KIND_LIST_TRAPS;
    case ITEM_RIBBON: return KIND_LIST_RIBBONS;
    case ITEM_CONSUMABLE: return KIND_LIST_CONSUMABLES;
    default: return -1;
    }
}

// Appends a made item to `list`, stamping its number and the list's serial.
int32_t Append(CItemPool::ItemList& list, int32_t& nextSerial, int32_t CBaseItem::*serial,
               std::unique_ptr<CBaseItem> item, int32_t number)
{
    if (!item)
        return -1;
    item->number = number;
    (*item).*serial = nextSerial;
    list.push_back(std::move(item));
    // The counter moves only with the push, so a list of 3 items has serials 0 to 2 and the next
    // one gets 3.
    return nextSerial++;
}

void GiveNewItem(int32_t playerIndex, int32_t number)
{
    // The item is made before the unit is looked up, so without a unit it stays in the pool with
    // holder 0, in the bag.
    const int32_t index = g_ItemPool.CreatePlayerItem(number);
    CPlayerCharacter* unit = PlayerUnit(playerIndex);
    if (!unit || index < 0)
        return;
    unit->TakeItem(index);
    unit->CompactInventory();
}

}  // namespace

CBaseItem* CItemPool::At(const ItemList& list, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(list.size()))
        return nullptr;
    return list[index].get();
}

int32_t CItemPool::CreatePlayerItem(int32_t number)
{
    return Append(playerItems, nextPlayerSerial, &CBaseItem::playerSerial, ItemCatalogue::MakePlayerItem(number),
                  number);
}

int32_t CItemPool::CreateEnemyItem(int32_t number)
{
    return Append(enemyItems, nextEnemySerial, &CBaseItem::enemySerial, ItemCatalogue::MakeEnemyItem(number), number);
}

int32_t CItemPool::CreateOtherItem(int32_t number)
{
    return Append(otherItems, nextOtherSerial, &CBaseItem::otherSerial, ItemCatalogue::MakeOtherItem(number), number);
}

template <typename Listed>
void CItemPool::BuildKindLists(Listed listed)
{
    // Only the counts are cleared; entries of kindLists at or past a group's count are leftovers
    // and must not be read.
    std::fill(std::begin(kindCounts), std::end(kindCounts), 0);
    for (const auto& item : playerItems) {
        const int32_t group = KindListOf(item->kind);
        // Each page holds 200 serials; further items of a group are not listed.
        if (group < 0 || !listed(*item) || kindCounts[group] >= kKindListSize)
            continue;
        kindLists[group][kindCounts[group]++] = item->playerSerial;
    }
}

void CItemPool::BuildUsableKindLists()
{
    BuildKindLists([](const CBaseItem& item) { return item.HasUsesLeft(); });
}

void CItemPool::BuildBagKindLists()
{
    BuildKindLists([](const CBaseItem& item) { return item.holder == 0; });
}

void CItemPool::ClearPlayerItems()
{
    playerItems.clear();
    nextPlayerSerial = 0;
}

void CItemPool::ClearEnemyItems()
{
    enemyItems.clear();
    nextEnemySerial = 0;
}

void CItemPool::ClearOtherItems()
{
    otherItems.clear();
    nextOtherSerial = 0;
}

void CItemPool::Reset()
{
    ClearPlayerItems();
    ClearEnemyItems();
    ClearOtherItems();
    tradeSide = 0;
    selectedSerial = -1;
    std::fill(std::begin(kindCounts), std::end(kindCounts), 0);
}

void CItemPool::DropSpentItems()
{
    for (CPlayerCharacter* unit : g_Field.players) {
        if (!unit)
            continue;
        // After a drop the slot holds the next item, which is looked at too.
        for (int slot = 0; slot < kInventorySlots;) {
            // An empty slot holds -1, which PlayerItem turns into null, so the walk passes it and
            // the loop ends.
            CBaseItem* item = PlayerItem(unit->items[slot]);
            if (!item || item->HasUsesLeft() || item->restoresEachChapter) {
                ++slot;
                continue;
            }
            // Both ends of the link are cut: the slot is emptied, and holder -1 keeps the item out
            // of the bag lists, which want 0.
            unit->items[slot] = -1;
            item->holder = -1;
            unit->CompactInventory();
            // The dropped item may have been the equipped one.
            unit->PickEquippedWeapon();
        }
    }
}

void GiveStartingItems()
{
    GiveNewItem(0, 1);    // セブンスダガー
    GiveNewItem(0, 100);  // トラバサミ
    GiveNewItem(1, 5);    // リアの弓
}

bool PlayerPoolHasItem(int32_t number)
{
    const auto& items = g_ItemPool.playerItems;
    // Finds spent and dropped items too, as they stay in the list.
    return std::any_of(items.begin(), items.end(), [number](const auto& item) { return item->number == number; });
}

void CountPlayerInventories()
{
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit)
            unit->inventoryCount =
                static_cast<int32_t>(std::count_if(std::begin(unit->items), std::end(unit->items),
                                                   [](int32_t slot) { return slot != -1; }));
}

void RestorePerChapterItems()
{
    for (const auto& item : g_ItemPool.playerItems)
        if (item->restoresEachChapter)
            item->usesSpent = 0;
}
