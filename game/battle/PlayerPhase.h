// The player phase's own sub-states: the free cursor with hover, selection
// and the menus it opens (10, and 13 while the help is off), the path of the
// selected unit (11) and its walk (12).
#pragma once

// State 10 (and 13 while the help is off): cursor, selection and menus.
void UpdatePlayerPhaseInput();
// The three hover steps of UpdatePlayerPhaseInput, one side each.
void UpdateHoverPlayer();
void UpdateHoverEnemy();
void UpdateHoverOther();
// State 10, INPUT_BUTTON5: the cursor to the next ready unit of the side
// under it, wrapping.
void JumpToNextUnit();

// State 11: the move destination; 12 (walk) or 10 (cancel).
void UpdateMoveSelect();
// One path step from the cursor cell, without and with the passability
// test of the unit being moved.
void PathStepDown();
void PathStepUp();
void PathStepLeft();
void PathStepRight();
void TryPathStepDown();
void TryPathStepUp();
void TryPathStepLeft();
void TryPathStepRight();
// Gives back the extra cost of the cell the cursor is on (a retreat).
void RefundCellCost();
// Cancel in state 11: one step back, or out of the move choice.
void CancelPathStep();
// Decide in state 11: state 12 along the path.
void StartUnitWalk();

// State 12: the unit's walk; 14 when it arrives.
void UpdateMoveWalk();
