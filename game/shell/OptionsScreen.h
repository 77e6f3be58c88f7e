// The options screen of the title (also scene 1 on its own). The options
// work completes it.
#pragma once

void UpdateOptionsScreen();
