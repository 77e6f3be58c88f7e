// A clean field for each test: no units, objects, traps or events, a 20 x 20
// map with cleared layers, the effect ring, normal difficulty, chapter 0 and
// a fresh battle map. Everything made here is freed at the end.
#pragma once

#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/PhaseBanner.h"
#include "game/camp/DeploySlots.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/StageFile.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

class FieldTestWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWorld();
        g_Field.AllocateEffects();
    }

    void TearDown() override { ResetWorld(); }

    static void ResetWorld()
    {
        ResetField();
        g_ItemPool.Reset();
        g_MapMaxX = 19;
        g_MapMaxY = 19;
        ClearFieldLayers();
        g_BattleMap = CBattleMap();
        g_BattleScene = CBattleScene();
        g_MapCursor = CMapCursor();
        g_PhaseBanner = PhaseBanner();
        g_SaveData.difficulty = 1;
        g_Chapter = 0;
        g_TurnCount = 1;
        std::fill(std::begin(g_DeploySlotX), std::end(g_DeploySlotX) - 1, -1);
        std::fill(std::begin(g_DeploySlotY), std::end(g_DeploySlotY) - 1, -1);
        std::fill(std::begin(g_DeploySlotFixed), std::end(g_DeploySlotFixed), 0);
    }

    // Fourteen bare player units, ids 0-13, off the map.
    static void MakePlayers()
    {
        for (int id = 0; id < kPlayerCount; ++id) {
            auto* unit = new CPlayerCharacter();
            unit->unitId = id;
            unit->serial = id;
            unit->mapPresence = PRESENCE_OFF_MAP;
            g_Field.players.push_back(unit);
        }
    }

    static CPlayerCharacter& Player(int id) { return *g_Field.players[id]; }

    static CPlayerCharacter& PutPlayer(int id, int32_t x, int32_t y)
    {
        CPlayerCharacter& unit = Player(id);
        unit.mapPresence = PRESENCE_ON_MAP;
        unit.SetCell(x, y);
        return unit;
    }

    static CEnemyCharacter* PutEnemy(int32_t x, int32_t y)
    {
        auto* unit = new CEnemyCharacter();
        unit->side = SIDE_ENEMY;
        unit->serial = static_cast<int32_t>(g_Field.enemies.size());
        unit->cellX = x;
        unit->cellY = y;
        g_Field.enemies.push_back(unit);
        return unit;
    }

    static COtherCharacter* PutOther(int32_t x, int32_t y, int32_t targetsPlayers)
    {
        auto* unit = new COtherCharacter();
        unit->side = SIDE_OTHER;
        unit->serial = static_cast<int32_t>(g_Field.others.size());
        unit->targetsPlayers = targetsPlayers;
        unit->cellX = x;
        unit->cellY = y;
        g_Field.others.push_back(unit);
        return unit;
    }

    // A map object of a chip value's kind through the factory.
    static CMapBaseObject* PutObject(int32_t x, int32_t y, int32_t chip)
    {
        return g_Field.CreateMapObject(x, y, chip);
    }

    // A base event through the factory's shared steps.
    static CEventBaseObject* PutEvent(int32_t x, int32_t y, int32_t typeId, bool blocks = false)
    {
        CObjectChip placement;
        placement.typeId = typeId;
        placement.x = x;
        placement.y = y;
        CEventBaseObject* event = g_Field.AppendEvent(std::make_unique<CEventBaseObject>(), placement);
        event->blocks = blocks ? 1 : 0;
        return event;
    }

    static CTrapBaseObject* PutTrap(int32_t x, int32_t y, int32_t type = 140)
    {
        return g_Field.AppendPlacedTrap(std::make_unique<CTrapBaseObject>(), x, y, type, 0);
    }

    // The active effects of the ring in the order they were started.
    static std::vector<FieldEffect> ActiveEffects()
    {
        std::vector<FieldEffect> out;
        for (FieldEffect* e : g_Field.effects)
            if (e->active)
                out.push_back(*e);
        return out;
    }
};
