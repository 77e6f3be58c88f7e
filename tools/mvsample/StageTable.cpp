#include "tools/mvsample/StageTable.h"

#include "tools/common/ToolFiles.h"

#include <dirent.h>

#include <algorithm>
#include <sstream>

namespace mvsample {
namespace {

// Non-empty lines that are not comments, with their numbers.
std::vector<std::pair<int, std::string>> Lines(const std::string& text)
{
    std::vector<std::pair<int, std::string>> out;
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            out.emplace_back(n, line);
    }
    return out;
}

bool ReadInts(const std::string& rest, int count, int* values)
{
    std::istringstream in(rest);
    for (int i = 0; i < count; ++i)
        if (!(in >> values[i]))
            return false;
    std::string extra;
    return !(in >> extra);
}

bool IsStageFileName(const std::string& name)
{
    return name.size() == 6 && name[0] >= '0' && name[0] <= '9' && name[1] >= '0' && name[1] <= '9' &&
           name.compare(2, 4, ".txt") == 0;
}

}  // namespace

bool ParseChipLegend(const std::string& text, ChipLegend* legend, std::string* error)
{
    legend->clear();
    for (const auto& [n, line] : Lines(text)) {
        std::istringstream in(line);
        std::string ch;
        int value = 0;
        if (!(in >> ch >> value) || ch.size() != 1 || value < 0) {
            *error = "legend line " + std::to_string(n) + ": expected a character and a chip value";
            return false;
        }
        if (!legend->emplace(ch[0], value).second) {
            *error = "legend line " + std::to_string(n) + ": '" + ch + "' is named twice";
            return false;
        }
    }
    return true;
}

bool ParseStageTable(const std::string& name, const std::string& text, const ChipLegend& legend, StageTable* stage,
                     std::string* error)
{
    *stage = StageTable();
    stage->name = name;
    const auto lines = Lines(text);
    size_t i = 0;
    const auto fail = [&](int line, const std::string& what) {
        *error = name + " line " + std::to_string(line) + ": " + what;
        return false;
    };
    for (; i < lines.size(); ++i) {
        const auto& [n, line] = lines[i];
        if (line == "grid")
            break;
        if (line.compare(0, 6, "image ") == 0) {
            if (!ReadInts(line.substr(6), 1, &stage->image) || stage->image < 0 || stage->image > 99)
                return fail(n, "the image number must be 0 to 99");
        } else if (line.compare(0, 5, "size ") == 0) {
            int wh[2];
            if (!ReadInts(line.substr(5), 2, wh) || wh[0] < 1 || wh[1] < 1 || wh[0] > kMaxMapWidth ||
                wh[1] > kMaxMapHeight)
                return fail(n, "the size must be 1 to " + std::to_string(kMaxMapWidth) + " columns and 1 to " +
                                   std::to_string(kMaxMapHeight) + " rows");
            stage->width = wh[0];
            stage->height = wh[1];
        } else {
            return fail(n, "expected \"image N\", \"size W H\" or \"grid\"");
        }
    }
    if (stage->image < 0 || stage->width == 0 || i == lines.size()) {
        *error = name + ": needs \"image\", \"size\" and \"grid\", in this order";
        return false;
    }
    ++i;
    if (lines.size() - i != static_cast<size_t>(stage->height)) {
        *error = name + ": the grid has " + std::to_string(lines.size() - i) + " rows, the size says " +
                 std::to_string(stage->height);
        return false;
    }
    for (; i < lines.size(); ++i) {
        const auto& [n, row] = lines[i];
        if (row.size() != static_cast<size_t>(stage->width))
            return fail(n, "the row has " + std::to_string(row.size()) + " cells, the size says " +
                               std::to_string(stage->width));
        for (char c : row) {
            const auto it = legend.find(c);
            if (it == legend.end())
                return fail(n, std::string("'") + c + "' is not in the legend");
            stage->chips.push_back(it->second);
        }
    }
    return true;
}

bool ReadStageTables(const std::string& folder, std::vector<StageTable>* stages, std::string* error)
{
    stages->clear();
    toolfiles::Bytes data;
    if (!toolfiles::ReadWholeFile(folder + "/legend.txt", &data, error))
        return false;
    ChipLegend legend;
    if (!ParseChipLegend(std::string(data.begin(), data.end()), &legend, error)) {
        *error = folder + "/" + *error;
        return false;
    }
    DIR* d = opendir(folder.c_str());
    if (!d) {
        *error = folder + ": " + toolfiles::ErrnoText();
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(d))
        if (IsStageFileName(e->d_name))
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        *error = folder + ": no stage tables (NN.txt)";
        return false;
    }
    for (const std::string& name : names) {
        if (!toolfiles::ReadWholeFile(folder + "/" + name, &data, error))
            return false;
        StageTable stage;
        if (!ParseStageTable(folder + "/" + name, std::string(data.begin(), data.end()), legend, &stage, error))
            return false;
        stages->push_back(std::move(stage));
    }
    return true;
}

}  // namespace mvsample
