// The scenes: the current scene id, the story-flow switch, and the
// dispatcher that runs the chapter flow and then the current scene once a
// frame. A scene changes by a plain store into g_Scene: a store made by a
// scene's update takes effect at the next frame, one made by the chapter
// flow (which runs first) in the same frame.
#pragma once

#include <cstdint>

enum SceneId : int32_t {
    SCENE_TITLE = 0,
    SCENE_CONFIG = 1,  // the options screen's update alone; no transition stores it
    // 2 is no scene.
    SCENE_PREPARATION = 3,
    SCENE_STORY_SO_FAR = 4,
    SCENE_CHAPTER_TITLE = 5,
    SCENE_SAVE = 6,
    SCENE_BATTLE_MAP = 7,
    SCENE_TALK = 8,
    SCENE_PREPARATION_TALK = 9,  // a talk opened from the preparation screen
    SCENE_MAP_TALK = 10,         // a story talk on the battle map before a battle
    SCENE_ENDING = 11,
    SCENE_UPDATE_CHECK = 12,
};

constexpr int32_t kSceneIdCount = 13;

// The current scene. Any 32-bit value may be stored (save files keep one);
// values without a scene dispatch nothing.
extern SceneId g_Scene;
// While 1, the chapter flow runs at the start of every dispatch.
extern uint8_t g_StoryFlowActive;

// Once a frame, between the camera set-up and the present.
void DispatchScene();

// What the dispatcher calls: the chapter flow, and per scene id its
// entry (null: no scene). The game never changes the table; a test may
// replace entries to record the calls, and ResetSceneTable puts the game's
// own back.
struct SceneTable {
    void (*chapterFlow)();
    void (*scenes[kSceneIdCount])();
};
extern SceneTable g_SceneTable;
void ResetSceneTable();

// The entries of the scenes the dispatcher composes itself.
void RunSaveScene();            // 6
void RunTalkScene();            // 8
void RunPreparationTalkScene(); // 9
void RunMapTalkScene();         // 10

// The scene id and the story flow back to their start values, and the
// game's own table; for tests.
void ResetSceneDispatcher();
