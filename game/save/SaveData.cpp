/*
 * Holds the one g_SaveData record and sets its starting values. InitStatic writes every field and
 * also does the constructor's work, while ResetMenu touches only part of the menu state, so
 * volumes, summaries and counters survive it.
 */
#include "game/save/SaveData.h"

#include <algorithm>
#include <iterator>

CSaveData g_SaveData;

namespace {

void ResetSlotCursor(float (&slotCursor)[4])
{
    // Target and shown position start equal, so the cursor begins at rest on (74, 87).
    const float cursor[4] = {74.0f, 87.0f, 74.0f, 87.0f};
    std::copy(std::begin(cursor), std::end(cursor), slotCursor);
}

template <class T, size_t N>
void Fill(T (&array)[N], T value)
{
    std::fill(std::begin(array), std::end(array), value);
}

}  // namespace

void CSaveData::InitStatic()
{
    seVolume = bgmVolume = voiceVolume = 30;
    difficulty = 0;
    for (auto* summary : {&slotChapter, &slotDifficulty, &slotStep, &slotPlaySeconds, &suspendChapter,
                          &suspendDifficulty, &suspendStep, &suspendPlaySeconds})
        Fill(*summary, 0);
    loadFromSuspend = 0;
    totalPlaySeconds = gamePlaySeconds = 0;
    keptUnsigned = 0;
    keptGameValue = 0;
    Fill(chapterClearTurns, 0);
    Fill(chapterMvp, 0);
    keptLastValue = 0;
    slot = 0;
    for (int part = 0; part < 3; ++part) {
        // Fill takes a one-dimensional array, so the date tables are cleared one row at a time.
        Fill(slotDate[part], 0);
        Fill(suspendDate[part], 0);
    }
    ResetSlotCursor(slotCursor);
    Fill(keptValues, 0);
    promptOpen = 0;
    promptChoice = 0;
    confirmOpen = 0;
    confirmChoice = 0;
    boxX = boxY = 0;
    copySource = 0;
    Fill(copySourceBox, 0);
    copySourcePage = 0;
    cursor = 0;
    menuMode = SAVEMENU_LOAD;
    clearCount = 0;
    page = 0;
    // Sixty slots at twelve a page make five pages, numbered 0 to 4.
    lastPage = 4;
    busy = 0;
}

void CSaveData::ResetMenu()
{
    ResetSlotCursor(slotCursor);
    menuMode = SAVEMENU_LOAD;
    busy = 0;
    promptChoice = 0;
    promptOpen = 0;
}
