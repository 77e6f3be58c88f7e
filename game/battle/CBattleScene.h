// The fight or exchange in progress. Only what the units' commands and items
// set and call is here yet; the fight work completes the class.
#pragma once

#include <cstdint>

class CBattleScene {
public:
    // Fills both combatants' snapshots and computes the forecast.
    void ComputeForecast();
    // Resets the two combatants' picture positions.
    void ResetActorPositions();
    // Draws the portraits of the two units of the fight or exchange.
    void DrawPortraits();
    // Draws the kind icons of the two units of the fight or exchange.
    void DrawKindIcons();

    // Entry points of the battle map's sub-states; the fight work fills
    // them. Until then a fight ends at once and each window goes back.
    // Every fight value back to its stage start.
    void ResetForStage();
    // State 42: one frame of the fight; 45 when it ends.
    void Update();
    // State 15: target and weapon; 43 (fight) or 14 (back).
    void UpdateCommandWindow();
    // States 34 and 35: the push direction and the pushed unit's walk.
    void UpdatePush();
    // State 36: the trade partner; 37 or 14.
    void UpdateTradeTarget();
    // The fight and forecast picture (states 15, 42, 43, 45 and the
    // machines' fight step).
    void Draw();
    void DrawItemUseWindow();
    void DrawItemChoiceWindow();

    int32_t leftSide = 0;      // 0 player units, 1 enemies, 2 third faction; 3 trap cell, 4 item
    int32_t rightSide = 0;
    int32_t firstStriker = 0;  // 0 left acts first, 1 right
    int32_t distance = 0;      // cell distance between the two units
    int32_t enemyUnit = 0;     // index of the left unit in its list
    int32_t playerUnit = 0;    // index of the right unit; the acting player unit
    uint8_t canHeal = 0;       // set by the support check
    uint8_t canCure = 0;
    int32_t step = 0;           // the fight's step, 0 none
    int32_t forcedMoveDir = 0;  // direction of a push the fight started
};

extern CBattleScene g_BattleScene;
