// How many threads are worth starting: the processors this process may run
// on.
#pragma once

namespace plat {

// The processors in the process's affinity mask (a process pinned to one
// core has one), at least 1.
unsigned UsableProcessorCount();

}  // namespace plat
