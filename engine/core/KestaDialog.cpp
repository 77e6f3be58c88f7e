/*
 * Stateless; the hook declines each message and leaves `*result` unwritten.
 */
#include "engine/core/KestaDialog.h"

namespace KestaDialog {

bool Initialize(plat::Window*) { return true; }

void Finalize() {}

bool MessageHook(const plat::Message&, intptr_t*) { return false; }

}  // namespace KestaDialog
