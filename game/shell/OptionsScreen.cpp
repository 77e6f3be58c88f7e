#include "game/shell/OptionsScreen.h"

#include "engine/sound/KestaSound.h"
#include "game/shell/SharedResources.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"

int32_t g_OptionsRow = 0;

void UpdateOptionsScreen()
{
    if (!(g_InputTrigger & INPUT_BUTTON2))
        return;
    ApplySeVolume();
    g_TitleState = TITLE_MENU;
    g_TitleStateFrames = 0;
    KestaSound::Play(g_SeFocusCancel, 0);
}

void DrawOptionsScreen() {}

void ResetOptionsScreen() { g_OptionsRow = 0; }
