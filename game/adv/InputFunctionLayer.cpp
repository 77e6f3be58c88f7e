/*
 * Merges pad and key bindings into one up or down state per function, with press, release and
 * auto-repeat bits. Each update reads the device once, computeDown combines a function's bindings,
 * and step compares the result with the previous update; getState and testState only read the
 * stored record. Hold times and repeat settings count updates, so their speed follows how often
 * update is called.
 */
#include "game/adv/InputFunctionLayer.h"

#include <limits>

namespace {
constexpr int kDefaultPad = -1;
constexpr int kDirectionFunctions = 4;
}  // namespace

InputFunctionLayer::InputFunctionLayer(std::shared_ptr<IInputPhysicalLayer> input) : m_input(std::move(input)) {}

void InputFunctionLayer::addPadButton(int function, uint8_t button)
{
    if (valid(function))
        m_padButtons[function].push_back(button);
}

void InputFunctionLayer::addKey(int function, uint8_t key)
{
    if (valid(function))
        m_keys[function].push_back(key);
}

void InputFunctionLayer::addPadDirection(int function, int direction)
{
    if (valid(function))
        m_padDirections[function].push_back(direction);
}

void InputFunctionLayer::clearPadButtons()
{
    for (auto& list : m_padButtons)
        list.clear();
}

void InputFunctionLayer::clearKeys()
{
    for (auto& list : m_keys)
        list.clear();
}

void InputFunctionLayer::clearPadDirections()
{
    for (auto& list : m_padDirections)
        list.clear();
}

bool InputFunctionLayer::anyKeyDown(int function)
{
    // computeDown also passes stored direction entries, which were not checked when added; one
    // that is not a valid function counts as not down.
    if (!valid(function))
        return false;
    for (uint8_t key : m_keys[function])
        if (m_input->isKeyDown(key))
            return true;
    return false;
}

bool InputFunctionLayer::computeDown(int function)
{
    // The first four functions use their own number as the pad direction and consult neither the
    // button nor the direction lists.
    if (function < kDirectionFunctions)
        return m_input->isPadDirection(function, kDefaultPad) || anyKeyDown(function);
    for (uint8_t button : m_padButtons[function])
        if (m_input->isPadButtonDown(button, kDefaultPad))
            return true;
    if (anyKeyDown(function))
        return true;
    // A direction entry also counts the keys of that direction's function.
    for (int direction : m_padDirections[function])
        if (m_input->isPadDirection(direction, kDefaultPad) || anyKeyDown(direction))
            return true;
    return false;
}

void InputFunctionLayer::update()
{
    // The code below uses the input without a null test; with none, the records keep their last
    // state.
    if (!m_input)
        return;
    m_input->update();
    for (int f = kDirectionFunctions; f < kFunctionCount; ++f)
        step(m_records[f], computeDown(f));
    for (int f = 0; f < kDirectionFunctions; ++f)
        step(m_records[f], computeDown(f));
}

void InputFunctionLayer::step(Record& record, bool down)
{
    const bool before = record.down;
    record.downBefore = before;
    record.down = down;
    uint8_t state = down ? kDown : kUp;
    if (down)
        state |= before ? kHeld : kPressed;
    else
        state |= before ? kReleased : kIdle;
    if (!down)
        record.hold = 0;
    else if (record.hold != std::numeric_limits<uint32_t>::max())
        ++record.hold;
    // The press itself counts as a repeat. With delay 20 and interval 5 the next comes at hold 25,
    // which sets hold back to 20, so further ones follow every 5 updates. Interval 0 leaves only
    // the first.
    if (record.hold == 1) {
        state |= kRepeat;
    } else if (record.interval != 0 && record.hold > record.delay &&
               (record.hold - record.delay) % record.interval == 0) {
        state |= kRepeat;
        record.hold = record.delay;
    }
    record.state = state;
}

uint8_t InputFunctionLayer::getState(int function) { return valid(function) ? m_records[function].state : 0; }

bool InputFunctionLayer::testState(int function, int bit)
{
    // The remainder keeps the shift within range: bit 33 tests bit 1, and bits 8 to 31 read as 0.
    return (getState(function) >> (static_cast<unsigned>(bit) % 32u) & 1u) != 0;
}

void InputFunctionLayer::setRepeat(int function, uint8_t delay, uint8_t interval)
{
    if (!valid(function))
        return;
    m_records[function].delay = delay;
    m_records[function].interval = interval;
}

// Falls back to the delay at each later repeat, so it is not the total time held once repeating
// has begun.
uint32_t InputFunctionLayer::holdCounter(int function) const { return valid(function) ? m_records[function].hold : 0; }
