// A trap on one cell: the base every trap kind shares, and the attack bomb a
// defeated bomb imp leaves. The kinds set their texts, picture and numbers in
// their constructors and replace the operations they need.
#pragma once

#include <cstdint>
#include <string>

// Which units set a trap off.
enum TrapTargetSide {
    TRAP_TARGETS_ENEMIES = 0,
    TRAP_TARGETS_PLAYERS = 1,
    TRAP_TARGETS_BOTH = 3,
};

enum TrapState {
    TRAP_ARMED = 0,
    TRAP_PENDING = 1,
    TRAP_SPRUNG = 2,
    TRAP_SPENT = 3,
};

class CTrapBaseObject {
public:
    // Names the trap "わな" until a kind sets its own.
    CTrapBaseObject();
    // Virtual: the field and the suspend-save loader delete every kind
    // through this base.
    virtual ~CTrapBaseObject() = default;
    CTrapBaseObject(const CTrapBaseObject&) = delete;
    CTrapBaseObject& operator=(const CTrapBaseObject&) = delete;

    virtual void Update();
    virtual void Draw();
    virtual void DrawInfo();
    virtual void Reset();

    std::string name;         // shown in the information panel
    std::string description;  // one-line description
    std::string hint;         // text of the hint panel
    int32_t serial = 0;       // index in CField::traps
    int32_t cellX = 0;
    int32_t cellY = 0;
    float pixelX = 0.0f;      // (cell + 3) x 60
    float pixelY = 0.0f;
    float screenX = 0.0f;     // top-left screen position of the last Draw
    float screenY = 0.0f;
    uint8_t removed = 0;
    int32_t imageX = 0;       // picture origin in the trap sheet
    int32_t imageY = 0;
    int32_t param = 0;        // direction of arrow and spring; a bomb's flag or strength
    int32_t phase = 0;
    int32_t frame = 0;
    int32_t power = 0;
    int32_t stageValue = 0;   // stage traps: the placement's value1
    int32_t turnsLeft = 0;
    int32_t targetSide = TRAP_TARGETS_ENEMIES;
    int32_t state = TRAP_ARMED;
    uint8_t visible = 0;
    uint8_t stoodOn = 0;      // latch of the holding traps
    int32_t hook = 0;         // 2: a turn-end trap
    int32_t hintPanel = 0;
    int32_t type = 0;         // trap type id 140-154
};

class CTrap_Bomb : public CTrapBaseObject {
public:
    static constexpr int32_t kType = 154;
};

// Serial of the next trap; whoever creates a trap stamps it and adds 1.
extern int32_t g_NextTrapIndex;
