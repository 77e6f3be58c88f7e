// Crash dumps: a handler, installed first at start-up and removed as the last
// act of the main function, that writes a dump into the program folder for
// every fault of the program (SIGSEGV, SIGBUS, SIGFPE, SIGILL) and then lets
// the signal take its course. `mvdump` reads the dumps.
#pragma once

#include "platform/PlatCrash.h"

#include <cstdint>

// What InstallCrashDumpHandler registered; null when nothing was.
using CrashHandlerRegistration = void*;

CrashHandlerRegistration InstallCrashDumpHandler();
// Takes a registration back (the earlier signal actions return); null does
// nothing.
void RemoveCrashDumpHandler(CrashHandlerRegistration registration);

// The fault being handled, its thread and the dump kind selector (the
// handler always sets 2). One fault at a time: a second thread that faults
// meanwhile waits and ends without a dump.
extern plat::CrashPointers* g_CrashExceptionPointers;
extern uint32_t g_CrashThreadId;
extern int g_CrashDumpKind;

// The handler: stores the three values, runs CrashDumpThread and returns 0
// (the signal goes on to the earlier handler or its default action).
int CrashDumpExceptionHandler(plat::CrashPointers* pointers);
// Writes the dump of the three globals; returns 0. No thread can be started
// inside a signal handler, so the handler runs it itself, on the faulting
// thread's alternate stack.
uint32_t CrashDumpThread(void* unused);
// Writes "<program folder>/<local time>.dmp", created anew. A file that
// cannot be created prints "CreateFile failed. Error: N " with the errno on
// standard output. Null pointers write a dump without exception record.
// Async-signal-safe; the program folder is the one taken at installation.
void WriteCrashDump(const plat::CrashPointers* pointers, uint32_t threadId, int kind);

// The dump type flags of a kind selector: 0 -> 0, 1 -> 0x50, 2 -> 0x1875,
// 3 -> 0x1A25, any other -> 0x1826.
uint32_t CrashDumpTypeFlags(int kind);

constexpr int kDumpFileNameCapacity = 100;
// "%04d_%02d_%02d %02u_%02u_%02u_%03u.dmp" of `time` into `buffer`, always
// terminated; returns the length. Formatted by hand: no stdio in a handler.
int FormatDumpFileName(char (&buffer)[kDumpFileNameCapacity], const plat::CrashTime& time);
