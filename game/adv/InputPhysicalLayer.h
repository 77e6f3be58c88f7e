// IInputPhysicalLayer over the engine's input module: keys through
// KestaInput::GetKeyData, pads through KestaInput::GetJoystickData.
#pragma once

#include "engine/input/KestaInput.h"
#include "game/adv/IInputPhysicalLayer.h"

#include <unordered_map>

class InputPhysicalLayer : public IInputPhysicalLayer {
public:
    // Scaled axis values beyond this (either way) count as a direction.
    static constexpr int32_t kAxisThreshold = 21845;
    // Buttons 0-46 of a pad state.
    static constexpr int kButtonCount = 47;

    InputPhysicalLayer() = default;
    ~InputPhysicalLayer() override;

    bool addPad(int pad) override;
    void removePad(int pad) override;
    void clearPads() override;
    void setDefaultPad(int pad) override;
    void update() override;
    bool isPadButtonDown(int button, int pad) override;
    bool isPadDirection(int direction, int pad) override;
    bool isKeyDown(int key) override;
    bool isPadConnected(int pad) override;

    int defaultPad() const { return m_defaultPad; }
    bool hasPad(int pad) const { return m_pads.count(pad) != 0; }

private:
    // The stored state of pad (-1 the default pad); null when not added.
    const KestaPadState* stateOf(int pad) const;

    int m_defaultPad = -1;
    std::unordered_map<int, KestaPadState> m_pads;
};
