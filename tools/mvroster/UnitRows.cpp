// `mvroster units` and `mvroster grow`: the roster classes the unit
// factories build, printed in the column order of the roster tables.
#include "RosterText.h"

#include "game/unit/UnitClasses.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using mvroster::ClassName;
using mvroster::Text;

// Every type id the factories are asked for.
constexpr int32_t kFirstType = -100;
// Both ends are tried, and PrintPlayers runs its ids over the same range.
constexpr int32_t kLastType = 999;

// The columns must stay in step with the format and arguments of PrintEnemy, 18 of each.
// PrintTwins and PrintGrown print this header too, so their rows share the layout.
const char* kEnemyHeader =
    "id\tclass\tname\tclassName\tkind\tspriteY\tface\tlevel\thp\tstats\tinitMove\tgrowth\tkinds\tflags\tfightTalks"
    "\tfightFlags\tdescription\tclassDescription\n";
// Goes with PrintPlayer: a column added here needs its conversion and argument at the same place
// there.
const char* kPlayerHeader =
    "id\tclass\tname\tclassName\tlevel\thp\tstats\tgrowth\tcaps\tkinds\tspriteY\tface\tflags\tbondA\tbondB"
    "\tdescription\tclassDescription\n";
// Goes with PrintOther, whose first column is the type id asked for and not the unit's own id.
const char* kOtherHeader =
    "typeId\tclass\tunitId\thp\tstats\tgrowth\tkinds\tflags\tname\tclassName\tdescription\tclassDescription"
    "\tfightTalks\n";

// Joins the values with single spaces, so 3, 0, 5 becomes "3 0 5"; a count of 0 gives an empty
// string. `values` must hold at least `count` entries.
std::string Numbers(const int32_t* values, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? " " : "") + std::to_string(values[i]);
    return out;
}

std::string Face(const CBaseCharacter& unit)
{
    return std::to_string(unit.faceX) + "," + std::to_string(unit.faceY);
}

std::string Kinds(const CBaseCharacter& unit)
{
    // -1 marks an empty slot. An empty first slot settles the answer without a look at the second;
    // otherwise 4 and -1 give "4", and 4 and 7 give "4/7".
    if (unit.usableKinds[0] == -1)
        return "-";
    std::string out = std::to_string(unit.usableKinds[0]);
    if (unit.usableKinds[1] != -1)
        out += "/" + std::to_string(unit.usableKinds[1]);
    return out;
}

std::string Flags(const CBaseCharacter& unit)
{
    std::string out;
    // The separator depends on what is already in `out`, so there is no leading space whichever
    // flag comes first: a flying unit with map mark 3 gives "F M3".
    auto add = [&out](bool set, const std::string& flag) {
        if (set)
            out += (out.empty() ? "" : " ") + flag;
    };
    add(unit.flying, "F");
    add(unit.armoured, "A");
    add(unit.statusImmune, "I");
    add(unit.trapBreaker[0], "B0");
    add(unit.trapBreaker[1], "B1");
    // The mark's value is part of the flag, since marks other than 0 differ from each other; 0
    // means no mark.
    add(unit.mapMark != 0, "M" + std::to_string(unit.mapMark));
    return out.empty() ? "-" : out;
}

// The rows up to the last one a constructor filled (an unfilled row holds
// condition 0, partner -1 and id 0).
std::string Talks(const FightTriggerRows& rows)
{
    // `used` ends one past the last filled row, not at the number of filled rows. Gaps are
    // therefore printed and each row keeps its position: with rows 0 and 2 filled it is 3, and row
    // 1 shows as "(0, -1, 0)".
    int used = 0;
    for (int i = 0; i < kFightRows; ++i)
        if (rows.condition[i] != 0 || rows.partner[i] != -1 || rows.id[i] != 0)
            used = i + 1;
    std::string out;
    for (int i = 0; i < used; ++i)
        out += (out.empty() ? "(" : " (") + std::to_string(rows.condition[i]) + ", " +
               std::to_string(rows.partner[i]) + ", " + std::to_string(rows.id[i]) + ")";
    return out.empty() ? "-" : out;
}

std::string Bond(int32_t stat, const int32_t* amounts)
{
    // A stat of -1 means there is no such bond, and the amounts are then not read. Otherwise the
    // stat comes first and its kBondRanks amounts follow the colon.
    if (stat == -1)
        return "-1";
    return std::to_string(stat) + ": " + Numbers(amounts, kBondRanks);
}

void PrintEnemy(const CEnemyCharacter& u)
{
    // The strings behind the c_str() calls are temporaries that live until the end of this whole
    // statement, so the call must stay one expression; pointers kept from an earlier statement
    // would dangle.
    std::printf("%d\t%s\t%s\t%s\t%d\t%d\t%s\t%d\t%d\t%s\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", u.unitId,
                ClassName(u).c_str(), Text(u.name).c_str(), Text(u.className).c_str(), u.kind, u.spriteY,
                Face(u).c_str(), u.level, u.maxHp, Numbers(u.stats, STAT_COUNT).c_str(), u.InitialMove(),
                Numbers(u.growth, STAT_COUNT).c_str(), Kinds(u).c_str(), Flags(u).c_str(), Talks(u.fightTalks).c_str(),
                Talks(u.fightFlags).c_str(), Text(u.description).c_str(), Text(u.classDescription).c_str());
}

void PrintPlayer(const CPlayerCharacter& u)
{
    std::printf("%d\t%s\t%s\t%s\t%d\t%d\t%s\t%s\t%s\t%s\t%d\t%s\t%s\t%s\t%s\t%s\t%s\n", u.unitId,
                ClassName(u).c_str(), Text(u.name).c_str(), Text(u.className).c_str(), u.level, u.maxHp,
                Numbers(u.stats, STAT_COUNT).c_str(), Numbers(u.growth, STAT_COUNT).c_str(),
                Numbers(u.statCaps, kStatCapCount).c_str(), Kinds(u).c_str(), u.spriteY, Face(u).c_str(),
                Flags(u).c_str(), Bond(u.bondStatA, u.bondAmountA).c_str(), Bond(u.bondStatB, u.bondAmountB).c_str(),
                Text(u.description).c_str(), Text(u.classDescription).c_str());
}

// The type id is passed in beside the unit because the row shows it next to the unit's own unitId,
// and the two need not be equal.
void PrintOther(int32_t typeId, const COtherCharacter& u)
{
    std::printf("%d\t%s\t%d\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", typeId, ClassName(u).c_str(), u.unitId,
                u.maxHp, Numbers(u.stats, STAT_COUNT).c_str(), Numbers(u.growth, STAT_COUNT).c_str(),
                Kinds(u).c_str(), Flags(u).c_str(), Text(u.name).c_str(), Text(u.className).c_str(),
                Text(u.description).c_str(), Text(u.classDescription).c_str(), Talks(u.fightTalks).c_str());
}

void PrintEnemies()
{
    std::printf("%s", kEnemyHeader);
    // A type without a unit gives a null result and no row. The second argument picks the
    // difficulty: 1 is normal, 2 is hard.
    for (int32_t type = kFirstType; type <= kLastType; ++type)
        if (const auto unit = UnitRoster::MakeEnemy(type, 1))
            PrintEnemy(*unit);
}

// The hard classes that are twins: those of another class than the normal
// class of their type.
void PrintTwins()
{
    std::printf("%s", kEnemyHeader);
    for (int32_t type = kFirstType; type <= kLastType; ++type) {
        // Both are built anew for each type, and a row needs both to exist: a type that makes a
        // unit on only one difficulty is passed over. The comparison uses the objects' run-time
        // classes, so a hard unit of the same class is left out even where its values differ.
        const auto hard = UnitRoster::MakeEnemy(type, 2);
        const auto normal = UnitRoster::MakeEnemy(type, 1);
        if (hard && normal && ClassName(*hard) != ClassName(*normal))
            PrintEnemy(*hard);
    }
}

void PrintPlayers()
{
    std::printf("%s", kPlayerHeader);
    for (int32_t id = kFirstType; id <= kLastType; ++id)
        if (const auto unit = UnitRoster::MakePlayer(id))
            PrintPlayer(*unit);
}

void PrintOthers()
{
    std::printf("%s", kOtherHeader);
    for (int32_t type = kFirstType; type <= kLastType; ++type)
        if (const auto unit = UnitRoster::MakeOther(type))
            PrintOther(type, *unit);
}

// Pairs a command-line word with the function that prints that roster, header included.
struct Roster {
    const char* name;
    void (*print)();
};

// The order here is the order of output when no roster is named.
const Roster kRosters[] = {
    {"enemy", PrintEnemies}, {"hard", PrintTwins}, {"player", PrintPlayers}, {"other", PrintOthers}};

bool ParseInt(const char* text, int32_t& value)
{
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    // The tests reject in turn text with no digits, trailing characters ("12x" stops at the x),
    // numbers too large for long long, and those that fit it but not int32_t, such as 3000000000.
    // `value` is left untouched on failure.
    if (end == text || *end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

}  // namespace

namespace mvroster {

int PrintUnits(const char* only)
{
    // No name means all rosters; a name must match a table entry exactly, and this is settled
    // before anything is printed.
    bool known = only == nullptr;
    for (const Roster& r : kRosters)
        known |= only && std::strcmp(only, r.name) == 0;
    if (!known) {
        std::fprintf(stderr, "mvroster: no roster \"%s\" (enemy, hard, player or other)\n", only);
        return 2;
    }
    for (const Roster& r : kRosters)
        if (!only || std::strcmp(only, r.name) == 0)
            r.print();
    return 0;
}

int PrintGrown(const char* typeText, const char* levelText, bool hard)
{
    int32_t type = 0, level = 0;
    // Both texts are checked before a unit is built, so bad input prints no header. It returns 2,
    // as a wrong roster name does, while 1 is kept for a valid number that makes no unit.
    if (!ParseInt(typeText, type) || !ParseInt(levelText, level)) {
        std::fprintf(stderr, "mvroster: TYPE and LEVEL must be whole numbers\n");
        return 2;
    }
    // As the field's factories place them: built, then raised to the
    // stage's level. The third faction has one class for both difficulties.
    if (auto enemy = UnitRoster::MakeEnemy(type, hard ? 2 : 1)) {
        // Growth has to come before printing, because the row reads the unit's fields as they
        // stand at that moment.
        enemy->GrowToLevel(level);
        std::printf("%s", kEnemyHeader);
        PrintEnemy(*enemy);
        return 0;
    }
    // Reached only when the enemy factory made nothing, so a type id known to both factories
    // prints the enemy.
    if (auto other = UnitRoster::MakeOther(type)) {
        other->GrowToLevel(level);
        std::printf("%s", kOtherHeader);
        PrintOther(type, *other);
        return 0;
    }
    std::fprintf(stderr, "mvroster: type %d makes no unit\n", type);
    return 1;
}

}  // namespace mvroster
