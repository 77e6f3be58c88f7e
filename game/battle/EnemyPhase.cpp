#include "game/battle/EnemyPhase.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/field/CField.h"
#include "game/unit/CEnemyCharacter.h"

void CField::FinishEnemyAction()
{
    if (enemyAiUnit >= 0 && enemyAiUnit < static_cast<int32_t>(enemies.size()) && enemies[enemyAiUnit]) {
        CEnemyCharacter& unit = *enemies[enemyAiUnit];
        // An interrupting enemy that acted inside the player phase stays ready.
        const bool interrupting = unit.aiMode == BHV_INTERRUPT && g_BattleMap.subState == BMS_ENEMY_INTERRUPT;
        unit.actionState = interrupting ? ACTION_READY : ACTION_DONE;
        // The escape mode's withdrawal check joins here with the behaviour work.
    }
    enemyAiUnit = 0;
    aiTarget = 0;
    aiScore = 0;
    aiBestScore = kNoBestScore;
    enemyAiStep = AI_PICK;
    g_BattleScene.forcedMoveDir = 0;
}

void ResetEnemyMachine()
{
    g_Field.enemyAiUnit = 0;
    g_Field.aiTarget = 0;
    g_Field.enemyAiStep = AI_PICK;
    g_Field.aiBestScore = kNoBestScore;
}

void ResetOtherMachine()
{
    g_Field.otherAiUnit = 0;
    g_Field.aiTarget = 0;
    g_Field.otherAiStep = AI_PICK;
    g_Field.aiBestScore = kNoBestScore;
}

void ResetEnemyActions()
{
    for (CEnemyCharacter* unit : g_Field.enemies)
        if (unit && !unit->defeated)
            unit->actionState = ACTION_READY;
}

// The machines, the interrupt and the status ticks come with the enemy-phase
// work; until then no enemy acts and each phase ends at once.
void TickEnemyStatus() {}
void TickOtherUnitStatus() {}
void RunOtherPhase() { g_BattleMap.subState = BMS_OTHER_PHASE_END; }
void CField::UpdateEnemyInterrupt() { g_BattleMap.subState = BMS_PLAYER_IDLE; }
void CField::UpdateEnemyPhase() { g_BattleMap.subState = BMS_ENEMY_PHASE_END; }
