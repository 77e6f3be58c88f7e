// The player phase's input sub-states; the player-phase work fills them.
// Until then the player watches: no input moves the cursor or a unit.
#pragma once

// State 10 (and 13 while the help is off): cursor, selection and menus.
void UpdatePlayerPhaseInput();
// State 11: the move destination; 12 (walk) or 10 (cancel).
void UpdateMoveSelect();
// State 12: the unit's walk; 14 when it arrives.
void UpdateMoveWalk();
