// The bombs: magic bomb and attack bomb go off under a unit of their side,
// the time bomb at its third turn end; each blasts the 3 x 3 square around
// itself and hurts every unit in it, whatever its side.
#include "game/field/TrapKinds.h"

#include "game/battle/CBattleMap.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitSound.h"

#include <algorithm>

namespace {

constexpr int32_t kMagicBombPower = 10;
constexpr int32_t kSlashEffect = 15;
// Indexed by the attack bomb's param.
constexpr int32_t kBombPowers[] = {10, 15, 20};  // by strength 0-2

bool Reacts(int32_t targetSide, int32_t side)
{
    return targetSide == side || targetSide == TRAP_TARGETS_BOTH;
}

}  // namespace

// Cells off the map are skipped, so a bomb in a map corner reaches only four of its nine cells.
// The position is stored in pixels, 60 to a cell, before the unit is hit, because BlastUnit and
// BlastExtra place their effects by it.
void CBlastTrap::BlastCell(int32_t column, int32_t row)
{
    if (!IsCellOnMap(column, row))
        return;
    const int32_t index = g_Field.Cell(LAYER_UNIT_INDEX, column, row);
    if (index >= 0)
        blastUnit = index;
    blastX = column * 60;
    blastY = row * 60;
    const int32_t kind = g_Field.Cell(LAYER_UNIT_KIND, column, row);
    if (kind == CELL_PLAYER)
        BlastPlayer();
    else if (kind == CELL_ENEMY)
        BlastEnemy();
    else if (kind >= CELL_OTHER && kind <= CELL_OTHER + 2)
        BlastOther();
}

void CBlastTrap::BlastPlayer()
{
    if (CPlayerCharacter* unit = ListEntry(g_Field.players, blastUnit))
        BlastUnit(*unit, true);
}

void CBlastTrap::BlastEnemy()
{
    if (CEnemyCharacter* unit = ListEntry(g_Field.enemies, blastUnit))
        BlastUnit(*unit, false);
}

void CBlastTrap::BlastOther()
{
    if (COtherCharacter* unit = ListEntry(g_Field.others, blastUnit))
        BlastUnit(*unit, false);
}

// The steps shared by all bombs; the kinds differ through BlastDamage and BlastExtra. A fully
// resisted blast still shows its number, 0.
void CBlastTrap::BlastUnit(CBaseCharacter& unit, bool player)
{
    const int32_t damage = BlastDamage(unit);
    unit.hp -= damage;
    g_Field.AddEffect(FX_NUMBER, static_cast<float>(damage), -0.5f, static_cast<float>(blastX),
                      static_cast<float>(blastY) + 20.0f);
    // Runs before the defeat check, so a fatal hit is also added to a player's damageTaken.
    BlastExtra(unit, damage, player);
    if (unit.hp <= 0) {
        unit.defeated = 1;
        PlayUnitSound(g_SeEnemydead);
    }
}

// Does nothing by default; the magic bomb and the attack bomb add their own part.
void CBlastTrap::BlastExtra(CBaseCharacter&, int32_t, bool) const {}

// The middle cell is included, so the unit that set the bomb off is hit too.
void CBlastTrap::Explode()
{
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            BlastCell(cellX + dx, cellY + dy);
    // Comes after the MarkSprung call in SetOff, so the bomb ends as spent and not as sprung.
    state = TRAP_SPENT;
    removed = 1;
}

// Explode comes last because it marks the trap as removed; the burst, sound, icon and news are all
// started before that.
void CBlastTrap::SetOff(int32_t newsKind)
{
    ShowBurst();
    PlayUnitSound(g_SeTrap);
    ShowCellIcon();
    PostNews(newsKind);
    ++turnsLeft;
    MarkSprung();
    Explode();
}

// ---- Magic bomb ----

void CTrap_MagicBomb::Update()
{
    // A placed magic bomb keeps side 3: any player or enemy unit sets it off.
    if (CPlayerCharacter* unit = Reacts(targetSide, TRAP_TARGETS_PLAYERS) ? PlayerOnCell() : nullptr) {
        unit->canUndoMove = 0;
        // Here param is the trigger flag, unlike in the attack bomb, where it is the strength.
        param = 1;
    } else if (Reacts(targetSide, TRAP_TARGETS_ENEMIES) && EnemyOnCell()) {
        param = 1;
    }
    if (param == 1)
        SetOff(FX_NEWS_ENEMY);
}

int32_t CTrap_MagicBomb::BlastDamage(const CBaseCharacter& unit) const
{
    // Magic damage is lowered by resistance: a stat of 4 leaves 6, and 10 or more leaves 0.
    return Resisted(kMagicBombPower, unit.effStats[STAT_RES]);
}

void CTrap_MagicBomb::BlastExtra(CBaseCharacter& unit, int32_t damage, bool player) const
{
    if (player)
        static_cast<CPlayerCharacter&>(unit).damageTaken += damage;
}

// ---- Time bomb ----

void CTrap_TimeBomb::Update()
{
    // A count a save left at 0 or below explodes now instead of keeping the
    // turn end waiting for a trap that never finishes.
    if (--turnsLeft <= 0) {
        turnsLeft = 0;
        SetOff(FX_NEWS_PLAYER);
        return;
    }
    state = TRAP_ARMED;
}

int32_t CTrap_TimeBomb::BlastDamage(const CBaseCharacter& unit) const
{
    return Resisted(power, unit.effStats[STAT_RES]);
}

// ---- Attack bomb ----

void CTrap_Bomb::Update()
{
    // Strength 2 gives a power of 20. A param outside 0 to 2 keeps the power the trap already has.
    if (param >= 0 && param <= 2)
        power = kBombPowers[param];
    if (CPlayerCharacter* unit = targetSide == TRAP_TARGETS_PLAYERS ? PlayerOnCell() : nullptr) {
        unit->canUndoMove = 0;
        // The trigger is kept in phase because param holds the strength, and a strength of 1 would
        // otherwise set the bomb off by itself.
        phase = 1;
    } else if (targetSide == TRAP_TARGETS_ENEMIES && EnemyOnCell()) {
        phase = 1;
    }
    if (phase == 1)
        SetOff(FX_NEWS_ENEMY);
}

int32_t CTrap_Bomb::BlastDamage(const CBaseCharacter& unit) const
{
    // Physical damage, so defence counts here where the other two bombs use resistance.
    return Resisted(power, unit.effStats[STAT_DEF]);
}

void CTrap_Bomb::BlastExtra(CBaseCharacter& unit, int32_t damage, bool player) const
{
    if (player)
        static_cast<CPlayerCharacter&>(unit).damageTaken += damage;
    // Played once for each unit hit, at the cell BlastCell stored, and not once for the whole
    // explosion.
    PlayTrapEffect(kSlashEffect, blastX + 210.0f, blastY + 240.0f);
}

void CTrap_Bomb::Draw()
{
    if (visible != 1 && state != TRAP_SPRUNG)
        return;
    const KestaRect own{static_cast<float>(imageX), static_cast<float>(imageY), kFieldCellPixels, kFieldCellPixels};
    DrawQuads(own, param == 0 ? SideTile() : own, g_PrepScreen == 1 || InPanelState());
}
