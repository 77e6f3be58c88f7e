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
