// The search the enemy decisions use beyond a unit's reach: cell tests,
// hostility, the attack positions around a target and a best-first path
// search from the unit to its targets over the whole map.
#pragma once

#include <cstdint>
#include <vector>

class CBaseCharacter;
class CEventBaseObject;

struct ApproachTarget {
    int32_t x = 0;
    int32_t y = 0;
    CBaseCharacter* unit = nullptr;  // none for a cell target (an event)
};

struct AttackPosition {
    int32_t x = 0;
    int32_t y = 0;
    int32_t depth = 0;
    CBaseCharacter* target = nullptr;
};

struct SearchNode {
    int32_t x = 0;
    int32_t y = 0;
    int32_t cost = 0;
    int32_t code = 0;      // direction back to the previous cell, 0 none
    int32_t estimate = 0;  // smallest distance to a target
    int32_t total = 0;
    int32_t link = -1;     // index of the attack position it came through, -1 none
};

struct ApproachStep {
    int32_t x = 0;
    int32_t y = 0;
    int32_t cost = 0;
    int32_t code = 0;
};

struct CandidateCell {
    int32_t x = 0;
    int32_t y = 0;
    int32_t rank = 0;
};

struct ApproachResult {
    std::vector<ApproachStep> steps;  // from the unit's cell to the goal; empty: none
    int32_t cost = 0;
    int32_t total = 0;
    CBaseCharacter* target = nullptr;
};

// Whether `unit` may enter the cell: on the map, terrain by flight, blocking
// events only as doors of type 202 with doors open, hostile units blocking
// (hostileCost below 0) or costing hostileCost more. The step cost (at least
// 1) goes to costOut when given.
bool CanEnterCell(const CBaseCharacter& unit, int32_t x, int32_t y, bool doorsOpen, int32_t* costOut,
                  int32_t hostileCost);
// On the map, terrain allowed, no blocking event, and the unit's own cell or
// free of units.
bool CanStandOn(const CBaseCharacter& unit, int32_t x, int32_t y);
// Enemies are hostile to the player and the third faction; those two are allied.
bool IsHostile(const CBaseCharacter& a, const CBaseCharacter& b);
// The weapon's maximum and minimum range; (0, 0) unarmed.
void GetWeaponRange(const CBaseCharacter& unit, int32_t& maxRange, int32_t& minRange);
// The unit on a cell by the unit layers, or null.
CBaseCharacter* UnitAtCell(int32_t x, int32_t y);
// The blocking event of a cell's first (or, with `second`, second) event layer.
CEventBaseObject* BlockingEventAt(int32_t x, int32_t y, bool second = false);
bool IsAdjacent(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Appends the target and the cells from which `unit` can attack it with the
// given range (doors closed, hostile units blocking, standable) at depth 0.
void CollectAttackPositions(const CBaseCharacter& unit, int32_t maxRange, int32_t minRange, CBaseCharacter& target,
                            std::vector<ApproachTarget>& targets, std::vector<AttackPosition>& positions);

// Best-first search from the unit's cell to the nearest target: the node of
// smallest total first, ties to the earliest added; an overwritten node keeps
// its place. Empty steps when no target is reached. The result lives in the
// search's own memory, which the thread keeps for its next search (so that
// searches allocate nothing once it has grown): it stays valid until then.
const ApproachResult& FindApproachPath(const CBaseCharacter& unit, const std::vector<ApproachTarget>& targets,
                                       const std::vector<AttackPosition>& positions, bool doorsOpen,
                                       int32_t hostileCost);

// The target and position lists of one approach, kept by the thread from
// one decision to the next for the same reason; emptied when handed out.
struct ApproachLists {
    std::vector<ApproachTarget> targets;
    std::vector<AttackPosition> positions;
};
ApproachLists& KeptApproachLists();
