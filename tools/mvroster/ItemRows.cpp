// `mvroster items`: every number from -100 to 9999 through each item
// factory, printed as the rows of the catalogue tables.
#include "RosterText.h"

#include "game/unit/CItemPool.h"

#include <cstdio>
#include <cstring>

namespace {

using mvroster::ClassName;
using mvroster::Text;

// Both ends are tried, so each factory is asked for 10100 numbers, the negative ones and zero
// included.
constexpr int32_t kFirstNumber = -100;
constexpr int32_t kLastNumber = 9999;

// One row binds a factory to the lookup and the serial field that belong to it, so PrintFactory
// can run the same check on each pool. The three member pointers of a row must name the same pool,
// or the serial comparison there fails.
struct Factory {
    const char* name;
    int32_t (CItemPool::*create)(int32_t);
    CBaseItem* (CItemPool::*at)(int32_t) const;
    int32_t CBaseItem::*serial;
};

const Factory kFactories[] = {
    {"player", &CItemPool::CreatePlayerItem, &CItemPool::PlayerItem, &CBaseItem::playerSerial},
    {"enemy", &CItemPool::CreateEnemyItem, &CItemPool::EnemyItem, &CBaseItem::enemySerial},
    {"other", &CItemPool::CreateOtherItem, &CItemPool::OtherItem, &CBaseItem::otherSerial},
};

std::string Range(const CBaseItem& item)
{
    // A single distance prints as one number and a span as two: 1 and 1 give "1", 1 and 2 give
    // "1-2".
    if (item.rangeMin == item.rangeMax)
        return std::to_string(item.rangeMin);
    return std::to_string(item.rangeMin) + "-" + std::to_string(item.rangeMax);
}

std::string Flags(const CBaseItem& item)
{
    // Letters are appended in a fixed order, so equal flag sets give equal text: a support item
    // that restores each chapter is "RS". With no flag set the column holds "-" instead of being
    // empty.
    std::string flags;
    if (item.restoresEachChapter)
        flags += 'R';
    if (item.isSupport)
        flags += 'S';
    if (item.fixedDamage)
        flags += 'F';
    if (item.effective[EFFECTIVE_VS_FLYING])
        flags += 'V';
    if (item.effective[EFFECTIVE_VS_ARMOURED])
        flags += 'A';
    return flags.empty() ? "-" : flags;
}

void PrintRow(const CBaseItem& item)
{
    std::printf("%d\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%s\t%s\t%s\t%s\t%s\n", item.number, ClassName(item).c_str(),
                Text(item.name).c_str(), item.kind, item.power, item.hit, item.critical, item.maxUses,
                Range(item).c_str(), Flags(item).c_str(), Text(item.description).c_str(),
                Text(item.effectText).c_str(), Text(item.tag).c_str());
}

// False when a factory's stamps disagree with where it put the item.
bool PrintFactory(const Factory& factory)
{
    for (int32_t number = kFirstNumber; number <= kLastNumber; ++number) {
        const int32_t index = (g_ItemPool.*factory.create)(number);
        // A negative index means the factory makes nothing for this number, which is normal for
        // most of the range and no error.
        if (index < 0)
            continue;
        const CBaseItem* item = (g_ItemPool.*factory.at)(index);
        // The item is fetched back through the index just returned and must carry both the number
        // asked for and that index in this pool's own serial field. The null test has to come
        // first because the other two read the item.
        if (!item || item->number != number || item->*factory.serial != index) {
            std::fprintf(stderr, "mvroster: the %s factory stamped number %d wrongly\n", factory.name, number);
            return false;
        }
        PrintRow(*item);
    }
    return true;
}

}  // namespace

namespace mvroster {

int PrintItems(const char* only)
{
    // With no name given each factory is wanted, so `known` starts true, and the `only &&` in the
    // loop keeps strcmp away from a null pointer.
    bool known = only == nullptr;
    for (const Factory& f : kFactories)
        known |= only && std::strcmp(only, f.name) == 0;
    if (!known) {
        std::fprintf(stderr, "mvroster: no item factory \"%s\" (player, enemy or other)\n", only);
        return 2;
    }
    std::printf("number\tclass\tname\tkind\tpower\thit\tcritical\tuses\trange\tflags\tdescription\teffectText\ttag\n");
    for (const Factory& f : kFactories) {
        if (only && std::strcmp(only, f.name) != 0)
            continue;
        if (!PrintFactory(f))
            return 1;
    }
    // The rows are read straight from the global pool, so it may be emptied only after the last
    // factory has printed.
    g_ItemPool.ClearPlayerItems();
    g_ItemPool.ClearEnemyItems();
    g_ItemPool.ClearOtherItems();
    return 0;
}

}  // namespace mvroster
