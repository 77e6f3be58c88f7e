#include "game/battle/Victory.h"

#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/EnemyPhase.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/EventKinds.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"

namespace {

constexpr int32_t kAnyChapter = -1;  // the row of every chapter not listed
constexpr int32_t kNoUnit = -1;

// ---- Defeat ----

struct DefeatRow {
    int32_t chapter;
    int32_t mustStand[2];  // player unit ids whose fall loses the stage
    bool foodStores;       // lost when the food stores are gone or the army falls
};

constexpr DefeatRow kDefeatRules[] = {
    {1, {4, kNoUnit}, false},       {2, {6, kNoUnit}, false},  {3, {7, kNoUnit}, false},
    {5, {kNoUnit, kNoUnit}, false}, {6, {10, kNoUnit}, false}, {7, {11, kNoUnit}, false},
    {8, {9, kNoUnit}, false},       {11, {kNoUnit, kNoUnit}, true}, {12, {5, kNoUnit}, false},
    {18, {0, 1}, false},            {kAnyChapter, {1, kNoUnit}, false},
};

// ---- Victory ----

enum VictoryKind {
    WIN_NEVER,          // the stage ends through events or the seize command
    WIN_BOSS_DEFEATED,  // an enemy of the row's type id is defeated
    WIN_ALL_WITHDRAWN,  // someone withdrew and nobody is left on the map
    WIN_TURN_REACHED,   // the turn count reaches the row's number
    WIN_ROUTED,         // no enemy is left, back in 10 or at the enemy phase's end
};

struct VictoryRow {
    int32_t chapter;
    VictoryKind kind;
    int32_t value;
};

constexpr VictoryRow kVictoryRules[] = {
    {1, WIN_NEVER, 0},          {14, WIN_NEVER, 0},         {18, WIN_NEVER, 0},
    {2, WIN_BOSS_DEFEATED, 72}, {5, WIN_BOSS_DEFEATED, 27}, {20, WIN_BOSS_DEFEATED, 85},
    {7, WIN_ALL_WITHDRAWN, 0},  {10, WIN_ALL_WITHDRAWN, 0}, {12, WIN_ALL_WITHDRAWN, 0},
    {15, WIN_ALL_WITHDRAWN, 0}, {17, WIN_ALL_WITHDRAWN, 0}, {8, WIN_TURN_REACHED, 8},
    {kAnyChapter, WIN_ROUTED, 0},
};

// The chapter's row, or the last row (every other chapter).
template <class Row, size_t N>
const Row& RuleOf(const Row (&rows)[N])
{
    for (const Row& row : rows)
        if (row.chapter == g_Chapter)
            return row;
    return rows[N - 1];
}

bool FoodStoresLeft()
{
    for (const CEventBaseObject* event : g_Field.events)
        if (event && event->typeId == EVENT_FOOD_STORE && !event->gone)
            return true;
    return false;
}

bool ArmyFallen()
{
    for (const CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP && !unit->defeated)
            return false;
    return true;
}

bool BossDefeated(int32_t typeId)
{
    for (const CEnemyCharacter* unit : g_Field.enemies)
        if (unit && unit->unitId == typeId && unit->defeated)
            return true;
    return false;
}

bool AllWithdrawn()
{
    bool withdrawn = false;
    for (const CPlayerCharacter* unit : g_Field.players) {
        if (!unit)
            continue;
        if (unit->mapPresence == PRESENCE_ON_MAP)
            return false;
        withdrawn = withdrawn || unit->mapPresence == PRESENCE_WITHDRAWN;
    }
    return withdrawn;
}

bool VictoryHolds(const VictoryRow& rule)
{
    switch (rule.kind) {
    case WIN_NEVER: return false;
    case WIN_BOSS_DEFEATED: return BossDefeated(rule.value);
    case WIN_ALL_WITHDRAWN: return AllWithdrawn();
    case WIN_TURN_REACHED: return g_TurnCount >= rule.value;
    case WIN_ROUTED:
        return g_Field.livingEnemies <= 0 &&
               (g_BattleMap.subState == BMS_PLAYER_IDLE || g_BattleMap.subState == BMS_ENEMY_PHASE_END);
    }
    return false;
}

bool InRange(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

// The first unit in list order with the best stage score above 0 among those
// on the map or withdrawn and standing; null when nobody scored.
CPlayerCharacter* BestUnit()
{
    CPlayerCharacter* best = nullptr;
    for (CPlayerCharacter* unit : g_Field.players) {
        if (!unit || unit->defeated ||
            (unit->mapPresence != PRESENCE_ON_MAP && unit->mapPresence != PRESENCE_WITHDRAWN))
            continue;
        if (unit->stageScore > 0 && (!best || unit->stageScore > best->stageScore))
            best = unit;
    }
    return best;
}

constexpr int32_t kBonusPerEvent = 500;
constexpr int32_t kBonusPickupValue = 4;

struct BonusRow {
    int32_t chapter;
    int32_t eventType;
    int32_t value;  // the event's value that counts; -1 any
};

constexpr BonusRow kMoneyBonus[] = {
    {6, EVENT_PICKUP, kBonusPickupValue},
    {11, EVENT_FOOD_STORE, -1},
};

int32_t MoneyBonus()
{
    int32_t bonus = 0;
    for (const BonusRow& row : kMoneyBonus) {
        if (row.chapter != g_Chapter)
            continue;
        for (const CEventBaseObject* event : g_Field.events)
            if (event && event->typeId == row.eventType && !event->gone && (row.value < 0 || event->value == row.value))
                bonus += kBonusPerEvent;
    }
    return bonus;
}

constexpr int32_t kTutorialSlots[] = {55, 56, 57, 58};

}  // namespace

void CheckDefeat()
{
    const DefeatRow& rule = RuleOf(kDefeatRules);
    for (const CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->defeated && (unit->unitId == rule.mustStand[0] || unit->unitId == rule.mustStand[1]))
            GameOver();
    if (!rule.foodStores)
        return;
    if (g_Field.events.empty() || !FoodStoresLeft())
        GameOver();
    if (g_Field.players.empty() || ArmyFallen())
        GameOver();
}

bool VictoryTestRuns(int32_t subState)
{
    if (subState >= BMS_OTHER_PHASE_END || InRange(subState, BMS_FIGHT, BMS_AFTER_FIGHT_TALK))
        return false;
    if ((subState == BMS_ENEMY_INTERRUPT || subState == BMS_ENEMY_AI) &&
        InRange(g_Field.enemyAiStep, kEnemyFightStepFirst, kEnemyFightStepLast))
        return false;
    return !(subState == BMS_OTHER_AI && InRange(g_Field.otherAiStep, kOtherFightStepFirst, kOtherFightStepLast));
}

void CheckVictory()
{
    g_Field.CountLivingUnits();
    if (!VictoryHolds(RuleOf(kVictoryRules)))
        return;
    StageClear();
    g_BattleMap.subState = BMS_STAGE_CLEAR;
}

void StageClear()
{
    KestaSound::Play(static_cast<uint32_t>(g_SeStageclear), 0);
    if (g_BgmPlayers.currentId != BGM_NONE)
        g_BgmPlayers.Play(BGM_NONE);
    g_BattleMap.resultFadeA = 0;
    g_BattleMap.resultFadeB = 0;
    g_BattleMap.stateFrames = 0;
    g_BattleMap.resultAlpha = 255;
    g_BattleMap.mvpUnit = 0;
    if (CPlayerCharacter* best = BestUnit()) {
        g_BattleMap.mvpUnit = best->unitId;
        ++best->mvpCount;
    }
    if (g_Chapter == 0)
        for (int32_t slot : kTutorialSlots)
            releaseSprite(slot);
    g_BattleMap.money += MoneyBonus();
    // A damaged slot file can leave any chapter number: no record then.
    if (g_Chapter >= 0 && g_Chapter < kSaveChapterCount) {
        g_SaveData.chapterClearTurns[g_Chapter] = g_TurnCount;
        g_SaveData.chapterMvp[g_Chapter] = g_BattleMap.mvpUnit;
    }
}
