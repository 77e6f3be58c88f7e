// The records of a slot file whose lines the writer and the reader share:
// each names its fields once, line by line as the layout table has them, and
// is run with a writing or a reading line visitor.
#pragma once

#include "game/field/CEventBaseObject.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/CTrapBaseObject.h"
#include "game/unit/CBaseCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <cstdint>

// A one-byte flag on a line: written as 0 or 1, scanned as a flag.
struct SlotFlag {
    uint8_t& value;
};

namespace slotrecords {

// The twelve stats in the file's order.
template <class V>
void Stats(V& v, CBaseCharacter& u)
{
    int32_t* s = u.stats;
    v.Stats(u.level, u.exp, u.maxHp, u.hp, s[STAT_STR], s[STAT_MAG], s[STAT_SKILL], s[STAT_LUCK], s[STAT_SPEED],
            s[STAT_DEF], s[STAT_RES], s[STAT_MOVE]);
}

// The party block's seven lines of one player unit.
template <class V>
void Party(V& v, CPlayerCharacter& u)
{
    v.Line(SlotFlag{u.joined}, u.mapPresence);
    v.Line(u.cellX, u.cellY);
    Stats(v, u);
    v.Line(u.actionState);
    int32_t* b = u.bondRank;
    v.Line(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13]);
    v.Line(u.stageScore, u.mvpCount, u.winCount, u.lossCount, u.totalExp, u.battleCount);
    v.Line(u.damageDealt, u.damageTaken);
}

// Lines 2 to 5 of a player unit's map state (line 1 has the reader's own
// steps around it).
template <class V>
void PlayerOnMap(V& v, CPlayerCharacter& u)
{
    v.Line(u.cellX, u.cellY);
    Stats(v, u);
    v.Line(u.actionState, u.trapHold, u.ailment, u.side, SlotFlag{u.standGuard});
    v.Line(u.carriedUnit);
}

// Lines 2 to 10 of an enemy or third-faction unit.
template <class V>
void UnitBody(V& v, CBaseCharacter& u)
{
    v.Line(SlotFlag{u.defeated});
    Stats(v, u);
    v.Line(u.actionState);
    v.Line(u.trapHold, u.ailment, u.ailmentTurns);
    v.Line(u.aiParam2, u.aiTrigger1, u.aiTrigger2);
    v.Line(u.aiWork, u.aiSwitched1, u.aiSwitched2);
    v.Line(u.aiPlacedMode, u.aiMode1, u.aiMode2);
    v.Line(u.aiMode);
    v.Line(u.aiSwitchTurn, u.aiParam);
}

// Lines 11 to 20 of an enemy: the done bytes of its fight talks.
template <class V>
void FightTalksDone(V& v, CBaseCharacter& u)
{
    for (uint8_t& done : u.fightTalks.done)
        v.Line(SlotFlag{done});
}

template <class V>
void MapObject(V& v, CMapBaseObject& o)
{
    v.Line(o.durability[1]);
    v.Line(SlotFlag{o.broken});
}

// Lines 2 to 4 of a trap.
template <class V>
void TrapBody(V& v, CTrapBaseObject& t)
{
    v.Line(SlotFlag{t.visible}, t.targetSide);
    v.Line(t.turnsLeft, t.state);
    v.Line(SlotFlag{t.removed});
}

template <class V>
void Event(V& v, CEventBaseObject& e)
{
    v.Line(e.cellX, e.cellY, e.value);
    v.Line(SlotFlag{e.visible}, e.step);
    v.Line(e.counter);
    v.Line(SlotFlag{e.gone}, e.runState);
}

}  // namespace slotrecords
