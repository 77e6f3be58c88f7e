// What the player sees of a fight and of its preparation: the fight window
// with both forecasts and HP gauges, the moving pictures, the staff, heal and
// ribbon windows, the experience window and the level-up with its stat list.
// The drawing writes only the presentation members and, in two places, the
// machine's frame (the command window's count in state 15 and the stat
// list's skips).
#include "game/battle/CBattleScene.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/FightDraw.h"
#include "game/battle/FightSeams.h"
#include "game/battle/FightUnits.h"

#include "game/shell/HelpWindow.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/UnitCommands.h"
#include "game/unit/UnitDraw.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace unitdraw;

namespace {

constexpr int32_t kSlotBattle = 42;
constexpr int32_t kFontDamage = 0;
constexpr int32_t kFontName = 2;
constexpr int32_t kFontEffective = 3;
constexpr int32_t kFontHelp = 6;

// The layers step down from window through picture and gauge to text. The level-up pair sits below
// all four, so it keeps its own place relative to the fight window's text; keep this order when
// adding a layer.
constexpr float kDepthWindow = 32800.0f;
constexpr float kDepthPicture = 32796.0f;
constexpr float kDepthGauge = 32794.0f;
constexpr float kDepthText = 32790.0f;
constexpr float kDepthLevelWindow = 32785.0f;
constexpr float kDepthLevelText = 32780.0f;

constexpr int32_t kFullAlpha = 255;
// Added to windowFade once per Draw. From 0 the window reaches the full 255 on the 13th call: 12
// steps give 240 and the next is capped.
constexpr int32_t kFadeStep = 20;
// The blink falls from 255 by 3 per Draw and still shows 150. The next step would give 147, which
// is under kBlinkLow, so it jumps back to 255: a cycle of 36 draws.
constexpr int32_t kBlinkStep = 3;
constexpr int32_t kBlinkLow = 150;
constexpr int32_t kPortraitSize = 200;
constexpr int32_t kGaugeRow = 40;
constexpr int32_t kGaugeRows = 2;
constexpr float kGaugeSegment = 3.0f;
constexpr float kGaugeRowStep = 12.0f;

constexpr SheetRects::Rect Cell(const char* name, int index = 0)
{
    return SheetRects::At(SheetRects::kBattle, name, index);
}

KestaRect Source(const SheetRects::Rect& r)
{
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
}

// A battle-sheet cell at (x, y), unstretched.
void DrawBattleCell(const SheetRects::Rect& r, float x, float y, float depth, KestaColor color = kWhite)
{
    DrawCell(kSlotBattle, Source(r), {x, y, static_cast<float>(r.w), static_cast<float>(r.h)}, depth, color);
}

// Face sheets by unit kind.
constexpr int32_t kFaceSlots[] = {76, 78, 77, 80, 79};

void DrawFace(const CombatantSnapshot& s, float x, float y, KestaColor color)
{
    // A kind outside 0 to 4 has no face sheet and draws nothing, which also keeps the table index
    // in bounds.
    if (s.unitKind < 0 || s.unitKind >= static_cast<int32_t>(std::size(kFaceSlots)))
        return;
    const float size = static_cast<float>(kPortraitSize);
    // faceX and faceY are the top left corner of the face within its sheet; source and target are
    // both 200 pixels square, so the face is not scaled.
    DrawCell(kFaceSlots[s.unitKind], {static_cast<float>(s.faceX), static_cast<float>(s.faceY), size, size},
             {x, y, size, size}, kDepthPicture, color);
}

// Whether a side shows its forecast: it could strike in this fight.
bool LeftStrikes(const CBattleScene& f)
{
    const CombatantSnapshot& s = f.left;
    // All conditions must hold at once: the distance is in reach, uses remain, the weapon is a
    // real one and not an enemy staff, and the unit is neither asleep nor held in a pit. A false
    // result makes DrawSide print dashes.
    return InReach(f.distance, s) && UsesLeftOf(f.leftSide, s) > 0 &&
           !KindIn(s.weaponKind, {0, ITEM_ENEMY_HEAL_STAFF, ITEM_ENEMY_STATUS_STAFF}) &&
           s.ailment != STATUS_SLEEP && s.trapHold != TRAP_HOLD_PIT;
}

bool RightStrikes(const CBattleScene& f)
{
    // The kinds ruled out here are the right side's own staves and the ribbon, where the left
    // side's test names the enemy staves.
    const CombatantSnapshot& s = f.right;
    return InReach(f.distance, s) && UsesLeftOf(f.rightSide, s) > 0 &&
           !KindIn(s.weaponKind, {0, ITEM_HEAL_STAFF, ITEM_STATUS_STAFF, ITEM_RIBBON});
}

// The HP gauge: one 3-pixel segment a point, 40 to a row, two rows at most;
// nothing for a maximum of 0 or less.
void DrawGauge(const CombatantSnapshot& s, float x, float y, KestaColor color)
{
    // This also protects the clamp below, since std::clamp needs an upper bound that is not under
    // its lower bound of 0.
    if (s.maxHp <= 0)
        return;
    const int32_t most = kGaugeRow * kGaugeRows;
    const int32_t maximum = std::min(s.maxHp, most);
    // With 45 of 100 HP the maximum is cut to 80 and 45 segments are lit: 40 in the first row and
    // 5 in the second, followed by 35 empty ones. HP of 80 or more out of 100 therefore looks
    // full.
    const int32_t filled = std::clamp(s.hp, 0, maximum);
    for (int32_t i = 0; i < maximum; ++i) {
        const float sx = x + kGaugeSegment * static_cast<float>(i % kGaugeRow);
        const float sy = y + kGaugeRowStep * static_cast<float>(i / kGaugeRow);
        DrawBattleCell(Cell("hp seg", i < filled ? 1 : 0), sx, sy, kDepthGauge, color);
    }
}

// The x positions that differ between the two halves of the fight window. The heights are shared
// constants below, so both halves always line up.
struct SideLayout {
    float nameX;
    float faceX;
    float usesX;
    float hpX;
    float maxHpX;
    float gaugeX;
    float forecastX;
};

constexpr SideLayout kLeftLayout{190.0f, 149.0f, 457.0f, 340.0f, 400.0f, 190.0f, 400.0f};
constexpr SideLayout kRightLayout{770.0f, 731.0f, 590.0f, 660.0f, 720.0f, 770.0f, 650.0f};
constexpr float kNameY = 205.0f;
constexpr float kUsesY = 47.0f;
constexpr float kHpY = 225.0f;
constexpr float kGaugeY = 250.0f;
constexpr float kDamageY = 75.0f;
constexpr float kHitY = 131.0f;
constexpr float kCritY = 185.0f;
constexpr float kDoubleOffsetX = 48.0f;

void DrawDashes(float x, KestaColor color)
{
    for (float y : {kDamageY, kHitY, kCritY})
        DrawText(kFontDamage, Pitch::Proportional, "--", x, y, kDepthText, color);
}

// Draws one half of the fight window. The caller passes effectiveColor separately from the
// window's fade so that one side's effective damage can blink while everything else fades in
// evenly.
void DrawSide(const CBattleScene& f, const CombatantSnapshot& s, int32_t side, const SideLayout& at, bool strikes,
              bool effective, bool doubles, KestaColor effectiveColor)
{
    const KestaColor fade = FightFadeColor(f.windowFade);
    DrawText(kFontName, Pitch::Proportional, s.name, at.nameX, kNameY, kDepthText, fade);
    DrawFace(s, at.faceX, 0.0f, fade);
    DrawInt(kFontName, UsesLeftOf(side, s), at.usesX, kUsesY, kDepthText, fade);
    DrawInt(kFontName, s.hp, at.hpX, kHpY, kDepthText, fade);
    DrawInt(kFontName, s.maxHp, at.maxHpX, kHpY, kDepthText, fade);
    DrawGauge(s, at.gaugeX, kGaugeY, fade);
    // Dashes replace damage, hit and critical rate together, and the early return also leaves out
    // the double mark.
    if (!strikes) {
        DrawDashes(at.forecastX, fade);
        return;
    }
    if (effective)
        DrawInt(kFontEffective, s.damage, at.forecastX, kDamageY, kDepthText, effectiveColor);
    else
        DrawInt(kFontDamage, s.damage, at.forecastX, kDamageY, kDepthText, fade);
    DrawInt(kFontDamage, s.hitRate, at.forecastX, kHitY, kDepthText, fade);
    DrawInt(kFontDamage, s.critRate, at.forecastX, kCritY, kDepthText, fade);
    if (doubles)
        DrawBattleCell(Cell("double"), at.forecastX + kDoubleOffsetX, kDamageY, kDepthText, fade);
}

// ---- The moving pictures ----

constexpr int32_t kActorStart[8] = {422, 400, -50, 120, 1290, 140, 530, -400};

void MoveActors(CBattleScene& f, bool attack)
{
    // The array holds four x, y pairs: the picture at 0, the two plates at 2 and 4, and the drop
    // at 6. Each call moves them one step towards a limit, so the speed follows the number of
    // draws.
    int32_t* p = f.actorPositions;
    // The picture rises from 400 to 110 in 19 calls; its alpha reaches 255 in 17.
    p[1] = std::max(p[1] - 16, 110);
    f.pictureAlpha = std::min(f.pictureAlpha + 15, kFullAlpha);
    // During step 0 the plates slide in from both sides, the left one from -50 to 490 in 16 calls
    // and the right one from 1290 to 525 in 22. In later steps they wait until frame 10 and then
    // leave by the side they came from.
    if (f.step == 0) {
        p[2] = std::min(p[2] + 35, 490);
        p[4] = std::max(p[4] - 35, 525);
    } else if (f.frame >= 10) {
        p[2] = std::max(p[2] - 50, -300);
        p[4] = std::min(p[4] + 50, 1525);
    }
    // The drop falls only in step 1 of a real attack: from -400 to 905 at 45 a call takes 29
    // calls.
    if (f.step == 1 && attack)
        p[7] = std::min(p[7] + 45, 905);
}

void DrawActors(const CBattleScene& f)
{
    const int32_t* p = f.actorPositions;
    const float fx = static_cast<float>(p[0]);
    // Only the picture uses pictureAlpha; the plates and the drop are drawn opaque and enter by
    // moving.
    DrawBattleCell(Cell("picture"), fx, static_cast<float>(p[1]), kDepthPicture, FightFadeColor(f.pictureAlpha));
    DrawBattleCell(Cell("plate", 0), static_cast<float>(p[2]), static_cast<float>(p[3]), kDepthPicture);
    DrawBattleCell(Cell("plate", 1), static_cast<float>(p[4]), static_cast<float>(p[5]), kDepthPicture);
    DrawBattleCell(Cell("drop"), static_cast<float>(p[6]), static_cast<float>(p[7]), kDepthPicture);
}

// ---- The fight window ----

const char kTargetHelp[] =
    "攻撃するターゲットを決定します。 　武器が複数ある場合は選択切り替えキーで使用する武器の切り替えができます。";

void DrawTargetHelp()
{
    // The text goes into the shared help window first, because the drawing call takes both string
    // and position from there.
    g_HelpWindow.text = kTargetHelp;
    DrawFontStringEx(kFontHelp, g_HelpWindow.text.c_str(), g_HelpWindow.x, g_HelpWindow.y, kDepthText, kWhite);
    DrawHelpBar();
}

void DrawFightWindow(CBattleScene& f)
{
    // Judged by the right side's weapon alone: with a staff or ribbon there, MoveActors leaves the
    // drop where it is.
    const bool attack = !KindIn(f.right.weaponKind, {ITEM_HEAL_STAFF, ITEM_STATUS_STAFF, ITEM_RIBBON});
    MoveActors(f, attack);
    DrawActors(f);
    DrawBattleCell(Cell("fight"), static_cast<float>(f.panelOrigins[2]), static_cast<float>(f.panelOrigins[3]),
                   kDepthWindow, FightFadeColor(f.windowFade));
    // The thrown blade never shows the double mark, even when leftDoubles is set.
    DrawSide(f, f.left, f.leftSide, kLeftLayout, LeftStrikes(f), f.leftEffective,
             f.leftDoubles && f.left.weaponKind != ITEM_ENEMY_THROWN_BLADE, FightFadeColor(f.windowFade));
    // The right side's effective damage gets blinkLevel instead of the window's fade, so only this
    // figure pulses.
    DrawSide(f, f.right, f.rightSide, kRightLayout, RightStrikes(f), f.rightEffective, f.rightDoubles,
             FightFadeColor(f.blinkLevel));
    if (g_BattleMap.subState == BMS_ATTACK)
        DrawTargetHelp();
}

// ---- Staff, heal and ribbon windows ----

struct CaptionRow {
    int32_t item;  // -1: any other
    const char* text;
};

// There is no catch-all row here, so an item number outside 60 to 64 yields no caption.
constexpr CaptionRow kRibbonCaptions[] = {
    {60, "→再行動"}, {61, "→攻撃力UP"}, {62, "→守備力UP"}, {63, "→魔防UP"}, {64, "→速さUP"},
};
// The -1 row matches every item, so it must stay last; rows placed after it would never be
// reached.
constexpr CaptionRow kStatusCaptions[] = {
    {35, "睡眠"}, {36, "混乱"}, {37, "弱体化"}, {38, "弱体化"}, {-1, "異常"},
};

// The first matching row wins. In the status table item 36 finds its own row, while 40 runs on to
// the -1 row; in the ribbon table 40 finds nothing and gives null.
const char* CaptionOf(const CaptionRow* begin, const CaptionRow* end, int32_t item)
{
    for (const CaptionRow* row = begin; row != end; ++row)
        if (row->item == item || row->item == -1)
            return row->text;
    return nullptr;
}

void DrawCaption(const char* text, float x, float y)
{
    // Null is a normal input here, since CaptionOf returns it for an unlisted item.
    if (text)
        DrawText(kFontName, Pitch::Proportional, text, x, y, kDepthText);
}

// The panel, both names, the item with its uses and both portraits.
void DrawSupportFrame(CBattleScene& f, const CombatantSnapshot& user, int32_t userSide, float itemX)
{
    // Relies on Draw having set panelOrigins already: 150 + 80 puts the panel at x 230. Only the
    // panel fades in; the text and portraits appear at once.
    DrawBattleCell(Cell("staff window"), static_cast<float>(f.panelOrigins[2]) + 80.0f, 180.0f, kDepthWindow,
                   FightFadeColor(f.windowFade));
    DrawText(kFontName, Pitch::Proportional, f.left.name, 290.0f, 206.0f, kDepthText);
    DrawText(kFontName, Pitch::Proportional, f.right.name, 690.0f, 206.0f, kDepthText);
    DrawText(kFontName, Pitch::Proportional, user.weaponName, itemX, 242.0f, kDepthText);
    DrawInt(kFontName, UsesLeftOf(userSide, user), 750.0f, 241.0f, kDepthText);
    f.DrawPortraits();
}

void DrawHealFigures(int32_t hp, int32_t preview)
{
    DrawCaption("回復", 236.0f, 223.0f);
    DrawInt(kFontName, hp, 340.0f, 241.0f, kDepthText);
    DrawCaption("→", 380.0f, 241.0f);
    DrawInt(kFontName, preview, 420.0f, 241.0f, kDepthText);
}

// The right side uses the staff and the left side receives it, so the item and its uses come from
// the right and the HP from the left.
void DrawHealWindow(CBattleScene& f)
{
    DrawSupportFrame(f, f.right, f.rightSide, 590.0f);
    // The purifying staff shows a fixed text in place of the HP figures, and healPreview is not
    // read.
    if (f.right.weaponNumber == kPurifyingStaff) {
        DrawCaption("回復", 236.0f, 223.0f);
        DrawCaption("状態異常回復", 320.0f, 241.0f);
        return;
    }
    DrawHealFigures(f.left.hp, f.healPreview);
}

// The mirror of DrawHealWindow: the left side is the user and the right side's HP is shown.
void DrawEnemyHealWindow(CBattleScene& f)
{
    DrawSupportFrame(f, f.left, f.leftSide, 590.0f);
    DrawHealFigures(f.right.hp, f.healPreview);
}

void DrawRibbonWindow(CBattleScene& f)
{
    DrawSupportFrame(f, f.right, f.rightSide, 610.0f);
    DrawCaption(CaptionOf(std::begin(kRibbonCaptions), std::end(kRibbonCaptions), f.right.weaponNumber), 310.0f,
             242.0f);
}

void DrawStatusStaffWindow(CBattleScene& f)
{
    DrawSupportFrame(f, f.right, f.rightSide, 610.0f);
    DrawCaption(CaptionOf(std::begin(kStatusCaptions), std::end(kStatusCaptions), f.right.weaponNumber), 236.0f,
             223.0f);
    DrawInt(kFontName, f.right.hitRate, 356.0f, 242.0f, kDepthText);
    DrawCaption("％", 410.0f, 242.0f);
}

// ---- Experience and level-up ----

constexpr float kExpX = 300.0f;
constexpr float kExpY = 300.0f;

void DrawTwoDigits(int32_t value, float x, float y)
{
    // The clamp keeps both indices within the ten digit cells: 7 is drawn as 0 and 7, and 120 as 9
    // and 9.
    const int32_t v = std::clamp(value, 0, 99);
    DrawBattleCell(Cell("digit", v / 10), x, y, kDepthLevelText);
    DrawBattleCell(Cell("digit", v % 10), x + 19.0f, y, kDepthLevelText);
}

void DrawExpWindow(const CBattleScene& f)
{
    DrawBattleCell(Cell("exp window"), kExpX, kExpY, kDepthLevelWindow);
    const int32_t shown = std::clamp(f.right.exp, 0, 99);
    DrawTwoDigits(shown, kExpX + 62.0f, kExpY + 51.0f);
    // The whole bar cell is stretched to 2 pixels per experience point, so 50 points give a width
    // of 100. At 0 the bar is skipped rather than drawn with no width.
    const SheetRects::Rect bar = Cell("exp bar");
    if (shown > 0)
        DrawCell(kSlotBattle, Source(bar),
                 {kExpX + 113.0f, kExpY + 55.0f, 2.0f * static_cast<float>(shown), static_cast<float>(bar.h)},
                 kDepthLevelText);
    DrawInt(kFontName, f.expGained, kExpX + 290.0f, kExpY + 10.0f, kDepthLevelText);
}

// The frame of step 7 at which each letter starts, in order from left to right.
constexpr int32_t kLetterFrames[kGrowthCount] = {1, 5, 10, 15, 20, 25, 30, 35};
constexpr float kLetterX = 400.0f;
constexpr float kLetterY = 350.0f;
constexpr float kLetterStart = -8.0f;
constexpr float kLetterGravity = 0.5f;
constexpr float kLetterBounce = -0.8f;
constexpr float kLetterBounceAt = 7.0f;

// Outside step 7 every letter counts as shown, so the word stays complete through steps 8 and 9.
bool LetterShown(const CBattleScene& f, int i) { return f.step != 7 || f.frame >= kLetterFrames[i]; }

void MoveLetters(CBattleScene& f)
{
    for (int i = 0; i < kGrowthCount; ++i) {
        // The equality launches a letter on its own frame, clearing the height and speed left from
        // an earlier level-up.
        if (f.step == 7 && f.frame == kLetterFrames[i]) {
            f.letterY[i] = 0.0f;
            f.letterSpeed[i] = kLetterStart;
        }
        if (!LetterShown(f, i))
            continue;
        // Negative speed is upwards. A letter starts at -8 and gains 0.5 a call; the bounce
        // depends on speed, not height, so when the speed reaches 7.5 it is turned into -6.
        f.letterY[i] += f.letterSpeed[i];
        f.letterSpeed[i] += kLetterGravity;
        if (f.letterSpeed[i] > kLetterBounceAt)
            f.letterSpeed[i] *= kLetterBounce;
    }
}

void DrawLetters(const CBattleScene& f)
{
    for (int i = 0; i < kGrowthCount; ++i)
        if (LetterShown(f, i))
            DrawBattleCell(Cell("letter", i), kLetterX + 48.0f * static_cast<float>(i), kLetterY + f.letterY[i],
                           kDepthLevelText);
}

void DrawLevelDigits(int32_t level, float x, float y)
{
    const int32_t v = std::clamp(level, 0, 99);
    DrawBattleCell(Cell("level digit", v / 10), x, y, kDepthLevelText);
    DrawBattleCell(Cell("level digit", v % 10), x + 41.0f, y, kDepthLevelText);
}

void DrawLevelPanel(const CBattleScene& f)
{
    constexpr float x = 300.0f, y = 350.0f;
    DrawBattleCell(Cell("level window"), x, y, kDepthLevelWindow);
    // The snapshot's level is already the new one, so the old level is printed as one less.
    DrawLevelDigits(f.right.level - 1, x + 120.0f, y + 80.0f);
    // In step 8 the new level appears from frame 20. Step 9 has to be named as well, or the figure
    // would vanish again if the frame count starts over there.
    if (f.step == 9 || f.frame >= 20)
        DrawLevelDigits(f.right.level, x + 440.0f, y + 80.0f);
}

// The stat list in reveal order: the snapshot stat (or -1 for maximum HP),
// its growth flag and its place.
struct StatRow {
    int32_t stat;
    int32_t growth;
    int column;
    int row;
};
// The growth column does not follow the stat order: skill reads flag 5, for example, and luck flag
// 2. Moving a row changes when it is revealed, but its stat and flag must stay paired.
constexpr StatRow kStatRows[kGrowthCount] = {
    {STAT_STR, 0, 0, 0},   {STAT_MAG, 1, 0, 1},  {STAT_SKILL, 5, 0, 2}, {STAT_SPEED, 6, 0, 3},
    {STAT_LUCK, 2, 1, 0},  {STAT_DEF, 3, 1, 1},  {STAT_RES, 4, 1, 2},   {-1, kGrowthHp, 1, 3},
};
constexpr int32_t kRevealFirst = 10;
constexpr int32_t kRevealStep = 20;

// Draws all eight stats on every call and reveals the gains one row at a time, at frames 10, 30,
// 50 and so on up to 150.
void DrawStatList(CBattleScene& f)
{
    constexpr float x = 355.0f, y = 440.0f;
    DrawBattleCell(Cell("stats"), x, y, kDepthLevelWindow);
    for (int k = 0; k < kGrowthCount; ++k) {
        const StatRow& r = kStatRows[k];
        const int32_t reveal = kRevealFirst + kRevealStep * k;
        const bool gained = f.growthHits[r.growth];
        const bool shown = f.frame >= reveal && gained;
        const int32_t base = r.stat < 0 ? f.right.maxHp : f.right.stats[r.stat];
        const float cx = x + (r.column == 0 ? 95.0f : 245.0f);
        const float cy = y + 41.0f + 26.0f * static_cast<float>(r.row);
        // A gained stat is printed as the snapshot value plus one from its reveal frame on; until
        // then, and for a stat without a gain, the plain value stands.
        DrawInt(kFontDamage, shown ? base + 1 : base, cx, cy, kDepthLevelText);
        if (shown)
            DrawBattleCell(Cell("gain"), x + (r.column == 0 ? 130.0f : 280.0f), cy, kDepthLevelText);
        // The sound and the skip below belong to the one frame on which the row is revealed.
        if (f.frame != reveal)
            continue;
        // A row without a gain moves the frame to just before the next reveal: at 10 it becomes
        // 29, so an advance by one lands exactly on 30. Setting 30 directly would let that advance
        // step past the equality test. The last row has no successor and skips nothing.
        if (gained)
            PlayFightSound(g_SeParameterup);
        else if (k + 1 < kGrowthCount)
            f.frame = reveal + kRevealStep - 1;
    }
}

// The letters keep moving through steps 7 to 9; the level panel joins at step 8 and the stat list
// at step 9.
void DrawLevelUp(CBattleScene& f)
{
    MoveLetters(f);
    DrawLetters(f);
    if (f.step >= 8)
        DrawLevelPanel(f);
    if (f.step == 9)
        DrawStatList(f);
}

}  // namespace

KestaColor FightFadeColor(int32_t alpha)
{
    // The clamp confines alpha to the top byte over plain white: 128 gives 0x80FFFFFF, and values
    // under 0 or over 255 cannot spill into other bits.
    return (static_cast<uint32_t>(std::clamp(alpha, 0, kFullAlpha)) << 24) | 0x00FFFFFFu;
}

// Must run before the pictures are to enter anew: MoveActors only pushes towards its limits, so
// without this the plates and the drop would begin where the last fight left them.
void CBattleScene::ResetActorPositions()
{
    std::copy(std::begin(kActorStart), std::end(kActorStart), std::begin(actorPositions));
    pictureAlpha = 0;
    windowFade = 0;
}

void CBattleScene::DrawPortraits()
{
    // Third-faction units have no portrait here.
    if (leftSide != SIDE_OTHER)
        DrawFace(left, 230.0f, 0.0f, kWhite);
    if (rightSide != SIDE_OTHER)
        DrawFace(right, 640.0f, 0.0f, kWhite);
}

void CBattleScene::DrawKindIcons() { DrawPortraits(); }

// Advances the fade and the blink, picks exactly one main window and then lays the experience or
// level-up display over it according to step. Since the animations advance here and in the
// helpers, it is meant to run once per frame.
void CBattleScene::Draw()
{
    // Set before the window is chosen, because the fight window and the support frame read entries
    // 2 and 3 as their origin.
    panelOrigins[0] = 559;
    panelOrigins[1] = 0;
    panelOrigins[2] = 150;
    panelOrigins[3] = 0;
    windowFade = std::min(windowFade + kFadeStep, kFullAlpha);
    blinkLevel -= kBlinkStep;
    if (blinkLevel < kBlinkLow)
        blinkLevel = kFullAlpha;

    const bool rightActs = firstStriker == 1;
    // The first match wins, so the order matters. Item use and the trap are tested before the
    // weapon kinds; otherwise a staff in the right side's hand would bring up its own window
    // instead.
    if (leftSide == kFightSideItem && rightActs) {
        DrawItemUseWindow();
    } else if (rightActs && rightSide == SIDE_PLAYER && rightChosenSlot >= 0) {
        DrawTrapWindow();
    } else if (right.weaponKind == ITEM_HEAL_STAFF && rightActs) {
        DrawHealWindow(*this);
    } else if (right.weaponKind == ITEM_RIBBON && rightActs) {
        DrawRibbonWindow(*this);
    } else if (right.weaponKind == ITEM_STATUS_STAFF && rightActs) {
        DrawStatusStaffWindow(*this);
    } else if (left.weaponKind == ITEM_ENEMY_HEAL_STAFF && !rightActs) {
        // Needs the left side to act. An enemy status staff has no branch of its own and ends up
        // in the fight window, where LeftStrikes turns its forecast into dashes.
        DrawEnemyHealWindow(*this);
    } else if (g_BattleMap.subState == BMS_ATTACK) {
        // In this state the drawing itself counts the frames. Starting from 0, the first call
        // shows no window and the second one does, while the fade has already been running.
        ++frame;
        if (frame >= 2)
            DrawFightWindow(*this);
    } else {
        DrawFightWindow(*this);
    }
    if (step == 6)
        DrawExpWindow(*this);
    if (step >= 7 && step <= 9)
        DrawLevelUp(*this);
}
