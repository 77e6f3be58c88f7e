#include "engine/core/KestaMedia.h"

#include "engine/core/KestaLog.h"
#include "engine/core/KestaSlotTable.h"

namespace KestaMedia {
namespace {

struct MediaSlot {
    bool inUse;
    uint32_t refCount;
    bool playing;
    bool loop;
};

KestaSlotTable<MediaSlot> g_slots;

}  // namespace

bool Initialize()
{
    KestaLog::PrintTitle("KestaMediaクラスの初期化");
    KestaLog::NewLine();
    KestaLog::PrintBold("メディア用メモリ確保");
    KestaLog::NewLine();
    if (!g_slots.Allocate(kDefaultSlotCount)) {
        KestaLog::PrintRed("　　　メディア用メモリの確保に失敗");
        KestaLog::NewLine();
        return false;
    }
    return true;
}

void Finalize()
{
    KestaLog::PrintTitle("KestaMediaクラスの解放");
    KestaLog::NewLine();
    g_slots.Free();
}

// No slot can hold a media file on this platform, so no slot has events.
void OnGraphNotify() {}

uint32_t GetSlotCount() { return g_slots.Count(); }

}  // namespace KestaMedia
