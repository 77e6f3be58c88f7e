// The program in a folder of the test's own. The program looks for its data
// beside its executable, so a test that decides what data the program finds
// runs a link (or, across file systems, a copy) of the built executable in
// a fresh folder.
#pragma once

#include "tests/support/TempFolder.h"

#include <string>

namespace apptest {

class ProgramFolder {
public:
    // An empty folder holding the program.
    ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::string& Path() const { return m_folder.Path(); }
    const std::string& Program() const { return m_program; }
    // The path of `name` inside the folder.
    std::string operator/(const std::string& name) const { return m_folder / name; }

private:
    testfiles::TempFolder m_folder{"mv_program"};
    std::string m_program;
};

// The program the start-up tests run. It is the built one where the build
// made data.bin beside it; a tree that makes no data (the sanitizer tree)
// runs it from a folder of the test binary's own with an empty "data"
// folder, where it starts on loose files (none), as the built one did
// before it checked its data.
const std::string& StartableProgram();

}  // namespace apptest
