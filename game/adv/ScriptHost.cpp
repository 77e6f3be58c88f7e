/*
 * Runs Lua scripts under a memory cap and an instruction cap, with files read through KestaFile
 * and only text chunks accepted. open builds a state with a few libraries and replaces some of
 * their functions; resume and pcall then switch the caps on for the length of one run. One
 * ScriptBudget is shared by the allocator, the count hook and the host, and the allocator's user
 * pointer is how the hook finds it. The loading functions all go through LoadLuaChunk or the
 * wrapped library loaders, which is where the text mode is forced.
 */
#include "game/adv/ScriptHost.h"

#include "engine/file/KestaFile.h"
#include "platform/PlatRand.h"
#include "platform/PlatText.h"

#include <lua.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Instructions between two calls of the count hook.
constexpr int kHookStep = 1000;

// Coroutines share their state's allocator, so this finds the same budget from any thread of the
// state.
ScriptBudget* BudgetOf(lua_State* L)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<ScriptBudget*>(ud);
}

// Every block starts 8 bytes past a 16-byte boundary: Lua 5.2 puts a
// userdata's bytes 40 bytes into its block, and luabind keeps objects there
// that need 16-byte alignment.
constexpr size_t kBlockOffset = 8;

// With the base on a 16-byte boundary the block is at base + 8 and a userdata's bytes at base +
// 48, again a multiple of 16. The first test keeps size + 8 from wrapping round.
void* NewBlock(size_t size)
{
    void* base = nullptr;
    if (size > SIZE_MAX - kBlockOffset || posix_memalign(&base, 16, size + kBlockOffset) != 0) {
        return nullptr;
    }
    return static_cast<char*>(base) + kBlockOffset;
}

// Blocks from NewBlock must come back through here: free needs the base address, 8 bytes before
// the block.
void FreeBlock(void* block)
{
    if (block) {
        std::free(static_cast<char*>(block) - kBlockOffset);
    }
}

void* BoundedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* budget = static_cast<ScriptBudget*>(ud);
    // For a new block Lua passes a type tag in osize, not a size, so it must not be counted.
    size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        FreeBlock(ptr);
        budget->used -= old;
        return nullptr;
    }
    if (ptr && nsize <= old) {
        return ptr;  // Lua expects a shrink never to fail: keep the block
    }
    // The old size is taken off first, as the new block replaces it: 1000 used, growing 200 to
    // 500, is tested as 1300. On null Lua first collects garbage and tries again before it raises
    // the error.
    if (budget->enforcing && budget->used - old + nsize > budget->memoryCap) {
        return nullptr;  // Lua's memory error
    }
    void* grown = NewBlock(nsize);
    if (!grown) {
        return nullptr;
    }
    if (ptr) {
        // Copied before the old block is freed. If NewBlock failed above, the old block is still
        // whole, as Lua requires.
        std::memcpy(grown, ptr, old);
        FreeBlock(ptr);
    }
    budget->used = budget->used - old + nsize;
    return grown;
}

void CountHook(lua_State* L, lua_Debug*)
{
    ScriptBudget* budget = BudgetOf(L);
    // Counts in steps of 1000, so a cap of 10500 stops the script at 11000. The error unwinds to
    // the resume or pcall that started the run.
    budget->instructions += kHookStep;
    if (budget->enforcing && budget->instructions > budget->instructionCap) {
        luaL_error(L, "script ran more than %f instructions without waiting",
                   static_cast<lua_Number>(budget->instructionCap));
    }
}

// math.random and math.randomseed as scripts written for 5.1 know them,
// over the game's own generator.
int MathRandom(lua_State* L)
{
    // The remainder keeps r below 1, so the results below cannot pass their upper bound: r = 0.9
    // over 3 to 5 gives floor(2.7) + 3 = 5.
    lua_Number r = static_cast<lua_Number>(plat::CrtRand() % plat::kCrtRandMax) /
                   static_cast<lua_Number>(plat::kCrtRandMax);
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, r);
        break;
    case 1: {
        lua_Number u = static_cast<int>(luaL_checkinteger(L, 1));
        luaL_argcheck(L, 1 <= u, 1, "interval is empty");
        lua_pushnumber(L, std::floor(r * u) + 1);
        break;
    }
    case 2: {
        lua_Number l = static_cast<int>(luaL_checkinteger(L, 1));
        lua_Number u = static_cast<int>(luaL_checkinteger(L, 2));
        luaL_argcheck(L, l <= u, 2, "interval is empty");
        lua_pushnumber(L, std::floor(r * (u - l + 1)) + l);
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

int MathRandomseed(lua_State* L)
{
    plat::CrtSrand(static_cast<uint32_t>(static_cast<int>(luaL_checkinteger(L, 1))));
    return 0;
}

// print through the console converter (scripts write Shift-JIS).
int Print(lua_State* L)
{
    int n = lua_gettop(L);
    luaL_Buffer line;
    // Fetched before the buffer starts, because the buffer may keep pieces on the stack and needs
    // pushes and pops to balance. That way tostring stays at n + 1 throughout.
    lua_getglobal(L, "tostring");
    luaL_buffinit(L, &line);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1)) {
            return luaL_error(L, "'tostring' must return a string to 'print'");
        }
        if (i > 1) {
            luaL_addchar(&line, '\t');
        }
        luaL_addvalue(&line);
    }
    luaL_pushresult(&line);
    plat::ConsolePrint("%s\n", lua_tostring(L, -1));
    return 0;
}

// The path still sits at index 1 with the results above it, so a stack of 4 means 3 results.
int DofileDone(lua_State* L) { return lua_gettop(L) - 1; }

// dofile through the archives; a missing path is refused (the library's
// would read standard input and stop the frame loop).
int Dofile(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING) {
        return luaL_error(L, "dofile: a path is required");
    }
    lua_settop(L, 1);
    if (LoadLuaChunk(L, lua_tostring(L, 1)) != LUA_OK) {
        return lua_error(L);
    }
    // The continuation lets the loaded file yield. After a yield, control does not come back to
    // this line; Lua calls DofileDone when the file finishes.
    lua_callk(L, 0, LUA_MULTRET, 0, DofileDone);
    return DofileDone(L);
}

// load (and loadstring) with the mode forced to text: binary chunks are
// refused with Lua's own message.
int LoadText(lua_State* L)
{
    int n = lua_gettop(L);
    // Fills up to three arguments so that the mode has a slot to replace. The count stays 3 when
    // no environment was given, so the loader sees none rather than nil; a given fourth argument
    // passes through.
    if (n < 3) {
        lua_settop(L, 3);
        n = 3;
    }
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

// The library's loader becomes the upvalue that LoadText calls. A name this Lua does not define is
// left undefined.
void WrapLoader(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    if (lua_isfunction(L, -1)) {
        lua_pushcclosure(L, LoadText, 1);
        lua_setglobal(L, name);
    } else {
        lua_pop(L, 1);
    }
}

// Only these four are opened, so scripts get no io, os, package or debug library. Each call leaves
// its module on the stack, hence the pop of 4.
void OpenLibraries(lua_State* L)
{
    luaL_requiref(L, "_G", luaopen_base, 1);
    luaL_requiref(L, LUA_COLIBNAME, luaopen_coroutine, 1);
    luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
    lua_pop(L, 4);
}

// Must run after OpenLibraries, since it reads the table and math tables and wraps the loaders
// found there.
void InstallHostFunctions(lua_State* L)
{
    lua_getglobal(L, LUA_TABLIBNAME);
    lua_getfield(L, -1, "unpack");
    lua_setglobal(L, "unpack");
    lua_pop(L, 1);

    lua_getglobal(L, LUA_MATHLIBNAME);
    lua_pushcfunction(L, MathRandom);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, MathRandomseed);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);

    lua_register(L, "print", Print);
    lua_register(L, "loadfile", LuaLoadfile);
    lua_register(L, "dofile", Dofile);
    WrapLoader(L, "load");
    WrapLoader(L, "loadstring");
}

struct ChunkReader {
    KestaFileHandle* file;
    char buffer[512];
};

// Returning null ends the chunk. The buffer is reused for each piece, which Lua allows as it has
// used up one piece before asking for the next.
const char* ReadChunk(lua_State*, void* data, size_t* size)
{
    auto* reader = static_cast<ChunkReader*>(data);
    uint32_t n = KestaFile::Read(reader->file, sizeof reader->buffer, reader->buffer);
    *size = n;
    return n ? reader->buffer : nullptr;
}

}  // namespace

ScriptHost::ScriptHost() : m_budget(new ScriptBudget) {}

ScriptHost::~ScriptHost() { close(); }

lua_State* ScriptHost::open()
{
    close();
    m_budget->used = 0;
    // The caps are off while the libraries are set up; memory is still counted, so what they take
    // is part of the total a later run is tested against.
    m_budget->enforcing = false;
    m_state = lua_newstate(BoundedAlloc, m_budget.get());
    if (m_state) {
        OpenLibraries(m_state);
        InstallHostFunctions(m_state);
        // Coroutines copy the hook from the thread that creates them, so those made after this are
        // counted too.
        lua_sethook(m_state, CountHook, LUA_MASKCOUNT, kHookStep);
    }
    return m_state;
}

void ScriptHost::close()
{
    if (m_state) {
        // Finalizers run inside lua_close and must not be stopped by a cap left on.
        m_budget->enforcing = false;
        lua_close(m_state);
        m_state = nullptr;
    }
}

int ScriptHost::resume(lua_State* thread)
{
    // The count starts again at each resume, so the cap is on the instructions between two waits,
    // not on the script's whole life. Memory is not reset and adds up over the state's life.
    m_budget->instructions = 0;
    m_budget->enforcing = true;
    int status = lua_resume(thread, m_state, 0);
    m_budget->enforcing = false;
    return status;
}

// Calls the function on top of the main stack without arguments and leaves all its results there,
// or the error value on failure.
int ScriptHost::pcall()
{
    m_budget->instructions = 0;
    m_budget->enforcing = true;
    int status = lua_pcall(m_state, 0, LUA_MULTRET, 0);
    m_budget->enforcing = false;
    return status;
}

// Leaves exactly one value on the stack: the compiled chunk on LUA_OK, otherwise an error message.
// The leading @ tells Lua that the chunk name is a file name, for its messages.
int LoadLuaChunk(lua_State* L, const char* path)
{
    lua_pushfstring(L, "@%s", path);
    int nameIndex = lua_gettop(L);
    // Cleared so that an error number from some earlier call is not reported for this file.
    errno = 0;
    ChunkReader reader;
    reader.file = KestaFile::Open(path, true);
    if (!reader.file) {
        // The file system sets no error number when no candidate exists.
        int error = errno ? errno : ENOENT;
        lua_pushfstring(L, "cannot %s %s: %s", "fopen", path, std::strerror(error));
        lua_remove(L, nameIndex);
        return LUA_ERRFILE;
    }
    int status = lua_load(L, ReadChunk, &reader, lua_tostring(L, nameIndex), "t");
    // lua_load returns syntax and memory errors as a status instead of throwing them, so the file
    // is closed on those paths too. The name is removed only now, because the load uses its
    // string.
    KestaFile::Close(reader.file);
    lua_remove(L, nameIndex);
    return status;
}

int LuaLoadfile(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_pushnil(L);
        lua_pushliteral(L, "loadfile: a path is required");
        return 2;
    }
    if (LoadLuaChunk(L, lua_tostring(L, 1)) == LUA_OK) {
        return 1;
    }
    lua_pushnil(L);
    // Puts nil under the message, giving the usual pair of nil and error text.
    lua_insert(L, -2);
    return 2;
}

// Meant as a message handler: it runs while the failed calls are still on the stack, and swaps the
// error value for the report. An error value that is neither string nor number leaves the message
// part empty.
int LuaErrorBacktrace(lua_State* L)
{
    std::string report = "ERROR: ";
    int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* message = lua_tolstring(L, -1, &length);
        report.append(message, length);
    }
    report += "\n\nBacktrace:\n";
    lua_Debug ar;
    // Level 0 is this function itself, so the trace starts at its caller.
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sln", &ar);
        report += "#" + std::to_string(level) + " ";
        if (ar.name) {
            report += std::string("<") + (ar.namewhat ? ar.namewhat : "") + "> \"" + ar.name + "\"";
        } else {
            report += "--";
        }
        report += " (called";
        // C functions have no current line and give -1, so the line is left out for them. Below,
        // linedefined is 0 for a file's main chunk, which also skips the range.
        if (ar.currentline > 0) {
            report += " at line " + std::to_string(ar.currentline);
        }
        report += " in ";
        if (ar.linedefined > 0) {
            report += "function block between line " + std::to_string(ar.linedefined) + ".." +
                      std::to_string(ar.lastlinedefined) + " of ";
        }
        report += ar.short_src;
        report += ")\n";
    }
    lua_pop(L, 1);
    lua_pushlstring(L, report.data(), report.size());
    plat::ConsolePrint("%s\n", report.c_str());
    return 1;
}
