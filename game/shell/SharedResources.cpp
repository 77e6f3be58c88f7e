#include "game/shell/SharedResources.h"

#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaTexture.h"
#include "game/adv/ADVManager.h"
#include "game/field/CEffectSystem.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "platform/PlatText.h"

std::vector<SpritePair> g_SpriteTable;
std::vector<CFontSprite2D*> g_FontTable;

int g_SeEnemydead = -1;
int g_SeShaki = -1;
int g_SeFocusCancel = -1;

void LoadSharedResources()
{
    g_Field.AllocateEffects();
    g_Scene = SCENE_UPDATE_CHECK;
    g_SaveData.LoadGlobal();
    ResetTitle();
    ADVManager::getInstance();
    ADVMapManager::getInstance();
    CreateEffectSystem();
}

void releaseSprite(int slot)
{
    if (slot >= 0 && slot < static_cast<int>(g_SpriteTable.size())) {
        SpritePair& pair = g_SpriteTable[slot];
        if (pair.texture)
            KestaTexture::Release(pair.texture);
        if (pair.sprite)
            KestaSprite::Release(pair.sprite);
        pair = SpritePair();
    }
    plat::ConsolePrint("【releaseSprite】\n");
}
