// The party's resets between battles. The field work fills them in once it
// creates the player units.
#include "game/field/CField.h"

void RestorePartyAfterBattle() {}
