// The commands of a player unit's command menu. A command's position in
// CPlayerCharacter::commandFlags fixes the menu order; it is the command's
// id except for the door, which shares the chest's position and wins over it.
#pragma once

#include <cstdint>

enum UnitCommand : int32_t {
    CMD_SEIZE = 1,
    CMD_SHOP = 2,
    CMD_CHEST = 3,
    CMD_DOOR = 4,
    CMD_TALK = 5,
    CMD_HOUSE = 6,
    CMD_WITHDRAW = 7,
    CMD_ATTACK = 8,
    CMD_TRAP = 9,
    CMD_DANCE = 10,
    CMD_STAFF = 12,  // 11 and 18 are never offered
    CMD_CARRY = 13,
    CMD_DROP = 14,
    CMD_PUSH = 15,
    CMD_TRADE = 16,
    CMD_ITEM = 17,
    CMD_BLOCK = 19,
    CMD_WAIT = 20,
    CMD_STAND_GUARD = 21,
};

constexpr int32_t CommandPosition(int32_t command)
{
    return command == CMD_DOOR ? CMD_CHEST : command;
}

constexpr int kCommandPositions = 25;
constexpr int kTargetListSize = 20;  // each of the three target lists

// The units whose own rules the menu knows.
constexpr int32_t kLeadUnit = 0;       // reveals hidden traps after waiting
constexpr int32_t kKeyUnit = 5;        // opens chests and doors
constexpr int32_t kCarrierUnit = 13;   // carries a comrade
constexpr bool IsPushingUnit(int32_t unitId)
{
    return unitId == 3 || unitId == 12;
}

// Item numbers with a rule of their own in the menu.
constexpr int32_t kPurifyingStaff = 70;  // cures ailments instead of healing
constexpr int32_t kWhiteRibbon = 60;     // lets an ally that has acted act again
constexpr bool IsStatRibbon(int32_t number)
{
    return number >= 61 && number <= 64;
}
constexpr bool IsHealingConsumable(int32_t number)
{
    return number >= 150 && number <= 154;
}

// A list cursor moved to `cursor`, wrapped into 0..count-1; 0 for an empty list.
constexpr int32_t WrapCursor(int32_t cursor, int32_t count)
{
    if (count <= 0)
        return 0;
    const int32_t wrapped = cursor % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}
