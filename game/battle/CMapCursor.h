// The map cursor and the walker of the moving unit: the cell the player
// points at, the path a selected unit will walk (direction codes), the walk
// itself (also for the enemy and third-faction machines), the key repeat of
// the cursor and the pick of the preparation screen's deployment map.
#pragma once

#include <cstdint>

constexpr int kCursorPathLength = 20;
constexpr int32_t kCursorAnimFrames = 52;  // four cursor pictures of 13 frames

class CMapCursor {
public:
    // Puts the cursor on a cell: the cell and the pixel position (cell x 60).
    void SetCell(int32_t x, int32_t y);
    // Clears the path and the walk; the path starts on the cursor cell.
    void ResetWalk();
    // One frame of the walk of the enemy CField::enemyAiUnit or the
    // third-faction unit CField::otherAiUnit along the path: 10 pixels a
    // frame, a cell every 6 frames, the AI machine's step 5 at the end.
    void StepEnemyUnit();
    void StepOtherUnit();

    // The cursor's frame on its cell, and on the picked cell while
    // something is picked; FollowCell eases the drawn position to the cell.
    void Draw();
    void DrawDeployCursor();
    void FollowCell();

    // Members in their declared order.
    int32_t movePoints = 0;   // allowance of the unit being moved, less the extra costs entered
    int32_t pathIndex = 0;    // next direction code during a walk
    int32_t stepFrames = 0;   // frames spent on the current cell step
    uint8_t onPlayer = 0;     // this frame the cursor is on a deployed player unit,
    uint8_t onEnemy = 0;      // a living enemy,
    uint8_t onOther = 0;      // a living third-faction unit
    uint8_t hoverActed = 0;   // the player unit under the cursor has acted
    int32_t hoverPlayer = 0;  // list index of the last unit of each side under the cursor
    int32_t hoverEnemy = 0;
    int32_t hoverOther = 0;
    int32_t path[kCursorPathLength] = {};  // direction codes 2, 4, 6, 8; 0 ends
    int32_t stepsLeft = 0;    // number of codes in the path
    int32_t startX = 0;       // cell where the path starts
    int32_t startY = 0;
    int32_t cancelHeld = 0;   // frames cancel has been held while choosing the move
    uint8_t flying = 0;       // the unit being moved flies
    int32_t cellX = 0;        // cursor cell
    int32_t cellY = 0;
    float pixelX = 0.0f;      // map pixels (cell x 60), eased toward the cell
    float pixelY = 0.0f;
    // The deployment pick of the preparation map.
    uint8_t deployPicking = 0;  // 1 while a unit or start cell is picked
    int32_t deployFromX = 0;    // the picked cell
    int32_t deployFromY = 0;
    int32_t deployUnit = -1;    // picked player index; -1 an empty start cell, -2 refused
    int32_t animFrames = 0;     // 0-51, the cursor picture's animation
    int32_t repeatDelay = 0;    // key-repeat delay and interval in frames
    int32_t repeatInterval = 0;
    int32_t repeatFrames = 0;   // frames a direction has been held since the last step
    int32_t actingUnit = 0;     // player id under the cursor or being moved
    uint8_t repeating = 0;      // key repeat is running
    uint8_t showEnemyRanges = 0;
};

extern CMapCursor g_MapCursor;

// The cursor onto player unit 0 when it is deployed, else onto the first
// deployed unit (unchanged with none); the walk and pick cleared and the view
// centred on the cursor.
void ResetMapCursor();
// The cursor by the direction buttons with key repeat timed by the
// cursor-speed option, inside the map.
void UpdateMapCursorInput();
// Decide and cancel on the preparation map: pick a deployed unit or a start
// cell, swap or move onto the next, or leave for the top menu.
void MoveDeploySelection();

// The key-repeat rule that the free cursor and the path building share:
// `step` (a direction code 2, 8, 6 or 4) for each direction newly pressed,
// then for every held direction whenever the repeat fires.
void DriveCursorKeys(void (*step)(int32_t dir));
// Its end: the cursor back inside the map, and the repeat armed once a
// direction has been held past the delay.
void ClampCursorAndArmRepeat();
