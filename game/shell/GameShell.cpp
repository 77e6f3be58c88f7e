#include "game/shell/GameShell.h"

int RunGame(int, char**)
{
    // The engine boot and the game's scenes are not built yet: start and end.
    return 0;
}
