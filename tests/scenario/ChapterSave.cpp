#include "tests/scenario/ChapterSave.h"

#include "game/battle/CBattleMap.h"
#include "game/save/SaveFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace scenario {

namespace {

namespace fs = std::filesystem;

constexpr int kUnits = 14;

// The chapter at whose title card each unit joins, and the weapon the story
// gives it then (unit 13 comes without one: it gets the first sword).
constexpr int kJoinChapter[kUnits] = {0, 0, 1, 1, 1, 2, 2, 3, 5, 8, 6, 7, 11, 10};
constexpr int kWeapon[kUnits] = {1, 5, 10, 50, 40, 25, 30, 55, 60, 35, 15, 45, 20, 1};
constexpr int kWeaponUses = 99;

// level exp maxHp hp STR MAG SKILL LUCK SPEED DEF RES MOVE
constexpr char kStrongStats[] = "20 0 90 90 45 45 40 40 25 45 45 9";
constexpr char kWeakStats[] = "1 0 1 1 0 0 0 0 0 0 0 4";

// The battle map's options as a player who wants to get on sets them in the
// options window (its rows in order): fast game speed (walks and fights),
// fast messages, the turn ended without the question; the rest as they
// come.
constexpr int kQuickMapOptions[kMapOptionCount] = {1, 2, 0, 0, 0, 1, 0, 0, 0};

std::string Annotation(const std::string& line)
{
    const size_t at = line.find("\t# ");
    return at == std::string::npos ? std::string() : line.substr(at + 3);
}

bool Starts(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The index in "party[i]", "inventories[i]" or "map options[i]" of `note`.
int RecordIndex(const std::string& note)
{
    const size_t open = note.find('['), close = note.find(']');
    return open == std::string::npos || close == std::string::npos ? -1
                                                                   : std::atoi(note.substr(open + 1).c_str());
}

bool Joined(int unit, int32_t chapter) { return kJoinChapter[unit] <= chapter; }

void Line(std::ostringstream& out, const std::string& values, const std::string& note)
{
    out << values << "\t# " << note << "\n";
}

// One weapon per joined unit, each held by its unit (holder is unit + 1).
void PlayerItems(std::ostringstream& out, int32_t chapter, std::vector<int>& itemOfUnit)
{
    std::vector<int> units;
    for (int u = 0; u < kUnits; ++u)
        if (Joined(u, chapter))
            units.push_back(u);
    itemOfUnit.assign(kUnits, -1);
    Line(out, std::to_string(units.size()), "player items count");
    for (size_t i = 0; i < units.size(); ++i) {
        const int u = units[i];
        itemOfUnit[static_cast<size_t>(u)] = static_cast<int>(i);
        Line(out, std::to_string(kWeapon[u]) + " " + std::to_string(kWeaponUses) + " 0", "player items number");
        Line(out, std::to_string(u + 1), "player items holder");
    }
}

std::string ReadTemplate()
{
    std::ifstream in(std::string(MV_SAMPLE_SAVE_DIR) + "/save00_chapter2.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string ChapterSlotText(int32_t chapter, PartyStrength strength, MapOptions options)
{
    std::istringstream in(ReadTemplate());
    std::ostringstream out;
    std::vector<int> itemOfUnit;
    std::string line;
    while (std::getline(in, line)) {
        const std::string note = Annotation(line);
        const int index = RecordIndex(note);
        if (Starts(note, "header g_Chapter")) {
            Line(out, std::to_string(chapter) + " 0", note);
        } else if (Starts(note, "party[") && note.find("joined mapPresence") != std::string::npos) {
            Line(out, Joined(index, chapter) ? "1 1" : "0 0", note);
        } else if (Starts(note, "party[") && note.find("level exp") != std::string::npos) {
            Line(out, strength == PartyStrength::Strong ? kStrongStats : kWeakStats, note);
        } else if (Starts(note, "player items count")) {
            PlayerItems(out, chapter, itemOfUnit);
        } else if (Starts(note, "player items")) {
            continue;  // the template's own items, replaced above
        } else if (options == MapOptions::Quick && Starts(note, "map options[") && index >= 0 &&
                   index < kMapOptionCount) {
            Line(out, std::to_string(kQuickMapOptions[index]), note);
        } else if (Starts(note, "inventories[")) {
            const int item = index >= 0 && index < kUnits ? itemOfUnit[static_cast<size_t>(index)] : -1;
            Line(out, std::to_string(item) + " -1 -1 -1 -1", note);
        } else {
            out << line << "\n";
        }
    }
    return out.str();
}

std::string WriteSlotFile(const std::string& dataHome, int slot, const std::string& text)
{
    const fs::path folder = fs::path(dataHome) / "Quorrin" / "Teshmirsave";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path source = folder / ("scenario_slot" + std::to_string(slot) + ".txt");
    {
        std::ofstream file(source, std::ios::binary);
        file << text;
        if (!file)
            return "cannot write " + source.string();
    }
    const fs::path target = folder / SaveSlotFileName(slot);
    const std::string command = std::string("\"") + MV_MVSAVE + "\" build \"" + source.string() + "\" \"" +
                                target.string() + "\"";
    const int status = std::system(command.c_str());
    fs::remove(source, ec);
    if (status != 0)
        return "mvsave build failed (" + std::to_string(status) + ") for " + target.string();
    return "";
}

}  // namespace scenario
