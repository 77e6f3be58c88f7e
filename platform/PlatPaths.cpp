#include "platform/PlatPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace plat {
namespace {

// The value of an environment variable when it is an absolute path, with
// trailing slashes dropped (the root stays "/"); empty otherwise.
std::string AbsoluteFromEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return std::string();
    std::string path(value);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Makes `path` and every missing parent; the XDG base folders are private
// to the user when this makes them.
bool MakeFolders(const std::string& path)
{
    if (FolderExists(path))
        return true;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && FolderExists(path));
}

}  // namespace

std::string UserDataFolder()
{
    std::string folder = AbsoluteFromEnv("XDG_DATA_HOME");
    if (folder.empty()) {
        const std::string home = AbsoluteFromEnv("HOME");
        if (home.empty())
            return std::string();
        folder = (home == "/" ? std::string() : home) + "/.local/share";
    }
    return MakeFolders(folder) ? folder : std::string();
}

bool FolderExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0777) == 0;
}

}  // namespace plat
