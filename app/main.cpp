// Hands the command line to the game.
#include "game/shell/GameShell.h"

int main(int argc, char** argv) { return RunGame(argc, argv); }
