#include "game/shell/BgmPlayerList.h"

#include "platform/PlatMessageBox.h"

BgmDll g_BgmDll;
plat::BgmPlayer* g_BgmPlayer = nullptr;

namespace {

template <class Proc>
bool Resolve(Proc* out, const char* name)
{
    *out = reinterpret_cast<Proc>(plat::FindModuleProc(g_BgmDll.module, name));
    return *out != nullptr;
}

}  // namespace

bool LoadBgmPlayerDll()
{
    g_BgmDll.module = plat::LoadModule(".\\BGMPlayer2.dll");
    if (!g_BgmDll.module)
        return false;
    // Every entry is looked up, so that a missing one leaves none behind.
    bool complete = Resolve(&g_BgmDll.XAudio2LibInit, "XAudio2LibInit");
    complete = Resolve(&g_BgmDll.CreateSoundPlayer, "CreateSoundPlayer") && complete;
    complete = Resolve(&g_BgmDll.CreateSoundPlayerChain, "CreateSoundPlayerChain") && complete;
    complete = Resolve(&g_BgmDll.CommitChanges, "CommitChanges") && complete;
    complete = Resolve(&g_BgmDll.SetRootPath, "SetRootPath") && complete;
    complete = Resolve(&g_BgmDll.XAudio2LibEnd, "XAudio2LibEnd") && complete;
    if (complete)
        return true;
    plat::FreeModule(g_BgmDll.module);
    g_BgmDll = BgmDll();
    return false;
}

void InitBgmPlayerDll()
{
    if (!LoadBgmPlayerDll())
        return;
    if (!g_BgmDll.XAudio2LibInit())
        plat::ShowMessageBox(nullptr, plat::MSGBOX_ICONERROR, "エラー",
                             "DirectXのバージョンが古い可能性があります。\r\nDirectXを更新してください。\r\n"
                             "ゲームは続行できますが、BGMは鳴りません。");
    g_BgmDll.SetRootPath(0, "data2", "data2.bin");
    g_BgmDll.SetRootPath(1, "data", "data.bin");
}

void ReleaseBgmPlayerDll()
{
    delete g_BgmPlayer;
    g_BgmPlayer = nullptr;
    if (g_BgmDll.XAudio2LibEnd)
        g_BgmDll.XAudio2LibEnd();
    if (g_BgmDll.module)
        plat::FreeModule(g_BgmDll.module);
    g_BgmDll = BgmDll();
}

void ResetBgmPlayerDll()
{
    g_BgmPlayer = nullptr;
    g_BgmDll = BgmDll();
}
