// The particle-effect system: the effect kit's manager and renderer, the
// table of loaded effects, the view centre and the device-loss handling.
// Only what the start-up, the device hooks and the exit call is here yet;
// the particle-effect work completes it (the kit, the effect table, Play).
#pragma once

class CEffectSystem {
public:
    CEffectSystem() = default;
    // Releases every loaded effect, the manager and the renderer.
    ~CEffectSystem();
    CEffectSystem(const CEffectSystem&) = delete;
    CEffectSystem& operator=(const CEffectSystem&) = delete;

    void Init();
    // The kit's camera looks straight down at the view centre.
    void UpdateCamera();
    // Release and rebuild the effects' and the renderer's device resources
    // around a device reset.
    void OnLostDevice();
    void OnResetDevice();

    void* manager = nullptr;   // the kit's manager, none until it starts
    void* renderer = nullptr;  // the kit's renderer, none when it did not start
    float centerX = 0.0f;      // map pixel at the centre of the view
    float centerY = 0.0f;
};

// The single effect system; null until CreateEffectSystem and after the exit.
extern CEffectSystem* g_EffectSystem;

// Makes and initialises g_EffectSystem once; later calls do nothing.
void CreateEffectSystem();
// Destroys it and clears g_EffectSystem (the first step of the exit).
void DestroyEffectSystem();
