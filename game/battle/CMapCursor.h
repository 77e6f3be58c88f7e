// The map cursor and the walker of the moving unit. Only the members the
// units and the field read and write are here yet; the player-phase work
// completes it.
#pragma once

#include <cstdint>

constexpr int kCursorPathLength = 20;

class CMapCursor {
public:
    // Puts the cursor on a cell: the cell and the pixel position (cell x 60).
    void SetCell(int32_t x, int32_t y);

    int32_t movePoints = 0;   // movement allowance of the unit being moved
    int32_t pathIndex = 0;    // next direction code during a walk
    int32_t stepFrames = 0;   // frames spent on the current cell step
    int32_t path[kCursorPathLength] = {};  // direction codes 2, 4, 6, 8; 0 ends
    int32_t stepsLeft = 0;    // number of codes in the path
    int32_t startX = 0;       // cell where the path starts
    int32_t startY = 0;
    int32_t cellX = 0;        // cursor cell
    int32_t cellY = 0;
    float pixelX = 0.0f;      // map pixels (cell x 60), eased toward the cell
    float pixelY = 0.0f;
    int32_t actingUnit = 0;   // player id under the cursor or being moved
    uint8_t showEnemyRanges = 0;

    // The deployment pick of the preparation map.
    uint8_t deployPicking = 0;  // 1 while a unit or start cell is picked
    int32_t deployUnit = -1;    // picked player index; -1 an empty start cell, -2 refused
    int32_t deployFromX = 0;    // the picked cell
    int32_t deployFromY = 0;

    // The cursor's frame on its cell, and on the picked cell while
    // something is picked.
    void Draw();
    void DrawDeployCursor();
};

extern CMapCursor g_MapCursor;

// The cursor onto player unit 0 when it is deployed, else onto the first
// deployed unit (unchanged with none); the pick cleared and the view
// centred on the cursor.
void ResetMapCursor();
// The cursor one cell per direction newly pressed, inside the map.
void UpdateMapCursorInput();
// Decide and cancel on the preparation map: pick a deployed unit or a start
// cell, swap or move onto the next, or leave for the top menu.
void MoveDeploySelection();
