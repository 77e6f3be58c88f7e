// One roster row as the generated unit constructors apply it (tables under
// game/unit/data, classes in the generated game/unit/UnitClasses.h). Texts are
// the game's Shift-JIS strings.
#pragma once

#include "game/unit/CBaseCharacter.h"

#include <cstdint>

class CEnemyCharacter;
class COtherCharacter;
class CPlayerCharacter;

// A fight-talk or fight-flag row: condition, partner player id (-1 any) and
// the talk id or stage-flag number; its done byte starts at 0.
struct RosterTalk {
    int32_t condition;
    int32_t partner;
    int32_t id;
};

struct UnitRosterRow {
    const char* name;
    const char* className;
    const char* description;
    const char* classDescription;
    int32_t unitId;
    int32_t kind;
    int32_t spriteY;
    int32_t faceX;
    int32_t faceY;
    int32_t level;
    int32_t hp;
    int32_t stats[STAT_COUNT];
    int32_t initialMove;                // enemies and bosses
    int32_t growth[STAT_COUNT];         // str .. speed, then HP
    int32_t statCaps[kStatCapCount];    // players
    int32_t usableKinds[2];             // -1 none
    uint8_t flying;
    uint8_t armoured;
    uint8_t statusImmune;
    uint8_t trapBreaker[2];
    int32_t mapMark;
    int32_t bondStatA;                  // players: BondStat, -1 none
    int32_t bondAmountA[3];
    int32_t bondStatB;
    int32_t bondAmountB[3];
    int32_t talkCount;
    RosterTalk talks[kFightRows];
    int32_t flagCount;
    RosterTalk flags[kFightRows];
};

// What the generated constructors run after their base constructor.
void ApplyEnemyRow(CEnemyCharacter& unit, const UnitRosterRow& row);
void ApplyPlayerRow(CPlayerCharacter& unit, const UnitRosterRow& row);
void ApplyOtherRow(COtherCharacter& unit, const UnitRosterRow& row);
