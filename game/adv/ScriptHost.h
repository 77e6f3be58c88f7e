// The talk layers' Lua: a state with the libraries talk scripts may use,
// the archive loader for script files, the bounds a script runs under, and
// the error report.
//
// Lua is built as C: its errors and yields unwind by longjmp, so no C++
// object with a destructor may be alive in a frame they cross. The
// functions here that Lua calls keep to plain C types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct lua_State;

// What one script state may use. Memory is counted by the state's
// allocator; instructions by a count hook, per resume (or start-up call).
struct ScriptBudget {
    static constexpr std::size_t kDefaultMemoryCap = 256u << 20;
    static constexpr uint64_t kDefaultInstructionCap = 50000000;

    std::size_t used = 0;
    std::size_t memoryCap = kDefaultMemoryCap;
    uint64_t instructions = 0;
    uint64_t instructionCap = kDefaultInstructionCap;
    // The caps hold only while script code runs; the host's own work on
    // the state (reports, threads, closing) is never refused.
    bool enforcing = false;
};

// Owns one Lua state.
class ScriptHost {
public:
    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Closes any old state and makes a new one with the base (with
    // coroutines), table and math libraries and the host's functions.
    // Null when no state could be made.
    lua_State* open();
    void close();
    lua_State* state() const { return m_state; }
    ScriptBudget& budget() { return *m_budget; }

    // Runs script code under the bounds: resumes `thread` with no arguments
    // or calls the function on top of the main stack.
    int resume(lua_State* thread);
    int pcall();

private:
    std::unique_ptr<ScriptBudget> m_budget;  // the allocator's fixed address
    lua_State* m_state = nullptr;
};

// Loads one file through the engine's file system as a text chunk named
// "@" + path: 0 with the chunk on the stack, else a Lua status with the
// message on the stack.
int LoadLuaChunk(lua_State* L, const char* path);
// The global "loadfile": the chunk, or nil and the message.
int LuaLoadfile(lua_State* L);
// Replaces the message on top with the report (message and call levels),
// writes it to the console and returns 1.
int LuaErrorBacktrace(lua_State* L);
