// The unit's panels: the hover panel over the map sprite, the side panel at
// the screen's right, the full status page, the portrait, the number badges
// and the item lists.
#include "game/unit/UnitDraw.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CBaseCharacter.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

using namespace unitdraw;

namespace {

// An index of 0 or more is not enough: the side's list must also hold an item for it. Otherwise
// the panels leave out the weapon name and range.
bool HasWeapon(const CBaseCharacter& unit)
{
    return unit.equippedItem >= 0 && unit.ItemOfSide(unit.equippedItem) != nullptr;
}

// The item of inventory slot `slot` in the unit's side list; null for an
// empty slot, a slot outside 0 to 4 or an index the list does not hold.
const CBaseItem* SlotItem(const CBaseCharacter& unit, int32_t slot)
{
    // The slot range is tested before items is indexed, so a bad slot number from a caller never
    // reaches the array.
    if (slot < 0 || slot >= kInventorySlots || unit.items[slot] < 0)
        return nullptr;
    return unit.ItemOfSide(unit.items[slot]);
}

}  // namespace

// Shows the panel only while the cursor is on the unit's cell and the sub-state is 12 or less. All
// positions hang on screenX and screenY, which the unit's Draw has to refresh first.
void CBaseCharacter::DrawHoverPanel()
{
    if (!CursorOnUnit(*this) || g_BattleMap.subState > 12)
        return;
    const float x = screenX, y = screenY;
    DrawCellAt(kSlotMapWindow, 591.0f, 0.0f, 200.0f, 100.0f, x - 10.0f, y - 100.0f, kDepthPanel);
    DrawText(kFontWhite, Pitch::Proportional, name, x + 3.0f, y - 97.0f, kDepthPanelText);
    DrawInt(kFontWhite, hp, x + 19.0f, y - 72.0f, kDepthPanelText);
    DrawInt(kFontWhite, maxHp, x + 49.0f, y - 72.0f, kDepthPanelText);
    // A level of two digits starts 10 pixels further left than one of a single digit, so 9 and 10
    // end at about the same place.
    DrawInt(kFontWhite, level, x + (level <= 9 ? 140.0f : 130.0f), y - 94.0f, kDepthPanelText);
    if (HasWeapon(*this))
        DrawText(kFontWhite, Pitch::Proportional, weaponName, x + 50.0f, y - 46.0f, kDepthPanelText);
    // The numbers above are drawn even for an hp of 0; only the bar is left out. The maxHp test
    // also keeps the division below from dividing by zero.
    if (hp <= 0 || maxHp <= 0)
        return;
    const bool full = hp >= maxHp;
    // The bar is 100 pixels at full: 30 of 40 hp gives a width of 75. The min holds it at 100 when
    // hp is above maxHp.
    const float width = static_cast<float>(std::min(hp, maxHp)) / static_cast<float>(maxHp) * 100.0f;
    // The source is a single pixel column, stretched to the width worked out above; a full bar
    // takes another column than a partly empty one.
    DrawCell(kSlotMapWindow, {full ? 997.0f : 999.0f, 0.0f, 1.0f, 11.0f}, {x + 83.0f, y - 67.0f, width, 9.0f},
             kDepthPanel);
}

namespace {

// The ailment and trap names of the side panel; null where none is shown.
const char* AilmentName(int32_t ailment)
{
    switch (ailment) {
    case STATUS_POISON: return "どく";
    case STATUS_SLEEP: return "すいみん";
    case STATUS_ACID: return "酸";
    default: return nullptr;
    }
}

const char* TrapName(int32_t trapHold)
{
    switch (trapHold) {
    case TRAP_HOLD_LEGHOLD: return "トラバサミ";
    case TRAP_HOLD_PIT: return "落とし穴";
    default: return nullptr;
    }
}

}  // namespace

void CBaseCharacter::DrawStatusPanel()
{
    // A player unit whose range is switched on keeps its panel after the cursor leaves it; other
    // units need the cursor on their cell.
    if (!CursorOnUnit(*this) && !(side == SIDE_PLAYER && rangeShown == 1))
        return;
    DrawText(kFontWhite, Pitch::Proportional, name, 1146.0f, 322.0f, kDepthPanelText);
    const int32_t sheet = SheetOf(*this);
    if (sheet >= 0) {
        const KestaRect walk = WalkCell(*this);
        // Of the walk sheets only the large boss's, 74 pixels wide, passes 70; the others are 60
        // to 63. The bigger cell is moved 7 pixels left and 12 up to sit in the same frame.
        const bool large = walk.w > 70.0f;
        DrawCell(kSlotPanelSprite + sheet, walk, {large ? 1081.0f : 1088.0f, large ? 293.0f : 305.0f, walk.w, walk.h},
                 kDepthPanelSprite);
    }
    if (HasWeapon(*this)) {
        DrawInt(kFontBlack, rangeMin, 1220.0f, 390.0f, kDepthPanelText);
        DrawText(kFontBlack, Pitch::Fixed, "-", 1235.0f, 390.0f, kDepthPanelText);
        DrawInt(kFontBlack, rangeMax, 1250.0f, 390.0f, kDepthPanelText);
        DrawText(kFontBlack, Pitch::Proportional, weaponName, 1116.0f, 415.0f, kDepthPanelText);
    }
    struct Field {
        int32_t value;
        float x, y;
    };
    const Field fields[] = {
        {level, 1178, 345},  {exp, 1234, 345},
        {hp, 1150, 368},     {maxHp, 1199, 368},
        {attack, 1098, 460}, {effStats[STAT_DEF], 1139, 460},
        {effStats[STAT_RES], 1186, 460}, {effStats[STAT_SPEED], 1227, 460},
    };
    for (const Field& f : fields)
        DrawInt(kFontBlack, f.value, f.x, f.y, kDepthPanelText);
    if (const char* text = AilmentName(ailment))
        DrawText(kFontBlack, Pitch::Fixed, text, 1157.0f, 480.0f, kDepthPanelText);
    // The turn count depends on ailmentTurns alone, so it also appears for an ailment that has no
    // name in AilmentName.
    if (ailmentTurns > 0)
        DrawInt(kFontBlack, ailmentTurns, 1227.0f, 480.0f, kDepthPanelText);
    if (const char* text = TrapName(trapHold))
        DrawText(kFontBlack, Pitch::Fixed, text, 1157.0f, 503.0f, kDepthPanelText);
}

// ---- The status page -----------------------------------------------------------------------

namespace {

// Help pages 17 to 21 stand for inventory slots 0 to 4, so page 19 describes the item in slot 2.
constexpr int32_t kFirstItemPage = 17;

// Help mode: INPUT_BUTTON7 turns it on and off; while it is on the pointer
// moves and the help line shows the text of the field under it.
void StatusHelp(const CBaseCharacter& unit)
{
    CHelpWindow& help = g_HelpWindow;
    // The toggle comes before the test below, so the call that turns help on already moves the
    // pointer and draws the help, and the call that turns it off draws none.
    if (g_InputTrigger & INPUT_BUTTON7)
        help.enabled = help.enabled == 1 ? 0 : 1;
    if (help.enabled != 1)
        return;
    help.UpdateStatusCursor();
    if (help.page == 0) {
        help.text = unit.description;
    } else if (help.page == 1) {
        help.text = unit.classDescription;
    } else if (help.page >= kFirstItemPage && help.page < kFirstItemPage + kInventorySlots) {
        // An empty slot clears the text, so the description of the item pointed at before does not
        // stay on screen. Pages outside 0, 1 and the item pages leave the text as it is here.
        const CBaseItem* item = SlotItem(unit, help.page - kFirstItemPage);
        help.text = item ? item->description : std::string();
    }
    DrawStatusHelp();
}

// dx counts from the page's left edge, while y is a fixed screen position, because the page moves
// only sideways.
struct StatSpot {
    int32_t stat;
    float dx, y;
};
constexpr StatSpot kStatSpots[] = {
    {STAT_STR, 66, 374},   {STAT_MAG, 66, 399}, {STAT_SKILL, 66, 424}, {STAT_SPEED, 66, 449},
    {STAT_LUCK, 173, 374}, {STAT_DEF, 173, 399}, {STAT_RES, 173, 424}, {STAT_MOVE, 173, 449},
};

// The page's layout differences between the base and the player version.
struct PageStyle {
    float x0;
    float depth;      // texts and the portrait
    float nameDx;
};

// Draws the page shared by all unit kinds, with every x taken from style.x0 so that the whole page
// can change sides. A negative faceSlot leaves out the portrait and nothing else.
void DrawStatusPage(CBaseCharacter& unit, const PageStyle& style, int32_t faceSlot)
{
    StatusHelp(unit);
    const float x0 = style.x0;
    DrawCellAt(kSlotStatus, 0.0f, 0.0f, 220.0f, 720.0f, x0, 0.0f, kDepthPanel);
    if (faceSlot >= 0)
        DrawCellAt(faceSlot, static_cast<float>(unit.faceX), static_cast<float>(unit.faceY), 200.0f, 200.0f,
                   x0 + 10.0f, 0.0f, style.depth);
    DrawText(kFontWhite, Pitch::Fixed, unit.name, x0 + style.nameDx, 206.0f, style.depth);
    DrawText(kFontWhite, Pitch::Proportional, unit.className, x0 + 10.0f, 237.0f, style.depth);
    struct Field {
        int32_t value;
        float dx, y;
    };
    const Field fields[] = {
        {unit.level, 138, 237}, {unit.exp, 190, 237},      {unit.hp, 74, 265},     {unit.maxHp, 135, 265},
        {unit.attack, 68, 307}, {unit.hit, 66, 333},       {unit.critical, 172, 306}, {unit.avoid, 174, 333},
    };
    for (const Field& f : fields)
        DrawInt(kFontBlack, f.value, x0 + f.dx, f.y, style.depth);
    for (const StatSpot& s : kStatSpots) {
        const int32_t base = unit.stats[s.stat], effective = unit.effStats[s.stat];
        DrawInt(kFontBlack, base, x0 + s.dx, s.y, kDepthPanel);
        // The base value is printed, and a badge shows only the difference: base 8 and effective
        // 11 give a badge of 3, effective 6 one of -2. The subtraction runs in 64 bits and is
        // clamped, since two ints far apart can differ by more than an int holds.
        if (effective != base)
            unit.DrawNumber(x0 + s.dx, s.y, static_cast<int32_t>(
                std::clamp<int64_t>(int64_t{effective} - base, INT32_MIN, INT32_MAX)));
    }
    unit.DrawItemList(x0 + 25.0f, 490.0f);
}

// The face sheet of each unit kind (player, human enemy, monster, third
// faction, boss).
constexpr int32_t kFaceSlots[] = {76, 78, 77, 80, 79};

// SheetOf returns the unit's kind or -1, so it can index the table directly once the -1 is caught.
// Callers take -1 to mean that there is no portrait.
int32_t FaceSlot(const CBaseCharacter& unit)
{
    const int32_t sheet = SheetOf(unit);
    return sheet < 0 ? -1 : kFaceSlots[sheet];
}

// With the cursor's pixelX at 839 the page stands at x 850, from 840 on at x 60. The organise
// screen keeps it at 850 wherever the cursor is.
bool PageOnLeft() { return g_PrepScreen != PREP_ORGANISE && g_MapCursor.pixelX >= 840.0f; }

}  // namespace

void CBaseCharacter::DrawStatusScreen()
{
    DrawStatusPage(*this, {PageOnLeft() ? 60.0f : 850.0f, kDepthPanelText, 50.0f}, FaceSlot(*this));
}

void CPlayerCharacter::DrawStatusScreen()
{
    // The shop also holds the page on the right, an exception the base version does not have.
    const bool left = PageOnLeft() && g_BattleMap.subState != BMS_SHOP;
    const float x0 = left ? 60.0f : 850.0f;
    DrawStatusPage(*this, {x0, kDepthPanel, 70.0f}, FaceSlot(*this));
    const float spots[kNearPartnerSlots][2] = {{19, 651}, {122, 651}, {19, 685}, {122, 685}};
    for (int i = 0; i < kNearPartnerSlots; ++i) {
        const int32_t partner = nearPartners[i];
        std::string partnerName;
        // Partners 12 and 13 get their names from here and not from their units, so these two are
        // listed even when PlayerUnit has no unit for them.
        if (partner == 12)
            partnerName = "ベル";
        else if (partner == 13)
            partnerName = "ローレン";
        else if (const CPlayerCharacter* unit = PlayerUnit(partner))
            partnerName = unit->name;
        // An index outside the player range, or a unit that was not found, leaves its spot blank;
        // the other partners keep their own spots.
        if (partner >= 0 && partner < kPlayerCount && !partnerName.empty())
            DrawText(kFontBlack, Pitch::Proportional, partnerName, x0 + spots[i][0], spots[i][1], kDepthPanel);
    }
}

// Cuts the same 200 by 200 face cell as the status page, but places it where the caller wants. A
// kind without a face sheet draws nothing.
void CBaseCharacter::DrawPortrait(float x, float y)
{
    const int32_t slot = FaceSlot(*this);
    if (slot >= 0)
        DrawCellAt(slot, static_cast<float>(faceX), static_cast<float>(faceY), 200.0f, 200.0f, x, y, kDepthPanelText);
}

// The badge, then the digits of |value| 13 pixels apart: two digits at
// x + 40 (x + 20 when negative), one at x + 35; longer numbers go on from
// the two-digit start.
void CBaseCharacter::DrawNumber(float x, float y, int32_t value)
{
    // Zero draws neither badge nor digit, so callers may pass a difference without testing it.
    if (value == 0)
        return;
    const bool negative = value < 0;
    const float row = negative ? 756.0f : 720.0f;
    DrawCellAt(kSlotStatus, 0.0f, row, 40.0f, 36.0f, x + 20.0f, y - 18.0f, kDepthNumber);
    // The absolute value is taken in 64 bits because that of the lowest int, 2147483648, does not
    // fit in 32.
    const std::string digits = std::to_string(std::llabs(int64_t{value}));
    float dx = digits.size() == 1 ? 35.0f : (negative ? 20.0f : 40.0f);
    for (char c : digits) {
        // The digits follow the 40-pixel badge in the same row of the sheet, 10 pixels each: '7'
        // is cut at (7 + 4) * 10 = 110. Negative numbers use the lower row for badge and digits
        // alike.
        DrawCellAt(kSlotStatus, static_cast<float>(c - '0' + 4) * 10.0f, row, 10.0f, 16.0f, x + dx, y - 11.0f,
                   kDepthNumber);
        dx += 13.0f;
    }
}

// ---- Item lists ----------------------------------------------------------------------------

namespace {

constexpr float kRowStep = 25.0f;
constexpr float kDepthItemIcon = 32787.0f;
constexpr float kDepthItemText = 32777.0f;
constexpr KestaColor kGreyedText = 0x78FFFFFFu;
constexpr KestaColor kDropColor = 0xFFC83C3Cu;
constexpr int32_t kFirstDropNumber = 1000;

struct IconCell {
    int32_t kind;
    float x, y;
};

// The enemy and third-faction icon cells by item kind; kinds outside the
// table take (0, 24).
constexpr IconCell kEnemyIcons[] = {
    {16, 0, 24},  {22, 0, 24},  {23, 0, 24},  {24, 0, 24}, {26, 0, 24}, {27, 0, 24}, {17, 25, 24},
    {18, 50, 24}, {25, 50, 24}, {19, 75, 24}, {20, 100, 24}, {21, 125, 24}, {31, 0, 0}, {7, 150, 0},
    {9, 200, 0},  {13, 300, 0}, {15, 350, 0}, {1, 0, 0},   {2, 25, 0},  {3, 50, 0},  {5, 100, 0},
    {6, 125, 0},  {11, 250, 0},
};
// The third faction's list knows only the enemy kinds 16 to 27 and 31, its
// 31 on (0, 24).
constexpr IconCell kOtherIcons[] = {
    {16, 0, 24},  {22, 0, 24},  {23, 0, 24},  {24, 0, 24},   {26, 0, 24},   {27, 0, 24},  {17, 25, 24},
    {18, 50, 24}, {25, 50, 24}, {19, 75, 24}, {20, 100, 24}, {21, 125, 24}, {31, 0, 24},
};

// The first entry with the kind wins. Kind 19 gives the cell at (75, 24); kind 4 is in neither
// table and falls through to (0, 24), the cell that kind 16 has too.
template <size_t N>
KestaRect IconOf(const IconCell (&table)[N], int32_t kind)
{
    for (const IconCell& c : table)
        if (c.kind == kind)
            return {c.x, c.y, 25.0f, 24.0f};
    return {0.0f, 24.0f, 25.0f, 24.0f};
}

// With a list at y 490, slot 2 lands on 490 - 2 + 50 = 538.
float RowY(float y, int slot) { return y - 2.0f + kRowStep * static_cast<float>(slot); }

// The item stores the uses spent, not those left: 20 at most with 3 spent prints 17.
void DrawUsesLeft(const CBaseItem& item, float x, float row, KestaColor color)
{
    DrawInt(kFontBlack, item.maxUses - item.usesSpent, x + 150.0f, row, kDepthItemText, color);
}

// Shared by the enemy and third-faction lists, which differ in icon table and drop marking. The
// row comes from the slot number and not from a running count, so an empty slot leaves a gap.
template <size_t N>
void DrawComputerItems(const CBaseCharacter& unit, float x, float y, const IconCell (&icons)[N], bool dropsMarked)
{
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        const CBaseItem* item = SlotItem(unit, slot);
        if (!item)
            continue;
        const float row = RowY(y, slot);
        const KestaRect icon = IconOf(icons, item->kind);
        DrawCell(kSlotItemSet, icon, {x - 8.0f, row, icon.w, icon.h}, kDepthItemIcon);
        // Items numbered 1000 and up stand out in the drop colour, but only in lists that ask for
        // it; the third faction's list does not.
        if (dropsMarked && item->number >= kFirstDropNumber)
            DrawText(kFontWhite, Pitch::Proportional, item->name, x + 18.0f, row, kDepthItemIcon, kDropColor);
        else
            DrawText(kFontBlack, Pitch::Proportional, item->name, x + 18.0f, row, kDepthItemText);
        DrawUsesLeft(*item, x, row, kWhite);
    }
}

}  // namespace

// The base version lists items for the three enemy kinds only and draws nothing for any other kind
// that reaches it.
void CBaseCharacter::DrawItemList(float x, float y)
{
    if (kind == UNIT_HUMAN_ENEMY || kind == UNIT_MONSTER_ENEMY || kind == UNIT_BOSS)
        DrawComputerItems(*this, x, y, kEnemyIcons, true);
}

void COtherCharacter::DrawItemList(float x, float y)
{
    DrawComputerItems(*this, x, y, kOtherIcons, false);
}

// Decides which rows are drawn bright. While a trap, dance or staff is being chosen only the
// matching kinds count; in other sub-states consumables and the kinds in usableKinds do. A staff
// is therefore greyed during BMS_TRAP_SET even for a unit that can use it.
bool CPlayerCharacter::CanChooseInList(const CBaseItem& item) const
{
    switch (g_BattleMap.subState) {
    case BMS_TRAP_SET: return item.kind == ITEM_TRAP;
    case BMS_DANCE: return item.kind == ITEM_RIBBON;
    case BMS_STAFF: return item.kind == ITEM_HEAL_STAFF || item.kind == ITEM_STATUS_STAFF;
    default:
        return item.kind == ITEM_CONSUMABLE ||
               std::find(std::begin(usableKinds), std::end(usableKinds), item.kind) != std::end(usableKinds);
    }
}

void CPlayerCharacter::DrawItemList(float x, float y)
{
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        const CBaseItem* item = SlotItem(*this, slot);
        if (!item)
            continue;
        const float row = RowY(y, slot);
        // The icons lie in one row in order of kind, so kind 3 is cut at x 50. A kind below 1
        // gives a negative x, which DrawCell refuses: the row then keeps its text without an icon.
        DrawCellAt(kSlotItemSet, static_cast<float>(item->kind - 1) * 25.0f, 0.0f, 25.0f, 24.0f, x - 8.0f, row,
                   kDepthItemIcon);
        const KestaColor color = CanChooseInList(*item) ? kWhite : kGreyedText;
        DrawText(kFontBlack, Pitch::Proportional, item->name, x + 18.0f, row, kDepthItemText, color);
        DrawUsesLeft(*item, x, row, color);
    }
}
