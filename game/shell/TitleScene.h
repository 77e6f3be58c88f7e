// The title scene (scene 0) with its load menu, options and key
// configuration screens. Only what the start-up, the dispatcher and the
// update check call is here yet; the title-scene work completes it.
#pragma once

// One frame of the title scene, drawing included.
void UpdateTitleScene();
// The title's own images into their sprite slots, once at start-up (the
// title-scene work fills it in).
void LoadTitleImages();
// Back to the title's main menu: the title state and its counters cleared
// and the story flow off. The caller then stores SCENE_TITLE.
void ResetTitle();
// The title's backdrop and the screen's top and bottom bars, queued on the
// title group (the save screen draws them too).
void DrawTitleBackground();
void DrawScreenBars();
