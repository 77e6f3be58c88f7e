// For measurements and tests: with MIRAVETH_EXIT_AFTER_FRAMES=N in the
// environment the program ends itself after N paced frames and reports on
// standard error how long they took. Without it nothing changes.
#pragma once

// Installs the engine's frame hook when the variable asks for it.
void InstallFrameLimit();
