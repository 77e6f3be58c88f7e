// The game's data, checked at start-up before anything is loaded: when no
// data can be found at all, or an archive the search slots name exists but
// cannot be used as one, the player is told in a box (caption "エラー", error
// icon; headless, its line on standard error) and the program ends with exit
// code 1, instead of running on with nothing to show.
#pragma once

#include <string>

// The box text (CP932) for the data the search slots find now; empty when
// the game can start.
std::string GameDataProblem();

// When GameDataProblem has something to tell: its box, then the end of the
// process with exit code 1.
void CheckGameData();

// The program's start-up hook: GameInit, then CheckGameData. (The test
// harness, which brings its own data after GameInit, uses GameInit alone.)
bool GameInitCheckingData();
