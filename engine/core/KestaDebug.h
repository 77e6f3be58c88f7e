// The debug window. Nothing in this engine opens one.
#pragma once

namespace KestaDebug {

// Closes the debug window when there is one; called at shutdown.
void Close();

}  // namespace KestaDebug
