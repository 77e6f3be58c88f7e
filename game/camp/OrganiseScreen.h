// The organise sub-screen of the preparation screen (g_PrepScreen 0): the
// party in two columns, decide puts a unit into the sortie or takes it out,
// starred units (the chapter requires them) cannot be taken out, and the
// entry under the list starts the battle.
#pragma once

#include <cstdint>
#include <vector>

// g_OrganiseCursor on the entry under the list that starts the battle.
constexpr int32_t ORGANISE_SORTIE_ENTRY = 14;
constexpr int32_t kOrganiseListMax = 14;

// 0 to N-1 a listed unit, ORGANISE_SORTIE_ENTRY the sortie entry.
extern int32_t g_OrganiseCursor;
// Player units deployed (presence 1), recounted every frame.
extern int32_t g_OrganiseDeployed;
// Frames up or down has been held.
extern int32_t g_OrganiseKeyRepeat;

// The listed units: player indexes of the joined units whose ailment is not
// the stage-placed 10, in roster order (at most 14).
std::vector<int32_t> OrganiseListedUnits();

// One cursor move as the list rules give it for `count` listed units and
// the buttons newly pressed (`trigger`) and held (`hold`), with the repeat
// counter; the caller plays the sound it names.
struct OrganiseMove {
    int32_t cursor;
    int32_t sound;  // 0 none, 2 "SE/cursor2.wav", 3 "SE/cursor3.wav"
};
OrganiseMove MoveOrganiseCursor(int32_t cursor, int32_t count, uint16_t trigger, uint16_t hold, int32_t& repeat);

// One frame of the sub-screen's input.
void UpdateOrganiseMenu();
// The sub-screen's picture.
void DrawOrganiseMenu();

// Player units with presence 1.
int32_t CountDeployedPlayers();

void ResetOrganiseScreen();
