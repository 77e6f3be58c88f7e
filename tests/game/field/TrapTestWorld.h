// A field for the trap tests: fourteen player units (unit 0 the lead, on the
// map), helpers to put units and traps on cells, and drivers for the battle
// map's per-frame trap step and for a turn-end trap's run.
#pragma once

#include "FieldTestWorld.h"

#include "game/field/TrapKinds.h"
#include "game/shell/MapScroll.h"

#include <cstring>
#include <vector>

struct PlayedEffect {
    int32_t number;
    float x, y;
};

class TrapTestWorld : public FieldTestWorld {
protected:
    void SetUp() override
    {
        FieldTestWorld::SetUp();
        ResetMapScroll();
        MakePlayers();
        PutPlayer(0, 19, 19).level = 10;  // the lead, out of the way
        g_BattleMap.subState = BMS_PLAYER_IDLE;
        Played().clear();
        SetTrapEffectListener([](int32_t number, float x, float y) { Played().push_back({number, x, y}); });
    }

    void TearDown() override
    {
        SetTrapEffectListener(nullptr);
        FieldTestWorld::TearDown();
    }

    static std::vector<PlayedEffect>& Played()
    {
        static std::vector<PlayedEffect> played;
        return played;
    }

    // A placed trap aimed at `side` with `param`.
    static CTrapBaseObject* Trap(int32_t type, int32_t x, int32_t y, int32_t side, int32_t param = 0)
    {
        CTrapBaseObject* trap = g_Field.PlaceTrap(x, y, type, param);
        if (trap)
            trap->targetSide = side;
        return trap;
    }

    template <class Kind>
    static Kind* TrapAs(int32_t x, int32_t y, int32_t side, int32_t param = 0)
    {
        return dynamic_cast<Kind*>(Trap(Kind::kType, x, y, side, param));
    }

    static void Stats(CBaseCharacter& unit, int32_t hp, int32_t def, int32_t res, int32_t level = 5)
    {
        unit.hp = hp;
        unit.maxHp = hp;
        unit.effStats[STAT_DEF] = def;
        unit.effStats[STAT_RES] = res;
        unit.level = level;
    }

    static CEnemyCharacter& Enemy(int32_t x, int32_t y, int32_t hp = 40, int32_t def = 10, int32_t res = 5)
    {
        CEnemyCharacter& unit = *PutEnemy(x, y);
        Stats(unit, hp, def, res);
        return unit;
    }

    static CPlayerCharacter& Ally(int id, int32_t x, int32_t y, int32_t hp = 40, int32_t def = 10, int32_t res = 5)
    {
        CPlayerCharacter& unit = PutPlayer(id, x, y);
        Stats(unit, hp, def, res);
        return unit;
    }

    static COtherCharacter& Other(int32_t x, int32_t y, int32_t hp = 40, int32_t def = 10, int32_t res = 5)
    {
        COtherCharacter& unit = *PutOther(x, y, 0);
        Stats(unit, hp, def, res);
        return unit;
    }

    // One battle-map frame: the layers, then the per-frame trap step.
    static void Frame()
    {
        g_Field.RebuildLayers();
        g_Field.UpdateTraps();
    }

    // One turn end of a turn-end trap, run frame by frame as the turn-end
    // runner does; the number of frames it ran.
    static int RunAtTurnEnd(CTrapBaseObject& trap, int limit = 2000)
    {
        trap.state = TRAP_SPRUNG;
        int frames = 0;
        while (trap.state == TRAP_SPRUNG && frames < limit) {
            g_Field.RebuildLayers();
            trap.Update();
            ++frames;
        }
        return frames;
    }

    static int Count(int32_t kind, float value = -1.0f)
    {
        int n = 0;
        for (const FieldEffect& e : ActiveEffects())
            if (e.kind == kind && (value < 0.0f || e.value == value))
                ++n;
        return n;
    }

    static std::vector<FieldEffect> Effects(int32_t kind)
    {
        std::vector<FieldEffect> out;
        for (const FieldEffect& e : ActiveEffects())
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    static void ClearEffects() { ResetFieldEffects(); }
};
