// The set-up of a chapter's stage in the booted game, as a test of the
// battle map or of a map talk starts it.
#pragma once

#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/unit/CPlayerCharacter.h"

#include <cstdint>

// A game of normal difficulty at `chapter` with the first six units in the
// party.
inline void PlayChapterWithSixUnits(int32_t chapter)
{
    g_SaveData.difficulty = 1;
    for (size_t i = 0; i < g_Field.players.size(); ++i)
        g_Field.players[i]->joined = i < 6 ? 1 : 0;
    g_Chapter = chapter;
}
