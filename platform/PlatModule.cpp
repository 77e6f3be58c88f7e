/*
 * Offers two built-in export tables through a load, look up and free interface, without opening
 * any library file. A handle points into a static table, so it stays valid even when its load
 * count is back at zero. The hide calls make lookups fail as if a module or export were absent,
 * and one mutex guards the shared table.
 */
#include "platform/PlatModule.h"

#include "platform/BgmPlayerLibrary.h"
#include "platform/OvikaLibrary.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace plat {

struct Module {
    const char* fileName;
    const ModuleExport* exports;
    size_t exportCount;
    int loads;
    bool hidden;
    std::set<std::string> hiddenExports;
};

namespace {

std::mutex g_mutex;

Module g_modules[] = {
    {"Ovika.dll", kOvikaExports, kOvikaExportCount, 0, false, {}},
    {"BGMPlayer2.dll", kBgmPlayerExports, kBgmPlayerExportCount, 0, false, {}},
};

// Takes no lock itself: callers hold g_mutex, which cannot be locked twice by one thread. Case is
// ignored.
Module* Find(const char* fileName)
{
    for (Module& m : g_modules)
        if (strcasecmp(m.fileName, fileName) == 0)
            return &m;
    return nullptr;
}

// Both separators count, so "dir\Ovika.dll" gives "Ovika.dll"; a path ending in one gives an empty
// name.
const char* LastComponent(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

}  // namespace

Module* LoadModule(const char* path)
{
    if (!path)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    Module* m = Find(LastComponent(path));
    // Hiding stops new loads only; handles already given out keep working.
    if (!m || m->hidden)
        return nullptr;
    ++m->loads;
    return m;
}

ModuleProc FindModuleProc(Module* module, const char* name)
{
    if (!module || !name)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (module->hiddenExports.count(name))
        return nullptr;
    // Export names, unlike file names, must match in case.
    for (size_t i = 0; i < module->exportCount; ++i)
        if (std::strcmp(module->exports[i].name, name) == 0)
            return module->exports[i].proc;
    return nullptr;
}

void FreeModule(Module* module)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The count stops at zero, so surplus calls do nothing.
    if (module && module->loads > 0)
        --module->loads;
}

int ModuleLoadCount(const char* fileName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Module* m = Find(fileName);
    return m ? m->loads : 0;
}

void HideModule(const char* fileName, bool hidden)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Module* m = Find(fileName))
        m->hidden = hidden;
}

void HideModuleExport(const char* fileName, const char* exportName, bool hidden)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Module* m = Find(fileName)) {
        if (hidden)
            m->hiddenExports.insert(exportName);
        else
            m->hiddenExports.erase(exportName);
    }
}

// Load counts are left as they are.
void ResetModuleOverrides()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Module& m : g_modules) {
        m.hidden = false;
        m.hiddenExports.clear();
    }
}

}  // namespace plat
