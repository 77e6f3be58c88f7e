// A small stand-in for the battle map's event runners: the per-frame
// updates, a phase hook's marking and run step, and a whole turn end or
// enemy phase start with its talks answered at once. Talks asked are
// recorded in order.
#pragma once

#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/StageFile.h"

#include <vector>

namespace eventrunner {

constexpr int32_t kPlayerRun = 2;
constexpr int32_t kEnemyRun = 55;
constexpr int32_t kEnemyTalk = 56;
constexpr int32_t kTurnEndRun = 73;
constexpr int32_t kTurnEndTalk = 74;
constexpr int32_t kStandaloneTalk = 76;

// An event through the field's factory, as a stage placement makes it.
inline CEventBaseObject* PlaceEvent(int32_t typeId, int32_t x, int32_t y, int32_t value, float param11 = 0.0f,
                                    int32_t flagIndex = 0)
{
    CObjectChip placement;
    placement.typeId = typeId;
    placement.x = x;
    placement.y = y;
    placement.state = static_cast<float>(value);
    placement.value1 = param11;
    placement.param1 = flagIndex;
    return g_Field.CreateEvent(placement);
}

inline bool OfHook(const CEventBaseObject* e, int32_t hook)
{
    return e && !e->gone && e->phaseHook == hook;
}

// The layers rebuilt, then Update of every per-frame event (the list is
// re-read after each call: an update may add enemies, never events).
inline void PerFrameUpdates()
{
    g_Field.RebuildLayers();
    for (size_t i = 0; i < g_Field.events.size(); ++i) {
        CEventBaseObject* e = g_Field.events[i];
        if (e && !e->gone && e->perFrame)
            e->Update();
    }
}

// The mark state of a hook: true when an event was marked.
inline bool MarkHook(int32_t hook, int32_t turn)
{
    bool marked = false;
    for (CEventBaseObject* e : g_Field.events) {
        if (!OfHook(e, hook))
            continue;
        if (hook == TURN_END) {
            if (e->turn == 0)
                e->runState = EVENT_RUNNING;
            else if (e->turn > 0 && e->turn == turn)
                e->runState = EVENT_PENDING;
            else
                continue;
        } else {
            e->runState = EVENT_PENDING;
        }
        e->Rearm();
        marked = true;
    }
    return marked;
}

// One frame of a hook's run state; false once nothing of the hook is
// pending or running (the runner then moves on).
inline bool RunHookStep(int32_t hook)
{
    bool running = false;
    for (CEventBaseObject* e : g_Field.events)
        running = running || (OfHook(e, hook) && e->runState == EVENT_RUNNING);
    if (!running)
        for (CEventBaseObject* e : g_Field.events)
            if (OfHook(e, hook) && e->runState == EVENT_PENDING) {
                e->runState = EVENT_RUNNING;
                break;
            }
    for (size_t i = 0; i < g_Field.events.size(); ++i) {
        CEventBaseObject* e = g_Field.events[i];
        if (OfHook(e, hook) && e->runState == EVENT_RUNNING)
            e->Update();
    }
    for (CEventBaseObject* e : g_Field.events)
        if (OfHook(e, hook) && (e->runState == EVENT_PENDING || e->runState == EVENT_RUNNING))
            return true;
    return false;
}

// The talk the events asked last, -1 for none.
inline int32_t LastTalk()
{
    return ADVMapManager::getInstance()->lastTalkId();
}

struct PhaseResult {
    int frames = 0;              // frames the phase's runner took
    std::vector<int32_t> talks;  // talks asked, in order
};

// A whole hook phase from its mark state: per-frame updates and the run
// step each frame; a talk state (or a stand-alone talk) ends in the frame
// after it began. Stops when the runner would move on, at `limit` frames, or
// when something left the phase (game over, stage clear).
inline PhaseResult RunPhase(int32_t hook, int32_t runState, int32_t talkState, int limit = 400)
{
    PhaseResult result;
    g_BattleMap.subState = runState;
    if (!MarkHook(hook, g_TurnCount))
        return result;
    int32_t lastTalk = LastTalk();
    auto noteTalk = [&] {
        if (LastTalk() != lastTalk) {
            lastTalk = LastTalk();
            result.talks.push_back(lastTalk);
        }
    };
    while (result.frames < limit) {
        ++result.frames;
        PerFrameUpdates();
        noteTalk();
        if (g_BattleMap.subState == talkState) {
            g_BattleMap.subState = runState;
            continue;
        }
        if (g_BattleMap.subState == kStandaloneTalk) {
            g_BattleMap.subState = g_BattleMap.returnState;
            continue;
        }
        if (g_BattleMap.subState != runState)
            break;
        const bool goesOn = RunHookStep(hook);
        noteTalk();
        if (!goesOn)
            break;
    }
    return result;
}

inline PhaseResult TurnEnd(int limit = 400)
{
    return RunPhase(TURN_END, kTurnEndRun, kTurnEndTalk, limit);
}

inline PhaseResult EnemyPhaseStart(int limit = 400)
{
    return RunPhase(ENEMY_PHASE_START, kEnemyRun, kEnemyTalk, limit);
}

}  // namespace eventrunner
