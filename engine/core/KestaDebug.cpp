#include "engine/core/KestaDebug.h"

namespace KestaDebug {

// No operation opens a debug window, so there is never one to close.
void Close() {}

}  // namespace KestaDebug
