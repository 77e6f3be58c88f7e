#include "game/shell/KeyConfigManager.h"

CKeyConfigManager g_KeyConfigManager;

void CKeyConfigManager::Restart()
{
    frameCounter = 0;
    loaded = 0;
    finished = 0;
}

void ResetKeyConfigManager()
{
    g_KeyConfigManager.menuRow = 0;
    g_KeyConfigManager.Restart();
}
