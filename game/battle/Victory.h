// Victory and defeat of the battle map: the per-chapter rules as two tables
// and the stage clear's bookkeeping.
#pragma once

#include <cstdint>

// Every frame unless the scene is in 79: the chapter's defeat rule; a loss
// calls GameOver.
void CheckDefeat();
// The chapter's victory rule, after CField::CountLivingUnits; a win calls
// StageClear and enters 80.
void CheckVictory();
// Whether this frame runs the victory test: below 68, not during the
// player's fight and its talks (42-46), nor while an enemy (52, 60) or the
// third faction (67) is in the middle of a fight.
bool VictoryTestRuns(int32_t subState);
// Victory: jingle, music off, the stage's most valuable unit, the money
// bonus and the chapter's records. The caller then enters 80.
void StageClear();
