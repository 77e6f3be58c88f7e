/*
 * Owns one block from the engine's allocator, and the pointer itself serves as the started flag:
 * set by Initialize, null after Finalize or a failed allocation.
 */
#include "engine/core/KestaFiber.h"

#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"

#include <memory>

namespace KestaFiber {
namespace {

// Memory from MemAlloc has to go back through MemFree, and a void pointer has no default deleter.
struct MemFreeDeleter {
    void operator()(void* block) const { Kesta::MemFree(block); }
};

std::unique_ptr<void, MemFreeDeleter> g_table;

}  // namespace

bool Initialize()
{
    KestaLog::PrintTitle("KestaFiberクラスの初期化");
    KestaLog::NewLine();
    KestaLog::PrintBold("ファイバークラス用メモリ確保");
    KestaLog::NewLine();
    g_table.reset(Kesta::MemAlloc(kTableSize));
    if (!g_table) {
        KestaLog::PrintRed("　　　ファイバークラス用メモリの確保に失敗");
        KestaLog::NewLine();
        return false;
    }
    return true;
}

void Finalize()
{
    KestaLog::PrintTitle("KestaFiberクラスの解放");
    KestaLog::NewLine();
    g_table.reset();
}

bool IsStarted() { return g_table != nullptr; }

}  // namespace KestaFiber
