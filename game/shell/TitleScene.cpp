#include "game/shell/TitleScene.h"

#include "game/shell/SceneDispatcher.h"

void UpdateTitleScene() {}

void LoadTitleImages() {}

void ResetTitle() { g_StoryFlowActive = 0; }

void DrawTitleBackground() {}

void DrawScreenBars() {}
