// The particle-effect system: the effect kit's manager and renderer, the
// table of loaded effects, the view centre and the device-loss handling.
// Only what the start-up, the device hooks and the exit call is here yet;
// the particle-effect work completes it (the kit, the effect table, Play).
#pragma once

#include <vector>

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

    // One effect file read through the kit at the given magnification; null
    // when the file or the kit cannot make it (always, until the kit starts).
    void* LoadEffect(const char* file, float magnification);
    // The effects' layer of the battle-map sprite queues: the renderer
    // begins, the manager draws every running effect, the renderer ends.
    // Nothing is drawn until the kit starts.
    void BeginRendering();
    void DrawEffects();
    void EndRendering();

    void* manager = nullptr;   // the kit's manager, none until it starts
    void* renderer = nullptr;  // the kit's renderer, none when it did not start
    // The loaded effects by number, null where empty; the kit's start makes
    // the table, so it has no entries before.
    std::vector<void*> effects;
    float centerX = 0.0f;      // map pixel at the centre of the view
    float centerY = 0.0f;
};

// The single effect system; null until CreateEffectSystem and after the exit.
extern CEffectSystem* g_EffectSystem;

// Makes and initialises g_EffectSystem once; later calls do nothing.
void CreateEffectSystem();
// Destroys it and clears g_EffectSystem (the first step of the exit).
void DestroyEffectSystem();
