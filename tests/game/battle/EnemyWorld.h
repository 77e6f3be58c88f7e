// A clean field with the fight's scripted rolls for the enemy and
// third-faction machines: units made to measure on a 20 x 20 map, a talk
// manager that logs, and a trace of the machine's step per frame.
#pragma once

#include "game/battle/EnemyDecisions.h"
#include "game/battle/EnemyPhase.h"

#include "tests/game/battle/FightWorld.h"
#include "tests/game/shell/ChapterTrace.h"

#include <utility>
#include <vector>

namespace enemytest {

using fighttest::Fighter;

// A run of frames the machine spent at one step.
struct StepRun {
    int32_t step;
    int32_t frames;
    bool operator==(const StepRun& o) const { return step == o.step && frames == o.frames; }
};

inline std::ostream& operator<<(std::ostream& os, const StepRun& r) { return os << r.step << " x" << r.frames; }

class EnemyWorld : public fighttest::FightWorld {
protected:
    void SetUp() override
    {
        FightWorld::SetUp();
        g_BattleMap.subState = BMS_ENEMY_AI;
        g_MapScroll.settled = 1;
        g_PlayerActionCount = 0;
        std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
        ResetEnemyMachine();
    }

    // Fighting values with base stats equal to the effective ones, a move
    // and a behaviour mode.
    static void Equip(CBaseCharacter& u, int32_t side, const Fighter& f, int32_t move, int32_t mode)
    {
        Apply(u, side, f);
        for (int s = 0; s < STAT_COUNT; ++s)
            u.stats[s] = u.effStats[s];
        u.effStats[STAT_MOVE] = u.stats[STAT_MOVE] = move;
        u.weaponKind = f.kind;
        u.usableKinds[0] = f.kind;
        u.aiMode = mode;
        u.mapPresence = PRESENCE_ON_MAP;
    }

    static CEnemyCharacter& Enemy(int32_t x, int32_t y, const Fighter& f, int32_t move, int32_t mode)
    {
        CEnemyCharacter& u = *PutEnemy(x, y);
        Equip(u, SIDE_ENEMY, f, move, mode);
        return u;
    }

    static COtherCharacter& Other(int32_t x, int32_t y, const Fighter& f, int32_t move, int32_t mode)
    {
        COtherCharacter& u = *PutOther(x, y, 0);
        Equip(u, SIDE_OTHER, f, move, mode);
        return u;
    }

    static CPlayerCharacter& Hero(int id, int32_t x, int32_t y, const Fighter& f)
    {
        CPlayerCharacter& p = PutPlayer(id, x, y);
        Equip(p, SIDE_PLAYER, f, 5, 0);
        return p;
    }

    // The decision of enemy `index` as the machine's decision frame runs it.
    static void Decide(int32_t index, void (CField::*decide)())
    {
        g_Field.RebuildLayers();
        g_Field.enemyAiUnit = index;
        g_Field.enemies[static_cast<size_t>(index)]->ComputeMoveRange();
        g_Field.aiActionKind = AI_ACT_PLAYER;
        (g_Field.*decide)();
    }

    // One frame of the battle map's order for these machines: the layers,
    // the state's frame count, then the machine of the sub-state.
    void MachineFrame()
    {
        const int32_t before = g_BattleMap.subState;
        g_Field.RebuildLayers();
        ++g_BattleMap.stateFrames;
        int32_t step = 0;
        if (before == BMS_OTHER_AI) {
            step = g_Field.otherAiStep;
            RunOtherPhase();
        } else {
            step = g_Field.enemyAiStep;
            before == BMS_ENEMY_INTERRUPT ? g_Field.UpdateEnemyInterrupt() : g_Field.UpdateEnemyPhase();
        }
        if (!trace.empty() && trace.back().step == step)
            ++trace.back().frames;
        else
            trace.push_back({step, 1});
        if (step == AI_FIGHT || (before == BMS_OTHER_AI && step == 8))
            ++fightFrames;
    }

    // Frames until the sub-state leaves `state` (at most `limit`).
    bool RunWhile(int32_t state, int limit = 5000)
    {
        for (int i = 0; i < limit; ++i) {
            if (g_BattleMap.subState != state)
                return true;
            MachineFrame();
        }
        return g_BattleMap.subState != state;
    }

    // Frames until the machine's step is `step` (at most `limit`).
    bool RunToStep(int32_t step, bool other = false, int limit = 500)
    {
        for (int i = 0; i < limit; ++i) {
            if ((other ? g_Field.otherAiStep : g_Field.enemyAiStep) == step)
                return true;
            MachineFrame();
        }
        return false;
    }

    std::vector<int32_t> StepsOf() const
    {
        std::vector<int32_t> steps;
        for (const StepRun& r : trace)
            steps.push_back(r.step);
        return steps;
    }

    static void Row(FightTriggerRows& rows, int i, int32_t kind, int32_t partner, int32_t id)
    {
        rows.condition[i] = kind;
        rows.partner[i] = partner;
        rows.id[i] = id;
    }

    LoggedTalks talks;
    std::vector<StepRun> trace;
    int fightFrames = 0;
};

// A sword fighter with the given attack; base stats through the other
// arguments.
inline Fighter Sword(int32_t attack, int32_t def = 0, int32_t hp = 30, int32_t rangeMax = 1)
{
    Fighter f;
    f.kind = ITEM_ENEMY_SWORD;
    f.attack = attack;
    f.def = def;
    f.hp = hp;
    f.maxHp = hp;
    f.rangeMax = rangeMax;
    return f;
}

// No weapon at all.
inline Fighter Bare(int32_t def = 0, int32_t hp = 30)
{
    Fighter f;
    f.def = def;
    f.hp = hp;
    f.maxHp = hp;
    return f;
}

}  // namespace enemytest
