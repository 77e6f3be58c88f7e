// The stage setup of the current chapter: the stage file read into the field
// (map size, background, map objects and events from the cell grid, units,
// traps, events and player start cells from the placements), and the
// stage's background images with their drawing.
#pragma once

#include "game/field/StageFile.h"

#include <cstdint>
#include <string>

constexpr int kMaxMapCells = 100;  // the layers' size: a larger map is refused
constexpr int32_t kLastStageChapter = 21;

// The whole setup for g_Chapter: counters, stage flags and start cells
// cleared; for chapters 0-21 the stage file loaded and, when it is sound, the
// field built from it. A stage that cannot be opened, cannot be decoded or
// fails the checks of CheckStageMap leaves the field as it was and prints one
// line naming the file and the reason. Never throws.
void LoadStage();

// The map a decoded stage is set up from: its first map of id 0, when its
// width and height are 1 to 100 cells. Null, with the reason in `error`,
// otherwise.
const CMapModel* CheckStageMap(const CStageInfo& stage, std::string* error);

// Steps 3, 5 and 6 of the setup on a checked map: the map size, the cell
// grid and the placements. Placements outside the map and start cells beyond
// the fifteenth are skipped with a printed line naming `path`.
void BuildStageMap(const CMapModel& map, const std::string& path);
