// A clean world for the bond tests without the engine: the fourteen roster
// player units, no bonds, no shared battles, no items, an empty effect ring,
// a fresh talk manager and the preparation screen's globals at their start.
#pragma once

#include "game/adv/ADVManager.h"
#include "game/camp/BondMenu.h"
#include "game/camp/Bonds.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/field/FieldEffect.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace bondtest {

// One pair's rank, set in both units' entries.
struct RankSetting {
    int32_t a, b, rank;
};

class BondWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeWorld();
        g_Field.CreatePlayers();
        g_Field.AllocateEffects();
        ResetBonds();
    }
    void TearDown() override { FreeWorld(); }

    static void FreeWorld()
    {
        for (CPlayerCharacter* unit : g_Field.players)
            delete unit;
        g_Field.players.clear();
        for (FieldEffect* effect : g_Field.effects)
            delete effect;
        g_Field.effects.clear();
        g_Field.effectCursor = 0;
        g_ItemPool.Reset();
        DestroyTalkManagers();
        ResetPreparation();
        ResetBondMenu();
        g_Scene = SCENE_TITLE;
    }

    // No bonds, no shared battles, no items, no effects, no talk requested;
    // scene 3.
    static void ResetBonds()
    {
        for (CPlayerCharacter* unit : g_Field.players) {
            std::fill(std::begin(unit->bondRank), std::end(unit->bondRank), 0);
            unit->ClearInventory();
        }
        std::fill(&g_PairSortieCount[0][0], &g_PairSortieCount[0][0] + kPlayerCount * kPlayerCount, 0);
        g_ItemPool.Reset();
        for (FieldEffect* effect : g_Field.effects)
            *effect = FieldEffect();
        g_Field.effectCursor = 0;
        DestroyTalkManagers();
        g_Scene = SCENE_PREPARATION;
    }

    static CPlayerCharacter& Unit(int32_t i) { return *g_Field.players[i]; }

    // Both units' entries for the pair.
    static void SetRank(int32_t a, int32_t b, int32_t rank)
    {
        Unit(a).bondRank[b] = rank;
        Unit(b).bondRank[a] = rank;
    }
    // The pair's shared battles (nothing for an index outside 0-13).
    static void SetCount(int32_t a, int32_t b, int32_t count)
    {
        const int32_t lo = std::min(a, b), hi = std::max(a, b);
        if (lo >= 0 && hi < kPlayerCount)
            g_PairSortieCount[lo][hi] = count;
    }

    // A fresh world with these ranks and the pair (a, b)'s shared battles.
    static void Arrange(const std::vector<RankSetting>& ranks, int32_t a, int32_t b, int32_t count)
    {
        ResetBonds();
        for (const RankSetting& s : ranks)
            SetRank(s.a, s.b, s.rank);
        SetCount(a, b, count);
    }

    // The talk id last requested of the full-screen talk manager; -1 for none.
    static int32_t TalkRequested() { return g_ADVManager ? g_ADVManager->lastTalkId() : -1; }

    static std::vector<FieldEffect> ActiveEffects()
    {
        std::vector<FieldEffect> out;
        for (const FieldEffect* e : g_Field.effects)
            if (e->active)
                out.push_back(*e);
        return out;
    }
    static std::vector<int32_t> RewardNotes()
    {
        std::vector<int32_t> out;
        for (const FieldEffect& e : ActiveEffects())
            if (e.kind == FX_REWARD_NOTE)
                out.push_back(static_cast<int32_t>(e.value));
        return out;
    }

    static bool Holds(int32_t unit, int32_t index)
    {
        const CPlayerCharacter& u = Unit(unit);
        return std::find(std::begin(u.items), std::end(u.items), index) != std::end(u.items);
    }

    // Everything a request may change: every rank, every count, the items,
    // the skill of unit 10, the scene.
    static std::vector<int32_t> Snapshot()
    {
        std::vector<int32_t> s;
        for (const CPlayerCharacter* unit : g_Field.players) {
            s.insert(s.end(), std::begin(unit->bondRank), std::end(unit->bondRank));
            s.insert(s.end(), std::begin(unit->items), std::end(unit->items));
        }
        s.insert(s.end(), &g_PairSortieCount[0][0], &g_PairSortieCount[0][0] + kPlayerCount * kPlayerCount);
        s.push_back(static_cast<int32_t>(g_ItemPool.playerItems.size()));
        s.push_back(Unit(10).stats[STAT_SKILL]);
        s.push_back(g_Scene);
        s.push_back(static_cast<int32_t>(ActiveEffects().size()));
        return s;
    }
};

}  // namespace bondtest
