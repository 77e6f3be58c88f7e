// The battle map's information panel and its two result screens: game over
// and stage clear, whose animation members advance as they are drawn.
#include "game/battle/BattleMapDraw.h"
#include "game/battle/CBattleMap.h"
#include "game/camp/CampDraw.h"
#include "game/field/CField.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/ChapterTable.h"
#include "game/shell/SheetRects.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitDraw.h"

#include <algorithm>
#include <string>

namespace {

using unitdraw::Pitch;

using unitdraw::kSlotMapWindow;
constexpr int32_t kSlotResult = 82;
constexpr int32_t kFont = unitdraw::kFontWhite;
constexpr float kPanelDepth = 32800.0f;
constexpr float kResultDepth = 32762.0f;
constexpr float kTextDepth = 32760.0f;
constexpr int32_t kAlphaMax = 255;
constexpr int32_t kPlayerUnits = 14;  // ids 0-13

// All text here shares one fixed-pitch font. The default depth is two below the result sheet's and
// forty below the panel's, so callers give a depth only to leave that layer.
void Text(const std::string& text, float x, float y, float depth = kTextDepth)
{
    unitdraw::DrawText(kFont, Pitch::Fixed, text, x, y, depth);
}

// The destination takes the cell's own width and height, so nothing is scaled; fading comes only
// from the alpha of the white tint.
void DrawCell(int32_t slot, const SheetRects::Rect& cell, float x, float y, int32_t alpha, float depth)
{
    unitdraw::DrawCell(slot, campdraw::ToKesta(cell), {x, y, static_cast<float>(cell.w), static_cast<float>(cell.h)},
                       depth, campdraw::White(alpha));
}

void Result(const char* name, int32_t index, float x, float y, int32_t alpha)
{
    DrawCell(kSlotResult, SheetRects::At(SheetRects::kGameOver, name, index), x, y, alpha, kResultDepth);
}

// `value` moved by `step` toward `limit`, never past it.
int32_t Toward(int32_t value, int32_t step, int32_t limit)
{
    // The sign of the step picks the clamp: 250 with step 15 and limit 255 gives 255, and 690 with
    // step -15 and limit 682 gives 682. At the limit the value stays put, so callers can repeat
    // the call on every draw.
    return step > 0 ? std::min(limit, value + step) : std::max(limit, value + step);
}

constexpr float kPanelX = 1078.0f;

}  // namespace

void DrawMapInfoPanel()
{
    DrawCell(kSlotMapWindow, SheetRects::At(SheetRects::kMapWindow, "side"), kPanelX, 0.0f, kAlphaMax, kPanelDepth);
    Text(ChapterLabel(g_Chapter), 1100.0f, 35.0f);
    Text(ChapterTitle(g_Chapter), 1110.0f, 60.0f);
    unitdraw::DrawInt(kFont, g_TurnCount, 1140.0f, 90.0f, kTextDepth);
    unitdraw::DrawInt(kFont, g_Field.livingPlayers, 1122.0f, 260.0f, kTextDepth);
    unitdraw::DrawInt(kFont, g_Field.livingEnemies, 1182.0f, 260.0f, kTextDepth);
    unitdraw::DrawInt(kFont, g_Field.livingOthers, 1242.0f, 260.0f, kTextDepth);
    DrawTerrainInfo();
    Text(VictoryCondition(g_Chapter), 1100.0f, 150.0f);
    Text(DefeatCondition(g_Chapter), 1100.0f, 210.0f);
}

// Each draw moves the members one step, so the speed follows the number of draws while the later
// stages wait for stateFrames. A fade from 0 by 4 is full after 64 draws, the last step being cut
// from 256 to 255.
void DrawGameOver()
{
    CBattleMap& map = g_BattleMap;
    const int32_t f = map.stateFrames;
    map.resultFadeA = Toward(map.resultFadeA, 4, kAlphaMax);
    Result("over", 0, 0.0f, 100.0f, map.resultFadeA);
    if (f >= 50) {
        map.resultFadeB = Toward(map.resultFadeB, 3, kAlphaMax);
        Result("over2", 0, 0.0f, 100.0f, map.resultFadeB);
    }
    if (f >= 110) {
        // The two pieces close in on each other: the first moves right and stops at 359, the
        // second moves left and stops at 682.
        map.resultSlideA = Toward(map.resultSlideA, 15, 359);
        map.resultSlideB = Toward(map.resultSlideB, -15, 682);
        Result("slide", 0, static_cast<float>(map.resultSlideA), 420.0f, kAlphaMax);
        Result("slide", 1, static_cast<float>(map.resultSlideB), 420.0f, kAlphaMax);
    }
}

// Uses the same fade members as the game over screen, so they need their starting values before
// either screen begins. From 0, the first fade takes 17 draws and the second 26.
void DrawStageClear()
{
    CBattleMap& map = g_BattleMap;
    const int32_t f = map.stateFrames;
    map.resultFadeA = Toward(map.resultFadeA, 15, kAlphaMax);
    Result("over2", 0, 0.0f, 210.0f, map.resultFadeA);
    if (f >= 20) {
        map.resultFadeB = Toward(map.resultFadeB, 10, kAlphaMax);
        Result("clear left", 0, 0.0f, 260.0f, map.resultFadeB);
        Result("clear right", 0, 640.0f, 260.0f, map.resultFadeB);
    }
    if (f >= 40) {
        // This one runs the other way, from its starting alpha down to 0, so the effect vanishes
        // while the titles stay.
        map.resultAlpha = Toward(map.resultAlpha, -10, 0);
        Result("clear fx", 0, 440.0f, 240.0f, map.resultAlpha);
        Result("clear fx", 1, 440.0f, 360.0f, map.resultAlpha);
    }
    unitdraw::DrawInt(kFont, g_TurnCount, 700.0f, 450.0f, kTextDepth);
    const int32_t mvp = map.mvpUnit;
    // The name is left out when the index is negative, past the list, not below 14 or an empty
    // slot; the turn count is drawn regardless.
    if (mvp >= 0 && mvp < static_cast<int32_t>(g_Field.players.size()) && mvp < kPlayerUnits && g_Field.players[mvp])
        Text(g_Field.players[mvp]->name, 700.0f, 490.0f);
}
