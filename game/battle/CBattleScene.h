// The fight or exchange in progress: both combatants' copies with their
// forecast, the step machine that plays a fight out frame by frame (strikes,
// counter, second attacks, staves, ribbons, experience and level-up) and its
// presentation. The left combatant is always drawn as the enemy side, the
// right one as the player side; who acts first is `firstStriker`.
#pragma once

#include "game/unit/UnitTypes.h"

#include <cstdint>
#include <string>

class CBaseCharacter;
class CBaseItem;
class CPlayerCharacter;

// Values of CBattleScene::leftSide and CBattleScene::rightSide beyond the
// three unit lists (0 players, 1 enemies, 2 third faction).
constexpr int32_t kFightSideTrapCell = 3;
constexpr int32_t kFightSideItem = 4;

constexpr int kGrowthCount = 8;        // str, mag, luck, def, res, skill, speed, HP
constexpr int kGrowthHp = 7;
constexpr int kWeaponFlagCount = 4;
// The speed lead over the opponent that gives a second strike.
constexpr int32_t kDoubleLead = 5;

// One combatant as the forecast copied it.
struct CombatantSnapshot {
    std::string name;
    int32_t cellX = 0;
    int32_t cellY = 0;
    int32_t level = 0;
    int32_t exp = 0;        // the experience shown
    int32_t expTarget = 0;  // right side: the value the shown one counts toward
    int32_t maxHp = 0;
    int32_t hp = 0;         // the HP shown, counted toward hpAfter
    int32_t hpAfter = 0;    // HP after the current strike
    int32_t stats[STAT_COUNT] = {};  // effective str .. move
    uint8_t flying = 0;
    int32_t ailment = STATUS_NONE;
    int32_t weapon = -1;    // index in the side's item list
    std::string weaponName;
    std::string chosenItemName;  // right side: the item chosen for the command
    int32_t weaponNumber = 0;    // catalogue number (some items play their own sound)
    int32_t weaponPower = 0;
    int32_t weaponCrit = 0;
    int32_t weaponHit = 0;
    int32_t rangeMax = 0;
    int32_t rangeMin = 0;
    int32_t weaponKind = 0;
    int32_t maxUses = 0;
    int32_t usesSpent = 0;
    uint8_t weaponFlags[kWeaponFlagCount] = {};  // CBaseItem::effective
    uint8_t armoured = 0;
    uint8_t statusImmune = 0;
    uint8_t fixedDamage = 0;
    int32_t damage = 0;     // forecast damage, or the heal amount
    int32_t unitKind = UNIT_PLAYER;
    int32_t faceX = 0;      // the portrait's cell in its sheet
    int32_t faceY = 0;
    int32_t hitRate = 0;    // forecast hit %
    int32_t critRate = 0;   // forecast critical %
    int32_t attack = 0;
    int32_t hit = 0;
    int32_t critical = 0;
    int32_t avoid = 0;
    int32_t trapHold = TRAP_HOLD_FREE;
    int32_t growth[kGrowthCount] = {};  // right side: the unit's growth rates
};

class CBattleScene {
public:
    // The starting sequence of a fight: the units, sides, first striker and
    // distance, step 1, the forecast and the pictures' positions. The caller
    // then runs Update once a frame until the step is 0 again.
    void StartFight(int32_t leftSide, int32_t enemyUnit, int32_t rightSide, int32_t playerUnit,
                    int32_t firstStriker, int32_t distance);
    // The machine's part of that sequence alone, for a fight whose units,
    // sides and forecast the command window already holds: step 1 from
    // frame 0, no strike done, no hit landed.
    void BeginFight(int32_t firstStriker);

    // Fills both combatants' snapshots and computes the forecast.
    void ComputeForecast();
    // Resets the two combatants' picture positions.
    void ResetActorPositions();
    // Draws the portraits of the two units of the fight or exchange.
    void DrawPortraits();
    // The same drawing under the name the trade window calls.
    void DrawKindIcons();

    // Every fight value back to its stage start.
    void ResetForStage();
    // One frame of the fight (state 42 and the machines' fight step).
    void Update();
    // The fight is over: the right player unit's record, the caller's next
    // state, the effects stopped and the sequence cleared.
    void EndFight();
    // Clears the machine's working values (step 0: nothing runs).
    void ResetSequence();

    // The strikes, staves and ribbon of one side, each one frame.
    void StrikeRight();
    void StrikeLeft();
    void HealRight();
    void HealLeft();
    void StatusStaffRight();
    void StatusStaffLeft();
    void DanceRight();

    // State 15: target and weapon; 43 (fight) or 14 (back).
    void UpdateCommandWindow();
    // States 34 and 35: the push direction and the pushed unit's walk.
    void UpdatePush();
    // State 36: the trade partner; 37 or 14.
    void UpdateTradeTarget();
    // Whether the neighbour in `dir` of the push's cell can be pushed one
    // cell on; when it can, it becomes the push's target under the cursor.
    bool TestPushDirection(int32_t dir);
    // The fight and forecast picture (states 15, 42, 43, 45 and the
    // machines' fight step).
    void Draw();
    // The item windows: item use (38 and an item use), item choice (39-41)
    // and trap setting, for the acting unit `playerUnit`.
    void DrawItemUseWindow();
    void DrawItemChoiceWindow();
    void DrawTrapWindow();

    int32_t frame = 0;          // frames in the current step; 1 in its first
    int32_t leftSide = 0;       // 0 player units, 1 enemies, 2 third faction; 3 trap cell, 4 item
    int32_t rightSide = 0;
    bool levelUp = false;       // the experience count passed 100
    int32_t firstStriker = 0;   // 0 left acts first, 1 right
    int32_t distance = 0;       // cell distance between the two units
    bool leftDoubles = false;   // forecast flags
    bool rightDoubles = false;
    bool leftEffective = false;
    bool rightEffective = false;
    int32_t blinkLevel = 255;
    int32_t rightChosenSlot = -1;  // chosen item slot of a player unit on the right
    int32_t strikeTiming[3] = {12, 20, 70};  // hit moment, popup, end
    int32_t enemyUnit = 0;      // index of the left unit in its list
    int32_t playerUnit = 0;     // index of the right unit; the acting player unit
    CombatantSnapshot left;
    CombatantSnapshot right;
    bool growthHits[kGrowthCount] = {};
    float letterY[kGrowthCount] = {};      // level-up letters: heights
    float letterSpeed[kGrowthCount] = {};  // and falling speeds
    bool hitRolled = false;
    bool attackerDoubles = false;
    bool defenderDoubles = false;
    bool gainsExp = false;
    int32_t healPreview = 0;
    int32_t forcedMoveX = 0;    // the pushing unit's cell
    int32_t forcedMoveY = 0;
    int32_t forcedMoveDir = 0;  // numpad direction of a push or spring, 0 none
    bool forcedMoveFound = false;  // the push found a unit to move
    bool strikeDone = false;
    bool critRolled = false;
    bool struck = false;
    bool hitLanded = false;     // the right player unit did damage (or used a staff or ribbon)
    int32_t expGained = 0;
    int32_t step = 0;           // the fight's step, 0 none
    int32_t prevStep = 0;
    int32_t strikePhase = 0;    // 0 idle, 1 rolled, 2 past the hit moment, 3 resolving
    int32_t windowPositions[8] = {};
    int32_t actorPositions[8] = {};
    int32_t pictureAlpha = 0;
    int32_t windowFade = 0;
    int32_t panelOrigins[4] = {};  // right x, y, left x, y
    int32_t staffTiming[3] = {15, 40, 120};  // use moment, count start, end
    uint8_t canHeal = 0;        // set by the support check
    uint8_t canCure = 0;
};

extern CBattleScene g_BattleScene;

// The player unit of g_BattleScene.playerUnit; null when it names none.
CPlayerCharacter* Actor();
