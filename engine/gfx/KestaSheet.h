// The image-sheet handle module: the one sheet manager, made when the engine
// starts and destroyed (with every sheet it still lists) when it shuts down.
// Sheets hold no device resource of their own, so there is no lock and no
// device-loss broadcast; the game creates no sheet, engine code reaches the
// manager through GetManager (null outside Initialize and Finalize).
#pragma once

class CSheetMgr;

namespace KestaSheet {

bool Initialize();
void Finalize();
CSheetMgr* GetManager();

}  // namespace KestaSheet
