/*
 * Decides whether the game's data can be used and, if not, builds one message that names the place
 * and the reason. The search slots are surveyed with the first shared sprite's file as a probe; a
 * damaged archive is reported ahead of missing data. The message is CP932 throughout, so UTF-8
 * paths are converted before they are joined to it. The survey depends on the search slots, so
 * GameInit has to set them first.
 */
#include "game/shell/GameDataCheck.h"

#include "engine/core/Kesta.h"
#include "engine/file/KestaDataCheck.h"
#include "engine/file/KestaFile.h"
#include "game/shell/GameShell.h"
#include "game/shell/SharedResources.h"
#include "platform/PlatMessageBox.h"
#include "platform/PlatProcess.h"
#include "platform/PlatText.h"

#include <vector>

namespace {

const char kDataMissing[] = "ゲームのデータが見つかりません。\n次のどれもありません:\n";
const char kDataDamaged[] = "ゲームのデータを読み込めません。\n";
const char kGameEnds[] = "ゲームを終了します。";

// There is no default case, so a compiler can warn when a new state lacks its text. Absent and
// Usable are not damage and give an empty reason.
const char* Reason(KestaFile::ArchiveState state)
{
    using KestaFile::ArchiveState;
    switch (state) {
    case ArchiveState::NotAFile: return "ファイルではありません（同じ名前のフォルダなどがあります）。";
    case ArchiveState::Unreadable: return "開けません。読み取りの権限を確かめてください。";
    case ArchiveState::Empty: return "空のファイルです。";
    case ArchiveState::NotAnArchive: return "ゲームのデータの形式ではありません。";
    case ArchiveState::DirectoryPastEnd: return "目次がファイルの終わりを越えています。ファイルが壊れています。";
    case ArchiveState::MemberPastEnd: return "ファイルが途中で切れています。";
    case ArchiveState::DirectoryUnreadable: return "目次を読み込めません。";
    case ArchiveState::Absent:
    case ArchiveState::Usable: break;
    }
    return "";
}

// A path as the player finds it: relative ones under the program folder,
// "/" between the folders. CP932 in and out.
std::string Shown(const std::string& cp932Path)
{
    // One byte replaces one byte, so the length stays and only the terminator needs room. The
    // replacement has to know Shift-JIS, where a character's second byte can equal the backslash.
    std::vector<char> slashed(cp932Path.size() + 1);
    Kesta::ReplaceCharSjis(slashed.data(), cp932Path.c_str(), '/', '\\');
    const std::string path(slashed.data());
    if (!path.empty() && path[0] == '/')
        return path;
    return plat::Utf8ToCp932(Kesta::GetProgramFolder()) + "/" + path;
}

// Every folder and archive of the slots, in search order.
std::string PlacesLookedAt()
{
    std::string places;
    for (int slot = 0; slot < KestaFile::kSlotCount; ++slot) {
        // Declared inside the loop so that one slot's names cannot carry over to the next.
        std::string root, pack;
        KestaFile::GetPackFile(slot, &root, &pack);
        if (!root.empty())
            places += Shown(root) + "\n";
        if (!pack.empty())
            places += Shown(pack) + "\n";
    }
    return places;
}

}  // namespace

std::string GameDataProblem()
{
    const KestaFile::DataSurvey survey = KestaFile::SurveyData(kSharedSpriteSlots[0].file);
    if (survey.damagedSlot >= 0) {
        const std::string disk = plat::Utf8ToCp932(survey.damagedPath);
        // A path from the root is shown exactly as the survey gave it, without the separator
        // replacement in Shown.
        const std::string path = !disk.empty() && disk[0] == '/' ? disk : Shown(disk);
        return kDataDamaged + path + "\n" + Reason(survey.damage) + "\n" + kGameEnds;
    }
    // Any one of the three is enough to start: a loose probe file will do without an archive or a
    // folder.
    if (!survey.anyArchive && !survey.anyFolder && !survey.firstFileFound)
        return kDataMissing + PlacesLookedAt() + kGameEnds;
    return "";
}

void CheckGameData()
{
    const std::string problem = GameDataProblem();
    if (problem.empty())
        return;
    // Not through Kesta::MsgBox, whose 1,023 bytes could cut a long folder
    // name and the last line; there is no window nor device yet.
    plat::ShowMessageBox(nullptr, plat::MSGBOX_ICONERROR, "エラー", problem);
    plat::EndProcess(1);
}

bool GameInitCheckingData()
{
    // False means a restarted copy takes over, so this process leaves the data check to that one.
    if (!GameInit())
        return false;
    CheckGameData();
    return true;
}
