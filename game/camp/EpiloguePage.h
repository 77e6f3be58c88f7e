// The ending's epilogue pages (phase 2), one for each player character and
// two more. Their drawing is completed by the epilogue work; until then a
// page draws nothing and the phase shows only the shared background.
#pragma once

// The current page of g_EndingState for one frame.
void DrawEpiloguePage();
