// The updater program beside the game ("TeshmirUpdater.exe"), and the start
// of this program again after an update.
#pragma once

#include <string>
#include <vector>

// Replaces the updater by the new copy waiting beside it, when one waits;
// true when that succeeded or nothing was waiting. The update-check work
// completes it; until then nothing ever waits.
bool ReplacePendingUpdater();

// Starts this program again with `arguments` after its name. On this
// platform there is no elevation to drop: it is a plain start of the
// program's own executable. False when it could not be started.
bool LaunchUnelevated(const std::vector<std::string>& arguments);
