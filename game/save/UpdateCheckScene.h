// The update-check scene (SCENE_UPDATE_CHECK), the first scene of every run:
// it waits for the version-check worker, asks whether to update when the
// published version is newer than the program's own, and on yes starts the
// updater and ends the program.
#pragma once

#include <cstdint>

// 0 waiting for the worker, 1 the yes/no prompt, 2 starting the updater.
extern int g_UpdatePromptState;
// The highlighted answer: 0 yes, 1 no.
extern int g_UpdatePromptChoice;
// Frames of the waiting state and of state 2.
extern int g_UpdatePromptFrames;
// A version file or the address file cannot be written. There is no
// elevated start on this platform, so it changes nothing.
extern uint8_t g_UpdateNeedsElevation;
// InitVersionCheckScene has run.
extern uint8_t g_UpdateSceneStarted;

constexpr int kUpdateWaitFrames = 180;
constexpr int kUpdaterStartFrames = 60;
// Keyboard keys that answer the prompt while held (Z and Enter).
constexpr int kKeyZ = 44;
constexpr int kKeyEnter = 28;

// The scene's entry, run by the first UpdateVersionCheckScene.
void InitVersionCheckScene();
// One frame (scene id 12); ends by drawing the scene.
void UpdateVersionCheckScene();
// The title backdrop, the prompt panel with the highlighted answer, the
// screen bars and the wipe, in every state.
void DrawVersionCheckScene();

// Whether a new file could be made, or an existing one written, without
// making or changing any: the version files' write probe.
bool CanWriteFile(const char16_t* name);

// The scene's globals as at start; for tests.
void ResetUpdateCheckScene();
