// The behaviour modes that look beyond reach: the aggressive approach, the
// hunt, the waypoint, the escape and the thief, with their checks before
// the decision.
#include "game/battle/AttackSearch.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/EnemyDecisions.h"
#include "game/battle/EnemyPhase.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/EventKinds.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>

namespace {

// Calls visit(x, y, cost) for the cells of the square of side 2R + 1 around
// the unit (columns, then rows; outside 0-99 skipped) whose cost is at most
// R and on which it can stand; visit returns true to stop.
template <class Visit>
void ForEachReachableStand(const CBaseCharacter& u, int32_t reach, Visit visit)
{
    // The reach is clamped first: a negative reach still tests the unit's own cell, and a huge one
    // cannot stretch the loops far beyond the map.
    const int32_t r = std::max(0, std::min(reach, kGridSize));
    for (int32_t x = u.cellX - r; x <= u.cellX + r; ++x)
        for (int32_t y = u.cellY - r; y <= u.cellY + r; ++y) {
            // The layer test has to stay first, because the square may stick out of the map and
            // moveCostGrid must not be indexed there. For a unit at column 1 with r = 3, columns
            // -2 and -1 are dropped here.
            if (!IsCellInLayers(x, y) || u.moveCostGrid[x][y] > r || !CanStandOn(u, x, y))
                continue;
            if (visit(x, y, u.moveCostGrid[x][y]))
                return;
        }
}

bool IsWaypointOf(const CEventBaseObject* e, const CBaseCharacter& u)
{
    // The link between unit and point is param12 == aiParam, so several units can share a point
    // and one unit can have several. In other modes aiParam means something else, such as the
    // quarry of the hunt.
    return e && e->typeId == EVENT_MOVE_TO_POINT && !e->gone && e->param12 == u.aiParam;
}

bool IsWithdrawalPoint(const CEventBaseObject* e) { return e && e->typeId == EVENT_WITHDRAWAL && !e->gone; }

bool IsLoot(const CEventBaseObject* e)
{
    // ThiefWork marks a robbed event through these same two fields, gone and runState.
    return e && (e->typeId == EVENT_CHEST || e->typeId == EVENT_FOOD_STORE || e->typeId == EVENT_HOUSE) && !e->gone &&
           e->runState == 0;
}

template <class Match>
bool EventOnCell(int32_t x, int32_t y, Match match)
{
    // The match runs before the cell is read because it also turns away null entries; a new match
    // function must do the same.
    for (const CEventBaseObject* e : g_Field.events)
        if (match(e) && e->cellX == x && e->cellY == y)
            return true;
    return false;
}

// Appends the cells of every event that matches, as targets of the search.
template <class Match>
void AddEventCells(Match match, std::vector<ApproachTarget>& cells)
{
    for (const CEventBaseObject* e : g_Field.events)
        if (match(e))
            cells.push_back({e->cellX, e->cellY, nullptr});
}

// Prepared again with the cursor on the unit, then the search towards the
// cells of the lists' targets (none: nothing chosen).
void ApproachCells(CEnemyCharacter& u, ApproachLists& lists, bool doorsOpen)
{
    // The callers have already searched within reach without success, so the decision is prepared
    // afresh before the long search. They add only targets to the lists, no attack positions.
    g_Field.PrepareEnemyDecision();
    g_MapCursor.SetCell(u.cellX, u.cellY);
    if (lists.targets.empty())
        return;
    g_Field.ApproachTargets(u, g_Field.aiReach, doorsOpen, lists.targets, lists.positions);
}

// The first cell within reach the unit can stand on (and, with `freeOnly`,
// that holds no unit) on which a matching event lies becomes the goal with
// best 10; false when there is none.
template <class Match>
bool GoToEventWithinReach(const CBaseCharacter& u, Match match, bool freeOnly)
{
    // The scan order decides, not the cost: with two matching cells in reach, the one in the
    // smaller column wins even if it is dearer to reach.
    bool found = false;
    ForEachReachableStand(u, g_Field.aiReach, [&](int32_t x, int32_t y, int32_t) {
        if ((freeOnly && g_Field.Cell(LAYER_UNIT_KIND, x, y) != 0) || !EventOnCell(x, y, match))
            return false;
        // The exact value does not matter to ActAtGoal, which only takes a negative best as
        // nothing chosen.
        g_Field.aiBestScore = 10;
        SetAiGoal(x, y);
        found = true;
        return true;
    });
    return found;
}

// The decision prepared and the map cursor on the deciding unit, or null.
CEnemyCharacter* PrepareAtUnit()
{
    g_Field.PrepareEnemyDecision();
    CEnemyCharacter* u = DecidingEnemy();
    if (u)
        g_MapCursor.SetCell(u->cellX, u->cellY);
    return u;
}

bool OtherTargetableByEnemy(const COtherCharacter* o) { return o && !o->defeated; }

}  // namespace

int32_t KeepAwayScore(const CBaseCharacter& u, const CBaseCharacter& p, int32_t d)
{
    const CBaseItem* weapon = UnitWeapon(p);
    if (!weapon)
        return 0;
    // With defence 12 against attack 20 and rangeMax 2, distance 3 scores 53, while distance 2
    // gives 12 - 20 + 2 = -6 and so -20. Any cell out of range thus beats a cell in range unless
    // the guard is far above the attack.
    if (d > weapon->rangeMax)
        return d + 50;
    const int32_t s = u.stats[STAT_DEF] - p.attack + d;
    return s < 0 ? -20 : s;
}

void ApproachNearestHostile(CEnemyCharacter& u)
{
    int32_t maxRange = 0, minRange = 0;
    GetWeaponRange(u, maxRange, minRange);
    ApproachLists& lists = KeptApproachLists();
    for (CPlayerCharacter* p : g_Field.players)
        if (p && !p->defeated && p->actionState != ACTION_CARRIED && p->mapPresence == PRESENCE_ON_MAP &&
            IsHostile(u, *p))
            CollectAttackPositions(u, maxRange, minRange, *p, lists.targets, lists.positions);
    for (COtherCharacter* o : g_Field.others)
        if (OtherTargetableByEnemy(o) && IsHostile(u, *o))
            CollectAttackPositions(u, maxRange, minRange, *o, lists.targets, lists.positions);
    if (lists.targets.empty())
        return;
    const ApproachResult& found = FindApproachPath(u, lists.targets, lists.positions, false, -1);
    // Only the leading steps within this turn's reach are walked. With step costs 1, 3, 4, 6 and a
    // reach of 4, count ends at 3; an empty path gives 0.
    size_t count = 0;
    while (count < found.steps.size() && found.steps[count].cost <= g_Field.aiReach)
        ++count;
    g_Field.FollowApproachPath(u, found.steps, count);
}

void CField::DecideHunt()
{
    PrepareEnemyDecision();
    CEnemyCharacter* u = DecidingEnemy();
    if (!u)
        return;
    ForEachCandidateCell(*u, aiReach, [&](int32_t x, int32_t y, int32_t moved) {
        for (size_t i = 0; i < players.size(); ++i) {
            const CPlayerCharacter* p = players[i];
            if (!PlayerTargetable(p) || p->unitId != u->aiParam)
                continue;
            const int32_t d = CellDistance(x, y, p->cellX, p->cellY);
            const int32_t s = ScoreAttack(COL_HUNT, *u, *p, d, moved);
            // Only a strictly higher score replaces the best, so on a tie the cell visited first
            // stays.
            if (s <= aiBestScore)
                continue;
            aiBestScore = s;
            SetAiGoal(x, y);
            // Only a cell from which the weapon reaches names a target. A better cell out of range
            // is still taken as the goal, as a place to walk to.
            if (InWeaponRange(*u, d)) {
                aiTarget = static_cast<int32_t>(i);
                aiActionKind = AI_ACT_PLAYER;
            }
            MarkBestImproved(*u, d);
        }
    });
    // A best of 0 or more means the first pass found a cell worth taking. With no reach the unit
    // cannot walk, so the long search is left out.
    if (aiBestScore >= 0 || aiReach <= 0)
        return;
    PrepareEnemyDecision();
    g_MapCursor.SetCell(u->cellX, u->cellY);
    // The threshold comes from the stage file: outside the roster nothing is hunted.
    const int32_t index = u->aiParam;
    // Here aiParam serves as an index into players, so both ends are checked before the access,
    // and the entry itself may be null.
    if (index < 0 || index >= static_cast<int32_t>(players.size()) || !players[static_cast<size_t>(index)])
        return;
    // A carried unit cannot be attacked itself, so the search goes for whatever unit stands on its
    // cell instead.
    CBaseCharacter* quarry = players[static_cast<size_t>(index)];
    if (quarry->actionState == ACTION_CARRIED)
        quarry = UnitAtCell(quarry->cellX, quarry->cellY);
    else if (quarry->mapPresence != PRESENCE_ON_MAP)
        quarry = nullptr;
    // The swap above can yield nothing, the deciding unit itself or a unit of a friendly side;
    // none of these may be approached.
    if (!quarry || quarry == u || !IsHostile(*u, *quarry))
        return;
    int32_t maxRange = 0, minRange = 0;
    GetWeaponRange(*u, maxRange, minRange);
    ApproachLists& lists = KeptApproachLists();
    CollectAttackPositions(*u, maxRange, minRange, *quarry, lists.targets, lists.positions);
    ApproachTargets(*u, aiReach, false, lists.targets, lists.positions);
}

void CField::DecideWaypoint()
{
    PrepareEnemyDecision();
    CEnemyCharacter* u = DecidingEnemy();
    if (!u)
        return;
    const auto ours = [u](const CEventBaseObject* e) { return IsWaypointOf(e, *u); };
    // Only a free waypoint cell counts as reachable this turn. Otherwise the unit walks towards
    // all its waypoints, and its mode stays as it is.
    if (!GoToEventWithinReach(*u, ours, true)) {
        ApproachLists& lists = KeptApproachLists();
        AddEventCells(ours, lists.targets);
        ApproachCells(*u, lists, false);
        return;
    }
    g_MapCursor.SetCell(u->cellX, u->cellY);
    // The mode changes now, before the walk, so the next decision already follows aiMode1. The
    // attack is looked for from the goal cell that GoToEventWithinReach has just set.
    u->aiMode = u->aiMode1;
    u->aiSwitched1 = 1;
    AttackFromCell(*u, aiGoalX, aiGoalY, false);
}

void CField::CheckWaypointReached()
{
    CEnemyCharacter* u = DecidingEnemy();
    // This covers a unit that already stands on its waypoint when its turn begins. DecideStep
    // reads aiMode after this check, so the new mode decides in the same turn.
    if (!u || !EventOnCell(u->cellX, u->cellY, [u](const CEventBaseObject* e) { return IsWaypointOf(e, *u); }))
        return;
    u->aiMode = u->aiMode1;
    u->aiSwitched1 = 1;
}

void CField::DecideEscape()
{
    CEnemyCharacter* u = PrepareAtUnit();
    if (!u)
        return;
    // The points are gathered first because their number picks the rule: with none on the map the
    // unit keeps its distance from the players, otherwise it heads for a point.
    ApproachLists& points = KeptApproachLists();
    AddEventCells(IsWithdrawalPoint, points.targets);
    if (points.targets.empty()) {
        ForEachCandidateCell(*u, aiReach, [&](int32_t x, int32_t y, int32_t) {
            for (size_t i = 0; i < players.size(); ++i) {
                const CPlayerCharacter* p = players[i];
                if (!PlayerTargetable(p))
                    continue;
                const int32_t d = CellDistance(x, y, p->cellX, p->cellY);
                const int32_t s = KeepAwayScore(*u, *p, d);
                // Scores are not added up over the players; the highest single pair of cell and
                // player wins.
                if (s <= aiBestScore)
                    continue;
                aiBestScore = s;
                SetAiGoal(x, y);
                // The fleeing unit may still strike from its goal: ActAtGoal attacks when aiTarget
                // is set, so range and remaining uses are both needed here.
                if (InWeaponRange(*u, d) && WeaponUsable(*u))
                    aiTarget = static_cast<int32_t>(i);
            }
        });
        return;
    }
    // With freeOnly false the unit layer is not asked, and CanStandOn alone decides whether the
    // point can be entered.
    if (!GoToEventWithinReach(*u, IsWithdrawalPoint, false))
        ApproachCells(*u, points, false);
}

void CField::CheckWithdrawal()
{
    CEnemyCharacter* u = DecidingEnemy();
    // Leaving the map is expressed by the defeated mark alone and hp stays as it was, so callers
    // must test defeated afterwards, as DecideStep does.
    if (u && EventOnCell(u->cellX, u->cellY, IsWithdrawalPoint))
        u->defeated = 1;
}

void CField::DecideThief()
{
    CEnemyCharacter* u = PrepareAtUnit();
    if (!u)
        return;
    const CEventBaseObject* best = nullptr;
    ForEachReachableStand(*u, aiReach, [&](int32_t x, int32_t y, int32_t cost) {
        for (const CEventBaseObject* e : events) {
            if (!IsLoot(e) || !IsAdjacent(e->cellX, e->cellY, x, y))
                continue;
            // The cheapest cell wins: a cost of 3 scores 97 and beats a cost of 5 with 95.
            if (100 - cost > aiBestScore) {
                aiBestScore = 100 - cost;
                SetAiGoal(x, y);
                best = e;
            }
            // One loot event per cell is enough, since the score depends on the cell's cost only
            // and a second neighbour could not improve it.
            break;
        }
        return false;
    });
    if (best) {
        aiBestScore = 100;
        aiActionKind = AI_ACT_EVENT;
        // The serial is stored, not a list index; ThiefWork finds the event again through
        // EventOfSerial.
        aiTarget = best->serial;
        return;
    }
    // Loot is worked from a neighbouring cell, so the long walk aims at the four sides of each
    // event and leaves out those the unit cannot stand on.
    static const int32_t kSides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    ApproachLists& lists = KeptApproachLists();
    for (const CEventBaseObject* e : events) {
        if (!IsLoot(e))
            continue;
        for (const auto& s : kSides)
            if (CanStandOn(*u, e->cellX + s[0], e->cellY + s[1]))
                lists.targets.push_back({e->cellX + s[0], e->cellY + s[1], nullptr});
    }
    if (lists.targets.empty())
        return;
    // The thief's search passes true for doorsOpen, where the hunt, waypoint and escape searches
    // pass false.
    ApproachTargets(*u, aiReach, true, lists.targets, lists.positions);
}

void CField::CheckLootLeft()
{
    CEnemyCharacter* u = DecidingEnemy();
    // An empty event list also counts as no loot left. The switch comes before the decision, so
    // the unit starts to flee in the same turn.
    if (u && std::none_of(events.begin(), events.end(), IsLoot))
        u->aiMode = BHV_ESCAPE;
}
