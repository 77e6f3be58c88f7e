/*
 * Runs the item sub-screen as a state machine: once a frame UpdateItemMenu lets the handler of the
 * current mode read the input, move its cursor, change the items and perhaps set the mode for the
 * next frame. The cursors and the mode are globals, so a position carries over between modes
 * unless it is reset, and handlers bring it into range before using it. An item's place is
 * recorded twice, in a unit's slot and in the item's holder, and both must change together. The
 * bag modes share one list cursor, which reads the pool's kind lists and leaves the chosen item in
 * selectedSerial.
 */
#include "game/camp/ItemScreen.h"

#include "game/camp/CampSound.h"
#include "game/camp/ListKeyRepeat.h"
#include "game/camp/OrganiseScreen.h"
#include "game/camp/Preparation.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/ItemUse.h"

#include <algorithm>
#include <vector>

int32_t g_PrepItemMode = ITEM_MODE_UNIT;
int32_t g_PrepItemCommand = 0;
int32_t g_PrepItemSlot = 0;
int32_t g_PrepItemSlot2 = 0;
int32_t g_PrepItemCount = 0;
uint8_t g_PrepSortStep = 0;
int32_t g_ItemKeyRepeat = 0;
float g_BagPanelY = kBagPanelStartY;
int32_t g_BagPanelAlpha = 0;
int32_t g_BagTab = 0;
// Tops count from 1, so the entry under a cursor is top - 1 + row.
int32_t g_BagTop[kBagTabCount] = {1, 1, 1, 1, 1, 1};
int32_t g_BagRow[kBagTabCount] = {};
int32_t g_BagIndex[kBagTabCount] = {};
int32_t g_BagKeyRepeat = 0;
int32_t g_BagRepeatDelay = 10;
int32_t g_BagRepeatPeriod = 4;
float g_BagThumbY = 0.0f;

namespace {

// Both ends of this range of item numbers are included where UseInSlot tests it.
constexpr int32_t kStatItemFirst = 170;
constexpr int32_t kStatItemLast = 178;

CPlayerCharacter* Unit() { return PlayerUnit(g_PrepUnit); }
CPlayerCharacter* Partner() { return PlayerUnit(g_PrepPartner); }

// Gives null for a slot outside the inventory as well as for one that names no player item, so
// callers need a single test.
CBaseItem* ItemInSlot(const CPlayerCharacter& unit, int32_t slot)
{
    if (slot < 0 || slot >= kInventorySlots)
        return nullptr;
    return g_ItemPool.PlayerItem(unit.items[slot]);
}

// Slots naming an item of the player list; a slot a save left pointing
// elsewhere counts as empty.
int32_t HeldItems(const CPlayerCharacter* unit)
{
    if (!unit)
        return 0;
    int32_t n = 0;
    for (int32_t slot = 0; slot < kInventorySlots; ++slot)
        if (ItemInSlot(*unit, slot))
            ++n;
    return n;
}

// A missing unit counts as holding nothing and so is not full; callers that go on to use the unit
// test it separately.
bool HoldsFive(const CPlayerCharacter* unit) { return HeldItems(unit) >= kInventorySlots; }

// This is not a modulo: any overshoot lands on the opposite end, so with five rows both 5 and 6
// give 0, and -2 gives 4. An empty list also gives 0, which is not a valid row, so callers must
// rule that out before indexing.
int32_t Wrap(int32_t value, int32_t count)
{
    if (count <= 0)
        return 0;
    if (value >= count)
        return 0;
    if (value < 0)
        return count - 1;
    return value;
}

// -1 or +1 for the direction pressed this frame (down first), else 0.
int32_t PressedStep()
{
    if (Pressed(INPUT_DOWN))
        return +1;
    if (Pressed(INPUT_UP))
        return -1;
    return 0;
}

// A slot cursor over `count` positions: up and down by one, wrapping. True
// when it moved.
bool MoveSlotCursor(int32_t& slot, int32_t count)
{
    const int32_t step = PressedStep();
    // The inner Wrap brings in a position left over from a longer list, so the step starts from a
    // valid slot. With no positions the slot becomes 0.
    slot = Wrap(Wrap(slot, count) + step, count);
    return step != 0;
}

// The key repeat of the unit, command and partner lists: the held direction
// when this frame repeats, else 0.
int32_t ListRepeatStep()
{
    const int32_t held = (g_InputHold & INPUT_UP) ? -1 : (g_InputHold & INPUT_DOWN) ? +1 : 0;
    // The counter is passed on only while a direction is held. When both are held, up wins here,
    // whereas PressedStep prefers down.
    const int32_t step = held != 0 && HeldFrameRepeats(g_ItemKeyRepeat) ? held : 0;
    if (!(g_InputCurrent & (INPUT_UP | INPUT_DOWN)))
        g_ItemKeyRepeat = 0;
    return step;
}

// The unit or command list's cursor over `count` rows, wrapping: a press
// steps it with the cursor2 sound, the held-key repeat with `repeatSound`. A
// cursor outside the list is brought in first, so a move cannot overflow it.
void MoveListCursor(int32_t& cursor, int32_t count, int repeatSound)
{
    cursor = Wrap(cursor, count);
    if (const int32_t step = PressedStep()) {
        cursor += step;
        PlayCampSound(g_SeCursor2);
    }
    if (const int32_t step = ListRepeatStep()) {
        cursor += step;
        PlayCampSound(repeatSound);
    }
    // A press and a repeat can both step in one frame, so the cursor may be two rows past the end
    // here. Wrap still brings it to the first or last row.
    cursor = Wrap(cursor, count);
}

void ToMode(int32_t mode) { g_PrepItemMode = mode; }

// Cancel while choosing the unit: back to the top menu with the cancel
// sound, as every sub-screen leaves.
void LeaveOnCancel()
{
    if (!Pressed(INPUT_BUTTON2))
        return;
    PlayCampSound(g_SeFocusCancel);
    g_PrepScreen = PREP_TOP_MENU;
}

// ---- Mode 0: the unit ----

void UpdateUnitChoice(const std::vector<int32_t>& listed)
{
    const int32_t n = static_cast<int32_t>(listed.size());
    if (n == 0) {
        // Nobody to choose: only cancel does something.
        g_PrepUnitCursor = 0;
        LeaveOnCancel();
        return;
    }
    MoveListCursor(g_PrepUnitCursor, n, g_SeCursor3);
    // The later modes work on this unit index, not on the row, so it is refreshed from the list on
    // each frame of this mode.
    g_PrepUnit = listed[static_cast<size_t>(g_PrepUnitCursor)];
    if (Pressed(INPUT_BUTTON1))
        ToMode(ITEM_MODE_COMMAND);
    else
        LeaveOnCancel();
}

// ---- Mode 1: the command ----

void UpdateCommandChoice()
{
    MoveListCursor(g_PrepItemCommand, kItemCommandCount, g_SeCursor2);
    if (Pressed(INPUT_BUTTON1))
        UpdateItemCommand();
    else if (Pressed(INPUT_BUTTON2))
        ToMode(ITEM_MODE_UNIT);
}

// ---- Mode 2: the exchange partner ----

// The partner row one step on in `dir`, within the list, never the unit's
// own row.
int32_t StepOffOwnRow(int32_t row, int32_t dir, int32_t n)
{
    row = Wrap(row, n);
    // The second Wrap cannot land on the own row again as long as the list has two rows or more.
    // With two rows, own row 1 and dir +1, row 1 becomes 2 and wraps to 0.
    if (row == g_PrepUnitCursor)
        row = Wrap(row + dir, n);
    return row;
}

void UpdatePartnerChoice(const std::vector<int32_t>& listed)
{
    const int32_t n = static_cast<int32_t>(listed.size());
    // An exchange needs a second unit, and StepOffOwnRow needs a row to step to.
    if (n < 2) {
        ToMode(ITEM_MODE_COMMAND);
        return;
    }
    g_PrepUnitCursor = Wrap(g_PrepUnitCursor, n);
    g_PrepPartnerCursor = Wrap(g_PrepPartnerCursor, n);
    int32_t dir = +1;
    if (const int32_t step = PressedStep()) {
        // A step onto the own row is doubled to pass it: with the unit on row 2, down from row 1
        // goes to 3. A step that reaches the own row by wrapping is not seen here. With four rows
        // and the unit on row 0, down from 3 gives 4, and StepOffOwnRow turns that into 0 and then
        // 1.
        const bool overOwn = g_PrepPartnerCursor + step == g_PrepUnitCursor;
        g_PrepPartnerCursor += overOwn ? 2 * step : step;
        dir = step;
        PlayCampSound(g_SeCursor3);
    }
    if (const int32_t step = ListRepeatStep()) {
        g_PrepPartnerCursor += step;
        dir = step;
        PlayCampSound(g_SeCursor3);
    }
    g_PrepPartnerCursor = StepOffOwnRow(g_PrepPartnerCursor, dir, n);
    g_PrepPartner = listed[static_cast<size_t>(g_PrepPartnerCursor)];
    if (Pressed(INPUT_BUTTON2)) {
        ToMode(ITEM_MODE_COMMAND);
    } else if (Pressed(INPUT_BUTTON1)) {
        g_PrepItemSlot = 0;
        g_PrepItemSlot2 = 0;
        ToMode(ITEM_MODE_EXCHANGE_OWN_SLOT);
    }
}

// ---- Modes 3 and 4: the two slots of an exchange ----

// Slot positions of a list that may also point at the first empty slot.
int32_t SlotChoices() { return std::min(g_PrepItemCount, kInventorySlots - 1) + 1; }

void UpdateOwnSlotChoice()
{
    // The count is shared with the partner's list, so it has to be taken again before SlotChoices
    // uses it.
    CountPrepUnitItems();
    MoveSlotCursor(g_PrepItemSlot, SlotChoices());
    if (Pressed(INPUT_BUTTON1)) {
        g_PrepItemSlot2 = 0;
        ToMode(ITEM_MODE_EXCHANGE_PARTNER_SLOT);
    } else if (Pressed(INPUT_BUTTON2)) {
        ToMode(ITEM_MODE_EXCHANGE_PARTNER);
    }
}

// The chosen slots trade their contents; each moved item names its new
// holder, and both inventories are packed with their weapons re-picked.
void ExchangeSlots(CPlayerCharacter& unit, int32_t slot, CPlayerCharacter& partner, int32_t partnerSlot)
{
    // Both ids are read before either slot is written, otherwise one item would end up in both
    // inventories.
    const int32_t given = unit.items[slot];
    const int32_t taken = partner.items[partnerSlot];
    unit.items[slot] = taken;
    partner.items[partnerSlot] = given;
    if (CBaseItem* item = g_ItemPool.PlayerItem(taken))
        item->holder = unit.unitId + 1;
    if (CBaseItem* item = g_ItemPool.PlayerItem(given))
        item->holder = partner.unitId + 1;
    unit.CompactInventory();
    partner.CompactInventory();
}

void UpdatePartnerSlotChoice()
{
    CountPrepPartnerItems();
    MoveSlotCursor(g_PrepItemSlot2, SlotChoices());
    if (Pressed(INPUT_BUTTON1)) {
        CPlayerCharacter* unit = Unit();
        CPlayerCharacter* partner = Partner();
        const bool slotsValid = g_PrepItemSlot >= 0 && g_PrepItemSlot < kInventorySlots && g_PrepItemSlot2 >= 0 &&
                                g_PrepItemSlot2 < kInventorySlots;
        // The same unit on both sides is refused, as is a slot outside the inventory. The mode
        // returns to the own slot either way, ready for another exchange.
        if (unit && partner && unit != partner && slotsValid)
            ExchangeSlots(*unit, g_PrepItemSlot, *partner, g_PrepItemSlot2);
        ToMode(ITEM_MODE_EXCHANGE_OWN_SLOT);
    } else if (Pressed(INPUT_BUTTON2)) {
        ToMode(ITEM_MODE_EXCHANGE_OWN_SLOT);
    }
}

// ---- Mode 5: deposit ----

void UpdateDeposit()
{
    UpdateBagList();
    CountPrepUnitItems();
    // Only filled positions are offered, without the extra empty one of an exchange. With nothing
    // held the slot is 0 and ItemInSlot finds no item.
    MoveSlotCursor(g_PrepItemSlot, g_PrepItemCount);
    CPlayerCharacter* unit = Unit();
    if (Pressed(INPUT_BUTTON1) && unit) {
        if (CBaseItem* item = ItemInSlot(*unit, g_PrepItemSlot)) {
            // The holder and the slot are cleared together, and packing comes last so that it sees
            // the gap.
            item->holder = 0;
            unit->items[g_PrepItemSlot] = -1;
            unit->CompactInventory();
        }
    } else if (Pressed(INPUT_BUTTON2)) {
        ToMode(ITEM_MODE_COMMAND);
    }
    // Built after the deposit, so the item just given is in the lists that the next frame's cursor
    // moves over.
    g_ItemPool.BuildBagKindLists();
}

// ---- Mode 6: receive ----

void UpdateReceive()
{
    // The lists must be built before the cursor moves, because UpdateBagList takes selectedSerial
    // from them.
    g_ItemPool.BuildBagKindLists();
    UpdateBagList();
    CPlayerCharacter* unit = Unit();
    if (Pressed(INPUT_BUTTON1) && unit && g_ItemPool.selectedSerial != -1 && !HoldsFive(unit)) {
        int32_t counts[kBagTabCount];
        // ClampBagListScroll needs the sizes from before the take, so they are copied first.
        std::copy(std::begin(g_ItemPool.kindCounts), std::end(g_ItemPool.kindCounts), counts);
        unit->TakeItem(g_ItemPool.selectedSerial);
        // Cleared so that the item just taken is no longer the selection; the next UpdateBagList
        // chooses again.
        g_ItemPool.selectedSerial = -1;
        ClampBagListScroll(counts);
    }
    if (!unit || HoldsFive(unit) || Pressed(INPUT_BUTTON2))
        ToMode(ITEM_MODE_COMMAND);
}

// ---- Mode 7: use ----

void UseInSlot(int32_t slot)
{
    CPlayerCharacter* unit = Unit();
    const CBaseItem* item = unit ? ItemInSlot(*unit, slot) : nullptr;
    if (!item || item->kind != ITEM_CONSUMABLE)
        return;
    // A consumable outside the range is not used, but the clean-up below runs for it too.
    if (item->number >= kStatItemFirst && item->number <= kStatItemLast)
        UseHeldItem(g_PrepUnit, slot);
    g_ItemPool.DropSpentItems();
}

void UpdateUse()
{
    CountPrepUnitItems();
    MoveSlotCursor(g_PrepItemSlot, g_PrepItemCount);
    if (Pressed(INPUT_BUTTON1))
        UseInSlot(g_PrepItemSlot);
    else if (Pressed(INPUT_BUTTON2))
        ToMode(ITEM_MODE_COMMAND);
}

// ---- Mode 8: swap two slots ----

void UpdateSwap()
{
    CountPrepUnitItems();
    if (Pressed(INPUT_BUTTON2)) {
        // Cancel leaves from either step, so the step is cleared here. Otherwise the next swap
        // would start on its second slot with an old first one.
        g_PrepSortStep = 0;
        ToMode(ITEM_MODE_COMMAND);
        return;
    }
    if (g_PrepSortStep == 0) {
        if (MoveSlotCursor(g_PrepItemSlot, SlotChoices()))
            PlayCampSound(g_SeCurcor1);
        if (Pressed(INPUT_BUTTON1)) {
            g_PrepSortStep = 1;
            g_PrepItemSlot2 = 0;
        }
        return;
    }
    MoveSlotCursor(g_PrepItemSlot2, SlotChoices());
    if (!Pressed(INPUT_BUTTON1))
        return;
    CPlayerCharacter* unit = Unit();
    const bool slotsValid = g_PrepItemSlot >= 0 && g_PrepItemSlot < kInventorySlots && g_PrepItemSlot2 >= 0 &&
                            g_PrepItemSlot2 < kInventorySlots;
    if (unit && slotsValid) {
        // The second position may be the empty one after the last item, which leaves a gap for the
        // packing to close. Picking the same slot twice changes nothing.
        std::swap(unit->items[g_PrepItemSlot], unit->items[g_PrepItemSlot2]);
        unit->CompactInventory();
    }
    g_PrepSortStep = 0;
}

// ---- Mode 9: deposit all ----

// Every held item goes to the bag and the unit is left unarmed.
void UpdateDepositAll()
{
    // Reads no input: the mode does its work in one frame and goes back to the command list. The
    // holders are cleared first because the slots are what leads to the items.
    if (CPlayerCharacter* unit = Unit()) {
        for (int32_t slot = 0; slot < kInventorySlots; ++slot)
            if (CBaseItem* item = ItemInSlot(*unit, slot))
                item->holder = 0;
        unit->ClearInventory();
    }
    g_ItemPool.BuildBagKindLists();
    ToMode(ITEM_MODE_COMMAND);
}

// ---- Mode 10: list ----

void UpdateListView()
{
    // This list is built by another function than the bag's, but it is browsed by the same cursor
    // code and globals.
    g_ItemPool.BuildUsableKindLists();
    UpdateBagList();
    if (Pressed(INPUT_BUTTON2))
        ToMode(ITEM_MODE_COMMAND);
}

// ---- The bag list ----

bool BagRepeatFires()
{
    // With a delay of 10 and a period of 4, the counts 12, 16 and 20 fire. The period is tested
    // before the remainder, so a zero cannot divide.
    return g_BagKeyRepeat > g_BagRepeatDelay && g_BagRepeatPeriod > 0 && g_BagKeyRepeat % g_BagRepeatPeriod == 0;
}

// Moves the cursor down to row 6, then scrolls, and uses row 7 for the last entry. With ten
// entries, going down from index 6, row 6, top 1 gives index 7 at top 2, index 8 at top 3, then
// index 9 on row 7 with top held at 10 - 7 = 3. In a short list the row is set back to the index,
// so it cannot pass the last entry.
void BagStepDown(int32_t& index, int32_t& row, int32_t& top, int32_t count)
{
    index = std::min(index + 1, count - 1);
    if (row + 1 >= kBagRows - 1 && count >= kBagRows)
        top = std::min(top + 1, count - (kBagRows - 1));
    row = std::min(row + 1, kBagRows - 2);
    if (index == count - 1 && index >= kBagRows - 1)
        row = kBagRows - 1;
    else if (index < kBagRows - 1 && index <= row)
        row = index;
}

// The reverse: the cursor rises to row 1, then the list scrolls, and row 0 is used for the first
// entry. From index 3, row 1, top 3, one step gives index 2 with top 2 and the row still 1.
void BagStepUp(int32_t& index, int32_t& row, int32_t& top)
{
    index = std::max(index - 1, 0);
    row -= 1;
    if (row < 1)
        top -= 1;
    top = std::max(top, 1);
    row = std::max(row, 1);
    if (index == 0)
        row = 0;
}

// The list positions of tab `t` brought back within the panel.
void KeepBagPositions(int32_t t)
{
    g_BagTop[t] = std::max(g_BagTop[t], 1);
    g_BagRow[t] = std::clamp(g_BagRow[t], 0, kBagRows - 1);
    g_BagIndex[t] = std::max(g_BagIndex[t], 0);
}

}  // namespace

// ---- Interfaces ----

void CountPrepUnitItems() { g_PrepItemCount = HeldItems(Unit()); }

void CountPrepPartnerItems() { g_PrepItemCount = HeldItems(Partner()); }

void ResetBagList()
{
    g_BagPanelY = kBagPanelStartY;
    g_BagPanelAlpha = 0;
    g_BagTab = 0;
    std::fill(std::begin(g_BagTop), std::end(g_BagTop), 1);
    std::fill(std::begin(g_BagRow), std::end(g_BagRow), 0);
    std::fill(std::begin(g_BagIndex), std::end(g_BagIndex), 0);
}

void ResetItemListView()
{
    ResetBagList();
    g_BagKeyRepeat = 0;
}

void UpdateItemCommand()
{
    switch (g_PrepItemCommand) {
    case ITEM_CMD_EXCHANGE:
        if (OrganiseListedUnits().size() < 2) {
            PlayCampSound(g_SeFocusCancel);
            return;
        }
        // Starts on the first row that is not the unit's own.
        g_PrepPartnerCursor = g_PrepUnitCursor == 0 ? 1 : 0;
        ToMode(ITEM_MODE_EXCHANGE_PARTNER);
        break;
    case ITEM_CMD_DEPOSIT:
        ToMode(ITEM_MODE_DEPOSIT);
        ResetBagList();
        break;
    case ITEM_CMD_RECEIVE:
        // A full unit is turned away here, since UpdateReceive would leave the mode again at once.
        if (HoldsFive(Unit())) {
            PlayCampSound(g_SeFocusCancel);
            return;
        }
        ToMode(ITEM_MODE_RECEIVE);
        ResetBagList();
        break;
    case ITEM_CMD_USE: ToMode(ITEM_MODE_USE); break;
    case ITEM_CMD_SWAP: ToMode(ITEM_MODE_SWAP); break;
    case ITEM_CMD_DEPOSIT_ALL: ToMode(ITEM_MODE_DEPOSIT_ALL); break;
    case ITEM_CMD_LIST:
        ToMode(ITEM_MODE_LIST);
        ResetItemListView();
        break;
    default: break;
    }
}

void UpdateBagList()
{
    g_BagTab = Wrap(g_BagTab, kBagTabCount);
    const int32_t t = g_BagTab;
    KeepBagPositions(t);
    const int32_t count = g_ItemPool.kindCounts[t];
    // These references stay on the tab the frame began with, so an up or down press moves that
    // tab's cursor even if left or right changes the tab below.
    int32_t& index = g_BagIndex[t];
    int32_t& row = g_BagRow[t];
    int32_t& top = g_BagTop[t];

    const bool down = Pressed(INPUT_DOWN) || ((g_InputHold & INPUT_DOWN) && BagRepeatFires());
    const bool up = Pressed(INPUT_UP) || ((g_InputHold & INPUT_UP) && BagRepeatFires());
    // An empty tab keeps its cursor on the first row.
    if (count <= 0) {
        index = 0;
        row = 0;
    } else if (down) {
        BagStepDown(index, row, top, count);
    } else if (up) {
        BagStepUp(index, row, top);
    }
    // The counter rises after the repeat test above, so a new count takes effect on the next
    // frame.
    if (g_InputHold & (INPUT_UP | INPUT_DOWN))
        RiseKeyRepeat(g_BagKeyRepeat, g_BagRepeatPeriod);
    if (!(g_InputCurrent & (INPUT_UP | INPUT_DOWN)))
        g_BagKeyRepeat = 0;

    if (Pressed(INPUT_RIGHT))
        g_BagTab = Wrap(g_BagTab + 1, kBagTabCount);
    else if (Pressed(INPUT_LEFT))
        g_BagTab = Wrap(g_BagTab - 1, kBagTabCount);

    // The entry under the cursor of the tab now shown, read only inside its
    // list.
    const int32_t s = g_BagTab;
    KeepBagPositions(s);
    const int32_t shown = g_ItemPool.kindCounts[s];
    const int32_t entry = g_BagTop[s] - 1 + g_BagRow[s];
    g_ItemPool.selectedSerial = entry >= 0 && entry < shown ? g_ItemPool.kindLists[s][entry] : -1;
    // After a tab shrinks, the row can lie past its end. With three entries and the cursor on row
    // 2, taking one leaves two, so this frame selects nothing and the row becomes 1 for the next.
    if (shown > 0 && g_BagRow[s] >= shown) {
        g_BagRow[s] -= 1;
        g_BagIndex[s] = std::min(g_BagIndex[s], shown - 1);
    }
}

void ClampBagListScroll(const int32_t (&counts)[kBagTabCount])
{
    for (int32_t t = 0; t < kBagTabCount; ++t) {
        // A tab of eight entries fits the panel, with its top capped at 8 - 7 = 1, so there is no
        // scroll to give back.
        if (counts[t] < 9)
            continue;
        // On the last entry, top and index both step back while the row stays. Of ten entries,
        // index 9 with top 3 and row 7 becomes index 8 with top 2, which is the last of the nine
        // that remain.
        if (g_BagIndex[t] + 1 >= counts[t]) {
            g_BagTop[t] = std::max(g_BagTop[t] - 1, 1);
            g_BagIndex[t] = std::max(g_BagIndex[t] - 1, 0);
        } else if (t != kBagTrapTab && g_BagTop[t] >= 2) {
            g_BagTop[t] -= 1;
        }
    }
}

void UpdateItemMenu()
{
    const std::vector<int32_t> listed = OrganiseListedUnits();
    // One handler runs per frame, so a mode set by a button press starts on the next frame and the
    // same press cannot confirm twice.
    switch (g_PrepItemMode) {
    case ITEM_MODE_UNIT: UpdateUnitChoice(listed); break;
    case ITEM_MODE_COMMAND: UpdateCommandChoice(); break;
    case ITEM_MODE_EXCHANGE_PARTNER: UpdatePartnerChoice(listed); break;
    case ITEM_MODE_EXCHANGE_OWN_SLOT: UpdateOwnSlotChoice(); break;
    case ITEM_MODE_EXCHANGE_PARTNER_SLOT: UpdatePartnerSlotChoice(); break;
    case ITEM_MODE_DEPOSIT: UpdateDeposit(); break;
    case ITEM_MODE_RECEIVE: UpdateReceive(); break;
    case ITEM_MODE_USE: UpdateUse(); break;
    case ITEM_MODE_SWAP: UpdateSwap(); break;
    case ITEM_MODE_DEPOSIT_ALL: UpdateDepositAll(); break;
    case ITEM_MODE_LIST: UpdateListView(); break;
    default: ToMode(ITEM_MODE_UNIT); break;
    }
}

// g_PrepUnit and g_PrepPartner are not touched; UpdateUnitChoice sets the unit from the cleared
// cursor once a unit is listed.
void ResetItemScreen()
{
    g_PrepUnitCursor = 0;
    g_PrepItemMode = ITEM_MODE_UNIT;
    g_PrepItemCommand = 0;
    g_PrepItemSlot = 0;
    g_PrepItemSlot2 = 0;
    g_PrepItemCount = 0;
    g_PrepSortStep = 0;
    g_ItemKeyRepeat = 0;
    g_BagRepeatDelay = 10;
    g_BagRepeatPeriod = 4;
    g_BagThumbY = 0.0f;
    ResetItemListView();
}
