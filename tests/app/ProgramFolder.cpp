/*
 * Puts the built program into a fresh folder by hard link or copy, and picks which program the
 * tests start.
 */
#include "tests/app/ProgramFolder.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace apptest {

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder()
{
    const fs::path built = MV_MIRAVETH;
    m_program = m_folder / built.filename().string();
    std::error_code linked;
    fs::create_hard_link(built, m_program, linked);
    if (linked)
        fs::copy_file(built, m_program);
}

const std::string& StartableProgram()
{
    static const std::string built = MV_MIRAVETH;
    if (fs::exists(fs::path(built).parent_path() / "data.bin"))
        return built;
    // Made on first use and shared by later calls; as a static, the folder object lasts until the
    // test binary exits.
    static const std::unique_ptr<ProgramFolder> folder = [] {
        auto f = std::make_unique<ProgramFolder>();
        fs::create_directory(*f / "data");
        return f;
    }();
    return folder->Program();
}

}  // namespace apptest
