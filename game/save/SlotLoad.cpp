// Loading a slot. The slot-file work adds the readers; until then every
// load starts the new game that a slot without a file gives.
#include "game/battle/CBattleMap.h"
#include "game/camp/StorySoFar.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CItemPool.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kNewGameMoney = 1000;

}  // namespace

void CSaveData::LoadSlot() { StartNewGame(); }

void CSaveData::StartNewGame()
{
    RestorePartyAfterBattle();
    g_ChapterStepDone = 0;
    g_Chapter = 0;
    g_ChapterStep = 0;
    LoadStorySoFar();
    g_StoryFlowActive = 1;
    GiveStartingItems();
    // The slot grid shows the slot as taken; a cursor on the page's buttons
    // (12, 13) or a page out of range names no slot and marks nothing.
    const int shown = cursor + kSaveSlotsPerPage * page;
    if (cursor >= 0 && cursor < kSaveSlotsPerPage && shown >= 0 && shown < kSaveSlotCount)
        slotDifficulty[shown] = difficulty;
    keptGameValue = 0;
    g_BattleMap.money = kNewGameMoney;
    gamePlaySeconds = 0;
    std::fill(std::begin(chapterClearTurns), std::end(chapterClearTurns), 0);
    std::fill(std::begin(chapterMvp), std::end(chapterMvp), 0);
}
