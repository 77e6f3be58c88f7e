// The one folder of every save file of the game (slot and suspend files, the
// global save, the save dates, the key map and the clear reports).
#pragma once

#include <string>

// "<data folder>/Quorrin/Teshmirsave/" under the user's data folder, or
// "./save/" (relative to the program folder) when there is none.
std::string SaveFolderPath();

// The folder followed by a file name ("globalsave.dat", "save07.dat").
std::string SaveFilePath(const std::string& name);

// The slot file and the suspend file of a slot: "save0%d.dat" and
// "save0%d_chuudan.dat" (slot 7: "save07.dat", slot 12: "save012.dat").
std::string SaveSlotFileName(int slot);
std::string SaveSuspendFileName(int slot);

// Makes sure the maker folder ("<data folder>/Quorrin/") and the save folder
// exist, making each that is missing. When a creation fails, one message box
// says so and start-up goes on; later reads and writes in the folder then
// simply fail to open.
void CreateSaveFolder();
