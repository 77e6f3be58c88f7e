/*
 * Builds the paths of the save files and makes the folder they lie in. SaveFolderPath and
 * CreateSaveFolder each apply the same fallback for an empty data folder, so the two must change
 * together.
 */
#include "game/save/SaveFolder.h"

#include "engine/core/KestaMsgBox.h"
#include "platform/PlatPaths.h"
#include "platform/PlatText.h"

namespace {

constexpr char kLocalSaveFolder[] = "./save/";
constexpr char kMakerFolder[] = "/Quorrin/";
constexpr char kGameFolder[] = "Teshmirsave/";

// Makes the folder when it does not exist; false when that fails.
bool EnsureFolder(const std::string& path) { return plat::FolderExists(path) || plat::MakeFolder(path); }

}  // namespace

std::string SaveFolderPath()
{
    const std::string data = plat::UserDataFolder();
    return data.empty() ? kLocalSaveFolder : data + kMakerFolder + kGameFolder;
}

std::string SaveFilePath(const std::string& name) { return SaveFolderPath() + name; }

// The 0 is a literal character, not a padding width.
std::string SaveSlotFileName(int slot) { return plat::FormatText("save0%d.dat", slot); }

std::string SaveSuspendFileName(int slot) { return plat::FormatText("save0%d_chuudan.dat", slot); }

void CreateSaveFolder()
{
    const std::string data = plat::UserDataFolder();
    const std::string maker = data.empty() ? kLocalSaveFolder : data + kMakerFolder;
    const std::string save = data.empty() ? kLocalSaveFolder : maker + kGameFolder;
    // The maker folder goes first because the save folder lies inside it. Without a data folder
    // both names are ./save/. Keeping both results lets one message cover two failures.
    const bool makerReady = EnsureFolder(maker);
    const bool saveReady = EnsureFolder(save);
    if (!makerReady || !saveReady)
        Kesta::MsgBox(0, "エラー", "%s", "セーブフォルダを作れませんでした。\nQuorrinまでご連絡ください。");
}
