// The way every preparation sub-screen leaves: cancel plays the cancel
// sound and returns to the top menu.
#pragma once

#include "engine/sound/KestaSound.h"
#include "game/camp/Preparation.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"

// True when cancel was pressed this frame and the top menu is back.
inline bool LeaveSubScreenOnCancel()
{
    if (!(g_InputTrigger & INPUT_BUTTON2))
        return false;
    KestaSound::Play(g_SeFocusCancel, 0);
    g_PrepScreen = PREP_TOP_MENU;
    return true;
}
