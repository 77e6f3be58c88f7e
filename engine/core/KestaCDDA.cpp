/*
 * Empty bodies that keep no state, so call order does not matter.
 */
#include "engine/core/KestaCDDA.h"

namespace KestaCDDA {

bool Initialize() { return true; }

void Finalize() {}

void OnNotify(uint64_t, int64_t) {}

}  // namespace KestaCDDA
