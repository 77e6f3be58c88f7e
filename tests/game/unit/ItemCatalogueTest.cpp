// The item catalogue: mvroster's rows equal the checked-in tables (which
// checks the generator, the defaults and the factories' stamps together), the
// texts come through as Shift-JIS, and the Part's particular rows.
#include "game/unit/ItemClasses.h"

#include "tests/game/unit/RosterTool.h"
#include "tests/game/unit/UnitTestWorld.h"
#include "tests/support/TestFiles.h"

#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

// The factory word follows "items" on the tool's command line; the table test below passes
// "player", "enemy" and "other".
std::string RunRoster(const std::string& factory)
{
    return rostertool::Run("items " + factory);
}

// The table without its comment lines.
std::string TableRows(const std::string& factory)
{
    return rostertool::TableText("items_" + factory + ".tsv");
}

// Splits tab-separated text into rows of cells and drops the first line, so the header does not
// count as an item. Empty text gives no rows. An empty line gives a row without cells, on which
// the at(1) in the table test would throw.
std::vector<std::vector<std::string>> Rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        std::string cell;
        // An empty cell between two tabs is kept, but nothing is read after a trailing tab: "a,
        // tab, tab, b" gives three cells and "a, tab" only one. Row lengths can therefore differ,
        // while the columns before the end keep their positions.
        while (std::getline(cellsIn, cell, '\t'))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace

// Text equality covers every cell, and the row counts and class count then pin the size of the
// catalogue. Adding an item therefore means changing its table and the row count here, and a new
// class also changes both 145s.
TEST(ItemCatalogue, RosterToolPrintsExactlyTheTables)
{
    struct Case {
        const char* factory;
        size_t numbers;
    };
    // Shared by the three factories on purpose: the 80 + 69 + 23 = 172 rows use only 145 different
    // classes, because some numbers share one and some classes serve two factories.
    std::set<std::string> classes;
    for (const Case& c : {Case{"player", 80}, Case{"enemy", 69}, Case{"other", 23}}) {
        const std::string printed = RunRoster(c.factory);
        const std::string table = TableRows(c.factory);
        // An empty table ends the test here, before it is set against the tool's output.
        ASSERT_FALSE(table.empty()) << c.factory;
        EXPECT_EQ(printed, table) << c.factory;
        const auto rows = Rows(printed);
        EXPECT_EQ(rows.size(), c.numbers) << c.factory;
        // Column 1, the second, holds the class name. at() throws on a row that is too short
        // instead of reading past its end.
        for (const auto& row : rows)
            classes.insert(row.at(1));
    }
    EXPECT_EQ(classes.size(), 145u);
    EXPECT_EQ(ItemCatalogue::kClassCount, 145);
}

TEST(ItemCatalogue, RosterToolRefusesUnknownArguments)
{
    // The tool's error output is discarded so that the expected complaint does not clutter the
    // test log.
    const std::string cmd = std::string(MVROSTER_PATH) + " items shop 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[256];
    // The output is drained before closing. A tool still writing to a closed pipe could be ended
    // by SIGPIPE, and WIFEXITED would then be false.
    while (fread(buf, 1, sizeof buf, pipe) > 0) {
    }
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code, so it has to be taken apart with the
    // macros. Status 2 also differs from the shell's 127 for a command it cannot find.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(ItemCatalogue, BaseDefaultsAndVirtualDestructors)
{
    // Items are handled through base pointers, and deleting a derived object that way is undefined
    // without a virtual destructor. Losing one stops the build here.
    static_assert(std::has_virtual_destructor_v<CBaseItem>);
    static_assert(std::has_virtual_destructor_v<CBaseCharacter>);
    CBaseItem item;
    EXPECT_EQ(item.name, "あいてむ");
    EXPECT_EQ(item.number, 0);
    EXPECT_EQ(item.kind, 1);
    EXPECT_EQ(item.isSupport, 0);
    // The three texts share one expectation, so a failure does not say which of them was filled.
    EXPECT_TRUE(item.description.empty() && item.effectText.empty() && item.tag.empty());
    EXPECT_EQ(item.power, 1);
    EXPECT_EQ(item.hit, 50);
    EXPECT_EQ(item.critical, 0);
    EXPECT_EQ(item.maxUses, 20);
    EXPECT_EQ(item.usesSpent, 0);
    EXPECT_EQ(item.restoresEachChapter, 1);
    EXPECT_EQ(item.rangeMin, 1);
    EXPECT_EQ(item.rangeMax, 1);
    EXPECT_EQ(item.fixedDamage, 0);
    EXPECT_EQ(item.holder, 0);
    for (uint8_t e : item.effective)
        EXPECT_EQ(e, 0);
    item.Use();  // nothing in the base
    EXPECT_EQ(item.usesSpent, 0);
}

#if MV_EXEC_CP932
// Compares bytes, which is why it is built only when literals are encoded as CP932. The hex
// escapes are not converted by the compiler, so they check the encoding independently of how the
// item texts were compiled.
TEST(ItemCatalogue, TextsAreShiftJisAtRunTime)
{
    auto rod = ItemCatalogue::MakeEnemyItem(11);
    ASSERT_TRUE(rod);
    // "スター☆ロッド": ☆ is 0x81 0x99 in Shift-JIS.
    EXPECT_NE(rod->name.find("\x81\x99"), std::string::npos);
    auto staff = ItemCatalogue::MakePlayerItem(33);
    ASSERT_TRUE(staff);
    // "回復力10＋魔力　範囲1～5": ＋ 0x81 0x7B, ～ 0x81 0x60.
    EXPECT_NE(staff->description.find("10\x81\x7B"), std::string::npos);
    // The literal is split before the 5 because a hex escape takes in every hex digit that
    // follows: without the split, \x605 would be read as one value too large for a char.
    EXPECT_NE(staff->description.find("1\x81\x60" "5"), std::string::npos);
    auto money = ItemCatalogue::MakeEnemyItem(3000);
    ASSERT_TRUE(money);
    // "２００フェスタ": full-width 2 is 0x82 0x51.
    EXPECT_EQ(money->name.substr(0, 2), "\x82\x51");
}
#endif

// Whole descriptions, so a change of wording shows here that the search for number fragments in
// DescriptionsWriteTheirOwnNumbers would let through. Both sides are compiled with the same
// literal encoding, so this test needs no CP932 guard.
TEST(ItemCatalogue, QuotedDescriptions)
{
    struct Case {
        int number;
        bool enemy;
        const char* description;
    };
    const Case cases[] = {
        {1, false, "父親から譲り受けた便利なナイフ。７徳。　攻撃4　射程1　命中90　必殺0【基本武器は毎章終了後に回数が回復します】"},
        {5, false, "高品質な材料で作られた弓。飛んでる的に有効！　攻撃9　射程2-2　命中80　必殺5【毎章回復】"},
        {100, false, "踏んだ相手は５ターンの間移動できなくなる。　踏んだ相手はびっくりする！【毎章回復】"},
        {150, false, "使うとHPを２０回復する。対象は本人。【使いきり】"},
        {111, true, "風が舞うような軽さの短剣。投げるとよく飛ぶ。連続攻撃不可。　攻撃3　射程3-10　命中100　必殺0"},
        {3000, true, "（倒すとドロップ！）お小遣い２００フェスタ。"},
    };
    for (const Case& c : cases) {
        auto item = c.enemy ? ItemCatalogue::MakeEnemyItem(c.number) : ItemCatalogue::MakePlayerItem(c.number);
        ASSERT_TRUE(item) << c.number;
        EXPECT_EQ(item->description, c.description) << c.number;
    }
    EXPECT_EQ(ItemCatalogue::MakePlayerItem(150)->name, "きずぐすり");
}

// Every description writes its own row's numbers in the form its kind uses,
// and every player item closes with its restore note.
TEST(ItemCatalogue, DescriptionsWriteTheirOwnNumbers)
{
    // Only the range 1 to 1 shrinks to "1". Other ranges write both ends even when they are equal,
    // as the bow with number 5 does with "2-2".
    auto rangeText = [](const CBaseItem& i) {
        return i.rangeMin == 1 && i.rangeMax == 1 ? std::string("1")
                                                  : std::to_string(i.rangeMin) + "-" + std::to_string(i.rangeMax);
    };
    auto expected = [&](const CBaseItem& i) -> std::string {
        const std::string span = std::to_string(i.rangeMin) + "～" + std::to_string(i.rangeMax);
        switch (i.kind) {
        case ITEM_HEAL_STAFF:
        case ITEM_ENEMY_HEAL_STAFF:
            return "回復力" + std::to_string(i.power) + "＋魔力" + (i.rangeMax > 1 ? "　範囲" + span : "");
        case ITEM_STATUS_STAFF:
        case ITEM_ENEMY_STATUS_STAFF: return "範囲" + span + "　命中" + std::to_string(i.hit);
        case ITEM_RIBBON: return "射程" + rangeText(i);
        case ITEM_TRAP:
        // An empty fragment is found at position 0 of any string, so traps and consumables pass
        // the search whatever they say. For player items the closing note is still checked.
        case ITEM_CONSUMABLE: return "";
        default:
            // A weapon with fixed damage uses another word before the same power value; the rest
            // of the line is unchanged.
            return (i.fixedDamage ? "固定ダメージ" : "攻撃") + std::to_string(i.power) + "　射程" + rangeText(i) +
                   "　命中" + std::to_string(i.hit) + "　必殺" + std::to_string(i.critical);
        }
    };
    int checked = 0;
    for (int32_t number = 0; number <= 3002; ++number) {
        // The three factories have one signature, which lets the braced list hold them as function
        // pointers. A number known to several, such as 1, is checked once for each.
        for (auto make : {ItemCatalogue::MakePlayerItem, ItemCatalogue::MakeEnemyItem, ItemCatalogue::MakeOtherItem}) {
            auto item = make(number);
            if (!item)
                continue;
            ++checked;
            EXPECT_NE(item->description.find(expected(*item)), std::string::npos) << number << " " << item->name;
        }
        if (auto item = ItemCatalogue::MakePlayerItem(number)) {
            const std::string note = number == 1 ? "【基本武器は毎章終了後に回数が回復します】"
                                                 : (item->restoresEachChapter ? "【毎章回復】" : "【使いきり】");
            const std::string& d = item->description;
            // Compares the last note.size() bytes. The min keeps the start from wrapping below
            // zero when a description is shorter than the note; such a text then fails the
            // comparison instead of making substr throw.
            EXPECT_EQ(d.substr(d.size() - std::min(d.size(), note.size())), note) << number;
        }
    }
    // Without this total the loop would pass if the factories made nothing at all.
    EXPECT_EQ(checked, 80 + 69 + 23);
}

TEST(ItemCatalogue, ParticularRows)
{
    // 152 and 153 are one class; the factory gives 153 a single use.
    auto herb = ItemCatalogue::MakePlayerItem(152), herbOnce = ItemCatalogue::MakePlayerItem(153);
    // dynamic_cast gives null both for a null pointer and for another class, so this also guards
    // the dereferences below.
    ASSERT_TRUE(dynamic_cast<CUseItem_Yakusou*>(herb.get()) && dynamic_cast<CUseItem_Yakusou*>(herbOnce.get()));
    EXPECT_EQ(herb->maxUses, 3);
    EXPECT_EQ(herbOnce->maxUses, 1);
    EXPECT_EQ(herbOnce->name, "薬草");

    // The drop of the charm is its own class, named as holy water.
    auto water = ItemCatalogue::MakeEnemyItem(1178);
    ASSERT_TRUE(dynamic_cast<CEDropItem_Seisui*>(water.get()));
    EXPECT_EQ(water->name, "聖なる水");
    EXPECT_EQ(water->effectText, "魔防強化");

    // Drop versions carry their own numbers.
    auto lance = ItemCatalogue::MakePlayerItem(56), dropLance = ItemCatalogue::MakeEnemyItem(1056);
    // The drop of player item 56 is enemy item 1056, and 17 pairs with 1017 below. The two rows
    // are separate, so changing the player's numbers does not change the drop's.
    EXPECT_EQ(std::make_tuple(lance->power, lance->critical, lance->maxUses), std::make_tuple(6, 10, 20));
    EXPECT_EQ(std::make_tuple(dropLance->power, dropLance->critical, dropLance->maxUses), std::make_tuple(5, 5, 15));
    EXPECT_EQ(ItemCatalogue::MakePlayerItem(17)->effective[EFFECTIVE_VS_ARMOURED], 1);
    EXPECT_EQ(ItemCatalogue::MakeEnemyItem(1017)->effective[EFFECTIVE_VS_ARMOURED], 0);

    // The prism arrow drop: 1007 for the enemies, 1032 for the third faction.
    EXPECT_TRUE(dynamic_cast<CEDrop_Arrow03*>(ItemCatalogue::MakeEnemyItem(1007).get()));
    EXPECT_TRUE(dynamic_cast<CEDrop_Arrow03*>(ItemCatalogue::MakeOtherItem(1032).get()));
    EXPECT_FALSE(ItemCatalogue::MakeEnemyItem(1032));
    EXPECT_FALSE(ItemCatalogue::MakeOtherItem(1007));

    // 23 is the third faction's own light lance; the enemies have no 23.
    auto light = ItemCatalogue::MakeOtherItem(23);
    ASSERT_TRUE(dynamic_cast<CEWepon_Rance04*>(light.get()));
    EXPECT_EQ(light->name, "軽槍");
    EXPECT_FALSE(ItemCatalogue::MakeEnemyItem(23));

    // Numbers that share a class.
    for (auto [a, b] : {std::pair{21, 22}, {109, 121}, {110, 122}, {120, 1061}}) {
        auto x = ItemCatalogue::MakeEnemyItem(a), y = ItemCatalogue::MakeEnemyItem(b);
        ASSERT_TRUE(x && y) << a;
        // typeid of a dereferenced polymorphic object gives its real class. Both pointers are
        // asserted first because typeid on a dereferenced null pointer throws std::bad_typeid.
        EXPECT_EQ(typeid(*x), typeid(*y)) << a << "/" << b;
    }

    // Money drops are consumables with no use of their own.
    for (int32_t number : {3000, 3001, 3002}) {
        auto bag = ItemCatalogue::MakeEnemyItem(number);
        ASSERT_TRUE(bag);
        EXPECT_EQ(bag->kind, ITEM_CONSUMABLE);
        bag->Use();
        EXPECT_EQ(bag->usesSpent, 0);
    }
}

// The kind must lie from 1 to 31, leaving out 21 and 30. The scan runs past both ends of the known
// numbers, and a number without an item is skipped.
TEST(ItemCatalogue, KindsTwentyOneAndThirtyNameNoItem)
{
    for (int32_t number = -10; number <= 4000; ++number)
        for (auto make : {ItemCatalogue::MakePlayerItem, ItemCatalogue::MakeEnemyItem, ItemCatalogue::MakeOtherItem}) {
            if (auto item = make(number)) {
                EXPECT_TRUE(item->kind != 21 && item->kind != 30 && item->kind >= 1 && item->kind <= 31) << number;
            }
        }
}
