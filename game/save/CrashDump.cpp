#include "game/save/CrashDump.h"

CrashHandlerRegistration InstallCrashDumpHandler() { return nullptr; }

void RemoveCrashDumpHandler(CrashHandlerRegistration) {}
