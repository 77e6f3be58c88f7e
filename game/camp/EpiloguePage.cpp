/*
 * Draws one ending page a frame from the page number, label positions and fade alpha held in the
 * ending's state. The page number is turned into a player index, and that index leads to the unit
 * whose record, status and bond ranks are read. The bond ranks then pick a partner, and page and
 * partner together are the key into the text table. Pages and player indexes are two numberings
 * that differ from 9 to 13, so one must be converted before it is used as the other. Nothing is
 * remembered here between frames.
 */
#include "game/camp/EpiloguePage.h"

#include "game/camp/CampDraw.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"

#include <string>

namespace {

using SheetRects::At;
using SheetRects::kEpilogue;
using SheetRects::kEpiloguePortraits;

constexpr int32_t kPlayerPages = 14;  // pages 0-13 belong to player characters
constexpr int32_t kBondRankA = 3;

// Page -> player index: the page itself but for pages 9 to 13.
constexpr int32_t kPageCharacter[kPlayerPages] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9, 13, 12};

// Each page's partners in priority order. They name the thirty pairs that
// have a third bond talk, each pair from both sides.
constexpr int32_t kPartners0[] = {1};
constexpr int32_t kPartners1[] = {0};
constexpr int32_t kPartners2[] = {3, 4, 7, 8, 10};
constexpr int32_t kPartners3[] = {2, 4, 8, 10, 12};
constexpr int32_t kPartners4[] = {2, 3, 7, 9, 11};
constexpr int32_t kPartners5[] = {6, 7, 9, 10, 12};
constexpr int32_t kPartners6[] = {5, 8, 9, 11, 13};
constexpr int32_t kPartners7[] = {2, 4, 5, 11, 13};
constexpr int32_t kPartners8[] = {2, 3, 6, 11, 9, 12};
constexpr int32_t kPartners9[] = {2, 3, 5, 12};
constexpr int32_t kPartners10[] = {4, 6, 7, 8};
constexpr int32_t kPartners11[] = {4, 5, 6, 8, 12};
// Partner values are player indexes, not pages. This is page 12, which belongs to player 13, so
// the 12 in its list is another unit and not the page's own character.
constexpr int32_t kPartners12[] = {6, 7, 12};
constexpr int32_t kPartners13[] = {3, 5, 8, 10, 9, 13};

// Takes the length from the array's type, so a partner added to a list is counted without a second
// edit. The result points at the array and does not copy it, so the array has to outlive it, as
// the ones above do.
template <size_t N>
constexpr EpiloguePartnerList List(const int32_t (&ids)[N])
{
    return {ids, static_cast<int32_t>(N)};
}
constexpr EpiloguePartnerList kPagePartners[kPlayerPages] = {
    List(kPartners0), List(kPartners1), List(kPartners2),  List(kPartners3),  List(kPartners4),
    List(kPartners5), List(kPartners6), List(kPartners7),  List(kPartners8),  List(kPartners9),
    List(kPartners10), List(kPartners11), List(kPartners12), List(kPartners13)};

// ---- Layout ----

constexpr float kPageDepth = 32797, kStatusDepth = 32787;
constexpr int32_t kPageFont = 5, kClassFont = 2, kNumberFont = 1;

constexpr SheetRects::Rect kFrame = At(kEpilogue, "frame");
constexpr SheetRects::Rect kHeader = At(kEpilogue, "header");
constexpr SheetRects::Rect kStatusPanel = At(kEpilogue, "status");

constexpr float kPortraitX = 813, kPortraitY = 115;
constexpr float kFrameX = 171, kFrameY = 110;
constexpr float kLowerLabelY = 134, kUpperLabelY = 77;
constexpr float kHeaderX = 419, kHeaderY = 189;
constexpr float kPanelX = -12, kPanelY = 73;
constexpr int32_t kRecordY = 196;
constexpr int32_t kTextX = 317, kTextY = 262, kTextLineStep = 34;

// The status numbers: where each of a unit's values is drawn.
struct StatusNumber {
    int32_t x, y;
    // Captureless lambdas convert to plain function pointers, so a row can read a member or an
    // entry of the stats array through the same call.
    int32_t (*value)(const CPlayerCharacter&);
};
const StatusNumber kStatusNumbers[] = {
    {175, 159, [](const CPlayerCharacter& u) { return u.level; }},
    {227, 159, [](const CPlayerCharacter& u) { return u.exp; }},
    {113, 190, [](const CPlayerCharacter& u) { return u.hp; }},
    {174, 190, [](const CPlayerCharacter& u) { return u.maxHp; }},
    {105, 229, [](const CPlayerCharacter& u) { return u.attack; }},
    {209, 229, [](const CPlayerCharacter& u) { return u.critical; }},
    {103, 256, [](const CPlayerCharacter& u) { return u.hit; }},
    {211, 256, [](const CPlayerCharacter& u) { return u.avoid; }},
    {103, 297, [](const CPlayerCharacter& u) { return u.stats[STAT_STR]; }},
    {210, 297, [](const CPlayerCharacter& u) { return u.stats[STAT_LUCK]; }},
    {103, 322, [](const CPlayerCharacter& u) { return u.stats[STAT_MAG]; }},
    {210, 322, [](const CPlayerCharacter& u) { return u.stats[STAT_DEF]; }},
    {103, 347, [](const CPlayerCharacter& u) { return u.stats[STAT_SKILL]; }},
    {210, 347, [](const CPlayerCharacter& u) { return u.stats[STAT_RES]; }},
    {103, 372, [](const CPlayerCharacter& u) { return u.stats[STAT_SPEED]; }},
    {210, 372, [](const CPlayerCharacter& u) { return u.stats[STAT_MOVE]; }},
};
constexpr int32_t kClassX = 47, kClassY = 159;
constexpr float kItemListX = 65, kItemListY = 412;
constexpr int32_t kPartnerNameX = 107, kPartnerNameY = 567;

// The battle record, along one row.
struct RecordNumber {
    int32_t x;
    int32_t (*value)(const CPlayerCharacter&);
};
const RecordNumber kRecordNumbers[] = {
    {349, [](const CPlayerCharacter& u) { return u.battleCount; }},
    {489, [](const CPlayerCharacter& u) { return u.winCount; }},
    {609, [](const CPlayerCharacter& u) { return u.lossCount; }},
    {779, [](const CPlayerCharacter& u) { return u.mvpCount; }},
};

bool IsPage(int32_t page) { return page >= 0 && page < kEpiloguePageCount; }

void DrawNumber(int32_t font, int32_t value, int32_t x, int32_t y, float depth, KestaColor color)
{
    // The string's buffer lasts only until this statement ends, so the characters must be used or
    // copied within the call.
    DrawFontString(font, std::to_string(value).c_str(), x, y, depth, color);
}

void DrawPictures(const EndingState& state, int32_t page, KestaColor faded)
{
    campdraw::Cell(kEpiloguePortraitSlot, At(kEpiloguePortraits, "page", page), kPortraitX, kPortraitY, faded,
                   kPageDepth);
    campdraw::Cell(kEpilogueSlot, kFrame, kFrameX, kFrameY, campdraw::kWhite, kPageDepth);
    // A label's y is fixed while its x comes from the state, so the ending can move the labels
    // without a change here. leftLabelX belongs to the lower label and rightLabelX to the upper
    // one.
    campdraw::Cell(kEpilogueSlot, At(kEpilogue, "lower", page), static_cast<float>(state.leftLabelX), kLowerLabelY,
                   faded, kPageDepth);
    campdraw::Cell(kEpilogueSlot, At(kEpilogue, "upper", page), static_cast<float>(state.rightLabelX), kUpperLabelY,
                   faded, kPageDepth);
}

void DrawRecord(const EndingState& state, int32_t character, KestaColor faded)
{
    campdraw::Cell(kEpilogueSlot, kHeader, kHeaderX, kHeaderY, campdraw::kWhite, kPageDepth);
    // Without a unit the header and the panel are still drawn, but no numbers.
    if (const CPlayerCharacter* unit = PlayerUnit(character))
        for (const RecordNumber& n : kRecordNumbers)
            DrawNumber(kPageFont, n.value(*unit), n.x, kRecordY, kPageDepth, faded);
    campdraw::Cell(kEpilogueSlot, kStatusPanel, kPanelX, kPanelY, campdraw::kWhite, kPageDepth);
    DrawEpilogueStatus(state, character);
}

void DrawText(int32_t page, KestaColor faded)
{
    const EpilogueText* text = FindEpilogueText(page, EpilogueTextPartner(page));
    if (!text)
        return;
    // Line k sits 34 below the line before it: the first at 262, the ninth at 262 + 34 * 8 = 534.
    // An empty line keeps its place, so the lines after it do not move up.
    for (int32_t k = 0; k < kEpilogueTextLines; ++k)
        DrawFontString(kPageFont, text->lines[k], kTextX, kTextY + kTextLineStep * k, kPageDepth, faded);
}

}  // namespace

// The bound is the fourteen entries of the table, not the sixteen pages, so pages 14 and 15 give
// -1 as an invalid page does.
int32_t EpilogueCharacter(int32_t page) { return page >= 0 && page < kPlayerPages ? kPageCharacter[page] : -1; }

EpiloguePartnerList EpiloguePartners(int32_t page)
{
    return page >= 0 && page < kPlayerPages ? kPagePartners[page] : EpiloguePartnerList{nullptr, 0};
}

const EpilogueText* FindEpilogueText(int32_t page, int32_t partner)
{
    // A linear scan in which the first match wins. The result points into the constant table, so
    // the caller has nothing to free.
    for (const EpilogueText& text : g_EpilogueTexts)
        if (text.page == page && text.partner == partner)
            return &text;
    return nullptr;
}

int32_t EpilogueTextPartner(int32_t page)
{
    const CPlayerCharacter* unit = PlayerUnit(EpilogueCharacter(page));
    if (!unit)
        return kEpilogueOwnText;
    const EpiloguePartnerList partners = EpiloguePartners(page);
    // The list order settles ties, not the order of the indexes. For page 12 (player 13, partners
    // 6, 7, 12), ranks of 2, 3 and 3 give partner 7, and 12 is not looked at. The test is for
    // equality, so a rank other than 3 does not count.
    for (int32_t i = 0; i < partners.count; ++i)
        if (unit->bondRank[partners.ids[i]] == kBondRankA)
            return partners.ids[i];
    return kEpilogueOwnText;
}

void DrawEpiloguePage(const EndingState& state)
{
    const int32_t page = state.step;
    // This check comes first because the drawing below uses the page to choose rectangles. Past
    // it, the page is 0 to 15.
    if (!IsPage(page))
        return;
    const KestaColor faded = campdraw::White(state.fadeAlpha);
    DrawPictures(state, page, faded);
    // Pages 14 and 15 have no player index to pass on, so they go straight from the pictures to
    // the text.
    if (page < kPlayerPages)
        DrawRecord(state, EpilogueCharacter(page), faded);
    DrawText(page, faded);
}

void DrawEpilogueStatus(const EndingState& state, int32_t character)
{
    CPlayerCharacter* unit = PlayerUnit(character);
    if (!unit)
        return;
    const KestaColor faded = campdraw::White(state.fadeAlpha);
    DrawFontStringEx(kClassFont, unit->className.c_str(), kClassX, kClassY, kStatusDepth, faded);
    for (const StatusNumber& n : kStatusNumbers)
        DrawNumber(kNumberFont, n.value(*unit), n.x, n.y, kStatusDepth, faded);
    unit->DrawItemList(kItemListX, kItemListY);
    // Goes through all players and not just the page's partner list, so two units at rank 3 both
    // pass the test even though the page shows the text of one. The rank comes from GetBondRank
    // here, while EpilogueTextPartner reads the unit's own bondRank array.
    for (int32_t p = 0; p < kPlayerCount; ++p) {
        const CPlayerCharacter* partner = PlayerUnit(p);
        if (p != character && partner && GetBondRank(character, p) == kBondRankA)
            DrawFontString(kPageFont, partner->name.c_str(), kPartnerNameX, kPartnerNameY, kStatusDepth, faded);
    }
}
