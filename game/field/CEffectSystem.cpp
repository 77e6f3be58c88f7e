#include "game/field/CEffectSystem.h"

CEffectSystem* g_EffectSystem = nullptr;

CEffectSystem::~CEffectSystem() = default;

void CEffectSystem::Init() {}

void CEffectSystem::UpdateCamera() {}

void CEffectSystem::OnLostDevice() {}

void CEffectSystem::OnResetDevice() {}

void* CEffectSystem::LoadEffect(const char* /*file*/, float /*magnification*/) { return nullptr; }

void CEffectSystem::BeginRendering() {}

void CEffectSystem::DrawEffects() {}

void CEffectSystem::EndRendering() {}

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
