/*
 * Plays one music track at a time through a library whose entry points are looked up at run time.
 * InitBgmPlayerDll must run first: it fills g_BgmDll, and a null CreateSoundPlayer there is what
 * makes Play silent. Play then turns an id into a path, drops the old player and leaves the new
 * one in g_BgmPlayer, which ApplyBgmVolume adjusts while it lasts. ReleaseBgmPlayerDll undoes this
 * at exit.
 */
#include "game/shell/BgmPlayerList.h"

#include "game/save/SaveData.h"
#include "platform/PlatMessageBox.h"
#include "platform/PlatText.h"

#include <cstring>
#include <utility>

CBgmPlayerList g_BgmPlayers;
BgmDll g_BgmDll;
plat::BgmPlayer* g_BgmPlayer = nullptr;

namespace {

constexpr char kNoMusic[] = "none";
constexpr char kMusicStartFailed[] =
    "音声デバイスを開けませんでした。\r\nゲームは続行できますが、BGMは鳴りません。";
// The operation set every player call names: at once.
constexpr uint32_t kAtOnce = 0;

// The file of each listed id, by id; null: the id has no file of its own.
constexpr const char* kBgmFiles[] = {
    nullptr,                          // 0 BGM_NONE
    "BGM/title.ogg",                  // 1
    "BGM/prepare.ogg",                // 2
    "BGM/bgm03.ogg",                  // 3
    "BGM/battle.ogg",                 // 4
    "BGM/battle_kisyuu.ogg",          // 5
    "BGM/hensei.ogg",                 // 6
    "BGM/hensei_serious.ogg",         // 7
    "BGM/battle_eimy.ogg",            // 8
    "BGM/battle_majo.ogg",            // 9
    "BGM/grandardian.ogg",            // 10
    "BGM/grandardian.ogg",            // 11
    "BGM/grandardian.ogg",            // 12
    "BGM/grandardian_final.ogg",      // 13
    "BGM/battle_nisehime.ogg",        // 14
    "BGM/battle_underground.ogg",     // 15
    nullptr, nullptr, nullptr, nullptr,  // 16-19
    "BGM/talk_sitamachi.ogg",         // 20
    "BGM/talk_jouka.ogg",             // 21
    "BGM/save.ogg",                   // 22
    "BGM/talk_majo.ogg",              // 23
    "BGM/talk_kizuna_smile.ogg",      // 24
    "BGM/talk_kizuna_journy.ogg",     // 25
    "BGM/talk_kizuna_love.ogg",       // 26
    "BGM/talk_joinparty.ogg",         // 27
    "BGM/shop.ogg",                   // 28
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 29-35
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 36-42
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 43-49
    "BGM/event_horror.ogg",           // 50
    "BGM/finale.ogg",                 // 51
    "BGM/parade.ogg",                 // 52
    "BGM/gameover.ogg",               // 53
};
// Rows 0 to 53 give 54, the first id BgmPath rejects as out of range.
constexpr int32_t kBgmFileCount = static_cast<int32_t>(sizeof kBgmFiles / sizeof *kBgmFiles);
static_assert(kBgmFileCount == BGM_GAMEOVER + 1, "one row per id up to the last listed one");

std::function<const BgmLibraryTable*()> g_libraryFactory;

// A setting of 70 gives 0.7; 130 gives 1.3 and is cut to 1, and -5 becomes 0.
float MusicVolume()
{
    const float volume = static_cast<float>(g_SaveData.bgmVolume) / 100.0f;
    return volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
}

// The pointer is cleared after Release so that ApplyBgmVolume cannot reach a released player, also
// when no new one follows.
void StopCurrentTrack()
{
    if (!g_BgmPlayer)
        return;
    g_BgmPlayer->Stop(kAtOnce);
    g_BgmPlayer->Release();
    g_BgmPlayer = nullptr;
}

// Needs a non-null CreateSoundPlayer, which Play checks first. Silence takes the same way: an id
// without a file asks the library for a player of "none".
void StartTrack(BgmId id)
{
    const char* path = BgmPath(id);
    g_BgmPlayer = g_BgmDll.CreateSoundPlayer(path, 1);
    if (!g_BgmPlayer) {
        // The library names the files it plays as silence; a null player
        // is named here, in the same words.
        if (std::strcmp(path, kNoMusic) != 0)
            plat::ConsolePrint("【 ! BgmPlayer Failed】 filename: %s\n", path);
        return;
    }
    // Set before playback starts, so the track does not begin at another volume.
    g_BgmPlayer->SetVolume(MusicVolume(), kAtOnce);
    if (BgmPlaysOnce(id))
        g_BgmPlayer->PlayOnce(kAtOnce);
    else
        g_BgmPlayer->PlayLoop(kAtOnce);
}

plat::ModuleProc FindInTable(const BgmLibraryTable& table, const char* name)
{
    for (size_t i = 0; i < table.count; ++i)
        if (table.exports[i].name && std::strcmp(table.exports[i].name, name) == 0)
            return table.exports[i].proc;
    return nullptr;
}

// A table, when set, takes the place of the module. A missing name stores null and returns false.
// The cast takes its type from the field passed in, so nothing here checks that the export matches
// that signature.
template <class Proc>
bool Resolve(Proc* out, const char* name)
{
    const plat::ModuleProc proc =
        g_BgmDll.table ? FindInTable(*g_BgmDll.table, name) : plat::FindModuleProc(g_BgmDll.module, name);
    *out = reinterpret_cast<Proc>(proc);
    return *out != nullptr;
}

// Clearing the whole struct also drops the entry pointers, which must not be called once the
// module is freed.
void Unload()
{
    if (g_BgmDll.module)
        plat::FreeModule(g_BgmDll.module);
    g_BgmDll = BgmDll();
}

}  // namespace

const char* BgmPath(BgmId id)
{
    const int32_t n = id;
    // The range test has to come before the lookup, as ids can be any 32-bit value: -1 and 54 stop
    // there, while 30 is in range but has a null row.
    if (n < 0 || n >= kBgmFileCount || !kBgmFiles[n])
        return kNoMusic;
    return kBgmFiles[n];
}

bool BgmPlaysOnce(BgmId id) { return id == BGM_FINALE || id == BGM_GAMEOVER; }

void CBgmPlayerList::Play(BgmId id)
{
    if (id == currentId)
        return;
    // Ids are compared, not files, so going from 10 to 11 restarts the same track.
    StopCurrentTrack();
    if (g_BgmDll.CreateSoundPlayer)
        StartTrack(id);
    currentId = id;
}

bool LoadBgmPlayerDll()
{
    if (g_libraryFactory) {
        g_BgmDll.table = g_libraryFactory();
        if (!g_BgmDll.table)
            return false;
    } else {
        g_BgmDll.module = plat::LoadModule(".\\BGMPlayer2.dll");
        if (!g_BgmDll.module)
            return false;
    }
    // Every entry is looked up, so that a missing one leaves none behind.
    bool complete = Resolve(&g_BgmDll.XAudio2LibInit, "XAudio2LibInit");
    // Resolve stands left of && because a false left side would skip it, and the remaining entries
    // would not be looked up.
    complete = Resolve(&g_BgmDll.CreateSoundPlayer, "CreateSoundPlayer") && complete;
    complete = Resolve(&g_BgmDll.CreateSoundPlayerChain, "CreateSoundPlayerChain") && complete;
    complete = Resolve(&g_BgmDll.CommitChanges, "CommitChanges") && complete;
    complete = Resolve(&g_BgmDll.SetRootPath, "SetRootPath") && complete;
    complete = Resolve(&g_BgmDll.XAudio2LibEnd, "XAudio2LibEnd") && complete;
    if (complete)
        return true;
    Unload();
    return false;
}

void InitBgmPlayerDll()
{
    if (!LoadBgmPlayerDll())
        return;
    // The library starts by opening the sound device: that is what fails here.
    if (!g_BgmDll.XAudio2LibInit())
        plat::ShowMessageBox(nullptr, plat::MSGBOX_ICONERROR, "エラー", kMusicStartFailed);
    g_BgmDll.SetRootPath(0, "data2", "data2.bin");
    g_BgmDll.SetRootPath(1, "data", "data.bin");
}

void ReleaseBgmPlayerDll()
{
    delete g_BgmPlayer;
    g_BgmPlayer = nullptr;
    // Null when loading failed or never happened. The call has to precede Unload, which clears
    // this pointer and frees the module.
    if (g_BgmDll.XAudio2LibEnd)
        g_BgmDll.XAudio2LibEnd();
    Unload();
}

// Without a player nothing is lost, since StartTrack reads the setting afresh for the next track.
void ApplyBgmVolume()
{
    if (g_BgmPlayer)
        g_BgmPlayer->SetVolume(MusicVolume(), kAtOnce);
}

// Takes effect at the next LoadBgmPlayerDll; an empty function brings back loading the module.
void SetBgmLibraryFactory(std::function<const BgmLibraryTable*()> factory) { g_libraryFactory = std::move(factory); }

void ResetBgmPlayerDll()
{
    // Puts currentId back to 0, so that Play does not skip the id that was current before the
    // reset.
    g_BgmPlayers = CBgmPlayerList();
    delete g_BgmPlayer;
    g_BgmPlayer = nullptr;
    g_BgmDll = BgmDll();
}
