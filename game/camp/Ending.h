// The ending with its staff roll and epilogues (scene 11). The ending work
// completes it.
#pragma once

// One frame of the ending, drawing included.
void UpdateEnding();
