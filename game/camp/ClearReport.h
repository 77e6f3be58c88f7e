// The clear report: a plain text file "ClearData<n>.txt" in the save folder
// that the ending writes when it starts, n being the number of earlier
// clears. It records the difficulty, every player character's final state,
// battle record and rank-A partners, each chapter's clear turns and best
// unit, and the play time. The game never reads it back.
//
// The file is Shift-JIS with CR LF after every line, the last one included,
// and no byte-order mark. It is written beside its target and renamed over
// it, so a failed write leaves an earlier report of the same number whole.
#pragma once

#include <string>

// Writes the report of the current game; on failure nothing new is left in
// the save folder and one console line says why. Called once at the end of
// StartEnding.
void WriteClearReport();

// The report's bytes for the current save data, field and chapter table.
std::string ClearReportText();

// "<save folder>ClearData<clearCount>.txt" for the current clear count.
std::string ClearReportPath();

// Writes `bytes` to `path` whole or not at all: true once the file is in
// place. A failure prints one console line naming the path and the reason.
bool WriteClearReportFile(const std::string& path, const std::string& bytes);
