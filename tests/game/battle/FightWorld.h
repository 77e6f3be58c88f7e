// A clean field with player unit 0 on the right and one enemy (or
// third-faction unit) on the left, items made to measure, scripted rule
// rolls, and a trace of what each fight frame played and showed.
#pragma once

#include "game/battle/CBattleScene.h"
#include "game/battle/FightSeams.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/UnitSound.h"

#include "tests/game/field/FieldTestWorld.h"

#include <deque>
#include <ostream>
#include <vector>

namespace fighttest {

// A unit's fighting values and its weapon; kind 0 is no weapon.
struct Fighter {
    int32_t kind = 0;
    int32_t power = 0;
    int32_t hit = 100;   // the unit's derived hit, critical and avoid
    int32_t crit = 0;
    int32_t avoid = 0;
    int32_t str = 0;
    int32_t mag = 0;
    int32_t luck = 0;
    int32_t def = 0;
    int32_t res = 0;
    int32_t speed = 0;
    int32_t hp = 30;
    int32_t maxHp = 30;
    int32_t level = 1;
    int32_t uses = 20;   // uses left
    int32_t rangeMin = 1;
    int32_t rangeMax = 1;
    int32_t number = 0;  // catalogue number written into the item
    uint8_t flying = 0;
    uint8_t armoured = 0;
    uint8_t immune = 0;
    uint8_t fixed = 0;
    uint8_t vsFlying = 0;
    uint8_t vsArmoured = 0;
    int32_t attack = 0;
};

struct HeardEffect {
    int32_t frame;
    int32_t number;
    float x;
    float y;
};

struct Popup {
    int32_t frame;
    int32_t kind;
    float value;
    float param;
    float x;
    float y;
};

inline std::deque<int32_t>& Rolls()
{
    static std::deque<int32_t> rolls;
    return rolls;
}
inline int& UnscriptedRolls()
{
    static int n = 0;
    return n;
}
inline std::vector<int32_t>& Heard()
{
    static std::vector<int32_t> heard;
    return heard;
}
inline std::vector<HeardEffect>& Effects()
{
    static std::vector<HeardEffect> effects;
    return effects;
}

inline int32_t ScriptedRoll()
{
    if (Rolls().empty()) {
        ++UnscriptedRolls();
        return 100;
    }
    const int32_t r = Rolls().front();
    Rolls().pop_front();
    return r;
}

constexpr int32_t kSoundBase = 500;  // shared sound handle i stands for kSoundBase + i

class FightWorld : public FieldTestWorld {
protected:
    static constexpr int32_t kPlayerX = 4;
    static constexpr int32_t kPlayerY = 5;
    static constexpr int32_t kFoeX = 5;
    static constexpr int32_t kFoeY = 5;

    void SetUp() override
    {
        FieldTestWorld::SetUp();
        MakePlayers();
        Rolls().clear();
        UnscriptedRolls() = 0;
        Heard().clear();
        Effects().clear();
        for (size_t i = 0; i < kSharedSoundCount; ++i)
            *kSharedSounds[i].handle = kSoundBase + static_cast<int32_t>(i);
        SetFightRoll(&ScriptedRoll);
        SetFightListeners([](int32_t h) { Heard().push_back(h); },
                          [](int32_t n, float x, float y) { Effects().push_back({g_BattleScene.frame, n, x, y}); });
        SetUnitSoundListener([](int h) { Heard().push_back(h); });
        g_BattleMap.battleAnimation = 1;
        g_BattleMap.expWindowMode = 2;
        g_BattleMap.subState = BMS_FIGHT;
        g_InputHold = 0;
        g_InputTrigger = 0;
        g_MapScroll = CMapScroll();
    }

    void TearDown() override
    {
        SetFightRoll(nullptr);
        SetFightListeners(nullptr, nullptr);
        SetUnitSoundListener(nullptr);
        for (size_t i = 0; i < kSharedSoundCount; ++i)
            *kSharedSounds[i].handle = -1;
        g_InputHold = 0;
        g_InputTrigger = 0;
        FieldTestWorld::TearDown();
    }

    // The weapon of `f` made in `side`'s list; its index, -1 for kind 0.
    static int32_t MakeWeapon(int32_t side, const Fighter& f)
    {
        if (f.kind == 0)
            return -1;
        const int32_t index = side == SIDE_PLAYER ? g_ItemPool.CreatePlayerItem(1)
                              : side == SIDE_ENEMY ? g_ItemPool.CreateEnemyItem(1)
                                                   : g_ItemPool.CreateOtherItem(1);
        CBaseItem* item = side == SIDE_PLAYER ? g_ItemPool.PlayerItem(index)
                          : side == SIDE_ENEMY ? g_ItemPool.EnemyItem(index)
                                               : g_ItemPool.OtherItem(index);
        item->kind = f.kind;
        item->power = f.power;
        item->number = f.number;
        item->maxUses = 20;
        item->usesSpent = 20 - f.uses;
        item->rangeMin = f.rangeMin;
        item->rangeMax = f.rangeMax;
        item->fixedDamage = f.fixed;
        item->effective[EFFECTIVE_VS_FLYING] = f.vsFlying;
        item->effective[EFFECTIVE_VS_ARMOURED] = f.vsArmoured;
        return index;
    }

    static void Apply(CBaseCharacter& u, int32_t side, const Fighter& f)
    {
        u.equippedItem = MakeWeapon(side, f);
        u.hit = f.hit;
        u.critical = f.crit;
        u.avoid = f.avoid;
        u.attack = f.attack;
        u.effStats[STAT_STR] = f.str;
        u.effStats[STAT_MAG] = f.mag;
        u.effStats[STAT_LUCK] = f.luck;
        u.effStats[STAT_DEF] = f.def;
        u.effStats[STAT_RES] = f.res;
        u.effStats[STAT_SPEED] = f.speed;
        u.hp = f.hp;
        u.maxHp = f.maxHp;
        u.effMaxHp = f.maxHp;
        u.level = f.level;
        u.flying = f.flying;
        u.armoured = f.armoured;
        u.statusImmune = f.immune;
        u.name = side == SIDE_PLAYER ? "right" : "left";
    }

    // Player 0 on the right and a foe of `leftSide` on the left, one cell
    // apart; the scene set up as a starter would.
    CBaseCharacter& Meet(const Fighter& left, const Fighter& right, int32_t leftSide = SIDE_ENEMY,
                          int32_t firstStriker = 1)
    {
        CPlayerCharacter& p = PutPlayer(0, kPlayerX, kPlayerY);
        Apply(p, SIDE_PLAYER, right);
        CBaseCharacter* foe = leftSide == SIDE_ENEMY ? static_cast<CBaseCharacter*>(PutEnemy(kFoeX, kFoeY))
                                                     : PutOther(kFoeX, kFoeY, 1);
        Apply(*foe, leftSide, left);
        g_BattleScene.StartFight(leftSide, 0, SIDE_PLAYER, 0, firstStriker, 1);
        return *foe;
    }

    // Runs the fight to its end (at most `limit` frames); the steps it went
    // through, one entry per change.
    std::vector<int32_t> RunFight(int limit = 2000)
    {
        std::vector<int32_t> steps;
        for (int i = 0; i < limit && g_BattleScene.step != 0; ++i) {
            if (steps.empty() || steps.back() != g_BattleScene.step)
                steps.push_back(g_BattleScene.step);
            Frame();
        }
        return steps;
    }

    // One fight frame; new popups are kept with the frame they came in.
    void Frame()
    {
        const int32_t cursor = g_Field.effectCursor;
        lastFrame = g_BattleScene.frame + 1;
        g_BattleScene.Update();
        for (int32_t c = cursor; c != g_Field.effectCursor; c = (c + 1) % g_Field.effectCapacity) {
            const FieldEffect& e = *g_Field.effects[c];
            popups.push_back({lastFrame, e.kind, e.value, e.param, e.x, e.y});
        }
    }

    static CBaseItem* PlayerWeapon() { return g_ItemPool.PlayerItem(Player(0).equippedItem); }
    static CBaseItem* EnemyWeapon() { return g_ItemPool.EnemyItem(g_Field.enemies[0]->equippedItem); }

    std::vector<Popup> popups;
    int32_t lastFrame = 0;  // the frame the last Update ran as
};

}  // namespace fighttest
