// The fourteen trap kinds. Their constructor values are one table (texts,
// side, count, hook, power, param, hint panel, picture); each class adds its
// behaviour and, for some, its own drawing.
#pragma once

#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"

#include <cstdint>

// Constructor values of one kind.
struct TrapKindRow {
    int32_t type;
    const char* name;
    const char* description;
    const char* hint;
    int32_t targetSide;
    int32_t turnsLeft;
    int32_t hook;
    int32_t power;
    int32_t param;
    int32_t hintPanel;
    int32_t imageX;
    int32_t imageY;
    uint8_t visible;
};

// The row of a type id; null for an id that has none.
const TrapKindRow* FindTrapKind(int32_t type);
// Gives a trap the constructor values of its kind's row (nothing for an id
// without one).
void ApplyTrapKind(CTrapBaseObject& trap, int32_t type);

// What the kinds share: whether a unit breaks traps (either breaker flag),
// a power less a resisting stat (never below 0), and the screen rectangle of
// a cell-sized picture at (x, y), `h` pixels high.
bool BreaksTraps(const CBaseCharacter& unit);
int32_t Resisted(int32_t power, int32_t stat);
KestaRect TrapCellRect(int32_t x, int32_t y, float h = kFieldCellPixels);

// A trap made with the values of its kind's row (the type too).
template <int32_t Type>
class CTrapKind : public CTrapBaseObject {
public:
    static constexpr int32_t kType = Type;
    CTrapKind() { ApplyTrapKind(*this, Type); }
};

// Leg-hold trap: holds the walking unit of its side that steps on it for
// its count in turns. The net and the pit are the same machine with another
// catch rule and hold.
class CTrap_Torabasami : public CTrapKind<140> {
public:
    void Update() override;
    void Draw() override;

protected:
    bool catchesFlying = false;  // the net catches only flying units
    bool pit = false;            // the pit: hold 2, its own effects and release

private:
    void TryCatch();
    void CatchEnemy(CEnemyCharacter& enemy);
    void CatchPlayer(CPlayerCharacter& unit);
    void Hold();
};

class CTrap_Ami : public CTrap_Torabasami {
public:
    static constexpr int32_t kType = 153;
    CTrap_Ami();
    void Draw() override { CTrapBaseObject::Draw(); }
};

// Pit (also type 149): holds a walking unit so that it cannot act.
class CTrap_Otosiana : public CTrap_Torabasami {
public:
    static constexpr int32_t kType = 141;
    CTrap_Otosiana();
    void Draw() override;
};

// Spike trap: 5 damage, three uses, with its frame animation.
class CTrap_Needle : public CTrapKind<142> {
public:
    void Update() override;
    void Draw() override;
};

// Red spike trap: 30 damage (enemies: less their def), three uses.
class CTrap_RedNeedle : public CTrapKind<143> {
public:
    void Update() override;
    void Draw() override;
};

// Acid: halves the defence of the unit for five turns.
class CTrap_Acid : public CTrapKind<147> {
public:
    void Update() override;
};

// Flare trap: 15 magic damage with a fire effect; one use.
class CTrap_Fire : public CTrapKind<148> {
public:
    void Update() override;
};

// Heavy water: res and move penalties; stops an enemy; one use.
class CTrap_HeavyWater : public CTrapKind<150> {
public:
    void Update() override;
};

// Arrow: a turn-end trap that shoots along its direction at units of its
// side and hurts the first unit it meets.
class CTrap_Arrow : public CTrapKind<144> {
public:
    void Update() override;
    void Draw() override;
    // Phase and frame back to 0 after a shot.
    void Reset() override;
    // Hits the unit on the arrow's cell or ends the flight at a wall, the
    // map's edge or the end of the range.
    void HitCell();

    float arrowX = 0.0f;  // field pixels of the arrow (cell x 60)
    float arrowY = 0.0f;
    int32_t arrowCellX = 0;
    int32_t arrowCellY = 0;
    int32_t travelled = 0;
    int32_t range = 8;

private:
    void Look();
    void Aim();
    void Fly();
    // One shot less, spent, removed at 0, and the burst at (x, y)'s centre.
    void EndShot(int32_t burstX, int32_t burstY);
};

// Spring and slippery floor: both hand the unit to the forced-move queue.
class CPushTrap : public CTrapBaseObject {
public:
    int32_t pushCells = 0;
    uint8_t breakAfterUse = 0;
    int32_t queuedSlot = -1;

protected:
    // Queues the unit with its side in the first free slot (remembered in
    // queuedSlot, -1 when all five are taken).
    void Queue(int32_t unitIndex, int32_t side);
    // A launch of no cells: the unit stays, its entry leaves the queue.
    void Unqueue();
    // The free cells, at most `most`, from the trap's cell in `direction`.
    int32_t FreeCellsAhead(int32_t direction, int32_t most) const;
    // Every queued unit of `side` gets the forced move.
    static void MoveQueued(int32_t side, int32_t direction, int32_t cells);
    // The armed step's common part once a unit of `side` is queued.
    void Catch(int32_t unitIndex, int32_t side, int sound);
    // Counts a use, finds the free cells and hands the queued units their
    // move.
    void Launch(int32_t direction, int32_t most);
    // The sprung and spent steps both kinds share.
    void AfterLaunch();
};

class CTrap_Maruta : public CPushTrap {
public:
    static constexpr int32_t kType = 145;
    CTrap_Maruta();
    void Update() override;
    void Draw() override;
};

class CTrap_Slip : public CPushTrap {
public:
    static constexpr int32_t kType = 152;
    CTrap_Slip();
    void Update() override;
    void Draw() override;

    int32_t slideDirection = 2;

private:
    // The direction the enemy on the floor was moving in.
    void TakeSlideDirection(const CEnemyCharacter& enemy);
};

// Magic bomb, time bomb and attack bomb: blast the 3 x 3 square around
// themselves, every unit whatever its side.
class CBlastTrap : public CTrapBaseObject {
public:
    // The unit of the cell's side hurt by the kind's rule; cells off the
    // map are skipped.
    void BlastCell(int32_t column, int32_t row);
    void BlastPlayer();
    void BlastEnemy();
    void BlastOther();

    int32_t blastUnit = 0;
    int32_t blastX = 0;
    int32_t blastY = 0;

protected:
    // The damage of the kind against `unit`, and its extra for that unit.
    virtual int32_t BlastDamage(const CBaseCharacter& unit) const = 0;
    virtual void BlastExtra(CBaseCharacter& unit, int32_t damage, bool player) const;
    // The nine cells in row order, then spent and removed.
    void Explode();
    // Burst, sound, icon, news, count + 1, sprung and visible, the blast.
    void SetOff(int32_t newsKind);

private:
    void BlastUnit(CBaseCharacter& unit, bool player);
};

template <int32_t Type>
class CBlastKind : public CBlastTrap {
public:
    static constexpr int32_t kType = Type;
    CBlastKind() { ApplyTrapKind(*this, Type); }
};

class CTrap_MagicBomb : public CBlastKind<146> {
public:
    void Update() override;

protected:
    int32_t BlastDamage(const CBaseCharacter& unit) const override;
    void BlastExtra(CBaseCharacter& unit, int32_t damage, bool player) const override;
};

class CTrap_TimeBomb : public CBlastKind<151> {
public:
    void Update() override;

protected:
    int32_t BlastDamage(const CBaseCharacter& unit) const override;
};

class CTrap_Bomb : public CBlastKind<154> {
public:
    void Update() override;
    void Draw() override;

protected:
    int32_t BlastDamage(const CBaseCharacter& unit) const override;
    void BlastExtra(CBaseCharacter& unit, int32_t damage, bool player) const override;
};
