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
    item.className = table.Text(row, "class");
    if (!IsIdentifier(item.className))
        table.Fail(row, "class \"" + item.className + "\" is not an identifier");
    item.name = table.Text(row, "name");
    if (item.name.empty())
        table.Fail(row, "the name is empty");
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

    std::string Header() const;
    std::string Source() const;

private:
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
};

const char* kBanner = "// Generated by tools/genunits from game/unit/data/items_*.tsv. Do not edit.\n";

std::string Catalogue::Header() const
{
    std::ostringstream h;
    h << kBanner << "#pragma once\n\n#include \"game/unit/CBaseItem.h\"\n\n#include <cstdint>\n#include <memory>\n\n";
    for (const ItemClass& c : m_classes)
        h << "class " << c.className << " : public CBaseItem {\npublic:\n    " << c.className << "();\n};\n\n";
    h << "namespace ItemCatalogue {\n\n"
      << "constexpr int kClassCount = " << m_classes.size() << ";\n\n"
      << "// The item of a catalogue number with its factory's own stamps (not the\n"
      << "// number or serial); null for a number the factory's table does not list.\n";
    for (const Factory& f : m_factories)
        h << "std::unique_ptr<CBaseItem> " << f.function << "(int32_t number);\n";
    h << "\n}  // namespace ItemCatalogue\n";
    return h.str();
}

std::string Catalogue::Source() const
{
    std::ostringstream s;
    s << kBanner << "#include \"game/unit/ItemClasses.h\"\n\nnamespace {\n\n"
      << "const ItemCatalogueRow kRows[" << m_classes.size() << "] = {\n";
    for (const ItemClass& c : m_classes) {
        s << "    {" << CppLiteral(c.name) << ", " << CppLiteral(c.description) << ", " << CppLiteral(c.effectText)
          << ", " << CppLiteral(c.tag) << ", " << c.kind << ", " << c.power << ", " << c.hit << ", " << c.critical
          << ", " << c.uses << ", " << c.rangeMin << ", " << c.rangeMax << ", " << c.restores << ", " << c.support
          << ", " << c.fixedDamage << ", " << c.vsFlying << ", " << c.vsArmoured << "},  // " << c.className << "\n";
    }
    s << "};\n\n}  // namespace\n\n";
    for (size_t i = 0; i < m_classes.size(); ++i) {
        const std::string& n = m_classes[i].className;
        s << n << "::" << n << "()\n{\n    ApplyCatalogueRow(kRows[" << i << "]);\n}\n\n";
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
    s << "\n}  // namespace ItemCatalogue\n";
    return s.str();
}

}  // namespace

void EmitItems(const std::string& outDir, const std::string& playerTable, const std::string& enemyTable,
               const std::string& otherTable)
{
    Catalogue catalogue;
    catalogue.AddTable(playerTable, "MakePlayerItem");
    catalogue.AddTable(enemyTable, "MakeEnemyItem");
    catalogue.AddTable(otherTable, "MakeOtherItem");
    WriteIfChanged(outDir + "/game/unit/ItemClasses.h", catalogue.Header());
    WriteIfChanged(outDir + "/ItemClasses.cpp", catalogue.Source());
}

}  // namespace genunits
