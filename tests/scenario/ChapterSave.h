// Slot files for the chapter scenarios: the sample save between chapters 1
// and 2 used as a template, its header, party and items rewritten for the
// chapter to play, and built into a slot file by the project's save writer
// (mvsave build), so the game loads it as any player's save.
#pragma once

#include <cstdint>
#include <string>

namespace scenario {

enum class PartyStrength { Strong, Weak };
// Quick: the battle map's options as a player who wants to get on sets them;
// AsSaved: the template's own (the game's defaults).
enum class MapOptions { Quick, AsSaved };

// The dump-style text of a slot saved between chapters, at the start of
// `chapter` (its story so far comes next): every unit that has joined by
// then in the party, each with one weapon it can use, strong enough to win
// any battle of the sample data or too weak to stand a single blow, and the
// battle map's options set for quick play (fast walks and fights, fast
// messages, no question at the end of a turn) unless asked to keep them.
std::string ChapterSlotText(int32_t chapter, PartyStrength strength, MapOptions options = MapOptions::Quick);

// Writes `text` as slot `slot` into the save folder under `dataHome` with
// mvsave build; an empty string when it worked, else what failed.
std::string WriteSlotFile(const std::string& dataHome, int slot, const std::string& text);

}  // namespace scenario
