// "globalsave.dat": the volumes, the clear count, the slot in use at the
// last exit and the values the game only keeps, in 17 lines.
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/save/SaveStream.h"
#include "platform/PlatText.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char kGlobalSaveName[] = "globalsave.dat";
constexpr int kMaxVolume = 100;

// The fallback values of a global save that could not be read. `voice` and
// whether the clear count is kept differ between a bad line and the rest.
void SetGlobalDefaults(CSaveData* data, int voice, bool keepClearCount)
{
    data->seVolume = 60;
    data->bgmVolume = 60;
    data->voiceVolume = voice;
    data->keptUnsigned = 0;
    data->keptGameValue = 0;
    std::fill(std::begin(data->keptValues), std::end(data->keptValues), 0);
    if (!keepClearCount)
        data->clearCount = 0;
}

void SetMissingOrFailedDefaults(CSaveData* data) { SetGlobalDefaults(data, 70, false); }

}  // namespace

void CSaveData::LoadGlobal() { LoadGlobalFile(SaveFilePath(kGlobalSaveName)); }

void CSaveData::WriteGlobal() { WriteGlobalFile(SaveFilePath(kGlobalSaveName)); }

SaveReadResult CSaveData::LoadGlobalFile(const std::string& path)
{
    SaveReader reader(path);
    if (!reader.IsOpen()) {
        SetMissingOrFailedDefaults(this);
        return SaveReadResult::Missing;
    }
    try {
        reader.ScanLine(&bgmVolume, &seVolume, &voiceVolume);
        // A damaged file must not hand the sound calls a volume they cannot take.
        for (int* volume : {&bgmVolume, &seVolume, &voiceVolume})
            *volume = std::clamp(*volume, 0, kMaxVolume);
        reader.ScanLine(&keptUnsigned);
        reader.ScanLine(&keptGameValue);
        for (int& value : keptValues)
            reader.ScanLine(&value);
        // The slot last in use opens the first load menu; a value outside the
        // grid leaves the menu where it was.
        int lastSlot = 0;
        reader.ScanLine(&lastSlot);
        if (lastSlot >= 0 && lastSlot < kSaveSlotCount) {
            page = lastSlot / kSaveSlotsPerPage;
            cursor = lastSlot % kSaveSlotsPerPage;
        }
        reader.ScanLine(&keptUnsigned);
        reader.ScanLine(&clearCount);
        reader.ScanLine(&keptLastValue);
        return SaveReadResult::Read;
    } catch (const char* message) {
        plat::ConsolePrint("グローバルセーブデータの読み込みに失敗しました: %s\n", message);
        SetGlobalDefaults(this, 65, true);
        return SaveReadResult::BadLine;
    } catch (...) {
        plat::ConsolePrint("グローバルセーブデータの読み込みに失敗しました\n");
        SetMissingOrFailedDefaults(this);
        return SaveReadResult::Failed;
    }
}

bool CSaveData::WriteGlobalFile(const std::string& path)
{
    SaveWriter writer(path);
    if (!writer.IsOpen())
        return false;
    writer.Line(bgmVolume, seVolume, voiceVolume);
    writer.Line(keptUnsigned);
    writer.Line(keptGameValue);
    for (const int value : keptValues)
        writer.Line(value);
    writer.Line(slot);
    writer.Line(keptUnsigned);
    writer.Line(clearCount);
    writer.Line(keptLastValue);
    if (writer.Commit())
        return true;
    plat::ConsolePrint("グローバルセーブデータの書き込みに失敗しました: %s\n", writer.ErrorText().c_str());
    return false;
}
