// The player phase on a bare 20 x 20 battle map of chapter 1 (no victory,
// no defeat while unit 4 stands): hand-placed units and objects, and frames
// of the real battle map with buttons held as a player holds them.
#pragma once

#include "tests/game/battle/BattleWorld.h"

#include "game/battle/CMapCursor.h"
#include "game/battle/PlayerPhase.h"
#include "game/unit/FieldCells.h"

#include <vector>

namespace battletest {

class PlayerPhaseWorld : public BattleWorld {
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        Restart();
    }

    // A fresh field for the next case of a table.
    static void Restart()
    {
        ResetWorld();
        ResetVirtualButtons();
        MakePlayers();
        g_Chapter = 1;
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        g_BattleMap.stateFrames = 10;
    }

    // A ready player unit on the map with a movement value and some HP.
    static CPlayerCharacter& Unit(int id, int32_t x, int32_t y, int32_t move = 5)
    {
        CPlayerCharacter& unit = PutPlayer(id, x, y);
        unit.stats[STAT_MOVE] = move;
        unit.maxHp = unit.hp = 20;
        unit.joined = 1;
        return unit;
    }

    // One frame of the battle map with `down` the buttons held down now.
    static void Step(uint16_t down = 0)
    {
        SetInputMasks(down);
        UpdateBattleMap();
    }

    // A press: one frame down, one frame up.
    static void Press(uint16_t button)
    {
        Step(button);
        Step(0);
    }

    // Cursor onto a cell and the unit there selected (state 11).
    static void Select(const CBaseCharacter& unit)
    {
        g_MapCursor.SetCell(unit.cellX, unit.cellY);
        Press(INPUT_BUTTON1);
    }

    // Each direction pressed in turn.
    static void Walk(std::initializer_list<uint16_t> directions)
    {
        for (uint16_t d : directions)
            Press(d);
    }

    static std::vector<int32_t> PathCodes()
    {
        return std::vector<int32_t>(g_MapCursor.path, g_MapCursor.path + g_MapCursor.stepsLeft);
    }
};

}  // namespace battletest
