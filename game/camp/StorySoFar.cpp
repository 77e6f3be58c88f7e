/*
 * Shows a chapter's synopsis with picture and voice, driven by one frame counter that serves two
 * phases. LoadStorySoFar loads the files and zeroes the state, then UpdateStorySoFar counts
 * frames, starts the narration, and on decide restarts the counter to time the closing wipe. Each
 * update draws once through DrawStorySoFar, which also advances the fade-in, so an extra draw call
 * would speed up the fade.
 */
#include "game/camp/StorySoFar.h"

#include "engine/gfx/Kesta3D.h"
#include "engine/sound/KestaSound.h"
#include "game/save/SaveData.h"
#include "game/camp/CampDraw.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"

#include <cstdio>
#include <iterator>

int32_t g_StoryFrame = 0;
uint8_t g_StoryDecided = 0;
int32_t g_StoryAlpha = 0;

namespace {

constexpr uint32_t kPictureCapacity = 200;
constexpr int32_t kNarrationFrame = 30;
constexpr int32_t kDoneAfter = 60;  // the screen ends once the frame is above this
constexpr int32_t kFadeStep = 5;

constexpr int32_t kBackdropSlot = 0;

constexpr int32_t kLineX = 270, kLineY = 425, kLinePitch = 34;
constexpr float kStoryBackDepth = 32797, kPictureDepth = 32787, kBarDepth = 32828;

using SheetRects::At;
constexpr SheetRects::Rect kStoryFrame = At(SheetRects::kArasujiBg, "frame");
constexpr SheetRects::Rect kStoryInset = At(SheetRects::kArasujiBg, "inset");
constexpr SheetRects::Rect kPicture = At(SheetRects::kStoryPicture, "");

// The slots and the font that the screen draws with; the group built from them opens and renders
// their request lists together. An image drawn from another slot needs an entry here too.
constexpr QueueMember kStoryMembers[] = {
    {QueueKind::Sprite, kBackdropSlot}, {QueueKind::Sprite, kStoryBackSlot}, {QueueKind::Sprite, kStoryPictureSlot},
    {QueueKind::Sprite, kBarSlot},      {QueueKind::Font, kStoryFont},       {QueueKind::Sprite, kWipeSlot},
};
constexpr QueueLayer kStoryLayers[] = {{BLEND_ALPHA, false, kStoryMembers, std::size(kStoryMembers)}};
constexpr QueueGroup kStoryGroup{kStoryLayers, std::size(kStoryLayers)};

bool IsStoryChapter(int32_t chapter) { return chapter >= 0 && chapter < kSynopsisChapterCount; }

// Expects a chapter from 0 to 20, as LoadStorySoFar checks; two digits then fit both buffers.
// Chapter 3 gives "img/arasuji/03.png" and "nalation/nalation03.wav", while chapter 0 has a
// picture name of its own.
void LoadChapterFiles(int32_t chapter)
{
    char picture[32];
    char narration[40];
    if (chapter == 0)
        std::snprintf(picture, sizeof picture, "img/arasuji/op.png");
    else
        std::snprintf(picture, sizeof picture, "img/arasuji/%02d.png", static_cast<int>(chapter));
    std::snprintf(narration, sizeof narration, "nalation/nalation%02d.wav", static_cast<int>(chapter));
    LoadSpriteSlot(kStoryPictureSlot, picture, kPictureCapacity);
    g_VoiceNarration = static_cast<int32_t>(KestaSound::CreateFromFile(narration, 1, true, true, 1));
}

}  // namespace

void LoadStorySoFar()
{
    // The previous narration and picture are released before the range check, so a chapter outside
    // the table does not keep those of the last one.
    ReleaseNarration();
    releaseSprite(kStoryPictureSlot);
    if (IsStoryChapter(g_Chapter))
        LoadChapterFiles(g_Chapter);
    if (g_Chapter == 0)
        g_BgmPlayers.Play(BGM_SAVE);
    KestaSound::SetVolume(static_cast<uint32_t>(g_VoiceNarration), NarrationVolume(), 0);
    g_StoryAlpha = 0;
    g_StoryFrame = 0;
    g_StoryDecided = 0;
    cWipeManagerObj.WipeSet(cWipeManager::None_White);
}

void UpdateStorySoFar()
{
    // Stops at the maximum, since going past it would be signed overflow.
    if (g_StoryFrame < INT32_MAX)
        ++g_StoryFrame;
    // Plays once, on the 30th update. If decide comes earlier, the flag keeps the narration from
    // starting when the restarted counter passes 30.
    if (g_StoryFrame == kNarrationFrame && !g_StoryDecided)
        KestaSound::Play(static_cast<uint32_t>(g_VoiceNarration), 0);
    if (!g_StoryDecided && (g_InputTrigger & INPUT_BUTTON1)) {
        // Counting restarts at 0, so the 61st update after this one is the first above kDoneAfter.
        // Returning here still draws the frame, with the new wipe already set.
        g_StoryFrame = 0;
        g_StoryDecided = 1;
        cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
        DrawStorySoFar();
        return;
    }
    // Stays true on later updates, so the step flag is set again each frame until the screen is
    // left.
    if (g_StoryDecided && g_StoryFrame > kDoneAfter) {
        g_ChapterStepDone = 1;
        KestaSound::Stop(static_cast<uint32_t>(g_VoiceNarration), 0);
    }
    DrawStorySoFar();
}

void BeginStorySoFarSprites() { BeginQueueGroup(kStoryGroup); }

void EndStorySoFarSprites() { RenderQueueGroup(kStoryGroup); }

void DrawStorySoFar()
{
    BeginStorySoFarSprites();
    campdraw::Cell(kBackdropSlot, SheetRects::At(SheetRects::kScreen, ""), 0, 50, campdraw::kWhite, kBackdropDepth);
    // Steps of 5 reach full opacity on the 51st draw. The backdrop and the bars are drawn in plain
    // white and do not fade.
    g_StoryAlpha = g_StoryAlpha + kFadeStep > 255 ? 255 : g_StoryAlpha + kFadeStep;
    const KestaColor faded = campdraw::White(g_StoryAlpha);
    campdraw::Cell(kStoryBackSlot, kStoryFrame, 35, 59, faded, kStoryBackDepth);
    if (g_Chapter != 0)
        campdraw::Cell(kStoryBackSlot, kStoryInset, 35, 59, faded, kStoryBackDepth);
    campdraw::Cell(kStoryPictureSlot, kPicture, 146, 59, faded, kPictureDepth);
    // Lines sit 34 pixels apart, from 425 to 629 for the seventh, above the bottom bar at 660. A
    // null line is skipped and its row stays empty.
    for (int32_t i = 0; i < kSynopsisLineCount; ++i)
        if (const char* line = SynopsisLine(g_Chapter, i))
            DrawFontString(kStoryFont, line, kLineX, kLineY + kLinePitch * i, kPictureDepth, faded);
    campdraw::Cell(kBarSlot, kTopBar, 0, 0, campdraw::kWhite, kBarDepth);
    campdraw::Cell(kBarSlot, kBottomBar, 0, 660, campdraw::kWhite, kBarDepth);
    cWipeManagerObj.Draw();
    EndStorySoFarSprites();
}

float NarrationVolume()
{
    const int v = g_SaveData.voiceVolume;
    return static_cast<float>(v < 0 ? 0 : v > 100 ? 100 : v);
}

void ResetStorySoFar()
{
    g_StoryFrame = 0;
    g_StoryDecided = 0;
    g_StoryAlpha = 0;
}
