// The ending's epilogue pages (phase 2), one for each of the fourteen player
// characters and two for characters outside the party. A player character's
// page shows its portrait, labels, battle record, status panel and a text of
// nine lines chosen by its bonds: the first partner of its list with whom its
// own bond rank is 3 selects that pair's text, else its own text is shown.
// The pages keep no state: they draw from the ending's state, so another
// screen could page through them with a state of its own.
#pragma once

#include "game/camp/Ending.h"

#include <cstdint>

constexpr int32_t kEpiloguePageCount = 16;
constexpr int32_t kEpilogueTextLines = 9;
constexpr int32_t kEpilogueTextCount = 76;
// The partner key of a page's own text.
constexpr int32_t kEpilogueOwnText = -1;

// One text of the table: the page, the partner (kEpilogueOwnText for the own
// text) and nine Shift-JIS lines, empty ones included.
struct EpilogueText {
    int32_t page;
    int32_t partner;
    const char* lines[kEpilogueTextLines];
};

// The table of all 76 texts, page by page, the own text first.
extern const EpilogueText g_EpilogueTexts[kEpilogueTextCount];

// The player index whose page is `page`; -1 for the two pages outside the
// party and for anything outside 0-15.
int32_t EpilogueCharacter(int32_t page);

// The partners of `page` in priority order; none for pages 14, 15 and pages
// outside 0-15.
struct EpiloguePartnerList {
    const int32_t* ids;
    int32_t count;
};
EpiloguePartnerList EpiloguePartners(int32_t page);

// The text of (`page`, `partner`); null when the table has none.
const EpilogueText* FindEpilogueText(int32_t page, int32_t partner);

// The partner whose text `page` shows: the first listed partner toward whom
// the page's character has its own bond rank of exactly 3, else
// kEpilogueOwnText (always for pages 14 and 15, and when the character's unit
// does not exist).
int32_t EpilogueTextPartner(int32_t page);

// Requests page `state.step` for this frame: portrait, frame and labels; for
// the player characters' pages the record header, battle record and status
// panel; then the chosen text. A step outside 0-15 draws nothing.
void DrawEpiloguePage(const EndingState& state);

// The status panel's texts of player `character`: class name, sixteen
// numbers, the item list and the names of every unit at rank 3 with it.
// Nothing for an index without a unit.
void DrawEpilogueStatus(const EndingState& state, int32_t character);
