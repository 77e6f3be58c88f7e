#include "game/camp/StorySoFar.h"

#include "game/shell/ChapterFlow.h"
#include "game/shell/VirtualButtons.h"

void LoadStorySoFar() {}

void UpdateStorySoFar()
{
    if (g_InputTrigger & INPUT_BUTTON1)
        g_ChapterStepDone = 1;
}
