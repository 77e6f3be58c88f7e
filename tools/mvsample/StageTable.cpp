/*
 * Turns the stage folder's text into StageTable values. ReadStageTables parses the legend first,
 * because each grid character is looked up in it, then passes the text of each numbered file to
 * ParseStageTable. That function walks a single list of lines with a single index through header,
 * grid and placements, so the map's size is known before a row or a placement is checked against
 * it. The first failure ends the run: the inner parsers return false with a bare reason, and
 * ParseStageTable puts the file and line in front of it.
 */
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
    // n counts skipped lines too, so a message names the line number an editor shows. Grid rows
    // also pass through here: a row that begins with # is dropped as a comment.
    for (int n = 1; std::getline(in, line); ++n) {
        // Files with CRLF line ends keep the \r after getline. Left in, it would make each grid
        // row one cell too wide and keep "grid" from matching.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            out.emplace_back(n, line);
    }
    return out;
}

// Succeeds only if the text holds exactly `count` integers. On failure some of `values` may
// already be written.
bool ReadInts(const std::string& rest, int count, int* values)
{
    std::istringstream in(rest);
    for (int i = 0; i < count; ++i)
        if (!(in >> values[i]))
            return false;
    std::string extra;
    return !(in >> extra);
}

// The placement kinds: keyword, type-id range, how many numbers follow the
// type (fixed, then optional), and where the optional ones go.
enum class Extra { UnitItems, TrapAim, EventValues, StartState };

// `fixed` and `optional` leave out the type itself, so an enemy line carries 4 to 9 numbers in
// all: the type, 3 fixed and up to 5 items.
struct PlacementKind {
    const char* keyword;
    int firstType, lastType;
    int fixed;     // numbers after the type: x, y and, for units, the level
    int optional;  // numbers that may follow
    Extra extra;
};

constexpr PlacementKind kPlacementKinds[] = {
    {"enemy", 1, 99, 3, kPlacementItems, Extra::UnitItems},
    {"other", 120, 139, 3, kPlacementItems, Extra::UnitItems},
    {"trap", 140, 179, 2, 1, Extra::TrapAim},
    {"event", 200, 239, 2, 4, Extra::EventValues},
    {"start", 0, 13, 2, 1, Extra::StartState},
};

constexpr int kStartCellTypeBase = 300;

// Relies on the stage's width and height being set. For "enemy 12 3 4 2 7 9" the numbers after the
// type are five, within 3 to 8; the cell is (3, 4), the level 2 and the first two items 7 and 9.
bool ParsePlacement(const std::string& line, const StageTable& stage, StagePlacement* out, std::string* error)
{
    std::istringstream in(line);
    std::string keyword;
    in >> keyword;
    const PlacementKind* kind = nullptr;
    for (const PlacementKind& k : kPlacementKinds)
        if (keyword == k.keyword)
            kind = &k;
    if (!kind) {
        *error = "expected a placement (enemy, other, trap, event or start), found \"" + keyword + "\"";
        return false;
    }
    std::vector<int> v;
    int n = 0;
    while (in >> n)
        v.push_back(n);
    // A read that fails before the end of the line has met something other than a number. The
    // stream must be cleared first, or it would refuse to hand over the word for the message.
    if (!in.eof()) {
        in.clear();
        std::string word;
        in >> word;
        *error = "\"" + word + "\" is not a number";
        return false;
    }
    // A line without numbers gives -1 here and fails the next check, so v[0] to v[2] exist from
    // there on.
    const int count = static_cast<int>(v.size()) - 1;
    if (count < kind->fixed || count > kind->fixed + kind->optional) {
        *error = std::string(kind->keyword) + " takes " + std::to_string(kind->fixed + 1) + " to " +
                 std::to_string(kind->fixed + kind->optional + 1) + " numbers";
        return false;
    }
    if (v[0] < kind->firstType || v[0] > kind->lastType) {
        *error = std::string(kind->keyword) + " " + std::to_string(v[0]) + ": the number must be " +
                 std::to_string(kind->firstType) + " to " + std::to_string(kind->lastType);
        return false;
    }
    *out = StagePlacement();
    // Start cells are shifted into their own id range after the range check on the player number:
    // "start 4" becomes type 304.
    out->typeId = kind->extra == Extra::StartState ? kStartCellTypeBase + v[0] : v[0];
    out->x = v[1];
    out->y = v[2];
    if (out->x < 0 || out->y < 0 || out->x >= stage.width || out->y >= stage.height) {
        *error = "(" + std::to_string(out->x) + ", " + std::to_string(out->y) + ") lies outside the map";
        return false;
    }
    // Starts after type, x and y. For units the third fixed number, the level, is therefore
    // extra[0], and at most five items follow it, which fills `items` exactly.
    const std::vector<int> extra(v.begin() + 3, v.end());
    switch (kind->extra) {
    case Extra::UnitItems:
        out->level = extra[0];
        if (out->level < 1) {
            *error = "a unit's level must be 1 or more";
            return false;
        }
        for (size_t i = 1; i < extra.size(); ++i)
            out->items[i - 1] = extra[i];
        break;
    case Extra::TrapAim:
        out->value1 = extra.empty() ? 0 : extra[0];
        break;
    // The optional values go by position, so a goal can only be given together with the value,
    // turn and flag before it. The turn is kept in `level`.
    case Extra::EventValues:
        out->state = extra.empty() ? 0 : extra[0];
        out->level = extra.size() < 2 ? 0 : extra[1];
        out->param1 = extra.size() < 3 ? 0 : extra[2];
        out->threshold = extra.size() < 4 ? 0 : extra[3];
        break;
    case Extra::StartState:
        out->state = extra.empty() ? 0 : extra[0];
        break;
    }
    return true;
}

// "ai MODE [STORED [THRESHOLD]]" gives the unit placed on the line before it
// its behaviour: the mode, the mode it takes later and its threshold.
bool ParseBehaviour(const std::string& rest, std::vector<StagePlacement>& placements, std::string* error)
{
    // An ai line adds no placement, so the last one is still the unit when a second ai line
    // follows, and that line replaces the first one's values.
    const bool afterUnit = !placements.empty() && ((placements.back().typeId >= 1 && placements.back().typeId <= 99) ||
                                                   (placements.back().typeId >= 120 && placements.back().typeId <= 139));
    if (!afterUnit) {
        *error = "\"ai\" must follow an enemy or other line";
        return false;
    }
    int v[3] = {};
    bool read = false;
    // Tries the longest form first. "3 1" fails as three numbers, then matches as two; the
    // threshold keeps the 0 it was initialised with.
    for (int count = 3; count >= 1 && !read; --count)
        read = ReadInts(rest, count, v);
    if (!read) {
        *error = "ai takes 1 to 3 numbers: the mode, the stored mode and the threshold";
        return false;
    }
    if (v[0] < 0 || v[0] > 12 || v[1] < 0 || v[1] > 12) {
        *error = "a behaviour mode must be 0 to 12";
        return false;
    }
    StagePlacement& unit = placements.back();
    unit.mode = v[0];
    unit.storedMode = v[1];
    unit.threshold = v[2];
    return true;
}

// Exactly two digits and ".txt", which leaves out legend.txt and lets the caller turn the first
// two characters into a number without a check.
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
        // The character must be a single byte and cannot be a blank, which >> skips. Text after
        // the value is not read.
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
    // Reset above, so whatever the caller stored in the stage before is lost; the chapter has to
    // be set after this call.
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
    // -1 and 0 are the defaults of a fresh StageTable and cannot come from an accepted line, so
    // they mean the line was absent. Reaching the end of the list means "grid" was.
    if (stage->image < 0 || stage->width == 0 || i == lines.size()) {
        *error = name + ": needs \"image\", \"size\" and \"grid\", in this order";
        return false;
    }
    ++i;
    // The index is at most lines.size() after the step past "grid", so the unsigned subtraction
    // cannot wrap.
    if (lines.size() - i < static_cast<size_t>(stage->height)) {
        *error = name + ": the grid has " + std::to_string(lines.size() - i) + " rows, the size says " +
                 std::to_string(stage->height);
        return false;
    }
    const size_t gridEnd = i + static_cast<size_t>(stage->height);
    for (; i < gridEnd; ++i) {
        const auto& [n, row] = lines[i];
        // Rows of exactly `width` cells make `chips` hold width * height values, which
        // StageTable::Chip counts on: in a map 20 wide, cell (3, 2) is chips[43].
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
    // A grid row beyond the stated height lands here and is refused as an unknown placement.
    for (; i < lines.size(); ++i) {
        const auto& [n, line] = lines[i];
        if (line.compare(0, 3, "ai ") == 0) {
            std::string why;
            if (!ParseBehaviour(line.substr(3), stage->placements, &why))
                return fail(n, why);
            continue;
        }
        StagePlacement placement;
        std::string why;
        if (!ParsePlacement(line, *stage, &placement, &why))
            return fail(n, why);
        stage->placements.push_back(placement);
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
    // readdir promises no order. With two digits in each name, sorting by text is also sorting by
    // chapter, so 02 comes before 10.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        *error = folder + ": no stage tables (NN.txt)";
        return false;
    }
    // Stages read before a failing file stay in the vector, so the result is complete only when
    // true is returned.
    for (const std::string& name : names) {
        if (!toolfiles::ReadWholeFile(folder + "/" + name, &data, error))
            return false;
        StageTable stage;
        if (!ParseStageTable(folder + "/" + name, std::string(data.begin(), data.end()), legend, &stage, error))
            return false;
        // stoi reads base 10, so "08" gives 8 despite the leading zero.
        stage.chapter = std::stoi(name.substr(0, 2));
        stages->push_back(std::move(stage));
    }
    return true;
}

}  // namespace mvsample
