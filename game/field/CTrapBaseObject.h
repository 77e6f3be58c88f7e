// A trap on one cell, and the attack bomb a defeated bomb imp leaves. Only the
// members that bomb fills are here yet; the trap work completes the classes,
// their texts and their behaviour.
#pragma once

#include <cstdint>

enum TrapTargetSide {
    TRAP_TARGETS_ENEMIES = 0,
    TRAP_TARGETS_PLAYERS = 1,
    TRAP_TARGETS_BOTH = 3,
};

class CTrapBaseObject {
public:
    // Virtual: the field deletes every kind through this base.
    virtual ~CTrapBaseObject() = default;

    virtual void Update();
    virtual void Draw();
    virtual void DrawInfo();
    virtual void Reset();

    int32_t serial = 0;  // index in CField::traps
    int32_t cellX = 0;
    int32_t cellY = 0;
    float pixelX = 0.0f;
    float pixelY = 0.0f;
    uint8_t removed = 0;
    int32_t param = 0;   // the attack bomb's strength 0-2
    int32_t targetSide = TRAP_TARGETS_ENEMIES;
    uint8_t visible = 0;
    int32_t type = 0;    // trap type id 140-154
};

class CTrap_Bomb : public CTrapBaseObject {
public:
    static constexpr int32_t kType = 154;
};

// Serial of the next trap; whoever creates a trap stamps it and adds 1.
extern int32_t g_NextTrapIndex;
