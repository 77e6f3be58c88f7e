// The crash-dump handler: installed first at start-up and removed as the
// last act of the main function. The crash-dump work supplies the handler
// (a signal handler on an alternate stack that writes the dump); until then
// installing registers nothing.
#pragma once

// What InstallCrashDumpHandler registered; null when nothing was.
using CrashHandlerRegistration = void*;

CrashHandlerRegistration InstallCrashDumpHandler();
// Takes a registration back; null does nothing.
void RemoveCrashDumpHandler(CrashHandlerRegistration registration);
