// The ending (scene 11): four timed phases without input (staff roll,
// chapter results, epilogue pages, finale) and then the save menu, from
// which the game returns to the title. The staff roll and the results are
// drawn by StaffRoll.h and ChapterResults.h, the pages by EpiloguePage.h.
#pragma once

#include <cstdint>

enum EndingPhase : int32_t {
    ENDING_STAFF_ROLL = 0,
    ENDING_CHAPTER_RESULTS = 1,
    ENDING_EPILOGUE = 2,
    ENDING_FINALE = 3,
    ENDING_SAVE = 4,
};

struct EndingPoint {
    float x, y;
};

constexpr int32_t kEndingCaptionCount = 5;

// The scene's whole state; the title's epilogue gallery reads it too.
// Fields in their order.
struct EndingState {
    int32_t phase;        // an EndingPhase
    int32_t frame;        // frames counted in the current step
    int32_t step;         // staff-roll panel 0-8, result row group -1 to 8, epilogue page 0-15
    int32_t fadeAlpha;    // epilogue page; first panorama and caption frame
    int32_t layerAlphaA;  // even staff-roll panels; second panorama
    int32_t layerAlphaB;  // odd staff-roll panels; the picture replacing the second
    int32_t captionAlpha;
    int32_t rightLabelX, leftLabelX;  // the epilogue page's sliding labels
    int32_t whiteAlpha;               // the finale's white-out
    EndingPoint rowPos[3];            // result rows; the panoramas in the finale
    EndingPoint rowTarget[3];         // where the result rows stop sliding in (x)
    int32_t narrationCue[kEndingCaptionCount];  // finale frames of the five captions
};

extern EndingState g_EndingState;

// The six epilogue narrations, -1 before the first ending; each ending
// releases and creates them again.
extern int32_t g_VoiceEpilogueCaption1, g_VoiceEpilogueCaption2, g_VoiceEpilogueCaption3,
    g_VoiceEpilogueCaption4, g_VoiceEpilogueCaption5, g_VoiceEpilogueClosing;

// The ending's images, each in its fixed slot.
constexpr int32_t kResultSlot = 97;
constexpr int32_t kEpiloguePortraitSlot = 98;
constexpr int32_t kEpilogueSlot = 99;
constexpr int32_t kStaffRollSlot = 101;  // panels 0-2; 102 and 103 the next ones
constexpr int32_t kResultOverlaySlot = 104;
constexpr int32_t kPanoramaSlot = 105;
constexpr int32_t kPanoramaSecondSlot = 106;
constexpr int32_t kPanoramaReplacementSlot = 107;
constexpr int32_t kFinaleOverlaySlot = 108;
constexpr int32_t kCaptionSlot = 109;

// Length of each phase's run of frames, and the ending's whole length.
constexpr int32_t kStaffRollFrames = 3360;
constexpr int32_t kChapterResultFrames = 7550;
constexpr int32_t kEpilogueFrames = 16090;
constexpr int32_t kFinaleFrames = 8600;

// Starts the ending: the state reset, the twelve images, the narrations, the
// clear report. Called by the chapter flow after g_Chapter := 24 and
// g_Scene := SCENE_ENDING.
void StartEnding();
// One frame: the frame count, the phase's update, the drawing.
void UpdateEnding();
void DrawEnding();

// The phase updates, called by UpdateEnding only.
void UpdateStaffRoll();
void UpdateChapterResults();
void UpdateEpilogue();
void UpdateFinale();

// The phase draws of the finale and of the save menu, called by DrawEnding.
void DrawFinale();
void DrawEndingSaveMenu();




// The state back to that of a fresh process, the narration handles to -1
// (their sounds are released with the engine); for tests between boots.
void ResetEnding();
