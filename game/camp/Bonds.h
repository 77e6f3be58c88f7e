// Bonds between pairs of player units: the shared-battle thresholds of each
// pair's talks, the talk ids, the grants some talks hand out, and the rules
// that decide whether the preparation screen's bond menu may start a talk.
// The ranks themselves live in the player units (bondRank, GetBondRank) and
// the shared-battle counts in g_PairSortieCount.
#pragma once

#include <cstdint>

constexpr int kBondUnits = 14;
constexpr int kBondRankSlots = 4;
// The top rank ("A"); a pair there has no further talk.
constexpr int32_t kBondRankMax = 3;
// A threshold of this value means "no talk": no count ever passes it.
constexpr int32_t kNoBondTalk = 999;
// Talks a unit may take part in over a whole game: players 0 and 1, others.
constexpr int32_t kBondCapLeaders = 10;
constexpr int32_t kBondCapOthers = 5;

// [lower][higher][rank]: the shared battles the pair needs for the talk that
// raises it from that rank; kNoBondTalk everywhere else. Filled once in
// static initialisation and constant after.
extern int32_t g_BondTalkThresholds[kBondUnits][kBondUnits][kBondRankSlots];

// Writes the threshold table (every element kNoBondTalk, then elements 0 to 2
// of the pairs that have talks). Runs before main; again is harmless.
void InitBondTables();

// True when g_PrepUnit has rank A with another player unit.
bool HasRankAPartner();
// True when `unit` has rank A with another player unit.
bool HasRankAPartnerOf(int32_t unit);
// The bond talks `unit` has seen: its bondRank entries for every other
// player summed (saturating); 0 for an index that names no player unit.
int32_t CountBondTalks(int32_t unit);
// The talks `unit` may take part in: 10 for players 0 and 1, else 5.
int32_t BondTalkCap(int32_t unit);

// The threshold of the talk that raises pair (a, b) from `rank`, in either
// order; kNoBondTalk for a unit paired with itself, an index outside 0-13 or
// a rank outside 0-2.
int32_t BondThreshold(int32_t a, int32_t b, int32_t rank);
// The id of the talk that raises pair (a, b) from `rank`; -1 where the
// threshold table has no talk.
int32_t BondTalkId(int32_t a, int32_t b, int32_t rank);
// True when the pair at its current rank has a further talk at all.
bool BondTalkExists(int32_t a, int32_t b);
// The threshold check alone: the pair has a further talk and its
// shared-battle count has reached that talk's threshold.
bool BondThresholdReached(int32_t a, int32_t b);
// All three checks in their order: one rank-A partner per unit, the talk
// caps, the threshold. The bond menu's decide and the bond screen's marks
// both ask this.
bool WouldStartBondTalk(int32_t a, int32_t b);

// What a talk hands out when it starts.
enum class BondGrantKind : uint8_t { None, TrapItem, Item, Skill };
struct BondGrant {
    int32_t lower, higher, rank;
    BondGrantKind kind;
    int32_t number;    // catalogue number of the item; the skill raise
    int32_t receiver;  // player index that receives it
};
// The grant of pair (a, b) at `rank`; null when the talk grants nothing.
const BondGrant* FindBondGrant(int32_t a, int32_t b, int32_t rank);
// Hands the grant to its unit: the item made by number (into the bag when
// the unit's five slots are full; nothing when the factory makes no such
// item), or the skill raise up to the unit's cap.
void HandOutBondGrant(const BondGrant& grant);
// The reward note's value after a talk with this grant: 1001 after a trap
// item, 1003 after another item, else 1000.
int32_t BondNoteValue(const BondGrant* grant);

// The bond talk request for a = g_PrepUnit, b = g_PrepPartner: refused
// silently (nothing changes, false), or the talk starts in this frame:
// scene 9, the grant, the talk requested, the field effects cleared and the
// reward note queued, both units one rank higher (true).
bool RequestBondTalk(int32_t a, int32_t b);
