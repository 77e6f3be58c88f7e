// Hands the command line to the engine's boot with the game's two hooks.
#include "app/FrameLimit.h"
#include "engine/core/KestaBoot.h"
#include "game/shell/GameDataCheck.h"
#include "game/shell/GameShell.h"

int main(int argc, char** argv)
{
    InstallFrameLimit();
    return Kesta::Boot(argc, argv, {&GameInitCheckingData, &GameMain});
}
