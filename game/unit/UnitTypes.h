// The enumerations every unit field and rule is written in.
#pragma once

enum UnitKind {
    UNIT_PLAYER = 0,
    UNIT_HUMAN_ENEMY = 1,
    UNIT_MONSTER_ENEMY = 2,
    UNIT_OTHER = 3,  // third faction
    UNIT_BOSS = 4,
};

enum UnitSide {
    SIDE_PLAYER = 0,
    SIDE_ENEMY = 1,  // bosses included
    SIDE_OTHER = 2,
};

// Order of every stat block of a unit (stats, effStats, the modifiers).
enum StatId {
    STAT_STR = 0,    // 力
    STAT_MAG = 1,    // 魔力
    STAT_LUCK = 2,   // 運
    STAT_DEF = 3,    // 守備
    STAT_RES = 4,    // 魔防
    STAT_SKILL = 5,  // 技
    STAT_SPEED = 6,  // 速さ
    STAT_MOVE = 7,   // 移動
    STAT_COUNT = 8,
};

enum StatusAilment {
    STATUS_NONE = 0,
    STATUS_POISON = 1,
    STATUS_SLEEP = 2,
    STATUS_ACID = 4,            // effective def halved
    STATUS_PLACED = 5,          // enemy placed with behaviour mode 12
    STATUS_WAITING_ALLY = 10,   // ally on the map that joins when talked to
};

enum TrapHold {
    TRAP_HOLD_FREE = 0,
    TRAP_HOLD_LEGHOLD = 1,  // トラバサミ
    TRAP_HOLD_PIT = 2,      // 落とし穴
};

enum UnitActionState {
    ACTION_READY = 0,
    ACTION_TRADED = 8,     // may still act, can no longer undo its move
    ACTION_MOVING_ON = 9,  // after carrying or dropping a comrade
    ACTION_CARRIED = 10,
    ACTION_DONE = 11,
    ACTION_DEFEATED = 13,
};

enum MapPresence {
    PRESENCE_OFF_MAP = 0,
    PRESENCE_ON_MAP = 1,
    PRESENCE_WITHDRAWN = 2,
    PRESENCE_DEFEATED = 3,  // defeated and off the map
};

// Behaviour modes that keep a computer unit in place; a behaviour switch to
// mode 8 keeps the unit's move as it is.
constexpr int kBehaviourStand = 8;

// The stat a bond lends to adjacent partners. Its order is not StatId's:
// StatOfBond maps a code to the stat it raises.
enum BondStat {
    BOND_STR = 0,
    BOND_MAG = 1,
    BOND_SKILL = 2,
    BOND_SPEED = 3,
    BOND_LUCK = 4,
    BOND_DEF = 5,
    BOND_RES = 6,
    BOND_STAT_COUNT = 7,
};

// The StatId a BondStat code raises; -1 for a code outside 0 to 6.
constexpr int StatOfBond(int bondStat)
{
    constexpr int kStats[BOND_STAT_COUNT] = {STAT_STR,   STAT_MAG, STAT_SKILL, STAT_SPEED,
                                             STAT_LUCK,  STAT_DEF, STAT_RES};
    return bondStat >= 0 && bondStat < BOND_STAT_COUNT ? kStats[bondStat] : -1;
}
