#include "game/field/CEffectSystem.h"

CEffectSystem* g_EffectSystem = nullptr;

CEffectSystem::~CEffectSystem() = default;

void CEffectSystem::Init() {}

void CEffectSystem::UpdateCamera() {}

void CEffectSystem::OnLostDevice() {}

void CEffectSystem::OnResetDevice() {}

void CreateEffectSystem()
{
    if (g_EffectSystem)
        return;
    g_EffectSystem = new CEffectSystem();
    g_EffectSystem->Init();
}

void DestroyEffectSystem()
{
    delete g_EffectSystem;
    g_EffectSystem = nullptr;
}
