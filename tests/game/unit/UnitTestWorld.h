// A clean game world for each unit test: empty item lists, an empty 20 x 20
// map with cleared layers and an effect ring, no stage flags, and helpers that
// put units and items on it. Everything made here is freed at the end.
#pragma once

#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/TrapKinds.h"
#include "game/shell/ChapterFlow.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <gtest/gtest.h>

#include <vector>

class UnitTestWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWorld();
        g_Field.AllocateEffects();
    }

    void TearDown() override { ResetWorld(); }

    static void ResetWorld()
    {
        g_ItemPool.Reset();
        FreeAll(g_Field.players);
        FreeAll(g_Field.enemies);
        FreeAll(g_Field.others);
        FreeAll(g_Field.mapObjects);
        FreeAll(g_Field.traps);
        FreeAll(g_Field.events);
        FreeAll(g_Field.effects);
        g_Field.effectCursor = 0;
        g_Field.selectedUnit = 0;
        ClearFieldLayers();
        g_MapMaxX = 19;
        g_MapMaxY = 19;
        g_BattleMap = CBattleMap();
        g_BattleScene = CBattleScene();
        g_TurnCount = 1;
        g_NextTrapIndex = 0;
    }

    template <typename T>
    static void FreeAll(std::vector<T*>& list)
    {
        for (T* p : list)
            delete p;
        list.clear();
    }

    // Fourteen player units, ids 0-13, in the field's list.
    static void MakePlayers()
    {
        for (int id = 0; id < kPlayerCount; ++id) {
            auto* unit = new CPlayerCharacter();
            unit->unitId = id;
            g_Field.players.push_back(unit);
        }
    }

    // An enemy of `kind` (1 human, 2 monster, 4 boss) appended to the field
    // with its serial; it may use swords, enemy magic and rods.
    static CEnemyCharacter* MakeEnemy(int32_t kind = UNIT_HUMAN_ENEMY, int32_t unitId = 1)
    {
        auto* unit = new CEnemyCharacter();
        unit->kind = kind;
        unit->side = SIDE_ENEMY;
        unit->unitId = unitId;
        unit->serial = static_cast<int32_t>(g_Field.enemies.size());
        const int32_t kinds[] = {ITEM_ENEMY_SWORD, ITEM_ENEMY_MAGIC, ITEM_ENEMY_ROD, ITEM_ENEMY_HEAL_STAFF,
                                 ITEM_RIBBON, ITEM_TRAP};
        std::copy(std::begin(kinds), std::end(kinds), unit->usableKinds);
        g_Field.enemies.push_back(unit);
        return unit;
    }

    static COtherCharacter* MakeOther()
    {
        auto* unit = new COtherCharacter();
        unit->kind = UNIT_OTHER;
        unit->side = SIDE_OTHER;
        unit->unitId = 120;
        unit->serial = static_cast<int32_t>(g_Field.others.size());
        unit->usableKinds[0] = ITEM_ENEMY_SWORD;
        g_Field.others.push_back(unit);
        return unit;
    }

    // A map object with `avoidBonus` on cell (x, y), as the layer rebuild
    // would enter it.
    static void PutMapObject(int32_t x, int32_t y, int32_t avoidBonus, int32_t layerKind = 6)
    {
        auto* object = new CMapBaseObject();
        object->avoidBonus = avoidBonus;
        g_Field.Cell(LAYER_OBJECT_KIND, x, y) = layerKind;
        g_Field.Cell(LAYER_OBJECT_INDEX, x, y) = static_cast<int32_t>(g_Field.mapObjects.size());
        g_Field.mapObjects.push_back(object);
    }

    // The active effects of the ring in the order they were started.
    static std::vector<FieldEffect> ActiveEffects()
    {
        std::vector<FieldEffect> out;
        for (int i = 0; i < g_Field.effectCursor; ++i)
            if (g_Field.effects[i]->active)
                out.push_back(*g_Field.effects[i]);
        return out;
    }
};
