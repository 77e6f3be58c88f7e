// The rosters: mvroster's rows equal the checked-in tables (the hard twins
// through their differences from the normal classes), the factories' type
// ids and difficulties, the values every roster sets by rule, and the grown
// unit mvroster grow prints.
#include "game/unit/UnitClasses.h"

#include "tests/game/unit/RosterTool.h"
#include "tests/game/unit/UnitTestWorld.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Row = std::vector<std::string>;

using rostertool::TableText;

// A caller that expects the tool to refuse must pass status, because without it a non-zero exit
// already fails the test.
std::string RunRoster(const std::string& args, int* status = nullptr)
{
    return rostertool::Run(args, status);
}

// Rows after the header line, split at tabs.
std::vector<Row> Rows(const std::string& text)
{
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string line;
    // The header line is read and thrown away, so the sizes the tests compare count classes alone.
    std::getline(in, line);
    while (std::getline(in, line)) {
        Row cells;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            // At the last cell tab is npos, and the length npos - start is still large enough to
            // take the rest of the line. Empty cells are kept, so "a", two tabs and "b" give three
            // cells and the column numbers stay right.
            cells.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// Columns of the enemy table.
enum { C_ID, C_CLASS, C_LEVEL = 7, C_HP, C_STATS, C_INIT_MOVE, C_GROWTH, C_CLASS_DESCRIPTION = 17 };

std::vector<std::string> Words(const std::string& cell)
{
    // Splits at any run of spaces, so the stats cell "11 0 5 4 4 7 6 5" gives eight words.
    std::istringstream in(cell);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// A hard twin's row written as the hard table writes it: the values that
// differ from the normal row, in column order.
std::string Differences(const Row& normal, const Row& twin)
{
    std::vector<std::string> terms;
    // Compares the printed text, not numbers, and notes the twin's value after its label. The
    // calls below must keep the column order of the hard table, since the joined string is
    // compared whole.
    auto compare = [&](const std::string& label, const std::string& a, const std::string& b) {
        if (a != b)
            terms.push_back(label + " " + b);
    };
    compare("Lv", normal[C_LEVEL], twin[C_LEVEL]);
    compare("HP", normal[C_HP], twin[C_HP]);
    const char* statLabels[] = {"Str", "Mag", "Luck", "Def", "Res", "Skill", "Spd", "Move"};
    // Both cells must hold eight words. With fewer, at() throws and the test fails instead of
    // reading past the end.
    const auto ns = Words(normal[C_STATS]), ts = Words(twin[C_STATS]);
    for (size_t i = 0; i < 8; ++i)
        compare(statLabels[i], ns.at(i), ts.at(i));
    compare("Init. move", normal[C_INIT_MOVE], twin[C_INIT_MOVE]);
    // The growth cell ends with HP where the stats cell ends with Move, so the two label lists
    // cannot be shared.
    const char* growthLabels[] = {"Str", "Mag", "Luck", "Def", "Res", "Skill", "Spd", "HP"};
    const auto ng = Words(normal[C_GROWTH]), tg = Words(twin[C_GROWTH]);
    for (size_t i = 0; i < 8; ++i)
        compare(std::string("growth ") + growthLabels[i], ng.at(i), tg.at(i));
    if (normal[C_CLASS_DESCRIPTION] != twin[C_CLASS_DESCRIPTION])
        terms.push_back("class description \"" + twin[C_CLASS_DESCRIPTION] + "\"");
    // This wording has to match the table's cell exactly for a twin that equals its normal class.
    if (terms.empty())
        return "none (same values)";
    std::string out;
    for (const std::string& t : terms)
        out += (out.empty() ? "" : ", ") + t;
    return out;
}

class Roster : public UnitTestWorld {};

}  // namespace

// The printed text must equal the file byte for byte once TableText has taken out comment and
// blank lines. The row count is checked as well, so a class lost from both the tool and the table
// still shows.
TEST_F(Roster, RosterToolPrintsExactlyTheTables)
{
    struct Case {
        const char* roster;
        const char* table;
        size_t classes;
    };
    for (const Case& c : {Case{"enemy", "units_enemy.tsv", 49}, Case{"player", "units_player.tsv", 14},
                          Case{"other", "units_other.tsv", 4}}) {
        const std::string printed = RunRoster(std::string("units ") + c.roster);
        EXPECT_EQ(printed, TableText(c.table)) << c.roster;
        EXPECT_EQ(Rows(printed).size(), c.classes) << c.roster;
    }
    size_t enemies = 0, bosses = 0;
    // Column 4 holds "4" for a boss and something else for the other enemies. The two counts, 33
    // and 16, add up to the 49 rows of the roster.
    for (const Row& row : Rows(RunRoster("units enemy")))
        (row.at(4) == "4" ? bosses : enemies) += 1;
    EXPECT_EQ(enemies, 33u);
    EXPECT_EQ(bosses, 16u);
    EXPECT_EQ(UnitRoster::kEnemyClassCount, 49);
    // One less than the normal classes: the factory makes CBoss_Test at both difficulties, as the
    // factory test checks.
    EXPECT_EQ(UnitRoster::kHardClassCount, 48);
    EXPECT_EQ(UnitRoster::kPlayerClassCount, 14);
    EXPECT_EQ(UnitRoster::kOtherClassCount, 4);
}

TEST_F(Roster, HardTwinsDifferOnlyAsTheHardTableSays)
{
    // Keyed by class name, so a twin finds its normal class by cutting "_HARD" off its own name.
    std::map<std::string, Row> normal;
    for (const Row& row : Rows(RunRoster("units enemy")))
        normal[row.at(C_CLASS)] = row;
    std::map<std::string, std::string> table;
    for (const Row& row : Rows(TableText("units_hard.tsv")))
        table[row.at(0)] = row.at(1);
    const auto twins = Rows(RunRoster("units hard"));
    // With 48 twins, 48 table rows and a lookup for each twin name below, a table row without a
    // twin shows up too, provided no twin is printed twice.
    EXPECT_EQ(twins.size(), 48u);
    EXPECT_EQ(table.size(), 48u);
    for (const Row& twin : twins) {
        const std::string& name = twin.at(C_CLASS);
        SCOPED_TRACE(name);
        // Checked before the name is cut: CEnemy_Tukaima_Power01_HARD has to give
        // CEnemy_Tukaima_Power01, and another ending would look up a wrong base.
        ASSERT_EQ(name.substr(name.size() - 5), "_HARD");
        const Row& base = normal.at(name.substr(0, name.size() - 5));
        // Texts, ids, pictures, kinds, flags and talk rows are the normal
        // class's (only a class description may differ).
        for (size_t column = 0; column < base.size(); ++column)
            if (column != C_CLASS && column != C_LEVEL && column != C_HP && column != C_STATS &&
                column != C_INIT_MOVE && column != C_GROWTH && column != C_CLASS_DESCRIPTION) {
                EXPECT_EQ(twin.at(column), base.at(column)) << "column " << column;
            }
        // Makes sure the row exists, so the at() on the next line reports a difference in values
        // and does not throw for a missing name.
        ASSERT_EQ(table.count(name), 1u);
        EXPECT_EQ(Differences(base, twin), table.at(name));
    }
}

TEST_F(Roster, FactoriesByTypeIdAndDifficulty)
{
    struct Case {
        int32_t type, difficulty;
        const char* className;  // null: nothing made
    };
    // The null cases cover numbers without a class inside the range (19, 35, 73, 90), the numbers
    // just outside it (0 and 100), and difficulties other than 1 and 2 on types that do exist.
    const Case cases[] = {
        {1, 1, "CEnemy_Narazumono_Sword01"}, {1, 2, "CEnemy_Narazumono_Sword01_HARD"},
        {34, 2, "CEnemy_Tukaima_Bomb03_HARD"}, {86, 1, "CBoss_Majo02"}, {99, 1, "CBoss_Test"},
        {99, 2, "CBoss_Test"}, {19, 1, nullptr}, {73, 2, nullptr}, {90, 1, nullptr}, {35, 1, nullptr},
        {0, 1, nullptr}, {100, 2, nullptr}, {1, 3, nullptr}, {1, 0, nullptr}, {99, 3, nullptr}, {70, -1, nullptr},
    };
    for (const Case& c : cases) {
        const auto unit = UnitRoster::MakeEnemy(c.type, c.difficulty);
        if (!c.className) {
            EXPECT_EQ(unit, nullptr) << c.type << "/" << c.difficulty;
            continue;
        }
        ASSERT_NE(unit, nullptr) << c.type << "/" << c.difficulty;
        // What name() returns is up to the implementation and usually has extra characters around
        // the class name, so the test searches in it and does not compare it whole.
        EXPECT_NE(std::string(typeid(*unit).name()).find(c.className), std::string::npos) << c.className;
        EXPECT_EQ(unit->unitId, c.type);
    }
    const auto test = UnitRoster::MakeEnemy(99, 2);
    EXPECT_EQ(test->maxHp, 1);
    EXPECT_EQ(test->fightTalks.id[3], 4);
    // -1 and 14 are the neighbours of the valid player ids 0 to 13; 120 is a third-faction type,
    // which the player factory must not answer to.
    for (int32_t id : {-1, 14, 120})
        EXPECT_EQ(UnitRoster::MakePlayer(id), nullptr) << id;
    // 119 and 124 stand just outside the valid types 120 to 123.
    for (int32_t type : {119, 124, 0, 12})
        EXPECT_EQ(UnitRoster::MakeOther(type), nullptr) << type;
    // COtherTest is made for 123 but reports 122.
    EXPECT_EQ(UnitRoster::MakeOther(123)->unitId, 122);
    EXPECT_EQ(UnitRoster::MakeOther(123)->fightTalks.condition[2], 8);
}

TEST_F(Roster, ValuesEveryEnemyAndBossSetsByRule)
{
    for (int32_t difficulty : {1, 2})
        for (int32_t type = 1; type <= 99; ++type) {
            const auto unit = UnitRoster::MakeEnemy(type, difficulty);
            // Not every number from 1 to 99 has a class; the gaps are skipped here, and the
            // factory test pins some of them.
            if (!unit)
                continue;
            SCOPED_TRACE(unit->className);
            EXPECT_EQ(unit->side, SIDE_ENEMY);
            EXPECT_EQ(unit->exp, 0);
            EXPECT_EQ(unit->hp, unit->maxHp);
            EXPECT_EQ(unit->animStep, 11);
            EXPECT_EQ(unit->spriteX, 0);
            EXPECT_EQ(unit->equippedItem, -1);
            // Starts at 2 because the first two entries may name kinds the class can use.
            for (int i = 2; i < kUsableKindSlots; ++i)
                EXPECT_EQ(unit->usableKinds[i], -1);
            for (int i = 0; i < kFightRows; ++i)
                EXPECT_EQ(unit->fightTalks.done[i] + unit->fightFlags.done[i], 0);
            EXPECT_TRUE(unit->weaponName.empty());
        }
    // The Part's particular units.
    EXPECT_EQ(UnitRoster::MakeEnemy(77, 1)->stats[STAT_MOVE], 4);
    EXPECT_EQ(UnitRoster::MakeEnemy(77, 2)->stats[STAT_MOVE], 3);
    EXPECT_EQ(UnitRoster::MakeEnemy(77, 2)->InitialMove(), 3);
    EXPECT_EQ(UnitRoster::MakeEnemy(85, 2)->statusImmune, 1);
    EXPECT_EQ(UnitRoster::MakeEnemy(86, 1)->statusImmune, 0);
    EXPECT_EQ(UnitRoster::MakeEnemy(86, 1)->trapBreaker[0], 1);
    EXPECT_EQ(UnitRoster::MakeEnemy(80, 1)->trapBreaker[1], 1);
    for (int32_t type : {70, 71, 72, 81, 82, 83})
        EXPECT_EQ(UnitRoster::MakeEnemy(type, 1)->InitialMove(), 1) << type;
    EXPECT_EQ(UnitRoster::MakeEnemy(80, 1)->fightFlags.id[1], 50);
    EXPECT_EQ(UnitRoster::MakeEnemy(80, 2)->fightFlags.partner[1], 1);
}

TEST_F(Roster, ValuesEveryPlayerSetsByRule)
{
    int trapUsers = 0;
    for (int32_t id = 0; id < kPlayerCount; ++id) {
        const auto unit = UnitRoster::MakePlayer(id);
        ASSERT_NE(unit, nullptr);
        SCOPED_TRACE(unit->className);
        EXPECT_EQ(unit->unitId, id);
        EXPECT_EQ(unit->kind, UNIT_PLAYER);
        EXPECT_EQ(unit->side, SIDE_PLAYER);
        EXPECT_EQ(unit->joined, 1);
        EXPECT_EQ(unit->mapPresence, PRESENCE_ON_MAP);
        EXPECT_EQ(unit->hp, unit->maxHp);
        EXPECT_EQ(unit->hpCap, 80);
        // The starting values in the order initialStats stores them: level, a zero, max HP, stats
        // 0 to 6 and the move. A stat changed in a class without its initial copy fails here.
        const int32_t initial[kInitialStatCount] = {unit->level,           0,
                                                    unit->maxHp,           unit->stats[0],
                                                    unit->stats[1],        unit->stats[2],
                                                    unit->stats[3],        unit->stats[4],
                                                    unit->stats[5],        unit->stats[6],
                                                    unit->stats[STAT_MOVE]};
        EXPECT_TRUE(std::equal(std::begin(initial), std::end(initial), unit->initialStats));
        EXPECT_EQ(unit->effStats[STAT_MOVE], unit->stats[STAT_MOVE]);
        EXPECT_EQ(unit->fightTalks.condition[0], 3);
        EXPECT_EQ(unit->fightTalks.partner[0], -1);
        // The first talk id follows the unit id: player 0 has 1050, player 13 has 1063.
        EXPECT_EQ(unit->fightTalks.id[0], 1050 + id);
        EXPECT_EQ(unit->fightTalks.id[1], 0);
        EXPECT_EQ(unit->carriedUnit, -1);
        EXPECT_EQ(unit->nearPartners[0], -1);
        // The comparison adds at most 1 per player, however many entries name the trap kind. The
        // total must be 1, and that one is player 0.
        trapUsers += std::count(std::begin(unit->usableKinds), std::end(unit->usableKinds), ITEM_TRAP) > 0;
    }
    EXPECT_EQ(trapUsers, 1);
    EXPECT_EQ(UnitRoster::MakePlayer(0)->usableKinds[1], ITEM_TRAP);

    // ローレンソン can equip nothing and so stays unarmed.
    g_Field.players.push_back(UnitRoster::MakePlayer(13).release());
    CPlayerCharacter& rolen = *g_Field.players[0];
    EXPECT_EQ(rolen.name, "ローレンソン");
    rolen.TakeItem(g_ItemPool.CreatePlayerItem(10));
    EXPECT_EQ(rolen.equippedItem, -1);
    rolen.UpdateDerivedStats();
    EXPECT_EQ(rolen.weaponName, "素手");
}

TEST_F(Roster, ThirdFactionValuesByRule)
{
    for (int32_t type = 120; type <= 123; ++type) {
        const auto unit = UnitRoster::MakeOther(type);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->kind, UNIT_OTHER);
        EXPECT_EQ(unit->side, SIDE_OTHER);
        EXPECT_EQ(unit->targetsPlayers, 0);
        EXPECT_EQ(unit->level, 1);
        EXPECT_EQ(unit->hp, unit->maxHp);
        // Adding the four sheet offsets gives one comparison for all of them; this faction starts
        // at the top left of its sheets.
        EXPECT_EQ(unit->spriteX + unit->spriteY + unit->faceX + unit->faceY, 0);
        EXPECT_EQ(unit->flying, 1);
        EXPECT_EQ(unit->name, "黒翼族");
    }
}

TEST_F(Roster, GrowPrintsTheUnitTheFactoryWouldPlace)
{
    // マッスル太郎 (29) raised from level 1 to 11.
    const auto rows = Rows(RunRoster("grow 29 11"));
    // A single row comes back for a single type, in the column layout of the enemy table, so the
    // C_ constants apply to it.
    ASSERT_EQ(rows.size(), 1u);
    // mvroster prints UTF-8 whatever the tests' execution character set.
    EXPECT_EQ(rows[0].at(2), u8"使い魔");
    EXPECT_EQ(rows[0].at(3), u8"マッスル太郎");
    EXPECT_EQ(rows[0].at(C_LEVEL), "11");
    EXPECT_EQ(rows[0].at(C_HP), "26");
    EXPECT_EQ(rows[0].at(C_STATS), "11 0 5 4 4 7 6 5");

    // The twin grows by its own rates: str 9 + trunc(0.5 x 10 + 0.5).
    const auto hard = Rows(RunRoster("grow 29 11 --hard"));
    ASSERT_EQ(hard.size(), 1u);
    EXPECT_EQ(hard[0].at(C_CLASS), "CEnemy_Tukaima_Power01_HARD");
    EXPECT_EQ(Words(hard[0].at(C_STATS)).at(0), "14");

    // The same through the classes, and a level below the roster's changes
    // nothing.
    auto unit = UnitRoster::MakeEnemy(72, 1);  // level 5
    // A target of 3 is below the roster's level 5, so growing must neither lower the level nor
    // recompute the HP.
    unit->GrowToLevel(3);
    EXPECT_EQ(unit->level, 5);
    EXPECT_EQ(unit->maxHp, 22);

    const auto other = Rows(RunRoster("grow 120 3"));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].at(1), "COtherKokuyokuzoku01");

    int status = 0;
    // Well-formed requests for a type that has no class end with status 1.
    for (const char* args : {"grow 19 5", "grow 90 5 --hard", "grow 0 1"}) {
        RunRoster(args, &status);
        EXPECT_EQ(status, 1) << args;
    }
    // Requests the tool cannot parse end with status 2: a word for a number, a missing level, an
    // unknown option, an unknown roster, and a level too large for 32 bits.
    for (const char* args : {"grow x 5", "grow 29", "grow 29 5 --easy", "units boss", "grow 29 99999999999"}) {
        RunRoster(args, &status);
        EXPECT_EQ(status, 2) << args;
    }
}
