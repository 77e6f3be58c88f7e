/*
 * Deletes the field's objects in two groups, so that a stage's units and objects can go while the
 * players, items and effects stay. Emptying each list after its deletes leaves no dangling
 * pointers and makes a repeated call do nothing.
 */
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

namespace {

template <class T>
void FreeAll(std::vector<T*>& list)
{
    for (T* element : list)
        delete element;
    list.clear();
}

}  // namespace

void DestroyStageObjects()
{
    FreeAll(g_Field.enemies);
    FreeAll(g_Field.mapObjects);
    FreeAll(g_Field.traps);
    FreeAll(g_Field.events);
    FreeAll(g_Field.others);
}

void DestroyPlayersAndItems()
{
    FreeAll(g_Field.players);
    g_ItemPool.playerItems.clear();
    g_ItemPool.enemyItems.clear();
    g_ItemPool.otherItems.clear();
    FreeAll(g_Field.effects);
}
