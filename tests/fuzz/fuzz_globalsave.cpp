// Arbitrary bytes as "globalsave.dat" read by the game at start-up: the read
// never crashes or reads past a buffer, and whatever the file holds, the
// volumes stay within 0 to 100 and the load menu's cursor and page within
// the slot grid.
#include "game/save/SaveData.h"
#include "tests/fuzz/FuzzSaveFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSaveFolder folder({"globalsave.dat"});
    folder.Store(data, size);
    CSaveData& d = g_SaveData;
    d.InitStatic();
    d.cursor = 11;
    d.page = 4;
    d.LoadGlobal();
    for (const int volume : {d.seVolume, d.bgmVolume, d.voiceVolume})
        if (volume < 0 || volume > 100)
            std::abort();
    if (d.cursor < 0 || d.cursor >= kSaveSlotsPerPage || d.page < 0 || d.page > d.lastPage)
        std::abort();
    return 0;
}
