// The 13 talk keys ("functions") made of raw keyboard and pad input. Each
// function is bound to any number of keys, pad buttons and pad directions;
// once a frame update works out which functions are down and derives their
// state bits. Functions 0-3 are the four directions (up, down, right, left).
// Function numbers outside 0-12 are ignored everywhere.
#pragma once

#include "game/adv/IInputPhysicalLayer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class InputFunctionLayer {
public:
    static constexpr int kFunctionCount = 13;

    // State bits of a function.
    enum StateBit : uint8_t {
        kIdle = 0x01,      // up this frame and the last
        kPressed = 0x02,   // down this frame, up the last
        kHeld = 0x04,      // down this frame and the last
        kReleased = 0x08,  // up this frame, down the last
        kDown = 0x10,
        kUp = 0x20,
        kRepeat = 0x40,    // the first frame of a press, then every interval after the delay
    };

    explicit InputFunctionLayer(std::shared_ptr<IInputPhysicalLayer> input);
    virtual ~InputFunctionLayer() = default;

    virtual void addPadButton(int function, uint8_t button);
    virtual void addKey(int function, uint8_t key);
    virtual void addPadDirection(int function, int direction);
    virtual void clearPadButtons();
    virtual void clearKeys();
    virtual void clearPadDirections();
    // One frame of input: the pads are read, then functions 4-12 and 0-3.
    virtual void update();
    virtual uint8_t getState(int function);
    // Whether state bit number `bit` (taken modulo 32) is set.
    virtual bool testState(int function, int bit);
    // Interval 0: no repeat after the first frame of a press.
    virtual void setRepeat(int function, uint8_t delay, uint8_t interval);

    // Frames the function has been down (0 while up), as the repeat rule
    // keeps it.
    uint32_t holdCounter(int function) const;

private:
    struct Record {
        uint8_t state = 0;
        bool down = false;
        bool downBefore = false;
        uint32_t hold = 0;  // wide enough for any delay and interval
        uint8_t delay = 30;
        uint8_t interval = 10;
    };

    static bool valid(int function) { return function >= 0 && function < kFunctionCount; }
    bool anyKeyDown(int function);
    bool computeDown(int function);
    void step(Record& record, bool down);

    std::shared_ptr<IInputPhysicalLayer> m_input;
    std::array<Record, kFunctionCount> m_records{};
    std::array<std::vector<uint8_t>, kFunctionCount> m_padButtons;
    std::array<std::vector<uint8_t>, kFunctionCount> m_keys;
    std::array<std::vector<int>, kFunctionCount> m_padDirections;
};
