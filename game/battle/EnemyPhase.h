// The enemy and third-faction phases' entry points and shared values. The
// machines themselves come with the enemy-phase work: until then each phase
// ends at once (the enemy phase in 61, the third faction's in 68).
#pragma once

#include <cstdint>

// Steps of the enemy machine (CField::enemyAiStep).
enum EnemyAiStep {
    AI_PICK = 0,
};

// Machine steps during which a fight, its talk or its experience is on the
// screen: the victory test waits while the enemy machine (52, 60) or the
// third faction's (67) is at one of them.
constexpr int32_t kEnemyFightStepFirst = 6;
constexpr int32_t kEnemyFightStepLast = 10;
constexpr int32_t kOtherFightStepFirst = 6;
constexpr int32_t kOtherFightStepLast = 9;
// Steps at which the fight picture and the map talk are drawn.
constexpr int32_t kAiStepFight = 8;
constexpr int32_t kAiStepTalkA = 7;
constexpr int32_t kAiStepTalkB = 10;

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

// The enemies' turn-start status (state 0).
void TickEnemyStatus();
// Every enemy ready to act again (states 53 and 61).
void ResetEnemyActions();
// The third faction's turn start (states 66 and 68).
void TickOtherUnitStatus();
// One frame of the third faction's machine (state 67).
void RunOtherPhase();
// The machines' working values for a new phase: unit 0, target 0, step 0,
// best score -100.
void ResetEnemyMachine();
void ResetOtherMachine();
