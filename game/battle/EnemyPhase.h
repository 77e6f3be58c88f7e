// The enemy phase's shared values. Only what the field's turn helpers use is
// here yet; the enemy-phase work completes the machine (CField::
// UpdateEnemyPhase, UpdateEnemyInterrupt and the behaviour decisions).
#pragma once

#include <cstdint>

// Steps of the enemy machine (CField::enemyAiStep).
enum EnemyAiStep {
    AI_PICK = 0,
};

// Behaviour modes of enemy and third-faction units.
enum BehaviourMode {
    BHV_AGGRESSIVE = 0,
    BHV_IN_REACH = 1,
    BHV_WAYPOINT = 2,
    BHV_ESCAPE = 3,
    BHV_HUNT = 5,
    BHV_STAND = 8,
    BHV_THIEF = 9,
    BHV_WAIT_HURT = 10,
    BHV_INTERRUPT = 11,
    BHV_DORMANT = 12,
};

// CField::aiBestScore when the search has found nothing.
constexpr int32_t kNoBestScore = -100;
