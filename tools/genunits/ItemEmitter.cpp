#include "ItemEmitter.h"

#include "Table.h"

#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace genunits {

namespace {

const std::vector<std::string> kColumns = {"number", "class",    "name",  "kind",        "power",
                                           "hit",    "critical", "uses",  "range",       "flags",
                                           "description", "effectText", "tag"};
constexpr size_t kOptionalTail = 2;  // effectText and tag

const std::vector<std::string> kUseColumns = {"class", "effect", "amount", "note"};

// The effect names of the use table and the ConsumableEffect each stands for
// (game/unit/ItemUse.h).
const std::map<std::string, std::string> kUseEffects = {
    {"hp", "USE_HP"},       {"maxHp", "USE_MAX_HP"}, {"str", "USE_STR"},     {"mag", "USE_MAG"},
    {"luck", "USE_LUCK"},   {"def", "USE_DEF"},      {"res", "USE_RES"},     {"skill", "USE_SKILL"},
    {"speed", "USE_SPEED"}, {"move", "USE_MOVE"},    {"resRaise", "USE_RES_RAISE"}};

// What using a consumable class does: the effect, its fixed amount and the
// reward note shown.
struct ClassUse {
    std::string effect;
    int amount = 0;
    int note = 0;
};

// What a class's constructor sets: every column but the number. `uses` is
// kept apart because a factory may stamp another count on one number.
struct ItemClass {
    std::string className;
    std::string name, description, effectText, tag;
    int kind = 0, power = 0, hit = 0, critical = 0, uses = 0, rangeMin = 0, rangeMax = 0;
    bool restores = false, support = false, fixedDamage = false, vsFlying = false, vsArmoured = false;

    bool SameExceptUses(const ItemClass& o) const
    {
        return name == o.name && description == o.description && effectText == o.effectText && tag == o.tag &&
               kind == o.kind && power == o.power && hit == o.hit && critical == o.critical &&
               rangeMin == o.rangeMin && rangeMax == o.rangeMax && restores == o.restores &&
               support == o.support && fixedDamage == o.fixedDamage && vsFlying == o.vsFlying &&
               vsArmoured == o.vsArmoured;
    }
};

struct FactoryCase {
    int number = 0;
    size_t classIndex = 0;
    bool stampsUses = false;
    int uses = 0;
};

struct Factory {
    std::string function;
    std::vector<FactoryCase> cases;
};

constexpr size_t kPlayerFactory = 0;

void ParseRange(const Table& table, const TableRow& row, ItemClass& item)
{
    const std::string& cell = table.Text(row, "range");
    const size_t dash = cell.find('-');
    item.rangeMin = table.IntOf(row, "range", cell.substr(0, dash));
    item.rangeMax = dash == std::string::npos ? item.rangeMin : table.IntOf(row, "range", cell.substr(dash + 1));
    if (item.rangeMin < 0 || item.rangeMax < item.rangeMin)
        table.Fail(row, "range \"" + cell + "\" is not n or min-max");
}

void ParseFlags(const Table& table, const TableRow& row, ItemClass& item)
{
    const std::string& cell = table.Text(row, "flags");
    if (cell == "-")
        return;
    static const std::string kOrder = "RSFVA";
    size_t next = 0;
    for (char c : cell) {
        const size_t at = kOrder.find(c, next);
        if (at == std::string::npos)
            table.Fail(row, "flags \"" + cell + "\" are not \"-\" or letters of RSFVA in that order");
        next = at + 1;
    }
    item.restores = cell.find('R') != std::string::npos;
    item.support = cell.find('S') != std::string::npos;
    item.fixedDamage = cell.find('F') != std::string::npos;
    item.vsFlying = cell.find('V') != std::string::npos;
    item.vsArmoured = cell.find('A') != std::string::npos;
}

ItemClass ParseRow(const Table& table, const TableRow& row)
{
    ItemClass item;
    item.className = table.Identifier(row, "class");
    item.name = table.NonEmpty(row, "name");
    item.description = table.Text(row, "description");
    item.effectText = table.Text(row, "effectText");
    item.tag = table.Text(row, "tag");
    item.kind = table.Int(row, "kind");
    if (item.kind < 1 || item.kind > 31 || item.kind == 21 || item.kind == 30)
        table.Fail(row, "kind " + std::to_string(item.kind) + " names no item kind");
    item.power = table.Int(row, "power");
    item.hit = table.Int(row, "hit");
    item.critical = table.Int(row, "critical");
    item.uses = table.Int(row, "uses");
    ParseRange(table, row, item);
    ParseFlags(table, row, item);
    return item;
}

class Catalogue {
public:
    void AddTable(const std::string& path, const std::string& function)
    {
        const Table table(path, kColumns, kOptionalTail);
        Factory factory{function, {}};
        std::set<int> numbers;
        for (const TableRow& row : table.Rows()) {
            const int number = table.Int(row, "number");
            if (!numbers.insert(number).second)
                table.Fail(row, "number " + std::to_string(number) + " is listed twice");
            factory.cases.push_back(Case(table, row, number));
        }
        m_factories.push_back(std::move(factory));
    }

    // Gives player-catalogue classes a Use; a class that another factory
    // also makes, or that no factory makes, is refused.
    void AddUses(const std::string& path)
    {
        const Table table(path, kUseColumns, 0);
        for (const TableRow& row : table.Rows()) {
            const std::string& className = table.Text(row, "class");
            const auto found = m_index.find(className);
            if (found == m_index.end() || !OnlyPlayerFactoryMakes(found->second))
                table.Fail(row, "class " + className + " is no class of the player catalogue alone");
            const std::string& effect = table.Text(row, "effect");
            if (kUseEffects.count(effect) == 0)
                table.Fail(row, "effect \"" + effect + "\" is none of the known effects");
            if (!m_uses.emplace(found->second, ClassUse{effect, table.Int(row, "amount"), table.Int(row, "note")})
                     .second)
                table.Fail(row, "class " + className + " is listed twice");
        }
    }

    std::string Header() const;
    std::string Source() const;

private:
    bool OnlyPlayerFactoryMakes(size_t classIndex) const
    {
        for (size_t f = 0; f < m_factories.size(); ++f)
            for (const FactoryCase& c : m_factories[f].cases)
                if (c.classIndex == classIndex && f != kPlayerFactory)
                    return false;
        return true;
    }

    // The first row of a class defines it; a later row of the same class must
    // agree in every column but the number and the uses, and a different use
    // count becomes that number's stamp.
    FactoryCase Case(const Table& table, const TableRow& row, int number)
    {
        const ItemClass item = ParseRow(table, row);
        auto found = m_index.find(item.className);
        if (found == m_index.end()) {
            found = m_index.emplace(item.className, m_classes.size()).first;
            m_classes.push_back(item);
        }
        const ItemClass& defined = m_classes[found->second];
        if (!defined.SameExceptUses(item))
            table.Fail(row, item.className + " differs from its first row in a column other than uses");
        return {number, found->second, item.uses != defined.uses, item.uses};
    }

    std::vector<ItemClass> m_classes;
    std::map<std::string, size_t> m_index;
    std::vector<Factory> m_factories;
    std::map<size_t, ClassUse> m_uses;  // by class index
};

const char* kBanner = "// Generated by tools/genunits from game/unit/data/items_*.tsv. Do not edit.\n";

std::string Catalogue::Header() const
{
    std::ostringstream h;
    h << kBanner << "#pragma once\n\n#include \"game/unit/CBaseItem.h\"\n\n#include <cstdint>\n#include <memory>\n\n"
      << "struct ConsumableUse;\n\n";
    for (size_t i = 0; i < m_classes.size(); ++i) {
        const std::string& n = m_classes[i].className;
        h << "class " << n << " : public CBaseItem {\npublic:\n    " << n << "();\n";
        if (m_uses.count(i))
            h << "    void Use() override;\n";
        h << "};\n\n";
    }
    h << "namespace ItemCatalogue {\n\n"
      << "constexpr int kClassCount = " << m_classes.size() << ";\n\n"
      << "// The item of a catalogue number with its factory's own stamps (not the\n"
      << "// number or serial); null for a number the factory's table does not list.\n";
    for (const Factory& f : m_factories)
        h << "std::unique_ptr<CBaseItem> " << f.function << "(int32_t number);\n";
    h << "// What using the player item of a catalogue number does; null for an item\n"
      << "// that cannot be used.\n"
      << "const ConsumableUse* PlayerItemUse(int32_t number);\n"
      << "\n}  // namespace ItemCatalogue\n";
    return h.str();
}

std::string Catalogue::Source() const
{
    std::ostringstream s;
    s << kBanner << "#include \"game/unit/ItemClasses.h\"\n\n#include \"game/unit/ItemUse.h\"\n\nnamespace {\n\n"
      << "const ItemCatalogueRow kRows[" << m_classes.size() << "] = {\n";
    for (const ItemClass& c : m_classes) {
        s << "    {" << CppLiteral(c.name) << ", " << CppLiteral(c.description) << ", " << CppLiteral(c.effectText)
          << ", " << CppLiteral(c.tag) << ", " << c.kind << ", " << c.power << ", " << c.hit << ", " << c.critical
          << ", " << c.uses << ", " << c.rangeMin << ", " << c.rangeMax << ", " << c.restores << ", " << c.support
          << ", " << c.fixedDamage << ", " << c.vsFlying << ", " << c.vsArmoured << "},  // " << c.className << "\n";
    }
    s << "};\n\n";
    std::map<size_t, size_t> useRow;  // class index -> row of kUses
    s << "const ConsumableUse kUses[" << std::max<size_t>(m_uses.size(), 1) << "] = {\n";
    for (const auto& [classIndex, use] : m_uses) {
        const size_t next = useRow.size();
        useRow[classIndex] = next;
        s << "    {" << kUseEffects.at(use.effect) << ", " << use.amount << ", " << use.note << "},  // "
          << m_classes[classIndex].className << "\n";
    }
    s << "};\n\n}  // namespace\n\n";
    for (size_t i = 0; i < m_classes.size(); ++i) {
        const std::string& n = m_classes[i].className;
        s << n << "::" << n << "()\n{\n    ApplyCatalogueRow(kRows[" << i << "]);\n}\n\n";
        if (useRow.count(i))
            s << "void " << n << "::Use()\n{\n    UseConsumable(*this, kUses[" << useRow[i] << "]);\n}\n\n";
    }
    s << "namespace ItemCatalogue {\n";
    for (const Factory& f : m_factories) {
        s << "\nstd::unique_ptr<CBaseItem> " << f.function << "(int32_t number)\n{\n"
          << "    std::unique_ptr<CBaseItem> item;\n    switch (number) {\n";
        for (const FactoryCase& c : f.cases) {
            s << "    case " << c.number << ":\n        item = std::make_unique<" << m_classes[c.classIndex].className
              << ">();\n";
            if (c.stampsUses)
                s << "        item->maxUses = " << c.uses << ";\n";
            s << "        break;\n";
        }
        s << "    default:\n        break;\n    }\n    return item;\n}\n";
    }
    s << "\nconst ConsumableUse* PlayerItemUse(int32_t number)\n{\n    switch (number) {\n";
    for (const FactoryCase& c : m_factories[kPlayerFactory].cases)
        if (useRow.count(c.classIndex))
            s << "    case " << c.number << ":\n        return &kUses[" << useRow[c.classIndex] << "];\n";
    s << "    default:\n        return nullptr;\n    }\n}\n";
    s << "\n}  // namespace ItemCatalogue\n";
    return s.str();
}

}  // namespace

void EmitItems(const std::string& outDir, const std::string& playerTable, const std::string& enemyTable,
               const std::string& otherTable, const std::string& useTable)
{
    Catalogue catalogue;
    catalogue.AddTable(playerTable, "MakePlayerItem");
    catalogue.AddTable(enemyTable, "MakeEnemyItem");
    catalogue.AddTable(otherTable, "MakeOtherItem");
    if (!useTable.empty())
        catalogue.AddUses(useTable);
    WriteIfChanged(outDir + "/game/unit/ItemClasses.h", catalogue.Header());
    WriteIfChanged(outDir + "/ItemClasses.cpp", catalogue.Source());
}

}  // namespace genunits
