/*
 * Holds the two hook tables through which the engine reaches input and sound, filled at program
 * start from the modules' own ModuleHooks.
 */
#include "engine/core/KestaModuleHooks.h"

#include "engine/input/KestaInput.h"
#include "engine/sound/KestaSound.h"

namespace Kesta {
namespace {

KestaInputHooks g_input = KestaInput::ModuleHooks();
KestaSoundHooks g_sound = KestaSound::ModuleHooks();

}  // namespace

void SetInputHooks(const KestaInputHooks& hooks) { g_input = hooks; }
void SetSoundHooks(const KestaSoundHooks& hooks) { g_sound = hooks; }
// Returns a reference to the live table, so a later SetInputHooks shows through it; no lock is
// taken.
const KestaInputHooks& GetInputHooks() { return g_input; }
const KestaSoundHooks& GetSoundHooks() { return g_sound; }

}  // namespace Kesta
