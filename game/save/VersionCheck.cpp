#include "game/save/VersionCheck.h"

#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "platform/PlatProcess.h"
#include "platform/PlatText.h"

namespace {

std::string g_exeFolderForTests;

}  // namespace

std::u16string GetExeFolder()
{
    return plat::Utf8ToUtf16(g_exeFolderForTests.empty() ? plat::ExecutableFolder() : g_exeFolderForTests);
}

void SetExeFolderForTests(const std::string& folderUtf8) { g_exeFolderForTests = folderUtf8; }

void ReadLocalVersion() {}

void ReadUpdateUrl() {}

void UpdateVersionCheckScene()
{
    ResetTitle();
    g_Scene = SCENE_TITLE;
}
