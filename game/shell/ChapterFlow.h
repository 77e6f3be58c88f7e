// The chapter flow: the story's position (chapter, step, the step-done flag,
// the turn of the current map) and the controller that moves the story from
// scene to scene. The dispatcher runs UpdateChapterFlow first in every frame
// while g_StoryFlowActive is 1; it waits until the current scene says its
// part of the chapter is over (g_ChapterStepDone, or a talk manager's
// finished state) and then starts the next step, so a scene it sets runs in
// the same frame. The chapter texts are in ChapterTable.h.
#pragma once

#include <cstdint>

extern int32_t g_Chapter;    // 0-20 while the story runs, 24 in the ending
extern int32_t g_TurnCount;  // turn of the current map, from 1
extern int32_t g_ChapterStep;       // 0-10, the step within the chapter
extern uint8_t g_ChapterStepDone;   // set by a scene when its part of the step is over

constexpr int32_t kFirstChapter = 0;
constexpr int32_t kFinalChapter = 20;
constexpr int32_t kEndingChapter = 24;  // g_Chapter once the ending has started

// The steps of a chapter (g_ChapterStep); save files keep the numbers.
enum ChapterStep : int32_t {
    STEP_STORY_SO_FAR = 0,
    STEP_CHAPTER_TITLE = 1,
    STEP_START_TALK = 2,
    // 3 is not used.
    STEP_PREPARATION = 4,
    STEP_MAP_TALK = 5,
    STEP_BATTLE = 6,
    STEP_AFTER_TALK = 7,
    STEP_EPILOGUE_1 = 8,  // final chapter only
    STEP_EPILOGUE_2 = 9,  // final chapter only
    STEP_SAVE_PROMPT = 10,
};

// ---- The step starters ----
// Each clears g_ChapterStepDone and sets the scene and whatever it needs.
void StartChapterTitle();          // step 1: jingle, card state, white uncover, music off
void StartTalk(int32_t talkId);    // a full-screen talk; the caller sets the step
void StartPreparation();           // step 4: the stage, then the preparation screen
void StartMapTalk(int32_t talkId); // step 5: a talk over the map, the field's current unit acting
void StartBattleMap();             // step 6: the party restored, the battle map
void StartSavePrompt();            // step 10: the save menu in its story mode, its music
void AdvanceChapter();             // the next chapter from step 0

// The controller, once a frame. Idle outside chapters 0 to 20 and on steps
// it does not know; at most one step starts per call.
void UpdateChapterFlow();

// True when the flow can go on from `chapter` at `step` (a slot file keeps
// both): a story chapter 0-20 at a step it runs. From any other pair the
// story would stay idle for ever, so a loader can refuse such a slot.
bool ChapterFlowCanResume(int32_t chapter, int32_t step);

// The chapter state and texts back to their start values; for tests.
void ResetChapterFlow();
