// "SaveDate.dat" (the date of each slot file and suspend file, 120 lines)
// and the summaries the save menus show, read from the first lines of the
// slot files and suspend files.
#include "game/save/SaveClock.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/save/SaveStream.h"
#include "platform/PlatText.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char kSaveDateName[] = "SaveDate.dat";

// One slot's summary fields; without playSeconds line 4 is not read.
struct SummaryFields {
    int* difficulty;
    int* chapter;
    int* step;
    int* playSeconds;
};

// Lines 1 to 4 of a slot file or suspend file: the format version (not
// examined), the difficulty, chapter and step, the play time. A file that
// does not scan is reported and shown as empty.
void ReadSummary(const std::string& path, const SummaryFields& fields)
{
    SaveReader reader(path);
    if (!reader.IsOpen()) {
        *fields.difficulty = 0;
        if (fields.playSeconds)
            *fields.playSeconds = 0;
        return;
    }
    try {
        int version = 0;
        reader.ScanLine(&version);
        reader.ScanLine(fields.difficulty);
        reader.ScanLine(fields.chapter, fields.step);
        if (fields.playSeconds)
            reader.ScanLine(fields.playSeconds);
    } catch (const char* message) {
        plat::ConsolePrint("セーブデータの読み込みに失敗しました: %s\n", message);
        *fields.difficulty = 0;
    } catch (...) {
        plat::ConsolePrint("セーブデータの読み込みに失敗しました\n");
        *fields.difficulty = 0;
    }
}

void ClearDates(int (&dates)[3][kSaveSlotCount])
{
    for (auto& part : dates)
        std::fill(std::begin(part), std::end(part), 0);
}

}  // namespace

void CSaveData::WriteSaveDates()
{
    int(&dates)[3][kSaveSlotCount] = menuMode == SAVEMENU_SUSPEND ? suspendDate : slotDate;
    if (slot >= 0 && slot < kSaveSlotCount) {
        const SaveCalendarDate today = CurrentSaveDate();
        dates[SAVEDATE_YEAR][slot] = today.year;
        dates[SAVEDATE_MONTH][slot] = today.month;
        dates[SAVEDATE_DAY][slot] = today.day;
    }
    WriteSaveDatesOnly();
}

bool CSaveData::WriteSaveDatesFile(const std::string& path)
{
    SaveWriter writer(path);
    if (!writer.IsOpen())
        return false;
    for (const auto* dates : {&slotDate, &suspendDate})
        for (int s = 0; s < kSaveSlotCount; ++s)
            writer.Line((*dates)[SAVEDATE_YEAR][s], (*dates)[SAVEDATE_MONTH][s], (*dates)[SAVEDATE_DAY][s]);
    if (writer.Commit())
        return true;
    plat::ConsolePrint("日付データの書き込みに失敗しました: %s\n", writer.ErrorText().c_str());
    return false;
}

void CSaveData::ReadSaveDates() { ReadSaveDatesFile(SaveFilePath(kSaveDateName)); }

SaveReadResult CSaveData::ReadSaveDatesFile(const std::string& path)
{
    SaveReader reader(path);
    if (!reader.IsOpen()) {
        ClearDates(slotDate);
        return SaveReadResult::Missing;
    }
    // Only the slot-file dates fall back; the suspend dates keep what they
    // held, and what was read into them.
    try {
        for (auto* dates : {&slotDate, &suspendDate})
            for (int s = 0; s < kSaveSlotCount; ++s)
                reader.ScanLine(&(*dates)[SAVEDATE_YEAR][s], &(*dates)[SAVEDATE_MONTH][s], &(*dates)[SAVEDATE_DAY][s]);
        return SaveReadResult::Read;
    } catch (const char* message) {
        plat::ConsolePrint("日付データのロードに失敗しました: %s\n", message);
        ClearDates(slotDate);
        return SaveReadResult::BadLine;
    } catch (...) {
        plat::ConsolePrint("日付データのロードに失敗しました: %s\n", "");
        ClearDates(slotDate);
        return SaveReadResult::Failed;
    }
}

void CSaveData::ScanSlots()
{
    ReadSaveDates();
    const std::string folder = SaveFolderPath();
    for (int s = 0; s < kSaveSlotCount; ++s)
        ReadSummary(folder + SaveSlotFileName(s),
                    {&slotDifficulty[s], &slotChapter[s], &slotStep[s], &slotPlaySeconds[s]});
    for (int s = 0; s < kSaveSlotCount; ++s)
        ReadSummary(folder + SaveSuspendFileName(s),
                    {&suspendDifficulty[s], &suspendChapter[s], &suspendStep[s], &suspendPlaySeconds[s]});
}

void CSaveData::ReadSlotHeader()
{
    // Only a box of the grid names a slot; the buttons (12, 13) name none.
    if (cursor < 0 || cursor >= kSaveSlotsPerPage)
        return;
    ReadSlotSummary(page * kSaveSlotsPerPage + cursor);
}

void CSaveData::ReadSlotSummary(int s)
{
    if (s < 0 || s >= kSaveSlotCount)
        return;
    ReadSummary(SaveFilePath(SaveSlotFileName(s)), {&slotDifficulty[s], &slotChapter[s], &slotStep[s], nullptr});
}

void CSaveData::WriteSaveDatesOnly() { WriteSaveDatesFile(SaveFilePath(kSaveDateName)); }
