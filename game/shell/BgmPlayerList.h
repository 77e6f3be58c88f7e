// Music over the external music library ("BGMPlayer2.dll"): the library with
// its entry points, the one player of the track now playing, the play-by-id
// list (CBgmPlayerList) and the library's start and end in the main function.
#pragma once

#include "platform/BgmPlayerLibrary.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Music ids. Slot files and talk scripts hand in any 32-bit value; ids not
// listed here (0 included) play "none", which is silence.
enum BgmId : int32_t {
    BGM_NONE = 0,
    BGM_TITLE = 1,
    BGM_PREPARE = 2,
    BGM_BGM03 = 3,
    BGM_BATTLE = 4,
    BGM_BATTLE_KISYUU = 5,
    BGM_HENSEI = 6,
    BGM_HENSEI_SERIOUS = 7,
    BGM_BATTLE_EIMY = 8,
    BGM_BATTLE_MAJO = 9,
    BGM_GRANDARDIAN = 10,
    // 11 and 12 have no name and play "BGM/grandardian.ogg" as well.
    BGM_GRANDARDIAN_FINAL = 13,
    BGM_BATTLE_NISEHIME = 14,
    BGM_BATTLE_UNDERGROUND = 15,
    BGM_TALK_SITAMACHI = 20,
    BGM_TALK_JOUKA = 21,
    BGM_SAVE = 22,
    BGM_TALK_MAJO = 23,
    BGM_TALK_KIZUNA_SMILE = 24,
    BGM_TALK_KIZUNA_JOURNY = 25,
    BGM_TALK_KIZUNA_LOVE = 26,
    BGM_TALK_JOINPARTY = 27,
    BGM_SHOP = 28,
    BGM_EVENT_HORROR = 50,
    BGM_FINALE = 51,  // played once
    BGM_PARADE = 52,
    BGM_GAMEOVER = 53,  // played once
};

// The file an id plays: the table's path, "none" for every id it does not
// list (negative ones and the 32-bit extremes included).
const char* BgmPath(BgmId id);
// True for the two tracks that are played once; every other id loops.
bool BgmPlaysOnce(BgmId id);

// The music state: the id now playing, 0 at program start.
class CBgmPlayerList {
public:
    // Plays the music of an id unless it is already the current id: the
    // current player is stopped and released, the id's player made at the
    // music volume and started (once or looping). The id is kept also when
    // there is no library, so the same id is not tried again.
    void Play(BgmId id);

    int32_t currentId = 0;
};

extern CBgmPlayerList g_BgmPlayers;

// The library: its module and six entry points, all null until loaded.
struct BgmLibraryTable;
struct BgmDll {
    plat::Module* module = nullptr;
    const BgmLibraryTable* table = nullptr;  // a test's table in place of the module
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

// Loads the library and resolves its six entry points; false (and nothing
// kept) when it is missing or incomplete.
bool LoadBgmPlayerDll();
// The main function's start of the music: the library loaded and started
// (a box when its audio cannot start) and given the two archive roots.
// Without the library the game runs silently and says nothing.
void InitBgmPlayerDll();
// The exit: the player deleted, the library ended and unloaded.
void ReleaseBgmPlayerDll();

// The options screens' volume change: the playing track takes
// CSaveData::bgmVolume / 100 (kept within 0 to 1) at once.
void ApplyBgmVolume();

// ---- Tests ----
// Exports a test hands in instead of the library's own.
struct BgmLibraryTable {
    const plat::ModuleExport* exports;
    size_t count;
};
// Where LoadBgmPlayerDll takes the library from. Without a factory (the
// game's own way) it loads the stand-in through the platform's module
// table; a factory that returns null stands for a missing library.
void SetBgmLibraryFactory(std::function<const BgmLibraryTable*()> factory);
// The music state back to a fresh process's: a player a test left behind is
// deleted, the library forgotten without calling it (the engine reset has
// ended it); the factory stays.
void ResetBgmPlayerDll();
