// The shader effects of the 3D subsystem: the effect list, which exists for
// the whole run, and its part in device resets.
#pragma once

class CBaseList;

namespace KestaShaderFx {

// Hands the device the loss and reset handlers; always true.
bool Initialize();
// Takes the handlers back and deletes every effect left in the list.
void Finalize();
// Under the effect lock, every effect in list order releases, then rebuilds,
// its device resources.
void OnLost();
void OnReset();
// The effect list; it holds device objects only and owns them.
CBaseList& GetEffectList();

}  // namespace KestaShaderFx
