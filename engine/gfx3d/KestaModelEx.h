// The model manager of the 3D subsystem, from the engine's start to its
// shutdown, and its part in device resets.
#pragma once

class CModelMgr;

namespace KestaModelEx {

// Creates the model manager on the device and hands the device the loss and
// reset handlers; false when the manager cannot be allocated.
bool Initialize();
// Takes the handlers back and deletes the manager.
void Finalize();
// Every loaded model releases, then rebuilds, its device resources.
void OnLost();
void OnReset();
// Null outside the engine's run.
CModelMgr* GetManager();

}  // namespace KestaModelEx
