// Files a test writes into a folder it does not own, such as its program's
// folder where the engine finds loose files: each goes with the object, and
// so does each folder made for them once it is empty.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testfiles {

class LooseFiles {
public:
    LooseFiles() = default;
    ~LooseFiles()
    {
        std::error_code ec;
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            std::filesystem::remove(*it, ec);  // a folder only when empty
    }
    LooseFiles(const LooseFiles&) = delete;
    LooseFiles& operator=(const LooseFiles&) = delete;

    // The path of `relative` under `folder`, with the folders it needs made;
    // the file and the folders made here are removed with the object.
    std::string Add(const std::string& folder, const std::string& relative)
    {
        const std::filesystem::path path = std::filesystem::path(folder) / relative;
        std::filesystem::path at = folder;
        for (const std::filesystem::path& part : std::filesystem::path(relative).parent_path()) {
            at /= part;
            std::error_code ec;
            if (std::filesystem::create_directory(at, ec))
                m_made.push_back(at);
        }
        m_made.push_back(path);
        return path.string();
    }

private:
    std::vector<std::filesystem::path> m_made;
};

}  // namespace testfiles
