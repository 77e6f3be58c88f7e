// Inside the input module: its state, shared by the keyboard and mouse part
// (KestaInput.cpp) and the pad part (KestaInputPad.cpp).
#pragma once

#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"
#include "engine/input/KestaInput.h"

#include <memory>

namespace KestaInput::detail {

// The sixteen pad records in one zero-filled block of engine memory.
class PadTable {
public:
    PadTable() = default;
    ~PadTable() { Free(); }
    PadTable(const PadTable&) = delete;
    PadTable& operator=(const PadTable&) = delete;

    bool Allocate();
    void Free();
    bool Exists() const { return m_records != nullptr; }
    KestaPadRecord& operator[](int pad) { return m_records[pad]; }

private:
    Kesta::MemPtr<void> m_block;
    KestaPadRecord* m_records = nullptr;
};

struct State {
    std::unique_ptr<plat::InputSystem> system;
    std::unique_ptr<plat::InputDevice> keyboard;
    uint8_t keys[256] = {};
    plat::InputEvent events[kKeyBufferSize] = {};
    uint32_t eventCount = 0;
    uint32_t readIndex = 0;
    PadTable pads;
    uint32_t padMaximum = 0;
    uint32_t padCount = 0;
    KestaMouseState mouse = {};
    bool pendingDouble[3] = {};
    uint8_t wasDown[3] = {};
};

State& Module();

// The pads' part of the start, the refresh and the end.
void StartPads();
void RefreshPads();
void ReleasePads(bool log);

// One log line of fixed text in the given style.
inline void LogLine(void (*print)(const char*, ...), const char* text)
{
    print("%s", text);
    KestaLog::NewLine();
}

}  // namespace KestaInput::detail
