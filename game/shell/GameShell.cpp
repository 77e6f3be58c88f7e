// Until the game's scenes exist, the shell opens the game's window and
// clears every frame to white.
#include "game/shell/GameShell.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/Kesta3D.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

}  // namespace

bool GameInit()
{
    Kesta::SetWindowTitle(u"Miraveth　ver1.20");
    Kesta::SetScreenInfo(1280, 720, true);
    Kesta::SetFrameRate(60);
    Kesta3D::SetFullColorMode();
    Kesta::SetSleepWhenInactive(false);
    Kesta::SetVSync(true);
    Kesta::SetFrameTimingMode(0);
    Kesta::SetShowCursor();
    KestaFile::SetPackFile(0, "data2", "data2.bin");
    KestaFile::SetPackFile(1, "data", "data.bin");
    Kesta::SetUseOption(Kesta::USE_INPUT | Kesta::USE_SOUND);
    return true;
}

void GameMain()
{
    if (!Kesta::Start())
        return;
    // Only the target is cleared: no depth surface exists yet.
    while (Kesta::MainLoop(false)) {
        Kesta3D::Clear(plat::CLEAR_TARGET, kWhite, 1.0f, 0, nullptr);
        Kesta3D::BeginScene();
        Kesta3D::EndScene();
        Kesta3D::Refresh();
    }
}
