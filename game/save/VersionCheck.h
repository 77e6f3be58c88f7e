// The version check: the local version and the update address read at
// start-up, and the update-check scene (the first scene of every run). The
// update-check work completes this module; until then there is no update
// address, and the scene hands over to the title at once.
#pragma once

// Reads "Version.dat" from the program folder.
void ReadLocalVersion();
// Reads "UpdateURL.dat" from the program folder and starts the version
// check when an address was read.
void ReadUpdateUrl();
// The update-check scene for one frame (scene id 12): goes to the title
// (ResetTitle, then SCENE_TITLE) once the check is over.
void UpdateVersionCheckScene();
