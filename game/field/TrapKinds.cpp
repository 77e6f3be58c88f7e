// The kinds' constructor values and the traps that act on the unit standing
// on them: leg-hold trap, net, pit, spike, red spike, acid, flare and heavy
// water.
#include "game/field/TrapKinds.h"

#include "game/battle/CBattleMap.h"
#include "game/field/CField.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitSound.h"

#include <algorithm>

namespace {

// Rows are found by their type and not by position, so their order is free and gaps such as 149 do
// no harm. ApplyTrapKind copies a row into a trap.
const TrapKindRow kTrapKinds[] = {
    // type, name, description, hint, side, count, hook, power, param, hint panel, picture, visible
    {140, "トラバサミ", "５ターン足止め！", "踏んだターンは動けません\n飛んでる相手は捕まりません", 0, 5, 0, 0, 0, 1, 0,
     300, 0},
    {141, "落とし穴", "２ターン行動不能！", "", 0, 2, 0, 0, 0, 0, 60, 300, 0},
    {142, "トゲ", "踏むと５ダメージ", "", 0, 3, 0, 0, 0, 0, 0, 240, 0},
    {143, "赤トゲ", "踏んだら死ぬほど痛い", "", 0, 3, 0, 0, 0, 0, 0, 240, 0},
    {144, "アロー", "矢が飛びます。注意！", "", 1, 5, kTrapHookTurnEnd, 8, 0, 0, 0, 0, 1},
    {145, "バネ", "バネで飛ばされる！", "", 0, 2, 0, 0, 2, 0, 0, 0, 0},
    {146, "マジカルボム", "周囲８マスに魔法ダメージ", "", 3, 2, 0, 0, 0, 0, 240, 300, 0},
    {147, "強酸", "踏んだ相手の守備力を下げる", "", 3, 3, 0, 0, 2, 0, 420, 300, 0},
    {148, "フレアトラップ", "１５の魔法ダメージ。", "", 0, 2, 0, 15, 0, 0, 300, 300, 0},
    {150, "ヘヴィウォーター", "移動と魔防を下げる", "", 0, 2, 0, 0, 0, 0, 360, 300, 0},
    {151, "時限危険ボム", "３ターン後に爆発！", "周囲８マスに25の魔法ダメージ", 3, 3, kTrapHookTurnEnd, 25, 2, 1, 240,
     300, 0},
    {152, "滑る床", "３マス先まで滑る！", "", 0, 2, 0, 0, 2, 0, 600, 60, 0},
    {153, "投網", "５ターン足止め！", "踏んだターンは動けません\n飛んでる相手だけ捕まえます", 0, 5, 0, 0, 0, 1, 180,
     300, 0},
    {154, "アタックボム", "周囲８マスに物理ダメージ", "", 3, 2, 0, 10, 0, 0, 240, 300, 0},
};

constexpr int32_t kTurnStartState = 0;  // the battle map's first sub-state of a turn
// Has no area; used in place of the side tile when param is not 0.
constexpr KestaRect kEmpty{0, 0, 0, 0};
constexpr int32_t kNeedleDamage = 5;
constexpr int32_t kRedNeedleDamage = 30;
constexpr int32_t kAcidTurns = 5;
constexpr int32_t kPenaltyRes = 5;
constexpr int32_t kPenaltyMove = 3;
constexpr int32_t kFlareEffect = 10;
constexpr int32_t kEnemyDefeatedStep = 5;
constexpr int32_t kFlareUsedUp = 2;  // the count once the flare or heavy water has fired
constexpr uint32_t kNeedleTileColor = 0xB4FFFFFF;

// Only the second slot protects from harm. BreaksTraps accepts either slot, so an immune unit also
// counts as one that breaks traps.
bool TrapImmune(const CBaseCharacter& unit) { return unit.trapBreaker[1] != 0; }

// The spike picture of frame f while sprung.
KestaRect NeedleFrame(int32_t f)
{
    if (f >= 0 && f <= 7)
        return TrapCellRect((f / 4) * 60 + 60, 240);
    if (f >= 8 && f <= 52)
        return TrapCellRect(180, 240);
    if (f >= 53 && f <= 57)
        return TrapCellRect(240, 240);
    return TrapCellRect(0, 240);
}

}  // namespace

bool BreaksTraps(const CBaseCharacter& unit) { return unit.trapBreaker[0] != 0 || unit.trapBreaker[1] != 0; }

// Damage after a defensive stat, never below 0: 15 against 4 gives 11, and 15 against 20 gives 0.
// A negative stat raises the damage. The subtraction is done in 64 bits so that extreme stats
// cannot overflow it.
int32_t Resisted(int32_t power, int32_t stat)
{
    return static_cast<int32_t>(std::max<int64_t>(0, static_cast<int64_t>(power) - stat));
}

KestaRect TrapCellRect(int32_t x, int32_t y, float h)
{
    return KestaRect{static_cast<float>(x), static_cast<float>(y), kFieldCellPixels, h};
}

// Returns a pointer into the static table, valid for the whole run, or null for a type without a
// row.
const TrapKindRow* FindTrapKind(int32_t type)
{
    for (const TrapKindRow& row : kTrapKinds)
        if (row.type == type)
            return &row;
    return nullptr;
}

// An unknown type leaves the trap exactly as it was.
void ApplyTrapKind(CTrapBaseObject& trap, int32_t type)
{
    const TrapKindRow* row = FindTrapKind(type);
    if (!row)
        return;
    trap.type = row->type;
    trap.name = row->name;
    trap.description = row->description;
    trap.hint = row->hint;
    trap.targetSide = row->targetSide;
    trap.turnsLeft = row->turnsLeft;
    trap.hook = row->hook;
    trap.power = row->power;
    trap.param = row->param;
    trap.hintPanel = row->hintPanel;
    trap.imageX = row->imageX;
    trap.imageY = row->imageY;
    trap.visible = row->visible;
}

// ---- Leg-hold trap, net and pit ----

CTrap_Ami::CTrap_Ami()
{
    ApplyTrapKind(*this, kType);
    // TryCatch compares this flag with the unit's flying state, so the net takes flying units and
    // lets the others pass.
    catchesFlying = true;
}

CTrap_Otosiana::CTrap_Otosiana()
{
    ApplyTrapKind(*this, kType);
    // Selects the pit's own hold type, news and release in the shared catching code.
    pit = true;
}

// Armed leads to sprung and not back: a trap that has caught something stays in Hold until it is
// removed.
void CTrap_Torabasami::Update()
{
    if (state == TRAP_ARMED)
        TryCatch();
    else if (state == TRAP_SPRUNG)
        Hold();
}

void CTrap_Torabasami::TryCatch()
{
    // The latch: a unit already on the cell (one that could not be caught)
    // keeps the next one free until the cell has been empty for a frame.
    if (targetSide == TRAP_TARGETS_ENEMIES) {
        CEnemyCharacter* enemy = EnemyOnCell();
        // Worked out before stoodOn is overwritten on the next line. In the other order any unit
        // present would set the latch first and nothing would ever be caught.
        const bool fire = enemy && (enemy->flying != 0) == catchesFlying && stoodOn == 0;
        stoodOn = enemy ? 1 : 0;
        if (fire)
            CatchEnemy(*enemy);
    } else if (targetSide == TRAP_TARGETS_PLAYERS) {
        CPlayerCharacter* unit = PlayerOnCell();
        const bool fire = unit && (unit->flying != 0) == catchesFlying && stoodOn == 0;
        stoodOn = unit ? 1 : 0;
        if (fire)
            CatchPlayer(*unit);
    }
}

// Pins the enemy to the trap's cell and ends its action, so it cannot walk on.
void CTrap_Torabasami::CatchEnemy(CEnemyCharacter& enemy)
{
    ShowBurst();
    PlayUnitSound(g_SeTrap);
    if (pit)
        ShowCellIcon();
    else
        g_Field.AddEffect(FX_CELL_ICON, 0.0f, 0.0f, cellX * kFieldCellPixels + 30.0f, cellY * kFieldCellPixels + 30.0f);
    MarkSprung();
    enemy.trapHold = pit ? TRAP_HOLD_PIT : TRAP_HOLD_LEGHOLD;
    enemy.SetCell(cellX, cellY);
    g_Field.FinishEnemyAction();
    PostNews(FX_NEWS_PLAYER);
    AwardTrapExp(enemy.level);
    // Comes after the hold is set and the experience awarded, so a trap-breaking enemy is still
    // caught and still counts.
    if (BreaksTraps(enemy))
        Break();
}

// The player's side of CatchEnemy, without experience or trap breaking. A pit leaves canUndoMove
// as it was; the other traps clear it.
void CTrap_Torabasami::CatchPlayer(CPlayerCharacter& unit)
{
    PlayUnitSound(g_SeTrap);
    ShowCellIcon();
    MarkSprung();
    if (!pit)
        unit.canUndoMove = 0;
    unit.trapHold = pit ? TRAP_HOLD_PIT : TRAP_HOLD_LEGHOLD;
    unit.SetCell(cellX, cellY);
    unit.FinishAction();
    PostNews(pit ? FX_NEWS_ENEMY : FX_NEWS_PLAYER);
}

void CTrap_Torabasami::Hold()
{
    // The count goes down only in an update that sees the turn's first sub-state, so it measures
    // turns and not frames. The leg-hold trap's 5 reaches 0 at the fifth such update.
    if (g_BattleMap.subState == kTurnStartState)
        --turnsLeft;
    // The held unit is not remembered but looked up on the cell each time, so it can be null here.
    CBaseCharacter* held = targetSide == TRAP_TARGETS_ENEMIES   ? static_cast<CBaseCharacter*>(EnemyOnCell())
                           : targetSide == TRAP_TARGETS_PLAYERS ? PlayerOnCell()
                                                                : nullptr;
    if (turnsLeft <= 0) {
        if (held) {
            held->trapHold = TRAP_HOLD_FREE;
            // Catching ended the unit's action, so a pit also makes it ready to act again on
            // release. The other traps only lift the hold.
            if (pit)
                held->actionState = ACTION_READY;
        }
        removed = 1;
        return;
    }
    // A held unit that is gone (defeated) frees the trap; a player unit's
    // leg-hold trap stays.
    if (UnitKindOnCell() == 0 && (pit || targetSide == TRAP_TARGETS_ENEMIES))
        removed = 1;
}

void CTrap_Torabasami::Draw() { DrawQuads(param == 0 ? SideTile() : kEmpty, TrapCellRect(0, 300), InPanelState()); }

void CTrap_Otosiana::Draw()
{
    // The picture changes as soon as the pit is no longer armed.
    DrawQuads(param == 0 ? SideTile() : kEmpty, state == TRAP_ARMED ? TrapCellRect(60, 300) : TrapCellRect(120, 300),
              InPanelState());
}

// ---- Spike and red spike ----

void CTrap_Needle::Update()
{
    if (state == TRAP_ARMED) {
        // Restarts the animation that NeedleFrame reads, so each firing plays from the beginning.
        frame = 0;
        if (CPlayerCharacter* unit = PlayerVictim()) {
            FireStandard();
            unit->canUndoMove = 0;
            unit->damageTaken += kNeedleDamage;
            LockSelectedMove();
            // The spike's 5 points are not lowered by any stat, for players and enemies alike.
            Hurt(*unit, kNeedleDamage);
            PostNews(FX_NEWS_PLAYER);
            if (unit->hp < 1)
                DefeatPlayer(*unit);
            --turnsLeft;
        } else if (CEnemyCharacter* enemy = EnemyVictim()) {
            PlayUnitSound(g_SeTrap);
            ShowCellIcon();
            MarkSprung();
            // An immune enemy still springs the spike and uses up one of its firings, but takes no
            // damage and gives no experience.
            if (!TrapImmune(*enemy)) {
                Hurt(*enemy, kNeedleDamage);
                PostNews(FX_NEWS_PLAYER);
                AwardTrapExp(enemy->level);
                if (enemy->hp < 1) {
                    enemy->actionState = ACTION_DONE;
                    g_Field.enemyAiStep = kEnemyDefeatedStep;
                    // The win is credited to the first player unit, whoever placed the trap; the
                    // list may be empty or hold a null entry.
                    if (!g_Field.players.empty() && g_Field.players[0])
                        ++g_Field.players[0]->winCount;
                    g_Field.selectedUnit = 0;
                    enemy->OnDefeated();
                }
            }
            --turnsLeft;
            if (BreaksTraps(*enemy))
                Break();
        }
    } else if (state == TRAP_SPRUNG) {
        ++frame;
        RearmWhenClear();
        // Checked after RearmWhenClear in the same update, so a used-up spike goes even if it
        // could be armed again. With a count of 3 it fires three times.
        if (turnsLeft <= 0)
            removed = 1;
    }
}

void CTrap_Needle::Draw()
{
    // The animation frame counts only while sprung; otherwise the resting picture is used.
    const KestaRect picture = state == TRAP_SPRUNG ? NeedleFrame(frame) : TrapCellRect(0, 240);
    DrawQuads(picture, param == 0 ? SideTile() : picture, InPanelState(), kNeedleTileColor);
}

void CTrap_RedNeedle::Update()
{
    if (state == TRAP_ARMED) {
        if (CPlayerCharacter* unit = PlayerVictim()) {
            FireStandard();
            LockSelectedMove();
            // A player takes the full 30, while an enemy's defence lowers it below: defence 12
            // leaves 18.
            Hurt(*unit, kRedNeedleDamage);
            unit->canUndoMove = 0;
            PostNews(FX_NEWS_PLAYER);
            if (unit->hp < 1)
                DefeatPlayer(*unit);
            --turnsLeft;
        } else if (CEnemyCharacter* enemy = EnemyVictim()) {
            PlayUnitSound(g_SeTrap);
            ShowCellIcon();
            MarkSprung();
            // There is no immunity test here, so even a unit immune to the plain spike is hurt.
            Hurt(*enemy, Resisted(kRedNeedleDamage, enemy->effStats[STAT_DEF]));
            PostNews(FX_NEWS_PLAYER);
            AwardTrapExp(enemy->level);
            if (enemy->hp < 1)
                DefeatEnemy(*enemy);
            --turnsLeft;
        }
    } else if (state == TRAP_SPRUNG) {
        RearmWhenClear();
        if (turnsLeft <= 0)
            removed = 1;
    }
}

void CTrap_RedNeedle::Draw()
{
    DrawQuads(param == 0 ? SideTile() : kEmpty, state == TRAP_SPRUNG ? TrapCellRect(60, 240) : TrapCellRect(0, 240),
              InPanelState());
}

// ---- Acid, flare and heavy water ----

void CTrap_Acid::Update()
{
    if (state == TRAP_ARMED) {
        // Enemies are looked for before players, the reverse of the spikes' order.
        if (CEnemyCharacter* enemy = EnemyVictim(true)) {
            // An immune enemy breaks the trap without setting it off. One that only breaks traps
            // does both: the trap breaks, and the enemy still gets the ailment.
            if (BreaksTraps(*enemy))
                Break();
            if (!TrapImmune(*enemy)) {
                FireStandard();
                enemy->ailment = STATUS_ACID;
                enemy->ailmentTurns = kAcidTurns;
                PostNews(FX_NEWS_PLAYER);
            }
        } else if (CPlayerCharacter* unit = PlayerVictim(true)) {
            FireStandard();
            unit->canUndoMove = 0;
            unit->ailment = STATUS_ACID;
            unit->ailmentTurns = kAcidTurns;
            PostNews(FX_NEWS_PLAYER);
        }
    } else if (state == TRAP_SPRUNG) {
        // Lasts a single update and hands over to the spent state, where the count runs.
        state = TRAP_SPENT;
    } else if (state == TRAP_SPENT) {
        RearmWhenClear();
        // Counts updates in the spent state and not firings, so a count of 3 is used up by the
        // third such update.
        if (--turnsLeft <= 0)
            removed = 1;
    }
}

void CTrap_Fire::Update()
{
    // Adds to the count where the spikes subtract. From the table's 2 it goes to 3, which meets
    // kFlareUsedUp at the next sprung update, so the flare fires once.
    const auto fire = [this]() {
        ShowBurst();
        ShowCellIcon();
        ++turnsLeft;
        MarkSprung();
    };
    const auto flame = [this]() {
        PlayUnitSound(g_SeFire);
        PlayTrapEffect(kFlareEffect, cellX * kFieldCellPixels + 210.0f, cellY * kFieldCellPixels + 240.0f);
    };
    if (state == TRAP_ARMED) {
        if (CPlayerCharacter* unit = PlayerVictim()) {
            fire();
            LockSelectedMove();
            Hurt(*unit, Resisted(power, unit->effStats[STAT_RES]));
            PostNews(FX_NEWS_PLAYER);
            flame();
            if (unit->hp < 1)
                DefeatPlayer(*unit);
        } else if (CEnemyCharacter* enemy = EnemyVictim()) {
            fire();
            // The flame plays and the flare is used up even when the enemy is immune; only the
            // damage, news and experience depend on the test below.
            flame();
            if (!TrapImmune(*enemy)) {
                // The table's power of 15 against a resistance of 6 gives 9.
                Hurt(*enemy, Resisted(power, enemy->effStats[STAT_RES]));
                PostNews(FX_NEWS_PLAYER);
                AwardTrapExp(enemy->level);
                if (enemy->hp < 1)
                    DefeatEnemy(*enemy);
            }
            if (BreaksTraps(*enemy))
                Break();
        }
    } else if (state == TRAP_SPRUNG) {
        RearmWhenClear();
        if (turnsLeft >= kFlareUsedUp)
            removed = 1;
    }
}

void CTrap_HeavyWater::Update()
{
    // Takes the base class so that players and enemies get the same treatment. The penalties are
    // assigned and not added, so stepping into a second one does not stack them.
    const auto weigh = [this](CBaseCharacter& unit) {
        FireStandard();
        ++turnsLeft;
        unit.drain[STAT_RES] = kPenaltyRes;
        unit.drain[STAT_MOVE] = kPenaltyMove;
    };
    if (state == TRAP_ARMED) {
        if (CPlayerCharacter* unit = PlayerVictim()) {
            weigh(*unit);
            LockSelectedMove();
            PostNews(FX_NEWS_PLAYER);
        } else if (CEnemyCharacter* enemy = EnemyVictim()) {
            weigh(*enemy);
            // The enemy is stopped on this cell and its action ended, much as in CatchEnemy, but
            // without a hold.
            enemy->SetCell(cellX, cellY);
            g_Field.FinishEnemyAction();
            PostNews(FX_NEWS_PLAYER);
            AwardTrapExp(enemy->level);
            if (BreaksTraps(*enemy))
                Break();
        }
    } else if (state == TRAP_SPRUNG) {
        RearmWhenClear();
        // One firing raises the table's 2 to 3, so the trap is removed at its first sprung update.
        if (turnsLeft >= kFlareUsedUp)
            removed = 1;
    }
}
