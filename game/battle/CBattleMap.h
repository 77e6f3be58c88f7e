// The battle map: its one state object, the sub-state enumeration that is
// its control, and the scene's entry points (update, stage start, reset,
// return to the title, game over, the end of the player phase).
#pragma once

#include <cstdint>

constexpr int kStageFlagCount = 100;

// Values of CBattleMap::subState. The ranges are the phase: player phase
// 0-51 (52 is an enemy acting inside it), enemy phase 52-61, third faction
// 62-68, turn end 69-77, leaving the map 78-80. A value not listed runs no
// handler: the scene only counts frames and draws in it.
enum BattleMapState {
    BMS_TURN_START = 0,
    BMS_TURN_START_EVENTS = 1,
    BMS_TURN_START_EVENTS_RUN = 2,
    BMS_TURN_START_EVENT_TALK = 3,
    BMS_TURN_START_EVENTS_DONE = 4,
    BMS_CONFIG = 5,        // the options window
    BMS_STATUS = 6,
    BMS_ARMY_SITUATION = 7,
    BMS_PLAYER_BANNER = 8,
    BMS_TURN_START_STATUS = 9,
    BMS_PLAYER_IDLE = 10,  // free cursor of the player phase
    BMS_MOVE_SELECT = 11,
    BMS_MOVE_WALK = 12,
    BMS_UNIT_STATUS = 13,  // status screen of the unit at the cursor
    BMS_COMMAND_MENU = 14,
    BMS_ATTACK = 15,       // the target window: attack, staff, ribbon, trap
    BMS_CARRY = 16,
    BMS_DROP = 17,
    BMS_CHEST = 18,
    BMS_DOOR = 19,
    BMS_BLOCK = 20,
    BMS_VISIT_ALIAS = 21,  // no code enters it; runs the handler of 22
    BMS_VISIT = 22,
    BMS_VISIT_TALK = 23,
    BMS_VISIT_AFTER_TALK = 24,
    BMS_TALK_COMMAND_END_ALIAS = 25,  // runs the handler of 28
    BMS_TALK_COMMAND = 26,
    BMS_TALK_COMMAND_TALK = 27,
    BMS_TALK_COMMAND_END = 28,
    BMS_WITHDRAW_END_ALIAS = 29,      // runs the handler of 32
    BMS_WITHDRAW = 30,
    BMS_WITHDRAW_TALK = 31,
    BMS_WITHDRAW_END = 32,
    BMS_SHOP = 33,
    BMS_PUSH = 34,
    BMS_PUSH_WALK = 35,
    BMS_TRADE_SELECT = 36,
    BMS_TRADE = 37,
    BMS_ITEM = 38,
    BMS_TRAP_SET = 39,
    BMS_STAFF = 40,
    BMS_DANCE = 41,
    BMS_FIGHT = 42,
    BMS_FIGHT_TALK_CHECK = 43,
    BMS_FIGHT_TALK = 44,
    BMS_AFTER_FIGHT_TALK_CHECK = 45,
    BMS_AFTER_FIGHT_TALK = 46,
    BMS_FIGHT_FLAGS = 47,
    BMS_FIGHT_FLAGS_NEXT = 48,
    BMS_MINIMAP = 49,
    BMS_SYSTEM_MENU = 50,
    BMS_SUB_MENU = 51,     // the help-and-title menu
    BMS_ENEMY_INTERRUPT = 52,
    BMS_ENEMY_PHASE_START = 53,
    BMS_ENEMY_EVENTS = 54,
    BMS_ENEMY_EVENTS_RUN = 55,
    BMS_ENEMY_EVENT_TALK = 56,
    BMS_ENEMY_EVENTS_DONE = 57,
    BMS_ENEMY_BANNER = 58,
    BMS_FORCED_MOVE = 59,
    BMS_ENEMY_AI = 60,
    BMS_ENEMY_PHASE_END = 61,
    BMS_OTHER_EVENTS = 62,
    BMS_OTHER_EVENTS_RUN = 63,
    BMS_OTHER_EVENT_TALK = 64,
    BMS_OTHER_EVENTS_DONE = 65,
    BMS_OTHER_BANNER = 66,
    BMS_OTHER_AI = 67,
    BMS_OTHER_PHASE_END = 68,
    BMS_TURN_END_TRAPS = 69,
    BMS_TURN_END_TRAPS_RUN = 70,
    BMS_TURN_END_TRAPS_DONE = 71,
    BMS_TURN_END_EVENTS = 72,
    BMS_TURN_END_EVENTS_RUN = 73,
    BMS_TURN_END_EVENT_TALK = 74,
    BMS_TURN_END_EVENTS_DONE = 75,
    BMS_MAP_TALK = 76,
    BMS_NEXT_TURN = 77,
    BMS_LEAVING = 78,
    BMS_GAME_OVER = 79,
    BMS_STAGE_CLEAR = 80,
};

// Entries of CBattleMap::tutorialAlpha that also fade the tutorial event's
// pictures: the opening, the command-menu and the turn pictures.
enum TutorialFade {
    TUTORIAL_FADE_OPENING = 0,
    TUTORIAL_FADE_MENU = 1,
    TUTORIAL_FADE_TURN = 2,
};
constexpr int kTutorialPictureCount = 6;
constexpr int kStatusPageCount = 4;

class CBattleMap {
public:
    // The battle map's drawing for one frame (also under the map talk,
    // scene 10).
    void DrawBattleMap();
    // Loads and starts the map of g_Chapter: the scene's state, the map
    // view, the stage with its units, the cursor, turn 1, the stage flags
    // cleared and the wipe restarted.
    void StartStage();
    // Ends a battle without a clear: the stage's objects and the three item
    // lists freed, chapter 0 step 0.
    void ResetBattleMap();
    // The soft reset to the title.
    void ReturnToTitle();

    // Members that other subsystems address directly by these names (the
    // references below).
    int32_t mvpUnit = 0;                    // player id of the stage's best unit
    int32_t g_DeploySlotCount = 0;          // player start cells of the stage
    int32_t g_StageFlags[kStageFlagCount] = {};
    int32_t systemMenuRow = 0;              // system menu row, 0 to 4
    uint8_t systemMenuConfirmOpen = 0;      // its yes/no prompt
    int32_t systemMenuConfirmChoice = 0;    // 0 yes, 1 no
    int32_t subMenuFrames = 0;
    int32_t subMenuRow = 0;                 // help-and-title menu row, 0 to 2
    int32_t tutorialPage = 0;               // how-to-play page 0-5
    int32_t subMenuMode = 0;                // 0 rows, 1 how-to-play, 2 title prompt
    int32_t tutorialAlpha[kTutorialPictureCount] = {};  // fade 0-255 of each picture
    int32_t titlePromptChoice = 0;          // 0 yes, 1 no
    uint8_t statusShowsCarried = 0;
    int32_t resultFadeA = 0;                // game-over and stage-clear pictures
    int32_t resultFadeB = 0;
    int32_t resultSlideA = 0;
    int32_t resultSlideB = 0;
    int32_t resultAlpha = 0;
    int32_t subState = 0;                   // BattleMapState
    // State to resume after a forced move (59) or a stand-alone map talk (76).
    int32_t returnState = 0;
    int32_t lastSubState = 0;               // subState of the previous frame
    int32_t mapTalkKind = 0;                // 2: a talk an event started
    int32_t g_PlayerActionCount = 0;        // player actions finished
    int32_t messageLineCount = 0;           // message lines of the effect ring showing
    uint8_t tutorialShowing = 0;            // 1 while a tutorial picture holds the map
    uint8_t returnToTitle = 0;              // a return to the title is pending
    int32_t stateFrames = 0;                // frames in the current sub-state
    int32_t configRow = 0;                  // options window row, 0 to 12
    // The nine saved options, consecutive in this order (kMapOptions).
    int32_t gameSpeed = 0;                  // 0 normal, 1 fast
    int32_t g_MessageSpeed = 0;             // 0-2, both talk managers
    int32_t cursorSpeed = 0;                // 0-2
    int32_t expWindowMode = 0;              // 0 waits for a button, 1 and 2 close by themselves
    int32_t battleAnimation = 0;            // 0 off, 1 on
    int32_t skipEndTurnConfirm = 0;         // 1: the system menu ends the turn without asking
    int32_t manualPhaseEnd = 0;             // 1 keeps the player phase open
    int32_t keepCursorAtTurnStart = 0;      // 0: the cursor goes to the first unit
    int32_t hpGaugeMode = 0;                // 0: an HP gauge under every unit
    int32_t gridOpacity = 0;                // 0-100: opacity of the map grid (not saved)
    // The saved option of row `row` (0-8, kMapOptions) and the highest value
    // the options window gives it.
    int32_t& mapOption(int row);
    static int32_t mapOptionMax(int row);
    int32_t statusPage = 0;                 // 0-3 of the status window
    int32_t statusPageAlpha[kStatusPageCount] = {};
    int32_t situationAlpha = 0;
    int32_t situationRow = 0;
    int32_t situationRowMax = 0;
    int32_t money = 0;                      // the party's money (フェスタ)
};

// The nine options of the options window that the save files write as rows
// 0-8 of "mapOptions", in row order.
constexpr int kMapOptionCount = 9;
extern int32_t CBattleMap::* const kMapOptions[kMapOptionCount];

extern CBattleMap g_BattleMap;

// Enters a sub-state of the battle map and restarts its frame count.
inline void SetState(int32_t state)
{
    g_BattleMap.subState = state;
    g_BattleMap.stateFrames = 0;
}

extern int32_t& g_DeploySlotCount;
extern int32_t (&g_StageFlags)[kStageFlagCount];
extern int32_t& g_PlayerActionCount;
extern int32_t& g_MessageSpeed;

// Everything of the battle map as the program starts it (for tests).
void ResetBattleMapState();

// One frame of the battle map (scene 7), drawing included.
void UpdateBattleMap();

// The stage is lost: the game-over pictures, state 79, its sound and music.
void GameOver();
// State 79: from frame 150 decide or cancel leaves for the title.
void UpdateGameOver();
// State 80: the stage-clear screen and, on the finishing press, the end of
// the chapter's battle.
void UpdateStageClear();
// Ends the player phase at once (system menu): state 53.
void EndPlayerPhase();

// The fields that draw the map (scene 10 uses the map without its update).
void DrawFieldObjects();
