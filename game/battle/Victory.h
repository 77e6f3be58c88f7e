// Victory and defeat of the battle map.
#pragma once

// Victory: jingle, the stage's most valuable unit, the stage-clear sub-state.
void StageClear();
