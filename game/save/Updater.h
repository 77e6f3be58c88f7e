// The updater program beside the game ("TeshmirUpdater.exe"): a new copy of
// it waiting beside it is put in its place at start-up, and the update-check
// scene starts it. There is no elevation on this platform: the program runs
// as its user, so every start is a plain start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern const char16_t kUpdaterFileName[];     // u"TeshmirUpdater.exe"
extern const char16_t kPendingUpdaterSuffix[];  // u".new"

// Puts "TeshmirUpdater.exe.new" in the program folder in the place of
// "TeshmirUpdater.exe", whether or not that exists. True when no new copy
// waits or it is in place (the file and the folder flushed to disk); false
// when it could not be moved, leaving both as they were.
bool ReplacePendingUpdater();

// Whether this process runs elevated: never on this platform.
bool IsProcessElevated();

// Starts `programPath` with `commandLine` (arguments separated by spaces),
// detached. 0 on success, else the error as 0x80070000 with the errno in its
// low 16 bits (an errno of 0 or less unchanged).
int32_t LaunchUnelevated(const std::u16string& programPath, const std::u16string& commandLine);
// The start-up's restart of this program with `arguments` after its name;
// true when it started.
bool LaunchUnelevated(const std::vector<std::string>& arguments);

// The result code of an errno as LaunchUnelevated reports it.
int32_t ErrorToResult(int error);

// The updater's start from the update-check scene: "TeshmirUpdater.exe" in
// the program folder with "-pid" and this process's id, detached. 0 when it
// started, else LaunchUnelevated's result code.
int32_t StartUpdater();
