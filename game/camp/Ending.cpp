/*
 * Runs the ending as a state machine over g_EndingState. StartEnding loads the pictures and voices
 * and sets the first phase; UpdateEnding then counts one frame, lets the current phase's update
 * change the step or phase, and draws. A change sets the frame to 0 and the same call already
 * draws the new step, so that step's first update sees frame 1. Some draws change state too:
 * DrawFinale steps the caption alpha, and DrawChapterResults moves its rows and ends the heading
 * step. DrawEnding therefore has to run exactly once per update.
 */
#include "game/camp/Ending.h"

#include "engine/gfx/Kesta3D.h"
#include "engine/sound/KestaSound.h"
#include "game/camp/CampDraw.h"
#include "game/camp/ChapterResults.h"
#include "game/camp/ClearReport.h"
#include "game/camp/EpiloguePage.h"
#include "game/camp/StaffRoll.h"
#include "game/camp/StorySoFar.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/WipeManager.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

// StartEnding does not set the caption cues; they come from this value, at process start and again
// after ResetEnding.
constexpr EndingState kInitialState{
    ENDING_STAFF_ROLL, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}, {1220, 2600, 3400, 4200, 5500}};

}  // namespace

EndingState g_EndingState = kInitialState;

int32_t g_VoiceEpilogueCaption1 = -1, g_VoiceEpilogueCaption2 = -1, g_VoiceEpilogueCaption3 = -1,
        g_VoiceEpilogueCaption4 = -1, g_VoiceEpilogueCaption5 = -1, g_VoiceEpilogueClosing = -1;

namespace {

// ---- Resources ----

struct EndingImage {
    int32_t slot;
    const char* file;
};
constexpr EndingImage kEndingImages[] = {
    {kResultSlot, "img/system/ending/chapterresult.png"},
    {kEpiloguePortraitSlot, "img/system/ending/gojitudan_chara.png"},
    {kEpilogueSlot, "img/system/ending/gojitudan.png"},
    {kStaffRollSlot, "img/system/ending/staffroll_name01.png"},
    {kStaffRollSlot + 1, "img/system/ending/staffroll_name02.png"},
    {kStaffRollSlot + 2, "img/system/ending/staffroll_name03.png"},
    {kResultOverlaySlot, "img/system/ending/staffroll_up.png"},
    {kPanoramaSlot, "img/system/ending/ed01.png"},
    {kPanoramaSecondSlot, "img/system/ending/ed02.png"},
    {kPanoramaReplacementSlot, "img/system/ending/ed03.png"},
    {kFinaleOverlaySlot, "img/system/ending/finale_up.png"},
    {kCaptionSlot, "img/system/ending/nalation.png"},
};
constexpr uint32_t kEndingImageCapacity = 600;

struct EndingVoice {
    int32_t* handle;
    const char* file;
};
// The five captions in order, then the closing narration.
const EndingVoice kEndingVoices[] = {
    {&g_VoiceEpilogueCaption1, "nalation/nalationepilogue01_1.wav"},
    {&g_VoiceEpilogueCaption2, "nalation/nalationepilogue01_2.wav"},
    {&g_VoiceEpilogueCaption3, "nalation/nalationepilogue01_3.wav"},
    {&g_VoiceEpilogueCaption4, "nalation/nalationepilogue01_4.wav"},
    {&g_VoiceEpilogueCaption5, "nalation/nalationepilogue01_5.wav"},
    {&g_VoiceEpilogueClosing, "nalation/nalationepilogue02.wav"},
};
// Voices 0 to 4 share their index with narrationCue; this one, index 5, has no cue there and
// starts at kClosingFrame.
constexpr size_t kClosingVoice = kEndingCaptionCount;

void PlayVoice(size_t index) { KestaSound::Play(static_cast<uint32_t>(*kEndingVoices[index].handle), 0); }

// ---- Timing ----

constexpr int32_t kPanelFrames = 360, kLastPanelFrames = 480, kLastPanel = 8;
// The heading's 420 frames, eight steps of 860 and the closing 250 give 7550, the value of
// kChapterResultFrames.
constexpr int32_t kResultStepFrames = 860, kLastResultStep = 8, kResultCoverFrame = 100, kResultEndFrame = 250;
// Fifteen pages of 1000 frames and a last one of 1090 give 16090, the value of kEpilogueFrames.
constexpr int32_t kPageFrames = 1000, kLastPage = 15, kPageFadeFrames = 41, kPageLeaveFrame = 960, kLastPageEnd = 1090;
// The right label needs 39 frames at 20 pixels and the left one 36 at 18, so both reach their rest
// within the 40 frames of the fade-in.
constexpr int32_t kLabelRightStart = 1300, kLabelLeftStart = -310, kLabelRightRest = 534, kLabelLeftRest = 335;
constexpr int32_t kClosingFrame = 6200, kWhiteOutFrame = 8200;
constexpr float kSecondPanoramaRest = 200.0f;

void StartWipe(cWipeManager::WipePaternNum pattern) { cWipeManagerObj.WipeSet(pattern); }

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Has to run in the update that leaves the finale, because the draw of that same frame already
// shows the save menu.
void PrepareClearSaveMenu()
{
    g_SaveData.slotCursor[0] = 74;
    g_SaveData.slotCursor[1] = 87;
    g_SaveData.slotCursor[2] = 74;
    g_SaveData.slotCursor[3] = 87;
    g_SaveData.busy = 0;
    g_SaveData.promptChoice = 0;
    g_SaveData.promptOpen = 0;
    g_SaveData.menuMode = SAVEMENU_CLEAR_SAVE;
}

// ---- Drawing ----

constexpr int32_t kTitleBackSlot = 0, kItemListSlot = 83, kSaveMenuSlot = 15;

using queuetable::F;
using queuetable::S;
// The bare numbers are the image slots of Ending.h: 101 to 103 the staff roll, 97 the results, 105
// to 107 the panoramas, 109 the captions, 108 the finale overlay, 98 and 99 the epilogue.
constexpr QueueMember kEndingPictures[] = {
    S(kTitleBackSlot), S(kStoryBackSlot), S(101), S(102), S(103), S(97), S(105), S(106),
    S(107),            S(109),            S(108), S(98),  S(99),  S(kItemListSlot), S(kBarSlot)};
constexpr QueueMember kEndingSaveMenu[] = {S(kSaveMenuSlot)};
constexpr QueueMember kEndingTexts[] = {F(5), F(0), F(2), F(1)};
constexpr QueueMember kEndingOverlays[] = {S(kResultOverlaySlot), S(kWipeSlot)};
constexpr QueueLayer kEndingLayers[] = {
    {BLEND_ALPHA, false, kEndingPictures, std::size(kEndingPictures)},
    {kKeepBlend, true, kEndingSaveMenu, std::size(kEndingSaveMenu)},
    {kKeepBlend, false, kEndingTexts, std::size(kEndingTexts)},
    {kKeepBlend, false, kEndingOverlays, std::size(kEndingOverlays)},
};
constexpr QueueGroup kEndingGroup{kEndingLayers, std::size(kEndingLayers)};

using SheetRects::At;
constexpr float kLayerDepth = 32787, kFrameDepth = 32797, kSaveBarDepth = 32828;
constexpr float kFinaleDepth = 32792, kWhiteOutDepth = 32767;

void DrawBars(float depth)
{
    campdraw::Cell(kBarSlot, kTopBar, 0, 0, campdraw::kWhite, depth);
    campdraw::Cell(kBarSlot, kBottomBar, 0, 660, campdraw::kWhite, depth);
}

// The four timed phases share the frame pictures; the save phase gets the backdrop alone here and
// draws its bars at its own depth.
void DrawSharedLayers(int32_t phase)
{
    campdraw::Cell(kTitleBackSlot, At(SheetRects::kScreen, ""), 0, 50, campdraw::kWhite, kBackdropDepth);
    if (phase < ENDING_STAFF_ROLL || phase > ENDING_FINALE)
        return;
    campdraw::Cell(kStoryBackSlot, At(SheetRects::kArasujiBg, "frame"), 35, 59, campdraw::kWhite, kFrameDepth);
    DrawBars(kLayerDepth);
    campdraw::Cell(kResultSlot, At(SheetRects::kChapterResult, "frame"), 146, 60, campdraw::kWhite, kFrameDepth);
}

void DrawPhase(int32_t phase)
{
    switch (phase) {
    case ENDING_STAFF_ROLL:
        DrawStaffRoll();
        break;
    case ENDING_CHAPTER_RESULTS:
        DrawChapterResults();
        break;
    case ENDING_EPILOGUE:
        DrawEpiloguePage(g_EndingState);
        break;
    case ENDING_FINALE:
        DrawFinale();
        break;
    case ENDING_SAVE:
        DrawEndingSaveMenu();
        break;
    default:
        break;
    }
}

// Caption k's window (both ends included) and the frame its fade-out starts.
struct CaptionWindow {
    int32_t first, last, fadeOut;
};

// k counts from 1. Caption 1 runs from 1220 to 2600 and fades from 2400; caption 5 has no next cue
// and takes 3000 frames, 5500 to 8500. The sums are done in 64 bits and clamped, so an extreme cue
// cannot overflow.
CaptionWindow CaptionWindowOf(int32_t k)
{
    const int32_t* cue = g_EndingState.narrationCue;
    const int64_t first = cue[k - 1];
    const int64_t last = k < kEndingCaptionCount ? cue[k] : first + 3000;
    const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {clamp(first), clamp(last), clamp(last - 200)};
}

}  // namespace

// ---- Start ----

void StartEnding()
{
    EndingState& e = g_EndingState;
    e.phase = ENDING_STAFF_ROLL;
    e.frame = 0;
    e.step = 0;
    e.fadeAlpha = e.layerAlphaA = e.layerAlphaB = e.captionAlpha = e.whiteAlpha = 0;
    for (const EndingImage& image : kEndingImages)
        LoadSpriteSlot(image.slot, image.file, kEndingImageCapacity);
    ReleaseNarration();
    for (const EndingVoice& voice : kEndingVoices) {
        // The old handle is released before the variable is overwritten; afterwards nothing here
        // could reach that sound.
        KestaSound::Release(static_cast<uint32_t>(*voice.handle));
        *voice.handle = static_cast<int32_t>(KestaSound::CreateFromFile(voice.file, 1, true, true, 1));
        KestaSound::SetVolume(static_cast<uint32_t>(*voice.handle), NarrationVolume(), 0);
    }
    // Comes before the finale raises clearCount, which gives the report its number.
    WriteClearReport();
}

// ---- The frame ----

void UpdateEnding()
{
    EndingState& e = g_EndingState;
    // The save phase has no frame limit here, so the counter stops at the top rather than
    // overflow.
    if (e.frame < INT32_MAX)
        ++e.frame;
    switch (e.phase) {
    case ENDING_STAFF_ROLL:
        UpdateStaffRoll();
        break;
    case ENDING_CHAPTER_RESULTS:
        UpdateChapterResults();
        break;
    case ENDING_EPILOGUE:
        UpdateEpilogue();
        break;
    case ENDING_FINALE:
        UpdateFinale();
        break;
    case ENDING_SAVE:
        g_SaveData.UpdateSaveMenu();
        break;
    default:
        break;
    }
    DrawEnding();
}

void UpdateStaffRoll()
{
    EndingState& e = g_EndingState;
    if (e.frame >= kPanelFrames && e.step < kLastPanel) {
        ++e.step;
        e.frame = 0;
    }
    // Reaching the last panel resets the frame in the same call, so the two tests below wait for
    // that panel's own 360 and 480.
    if (e.step != kLastPanel)
        return;
    if (e.frame == kPanelFrames)
        StartWipe(cWipeManager::LeftFeed_white);
    if (e.frame >= kLastPanelFrames) {
        e.phase = ENDING_CHAPTER_RESULTS;
        e.frame = 0;
        // Step -1 shows the heading; DrawHeading, not UpdateChapterResults, moves it on to step 0.
        e.step = -1;
        g_BgmPlayers.Play(BGM_GRANDARDIAN);
        StartWipe(cWipeManager::None_White);
    }
}

void UpdateChapterResults()
{
    EndingState& e = g_EndingState;
    if (e.step >= kLastResultStep) {
        // The white wipe starts 150 frames before the phase changes and None_White takes over.
        if (e.frame == kResultCoverFrame) {
            StartWipe(cWipeManager::LeftFeed_white);
            return;
        }
        if (e.frame >= kResultEndFrame) {
            e.phase = ENDING_EPILOGUE;
            e.frame = 0;
            e.step = 0;
            e.rightLabelX = kLabelRightStart;
            e.leftLabelX = kLabelLeftStart;
            g_BgmPlayers.Play(BGM_TALK_SITAMACHI);
            StartWipe(cWipeManager::None_White);
        }
    }
    // The heading step does not get here, as it ends at frame 420.
    if (e.frame >= kResultStepFrames && e.step < kLastResultStep) {
        ++e.step;
        e.frame = 0;
    }
}

void UpdateEpilogue()
{
    EndingState& e = g_EndingState;
    // Forty frames of +7 add up to 280, so the page is opaque before the fade-in ends; the clamp
    // below removes the excess.
    if (e.frame < kPageFadeFrames) {
        e.fadeAlpha += 7;
        e.rightLabelX = std::max(e.rightLabelX - 20, kLabelRightRest);
        e.leftLabelX = std::min(e.leftLabelX + 18, kLabelLeftRest);
    }
    // From frame 960 on, 37 steps of -7 take 255 down to 0, before the page changes at 1000.
    if (e.frame >= kPageLeaveFrame) {
        e.fadeAlpha -= 7;
        e.rightLabelX -= 20;
        e.leftLabelX += 20;
    }
    e.fadeAlpha = Clamp255(e.fadeAlpha);
    // The last page is left out so that it can run past frame 1000 while the wipe covers it.
    if (e.frame >= kPageFrames && e.step < kLastPage) {
        ++e.step;
        e.frame = 0;
        e.rightLabelX = kLabelRightStart;
        e.leftLabelX = kLabelLeftStart;
    }
    if (e.step < kLastPage)
        return;
    if (e.frame == kPageFrames)
        StartWipe(cWipeManager::LeftFeed_white);
    if (e.frame >= kLastPageEnd) {
        e.phase = ENDING_FINALE;
        e.frame = e.step = e.fadeAlpha = e.layerAlphaA = e.layerAlphaB = 0;
        // The second panorama starts 1920 pixels after the first, which is the first one's width,
        // so the two move as one strip.
        e.rowPos[0] = {1280.0f, 100.0f};
        e.rowPos[1] = {3200.0f, 100.0f};
        StartWipe(cWipeManager::None_White);
    }
}

void UpdateFinale()
{
    EndingState& e = g_EndingState;
    if (e.frame == 1)
        g_BgmPlayers.Play(BGM_FINALE);
    // Testing for equality starts each voice in one frame only, as the frame count rises by one
    // per update.
    for (int32_t k = 0; k < kEndingCaptionCount; ++k)
        if (e.frame == e.narrationCue[k])
            PlayVoice(static_cast<size_t>(k));
    e.rowPos[0].x = static_cast<float>(static_cast<double>(e.rowPos[0].x) - 0.5);
    e.rowPos[0].y = 50.0f;
    e.fadeAlpha = std::min(e.fadeAlpha + 2, 255);
    e.rowPos[1].x = static_cast<float>(static_cast<double>(e.rowPos[1].x) - 0.5);
    // From 3200 at half a pixel a frame the second panorama comes to rest after 6000 frames; the
    // first moves on and is off the left edge at frame 6400.
    if (e.rowPos[1].x <= kSecondPanoramaRest)
        e.rowPos[1].x = kSecondPanoramaRest;
    e.layerAlphaA = 255;
    if (e.frame >= kClosingFrame) {
        // Rises by 1 from frame 6200, so the replacement picture fully covers the second panorama
        // at frame 6454.
        e.layerAlphaB = std::min(e.layerAlphaB + 1, 255);
        if (e.frame == kClosingFrame)
            PlayVoice(kClosingVoice);
    }
    // Full white is reached at frame 8454, 146 frames before the phase ends.
    if (e.frame >= kWhiteOutFrame)
        e.whiteAlpha = std::min(e.whiteAlpha + 1, 255);
    if (e.frame >= kFinaleFrames) {
        // A save may hold any count; it stops at the limit instead of wrapping.
        if (g_SaveData.clearCount < INT32_MAX)
            ++g_SaveData.clearCount;
        e.phase = ENDING_SAVE;
        e.frame = 0;
        StartWipe(cWipeManager::None_White);
        PrepareClearSaveMenu();
    }
}

// ---- Drawing ----

void DrawEnding()
{
    // The shared layers, the phase and the wipe are drawn between the group's begin and its
    // render.
    BeginQueueGroup(kEndingGroup);
    const int32_t phase = g_EndingState.phase;
    DrawSharedLayers(phase);
    DrawPhase(phase);
    cWipeManagerObj.Draw();
    RenderQueueGroup(kEndingGroup);
}

void DrawFinale()
{
    EndingState& e = g_EndingState;
    // Both panoramas take their height from the first position; the y of the second is not used.
    const float y = e.rowPos[0].y;
    DrawSpriteSlot(kPanoramaSlot, {0, 0, 1920, 400}, {e.rowPos[0].x, y, 1920, 400}, campdraw::White(e.fadeAlpha),
                   kFinaleDepth);
    DrawSpriteSlot(kPanoramaSecondSlot, {0, 0, 1024, 400}, {e.rowPos[1].x, y, 1024, 400},
                   campdraw::White(e.layerAlphaA), kFinaleDepth);
    DrawSpriteSlot(kPanoramaReplacementSlot, {0, 0, 1024, 400}, {e.rowPos[1].x, y, 1024, 400},
                   campdraw::White(e.layerAlphaB), kFinaleDepth);
    campdraw::Cell(kCaptionSlot, At(SheetRects::kNarrationCaptions, "frame"), 227, 462, campdraw::White(e.fadeAlpha),
                   kFinaleDepth);
    for (int32_t k = 1; k <= kEndingCaptionCount; ++k) {
        const CaptionWindow w = CaptionWindowOf(k);
        if (e.frame < w.first || e.frame > w.last)
            continue;
        // In the fade-out the two steps leave -2 a frame, so 255 is gone after 128 of the last 200
        // frames. That lets the captions share one alpha: where two windows meet, as at frame
        // 2600, the old caption is already at 0 and the new one starts from there.
        e.captionAlpha += 2;
        if (e.frame >= w.fadeOut)
            e.captionAlpha -= 4;
        e.captionAlpha = Clamp255(e.captionAlpha);
        // Caption k lies k strips of 149 pixels down the sheet, so caption 1 starts at y 149.
        const SheetRects::Rect caption{0, 149 * k, 840, 149};
        campdraw::Cell(kCaptionSlot, caption, 227, 462, campdraw::White(e.captionAlpha), kFinaleDepth);
    }
    campdraw::Cell(kFinaleOverlaySlot, At(SheetRects::kEndingOverlay, ""), 0, 59, campdraw::kWhite, kFinaleDepth);
    DrawSpriteSlot(kWipeSlot, campdraw::ToKesta(At(SheetRects::kWipe, "white")), {0, 0, 1280, 720},
                   campdraw::White(e.whiteAlpha), kWhiteOutDepth);
}

void DrawEndingSaveMenu()
{
    DrawBars(kSaveBarDepth);
    g_SaveData.DrawSaveMenu();
}

void ResetEnding()
{
    // Unlike StartEnding, this also restores the cues, the row positions and the label positions.
    g_EndingState = kInitialState;
    for (const EndingVoice& voice : kEndingVoices)
        *voice.handle = -1;
}
