/*
 * Forwards the sheet manager's start, shutdown and lookup to one file-local module, built without
 * lock or device identifiers.
 */
#include "engine/gfx/KestaSheet.h"

#include "engine/gfx/CSheet.h"
#include "engine/gfx/KestaHandleModule.h"

namespace KestaSheet {
namespace {

KestaHandleModule<CSheetMgr> g_module;

}  // namespace

bool Initialize() { return g_module.Initialize(); }

void Finalize() { g_module.Finalize(); }

CSheetMgr* GetManager() { return g_module.Get(); }

}  // namespace KestaSheet
