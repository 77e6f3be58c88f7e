// The moving unit's path on the map (state 11): an arrow piece on every
// path cell, turned in quarter turns, and the gauge of the movement left.
#include "game/battle/BattleMapDraw.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/CampDraw.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"
#include "game/unit/UnitDraw.h"

#include "engine/gfx/KestaSprite.h"

#include <algorithm>

namespace {

using unitdraw::kSlotMapWindow;
constexpr float kPathDepth = 32845.0f;
constexpr float kGaugeDepth = 32800.0f;
constexpr int32_t kQuarterTurn = 16384;
constexpr float kPointWidth = 22.0f;
constexpr float kGaugeX = 530.0f;
constexpr float kGaugeY = 640.0f;
constexpr int32_t kMaxGaugePoints = 10;  // the gauge's width in points

enum Piece { PIECE_START = 0, PIECE_STRAIGHT = 1, PIECE_CORNER = 2, PIECE_HEAD = 3 };

// The cell edge a direction code leaves by, clockwise from the top: 8 top,
// 6 right, 2 bottom, 4 left; -1 for a code that is no direction.
int32_t EdgeOf(int32_t dir)
{
    switch (dir) {
    case 8: return 0;
    case 6: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return -1;
    }
}

// The pieces point up unturned; the corner joins the bottom and right edges.
int32_t StraightTurns(int32_t dir) { return EdgeOf(dir); }

int32_t CornerTurns(int32_t in, int32_t out)
{
    const int32_t entry = (EdgeOf(in) + 2) % 4;
    const int32_t exit = EdgeOf(out);
    // The two joined edges are k and k + 1 (clockwise); the unturned corner
    // has k = 1.
    const int32_t k = (entry + 1) % 4 == exit ? entry : exit;
    return (k + 3) % 4;
}

void DrawPiece(Piece piece, int32_t x, int32_t y, int32_t turns)
{
    if (static_cast<size_t>(kSlotMapWindow) >= g_SpriteTable.size())
        return;
    const KestaRect source = campdraw::ToKesta(SheetRects::At(SheetRects::kMapWindow, "arrow", piece));
    const KestaRect dest = {unitdraw::CellScreenX(x), unitdraw::CellScreenY(y), source.w, source.h};
    KestaSprite::DrawSquareRotate(g_SpriteTable[kSlotMapWindow].sprite, dest, kPathDepth, &source, campdraw::kWhite,
                                  turns * kQuarterTurn, 1, 0.0f, 0.0f, false);
}

void Step(int32_t dir, int32_t& x, int32_t& y)
{
    x += dir == 6 ? 1 : dir == 4 ? -1 : 0;
    y += dir == 2 ? 1 : dir == 8 ? -1 : 0;
}

// The codes of the path up to its end or its first code that is no
// direction (a damaged save).
int32_t PathLength(const CMapCursor& c)
{
    int32_t n = 0;
    const int32_t limit = std::min(std::max(c.stepsLeft, 0), kCursorPathLength);
    while (n < limit && EdgeOf(c.path[n]) >= 0)
        ++n;
    return n;
}

void DrawGauge(int32_t pointsLeft)
{
    const SheetRects::Rect frame = SheetRects::At(SheetRects::kMapWindow, "move gauge");
    campdraw::Cell(kSlotMapWindow, frame, kGaugeX, kGaugeY, campdraw::kWhite, kGaugeDepth);
    const int32_t points = std::min(std::max(pointsLeft, 0), kMaxGaugePoints);
    if (points == 0)
        return;
    const KestaRect point = campdraw::ToKesta(SheetRects::At(SheetRects::kMapWindow, "move point"));
    unitdraw::DrawCell(kSlotMapWindow, point, {kGaugeX, kGaugeY, kPointWidth * static_cast<float>(points), point.h},
                       kGaugeDepth - 1.0f);
}

}  // namespace

void DrawMovePath()
{
    const CMapCursor& c = g_MapCursor;
    const int32_t n = PathLength(c);
    if (n == 0)
        return;
    int32_t x = c.startX, y = c.startY;
    DrawPiece(PIECE_START, x, y, StraightTurns(c.path[0]));
    for (int32_t i = 0; i < n; ++i) {
        Step(c.path[i], x, y);
        if (i == n - 1)
            DrawPiece(PIECE_HEAD, x, y, StraightTurns(c.path[i]));
        else if (c.path[i + 1] == c.path[i])
            DrawPiece(PIECE_STRAIGHT, x, y, StraightTurns(c.path[i]));
        else
            DrawPiece(PIECE_CORNER, x, y, CornerTurns(c.path[i], c.path[i + 1]));
    }
    DrawGauge(c.movePoints - n);
}
