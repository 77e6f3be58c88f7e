#include "game/shell/ChapterFlow.h"

#include "engine/sound/KestaSound.h"
#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/camp/Ending.h"
#include "game/camp/Preparation.h"
#include "game/camp/StorySoFar.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterTable.h"
#include "game/shell/ChapterTitleCard.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"

#include <algorithm>

int32_t g_Chapter = 0;
int32_t g_TurnCount = 0;
int32_t g_ChapterStep = 0;
uint8_t g_ChapterStepDone = 0;

namespace {

constexpr int32_t kHardDifficulty = 2;

// How a gift is made: only when no player item of the number exists
// (units or bag), every time, or only while the player list holds fewer
// than two items of the number.
enum class GiftRule : uint8_t { IfNone, Always, IfFewerThanTwo };

struct Gift {
    int8_t unit = -1;  // index in CField::players; -1: no gift
    int16_t item = 0;
    GiftRule rule = GiftRule::Always;
};

// One chapter: who joins and what is given at the title card, and its
// three talks (full-screen start and battle-after talks, the map talk
// before the battle).
struct ChapterRow {
    int8_t joins[3];  // kNoJoin where fewer join
    Gift gifts[3];    // left out: no gift
    int16_t startTalk;
    int16_t mapTalk;
    int16_t afterTalk;
};

constexpr int8_t kNoJoin = -1;

constexpr Gift IfNone(int8_t unit, int16_t item) { return {unit, item, GiftRule::IfNone}; }

const ChapterRow kChapterRows[kFinalChapter + 1] = {
    /* 0 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 0, 0, 1},
    /* 1 */ {{2, 3, 4}, {IfNone(2, 10), IfNone(3, 50), IfNone(4, 40)}, 2, 4, 3},
    /* 2 */ {{5, 6, kNoJoin}, {IfNone(5, 25), IfNone(6, 30)}, 4, 10, 5},
    /* 3 */ {{7, kNoJoin, kNoJoin}, {IfNone(7, 55)}, 6, 20, 7},
    /* 4 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 10, 30, 11},
    /* 5 */ {{8, kNoJoin, kNoJoin}, {IfNone(8, 60)}, 15, 40, 16},
    /* 6 */ {{10, kNoJoin, kNoJoin}, {IfNone(10, 15)}, 20, 50, 21},
    /* 7 */ {{11, kNoJoin, kNoJoin}, {IfNone(11, 45)}, 25, 60, 26},
    /* 8 */ {{9, kNoJoin, kNoJoin}, {{9, 30, GiftRule::IfFewerThanTwo}, IfNone(9, 35)}, 30, 70, 31},
    /* 9 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 35, 80, 36},
    /* 10 */ {{13, kNoJoin, kNoJoin}, {{1, 6, GiftRule::Always}}, 40, 90, 41},
    /* 11 */ {{12, kNoJoin, kNoJoin}, {IfNone(12, 20)}, 45, 100, 46},
    /* 12 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 50, 110, 52},  // 51 by stage flag 33
    /* 13 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 55, 120, 56},
    /* 14 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 60, 130, 61},
    /* 15 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 65, 140, 66},
    /* 16 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 70, 150, 71},
    /* 17 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 75, 160, 76},
    /* 18 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 80, 170, 81},
    /* 19 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 85, 180, 86},
    /* 20 */ {{kNoJoin, kNoJoin, kNoJoin}, {}, 90, 190, 91},  // 92 on hard
};

// The chapters with steps of their own.
constexpr int32_t kPrologue = 0;           // no preparation; a gift at the save prompt
constexpr int32_t kFirstPartyChapter = 1;  // money before the save prompt; a gift before the next chapter
constexpr int32_t kSecondUnitChapter = 4;  // unit 7 counted as joined; a gift after the chapter
constexpr int32_t kHiddenArmyChapter = 12;
constexpr int32_t kFalsePrincessChapter = 15;  // no preparation; its victory text restored

constexpr int32_t kHiddenArmyFlag = 33;
constexpr int32_t kHiddenArmyTalk = 51;
constexpr int32_t kChapter1Money = 1000;
constexpr int32_t kHardFinalTalk = 92;
constexpr int32_t kFirstEpilogueTalk = 97;
constexpr int32_t kSecondEpilogueTalk = 98;
constexpr int32_t kBondEpilogueTalk = 99;
constexpr int32_t kEpilogueBondRank = 3;

CPlayerCharacter* PlayerUnit(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(g_Field.players.size()))
        return nullptr;
    return g_Field.players[index];
}

void Join(int32_t index)
{
    if (CPlayerCharacter* unit = PlayerUnit(index)) {
        unit->joined = 1;
        unit->mapPresence = PRESENCE_ON_MAP;
    }
}

int32_t PlayerItemCount(int32_t number)
{
    const auto& items = g_ItemPool.playerItems;
    return static_cast<int32_t>(
        std::count_if(items.begin(), items.end(), [number](const auto& item) { return item->number == number; }));
}

bool GiftWanted(const Gift& gift)
{
    switch (gift.rule) {
    case GiftRule::IfNone:
        return !PlayerPoolHasItem(gift.item);
    case GiftRule::IfFewerThanTwo:
        return PlayerItemCount(gift.item) < 2;
    case GiftRule::Always:
        break;
    }
    return true;
}

// Only an item the factory actually made is handed over.
void Give(const Gift& gift)
{
    CPlayerCharacter* unit = PlayerUnit(gift.unit);
    if (!unit || !GiftWanted(gift))
        return;
    const int32_t index = g_ItemPool.CreatePlayerItem(gift.item);
    if (index < 0)
        return;
    unit->TakeItem(index);
    unit->CompactInventory();
}

void GiveAlways(int8_t unit, int16_t item) { Give({unit, item, GiftRule::Always}); }

void GiveTitleCardGifts(const ChapterRow& row)
{
    for (int8_t unit : row.joins)
        if (unit != kNoJoin)
            Join(unit);
    for (const Gift& gift : row.gifts)
        if (gift.unit >= 0)
            Give(gift);
}

// A talk step is over once the manager's talk has finished; the talk is
// ended before the next step starts.
template <class Manager>
bool TalkEnded(Manager* manager)
{
    if (!manager->isFinished())
        return false;
    manager->endTalk();
    return true;
}

bool FullTalkFinished() { return TalkEnded(ADVManager::getInstance()); }
bool MapTalkFinished() { return TalkEnded(ADVMapManager::getInstance()); }

// A talk that follows a step of the chapter: the step, then the talk.
void StartTalkAtStep(int32_t step, int32_t talkId)
{
    g_ChapterStep = step;
    StartTalk(talkId);
}

int32_t BattleAfterTalk(int32_t chapter, const ChapterRow& row)
{
    if (chapter == kHiddenArmyChapter && g_StageFlags[kHiddenArmyFlag] == 1)
        return kHiddenArmyTalk;
    if (chapter == kFinalChapter && g_SaveData.difficulty == kHardDifficulty)
        return kHardFinalTalk;
    return row.afterTalk;
}

// ---- The steps ----

void StepStorySoFar(int32_t chapter, const ChapterRow& row)
{
    g_Scene = SCENE_STORY_SO_FAR;
    if (g_ChapterStepDone != 1)
        return;
    // Unit 7 stays in the party from here on without being placed again.
    CPlayerCharacter* returning = chapter == kSecondUnitChapter ? PlayerUnit(7) : nullptr;
    if (returning)
        returning->joined = 1;
    StartChapterTitle();
    GiveTitleCardGifts(row);
}

void StepChapterTitle(const ChapterRow& row)
{
    if (g_ChapterStepDone != 1)
        return;
    g_ChapterStepDone = 0;
    StartTalkAtStep(STEP_START_TALK, row.startTalk);
}

void StepStartTalk(int32_t chapter, const ChapterRow& row)
{
    if (!FullTalkFinished())
        return;
    if (chapter == kPrologue || chapter == kFalsePrincessChapter) {
        // These chapters go from the talk straight onto the map.
        g_BattleMap.StartStage();
        StartMapTalk(row.mapTalk);
        if (chapter == kPrologue)
            g_BgmPlayers.Play(BGM_BATTLE);
        return;
    }
    StartPreparation();
}

void StepPreparation(const ChapterRow& row)
{
    if (g_ChapterStepDone == 1)
        StartMapTalk(row.mapTalk);
}

void StepMapTalk(int32_t chapter)
{
    if (!MapTalkFinished())
        return;
    // A map event of this battle rewrites the victory text; every start of
    // the battle shows the table's again.
    if (chapter == kFalsePrincessChapter)
        RestoreVictoryCondition(chapter);
    StartBattleMap();
    cWipeManagerObj.WipeSet(cWipeManager::None_White);
}

void StepBattle(int32_t chapter, const ChapterRow& row)
{
    if (g_ChapterStepDone != 1)
        return;
    g_ChapterStepDone = 0;
    StartTalkAtStep(STEP_AFTER_TALK, BattleAfterTalk(chapter, row));
}

void StepAfterTalk(int32_t chapter)
{
    if (!FullTalkFinished())
        return;
    if (chapter == kFinalChapter) {
        g_ChapterStepDone = 0;
        StartTalkAtStep(STEP_EPILOGUE_1, kFirstEpilogueTalk);
        return;
    }
    if (chapter == kFirstPartyChapter)
        g_BattleMap.money += kChapter1Money;
    StartSavePrompt();
    if (chapter == kPrologue)
        GiveAlways(0, 150);
}

void StepFirstEpilogue()
{
    if (!FullTalkFinished())
        return;
    g_ChapterStepDone = 0;
    const bool bonded = GetBondRank(0, 1) == kEpilogueBondRank;
    StartTalkAtStep(STEP_EPILOGUE_2, bonded ? kBondEpilogueTalk : kSecondEpilogueTalk);
}

void StepSecondEpilogue()
{
    if (!FullTalkFinished())
        return;
    g_Chapter = kEndingChapter;
    g_Scene = SCENE_ENDING;
    StartEnding();
    g_BgmPlayers.Play(BGM_TALK_JOUKA);
    cWipeManagerObj.WipeSet(cWipeManager::None_White);
}

void StepSavePrompt(int32_t chapter)
{
    if (g_ChapterStepDone != 1)
        return;
    if (chapter == kFirstPartyChapter) {
        g_ChapterStepDone = 0;
        GiveAlways(0, 101);
        AdvanceChapter();
    } else if (chapter == kSecondUnitChapter) {
        AdvanceChapter();
        GiveAlways(2, 12);
    } else {
        AdvanceChapter();
    }
}

}  // namespace

void StartChapterTitle()
{
    KestaSound::Play(g_SeChaptertitleA, 0);
    g_ChapterStepDone = 0;
    g_ChapterStep = STEP_CHAPTER_TITLE;
    ResetChapterTitleCard();
    cWipeManagerObj.WipeSet(cWipeManager::None_White);
    g_Scene = SCENE_CHAPTER_TITLE;
    g_BgmPlayers.Play(BGM_NONE);
}

void StartTalk(int32_t talkId)
{
    g_ChapterStepDone = 0;
    g_Scene = SCENE_TALK;
    ADVManager::getInstance()->playTalk(talkId);
    cWipeManagerObj.WipeSet(cWipeManager::None_White);
}

void StartPreparation()
{
    g_ChapterStepDone = 0;
    g_ChapterStep = STEP_PREPARATION;
    g_BattleMap.StartStage();
    InitPreparationScreen();
    g_Scene = SCENE_PREPARATION;
}

void StartMapTalk(int32_t talkId)
{
    g_ChapterStepDone = 0;
    g_ChapterStep = STEP_MAP_TALK;
    g_Scene = SCENE_MAP_TALK;
    ADVMapManager::getInstance()->playTalk(talkId, -1);
}

void StartBattleMap()
{
    g_ChapterStepDone = 0;
    g_ChapterStep = STEP_BATTLE;
    RestorePartyForChapter();
    g_Scene = SCENE_BATTLE_MAP;
}

void StartSavePrompt()
{
    g_ChapterStepDone = 0;
    g_Scene = SCENE_SAVE;
    g_ChapterStep = STEP_SAVE_PROMPT;
    g_SaveData.ResetMenu();
    g_SaveData.menuMode = SAVEMENU_SAVE;
    g_BgmPlayers.Play(BGM_SAVE);
}

void AdvanceChapter()
{
    ++g_Chapter;
    g_ChapterStep = STEP_STORY_SO_FAR;
    g_ChapterStepDone = 0;
    LoadStorySoFar();
}

void UpdateChapterFlow()
{
    const int32_t chapter = g_Chapter;
    if (chapter < kFirstChapter || chapter > kFinalChapter)
        return;
    const ChapterRow& row = kChapterRows[chapter];
    // The step read here decides the whole call, so one call starts one step
    // even when the step it starts is over at once.
    switch (g_ChapterStep) {
    case STEP_STORY_SO_FAR:
        StepStorySoFar(chapter, row);
        break;
    case STEP_CHAPTER_TITLE:
        StepChapterTitle(row);
        break;
    case STEP_START_TALK:
        StepStartTalk(chapter, row);
        break;
    case STEP_PREPARATION:
        StepPreparation(row);
        break;
    case STEP_MAP_TALK:
        StepMapTalk(chapter);
        break;
    case STEP_BATTLE:
        StepBattle(chapter, row);
        break;
    case STEP_AFTER_TALK:
        StepAfterTalk(chapter);
        break;
    case STEP_EPILOGUE_1:
        if (chapter == kFinalChapter)
            StepFirstEpilogue();
        break;
    case STEP_EPILOGUE_2:
        if (chapter == kFinalChapter)
            StepSecondEpilogue();
        break;
    case STEP_SAVE_PROMPT:
        // The final chapter ends in the ending, never at a save prompt.
        if (chapter != kFinalChapter)
            StepSavePrompt(chapter);
        break;
    default:
        break;
    }
}

bool ChapterFlowCanResume(int32_t chapter, int32_t step)
{
    if (chapter < kFirstChapter || chapter > kFinalChapter)
        return false;
    switch (step) {
    case STEP_STORY_SO_FAR:
    case STEP_CHAPTER_TITLE:
    case STEP_START_TALK:
    case STEP_PREPARATION:
    case STEP_MAP_TALK:
    case STEP_BATTLE:
    case STEP_AFTER_TALK:
        return true;
    case STEP_EPILOGUE_1:
    case STEP_EPILOGUE_2:
        return chapter == kFinalChapter;
    case STEP_SAVE_PROMPT:
        return chapter != kFinalChapter;
    default:
        return false;
    }
}

void ResetChapterFlow()
{
    InitChapterTable();
    ResetChapterTitleCard();
}
