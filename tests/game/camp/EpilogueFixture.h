// A known end-of-game state for the epilogue pages and the clear report: the
// fourteen player units with formula values, bonds, chapter records and a
// play time, and the report that state must give.
#pragma once

#include <cstdint>
#include <string>

class CPlayerCharacter;

namespace epiloguetest {

// The field's fourteen player units (made when missing), every value and
// bond set as the expected report has them: unit i has level i + 1, exp 7i,
// max HP 18 + i, stat k (by StatId) 3 + k + i, battles 10 + i, wins 8 + i,
// losses i mod 3, MVPs i, total exp 100i, damage 50i dealt and 30i - 100
// taken; units 2-3 and 2-4 are at rank 3 (both sides), unit 9 is named
// "ディハルト（神官）"; difficulty 1, chapter n cleared in 5 + n turns by unit
// n mod 14, but chapter 3 in -2 turns, chapter 4 by unit 20 and chapter 5 by
// unit -1; 3,725 seconds of play.
void SetReportFixture();

// Every player unit's bond ranks to 0.
void ClearBonds();
// Sets `a`'s own rank toward `b` (only that side).
void SetOwnRank(int32_t a, int32_t b, int32_t rank);

// tests/game/camp/data/<name> (UTF-8, LF) as the game writes it: Shift-JIS
// with CR LF line ends.
std::string ExpectedReport(const std::string& name);

// A file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::string& path);

}  // namespace epiloguetest
