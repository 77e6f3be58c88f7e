// The command menu of a player unit: the checks that decide which commands
// it offers, the menu built from them in position order, and the menu's
// cursor, decide (each command's hand-over to its battle-map sub-state) and
// cancel.
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/Victory.h"
#include "game/camp/Shop.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/EventKinds.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"
#include "game/unit/UnitMath.h"
#include "game/unit/UnitSound.h"

#include <algorithm>

namespace {

// Decides which commands a player unit may give, lists them and carries out the choice.
// BuildCommandMenu clears commandFlags, runs the checks that fill it, and packs the flags that are
// set into menuCommands. UpdateCommandMenu then moves menuCursor and passes a press to
// DecideCommand, which looks up the command in kHandOvers and switches the battle map's sub-state,
// or to CancelCommandMenu, which can take the move back. The checks share rangeMin, rangeMax,
// weaponKind and the target lists on the unit, so a later check overwrites what an earlier one
// left there.
constexpr int32_t kMenuFrameCap = 10000;
constexpr int32_t kMenuReadyFrames = 6;   // menu frames before decide or cancel count
constexpr int32_t kStateReadyFrames = 3;  // sub-state frames before they count
// The sub-state of the trade partner choice marks the acting unit with this
// weapon kind, which turns its ally list into the adjacent comrades.
constexpr int32_t kTradePartnerKind = 16;

// The order in which neighbouring events are gathered.
constexpr int32_t kNeighbourOrder[] = {DIR_LEFT, DIR_RIGHT, DIR_UP, DIR_DOWN};

// Both ends count: with a range of 1 to 2, distances 1 and 2 pass and 3 fails.
bool InRange(int64_t distance, int32_t lo, int32_t hi)
{
    return lo <= distance && distance <= hi;
}

// What deciding a command does before the battle map takes over.
enum CommandAction { ACT_NONE, ACT_REEQUIP, ACT_HOUSE, ACT_STAGE_CLEAR, ACT_SHOP, ACT_WAIT, ACT_STAND_GUARD };

// One row says how a command is handed over. DecideCommand applies it in a fixed order: action,
// actor, sides, forecast, actor reset and finally the sub-state.
struct CommandHandOver {
    int32_t command;
    int32_t subState;
    int32_t leftSide;   // -1 left as it is
    int32_t rightSide;  // -1 left as it is
    bool actor;         // firstStriker 1 and the acting unit as playerUnit
    bool forecast;
    bool resetActors;
    CommandAction action;
};

// A command needs a row here to have any effect when decided. CMD_ITEM, for example, sets leftSide
// to 4, leaves rightSide alone, and computes the forecast with the unit as the actor.
constexpr CommandHandOver kHandOvers[] = {
    {CMD_ATTACK, BMS_ATTACK, 1, -1, false, false, true, ACT_REEQUIP},
    {CMD_STAFF, BMS_STAFF, 0, -1, true, true, true, ACT_NONE},
    {CMD_DANCE, BMS_DANCE, 0, -1, true, true, true, ACT_NONE},
    {CMD_TRADE, BMS_TRADE_SELECT, 0, 0, false, false, true, ACT_NONE},
    {CMD_PUSH, BMS_PUSH, 0, -1, false, false, true, ACT_NONE},
    {CMD_CARRY, BMS_CARRY, 0, -1, false, false, true, ACT_NONE},
    {CMD_DROP, BMS_DROP, 0, -1, false, false, true, ACT_NONE},
    {CMD_CHEST, BMS_CHEST, -1, -1, false, false, true, ACT_NONE},
    {CMD_DOOR, BMS_DOOR, -1, -1, false, false, true, ACT_NONE},
    {CMD_BLOCK, BMS_BLOCK, -1, -1, false, false, true, ACT_NONE},
    {CMD_HOUSE, BMS_VISIT, -1, -1, false, false, false, ACT_HOUSE},
    {CMD_TALK, BMS_TALK_COMMAND, -1, -1, false, false, false, ACT_NONE},
    {CMD_WITHDRAW, BMS_WITHDRAW, -1, -1, false, false, false, ACT_NONE},
    {CMD_SEIZE, BMS_STAGE_CLEAR, -1, -1, false, false, false, ACT_STAGE_CLEAR},
    {CMD_SHOP, BMS_SHOP, -1, -1, false, false, false, ACT_SHOP},
    {CMD_TRAP, BMS_TRAP_SET, 3, -1, true, true, true, ACT_NONE},
    {CMD_ITEM, BMS_ITEM, 4, -1, true, true, true, ACT_NONE},
    {CMD_WAIT, BMS_PLAYER_IDLE, -1, -1, false, false, false, ACT_WAIT},
    {CMD_STAND_GUARD, BMS_PLAYER_IDLE, -1, -1, false, false, false, ACT_STAND_GUARD},
};

// Null means the command has no row, and DecideCommand then leaves the sub-state as it is.
const CommandHandOver* HandOverOf(int32_t command)
{
    for (const CommandHandOver& row : kHandOvers)
        if (row.command == command)
            return &row;
    return nullptr;
}

}  // namespace

// ---- building the menu ----

void CPlayerCharacter::OfferItemCommands(const CBaseItem& item)
{
    // An item without uses left, or of a kind this unit cannot use, gives no attack, staff, dance
    // or trap command. It can still give CMD_ITEM below, which asks just for a nonzero kind.
    const bool usable = item.HasUsesLeft() && UsesKind(item.kind, 5);
    if (!item.isSupport && usable && item.kind != ITEM_TRAP && item.kind != ITEM_STATUS_STAFF) {
        // CheckAttack takes its reach from the unit and not from the item, so the range has to be
        // copied before the call. The support and status staff branches do the same.
        rangeMin = item.rangeMin;
        rangeMax = item.rangeMax;
        CheckAttack();
    }
    if (item.isSupport && usable) {
        rangeMin = item.rangeMin;
        rangeMax = item.rangeMax;
        // CheckSupport chooses between healing, ribbons and trade partners by weaponKind, so the
        // kind must be set first.
        weaponKind = item.kind;
        CheckSupport();
    }
    if (item.kind == ITEM_STATUS_STAFF && usable) {
        rangeMin = item.rangeMin;
        rangeMax = item.rangeMax;
        // A status staff is aimed at enemies, so it searches the enemy list although it offers the
        // same CMD_STAFF as a heal staff.
        CheckStatusStaff();
    }
    if (item.kind == ITEM_TRAP && usable)
        CheckTrap();
    if (item.kind != 0)
        Offer(CMD_ITEM);
}

void CPlayerCharacter::BuildCommandMenu()
{
    // Several checks can only add a command and have no way to withdraw it, so flags from the last
    // build must be cleared first.
    std::fill(std::begin(commandFlags), std::end(commandFlags), 0);
    // Held items in the order of the player item list (an item's index there
    // is its serial), once per slot that holds it.
    int32_t held[kInventorySlots];
    // Sorting works on a copy, so the slots the player sees keep their order. Slots holding 7, -1
    // and 3 are visited as -1, 3, 7. The order matters because the last item checked leaves its
    // range and targets on the unit.
    std::copy(std::begin(items), std::end(items), held);
    std::sort(std::begin(held), std::end(held));
    for (int32_t index : held)
        if (const CBaseItem* item = g_ItemPool.PlayerItem(index))
            OfferItemCommands(*item);

    CheckCellEvent();
    // Runs after the items because it replaces the ally list and targetCount that a support item
    // may have filled.
    CheckTalk();
    CheckBlocks();
    if (IsPushingUnit(unitId))
        CheckPush();
    if (unitId == kCarrierUnit)
        CheckCarry();
    if (unitId == kKeyUnit) {
        CheckChests();
        CheckDoors();
    }
    CheckTrade();
    // Exactly one of the two ends the turn from this menu, depending on whether the unit has
    // moved.
    Offer(stayedInPlace ? CMD_STAND_GUARD : CMD_WAIT);

    menuCount = 0;
    std::fill(std::begin(menuCommands), std::end(menuCommands), 0);
    // The flags are indexed by menu position and hold the command number, so skipping zeros closes
    // the gaps and keeps the position order. Flags 0, 4, 0, 9 become the entries 4, 9 with
    // menuCount 2.
    for (int32_t command : commandFlags)
        if (command != 0)
            menuCommands[menuCount++] = command;
    commandItem = 0;
    commandItemSlot = -1;
}

// ---- the checks ----

void CPlayerCharacter::ListEnemiesInReach()
{
    std::fill(std::begin(enemyTargets), std::end(enemyTargets), -1);
    targetCount = 0;
    for (const CEnemyCharacter* enemy : g_Field.enemies) {
        if (!enemy || enemy->defeated)
            continue;
        const int64_t distance = CellDistance(*this, *enemy);
        if (!InRange(distance, rangeMin, rangeMax))
            continue;
        if (targetCount >= kTargetListSize)
            break;  // the list is full
        enemyTargets[targetCount++] = enemy->serial;
        // Each hit overwrites this, so it ends as the distance of the last enemy listed, not the
        // nearest.
        g_BattleScene.distance = static_cast<int32_t>(distance);
    }
}

void CPlayerCharacter::CheckAttack()
{
    ListEnemiesInReach();
    commandFlags[CommandPosition(CMD_ATTACK)] = targetCount > 0 ? CMD_ATTACK : 0;
}

void CPlayerCharacter::CheckStatusStaff()
{
    ListEnemiesInReach();
    // Adds the command but does not clear it, so a CMD_STAFF already offered for a heal staff
    // stands when no enemy is in reach.
    if (targetCount > 0)
        Offer(CMD_STAFF);
}

void CPlayerCharacter::AddAllyTarget(int32_t id, int64_t distance)
{
    // Further allies are dropped silently once the list is full, and the distance then stays that
    // of the last one stored.
    if (targetCount >= kTargetListSize)
        return;
    allyTargets[targetCount++] = id;
    g_BattleScene.distance = static_cast<int32_t>(distance);
}

void CPlayerCharacter::ListTradePartners()
{
    // Reach is fixed at one cell here, and the unit's own range is not consulted.
    for (const CPlayerCharacter* ally : g_Field.players)
        if (ally && ally != this && ally->mapPresence == PRESENCE_ON_MAP && CellDistance(*this, *ally) == 1)
            AddAllyTarget(ally->unitId, 1);
}

// Refills allyTargets for the support kind in weaponKind and offers the matching command. It is
// also used for choosing a trade partner, where it lists the adjacent comrades and offers nothing.
void CPlayerCharacter::CheckSupport()
{
    std::fill(std::begin(allyTargets), std::end(allyTargets), -1);
    targetCount = 0;
    // Both flags are cleared before the scan and set again by the first ally that qualifies, so
    // they describe the whole target list and not one ally.
    g_BattleScene.canHeal = 0;
    g_BattleScene.canCure = 0;
    if (weaponKind == kTradePartnerKind) {
        ListTradePartners();
        return;
    }
    int32_t ribbonCount = 0;
    for (const CPlayerCharacter* ally : g_Field.players) {
        if (!ally || ally == this || ally->mapPresence != PRESENCE_ON_MAP)
            continue;
        const int64_t distance = CellDistance(*this, *ally);
        if (!InRange(distance, rangeMin, rangeMax))
            continue;
        const bool acted = ally->actionState == ACTION_DONE;
        const bool carried = ally->actionState == ACTION_CARRIED;
        bool target = false;
        if (weaponKind == ITEM_HEAL_STAFF) {
            // Only heal staves heal: an ally is a target of the purifying
            // staff for its ailment and of the other staves for its wounds.
            for (int32_t slot = 0; slot < kInventorySlots; ++slot) {
                const CBaseItem* item = HeldItem(slot);
                if (!item || item->kind != ITEM_HEAL_STAFF || !item->HasUsesLeft())
                    continue;
                // An ally with 12 of 20 hp is a target if an ordinary heal staff is held. With the
                // purifying staff alone, the same ally needs an ailment. Holding both staves can
                // set both flags, yet the ally is added once because target is a plain bool.
                if (item->number == kPurifyingStaff && ally->ailment != STATUS_NONE) {
                    target = true;
                    g_BattleScene.canCure = 1;
                } else if (item->number != kPurifyingStaff && ally->hp < ally->maxHp) {
                    target = true;
                    g_BattleScene.canHeal = 1;
                }
            }
        } else if (weaponKind == ITEM_RIBBON && ally->trapHold != TRAP_HOLD_PIT) {
            // The white ribbon needs an ally that has already acted, while a stat ribbon takes one
            // that is not being carried.
            auto refreshes = [acted, carried](const CBaseItem* ribbon) {
                return ribbon && ((ribbon->number == kWhiteRibbon && acted) || (IsStatRibbon(ribbon->number) && !carried));
            };
            // The offer counts ribbons in every slot, but the target list below goes by the
            // equipped one. The count rises once per ally and ribbon, so two allies and one
            // fitting ribbon give 2; only zero or not matters.
            if (g_BattleMap.subState == BMS_COMMAND_MENU)
                for (int32_t slot = 0; slot < kInventorySlots; ++slot)
                    if (const CBaseItem* item = HeldItem(slot); item && item->HasUsesLeft() && refreshes(item))
                        ++ribbonCount;
            target = refreshes(ItemAt(equippedItem));
        }
        if (target)
            AddAllyTarget(ally->unitId, distance);
    }
    if (weaponKind == ITEM_HEAL_STAFF && targetCount > 0)
        Offer(CMD_STAFF);
    if (weaponKind == ITEM_RIBBON)
        commandFlags[CommandPosition(CMD_DANCE)] = ribbonCount > 0 ? CMD_DANCE : 0;
}

void CPlayerCharacter::CheckTalk()
{
    // Talks are tied to fixed pairs: unit 0 with 4 in chapter 1, and unit 1 or 5 with 6 in chapter
    // 2. It works in one direction only, so the partner does not get the command.
    int32_t partner = -1;
    if (g_Chapter == 1 && unitId == 0)
        partner = 4;
    else if (g_Chapter == 2 && (unitId == 1 || unitId == 5))
        partner = 6;
    const CPlayerCharacter* ally = PlayerUnit(partner);
    // The partner must stand on an adjacent cell and still have the waiting status.
    if (!ally || ally == this || ally->mapPresence != PRESENCE_ON_MAP || ally->ailment != STATUS_WAITING_ALLY ||
        CellDistance(*this, *ally) != 1)
        return;
    std::fill(std::begin(allyTargets), std::end(allyTargets), -1);
    allyTargets[0] = partner;
    targetCount = 1;
    Offer(CMD_TALK);
}

// Tells whether the neighbouring cell in the given direction can take a trap. It must lie on the
// map, hold no unit, trap, refusing object or blocking event, and have only events that accept a
// trap from that side. It changes nothing, so it may be called at any time.
bool CPlayerCharacter::CanSetTrap(int32_t dir)
{
    int32_t x, y;
    if (!NeighbourCell(cellX, cellY, dir, x, y))
        return false;
    const bool vertical = dir == DIR_UP || dir == DIR_DOWN;
    // Below a flying unit a low wall takes a trap, and so does any event
    // that does not block.
    const bool flyerBelow = dir == DIR_DOWN && flying;
    const int32_t object = g_Field.Cell(LAYER_OBJECT_KIND, x, y);
    // Object kind 7 is the one difference: it refuses a trap except below a flying unit, while 8
    // and 9 refuse in both cases.
    const bool objectRefuses = flyerBelow ? (object == 8 || object == 9) : (object == 7 || object == 8 || object == 9);
    if (g_Field.Cell(LAYER_UNIT_KIND, x, y) != 0 || objectRefuses || g_Field.Cell(LAYER_TRAP, x, y) >= 1 ||
        HasBlockingEvent(x, y))
        return false;
    // Returning here skips the event types below, since blocking events were already ruled out
    // above.
    if (flyerBelow)
        return true;
    // Every event on the cell has to pass, on each layer; one unlisted type is enough to refuse.
    for (int layer = 0; layer < kEventLayers; ++layer) {
        const CEventBaseObject* event = EventAt(layer, x, y);
        if (!event)
            continue;
        switch (event->typeId) {
        case 220: case 221: case 222: case 226: case 227: case 232: case 233:
            break;
        // Type 223 takes a trap from above or below but not from the side, and even then only
        // while it is not visible, by the test after the switch.
        case 223:
            if (!vertical)
                return false;
            break;
        default:
            return false;
        }
        if (vertical && event->visible)
            return false;
    }
    return true;
}

bool CPlayerCharacter::CanSetTrapDown() { return CanSetTrap(DIR_DOWN); }
bool CPlayerCharacter::CanSetTrapUp() { return CanSetTrap(DIR_UP); }
bool CPlayerCharacter::CanSetTrapLeft() { return CanSetTrap(DIR_LEFT); }
bool CPlayerCharacter::CanSetTrapRight() { return CanSetTrap(DIR_RIGHT); }

void CPlayerCharacter::CheckTrap()
{
    // The answer depends on the unit's cell and not on the item, so holding several traps repeats
    // the same result.
    const bool any = CanSetTrapUp() || CanSetTrapDown() || CanSetTrapLeft() || CanSetTrapRight();
    commandFlags[CommandPosition(CMD_TRAP)] = any ? CMD_TRAP : 0;
}

void CPlayerCharacter::CheckCarry()
{
    // Carrying splits the two commands: a unit with someone in its arms can be offered CMD_DROP
    // but not CMD_CARRY, and the other way round.
    const bool carrying = PlayerUnit(carriedUnit) != nullptr;
    for (int32_t dir : kNeighbourOrder) {
        int32_t x, y;
        if (!NeighbourCell(cellX, cellY, dir, x, y))
            continue;
        if (!carrying && g_Field.Cell(LAYER_UNIT_KIND, x, y) == 1)
            Offer(CMD_CARRY);
        if (carrying && g_Field.IsCellFree(x, y))
            Offer(CMD_DROP);
    }
}

void CPlayerCharacter::CheckPush()
{
    for (int32_t dir : kNeighbourOrder) {
        int32_t x, y;
        if (!NeighbourCell(cellX, cellY, dir, x, y))
            continue;
        const CBaseCharacter* unit = PlayerOrEnemyAt(x, y);
        // A unit held by a leghold or a pit cannot be pushed. One movable neighbour, player or
        // enemy, is enough for the offer.
        if (unit && unit->trapHold != TRAP_HOLD_LEGHOLD && unit->trapHold != TRAP_HOLD_PIT)
            Offer(CMD_PUSH);
    }
}

void CPlayerCharacter::CheckTrade()
{
    tradeCount = 0;
    for (const CPlayerCharacter* ally : g_Field.players) {
        if (!ally || ally == this || ally->mapPresence != PRESENCE_ON_MAP || CellDistance(*this, *ally) != 1)
            continue;
        ++tradeCount;
        // With several comrades adjacent, the last one in the player list remains here. The field
        // holds a player unit's id in this case, despite its name.
        g_BattleScene.enemyUnit = ally->unitId;
    }
    if (tradeCount > 0)
        Offer(CMD_TRADE);
}

// Looks at the cell the unit stands on, not at its neighbours. Both layers are read, so two events
// on one cell can each add their command.
void CPlayerCharacter::CheckCellEvent()
{
    for (int layer = 0; layer < kEventLayers; ++layer) {
        const CEventBaseObject* event = EventAt(layer, cellX, cellY);
        if (!event)
            continue;
        switch (event->typeId) {
        case EVENT_HOUSE:
            // A house that has already run makes no offer. HouseEventOnCell repeats this test so
            // that deciding finds the same event.
            if (event->runState == 0)
                Offer(CMD_HOUSE);
            break;
        case EVENT_WITHDRAWAL:
            if (event->value == 0)
                Offer(CMD_WITHDRAW);
            break;
        case EVENT_SEIZE:
            if (unitId == 0 || unitId == 1)
                Offer(CMD_SEIZE);
            break;
        case EVENT_SHOP:
            // The id is stored while the menu is built, so it is in place before CMD_SHOP can be
            // decided and the stock set up.
            g_ShopId = event->value;
            Offer(CMD_SHOP);
            break;
        default: break;
        }
    }
}

// Returns the first unrun house by layer order, or null, in which case DecideCommand stops without
// changing the sub-state.
CEventBaseObject* CPlayerCharacter::HouseEventOnCell() const
{
    for (int layer = 0; layer < kEventLayers; ++layer)
        if (CEventBaseObject* event = EventAt(layer, cellX, cellY);
            event && event->typeId == EVENT_HOUSE && event->runState == 0)
            return event;
    return nullptr;
}

// Empties eventTargets and then passes the event indices of the neighbouring cells to the given
// method, layer by layer. Each call starts the list afresh, so chests, doors and blocks cannot be
// gathered together.
void CPlayerCharacter::GatherEventTargets(void (CPlayerCharacter::*add)(int32_t))
{
    eventTargetCount = 0;
    std::fill(std::begin(eventTargets), std::end(eventTargets), -1);
    for (int layer = 0; layer < kEventLayers; ++layer) {
        int32_t cells[4][2];
        int count = 0;
        bool blocking = false;
        for (int32_t dir : kNeighbourOrder) {
            int32_t x, y;
            if (!NeighbourCell(cellX, cellY, dir, x, y))
                continue;  // the map's edge
            // Cells beyond the edge are left out, so count is 2 in a corner of the map and 4 in
            // the open.
            cells[count][0] = x;
            cells[count][1] = y;
            ++count;
            // A single neighbour of kind 12 opens the layer for all of them. If only the left cell
            // has it, the indices of the other cells are passed on as well, and AddEventTarget
            // sorts out those that do not fit.
            blocking = blocking || g_Field.Cell(EventKindLayer(layer), x, y) == 12;
        }
        if (!blocking)
            continue;
        for (int i = 0; i < count; ++i)
            (this->*add)(g_Field.Cell(EventIndexLayer(layer), cells[i][0], cells[i][1]));
    }
}

namespace {

// A rule links a command to the two event types it accepts. With onlyUnrun set, as for chests, an
// event that has already run is refused; doors and blocks are refused only once gone.
struct EventTargetRule {
    int32_t command;
    int32_t subState;  // the sub-state in which the list is filled
    int32_t types[2];
    bool onlyUnrun;
};

constexpr EventTargetRule kEventTargetRules[] = {
    {CMD_CHEST, BMS_CHEST, {EVENT_CHEST, EVENT_SPECIAL_CHEST}, true},
    {CMD_DOOR, BMS_DOOR, {EVENT_DOOR, EVENT_DOOR_2}, false},
    {CMD_BLOCK, BMS_BLOCK, {EVENT_BREAKABLE_BOX, EVENT_PUSH_BOX}, false},
};

}  // namespace

// Offers the command if the event fits its rule, and stores the index only in the sub-state where
// the target is chosen. While the menu is being built the same call therefore makes the offer and
// leaves the list empty.
void CPlayerCharacter::AddEventTarget(int32_t eventIndex, int32_t command)
{
    const EventTargetRule* rule = std::find_if(std::begin(kEventTargetRules), std::end(kEventTargetRules),
                                               [command](const EventTargetRule& r) { return r.command == command; });
    const CEventBaseObject* event = EventByIndex(eventIndex);
    // The end test must stay first, because the later terms read through rule.
    if (rule == std::end(kEventTargetRules) || !event || event->gone || (rule->onlyUnrun && event->runState != 0) ||
        (event->typeId != rule->types[0] && event->typeId != rule->types[1]))
        return;
    Offer(command);
    if (g_BattleMap.subState == rule->subState && eventTargetCount < kTargetListSize)
        eventTargets[eventTargetCount++] = eventIndex;
}

// These wrappers fix the command, since GatherEventTargets takes a method with the event index as
// its single argument.
void CPlayerCharacter::AddChestTarget(int32_t eventIndex) { AddEventTarget(eventIndex, CMD_CHEST); }
void CPlayerCharacter::AddDoorTarget(int32_t eventIndex) { AddEventTarget(eventIndex, CMD_DOOR); }
void CPlayerCharacter::AddBlockTarget(int32_t eventIndex) { AddEventTarget(eventIndex, CMD_BLOCK); }

void CPlayerCharacter::CheckChests() { GatherEventTargets(&CPlayerCharacter::AddChestTarget); }
void CPlayerCharacter::CheckDoors() { GatherEventTargets(&CPlayerCharacter::AddDoorTarget); }
void CPlayerCharacter::CheckBlocks() { GatherEventTargets(&CPlayerCharacter::AddBlockTarget); }

// ---- the menu ----

void CPlayerCharacter::UpdateCommandMenu()
{
    // The cap stops the counter far above the ready limit, so a menu left open stays ready.
    menuFrames = std::min(SaturatingAdd(menuFrames, 1), kMenuFrameCap);
    if (g_InputTrigger & INPUT_DOWN) {
        menuCursor = WrapCursor(SaturatingAdd(menuCursor, 1), menuCount);
        PlayUnitSound(g_SeCurcor1);
    }
    if (g_InputTrigger & INPUT_UP) {
        menuCursor = WrapCursor(SaturatingAdd(menuCursor, -1), menuCount);
        PlayUnitSound(g_SeCurcor1);
    }
    // The cursor already moves during these first frames, but decide and cancel wait for both
    // counters. This keeps the press that opened the menu from also choosing an entry.
    if (menuFrames < kMenuReadyFrames || g_BattleMap.stateFrames < kStateReadyFrames)
        return;
    // Decide wins when both buttons are triggered in one frame.
    if (g_InputTrigger & INPUT_BUTTON1)
        DecideCommand();
    else if (g_InputTrigger & INPUT_BUTTON2)
        CancelCommandMenu();
}

void CPlayerCharacter::DecideCommand()
{
    if (menuCursor < 0 || menuCursor >= std::min(menuCount, kCommandPositions))
        return;  // an empty menu chooses nothing
    PlayUnitSound(g_SeShaki);
    // The counter restarts here so that the next sub-state begins its own count from zero.
    g_BattleMap.stateFrames = 0;
    const CommandHandOver* row = HandOverOf(menuCommands[menuCursor]);
    if (!row)
        return;
    switch (row->action) {
    case ACT_REEQUIP: {
        const CBaseItem* weapon = ItemAt(equippedItem);
        // The kind of the equipped weapon is used if there is one; otherwise weaponKind, as the
        // unit holds it, stands in.
        ReequipAfterUse(weapon ? weapon->kind : weaponKind);
        break;
    }
    case ACT_HOUSE: {
        // The house that made the offer, on either event layer of the cell.
        CEventBaseObject* house = HouseEventOnCell();
        if (!house)
            return;
        house->Activate();
        break;
    }
    case ACT_STAGE_CLEAR: StageClear(); break;
    case ACT_SHOP: SetupShopStock(); break;
    // Standing guard is waiting with one extra mark, so it falls through and ends the action in
    // the same way.
    case ACT_STAND_GUARD: standGuard = 1; [[fallthrough]];
    case ACT_WAIT: EndCommandAction(); break;
    case ACT_NONE: break;
    }
    // The striker, unit and sides are written before ComputeForecast is called, so the forecast
    // starts from the values of this command.
    if (row->actor) {
        g_BattleScene.firstStriker = 1;
        g_BattleScene.playerUnit = unitId;
    }
    if (row->leftSide >= 0)
        g_BattleScene.leftSide = row->leftSide;
    if (row->rightSide >= 0)
        g_BattleScene.rightSide = row->rightSide;
    if (row->forecast)
        g_BattleScene.ComputeForecast();
    if (row->resetActors)
        g_BattleScene.ResetActorPositions();
    // Set last, so the actions above still run under the menu's own sub-state, and an early return
    // leaves the menu open.
    g_BattleMap.subState = row->subState;
}

// Marks the unit as done and counts the action. When the selected unit is the lead unit, its traps
// are revealed as well, at the cell where it ended.
void CPlayerCharacter::EndCommandAction()
{
    g_BattleMap.stateFrames = 0;
    actionState = ACTION_DONE;
    g_PlayerActionCount = SaturatingAdd(g_PlayerActionCount, 1);
    if (g_Field.selectedUnit == kLeadUnit)
        if (CPlayerCharacter* lead = PlayerUnit(kLeadUnit))
            lead->RevealTraps();
}

void CPlayerCharacter::CancelCommandMenu()
{
    PlayUnitSound(g_SeFocusCancel);
    // The cancel sound plays even when this refuses. After a trade, or when the move may not be
    // undone, the menu stays open and the unit stays where it is.
    if (actionState == ACTION_TRADED || canUndoMove != 1)
        return;
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    // The unit goes back first, because the map cursor is then copied from its cell.
    SetCell(originX, originY);
    MoveMapCursorToSelf();
}

void CPlayerCharacter::MoveMapCursorToSelf() const
{
    g_MapCursor.cellX = cellX;
    g_MapCursor.cellY = cellY;
}
