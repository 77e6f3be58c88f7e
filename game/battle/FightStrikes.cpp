// The moves of a fight, each run one frame at a time by the step machine:
// the attack strike of either side, the heal staves, the status staves and
// the ribbon dance, with their sounds, particle effects and popups.
#include "game/battle/CBattleScene.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/EnemyPhase.h"
#include "game/battle/FightSeams.h"
#include "game/battle/FightUnits.h"

#include "game/field/CField.h"
#include "game/field/FieldEffect.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/shell/VirtualButtons.h"
#include "game/unit/CBaseItem.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

constexpr float kPopupOffsetY = 20.0f;
constexpr float kEffectOffsetX = 210.0f;
constexpr float kEffectOffsetY = 240.0f;
constexpr float kMissParam = -0.5f;
constexpr float kNewsX = 20.0f;
constexpr float kNewsY = 650.0f;
constexpr int32_t kSecondDrawHit = 60;   // a right hit % from which a second draw may hit
constexpr int32_t kFastCountGap = 10;    // the shown HP moves by 2 while further away
constexpr int32_t kHealCountStep = 2;
constexpr int32_t kSplitWeapon = 114;    // the enemy item with its own sound and effect
constexpr int32_t kBuffAmount = 3;

// Particle effects by their number in the loaded list.
enum FightEffect {
    EFX_CURE = 0, EFX_SWORD = 1, EFX_DAGGER = 2, EFX_PACHINKO = 3, EFX_ARROW = 4, EFX_AXE = 5,
    EFX_KNIGHT_SWORD = 6, EFX_LANCE = 7, EFX_RIBBON_AGAIN = 8, EFX_RIBBON = 9, EFX_FIRE = 10,
    EFX_WIND = 11, EFX_ICE = 12, EFX_ENEMY_MAGIC = 13, EFX_BAD_STATUS = 14, EFX_TACHI = 15,
    EFX_SHOCK = 16, EFX_DREAM = 17,
};

// The differences between the right and the left attack strike.
struct StrikeRules {
    bool right;
    float numberParam;
    int32_t shakeFrames;
    float shakeMagnitude;
};
constexpr StrikeRules kRightStrike{true, -0.5f, 18, 6.0f};
constexpr StrikeRules kLeftStrike{false, 0.5f, 10, 4.0f};

// Sound and effect of an attack strike by weapon kind; `item` -1 is any
// item of the kind, a row for one item comes before it.
struct StrikeSoundRow {
    int32_t kind;
    int32_t item;
    // The address of the handle and not its value, because a handle is -1 until its sound is
    // loaded; it is read when the blow lands.
    const int32_t* sound;  // null: none
    int32_t effect;
    bool viewCentre;       // at the centre of the view, not the defender's cell
};

// FindStrikeSound takes the first match, so the order matters: with the general row first, items
// 46 and 47 would play EFX_WIND.
constexpr StrikeSoundRow kRightStrikeSounds[] = {
    {ITEM_DAGGER, -1, &g_SeSword1, EFX_DAGGER, false},
    {ITEM_SWORD, -1, &g_SeSword1, EFX_SWORD, false},
    {ITEM_CLUB, -1, &g_SeHammer1, EFX_AXE, false},
    {ITEM_GREAT_BLADE, -1, &g_SeTachi, EFX_TACHI, false},
    {ITEM_KNIGHT_SWORD, -1, &g_SeSword1, EFX_KNIGHT_SWORD, false},
    {ITEM_LANCE, -1, &g_SeLance, EFX_LANCE, false},
    {ITEM_BOW, -1, &g_SeArrow, EFX_ARROW, false},
    {ITEM_SLINGSHOT, -1, &g_SePachinko, EFX_PACHINKO, false},
    {ITEM_FIRE_MAGIC, -1, &g_SeFire, EFX_FIRE, false},
    {ITEM_WIND_ICE_MAGIC, 46, &g_SeIce, EFX_ICE, false},
    {ITEM_WIND_ICE_MAGIC, 47, &g_SeIce, EFX_ICE, false},
    {ITEM_WIND_ICE_MAGIC, -1, &g_SeIce, EFX_WIND, false},
};

constexpr StrikeSoundRow kLeftStrikeSounds[] = {
    {ITEM_DAGGER, -1, &g_SeSword1, EFX_DAGGER, false},
    {ITEM_ENEMY_DAGGER, -1, &g_SeSword1, EFX_DAGGER, false},
    {ITEM_ENEMY_SWORD, kSplitWeapon, &g_SeThunder, EFX_SHOCK, false},
    {ITEM_ENEMY_SWORD, -1, &g_SeSword1, EFX_SWORD, false},
    {ITEM_ENEMY_BOW, -1, &g_SeArrow, EFX_ARROW, false},
    {ITEM_ENEMY_MAGIC, kSplitWeapon, nullptr, EFX_DREAM, true},
    {ITEM_ENEMY_MAGIC, -1, &g_SeThunder, EFX_ENEMY_MAGIC, false},
    {ITEM_ENEMY_LANCE, -1, &g_SeSword1, EFX_LANCE, false},
    {30, -1, &g_SeSword1, EFX_LANCE, false},
    {ITEM_ENEMY_ROD, -1, &g_SeThunder, EFX_ENEMY_MAGIC, false},
    {ITEM_ENEMY_HATCHET, -1, &g_SeSword1, EFX_TACHI, false},
    {ITEM_ENEMY_FIST, -1, &g_SeSword1, EFX_AXE, false},
    {ITEM_ENEMY_AXE, -1, &g_SeSword1, EFX_AXE, false},
    {ITEM_ENEMY_THROWN_BLADE, -1, &g_SeSword1, EFX_PACHINKO, false},
};

// A status staff's result by item number.
struct StatusStaffRow {
    bool rightUser;
    int32_t item;
    int32_t newsKind;
    int32_t code;
    int32_t ailment;  // STATUS_NONE: none
    int32_t turns;
    int32_t penaltyStat;  // -1: none
};

// Looked up by the user's side and the item number together. A code has its meaning only with its
// newsKind: 1000 goes with poison in the enemy's news and with sleep in the player's.
constexpr StatusStaffRow kStatusStaffRows[] = {
    {false, 55, FX_NEWS_ENEMY, 1000, STATUS_POISON, 10, -1},
    {false, 56, FX_NEWS_ENEMY, 1001, STATUS_SLEEP, 2, -1},
    {true, 35, FX_NEWS_PLAYER, 1000, STATUS_SLEEP, 2, -1},
    {true, 37, FX_NEWS_PLAYER, 1001, STATUS_NONE, 0, STAT_STR},
    {true, 38, FX_NEWS_PLAYER, 1002, STATUS_NONE, 0, STAT_DEF},
    {true, 39, FX_NEWS_PLAYER, 1003, STATUS_NONE, 0, STAT_MAG},
};

// The stat a ribbon raises by item number (60 makes the unit act again).
struct RibbonRow {
    int32_t item;
    int32_t stat;  // -1: act again
};
constexpr int32_t kRibbonAgain = 60;
constexpr RibbonRow kRibbonRows[] = {
    {kRibbonAgain, -1}, {61, STAT_STR}, {62, STAT_DEF}, {63, STAT_RES}, {64, STAT_SPEED},
};

// Strike timing rows; the last row whose test holds wins.
struct TimingRow {
    bool (*holds)(bool right);
    int32_t t[3];
};

bool Always(bool) { return true; }
bool Fast(bool) { return g_BattleMap.gameSpeed == 1; }
bool CancelRight(bool right) { return right && (g_InputHold & INPUT_BUTTON2); }
bool CancelLeft(bool right) { return !right && (g_InputHold & INPUT_BUTTON2); }
bool AnimationOff(bool) { return g_BattleMap.battleAnimation == 0; }

// The three times are the frame the blow lands, the frame its popup shows and the HP starts to
// move, and the earliest frame the strike may end. A right strike at fast speed with button 2 held
// takes {5, 10, 30}; with the animation off as well, the last row wins with {10, 17, 24}.
constexpr TimingRow kStrikeTimings[] = {
    {Always, {12, 20, 70}},      {Fast, {5, 15, 50}},          {CancelRight, {5, 10, 30}},
    {CancelLeft, {10, 18, 25}},  {AnimationOff, {10, 17, 24}},
};

// ---- Small helpers ----

struct Combatant {
    // A reference, so a Combatant passed by value still writes to the scene's own snapshot.
    CombatantSnapshot& snap;
    int32_t side;
    int32_t index;
};

Combatant LeftOf(CBattleScene& s) { return {s.left, s.leftSide, s.enemyUnit}; }
Combatant RightOf(CBattleScene& s) { return {s.right, s.rightSide, s.playerUnit}; }

CBaseCharacter* UnitOf(const Combatant& c) { return FightUnit(c.side, c.index); }

CPlayerCharacter* PlayerOf(const Combatant& c)
{
    return c.side == SIDE_PLAYER ? static_cast<CPlayerCharacter*>(UnitOf(c)) : nullptr;
}

float EffectX(const CombatantSnapshot& s) { return s.cellX * kFieldCellPixels + kEffectOffsetX; }
float EffectY(const CombatantSnapshot& s) { return s.cellY * kFieldCellPixels + kEffectOffsetY; }
float PopupX(const CombatantSnapshot& s) { return s.cellX * kFieldCellPixels; }
float PopupY(const CombatantSnapshot& s) { return s.cellY * kFieldCellPixels + kPopupOffsetY; }

void PlayEffectAt(int32_t effect, const CombatantSnapshot& at) { PlayFightEffect(effect, EffectX(at), EffectY(at)); }

// One use of the combatant's weapon spent, in its side's list and its copy.
void SpendUse(const Combatant& c)
{
    // The item holds the real count and the snapshot follows it. With no item found, neither
    // changes.
    if (CBaseItem* item = FightItem(c.side, c.snap.weapon)) {
        ++item->usesSpent;
        c.snap.usesSpent = item->usesSpent;
    }
}

void AddScore(CPlayerCharacter* unit, int32_t points)
{
    if (unit)
        unit->stageScore += points;
}

// The left strike and heal do nothing while the machine that started the
// fight has no target; fights the player started always strike.
bool LeftHasNoTarget()
{
    const int32_t state = g_BattleMap.subState;
    const bool machineFight = state == BMS_ENEMY_INTERRUPT || state == BMS_ENEMY_AI || state == BMS_OTHER_AI;
    return machineFight && g_Field.aiTarget == -1;
}

const StrikeSoundRow* FindStrikeSound(const StrikeSoundRow* begin, const StrikeSoundRow* end, int32_t kind,
                                      int32_t item)
{
    for (const StrikeSoundRow* row = begin; row != end; ++row)
        if (row->kind == kind && (row->item == -1 || row->item == item))
            return row;
    return nullptr;
}

void PlayStrikeSound(const CombatantSnapshot& striker, const CombatantSnapshot& defender, bool right)
{
    if (striker.weapon < 0)
        return;
    const StrikeSoundRow* row =
        right ? FindStrikeSound(std::begin(kRightStrikeSounds), std::end(kRightStrikeSounds), striker.weaponKind,
                                striker.weaponNumber)
              : FindStrikeSound(std::begin(kLeftStrikeSounds), std::end(kLeftStrikeSounds), striker.weaponKind,
                                striker.weaponNumber);
    if (!row)
        return;
    if (row->sound)
        PlayFightSound(*row->sound);
    if (row->viewCentre)
        PlayFightEffect(row->effect, g_MapScroll.scrollX + kViewCentreX, g_MapScroll.scrollY + kViewCentreY);
    else
        PlayEffectAt(row->effect, defender);
}

void SetStrikeTiming(CBattleScene& s, bool right)
{
    for (const TimingRow& row : kStrikeTimings)
        if (row.holds(right))
            std::copy(std::begin(row.t), std::end(row.t), std::begin(s.strikeTiming));
}

int32_t Approach(int32_t shown, int32_t target)
{
    // From 30 to 12 the steps are 28, 26, 24, 22 and then one at a time, 14 calls in all. The
    // clamp keeps an odd gap from running past the target, and equal values stay equal.
    const int32_t step = std::abs(target - shown) > kFastCountGap ? 2 : 1;
    return shown < target ? std::min(shown + step, target) : std::max(shown - step, target);
}

// ---- The attack strike ----

// A right hit % of 60 or more wakes an enemy waiting to be hurt.
void WakeWaitingEnemy(CBattleScene& s)
{
    if (s.leftSide != SIDE_ENEMY)
        return;
    CBaseCharacter* enemy = FightUnit(SIDE_ENEMY, s.enemyUnit);
    if (enemy && enemy->aiMode == BHV_WAIT_HURT)
        enemy->aiMode = enemy->aiMode1;
}

int32_t StrikeDamage(const CBattleScene& s, const CombatantSnapshot& striker)
{
    // Worked out anew from critRolled each time, so the popup shows the same number the HP loss
    // was made from.
    return s.critRolled ? striker.damage * 2 : striker.damage;
}

// Settles the outcome on the strike's first frame; the later phases show it and book it. The draws
// come in an order that scripted rolls must follow: the hit, a second hit draw for a right strike
// of 60% or more, then the critical if the strike hit.
void RollStrike(CBattleScene& s, const StrikeRules& r, Combatant a, Combatant d)
{
    s.strikePhase = 1;
    if (s.rightSide == SIDE_PLAYER)
        s.gainsExp = true;
    s.hitRolled = s.critRolled = s.struck = false;
    s.frame = 2;
    // At or below the rate: with draws from 0 to 100, a rate of 100 cannot miss and a rate of 0
    // still hits on a draw of 0.
    bool hit = FightRollDraw() <= a.snap.hitRate;
    // The second draw is taken even after a hit. At 80% a first draw of 85 misses, but a second of
    // 40 or less still hits. The enemy is woken by a miss too.
    if (r.right && a.snap.hitRate >= kSecondDrawHit) {
        if (FightRollDraw() <= a.snap.hitRate / 2)
            hit = true;
        WakeWaitingEnemy(s);
    }
    s.hitRolled = hit;
    if (!hit) {
        // Leaves CountStrike no HP to count, while the miss popup and the timing run as for a hit.
        d.snap.hpAfter = d.snap.hp;
        return;
    }
    // A later miss does not take this back, so one damaging hit is enough for the higher
    // experience scale.
    if (r.right && a.snap.damage > 0)
        s.hitLanded = true;
    s.struck = true;
    // Strictly below, unlike the hit draw, so a rate of 0 never gives a critical.
    s.critRolled = FightRollDraw() < a.snap.critRate;
    const int32_t damage = StrikeDamage(s, a.snap);
    d.snap.hpAfter = std::max(d.snap.hp - damage, 0);
    // damageDealt takes the HP really lost and damageTaken the full damage: 12 damage against 5 HP
    // adds 5 to the first, or 12 to the second.
    if (CPlayerCharacter* player = PlayerOf(RightOf(s))) {
        if (r.right) {
            player->damageDealt += d.snap.hp - d.snap.hpAfter;
            AddScore(player, 2);
        } else {
            player->damageTaken += damage;
        }
    }
}

void StrikePopup(CBattleScene& s, const StrikeRules& r, const CombatantSnapshot& a, const CombatantSnapshot& d)
{
    if (s.struck)
        g_Field.AddEffect(FX_NUMBER, static_cast<float>(StrikeDamage(s, a)), r.numberParam, PopupX(d), PopupY(d));
    else
        g_Field.AddEffect(FX_MISS, 0.0f, kMissParam, PopupX(d), PopupY(d));
    if (s.critRolled) {
        g_MapScroll.shakeFrames = r.shakeFrames;
        g_MapScroll.shakeMagnitude = r.shakeMagnitude;
    }
}

void HitMoment(CBattleScene& s, const StrikeRules& r, Combatant a, Combatant d)
{
    s.frame = s.strikeTiming[0];
    s.strikePhase = 2;
    // Only a strike that hit costs a use; a miss is free.
    if (s.struck)
        SpendUse(a);
    PlayStrikeSound(a.snap, d.snap, r.right);
    // With the animation off, the popup and the final HP come at once, and phase 3 passes over
    // CountStrike.
    if (g_BattleMap.battleAnimation == 0) {
        StrikePopup(s, r, a.snap, d.snap);
        d.snap.hp = d.snap.hpAfter;
        s.strikePhase = 3;
    }
}

void CountStrike(CBattleScene& s, const StrikeRules& r, Combatant a, Combatant d)
{
    // An exact match, so the popup shows once. It relies on frame rising by one a call and on
    // strikeTiming[1] lying after strikeTiming[0], where HitMoment set the frame.
    if (s.frame == s.strikeTiming[1])
        StrikePopup(s, r, a.snap, d.snap);
    if (s.frame >= s.strikeTiming[1])
        d.snap.hp = Approach(d.snap.hp, d.snap.hpAfter);
    // Both must hold, so a long count outlasts the timing. With {12, 20, 70} a loss of 100 HP
    // takes 55 calls, from frame 20 to frame 74, and the strike ends at 74 instead of 70.
    if (s.frame >= s.strikeTiming[2] && d.snap.hp == d.snap.hpAfter)
        s.strikePhase = 3;
}

// The defender of a right strike falls.
void DefeatLeft(CBattleScene& s, CBaseCharacter& unit)
{
    if (s.leftSide == SIDE_ENEMY) {
        unit.OnDefeated();
    } else {
        unit.defeated = 1;
        PlayFightSound(g_SeEnemydead);
    }
    // 6 is the machine's experience step. The machine makes its own choice after the strike
    // returns, in the same frame, and so has the last word.
    if (s.leftSide != SIDE_PLAYER && s.rightSide == SIDE_PLAYER)
        s.step = 6;
}

// The defender of a left strike falls.
void DefeatRight(CBattleScene& s, CBaseCharacter& unit)
{
    if (s.rightSide == SIDE_ENEMY) {
        unit.OnDefeated();
        return;
    }
    // A player's loss is counted once, by the living-unit count that follows
    // the strike.
    unit.defeated = 1;
}

void ResolveStrike(CBattleScene& s, const StrikeRules& r, Combatant d)
{
    if (CBaseCharacter* unit = UnitOf(d)) {
        // Until here a strike has changed only the snapshot's HP; the unit on the map gets the
        // result in one write.
        unit->hp = d.snap.hpAfter;
        if (d.snap.hpAfter == 0) {
            if (r.right)
                DefeatLeft(s, *unit);
            else
                DefeatRight(s, *unit);
        }
    }
    if (d.snap.hpAfter == 0) {
        // A fall ends the exchange: the machine reads these flags next and gives neither side a
        // second attack.
        s.attackerDoubles = false;
        s.defenderDoubles = false;
    }
    // Has to follow the marking of the defeat above, or the fallen unit would still count as
    // living.
    g_Field.CountLivingUnits();
    // Back to 0 because the next strike of the fight rolls only in phase 0.
    s.strikePhase = 0;
    s.frame = 0;
    s.strikeDone = true;
}

// Phase 0 rolls, 1 waits for the blow, 2 counts the HP and 3 waits for the end. The phases are
// tested one after another and not as alternatives, so one call can pass through several: the
// frame the blow lands also enters phase 2, and the frame a long count ends also resolves the
// strike.
void Strike(CBattleScene& s, const StrikeRules& r)
{
    const Combatant a = r.right ? RightOf(s) : LeftOf(s);
    const Combatant d = r.right ? LeftOf(s) : RightOf(s);
    // The timing is chosen while frame is at most 2 and then kept, so a button pressed later in
    // the strike does not change its pace.
    if (s.frame <= 2)
        SetStrikeTiming(s, r.right);
    if (s.strikePhase == 0)
        RollStrike(s, r, a, d);
    if (s.strikePhase == 1 && s.frame >= s.strikeTiming[0])
        HitMoment(s, r, a, d);
    if (s.strikePhase == 2)
        CountStrike(s, r, a, d);
    if (s.strikePhase == 3 && s.frame >= s.strikeTiming[2])
        ResolveStrike(s, r, d);
}

// ---- Staves and ribbons ----

bool UseMoment(const CBattleScene& s) { return s.frame == s.staffTiming[0]; }
bool CountStart(const CBattleScene& s) { return s.frame == s.staffTiming[1]; }

// The end of a staff or ribbon use; true when it ended this frame.
bool FinishUse(CBattleScene& s)
{
    if (s.frame < s.staffTiming[2])
        return false;
    s.strikePhase = 0;
    s.strikeDone = true;
    return true;
}

void Heal(CBattleScene& s, Combatant healer, Combatant target, bool reAction)
{
    if (s.strikePhase == 0) {
        s.strikePhase = 1;
        target.snap.hpAfter = target.snap.hp;
        // With reAction no HP is given: hpAfter stays at hp, the count is empty, and the end of
        // the use clears the ailment and readies the unit instead.
        if (!reAction) {
            // Capped at maxHp: 18 of 20 HP with a heal of 10 goes to 20. The outer max keeps the
            // shown HP from dropping if it already stands above maxHp.
            target.snap.hpAfter = std::max(std::min(target.snap.hp + healer.snap.damage, target.snap.maxHp),
                                           target.snap.hp);
            if (CPlayerCharacter* player = PlayerOf(healer)) {
                player->damageDealt += target.snap.hpAfter - target.snap.hp;
                AddScore(player, 1);
            }
        }
    }
    if (UseMoment(s)) {
        SpendUse(healer);
        PlayFightSound(g_SeHeal);
        PlayEffectAt(EFX_CURE, target.snap);
    }
    if (s.frame >= s.staffTiming[1] && target.snap.hp < target.snap.hpAfter) {
        target.snap.hp = std::min(target.snap.hp + kHealCountStep, target.snap.hpAfter);
        if (s.rightSide == SIDE_PLAYER)
            s.gainsExp = true;
    }
    if (!FinishUse(s))
        return;
    CBaseCharacter* unit = UnitOf(target);
    if (!unit)
        return;
    if (reAction) {
        unit->actionState = ACTION_READY;
        unit->ailment = STATUS_NONE;
        unit->ailmentTurns = 0;
    }
    // Taken from hpAfter and not from the shown HP, so a heal whose count is cut short by
    // staffTiming[2] is still given in full.
    unit->hp = std::min(target.snap.hpAfter, target.snap.maxHp);
}

void ApplyStatusStaff(CBattleScene& s, Combatant user, Combatant target, bool rightUser)
{
    // An item without a row for this side changes nothing and brings no news.
    for (const StatusStaffRow& row : kStatusStaffRows) {
        if (row.rightUser != rightUser || row.item != user.snap.weaponNumber)
            continue;
        g_Field.AddEffect(row.newsKind, static_cast<float>(row.code), 0.0f, kNewsX, kNewsY);
        if (CBaseCharacter* unit = UnitOf(target)) {
            if (row.ailment != STATUS_NONE) {
                // Replaces an ailment the target already has, along with its remaining turns.
                unit->ailment = row.ailment;
                unit->ailmentTurns = row.turns;
            }
            // The penalty is set and not added, so a second staff of the same kind does not deepen
            // it.
            if (row.penaltyStat >= 0)
                unit->drain[row.penaltyStat] = kBuffAmount;
        }
        if (rightUser)
            AddScore(PlayerOf(user), 1);
        else if (target.side == SIDE_PLAYER)
            s.gainsExp = true;
        return;
    }
}

void StatusStaff(CBattleScene& s, Combatant user, Combatant target, bool rightUser)
{
    if (s.strikePhase == 0) {
        s.strikePhase = 1;
        if (s.rightSide == SIDE_PLAYER)
            s.gainsExp = true;
        // Rolled once and kept for the later frames: the miss popup at staffTiming[0] and the
        // result at staffTiming[1] must agree.
        s.hitRolled = FightRollDraw() <= user.snap.hitRate;
    }
    if (UseMoment(s)) {
        // Unlike a strike, a staff spends its use on a miss too, and the sound and effect play
        // either way.
        SpendUse(user);
        if (!s.hitRolled)
            g_Field.AddEffect(FX_MISS, 0.0f, kMissParam, PopupX(target.snap), PopupY(target.snap));
        PlayFightSound(g_SeBadstatus);
        PlayEffectAt(EFX_BAD_STATUS, target.snap);
    }
    if (CountStart(s) && s.hitRolled)
        ApplyStatusStaff(s, user, target, rightUser);
    FinishUse(s);
}

const RibbonRow* FindRibbon(int32_t item)
{
    for (const RibbonRow& row : kRibbonRows)
        if (row.item == item)
            return &row;
    return nullptr;
}

void ApplyRibbon(CBattleScene& s, const RibbonRow& row, CPlayerCharacter& unit)
{
    if (row.stat >= 0) {
        // Set and not added, so dancing twice for the same stat does not stack.
        unit.danceBoost[row.stat] = kBuffAmount;
        return;
    }
    s.gainsExp = true;
    // A unit that is being carried keeps that state, though it still gets the undo flag below.
    if (unit.actionState != ACTION_CARRIED)
        unit.actionState = ACTION_READY;
    unit.canUndoMove = 1;
}

}  // namespace

void CBattleScene::StrikeRight() { Strike(*this, kRightStrike); }

void CBattleScene::StrikeLeft()
{
    // Reporting the strike as done at once lets the step go on. Nothing was rolled or spent, so
    // the machine continues with the HP and flags it already had.
    if (LeftHasNoTarget()) {
        strikeDone = true;
        return;
    }
    Strike(*this, kLeftStrike);
}

void CBattleScene::HealRight() { Heal(*this, RightOf(*this), LeftOf(*this), right.weaponNumber == kPurifyingStaff); }

void CBattleScene::HealLeft()
{
    const CBaseCharacter* target = FightUnit(rightSide, playerUnit);
    // With nobody to heal, step 1 ends the fight in this same frame and the staff keeps its use.
    if (LeftHasNoTarget() || !target || target->defeated) {
        strikeDone = true;
        return;
    }
    Heal(*this, LeftOf(*this), RightOf(*this), false);
}

void CBattleScene::StatusStaffRight() { StatusStaff(*this, RightOf(*this), LeftOf(*this), true); }

void CBattleScene::StatusStaffLeft() { StatusStaff(*this, LeftOf(*this), RightOf(*this), false); }

void CBattleScene::DanceRight()
{
    if (strikePhase == 0)
        strikePhase = 1;
    const RibbonRow* row = FindRibbon(right.weaponNumber);
    // The use and the score are booked whether or not the item has a row in kRibbonRows; without
    // one there is no particle effect and no gift.
    if (UseMoment(*this)) {
        SpendUse(RightOf(*this));
        AddScore(PlayerOf(RightOf(*this)), 1);
        PlayFightSound(g_SeDance);
        if (row)
            PlayEffectAt(row->item == kRibbonAgain ? EFX_RIBBON_AGAIN : EFX_RIBBON, left);
    }
    if (CountStart(*this) && row)
        if (CPlayerCharacter* unit = PlayerOf(LeftOf(*this)))
            ApplyRibbon(*this, *row, *unit);
    FinishUse(*this);
}
