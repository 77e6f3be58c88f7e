/*
 * Lets the player choose who goes into the battle and draws that choice. An update lists the units
 * afresh, moves the cursor, stores the unit under it in g_PrepUnit, recounts the deployed units
 * and only then acts on the decide button. The count must come before the decision, since it is
 * compared with the start cells to see whether another unit fits. Drawing builds the same list
 * again, so a cursor value means the same unit in both as long as the roster does not change
 * between them.
 */
#include "game/camp/OrganiseScreen.h"

#include "game/camp/CampDraw.h"
#include "game/camp/DeploySlots.h"
#include "game/camp/ListKeyRepeat.h"
#include "game/camp/Preparation.h"
#include "game/camp/SubScreenExit.h"
#include "game/field/CField.h"
#include "game/shell/ChapterFlow.h"
#include "game/unit/CPlayerCharacter.h"

#include <cstdio>

int32_t g_OrganiseCursor = 0;
int32_t g_OrganiseDeployed = 0;
int32_t g_OrganiseKeyRepeat = 0;

namespace {

namespace SR = SheetRects;

constexpr int32_t kGameConfigSlot = 81;
// The cursor wraps to the top from here.
constexpr int32_t kOrganiseWrap = 16;

CPlayerCharacter* Player(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(g_Field.players.size()))
        return nullptr;
    return g_Field.players[static_cast<size_t>(index)];
}

int32_t ClampOrganiseCursor(int32_t cursor, int32_t count)
{
    // The wrap is tested first so that with no units the resulting 0 still falls through to the
    // sortie entry. With 5 units, down from 4 gives 6, which becomes 14; down again gives 16,
    // which becomes 0. A step above the top goes to the last unit, not to the sortie entry.
    if (cursor >= kOrganiseWrap)
        cursor = 0;
    if (cursor >= count && cursor < kOrganiseWrap)
        return ORGANISE_SORTIE_ENTRY;
    if (cursor < 0)
        return count > 0 ? count - 1 : ORGANISE_SORTIE_ENTRY;
    return cursor;
}

void ForceStarredUnits()
{
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mustDeploy == 1)
            unit->mapPresence = PRESENCE_ON_MAP;
}

void PlayCursorSound(int32_t sound)
{
    if (sound == 3)
        KestaSound::Play(g_SeCursor3, 0);
    else if (sound == 2)
        KestaSound::Play(g_SeCursor2, 0);
}

// Decide on a unit that is not in the sortie: onto the first free start
// cell while start cells outnumber the deployed units; refused when no
// cell is free, so no unit is put where another stands.
void DeployOntoFreeCell(CPlayerCharacter& unit)
{
    // Full start cells end the attempt without the cancel sound; that sound is for the case where
    // the counts leave room but no cell is free.
    if (DeploySlotsInUse() <= g_OrganiseDeployed)
        return;
    const int32_t slot = FirstFreeDeploySlot();
    if (slot < 0) {
        KestaSound::Play(g_SeFocusCancel, 0);
        return;
    }
    unit.mapPresence = PRESENCE_ON_MAP;
    unit.SetCell(g_DeploySlotX[slot], g_DeploySlotY[slot]);
}

void DecideOnUnit(CPlayerCharacter& unit)
{
    if (unit.mustDeploy == 1 || unit.mapPresence == PRESENCE_DEFEATED)
        return;
    // A withdrawn unit is first set to off the map, so it takes a second decide to deploy it.
    // Taking a unit out changes its presence and leaves its cell as it was.
    if (unit.mapPresence == PRESENCE_ON_MAP || unit.mapPresence == PRESENCE_WITHDRAWN)
        unit.mapPresence = PRESENCE_OFF_MAP;
    else
        DeployOntoFreeCell(unit);
}

void DrawUnitEntry(int32_t k, const CPlayerCharacter& unit)
{
    // Units fill the columns left to right, then down: entry 5 is in the right column of the third
    // row, at x 430 and y 250.
    const float x = 230.0f + 200.0f * static_cast<float>(k % 2);
    const float y = 166.0f + 42.0f * static_cast<float>(k / 2);
    DrawFontString(kCampFont, unit.name.c_str(), static_cast<int32_t>(x) + 50, static_cast<int32_t>(y), kCampTextDepth,
                   kCampBlack);
    if (unit.mustDeploy == 1)
        DrawCampCell(kHenseiSlot, SR::At(SR::kHensei, "star"), x - 12.0f, y - 3.0f);
    else if (unit.mapPresence == PRESENCE_ON_MAP)
        DrawCampCell(kHenseiSlot, SR::At(SR::kHensei, "deployed"), x, y);
    else if (unit.mapPresence == PRESENCE_WITHDRAWN || unit.mapPresence == PRESENCE_DEFEATED)
        DrawCampCell(kHenseiSlot, SR::At(SR::kHensei, "out"), x, y);
}

void DrawCount(int32_t value, int32_t x)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    DrawFontString(kCampFont, text, x, 66, kCampTextDepth, kCampWhite);
}

}  // namespace

std::vector<int32_t> OrganiseListedUnits()
{
    std::vector<int32_t> listed;
    for (const CPlayerCharacter* unit : g_Field.players) {
        if (listed.size() >= static_cast<size_t>(kOrganiseListMax))
            break;
        // The ids are handed to Player() as indexes, so a unit's unitId must equal its position in
        // g_Field.players.
        if (unit && unit->joined == 1 && unit->ailment != STATUS_WAITING_ALLY)
            listed.push_back(unit->unitId);
    }
    return listed;
}

int32_t CountDeployedPlayers()
{
    int32_t count = 0;
    for (const CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP)
            ++count;
    return count;
}

OrganiseMove MoveOrganiseCursor(int32_t cursor, int32_t count, uint16_t trigger, uint16_t hold, int32_t& repeat)
{
    OrganiseMove m{cursor, 0};
    if (trigger & INPUT_DOWN) {
        m.cursor += 2;
        m.sound = 3;
    } else if (trigger & INPUT_UP) {
        m.cursor -= 2;
        // With 5 units, up from the sortie entry gives 12, which is set to 4 here; otherwise the
        // clamp would send 12 straight back to the entry.
        if (m.cursor >= count && m.cursor < ORGANISE_SORTIE_ENTRY)
            m.cursor = count - 1;
        m.sound = 3;
    } else if (trigger & INPUT_LEFT) {
        m.cursor -= 1;
        m.sound = 2;
    } else if (trigger & INPUT_RIGHT) {
        m.cursor += 1;
        m.sound = 2;
    }
    // Up wins when both directions are held. The counter rises from the frame of the press, so
    // counted from 0 the repeats fall on 20, 24, 28 and so on, apart from the press's own step.
    const int32_t held = (hold & INPUT_UP) ? -2 : (hold & INPUT_DOWN) ? +2 : 0;
    if (held != 0 && HeldFrameRepeats(repeat)) {
        m.cursor += held;
        m.sound = 3;
    }
    if (!((trigger | hold) & (INPUT_UP | INPUT_DOWN)))
        repeat = 0;
    m.cursor = ClampOrganiseCursor(m.cursor, count);
    return m;
}

void UpdateOrganiseMenu()
{
    const std::vector<int32_t> listed = OrganiseListedUnits();
    const int32_t count = static_cast<int32_t>(listed.size());
    const OrganiseMove move = MoveOrganiseCursor(g_OrganiseCursor, count, g_InputTrigger, g_InputHold,
                                                 g_OrganiseKeyRepeat);
    PlayCursorSound(move.sound);
    g_OrganiseCursor = move.cursor;
    // On the sortie entry g_PrepUnit keeps its last value, so the status display stays on the unit
    // chosen before.
    if (g_OrganiseCursor < count)
        g_PrepUnit = listed[static_cast<size_t>(g_OrganiseCursor)];
    // Starred units are put on the map before the count, so that they are included in it and take
    // up their share of the start cells.
    ForceStarredUnits();
    g_OrganiseDeployed = CountDeployedPlayers();

    if (g_InputTrigger & INPUT_BUTTON1) {
        KestaSound::Play(g_SeMainfocusdecide, 0);
        // The clamp leaves no cursor value between the last unit and the sortie entry, so anything
        // from `count` up means the entry.
        if (g_OrganiseCursor >= count)
            StartSortie();
        else if (CPlayerCharacter* unit = Player(g_PrepUnit))
            DecideOnUnit(*unit);
    }
    LeaveSubScreenOnCancel();
}

void DrawOrganiseMenu()
{
    DrawCampCell(kHenseiSlot, SR::At(SR::kHensei, "list"), 166, 0, 32832.0f);
    DrawCampCell(kGameConfigSlot, SR::At(SR::kGameConfig, "right"), 1078, 0, 32817.0f);
    const std::vector<int32_t> listed = OrganiseListedUnits();
    const int32_t count = static_cast<int32_t>(listed.size());
    for (int32_t k = 0; k < count; ++k)
        if (const CPlayerCharacter* unit = Player(listed[static_cast<size_t>(k)]))
            DrawUnitEntry(k, *unit);
    const int32_t m = g_OrganiseCursor;
    if (m >= 0 && m < count)
        DrawCampCell(kHenseiSlot, SR::At(SR::kHensei, "organise"), 260.0f + 200.0f * static_cast<float>(m % 2),
                     160.0f + 42.0f * static_cast<float>(m / 2));
    else
        DrawCampCell(kHenseiSlot, SR::At(SR::kHensei, "entry hi", 6), 235, 510);
    // A start cell of chapters 1 and 2 holds the unit the stage places
    // itself, which the list leaves out.
    const int32_t hidden = (g_Chapter == 1 || g_Chapter == 2) ? 1 : 0;
    DrawCount(g_OrganiseDeployed - hidden, 540);
    DrawCount(DeploySlotsInUse() - hidden, 600);
    if (CPlayerCharacter* unit = Player(g_PrepUnit))
        unit->DrawStatusScreen();
    DrawCampCell(kHenseiSlot, SR::At(SR::kHensei, "entry hi", 0), 165, 9);
}

void ResetOrganiseScreen()
{
    g_OrganiseCursor = 0;
    g_OrganiseDeployed = 0;
    g_OrganiseKeyRepeat = 0;
}
