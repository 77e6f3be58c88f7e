// Fibers: the module only owns its table from its start to its end.
#pragma once

#include <cstddef>

namespace KestaFiber {

constexpr size_t kTableSize = 1584;

// Allocates the table; false (with a red log line) when memory runs out.
bool Initialize();
void Finalize();
bool IsStarted();

}  // namespace KestaFiber
