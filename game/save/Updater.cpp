#include "game/save/Updater.h"

#include "platform/PlatProcess.h"

bool ReplacePendingUpdater() { return true; }

bool LaunchUnelevated(const std::vector<std::string>& arguments) { return plat::SpawnSelfDetached(arguments); }
