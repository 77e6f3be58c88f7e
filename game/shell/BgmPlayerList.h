// Music over the external music library ("BGMPlayer2.dll"): the library with
// its entry points, the one player of the track now playing, and the library's
// start and end in the main function. The music work adds the play-by-id
// list (CBgmPlayerList).
#pragma once

#include "platform/BgmPlayerLibrary.h"

// The library: its module and six entry points, all null until loaded.
struct BgmDll {
    plat::Module* module = nullptr;
    plat::BgmLibInitProc XAudio2LibInit = nullptr;
    plat::BgmCreatePlayerProc CreateSoundPlayer = nullptr;
    plat::BgmCreatePlayerChainProc CreateSoundPlayerChain = nullptr;
    plat::BgmCommitChangesProc CommitChanges = nullptr;
    plat::BgmSetRootPathProc SetRootPath = nullptr;
    plat::BgmLibEndProc XAudio2LibEnd = nullptr;
};

extern BgmDll g_BgmDll;
// The player of the track now playing; null when none.
extern plat::BgmPlayer* g_BgmPlayer;

// Loads the library from the program's folder and resolves its six entry
// points; false (and nothing kept) when it is missing or incomplete.
bool LoadBgmPlayerDll();
// The main function's start of the music: the library loaded and started
// (a box when its audio cannot start) and given the two archive roots.
// Without the library the game runs silently and says nothing.
void InitBgmPlayerDll();
// The exit: the player deleted, the library ended and unloaded.
void ReleaseBgmPlayerDll();
// Forgets the library and the player without calling them; for tests,
// after the engine has been reset.
void ResetBgmPlayerDll();
