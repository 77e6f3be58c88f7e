// Cooperative micro-threads: a table of 32 micro-thread entries and the main
// thread's entry (number 32). The live entries form a ring in which control
// would pass from one to the next; nothing in this engine creates a
// micro-thread, so the main entry is the only one that ever lives.
#pragma once

#include <cstdint>

namespace KestaMicroThread {

constexpr int32_t kThreadCount = 32;
constexpr int32_t kMainEntry = 32;

// Clears the table; always true.
bool Initialize();
// Frees the table.
void Finalize();
// Makes the calling thread the main entry and rebuilds the ring.
void StartMain();
// Tells micro-thread `entry` (0 to 31) to end; other numbers are logged as an error.
void Exit(int32_t entry);
// Tells every live micro-thread to end, waits for them, and closes the main entry.
void EndAll();
// Whether a micro-thread other than the main entry is still alive.
bool IsAnyRunning();
bool IsAlive(int32_t entry);
// The entry that follows `entry` in the ring; -1 for an entry that is not alive.
int32_t GetNext(int32_t entry);

}  // namespace KestaMicroThread
