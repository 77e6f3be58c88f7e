/*
 * Holds the battle map's one state object and the transitions that start a stage and end it by
 * loss, clear or reset. StartStage builds a stage in a fixed order; ResetBattleMap takes it down,
 * and ReturnToTitle wraps that with the title's own resets. The other functions steer the scene by
 * writing subState, and the game-over and stage-clear handlers use stateFrames to decide when a
 * button press counts. A cleared stage is reported through g_ChapterStepDone, while a lost one
 * leaves through returnToTitle.
 */
#include "game/battle/CBattleMap.h"

#include "engine/sound/KestaSound.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/CMapCursor.h"
#include "game/battle/PhaseBanner.h"
#include "game/field/CField.h"
#include "game/field/StageSetup.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CItemPool.h"
#include "game/unit/PlayerBonds.h"

#include <algorithm>
#include <iterator>

CBattleMap g_BattleMap;

// These names are bound to members of g_BattleMap, so they stay valid only while that object is
// overwritten in place, as ResetBattleMapState does.
int32_t& g_DeploySlotCount = g_BattleMap.g_DeploySlotCount;
int32_t (&g_StageFlags)[kStageFlagCount] = g_BattleMap.g_StageFlags;
int32_t& g_PlayerActionCount = g_BattleMap.g_PlayerActionCount;
int32_t& g_MessageSpeed = g_BattleMap.g_MessageSpeed;

// Lets one row number reach separate members. The order must match kMapOptionMax: row 2, for
// example, is cursorSpeed with a highest value of 2.
int32_t CBattleMap::* const kMapOptions[kMapOptionCount] = {
    &CBattleMap::gameSpeed,          &CBattleMap::g_MessageSpeed,     &CBattleMap::cursorSpeed,
    &CBattleMap::expWindowMode,      &CBattleMap::battleAnimation,    &CBattleMap::skipEndTurnConfirm,
    &CBattleMap::manualPhaseEnd,     &CBattleMap::keepCursorAtTurnStart, &CBattleMap::hpGaugeMode,
};

namespace {

// The highest value the options window gives each saved option, by row.
constexpr int32_t kMapOptionMax[kMapOptionCount] = {1, 2, 2, 2, 1, 1, 1, 1, 1};

}  // namespace

// The row is used as an index without a check, so callers must pass 0 to 8.
int32_t& CBattleMap::mapOption(int row) { return this->*kMapOptions[row]; }

int32_t CBattleMap::mapOptionMax(int row) { return kMapOptionMax[row]; }

namespace {

constexpr float kTutorialScrollShift = 120.0f;
constexpr uint32_t kTutorialPictureCapacity = 200;

struct TutorialPicture {
    int32_t slot;
    const char* file;
};

constexpr TutorialPicture kTutorialPictures[] = {
    {55, "img/system/tutorial/tutorial_op01.png"},
    {56, "img/system/tutorial/tutorial_op02.png"},
    {57, "img/system/tutorial/tutorial_op02b.png"},
    {58, "img/system/tutorial/tutorial_op03.png"},
};

constexpr int32_t kGameOverDecideFrame = 150;
constexpr int32_t kStageClearSkipFrame = 60;
// One past the skip frame, so the count must have moved on after a skip before another press can
// finish the screen.
constexpr int32_t kStageClearFinishFrame = 61;
constexpr int32_t kResultSlideAStart = -300;
constexpr int32_t kResultSlideBStart = 1300;
constexpr int32_t kOpaque = 255;

bool DecideOrCancelPressed() { return (g_InputTrigger & (INPUT_BUTTON1 | INPUT_BUTTON2)) != 0; }

void LoadTutorialPictures()
{
    // All the slots are released before the first load, because chapter 0 can be started more than
    // once in a run.
    for (const TutorialPicture& picture : kTutorialPictures)
        releaseSprite(picture.slot);
    for (const TutorialPicture& picture : kTutorialPictures)
        LoadSpriteSlot(picture.slot, picture.file, kTutorialPictureCapacity);
}

void ResetMapView()
{
    g_MapScroll.scrollX = 0.0f;
    g_MapScroll.scrollY = 0.0f;
    g_MapScroll.velocityX = 0.0f;
    g_MapScroll.velocityY = 0.0f;
    g_MapScroll.shakeAngle = 0;
    g_MapScroll.settled = 0;
    // Runs last so that the scroll update works from the zeroed position and velocity.
    g_MapScroll.UpdateMapScroll();
}

void PlayMapSound(int32_t handle) { KestaSound::Play(static_cast<uint32_t>(handle), 0); }

}  // namespace

void ResetBattleMapState()
{
    g_BattleMap = CBattleMap();
}

void CBattleMap::StartStage()
{
    messageLineCount = 0;
    stateFrames = 0;
    subState = BMS_TURN_START;
    mapTalkKind = 0;
    tutorialShowing = 0;
    returnToTitle = 0;
    systemMenuConfirmOpen = 0;
    systemMenuRow = 0;
    situationAlpha = 0;
    situationRowMax = 0;
    ResetMapView();

    g_BattleScene.ResetForStage();
    ResetFieldEffects();
    // The stage must be loaded before ResetMapCursor, which searches the field's player list for
    // the first unit on the map.
    LoadStage();
    ResetMapCursor();
    ResetPlayerActions();
    tutorialAlpha[TUTORIAL_FADE_OPENING] = 0;
    tutorialAlpha[TUTORIAL_FADE_MENU] = 0;
    tutorialAlpha[TUTORIAL_FADE_TURN] = 0;

    if (g_Chapter == 0) {
        // Added to the scroll that ResetMapCursor has just set, so it must come after it: with the
        // cursor at pixel 600 the scroll is 200, and chapter 0 makes it 320.
        g_MapScroll.scrollX += kTutorialScrollShift;
        LoadTutorialPictures();
    }

    g_TurnCount = 1;
    g_PlayerActionCount = 0;
    // Cleared after LoadStage, so a flag raised during loading does not reach turn 1.
    std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);

    // The pattern is read before WipeSet is called. A white cover, such as the one UpdateGameOver
    // starts, is followed by the white variant of the opening.
    const bool afterWhiteCover = cWipeManagerObj.pattern == cWipeManager::LeftFeed_white;
    cWipeManagerObj.WipeSet(afterWhiteCover ? cWipeManager::None_White : cWipeManager::None);
}

void CBattleMap::ResetBattleMap()
{
    stateFrames = 0;
    subState = 0;
    tutorialShowing = 0;
    returnToTitle = 0;
    DestroyStageObjects();
    // The player's items go as well, unlike after a clear, where UpdateStageClear keeps them.
    g_ItemPool.ClearPlayerItems();
    g_ItemPool.ClearEnemyItems();
    g_ItemPool.ClearOtherItems();
    g_ChapterStep = 0;
    g_Chapter = 0;
    g_ChapterStepDone = 0;
}

void CBattleMap::ReturnToTitle()
{
    ResetBattleMap();
    g_SaveData.ResetMenu();
    ResetTitle();
    g_Scene = SCENE_TITLE;
    // ResetBattleMap already zeroed these three. Writing them again after the menu and title
    // resets makes zero the final value whatever those calls do.
    g_ChapterStep = 0;
    g_Chapter = 0;
    g_ChapterStepDone = 0;
    g_StoryFlowActive = 0;
    // Must follow ResetBattleMap, which clears this flag.
    returnToTitle = 1;
    for (int32_t fanfare : {g_SeFanfare01, g_SeFanfare02, g_SeFanfare03})
        KestaSound::Stop(static_cast<uint32_t>(fanfare), 0);
}

void GameOver()
{
    CBattleMap& map = g_BattleMap;
    map.resultFadeA = 0;
    map.resultFadeB = 0;
    map.resultSlideA = kResultSlideAStart;
    map.resultSlideB = kResultSlideBStart;
    map.resultAlpha = kOpaque;
    // UpdateGameOver measures its 150-frame wait from this zero.
    map.stateFrames = 0;
    map.subState = BMS_GAME_OVER;
    PlayMapSound(g_SeGameover);
    g_BgmPlayers.Play(BGM_GAMEOVER);
}

void UpdateGameOver()
{
    // A press before frame 150 is dropped, not remembered; the player has to press again.
    if (g_BattleMap.stateFrames < kGameOverDecideFrame || !DecideOrCancelPressed())
        return;
    cWipeManagerObj.WipeSet(cWipeManager::LeftFeed_white);
    // Only marks the return as pending. The stage's objects are not freed here, so they still
    // exist while the wipe runs.
    g_BattleMap.returnToTitle = 1;
    g_BattleMap.subState = BMS_LEAVING;
    g_BattleMap.stateFrames = 0;
}

void UpdateStageClear()
{
    if (!DecideOrCancelPressed())
        return;
    // Leaving takes two presses if the first is early: a press at frame 20 jumps the count to 60,
    // and one at frame 61 or later finishes. A press at exactly frame 60 does neither.
    if (g_BattleMap.stateFrames < kStageClearSkipFrame) {
        g_BattleMap.stateFrames = kStageClearSkipFrame;
        return;
    }
    // The finishing press counts once per clear, however often decide is
    // pressed before the chapter flow leaves the scene.
    if (g_BattleMap.stateFrames < kStageClearFinishFrame || g_ChapterStepDone != 0)
        return;
    CountPairSorties();
    DestroyStageObjects();
    // Only the enemy and third-faction lists are emptied; the player's items carry over to the
    // next chapter.
    g_ItemPool.ClearEnemyItems();
    g_ItemPool.ClearOtherItems();
    RestorePartyAfterBattle();
    g_ChapterStepDone = 1;
    KestaSound::Stop(static_cast<uint32_t>(g_SeStageclear), 0);
}

void EndPlayerPhase()
{
    ResetPlayerActions();
    // Written directly and not through SetState, so this line leaves stateFrames as it was.
    g_BattleMap.subState = BMS_ENEMY_PHASE_START;
    ResetPhaseBanner();
}
