// Where the player's files live: the user's data folder, and folders made on
// demand. Paths are the file system's own bytes (UTF-8 on a usual system).
#pragma once

#include <string>

namespace plat {

// The user's data folder without a trailing '/': $XDG_DATA_HOME when it is
// set and absolute, else $HOME/.local/share when $HOME is absolute. It is
// made (with its parents) when missing. Empty when neither variable gives an
// absolute path or the folder cannot be made.
std::string UserDataFolder();

// True when `path` names a folder (links followed).
bool FolderExists(const std::string& path);

// Makes one folder (its parent must exist). True when it was made; false
// when it could not be, including when something is already there.
bool MakeFolder(const std::string& path);

}  // namespace plat
