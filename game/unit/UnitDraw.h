// What the unit drawing shares: the image slots and font entries it draws
// from, its depths, and the guarded draws that keep every source cell inside
// its image, so that a unit value no sheet holds (a sprite row, a map mark,
// an item kind) draws nothing rather than a stray piece of the sheet.
#pragma once

#include "engine/gfx/KestaRect.h"

#include <cstdint>
#include <string>

class CBaseCharacter;

namespace unitdraw {

// Image slots of the shared sprite table.
constexpr int32_t kSlotDot = 37;         // shadows, range tiles
constexpr int32_t kSlotMapWindow = 40;   // hover panel, its gauge, bond hearts
constexpr int32_t kSlotCommand = 41;     // command menu, trade cursor
constexpr int32_t kSlotStatus = 43;      // status page, number badges
constexpr int32_t kSlotHpGauge = 48;     // HP bar under the sprite
constexpr int32_t kSlotMapSprite = 60;   // + sheet index (player, human, monster, other, boss)
constexpr int32_t kSlotActedSprite = 65; // the same sheets greyed
constexpr int32_t kSlotPanelSprite = 70; // the same sheets, bound again for the side panel
constexpr int32_t kSlotStatusIcon = 75;
constexpr int32_t kSlotGameConfig = 81;  // trade window
constexpr int32_t kSlotItemSet = 83;     // item kind icons

// Font entries: 1 black, 2 white.
constexpr int32_t kFontBlack = 1;
constexpr int32_t kFontWhite = 2;

constexpr KestaColor kWhite = 0xFFFFFFFFu;

// Depths (smaller is nearer).
constexpr float kDepthMapSprite = 32837.0f;
constexpr float kDepthShadow = 32840.0f;
// The map icons and hearts sit just in front of the sprite they mark.
constexpr float kDepthMapIcon = 32835.0f;
constexpr float kDepthPanel = 32827.0f;
constexpr float kDepthPanelText = 32767.0f;
constexpr float kDepthPanelSprite = 32769.0f;
constexpr float kDepthNumber = 32825.0f;

// A cell of `slot`'s image drawn at `dest` (stretched to its size); nothing
// when the cell does not lie wholly inside the image or the slot is empty.
void DrawCell(int32_t slot, const KestaRect& source, const KestaRect& dest, float depth, KestaColor color = kWhite);
// The same, unstretched, at (x, y).
void DrawCellAt(int32_t slot, float sx, float sy, float w, float h, float x, float y, float depth,
                KestaColor color = kWhite);

// Texts on a font entry: fixed pitch or proportional.
enum class Pitch { Fixed, Proportional };
void DrawText(int32_t font, Pitch pitch, const std::string& text, float x, float y, float depth,
              KestaColor color = kWhite);
// A number printed with "%d".
void DrawInt(int32_t font, int32_t value, float x, float y, float depth, KestaColor color = kWhite);

// The unit's sheet: 0 player, 1 human enemy, 2 monster, 3 third faction,
// 4 boss; -1 for a kind no sheet serves.
int32_t SheetOf(const CBaseCharacter& unit);
// The current walk image's cell on the unit's sheet (0 to 3 along the
// sheet, downward for unit 85).
KestaRect WalkCell(const CBaseCharacter& unit);
// Whether the map cursor is on the unit's cell.
bool CursorOnUnit(const CBaseCharacter& unit);

// Map position of a cell column or row on screen (the map view's scroll
// taken off).
float CellScreenX(int32_t x);
float CellScreenY(int32_t y);

}  // namespace unitdraw
