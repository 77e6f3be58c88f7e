#include "UnitEmitter.h"

#include "Table.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace genunits {

namespace {

constexpr int kStats = 8;      // str, mag, luck, def, res, skill, speed, move
constexpr int kCaps = 7;       // str .. speed
constexpr int kTalkRows = 10;  // fightTalks and fightFlags rows of a unit

const std::vector<std::string> kEnemyColumns = {
    "id",     "class",    "name",  "className",  "kind",       "spriteY",    "face",        "level",           "hp",
    "stats",  "initMove", "growth", "kinds",     "flags",      "fightTalks", "fightFlags", "description", "classDescription"};
const std::vector<std::string> kHardColumns = {"twin", "differences"};
const std::vector<std::string> kPlayerColumns = {
    "id",    "class", "name",  "className", "level", "hp",    "stats", "growth",      "caps",
    "kinds", "spriteY", "face", "flags",    "bondA", "bondB", "description", "classDescription"};
const std::vector<std::string> kOtherColumns = {"typeId", "class",     "unitId",      "hp",
                                                "stats",  "growth",    "kinds",       "flags",
                                                "name",   "className", "description", "classDescription",
                                                "fightTalks"};

struct Talk {
    int condition = 0, partner = 0, id = 0;
};

struct Bond {
    int stat = -1;
    int amounts[3] = {};
};

struct Unit {
    std::string className;
    std::string name, unitClassName, description, classDescription;
    int typeId = 0;  // the id the factory makes the class by
    int unitId = 0;
    int kind = 0, spriteY = 0, faceX = 0, faceY = 0, level = 1, hp = 0, initialMove = 0;
    std::vector<int> stats = std::vector<int>(kStats, 0);
    std::vector<int> growth = std::vector<int>(kStats, 0);
    std::vector<int> caps = std::vector<int>(kCaps, 0);
    int kinds[2] = {-1, -1};
    bool flying = false, armoured = false, immune = false, breaker0 = false, breaker1 = false;
    int mapMark = 0;
    Bond bondA, bondB;
    std::vector<Talk> talks, flags;
};

// Whitespace-separated whole numbers, exactly `count` of them.
std::vector<int> Numbers(const Table& table, const TableRow& row, const std::string& column, size_t count)
{
    std::istringstream in(table.Text(row, column));
    std::vector<int> values;
    std::string word;
    while (in >> word)
        values.push_back(table.IntOf(row, column, word));
    if (values.size() != count)
        table.Fail(row, column + " needs " + std::to_string(count) + " numbers, found " +
                            std::to_string(values.size()));
    return values;
}

void ParseFace(const Table& table, const TableRow& row, Unit& unit)
{
    const std::string& cell = table.Text(row, "face");
    const size_t comma = cell.find(',');
    if (comma == std::string::npos)
        table.Fail(row, "face \"" + cell + "\" is not x,y");
    unit.faceX = table.IntOf(row, "face", cell.substr(0, comma));
    unit.faceY = table.IntOf(row, "face", cell.substr(comma + 1));
}

// "-", "k" or "k/k".
void ParseKinds(const Table& table, const TableRow& row, Unit& unit)
{
    const std::string& cell = table.Text(row, "kinds");
    if (cell == "-")
        return;
    const size_t slash = cell.find('/');
    unit.kinds[0] = table.IntOf(row, "kinds", cell.substr(0, slash));
    if (slash != std::string::npos)
        unit.kinds[1] = table.IntOf(row, "kinds", cell.substr(slash + 1));
    for (int kind : unit.kinds)
        if (kind == 0 || kind < -1 || kind > 31)
            table.Fail(row, "kinds \"" + cell + "\" names no item kind");
}

// "-" or the letters F A I B0 B1 Mn, space-separated, in that order.
void ParseFlags(const Table& table, const TableRow& row, Unit& unit)
{
    const std::string& cell = table.Text(row, "flags");
    if (cell == "-")
        return;
    static const std::vector<std::string> kOrder = {"F", "A", "I", "B0", "B1", "M"};
    std::istringstream in(cell);
    std::string word;
    size_t next = 0;
    while (in >> word) {
        const std::string key = word[0] == 'M' ? "M" : word;
        const auto at = std::find(kOrder.begin() + static_cast<long>(next), kOrder.end(), key);
        if (at == kOrder.end())
            table.Fail(row, "flags \"" + cell + "\" are not \"-\" or F A I B0 B1 Mn in that order");
        next = static_cast<size_t>(at - kOrder.begin()) + 1;
        if (key == "F")
            unit.flying = true;
        else if (key == "A")
            unit.armoured = true;
        else if (key == "I")
            unit.immune = true;
        else if (key == "B0")
            unit.breaker0 = true;
        else if (key == "B1")
            unit.breaker1 = true;
        else
            unit.mapMark = table.IntOf(row, "flags", word.substr(1));
    }
}

// "-" or groups "(condition, partner, id)" separated by one space.
std::vector<Talk> ParseTalks(const Table& table, const TableRow& row, const std::string& column)
{
    const std::string& cell = table.Text(row, column);
    std::vector<Talk> talks;
    if (cell == "-")
        return talks;
    size_t at = 0;
    while (at < cell.size()) {
        const size_t close = cell.find(')', at);
        if (cell[at] != '(' || close == std::string::npos)
            table.Fail(row, column + " \"" + cell + "\" is not \"-\" or (condition, partner, id) groups");
        std::string inside = cell.substr(at + 1, close - at - 1);
        std::replace(inside.begin(), inside.end(), ',', ' ');
        std::istringstream in(inside);
        std::vector<int> values;
        std::string word;
        while (in >> word)
            values.push_back(table.IntOf(row, column, word));
        if (values.size() != 3)
            table.Fail(row, column + " group \"" + cell.substr(at, close - at + 1) + "\" needs three numbers");
        talks.push_back({values[0], values[1], values[2]});
        at = close + 1;
        if (at < cell.size()) {
            if (cell[at] != ' ')
                table.Fail(row, column + " groups are separated by one space");
            ++at;
        }
    }
    if (talks.size() > kTalkRows)
        table.Fail(row, column + " has more than " + std::to_string(kTalkRows) + " rows");
    return talks;
}

// "-1" or "stat: a b c" with stat 0 to 6.
Bond ParseBond(const Table& table, const TableRow& row, const std::string& column)
{
    const std::string& cell = table.Text(row, column);
    Bond bond;
    if (cell == "-1")
        return bond;
    const size_t colon = cell.find(": ");
    if (colon == std::string::npos)
        table.Fail(row, column + " \"" + cell + "\" is not -1 or \"stat: a b c\"");
    bond.stat = table.IntOf(row, column, cell.substr(0, colon));
    if (bond.stat < 0 || bond.stat > 6)
        table.Fail(row, column + " stat " + std::to_string(bond.stat) + " is not a bond stat 0-6");
    std::istringstream in(cell.substr(colon + 2));
    std::string word;
    int n = 0;
    while (in >> word) {
        if (n == 3)
            table.Fail(row, column + " has more than three amounts");
        bond.amounts[n++] = table.IntOf(row, column, word);
    }
    if (n != 3)
        table.Fail(row, column + " needs three amounts");
    return bond;
}

void ParseTexts(const Table& table, const TableRow& row, Unit& unit)
{
    unit.className = table.Identifier(row, "class");
    unit.name = table.NonEmpty(row, "name");
    unit.unitClassName = table.Text(row, "className");
    unit.description = table.Text(row, "description");
    unit.classDescription = table.Text(row, "classDescription");
}

Unit ParseEnemy(const Table& table, const TableRow& row)
{
    Unit unit;
    ParseTexts(table, row, unit);
    unit.typeId = unit.unitId = table.Int(row, "id");
    unit.kind = table.Int(row, "kind");
    if (unit.kind != 1 && unit.kind != 2 && unit.kind != 4)
        table.Fail(row, "kind " + std::to_string(unit.kind) + " is not 1, 2 or 4");
    unit.spriteY = table.Int(row, "spriteY");
    ParseFace(table, row, unit);
    unit.level = table.Int(row, "level");
    unit.hp = table.Int(row, "hp");
    unit.stats = Numbers(table, row, "stats", kStats);
    unit.initialMove = table.Int(row, "initMove");
    unit.growth = Numbers(table, row, "growth", kStats);
    ParseKinds(table, row, unit);
    ParseFlags(table, row, unit);
    unit.talks = ParseTalks(table, row, "fightTalks");
    unit.flags = ParseTalks(table, row, "fightFlags");
    return unit;
}

Unit ParsePlayer(const Table& table, const TableRow& row)
{
    Unit unit;
    ParseTexts(table, row, unit);
    unit.typeId = unit.unitId = table.Int(row, "id");
    unit.kind = 0;
    unit.level = table.Int(row, "level");
    unit.hp = table.Int(row, "hp");
    unit.stats = Numbers(table, row, "stats", kStats);
    unit.growth = Numbers(table, row, "growth", kStats);
    unit.caps = Numbers(table, row, "caps", kCaps);
    ParseKinds(table, row, unit);
    unit.spriteY = table.Int(row, "spriteY");
    ParseFace(table, row, unit);
    ParseFlags(table, row, unit);
    unit.bondA = ParseBond(table, row, "bondA");
    unit.bondB = ParseBond(table, row, "bondB");
    return unit;
}

Unit ParseOther(const Table& table, const TableRow& row)
{
    Unit unit;
    ParseTexts(table, row, unit);
    unit.typeId = table.Int(row, "typeId");
    unit.unitId = table.Int(row, "unitId");
    unit.kind = 3;
    unit.hp = table.Int(row, "hp");
    unit.stats = Numbers(table, row, "stats", kStats);
    unit.growth = Numbers(table, row, "growth", kStats);
    ParseKinds(table, row, unit);
    ParseFlags(table, row, unit);
    unit.talks = ParseTalks(table, row, "fightTalks");
    return unit;
}

// The values a hard twin may change, in the order its differences list them.
struct HardKey {
    const char* label;
    int* (*field)(Unit&);
};

const std::vector<HardKey>& HardKeys()
{
    static const std::vector<HardKey> keys = {
        {"Lv", [](Unit& u) { return &u.level; }},
        {"HP", [](Unit& u) { return &u.hp; }},
        {"Str", [](Unit& u) { return &u.stats[0]; }},
        {"Mag", [](Unit& u) { return &u.stats[1]; }},
        {"Luck", [](Unit& u) { return &u.stats[2]; }},
        {"Def", [](Unit& u) { return &u.stats[3]; }},
        {"Res", [](Unit& u) { return &u.stats[4]; }},
        {"Skill", [](Unit& u) { return &u.stats[5]; }},
        {"Spd", [](Unit& u) { return &u.stats[6]; }},
        {"Move", [](Unit& u) { return &u.stats[7]; }},
        {"Init. move", [](Unit& u) { return &u.initialMove; }},
        {"growth Str", [](Unit& u) { return &u.growth[0]; }},
        {"growth Mag", [](Unit& u) { return &u.growth[1]; }},
        {"growth Luck", [](Unit& u) { return &u.growth[2]; }},
        {"growth Def", [](Unit& u) { return &u.growth[3]; }},
        {"growth Res", [](Unit& u) { return &u.growth[4]; }},
        {"growth Skill", [](Unit& u) { return &u.growth[5]; }},
        {"growth Spd", [](Unit& u) { return &u.growth[6]; }},
        {"growth HP", [](Unit& u) { return &u.growth[7]; }},
    };
    return keys;
}

const std::string kNoDifference = "none (same values)";
const std::string kClassDescriptionTerm = "class description \"";
const std::string kHardSuffix = "_HARD";

// The twin: its normal class with the differences applied. Each term must
// change its value and the terms must keep the order of HardKeys, the class
// description last, so that a table has one way to write each twin.
Unit ParseTwin(const Table& table, const TableRow& row, Unit normal)
{
    Unit twin = normal;
    twin.className = table.Text(row, "twin");
    const std::string& cell = table.Text(row, "differences");
    if (cell == kNoDifference)
        return twin;
    const auto& keys = HardKeys();
    size_t next = 0;
    size_t at = 0;
    while (at < cell.size()) {
        if (cell.compare(at, kClassDescriptionTerm.size(), kClassDescriptionTerm) == 0) {
            const size_t open = at + kClassDescriptionTerm.size();
            const size_t close = cell.find('"', open);
            if (close == std::string::npos || close + 1 != cell.size())
                table.Fail(row, "the class description must be the last term, in double quotes");
            twin.classDescription = cell.substr(open, close - open);
            if (twin.classDescription == normal.classDescription)
                table.Fail(row, "the class description is the normal class's");
            return twin;
        }
        size_t end = cell.find(", ", at);
        const std::string term = cell.substr(at, end - at);
        at = end == std::string::npos ? cell.size() : end + 2;
        const size_t space = term.rfind(' ');
        const std::string label = space == std::string::npos ? term : term.substr(0, space);
        size_t key = next;
        while (key < keys.size() && label != keys[key].label)
            ++key;
        if (key == keys.size() || space == std::string::npos)
            table.Fail(row, "\"" + term + "\" is no difference, or is out of order");
        int* field = keys[key].field(twin);
        *field = table.IntOf(row, "differences", term.substr(space + 1));
        if (*field == *keys[key].field(normal))
            table.Fail(row, "\"" + term + "\" is the normal class's value");
        next = key + 1;
    }
    return twin;
}

class Rosters {
public:
    explicit Rosters(const RosterTables& tables)
    {
        ReadNormal(tables.enemy, kEnemyColumns, ParseEnemy, m_enemies);
        ReadTwins(tables.hard);
        ReadNormal(tables.player, kPlayerColumns, ParsePlayer, m_players);
        ReadNormal(tables.other, kOtherColumns, ParseOther, m_others);
        for (size_t i = 0; i < m_players.size(); ++i)
            if (m_players[i].typeId != static_cast<int>(i))
                throw TableError(tables.player + ": player ids must run 0, 1, 2 ... in row order");
    }

    std::string Header() const;
    std::string Source() const;

private:
    using Parser = Unit (*)(const Table&, const TableRow&);

    void ReadNormal(const std::string& path, const std::vector<std::string>& columns, Parser parse,
                    std::vector<Unit>& into)
    {
        const Table table(path, columns, 0);
        for (const TableRow& row : table.Rows()) {
            Unit unit = parse(table, row);
            if (!m_classNames.insert(unit.className).second)
                table.Fail(row, "class " + unit.className + " is listed twice");
            for (const Unit& other : into)
                if (other.typeId == unit.typeId)
                    table.Fail(row, "type id " + std::to_string(unit.typeId) + " is listed twice");
            into.push_back(std::move(unit));
        }
    }

    void ReadTwins(const std::string& path)
    {
        const Table table(path, kHardColumns, 0);
        for (const TableRow& row : table.Rows()) {
            const std::string& twin = table.Text(row, "twin");
            const size_t base = twin.size() - std::min(twin.size(), kHardSuffix.size());
            if (twin.compare(base, std::string::npos, kHardSuffix) != 0)
                table.Fail(row, "twin " + twin + " does not end in " + kHardSuffix);
            const std::string normalName = twin.substr(0, base);
            const auto normal = std::find_if(m_enemies.begin(), m_enemies.end(),
                                             [&](const Unit& u) { return u.className == normalName; });
            if (normal == m_enemies.end())
                table.Fail(row, "twin " + twin + " has no normal class " + normalName);
            if (!m_classNames.insert(twin).second)
                table.Fail(row, "twin " + twin + " is listed twice");
            m_twins.push_back(ParseTwin(table, row, *normal));
        }
    }

    // The twin of a normal class, or the class itself when it has none.
    const Unit& HardClassOf(const Unit& normal) const
    {
        for (const Unit& twin : m_twins)
            if (twin.typeId == normal.typeId)
                return twin;
        return normal;
    }

    std::vector<Unit> m_enemies, m_twins, m_players, m_others;
    std::set<std::string> m_classNames;
};

const char* kBanner = "// Generated by tools/genunits from game/unit/data/units_*.tsv. Do not edit.\n";

void DeclareClasses(std::ostringstream& h, const std::vector<Unit>& units, const char* base)
{
    for (const Unit& u : units)
        h << "class " << u.className << " : public " << base << " {\npublic:\n    " << u.className << "();\n};\n\n";
}

std::string Rosters::Header() const
{
    std::ostringstream h;
    h << kBanner << "#pragma once\n\n"
      << "#include \"game/unit/CEnemyCharacter.h\"\n#include \"game/unit/COtherCharacter.h\"\n"
      << "#include \"game/unit/CPlayerCharacter.h\"\n\n#include <cstdint>\n#include <memory>\n\n";
    DeclareClasses(h, m_enemies, "CEnemyCharacter");
    DeclareClasses(h, m_twins, "CEnemyCharacter");
    DeclareClasses(h, m_players, "CPlayerCharacter");
    DeclareClasses(h, m_others, "COtherCharacter");
    h << "namespace UnitRoster {\n\n"
      << "constexpr int kEnemyClassCount = " << m_enemies.size() << ";  // enemies and bosses\n"
      << "constexpr int kHardClassCount = " << m_twins.size() << ";\n"
      << "constexpr int kPlayerClassCount = " << m_players.size() << ";\n"
      << "constexpr int kOtherClassCount = " << m_others.size() << ";\n\n"
      << "// The class of an enemy or boss type id: difficulty 1 the normal class, 2 its\n"
      << "// _HARD twin (the normal class where it has none); null for a type id\n"
      << "// without a class or any other difficulty.\n"
      << "std::unique_ptr<CEnemyCharacter> MakeEnemy(int32_t typeId, int32_t difficulty);\n"
      << "// The player class of unit id 0 to 13; null for any other id.\n"
      << "std::unique_ptr<CPlayerCharacter> MakePlayer(int32_t unitId);\n"
      << "// The third-faction class of a type id; null for a type id without one.\n"
      << "std::unique_ptr<COtherCharacter> MakeOther(int32_t typeId);\n\n"
      << "}  // namespace UnitRoster\n";
    return h.str();
}

void EmitTalks(std::ostringstream& s, const std::vector<Talk>& talks)
{
    s << talks.size() << ", {";
    for (size_t i = 0; i < talks.size(); ++i)
        s << (i ? ", " : "") << "{" << talks[i].condition << ", " << talks[i].partner << ", " << talks[i].id << "}";
    s << "}";
}

void EmitList(std::ostringstream& s, const std::vector<int>& values)
{
    s << "{";
    for (size_t i = 0; i < values.size(); ++i)
        s << (i ? ", " : "") << values[i];
    s << "}";
}

void EmitRow(std::ostringstream& s, const Unit& u)
{
    s << "    {" << CppLiteral(u.name) << ", " << CppLiteral(u.unitClassName) << ", " << CppLiteral(u.description)
      << ", " << CppLiteral(u.classDescription) << ",\n     " << u.unitId << ", " << u.kind << ", " << u.spriteY
      << ", " << u.faceX << ", " << u.faceY << ", " << u.level << ", " << u.hp << ", ";
    EmitList(s, u.stats);
    s << ", " << u.initialMove << ", ";
    EmitList(s, u.growth);
    s << ", ";
    EmitList(s, u.caps);
    s << ",\n     {" << u.kinds[0] << ", " << u.kinds[1] << "}, " << u.flying << ", " << u.armoured << ", " << u.immune
      << ", {" << u.breaker0 << ", " << u.breaker1 << "}, " << u.mapMark << ", " << u.bondA.stat << ", {"
      << u.bondA.amounts[0] << ", " << u.bondA.amounts[1] << ", " << u.bondA.amounts[2] << "}, " << u.bondB.stat
      << ", {" << u.bondB.amounts[0] << ", " << u.bondB.amounts[1] << ", " << u.bondB.amounts[2] << "},\n     ";
    EmitTalks(s, u.talks);
    s << ", ";
    EmitTalks(s, u.flags);
    s << "},  // " << u.className << "\n";
}

void EmitRows(std::ostringstream& s, const char* array, const std::vector<Unit>& units)
{
    s << "const UnitRosterRow " << array << "[" << units.size() << "] = {\n";
    for (const Unit& u : units)
        EmitRow(s, u);
    s << "};\n\n";
}

void EmitConstructors(std::ostringstream& s, const char* array, const char* apply, const std::vector<Unit>& units)
{
    for (size_t i = 0; i < units.size(); ++i) {
        const std::string& n = units[i].className;
        s << n << "::" << n << "()\n{\n    " << apply << "(*this, " << array << "[" << i << "]);\n}\n\n";
    }
}

void EmitCase(std::ostringstream& s, int typeId, const std::string& className)
{
    s << "    case " << typeId << ":\n        return std::make_unique<" << className << ">();\n";
}

std::string Rosters::Source() const
{
    std::ostringstream s;
    s << kBanner << "#include \"game/unit/UnitClasses.h\"\n\n#include \"game/unit/UnitRosterRow.h\"\n\n"
      << "namespace {\n\n";
    EmitRows(s, "kEnemyRows", m_enemies);
    EmitRows(s, "kHardRows", m_twins);
    EmitRows(s, "kPlayerRows", m_players);
    EmitRows(s, "kOtherRows", m_others);
    s << "std::unique_ptr<CEnemyCharacter> MakeNormal(int32_t typeId)\n{\n    switch (typeId) {\n";
    for (const Unit& u : m_enemies)
        EmitCase(s, u.typeId, u.className);
    s << "    default:\n        return nullptr;\n    }\n}\n\n"
      << "std::unique_ptr<CEnemyCharacter> MakeHard(int32_t typeId)\n{\n    switch (typeId) {\n";
    for (const Unit& u : m_enemies)
        EmitCase(s, u.typeId, HardClassOf(u).className);
    s << "    default:\n        return nullptr;\n    }\n}\n\n}  // namespace\n\n";
    EmitConstructors(s, "kEnemyRows", "ApplyEnemyRow", m_enemies);
    EmitConstructors(s, "kHardRows", "ApplyEnemyRow", m_twins);
    EmitConstructors(s, "kPlayerRows", "ApplyPlayerRow", m_players);
    EmitConstructors(s, "kOtherRows", "ApplyOtherRow", m_others);
    s << "namespace UnitRoster {\n\n"
      << "std::unique_ptr<CEnemyCharacter> MakeEnemy(int32_t typeId, int32_t difficulty)\n{\n"
      << "    if (difficulty == 1)\n        return MakeNormal(typeId);\n"
      << "    if (difficulty == 2)\n        return MakeHard(typeId);\n    return nullptr;\n}\n\n"
      << "std::unique_ptr<CPlayerCharacter> MakePlayer(int32_t unitId)\n{\n    switch (unitId) {\n";
    for (const Unit& u : m_players)
        EmitCase(s, u.typeId, u.className);
    s << "    default:\n        return nullptr;\n    }\n}\n\n"
      << "std::unique_ptr<COtherCharacter> MakeOther(int32_t typeId)\n{\n    switch (typeId) {\n";
    for (const Unit& u : m_others)
        EmitCase(s, u.typeId, u.className);
    s << "    default:\n        return nullptr;\n    }\n}\n\n}  // namespace UnitRoster\n";
    return s.str();
}

}  // namespace

void EmitUnits(const std::string& outDir, const RosterTables& tables)
{
    const Rosters rosters(tables);
    WriteIfChanged(outDir + "/game/unit/UnitClasses.h", rosters.Header());
    WriteIfChanged(outDir + "/UnitClasses.cpp", rosters.Source());
}

}  // namespace genunits
