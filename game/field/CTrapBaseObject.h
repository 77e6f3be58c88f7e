// A trap on one cell: the base every trap kind shares. The kinds set their
// texts, picture and numbers in their constructors and replace the
// operations they need; the helpers here are the conventions they share
// (who stands on the cell, firing, breaking, re-arming, the defeat forms
// and the drawing of the trap and its panel).
#pragma once

#include "engine/gfx/KestaRect.h"

#include <cstdint>
#include <string>

class CBaseCharacter;
class CEnemyCharacter;
class CPlayerCharacter;

// Which units set a trap off.
enum TrapTargetSide {
    TRAP_TARGETS_ENEMIES = 0,
    TRAP_TARGETS_PLAYERS = 1,
    TRAP_TARGETS_BOTH = 3,
};

enum TrapState {
    TRAP_ARMED = 0,
    TRAP_PENDING = 1,
    TRAP_SPRUNG = 2,
    TRAP_SPENT = 3,
};

// The panel of the trap or event under the cursor: its sheet slot, font
// entry, depth and source cell.
constexpr int32_t kObjectPanelSlot = 40;
constexpr int32_t kObjectPanelFont = 2;
constexpr float kObjectPanelDepth = 32827.0f;
constexpr KestaRect kObjectPanelSource{592, 107, 214, 93};

// Value of CTrapBaseObject::hook for the traps that run only at the turn end.
constexpr int32_t kTrapHookTurnEnd = 2;

class CTrapBaseObject {
public:
    // Names the trap "わな" until a kind sets its own.
    CTrapBaseObject();
    // Virtual: the field and the suspend-save loader delete every kind
    // through this base.
    virtual ~CTrapBaseObject() = default;
    CTrapBaseObject(const CTrapBaseObject&) = delete;
    CTrapBaseObject& operator=(const CTrapBaseObject&) = delete;

    virtual void Update();
    // The own picture with the side (or side-and-direction) tile on top, the
    // lift over a standing unit, and the panel in the panel states.
    virtual void Draw();
    // The information panel while the map cursor is on the trap's cell.
    virtual void DrawInfo();
    virtual void Reset();

    // Back to armed once the cell is empty (players' traps only in the free
    // cursor state); a trap aimed at both sides is never re-armed.
    void RearmWhenClear();

    std::string name;         // shown in the information panel
    std::string description;  // one-line description
    std::string hint;         // text of the hint panel
    int32_t serial = 0;       // index in CField::traps
    int32_t cellX = 0;
    int32_t cellY = 0;
    float pixelX = 0.0f;      // (cell + 3) x 60
    float pixelY = 0.0f;
    float screenX = 0.0f;     // top-left screen position of the last Draw
    float screenY = 0.0f;
    uint8_t removed = 0;
    int32_t imageX = 0;       // picture origin in the trap sheet
    int32_t imageY = 0;
    int32_t param = 0;        // direction of arrow and spring; a bomb's flag or strength
    int32_t phase = 0;
    int32_t frame = 0;
    int32_t power = 0;
    int32_t stageValue = 0;   // stage traps: the placement's value1
    int32_t turnsLeft = 0;
    int32_t targetSide = TRAP_TARGETS_ENEMIES;
    int32_t state = TRAP_ARMED;
    uint8_t visible = 0;
    uint8_t stoodOn = 0;      // latch of the holding traps
    int32_t hook = 0;         // 2: a turn-end trap
    int32_t hintPanel = 0;
    int32_t type = 0;         // trap type id 140-154

protected:
    // ---- Who stands on the cell (the layers of this frame) ----
    // LAYER_UNIT_KIND of the trap's cell; 0 for a cell outside the layers.
    int32_t UnitKindOnCell() const;
    // The enemy or player unit the layers put on the cell; null when the
    // cell holds another kind or nothing, or the index names no unit.
    CEnemyCharacter* EnemyOnCell() const;
    CPlayerCharacter* PlayerOnCell() const;
    // The enemy when the trap reacts to enemies (side 0, or 3 when
    // `bothToo`) and one stands on the cell; likewise for player units.
    CEnemyCharacter* EnemyVictim(bool bothToo = false) const;
    CPlayerCharacter* PlayerVictim(bool bothToo = false) const;

    // ---- Firing ----
    void ShowBurst() const;       // FX_TRAP_BURST at the cell centre
    void ShowCellIcon() const;    // FX_CELL_ICON over the cell
    void PostNews(int32_t kind) const;  // a news line with the trap's type
    void MarkSprung();            // sprung and visible
    // Burst, g_SeTrap, icon, sprung and visible.
    void FireStandard();
    // "罠が壊された！", the unit on the cell released, the trap removed.
    void Break();
    // The player or enemy unit on the cell released (nothing on an empty cell).
    void ReleaseUnitOnCell() const;
    // The hp loss of a trap with its popup at (cell x 60, cell y 60 + 20).
    void Hurt(CBaseCharacter& unit, int32_t damage) const;
    // The player unit `selectedUnit` can no longer take its move back.
    static void LockSelectedMove();
    // A player unit caught in the middle of its walk stops on the trap's
    // cell: the rest of the path was found from the cell it walked from and
    // would lead, from wherever the throw leaves it, onto other units, walls
    // or off the map.
    static void EndWalkHere();
    // A player unit at 0 hp: defeated, the sound, and its action ends.
    static void DefeatPlayer(CPlayerCharacter& unit);
    // An enemy at 0 hp during its action: done, defeated, the sound, and the
    // enemy machine moves on.
    static void DefeatEnemy(CEnemyCharacter& unit);

    // ---- Drawing ----
    // screenX/Y from the cell and the map view's scroll.
    void PlaceOnScreen();
    // One 60 x 60 picture of the trap sheet at the trap's screen position.
    void DrawSheet(const KestaRect& source, uint32_t color = 0xFFFFFFFF) const;
    // Any quad of the trap sheet, white, at `depth`.
    static void DrawSheetQuad(const KestaRect& source, const KestaRect& dest, float depth);
    // The side tile of the target side ((0|60|120, 0)), or the empty source
    // for a side without one.
    KestaRect SideTile() const;
    // The panel 68 pixels higher while a player or enemy unit stands here.
    void LiftOverUnit();
    // The panel states of the kinds that draw themselves: sub-state 9-14.
    static bool InPanelState();
    // The drawing of the kinds with their own pictures: nothing once
    // removed; else the two quads at the trap's screen position, the lift
    // over a standing unit and the panel when `panel` holds.
    void DrawQuads(const KestaRect& first, const KestaRect& second, bool panel, uint32_t secondColor = 0xFFFFFFFF);
};

// The experience the lead player unit gains for a trap that caught, hurt or
// moved an enemy of level `victimLevel`, with its note.
void AwardTrapExp(int32_t victimLevel);
// The experience itself: 20 + the level difference (three times it when the
// lead is above the victim), at least 3.
int32_t TrapExpFor(int32_t leadLevel, int32_t victimLevel);

// Serial of the next trap; whoever creates a trap stamps it and adds 1.
extern int32_t g_NextTrapIndex;

// Particle effects the traps start (the flare and the attack bomb); tests
// listen to them, as the particle system may not run.
using TrapEffectListener = void (*)(int32_t number, float x, float y);
void SetTrapEffectListener(TrapEffectListener listener);
void PlayTrapEffect(int32_t number, float x, float y);
