/*
 * Reads the tab-separated checklist and compares it with what the modules plan to make.
 * ParseInventory stops at the first bad line, since later checks rely on well-formed entries,
 * while MatchInventory gathers differences so that one run shows many of them. Entries keep their
 * line number for the messages. Paths are the key on both sides and must be unique on each.
 */
#include "tools/mvsample/Inventory.h"

#include <map>
#include <sstream>

namespace mvsample {
namespace {

// Keeps empty fields, so n tabs always give n + 1 fields and a blank column is not silently closed
// up: "a", two tabs and "b" give three fields.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

bool ParseSize(const std::string& text, int* w, int* h)
{
    // A dash becomes 0 x 0, a minimum that the size comparison in MatchInventory cannot fail for
    // non-negative sizes.
    if (text == "-") {
        *w = *h = 0;
        return true;
    }
    const size_t x = text.find('x');
    // The length limit also protects stoi: of 11 characters one is the x and at least one belongs
    // to the other number, leaving 9 digits at most, which fit an int.
    if (x == std::string::npos || x == 0 || x + 1 == text.size() || text.size() > 11)
        return false;
    // Only digits may surround the first x, so signs, spaces and a second x are refused.
    // "1280x720" passes and gives 1280 and 720.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9'))
            return false;
    *w = std::stoi(text.substr(0, x));
    *h = std::stoi(text.substr(x + 1));
    return *w > 0 && *h > 0;
}

const char* AccessName(Access a) { return a == Access::Whole ? "whole" : "handle"; }

}  // namespace

bool ParseInventory(const std::string& text, std::vector<InventoryEntry>* entries, std::string* error)
{
    entries->clear();
    std::istringstream in(text);
    std::string line;
    std::map<std::string, int> seen;
    // Counts skipped lines too, so the number in a message is the one an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        // getline leaves the carriage return of a CRLF file, which would otherwise become part of
        // the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = "inventory line " + std::to_string(number) + ": ";
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 6) {
            *error = where + "expected 6 tab-separated fields (path, type, read, lzss, size, use), found " +
                     std::to_string(f.size());
            return false;
        }
        InventoryEntry e;
        e.path = f[0];
        e.type = f[1];
        e.use = f[5];
        e.line = number;
        if (e.path.empty() || e.type.empty()) {
            *error = where + "empty path or type";
            return false;
        }
        if (f[2] == "whole" || f[2] == "handle")
            e.access = f[2] == "whole" ? Access::Whole : Access::Handle;
        else {
            *error = where + "read must be \"whole\" or \"handle\", not \"" + f[2] + "\"";
            return false;
        }
        if (f[3] == "lzss" || f[3] == "-")
            e.lzss = f[3] == "lzss";
        else {
            *error = where + "lzss must be \"lzss\" or \"-\", not \"" + f[3] + "\"";
            return false;
        }
        if (e.lzss && e.access == Access::Handle) {
            *error = where + e.path + " is read through a handle, which gives the stored bytes: it cannot be LZSS-wrapped";
            return false;
        }
        if (!ParseSize(f[4], &e.minWidth, &e.minHeight)) {
            *error = where + "size must be WIDTHxHEIGHT or \"-\", not \"" + f[4] + "\"";
            return false;
        }
        // emplace leaves an existing entry alone, so the message can name the line where the path
        // first appeared.
        const auto [it, fresh] = seen.emplace(e.path, number);
        if (!fresh) {
            *error = where + e.path + " is listed already on line " + std::to_string(it->second);
            return false;
        }
        entries->push_back(std::move(e));
    }
    return true;
}

bool MatchInventory(const std::vector<MemberPlan>& plans, const std::vector<InventoryEntry>& entries,
                    std::string* error)
{
    // Both maps point into the caller's vectors, which must stay unchanged while the comparison
    // runs.
    std::map<std::string, const InventoryEntry*> listed;
    for (const InventoryEntry& e : entries)
        listed[e.path] = &e;
    std::map<std::string, const MemberPlan*> made;
    std::string problems;
    int count = 0;
    // Counts every difference but keeps the text of the first 20: with 23, the message lists 20
    // and ends with "and 3 more".
    const auto note = [&](const std::string& text) {
        if (++count <= 20)
            problems += "\n  " + text;
    };
    for (const MemberPlan& p : plans) {
        // A repeated path is noted once and not compared again; the first plan stands for it.
        if (!made.emplace(p.path, &p).second) {
            note(p.path + ": made twice");
            continue;
        }
        const auto it = listed.find(p.path);
        if (it == listed.end()) {
            note(p.path + ": made but not in the inventory");
            continue;
        }
        const InventoryEntry& e = *it->second;
        if (e.type != p.type)
            note(p.path + ": the inventory says " + e.type + ", the generator makes " + p.type);
        if (e.access != p.access)
            note(p.path + ": the inventory says it is read " + AccessName(e.access) + ", the generator plans " +
                 AccessName(p.access));
        if (e.lzss != p.lzss)
            note(p.path + (e.lzss ? ": the inventory wraps it in LZSS, the generator does not"
                                  : ": the generator wraps it in LZSS, the inventory does not"));
        if (p.access == Access::Handle && p.lzss)
            note(p.path + ": read through a handle, so it must not be LZSS-wrapped");
        // Sizes are minimums, so a larger image passes, but each side must reach its own: 1300 x
        // 700 fails against 1280 x 720.
        if (p.width < e.minWidth || p.height < e.minHeight)
            note(p.path + ": made " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                 ", smaller than the inventory's " + std::to_string(e.minWidth) + " x " +
                 std::to_string(e.minHeight));
    }
    // The opposite direction: entries that no plan covers. It needs the finished map of made
    // paths, so it runs after the loop over the plans.
    for (const InventoryEntry& e : entries)
        if (!made.count(e.path))
            note(e.path + " (inventory line " + std::to_string(e.line) + "): listed but the generator cannot make it");
    if (count == 0)
        return true;
    *error = std::to_string(count) + " differences between the members and the inventory:" + problems;
    if (count > 20)
        *error += "\n  ... and " + std::to_string(count - 20) + " more";
    return false;
}

}  // namespace mvsample
