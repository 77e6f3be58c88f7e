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

// Steps 3-6 of the setup on a checked map: the map size, the background, the
// cell grid and the placements. Placements outside the map and start cells beyond
// the fifteenth are skipped with a printed line naming `path`.
void BuildStageMap(const CMapModel& map, const std::string& path);

// ---- The background ----
// The image number last loaded (0 at start), and the alpha and direction of
// image 20's second picture (0 and 1 at start; a stage load keeps them).
extern int32_t g_StageImage;
extern float g_StageOverlayAlpha;
extern uint8_t g_StageOverlayRising;

// Releases sprite slots 17, 19 and 18 and loads map image n into them: for
// n 0-23 the upper layer (slot 19) and the map (slot 17; image 10 on hard
// takes its own picture), and for n 20 the second picture (slot 18). Other
// numbers load nothing. g_StageImage becomes n either way.
void LoadStageBackground(int32_t n);
// One frame of the background at the map view's scroll: the map, image 20's
// pulsing picture, the cell grid at alpha 2 x the grid opacity option, the
// upper layer.
void DrawStageBackground();
