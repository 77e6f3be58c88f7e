#include "game/unit/CPlayerCharacter.h"

#include "game/field/CField.h"
#include "game/unit/CBaseItem.h"

#include <algorithm>

CPlayerCharacter::CPlayerCharacter()
{
    kind = UNIT_PLAYER;
    side = SIDE_PLAYER;
    mapPresence = PRESENCE_ON_MAP;
}

void CPlayerCharacter::TakeItem(int32_t index)
{
    CBaseItem* item = ItemAt(index);
    if (!item)
        return;
    DropStaleSlots();
    PackSlots();
    int32_t* slot = std::find(std::begin(items), std::end(items), -1);
    if (slot == std::end(items)) {
        item->holder = 0;
        return;
    }
    *slot = index;
    item->holder = unitId + 1;
    PickEquippedWeapon();
}

CPlayerCharacter* PlayerUnit(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(g_Field.players.size()))
        return nullptr;
    return g_Field.players[index];
}
