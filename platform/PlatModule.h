// Run-time libraries loaded by file name. The external libraries the engine
// and the game load at run time are stand-ins built into the program here:
// loading one hands out its table of exports, found by name. Tests can make a
// library, or one of its exports, missing, to reach the paths the program
// takes without them.
#pragma once

#include <cstddef>

namespace plat {

// An export: call it after casting it back to its own function type.
using ModuleProc = void (*)();

struct ModuleExport {
    const char* name;
    ModuleProc proc;
};

struct Module;

// The library named by the last component of `path` (after the last "/" or
// "\"), in any letter case; the folder does not matter, as every stand-in is
// part of the program. Null when there is no such library or a test hid it.
// Every load needs its FreeModule.
Module* LoadModule(const char* path);
// The export of that name (exact), or null.
ModuleProc FindModuleProc(Module* module, const char* name);
void FreeModule(Module* module);

// An export as its own function type, and a function as an export.
template <class F>
F FindModuleProcAs(Module* module, const char* name)
{
    return reinterpret_cast<F>(FindModuleProc(module, name));
}
template <class F>
ModuleProc AsModuleProc(F f)
{
    return reinterpret_cast<ModuleProc>(f);
}

// Loads not yet freed, by file name.
int ModuleLoadCount(const char* fileName);

// ---- For tests ----
void HideModule(const char* fileName, bool hidden);
void HideModuleExport(const char* fileName, const char* exportName, bool hidden);
// Every library and export visible again.
void ResetModuleOverrides();

}  // namespace plat
