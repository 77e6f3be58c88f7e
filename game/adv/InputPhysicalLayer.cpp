/*
 * Keeps one state snapshot for each added pad and answers button and direction queries from it.
 * The snapshots change only in update(), so it has to run once per frame before the queries; a
 * newly added pad reads as idle until then. Keys and connection checks bypass the snapshots and
 * ask the engine at the moment of the call.
 */
#include "game/adv/InputPhysicalLayer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// No input: nothing held, the hats centred.
KestaPadState ClearedState()
{
    KestaPadState state;
    std::memset(&state, 0, sizeof state);
    // A hat value of 0 matches direction 0 in isPadDirection, so zeroed hats would read as
    // pressed; -1 matches no direction.
    std::fill(std::begin(state.pov), std::end(state.pov), -1);
    return state;
}

bool HatPoints(int32_t hat, int32_t a, int32_t b, int32_t c) { return hat == a || hat == b || hat == c; }

}  // namespace

InputPhysicalLayer::~InputPhysicalLayer() { m_pads.clear(); }

bool InputPhysicalLayer::addPad(int pad)
{
    if (m_defaultPad == -1)
        m_defaultPad = pad;
    if (!isPadConnected(pad))
        return false;
    // emplace leaves an existing entry alone, so adding a pad twice keeps its current snapshot.
    m_pads.emplace(pad, ClearedState());
    return true;
}

void InputPhysicalLayer::removePad(int pad) { m_pads.erase(pad); }

void InputPhysicalLayer::clearPads()
{
    m_pads.clear();
    m_defaultPad = -1;
}

void InputPhysicalLayer::setDefaultPad(int pad) { m_defaultPad = pad; }

void InputPhysicalLayer::update()
{
    // A failed read clears the snapshot, so a pad lost in mid-press does not stay held. The entry
    // remains and fills again once reads succeed.
    for (auto& [pad, state] : m_pads)
        if (!KestaInput::GetJoystickData(pad, &state))
            state = ClearedState();
}

const KestaPadState* InputPhysicalLayer::stateOf(int pad) const
{
    if (pad == -1)
        pad = m_defaultPad;
    if (pad < 0)
        return nullptr;
    const auto it = m_pads.find(pad);
    return it == m_pads.end() ? nullptr : &it->second;
}

bool InputPhysicalLayer::isPadButtonDown(int button, int pad)
{
    const KestaPadState* state = stateOf(pad);
    return state && button >= 0 && button < kButtonCount && state->buttons[button] == 1;
}

bool InputPhysicalLayer::isPadDirection(int direction, int pad)
{
    const KestaPadState* state = stateOf(pad);
    if (!state)
        return false;
    // Diagonals count for both neighbours: a hat value of 45 satisfies directions 0 and 2.
    const int32_t x = state->axes[0], y = state->axes[1], hat = state->pov[0];
    switch (direction) {
    case 0: return y < -kAxisThreshold || HatPoints(hat, 0, 45, 315);
    case 1: return y > kAxisThreshold || HatPoints(hat, 135, 180, 225);
    case 2: return x > kAxisThreshold || HatPoints(hat, 45, 90, 135);
    case 3: return x < -kAxisThreshold || HatPoints(hat, 225, 270, 315);
    default: return false;
    }
}

bool InputPhysicalLayer::isKeyDown(int key) { return KestaInput::GetKeyData(key); }

bool InputPhysicalLayer::isPadConnected(int pad)
{
    KestaPadState scratch;
    return KestaInput::GetJoystickData(pad, &scratch);
}
