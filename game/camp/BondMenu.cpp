/*
 * Handles the unit and partner lists one frame at a time. The active cursor moves first, then the
 * member list is rebuilt and both cursors wrapped into it, and the rows they stand on become
 * g_PrepUnit and g_PrepPartner. Decide and cancel come last, so they act on this frame's choice.
 * Cursors are positions in the list, not player indices.
 */
#include "game/camp/BondMenu.h"

#include "engine/sound/KestaSound.h"
#include "game/camp/Bonds.h"
#include "game/camp/ListKeyRepeat.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitMath.h"

int32_t g_BondMenuState = 0;
int32_t g_BondKeyRepeat = 0;

namespace {

bool Triggered(uint16_t button) { return (g_InputTrigger & button) != 0; }
bool Held(uint16_t button) { return (g_InputHold & button) != 0; }

void Step(int32_t& cursor, int32_t delta)
{
    cursor = SaturatingAdd(cursor, delta);
    KestaSound::Play(g_SeFieldcursormove, 0);
}

// One frame of a held key: the counter rises and the cursor steps at 20,
// 24, 28 ...
void RepeatStep(int32_t& cursor, uint16_t button, int32_t delta)
{
    if (Held(button) && HeldFrameRepeats(g_BondKeyRepeat))
        Step(cursor, delta);
}

void MoveActiveCursor()
{
    int32_t& cursor = g_BondMenuState == 1 ? g_PrepPartnerCursor : g_PrepUnitCursor;
    if (Triggered(INPUT_DOWN))
        Step(cursor, +1);
    if (Triggered(INPUT_UP))
        Step(cursor, -1);
    if (g_BondMenuState == 1) {
        // Left and right never repeat.
        if (Triggered(INPUT_LEFT))
            Step(cursor, -1);
        if (Triggered(INPUT_RIGHT))
            Step(cursor, +1);
    }
    RepeatStep(cursor, INPUT_DOWN, +1);
    RepeatStep(cursor, INPUT_UP, -1);
    // The shared repeat count restarts only when both keys are idle, so going straight from one to
    // the other carries it on.
    if ((g_InputIdle & INPUT_UP) && (g_InputIdle & INPUT_DOWN))
        g_BondKeyRepeat = 0;
}

// With 5 entries, 5 becomes 0 and -1 becomes 4. With none the result is 0 or -1, neither a valid
// row.
void Wrap(int32_t& cursor, int32_t count)
{
    if (cursor > count - 1)
        cursor = 0;
    else if (cursor < 0)
        cursor = count - 1;
}

void WalkList(const BondList& list)
{
    // An empty list keeps the previous choice; the cursors must not index it.
    if (list.count == 0)
        return;
    g_PrepUnit = list.units[g_PrepUnitCursor];
    g_PrepPartner = list.units[g_PrepPartnerCursor];
}

void Decide()
{
    g_PrepSavedBgm = g_BgmPlayers.currentId;
    if (g_BondMenuState == 0)
        g_BondMenuState = 1;
    else
        RequestBondTalk(g_PrepUnit, g_PrepPartner);  // a refusal is silent
}

void Cancel()
{
    if (g_BondMenuState == 1)
        g_BondMenuState = 0;
    else
        g_PrepScreen = PREP_TOP_MENU;
}

}  // namespace

BondList BuildBondList()
{
    BondList list{};
    for (int32_t i = 0; i < kPlayerCount; ++i) {
        const CPlayerCharacter* unit = PlayerUnit(i);
        // units has 14 places and no bounds test here, so kPlayerCount must not exceed 14.
        if (unit && unit->joined == 1 && unit->ailment != STATUS_WAITING_ALLY)
            list.units[list.count++] = i;
    }
    return list;
}

void UpdateBondMenu()
{
    // A state no step stores (a stray value) is the unit list.
    if (g_BondMenuState != 1)
        g_BondMenuState = 0;
    MoveActiveCursor();
    const BondList list = BuildBondList();
    Wrap(g_PrepUnitCursor, list.count);
    Wrap(g_PrepPartnerCursor, list.count);
    WalkList(list);
    if (Triggered(INPUT_BUTTON1))
        Decide();
    // With both buttons in one frame on the unit list, Decide opens the partner list and Cancel
    // closes it again.
    if (Triggered(INPUT_BUTTON2))
        Cancel();
}

void ResetBondMenu()
{
    g_BondMenuState = 0;
    g_BondKeyRepeat = 0;
    g_BondMarkBlink = 0;
}
