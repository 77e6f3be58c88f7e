#include "game/save/VersionCheck.h"

#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"

void ReadLocalVersion() {}

void ReadUpdateUrl() {}

void UpdateVersionCheckScene()
{
    ResetTitle();
    g_Scene = SCENE_TITLE;
}
