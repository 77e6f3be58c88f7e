// The enemy and third-faction phases' entry points and shared values: the
// enemy machine (60), the interrupt inside the player phase (52), the third
// faction's machine (67) and the status ticks of the turn.
#pragma once

#include <cstdint>

// Steps of the enemy machine (CField::enemyAiStep).
enum EnemyAiStep {
    AI_PICK = 0,
    AI_REACH = 1,
    AI_DECIDE = 2,
    AI_PATH = 3,
    AI_WALK = 4,
    AI_ACT = 5,
    AI_PRE_TALK = 6,
    AI_PRE_TALK_RUN = 7,
    AI_FIGHT = 8,
    AI_POST_TALK = 9,
    AI_POST_TALK_RUN = 10,
    AI_FLAGS = 11,
    AI_FLAGS_NEXT = 12,
};

// CField::aiActionKind: what the action at the goal is.
enum AiActionKind {
    AI_ACT_NONE = -1,
    AI_ACT_PLAYER = 0,  // attack a player unit
    AI_ACT_EVENT = 1,   // a thief's work on an event
    AI_ACT_OTHER = 2,   // attack a third-faction unit
};

// Frames of the pause before each walk, and with cancel held.
constexpr int32_t kAiDecideFrames = 20;
constexpr int32_t kAiDecideFramesFast = 5;
// The decision step's pause is over: 20 frames, 5 while cancel is held.
bool AiPauseOver();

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

// True when an interrupting enemy (threshold 1 or more, not defeated) is due
// after g_PlayerActionCount player actions: the player phase hands over to 52.
bool EnemyInterruptDue();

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
