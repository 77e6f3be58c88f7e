// Arbitrary bytes as "SaveDate.dat" and as the slot file under the menu
// cursor: no crash or read past a buffer; a date file that does not read
// whole leaves every slot-file date at 0, and the header read touches only
// the summary of the cursor's slot.
#include "game/save/SaveData.h"
#include "tests/fuzz/FuzzSaveFolder.h"

namespace {

bool AllZero(const int (&dates)[3][kSaveSlotCount])
{
    for (const auto& part : dates)
        for (const int value : part)
            if (value != 0)
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSaveFolder folder({"SaveDate.dat", SaveSlotFileName(13)});
    folder.Store(data, size);
    CSaveData& d = g_SaveData;
    d.InitStatic();
    d.slotDate[SAVEDATE_DAY][59] = 31;
    if (d.ReadSaveDatesFile(SaveFilePath("SaveDate.dat")) != SaveReadResult::Read && !AllZero(d.slotDate))
        std::abort();

    for (int s = 0; s < kSaveSlotCount; ++s)
        d.slotDifficulty[s] = d.slotChapter[s] = d.slotStep[s] = d.slotPlaySeconds[s] = -5;
    d.page = 1;
    d.cursor = 1;
    d.ReadSlotHeader();
    for (int s = 0; s < kSaveSlotCount; ++s) {
        if (d.slotPlaySeconds[s] != -5)
            std::abort();
        if (s != 13 && (d.slotDifficulty[s] != -5 || d.slotChapter[s] != -5 || d.slotStep[s] != -5))
            std::abort();
    }
    return 0;
}
