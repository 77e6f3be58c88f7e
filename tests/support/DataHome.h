// The user data folder (XDG_DATA_HOME), where the game keeps its saves and
// writes the clear report, pointed at a fresh temporary folder while the
// object lives; the variable is given back and the folder removed after.
#pragma once

#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace testfiles {

class DataHome {
public:
    DataHome()
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_old = old;
        setenv("XDG_DATA_HOME", m_folder.Path().c_str(), 1);
    }
    ~DataHome()
    {
        if (m_old)
            setenv("XDG_DATA_HOME", m_old->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

    const std::string& Path() const { return m_folder.Path(); }

private:
    TempFolder m_folder{"mv_data_home"};
    std::optional<std::string> m_old;
};

}  // namespace testfiles
