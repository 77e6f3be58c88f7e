// The slot files the menus delete and copy, and the suspend file removed
// after it has been resumed. Each operation changes the summaries only once
// the file system has done what was asked; a failure prints one console
// line and leaves the grid showing what is on disk.
#include "engine/sound/KestaSound.h"
#include "game/save/SaveData.h"
#include "game/save/SaveFolder.h"
#include "game/save/SaveMenuLayout.h"
#include "game/shell/SharedResources.h"
#include "platform/PlatText.h"
#include "platform/PlatTextFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Removes a file or a link by that name; a folder is never removed.
bool RemoveSaveFile(const std::string& path)
{
    if (::unlink(path.c_str()) == 0)
        return true;
    plat::ConsolePrint("セーブデータの削除に失敗しました: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

// The bytes of `from` as they are, through the atomic writer onto `to`: an
// interrupted copy leaves the old target.
bool CopySaveFile(const std::string& from, const std::string& to)
{
    plat::TextInFile in(from, plat::FileMode::Binary);
    if (!in.is_open()) {
        plat::ConsolePrint("セーブデータのコピーに失敗しました: %s を開けません\n", from.c_str());
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        plat::ConsolePrint("セーブデータのコピーに失敗しました: %s を読めません\n", from.c_str());
        return false;
    }
    plat::TextOutFile out(to, plat::FileMode::Binary);
    if (!out.is_open()) {
        plat::ConsolePrint("セーブデータのコピーに失敗しました: %s を作れません\n", to.c_str());
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out.Commit())
        return true;
    plat::ConsolePrint("セーブデータのコピーに失敗しました: %s\n", out.ErrorText().c_str());
    return false;
}

// The slot of the box under the cursor, or -1 when the cursor is on a
// button or the page is outside the grid.
int SlotUnderCursor(const CSaveData& d)
{
    if (!savemenu::IsBox(d.cursor))
        return -1;
    const int s = d.cursor + kSaveSlotsPerPage * d.page;
    return s >= 0 && s < kSaveSlotCount ? s : -1;
}

}  // namespace

void CSaveData::DeleteSlotFile()
{
    const int s = SlotUnderCursor(*this);
    if (s < 0 || !RemoveSaveFile(SaveFilePath(SaveSlotFileName(s))))
        return;
    KestaSound::Play(g_SeTitleFocusdecide, 0);
    slotChapter[s] = 0;
    slotStep[s] = 0;
    slotPlaySeconds[s] = 0;
    for (auto& part : slotDate)
        part[s] = 0;
    WriteSaveDatesOnly();
}

void CSaveData::CopySlotFile()
{
    const int target = SlotUnderCursor(*this);
    const int source = copySource;
    if (target < 0 || source < 0 || source >= kSaveSlotCount || source == target)
        return;
    if (!CopySaveFile(SaveFilePath(SaveSlotFileName(source)), SaveFilePath(SaveSlotFileName(target))))
        return;
    slotPlaySeconds[target] = slotPlaySeconds[source];
    for (auto& part : slotDate)
        part[target] = part[source];
    WriteSaveDatesOnly();
}

void CSaveData::DeleteSuspendFile()
{
    if (slot < 0 || slot >= kSaveSlotCount)
        return;
    if (RemoveSaveFile(SaveFilePath(SaveSuspendFileName(slot))))
        KestaSound::Play(g_SeTitleFocusdecide, 0);
    ScanSlots();
}
