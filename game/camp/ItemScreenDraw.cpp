// The item sub-screen's picture: the unit list, the command panel, the
// unit's (and in an exchange the partner's) items with their slot pointers,
// and the sliding bag and list panels.
#include "game/camp/ItemScreen.h"

#include "game/camp/CampDraw.h"
#include "game/camp/OrganiseScreen.h"
#include "game/camp/Preparation.h"
#include "game/shell/HelpWindow.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

namespace SR = SheetRects;

constexpr int32_t kItemSetSlot = 83;
constexpr int32_t kFontLarge = 4;
constexpr float kLabelDepth = 32777.0f;
constexpr float kIconDepth = 32787.0f;

constexpr SR::Rect kUnitsPanel = SR::At(SR::kHensei, "units");
constexpr SR::Rect kCommandPanel = SR::At(SR::kHensei, "command");
constexpr SR::Rect kCommandFrame = SR::At(SR::kHensei, "cmd frame");
constexpr SR::Rect kRowHighlight = SR::At(SR::kHensei, "row hi");
constexpr SR::Rect kPointer = SR::At(SR::kHensei, "ptr");
constexpr SR::Rect kItemFrame = SR::At(SR::kHensei, "item frame");
constexpr SR::Rect kPartnerPanel = SR::At(SR::kHensei, "partner");
constexpr SR::Rect kBagPanel = SR::At(SR::kHensei, "bag");
constexpr SR::Rect kThumb = SR::At(SR::kHensei, "thumb");
// The top menu's highlighted items entry.
constexpr SR::Rect kTitle = SR::At(SR::kHensei, "entry hi", 2);

constexpr float kThumbTravel = 165.0f;
constexpr float kThumbStep = 5.0f;
constexpr float kPanelSlide = 25.0f;
constexpr int32_t kAlphaStep = 25;

// The command labels: the header "道具袋" sits between the first two.
struct Label {
    const char* text;
    int32_t x, y;
};
// Entries are not indexed by command: the header takes the second place, so command 1 is the third
// label, whose y of 132 goes with the highlight's 130 from CommandY.
constexpr Label kCommandLabels[] = {
    {"交換", 595, 60},     {"道具袋", 595, 96}, {"預ける", 615, 132}, {"受け取る", 615, 168},
    {"使う", 595, 204},    {"並べ替え", 595, 240}, {"全預け", 595, 276}, {"リスト", 595, 312},
};

// The item kinds each tab lists.
struct TabKinds {
    int32_t first, last;
};
constexpr TabKinds kTabKinds[kBagTabCount] = {
    {ITEM_DAGGER, ITEM_SLINGSHOT}, {ITEM_FIRE_MAGIC, ITEM_WIND_ICE_MAGIC}, {ITEM_HEAL_STAFF, ITEM_STATUS_STAFF},
    {ITEM_TRAP, ITEM_TRAP},        {ITEM_RIBBON, ITEM_RIBBON},            {ITEM_CONSUMABLE, ITEM_CONSUMABLE},
};

bool InModes(std::initializer_list<int32_t> modes)
{
    for (int32_t m : modes)
        if (g_PrepItemMode == m)
            return true;
    return false;
}

bool ExchangeShown()
{
    return InModes({ITEM_MODE_EXCHANGE_PARTNER, ITEM_MODE_EXCHANGE_OWN_SLOT, ITEM_MODE_EXCHANGE_PARTNER_SLOT});
}

void Sprite(const SR::Rect& cell, float x, float y, KestaColor color = kCampWhite, float depth = kCampSpriteDepth)
{
    DrawCampCell(kHenseiSlot, cell, x, y, depth, color);
}

void Text(int32_t font, const char* text, float x, float y, KestaColor color = kCampWhite)
{
    DrawFontString(font, text, static_cast<int32_t>(x), static_cast<int32_t>(y), kCampTextDepth, color);
}

// ---- The unit list and the commands ----

void DrawUnitList(const std::vector<int32_t>& listed)
{
    Sprite(kUnitsPanel, 164, 0);
    // A listed index without a unit leaves its row blank instead of moving later names up, so row
    // k still matches cursor value k.
    for (size_t k = 0; k < listed.size(); ++k)
        if (const CPlayerCharacter* unit = PlayerUnit(listed[k]))
            Text(kCampFont, unit->name.c_str(), 279, 122.0f + 36.0f * static_cast<float>(k), kCampBlack);
    const float row = static_cast<float>(g_PrepUnitCursor);
    Sprite(kRowHighlight, 260, 119.0f + 36.0f * row);
    if (g_PrepItemMode == ITEM_MODE_UNIT)
        Sprite(kPointer, 214, 110.0f + 36.0f * row);
}

// Command 0 has a place of its own above the header and the rest step by 36 from `base`. For the
// pointer (49, 85) command 0 lands at 49, command 1 at 121 and command 2 at 157; the wider first
// gap is the header's row.
float CommandY(int32_t command, float first, float base) { return command == 0 ? first : base + 36.0f * command; }

void DrawCommands()
{
    Sprite(kCommandPanel, 520, 0);
    Sprite(kCommandFrame, 569, 44);
    const int32_t k = g_PrepItemCommand;
    if (g_PrepItemMode == ITEM_MODE_COMMAND)
        Sprite(kPointer, 521, CommandY(k, 49, 85));
    Sprite(kRowHighlight, 570, CommandY(k, 58, 94));
    // In an exchange DrawPartner puts the partner's panel in this area, so the labels are left
    // out.
    if (ExchangeShown())
        return;
    for (const Label& label : kCommandLabels)
        DrawFontString(kCampFont, label.text, label.x, label.y, kLabelDepth, kCampWhite);
}

// ---- The items of the unit and the partner ----

void DrawHolder(CPlayerCharacter& unit, float iconX, float nameX, float nameY, bool proportional, float frameX,
                float listX)
{
    unit.DrawPortrait(iconX, 12);
    const auto draw = proportional ? &DrawFontStringEx : &DrawFontString;
    draw(kFontLarge, unit.name.c_str(), static_cast<int32_t>(nameX), static_cast<int32_t>(nameY), kCampTextDepth,
         kCampWhite);
    Sprite(kItemFrame, frameX, 250);
    unit.DrawItemList(listX, 255);
}

void DrawPartner()
{
    // The partner is marked in the same unit list, so this adds a second highlight at the list's
    // 36-pixel row step. DrawUnitList leaves its own pointer out in the exchange modes, so the
    // list still shows a single pointer.
    const float prow = static_cast<float>(g_PrepPartnerCursor);
    Sprite(kPointer, 214, 110.0f + 36.0f * prow);
    Sprite(kRowHighlight, 260, 117.0f + 36.0f * prow);
    Sprite(kPartnerPanel, 479, 0);
    if (CPlayerCharacter* partner = PlayerUnit(g_PrepPartner))
        DrawHolder(*partner, 540, 590, 213, false, 538, 558);
}

// The item index in `slot` of a unit, -1 for none.
int32_t SlotItem(int32_t player, int32_t slot)
{
    const CPlayerCharacter* unit = PlayerUnit(player);
    if (!unit || slot < 0 || slot >= kInventorySlots)
        return -1;
    return unit->items[slot];
}

// A slot pointer; a steady one also puts the item under it on the help line.
void SlotPointer(float x, int32_t slot, int32_t player, bool steady)
{
    // An unsteady pointer is drawn on frames 0, 3, 6 and so on, one in three, which makes it
    // flicker beside the steady one.
    if (steady || g_PrepFrame % 3 == 0)
        Sprite(kPointer, x, 245.0f + 25.0f * static_cast<float>(slot));
    if (steady)
        DrawItemHelp(SlotItem(player, slot));
}

void DrawSlotPointers()
{
    // Each mode handled below draws exactly one steady pointer, so the help line is given one item
    // a frame. Where two slots are involved, the first flickers and the second is steady.
    constexpr float kUnitX = 790, kPartnerX = 500;
    switch (g_PrepItemMode) {
    case ITEM_MODE_EXCHANGE_OWN_SLOT:
    case ITEM_MODE_DEPOSIT:
    case ITEM_MODE_USE: SlotPointer(kUnitX, g_PrepItemSlot, g_PrepUnit, true); break;
    case ITEM_MODE_EXCHANGE_PARTNER_SLOT:
        SlotPointer(kUnitX, g_PrepItemSlot, g_PrepUnit, false);
        SlotPointer(kPartnerX, g_PrepItemSlot2, g_PrepPartner, true);
        break;
    case ITEM_MODE_SWAP:
        if (g_PrepSortStep == 0) {
            SlotPointer(kUnitX, g_PrepItemSlot, g_PrepUnit, true);
        } else {
            SlotPointer(kUnitX, g_PrepItemSlot, g_PrepUnit, false);
            SlotPointer(kUnitX, g_PrepItemSlot2, g_PrepUnit, true);
        }
        break;
    default: break;
    }
}

// ---- The bag and list panels ----

// The player items a panel lists on tab `tab`, in pool order, at most as
// many as a kind list holds.
std::vector<const CBaseItem*> PanelItems(int32_t tab, bool listView)
{
    // The pointers are borrowed from the pool and must not be kept past a change to its player
    // items; DrawPanel rebuilds the list on every draw.
    std::vector<const CBaseItem*> items;
    if (tab < 0 || tab >= kBagTabCount)
        return items;
    const TabKinds kinds = kTabKinds[tab];
    for (const auto& item : g_ItemPool.playerItems) {
        if (static_cast<int32_t>(items.size()) >= kKindListSize)
            break;
        // The list view takes an item whoever holds it as long as uses are left, while the bag
        // view takes whatever has holder 0, spent or not.
        const bool shown = listView ? item->HasUsesLeft() : item->holder == 0;
        if (shown && item->kind >= kinds.first && item->kind <= kinds.last)
            items.push_back(item.get());
    }
    return items;
}

void SlidePanel()
{
    // At the resting height the first step lifts the panel by 25 and the second puts it back
    // within the same call, so it stays still. Starting 60 below, it sits at 35, 10 and then 0
    // below.
    if (g_BagPanelY >= kBagPanelRestY)
        g_BagPanelY -= kPanelSlide;
    if (g_BagPanelY < kBagPanelRestY)
        g_BagPanelY = kBagPanelRestY;
    g_BagPanelAlpha = std::min(g_BagPanelAlpha + kAlphaStep, 255);
}

float ThumbTarget(int32_t count, bool listView)
{
    const int32_t top = g_BagTop[g_BagTab];
    // The first row counts as a top of 1: with ten more items than rows, a top of 6 gives 5 / 10 *
    // 165 = 82.5. The test also keeps the divisor above zero, which is why a list that just fills
    // the rows is handled separately.
    if (count > kBagRows)
        return static_cast<float>(top - 1) / static_cast<float>(count - kBagRows) * kThumbTravel;
    return count == kBagRows && listView ? kThumbTravel : 0.0f;
}

void MoveThumb(float target)
{
    // A NaN or infinite position would survive the steps below, since adding 5 to it changes
    // nothing, so it is put back to 0 first.
    if (!std::isfinite(g_BagThumbY))
        g_BagThumbY = 0.0f;
    // The last step is the exact remainder, so the thumb lands on the target without swinging
    // round it: from 0 to 12 it goes 5, 10, 12.
    const float diff = target - g_BagThumbY;
    g_BagThumbY += std::fabs(diff) <= kThumbStep ? diff : (diff > 0 ? kThumbStep : -kThumbStep);
}

void DrawPanelRow(const CBaseItem& item, float y, bool listView)
{
    DrawCampCell(kItemSetSlot, SR::At(SR::kItemSet, "kind", item.kind), 621, y, kIconDepth);
    Text(kCampFont, item.name.c_str(), 645, y);
    char uses[16];
    std::snprintf(uses, sizeof uses, "%lld", static_cast<long long>(item.maxUses) - item.usesSpent);
    Text(kCampFont, uses, 845, y);
    if (!listView)
        return;
    // `holder` is the player index plus one, with 0 for the bag: a holder of 3 names player 2. A
    // holder without a unit leaves the column blank.
    if (item.holder == 0) {
        Text(kCampFont, "道具袋", 885, y);
    } else if (const CPlayerCharacter* unit = PlayerUnit(item.holder - 1)) {
        Text(kCampFont, unit->name.c_str(), 885, y);
    }
}

void DrawPanel(bool listView)
{
    // Drawing also advances the slide, the fade and the thumb, so this must run once a frame; a
    // second call would double their speed.
    SlidePanel();
    const float y = g_BagPanelY;
    const KestaColor color = campdraw::White(g_BagPanelAlpha);
    Sprite(kBagPanel, 560, y, color);
    const int32_t tab = g_BagTab >= 0 && g_BagTab < kBagTabCount ? g_BagTab : 0;
    Sprite(SR::At(SR::kHensei, "tab", tab), 628.0f + 62.0f * static_cast<float>(tab), y + 27.0f, color);

    const std::vector<const CBaseItem*> items = PanelItems(tab, listView);
    const int32_t count = static_cast<int32_t>(items.size());
    MoveThumb(ThumbTarget(count, listView));
    Sprite(kThumb, 1011, 430.0f + g_BagThumbY, color);

    // While depositing, the bag is shown without a cursor, because DrawSlotPointers has already
    // put the pointer and the help line on the unit's slots.
    const bool cursor = listView || g_PrepItemMode == ITEM_MODE_RECEIVE;
    if (cursor)
        Sprite(kPointer, 584, 420.0f + 25.0f * static_cast<float>(g_BagRow[tab]));
    const int32_t top = g_BagTop[tab];
    // With a top of 1 this covers items 0 to 7, eight rows from y + 53 to y + 228. The lower bound
    // keeps a top of 0 from giving index -1, and the test against `count` ends a short list early.
    for (int32_t p = std::max(top - 1, 0); p <= top + 6 && p < count; ++p)
        DrawPanelRow(*items[static_cast<size_t>(p)], y + 78.0f + 25.0f * static_cast<float>(p - top), listView);
    if (cursor)
        DrawItemHelp(g_ItemPool.selectedSerial);
}

}  // namespace

void DrawBagPanel() { DrawPanel(false); }

void DrawItemListView() { DrawPanel(true); }

void DrawItemMenu()
{
    const std::vector<int32_t> listed = OrganiseListedUnits();
    DrawUnitList(listed);
    DrawCommands();
    // g_PrepUnit is 0 after a reset and so can name a player who is not listed; with an empty list
    // nobody's items are shown.
    if (CPlayerCharacter* unit = PlayerUnit(g_PrepUnit); unit && !listed.empty())
        DrawHolder(*unit, 823, 869, 215, true, 822, 838);
    if (ExchangeShown())
        DrawPartner();
    DrawSlotPointers();
    if (InModes({ITEM_MODE_DEPOSIT, ITEM_MODE_RECEIVE}))
        DrawBagPanel();
    else if (g_PrepItemMode == ITEM_MODE_LIST)
        DrawItemListView();
    Sprite(kTitle, 165, 9);
}
