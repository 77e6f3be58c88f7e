/*
 * Draws the bond screen from the menu's cursors and chosen indices. DrawBondScreen builds its list
 * with the menu's own BuildBondList, so row k on screen is the entry a cursor of k selects.
 * Positions come from the place in the list, while names, ranks and bonuses are looked up by the
 * player index stored there. The rules in Bonds.h decide panel colours, marks and the preview. The
 * blink counter advances once per DrawBondScreen call, so the marks' speed follows the number of
 * draws.
 */
#include "game/camp/BondScreen.h"

#include "game/camp/BondMenu.h"
#include "game/camp/Bonds.h"
#include "game/camp/CampDraw.h"
#include "game/camp/Preparation.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"
#include "game/unit/UnitTypes.h"

#include <algorithm>
#include <cstdio>

int32_t g_BondMarkBlink = 0;

namespace {

namespace SR = SheetRects;

constexpr int32_t kMapWindowSlot = 40;
constexpr int32_t kFaceSlot = 76;
constexpr int32_t kFontList = 0;     // font_black20
constexpr int32_t kFontSmall = 1;    // font_black18
constexpr int32_t kFontPanel = 2;    // font_white18
constexpr int32_t kFontName = 4;     // font_white26

constexpr float kFront = 32767.0f;
constexpr float kText = 32768.0f;
constexpr float kSprite = kCampSpriteDepth;
constexpr KestaColor kGrey = 0xFFBEBEAAu;
constexpr KestaColor kDimBar = 0xC8FFFFFFu;
constexpr KestaColor kDimPointer = 0x96FFFFFFu;

constexpr float kRowStep = 36.0f;
constexpr float kPortraitSide = 200.0f;
constexpr int32_t kBlinkPeriod = 180;
// Also the distance between two ranks' pictures in the "talk" sheet entries, see DrawMarks.
constexpr int32_t kBlinkFrames = 6;  // pictures of the mark
constexpr int32_t kBlinkFrameLength = 6;

constexpr SR::Rect kUnitsPanel = SR::At(SR::kHensei, "units");
constexpr SR::Rect kCommandPanel = SR::At(SR::kHensei, "command");
constexpr SR::Rect kRowBar = SR::At(SR::kHensei, "row hi");
constexpr SR::Rect kPointer = SR::At(SR::kHensei, "ptr");
constexpr SR::Rect kBondPanel = SR::At(SR::kHensei, "bond");
constexpr SR::Rect kPortraitFrame = SR::At(SR::kHensei, "portrait");
constexpr SR::Rect kTitle = SR::At(SR::kHensei, "bond title");
constexpr SR::Rect kSideFrame = SR::At(SR::kMapWindow, "side");

// Indexed directly by the stat code, so the order must follow BondStat. One-character labels sit 8
// further right than two-character ones, in the panels and in the preview alike.
constexpr BondStatLabel kLabels[BOND_STAT_COUNT] = {
    {"力＋", "力", 8, 680},     {"魔力＋", "魔力", 0, 672}, {"技＋", "技", 8, 680}, {"速さ＋", "速さ", 0, 672},
    {"運＋", "運", 8, 680},     {"守備＋", "守備", 0, 672}, {"魔防＋", "魔防", 0, 672},
};
// Read at rank - 1: rank 1 is "C", rank 3 is "A", and rank 0 has no letter.
constexpr const char* kRankLetters[] = {"C", "B", "A"};

// Must hold before anything is read at rank - 1, both the letters and a unit's bonus amounts.
bool IsBonusRank(int32_t rank) { return rank >= 1 && rank <= kBondRankMax; }

void Sprite(int32_t slot, const SR::Rect& source, float x, float y, float w, float h, float depth,
            KestaColor color = kCampWhite)
{
    DrawSpriteSlot(slot, CampRect(source), {x, y, w, h}, color, depth);
}

void Text(int32_t font, const char* text, float x, float y, float depth, KestaColor color = kCampWhite)
{
    DrawFontString(font, text, static_cast<int32_t>(x), static_cast<int32_t>(y), depth, color);
}

void TextP(int32_t font, const char* text, float x, float y, float depth, KestaColor color = kCampWhite)
{
    DrawFontStringEx(font, text, static_cast<int32_t>(x), static_cast<int32_t>(y), depth, color);
}

void Number(int32_t font, int32_t value, float x, float y, float depth)
{
    // Enough for any 32-bit value: the longest, -2147483648, takes 11 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    Text(font, text, x, y, depth);
}

void Portrait(const CPlayerCharacter& unit, float x, float y, float depth)
{
    // The unit supplies only the corner of its face; source and target are both 200 by 200, so the
    // face is not scaled.
    const SR::Rect face{unit.faceX, unit.faceY, static_cast<int>(kPortraitSide), static_cast<int>(kPortraitSide)};
    Sprite(kFaceSlot, face, x, y, kPortraitSide, kPortraitSide, depth);
}

// A unit's two bonus records as (stat, amounts).
struct Bonus {
    // amounts refers to the unit's own values, not a copy, and holds one amount per rank from 1
    // up, at rank - 1.
    int32_t stat;
    const int32_t* amounts;
};
Bonus FirstBonus(const CPlayerCharacter& unit) { return {unit.bondStatA, unit.bondAmountA}; }
Bonus SecondBonus(const CPlayerCharacter& unit) { return {unit.bondStatB, unit.bondAmountB}; }

// ---- Left list ----

void DrawRowBar(int32_t cursor, KestaColor color)
{
    // The cursor is a list position: row 2 lies at 119 + 72 = 191. The pointer and the names use
    // the same step, which keeps the three aligned.
    Sprite(kHenseiSlot, kRowBar, 260, 119 + kRowStep * cursor, 153, 32, kSprite, color);
}

void DrawPointer(int32_t cursor, KestaColor color)
{
    Sprite(kHenseiSlot, kPointer, 218, 114 + kRowStep * cursor, 52, 34, kSprite, color);
}

void DrawListNames(const BondList& list)
{
    // An entry without a unit leaves its row blank; later names keep their places.
    for (int32_t k = 0; k < list.count; ++k)
        if (const CPlayerCharacter* unit = PlayerUnit(list.units[k]))
            Text(kFontList, unit->name.c_str(), 279, 122 + kRowStep * k, kFront, kCampBlack);
}

void DrawTalksLeft()
{
    const int32_t cap = BondTalkCap(g_PrepUnit);
    const int32_t n = CountBondTalks(g_PrepUnit);
    // A count at or above the cap shows the MAX text, so the number drawn is at least 1: with a
    // cap of 5 and 3 talks seen it is 2.
    if (n < cap) {
        Text(kFontList, "残り絆回数", 859, 249, kText);
        Number(kFontList, cap - n, 959, 249, kText);
    } else {
        Text(kFontList, "絆回数MAX !!", 859, 249, kText);
    }
}

// ---- Partner panels ----

void DrawPanelBonus(const Bonus& bonus, int32_t rank, float column, float py)
{
    // A stat code without a label drops the whole bonus, amount included. The caller has already
    // checked that rank is 1 to 3.
    const BondStatLabel* label = FindBondStatLabel(bonus.stat);
    if (!label)
        return;
    TextP(kFontSmall, label->withPlus, column + label->panelOffset, py + 27, kText);
    Number(kFontSmall, bonus.amounts[rank - 1], column + 49, py + 27, kText);
}

void DrawPartnerPanel(int32_t unitIndex, int32_t row)
{
    const CPlayerCharacter* unit = PlayerUnit(unitIndex);
    if (!unit)
        return;
    const float px = 609.0f + 200.0f * static_cast<float>(row % 2);
    const float py = 280.0f + 50.0f * static_cast<float>(row / 2);
    TextP(kFontPanel, unit->name.c_str(), px + 10, py + 1, kText);
    // White only means that the pair has another talk at its present rank; battles still missing
    // or a reached talk cap do not turn it grey. The chosen unit's own panel is grey, as is a pair
    // that has had its last talk, which for a two-talk pair is already at rank 2.
    const bool white = unitIndex != g_PrepUnit && BondTalkExists(g_PrepUnit, unitIndex);
    Sprite(kHenseiSlot, kBondPanel, px, py, 168, 50, kSprite, white ? kCampWhite : kGrey);
    const int32_t rank = GetBondRank(g_PrepUnit, unitIndex);
    if (!IsBonusRank(rank))
        return;  // rank 0 shows the name only; a stray rank shows nothing more
    Text(kFontList, kRankLetters[rank - 1], px + 123, py + 3, kText);
    // These are the bonuses of the panel's unit, at its rank with the chosen one.
    DrawPanelBonus(FirstBonus(*unit), rank, px + 20, py);
    DrawPanelBonus(SecondBonus(*unit), rank, px + 90, py);
}

// ---- Talk-available marks ----

int32_t AdvanceMarkBlink()
{
    // Brings a stray counter back into range, since the picture number below is derived from it.
    if (g_BondMarkBlink < 0 || g_BondMarkBlink >= kBlinkPeriod)
        g_BondMarkBlink = 0;
    if (++g_BondMarkBlink >= kBlinkPeriod)
        g_BondMarkBlink = 0;
    // Each of the first five pictures lasts 6 frames: counter 13 gives picture 2. From 30 on the
    // quotient stays 5, so the last picture stands until the counter wraps at 180.
    return std::min(g_BondMarkBlink, (kBlinkFrames - 1) * kBlinkFrameLength) / kBlinkFrameLength;
}

void DrawMarks(const BondList& list)
{
    const int32_t frame = AdvanceMarkBlink();
    for (int32_t k = 0; k < list.count; ++k) {
        const int32_t x = list.units[k];
        // The same test that decide uses, so a marked partner is one whose talk would be accepted.
        // The chosen unit never marks itself, because a unit has no threshold with itself.
        if (!WouldStartBondTalk(g_PrepUnit, x))
            continue;
        const int32_t rank = GetBondRank(g_PrepUnit, x);  // 0 to 2 for a talk
        // Six pictures per rank, one rank after the other: rank 1 at frame 2 is picture 8.
        const SR::Rect mark = SR::At(SR::kHensei, "talk", rank * kBlinkFrames + frame);
        Sprite(kHenseiSlot, mark, 394, 110 + kRowStep * k, 38, 42, kSprite);
    }
}

// ---- Partner preview ----

void DrawPreviewLabel(const Bonus& bonus, float y)
{
    if (const BondStatLabel* label = FindBondStatLabel(bonus.stat))
        TextP(kFontSmall, label->shortForm, static_cast<float>(label->previewX), y, kFront);
}

void DrawPreviewAmount(const Bonus& bonus, int32_t rank, float x, float y)
{
    if (!FindBondStatLabel(bonus.stat))
        return;
    Text(kFontSmall, "+", x - 13, y, kFront);
    Number(kFontSmall, bonus.amounts[rank - 1], x, y, kFront);
}

void DrawRankBadge(int32_t rank, float x)
{
    const SR::Rect badge = SR::At(SR::kHensei, "rank", rank);
    Sprite(kHenseiSlot, badge, x, 70, 38, 42, kFront);
}

// Shows up to two columns: the present rank at 692 and the next at 772. At rank 1 with the
// threshold reached, they hold amounts[0] and amounts[1]. At rank 0 only the next can appear, at
// rank 3 only the present one.
void DrawBonusPreview(const CPlayerCharacter& partner)
{
    const int32_t rank = GetBondRank(g_PrepUnit, g_PrepPartner);
    // Asks for the shared battles alone, so the next column can show while a talk cap or the
    // single rank A partner rule still refuses the talk.
    const bool reached = BondThresholdReached(g_PrepUnit, g_PrepPartner);  // rank 0 to 2 only
    const Bonus first = FirstBonus(partner), second = SecondBonus(partner);
    if (IsBonusRank(rank) || reached) {
        DrawPreviewLabel(first, 150);
        DrawPreviewLabel(second, 200);
    }
    if (IsBonusRank(rank)) {
        DrawRankBadge(rank, 690);
        DrawPreviewAmount(first, rank, 692, 171);
        DrawPreviewAmount(second, rank, 692, 220);
    }
    if (reached) {
        DrawRankBadge(rank + 1, 772);
        Text(kFontSmall, "→", 722, 171, kFront);
        // Without a label the second line has no text or amount either, so it gets no arrow.
        if (FindBondStatLabel(second.stat))
            Text(kFontSmall, "→", 722, 220, kFront);
        DrawPreviewAmount(first, rank + 1, 772, 171);
        DrawPreviewAmount(second, rank + 1, 772, 220);
    }
}

void DrawPartner()
{
    DrawPointer(g_PrepPartnerCursor, kCampWhite);
    DrawRowBar(g_PrepPartnerCursor, kCampWhite);
    const CPlayerCharacter* partner = PlayerUnit(g_PrepPartner);
    // The pointer and bar are already drawn here; only the portrait, name and preview need an
    // existing unit.
    if (!partner)
        return;
    Portrait(*partner, 463, 13, 32782.0f);
    TextP(kFontName, partner->name.c_str(), 510, 217, kFront);
    DrawBonusPreview(*partner);
}

}  // namespace

const BondStatLabel* FindBondStatLabel(int32_t bondStat)
{
    // The range test protects the table lookup; callers take null as "draw no bonus".
    return bondStat >= 0 && bondStat < BOND_STAT_COUNT ? &kLabels[bondStat] : nullptr;
}

void DrawBondScreen()
{
    const BondList list = BuildBondList();
    const bool choosingPartner = g_BondMenuState == 1;
    const CPlayerCharacter* unit = PlayerUnit(g_PrepUnit);

    Sprite(kHenseiSlot, kUnitsPanel, 164, 0, 350, 720, kSprite);
    DrawListNames(list);
    // While a partner is chosen the unit's row stays visible but dimmed, and DrawPartner adds the
    // full-colour cursor of the list that takes input.
    DrawRowBar(g_PrepUnitCursor, choosingPartner ? kDimBar : kCampWhite);
    DrawPointer(g_PrepUnitCursor, choosingPartner ? kDimPointer : kCampWhite);
    // g_PrepUnit may name no unit. CountBondTalks would then return 0 and the full cap would
    // appear as talks left.
    if (unit)
        DrawTalksLeft();
    Sprite(kHenseiSlot, kCommandPanel, 520, 0, 520, 720, kSprite);
    Sprite(kMapWindowSlot, kSideFrame, 1078, 0, 202, 722, 32817.0f);
    Sprite(kHenseiSlot, kPortraitFrame, 439, 0, 384, 276, 32790.0f);
    if (unit) {
        Portrait(*unit, 823, 12, kSprite);
        TextP(kFontName, unit->name.c_str(), 865, 215, kFront);
    }
    for (int32_t k = 0; k < list.count; ++k)
        DrawPartnerPanel(list.units[k], k);
    DrawMarks(list);
    if (choosingPartner)
        DrawPartner();
    Sprite(kHenseiSlot, kTitle, 165, 9, 340, 110, kSprite);
}
