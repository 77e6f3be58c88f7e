// A private save folder for the save-file fuzzers: XDG_DATA_HOME points at a
// temporary folder (removed at exit), the scrambler's tables are built, the
// game's console lines go nowhere, and save-file names can be linked to the
// fuzz input's memory file so the game's own readers open it by name.
#pragma once

#include "game/save/SaveFolder.h"
#include "game/save/SaveStream.h"
#include "game/save/SaveTrans.h"
#include "tests/fuzz/FuzzMemFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The input as a save file's bytes: a first byte with bit 0 clear stores
// the rest through the writing stack (so mutations act on plain lines), set
// hands the rest to the readers unchanged.
inline std::string FuzzInputAsStoredBytes(std::string_view input)
{
    if (input.empty())
        return std::string();
    const std::string_view rest = input.substr(1);
    return (input[0] & 1) ? std::string(rest) : EncodeSaveBytes(rest);
}

class FuzzSaveFolder {
public:
    // `names`: the save files that all read the fuzz input.
    explicit FuzzSaveFolder(std::vector<std::string> names) : names_(std::move(names))
    {
        char dir[] = "/tmp/mv_fuzz_save_XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        root() = dir;
        std::atexit([] { std::filesystem::remove_all(root()); });
        setenv("XDG_DATA_HOME", dir, 1);
        CreateSaveFolder();
        BuildSaveScrambleTables();
        if (!std::freopen("/dev/null", "w", stdout))
            std::abort();
    }

    // The input as the bytes of every linked save file.
    void Store(const uint8_t* data, size_t size)
    {
        const std::string stored = FuzzInputAsStoredBytes({reinterpret_cast<const char*>(data), size});
        const FuzzMemFile& file = WriteFuzzMemFile(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
        if (!linked_) {
            for (const std::string& name : names_)
                if (symlink(file.path, SaveFilePath(name).c_str()) != 0)
                    std::abort();
            linked_ = true;
        }
    }

private:
    static std::string& root()
    {
        static std::string path;
        return path;
    }

    std::vector<std::string> names_;
    bool linked_ = false;
};
