// The game's entry into the engine.
#pragma once

// Runs the game with the process's command line; returns the exit code.
int RunGame(int argc, char** argv);
