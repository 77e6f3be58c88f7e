/*
 * Decides whether two player units may have a talk, and carries it out. Pair data is stored once,
 * with the lower index first, so lookups put the two indices in order before they search. The
 * pair's current rank selects the next threshold, the talk id and the grant. WouldStartBondTalk
 * only reads; RequestBondTalk asks it first and then makes all the changes. Each talk raises the
 * rank in both units by one, which is also what the talk caps count.
 */
#include "game/camp/Bonds.h"

#include "game/adv/ADVManager.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/field/FieldEffect.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"
#include "game/unit/UnitMath.h"

#include <algorithm>
#include <iterator>

int32_t g_BondTalkThresholds[kBondUnits][kBondUnits][kBondRankSlots];

namespace {

// The 54 pairs that have talks: the shared battles each talk needs (a third
// of kNoBondTalk: two talks only) and the id of the pair's first talk; the
// talk from rank r has that id + r. Every other pair has no talk.
struct BondPair {
    // lower must be the smaller index, or no ordered lookup finds the row.
    int32_t lower, higher;
    int32_t thresholds[kBondRankMax];
    int32_t firstId;
};

constexpr int32_t N = kNoBondTalk;

// Thresholds are indexed by the rank the pair has now. Units 0 and 1 at rank 1 need 7 shared
// battles and get talk 1000 + 1 = 1001; units 0 and 2 stop at rank 2, where the threshold is N.
constexpr BondPair kBondPairs[] = {
    {0, 1, {4, 7, 17}, 1000},  {0, 2, {5, 11, N}, 1010},  {0, 3, {5, 11, N}, 1020},  {0, 4, {5, 11, N}, 1030},
    {0, 5, {6, 11, N}, 1040},  {0, 6, {6, 11, N}, 1050},  {0, 7, {5, 11, N}, 1060},  {0, 8, {4, 10, N}, 1070},
    {0, 9, {4, 8, N}, 1080},   {0, 10, {4, 9, N}, 1090},  {0, 11, {4, 8, N}, 1100},  {0, 12, {3, 6, N}, 1110},
    {0, 13, {3, 6, N}, 1120},  {1, 2, {3, 7, N}, 1210},   {1, 3, {5, 11, N}, 1220},  {1, 4, {5, 11, N}, 1230},
    {1, 5, {5, 11, N}, 1240},  {1, 6, {5, 11, N}, 1250},  {1, 7, {5, 11, N}, 1260},  {1, 8, {4, 11, N}, 1270},
    {1, 9, {4, 8, N}, 1280},   {1, 10, {4, 9, N}, 1290},  {1, 11, {4, 8, N}, 1300},  {1, 12, {2, 5, N}, 1310},
    {1, 13, {2, 5, N}, 1320},  {2, 3, {5, 10, 16}, 1420}, {2, 4, {5, 10, 16}, 1430}, {2, 7, {4, 8, 13}, 1460},
    {2, 8, {4, 8, 12}, 1470},  {2, 10, {3, 7, 11}, 1490}, {3, 4, {5, 8, 14}, 1530},  {3, 8, {4, 8, 12}, 1570},
    {3, 10, {3, 7, 11}, 1590}, {3, 12, {2, 4, 7}, 1610},  {4, 7, {5, 7, 11}, 1760},  {4, 9, {3, 6, 9}, 1780},
    {4, 11, {2, 7, 10}, 1800}, {5, 6, {2, 5, 8}, 1950},   {5, 7, {4, 9, 10}, 1960},  {5, 9, {3, 5, 8}, 1980},
    {5, 10, {4, 7, 10}, 1990}, {5, 12, {2, 4, 6}, 2010},  {6, 8, {2, 6, 9}, 2170},   {6, 9, {2, 5, 8}, 2180},
    {6, 11, {3, 6, 10}, 2200}, {6, 13, {3, 5, 6}, 2220},  {7, 11, {2, 5, 8}, 2400},  {7, 13, {3, 5, 6}, 2420},
    {8, 9, {2, 6, 8}, 2580},   {8, 11, {2, 6, 8}, 2600},  {8, 12, {2, 4, 6}, 2610},  {9, 12, {2, 4, 7}, 2810},
    {10, 12, {2, 4, 7}, 3010}, {12, 13, {2, 4, 7}, 3420},
};

// Keyed by the rank before the talk. The last row reads: when units 5 and 6 go from rank 1 to 2,
// unit 6 receives item 34.
constexpr BondGrant kBondGrants[] = {
    {0, 1, 0, BondGrantKind::TrapItem, 103, 0},  {0, 1, 2, BondGrantKind::TrapItem, 102, 0},
    {0, 3, 0, BondGrantKind::TrapItem, 104, 0},  {0, 4, 0, BondGrantKind::TrapItem, 105, 0},
    {0, 4, 1, BondGrantKind::TrapItem, 108, 0},  {0, 5, 0, BondGrantKind::TrapItem, 106, 0},
    {0, 7, 0, BondGrantKind::TrapItem, 110, 0},  {0, 8, 0, BondGrantKind::TrapItem, 109, 0},
    {0, 11, 0, BondGrantKind::TrapItem, 107, 0}, {0, 10, 0, BondGrantKind::Skill, 2, 10},
    {5, 6, 0, BondGrantKind::Item, 27, 5},       {5, 6, 1, BondGrantKind::Item, 34, 6},
};

constexpr int32_t kNotePlain = 1000;
constexpr int32_t kNoteTrap = 1001;
constexpr int32_t kNoteItem = 1003;
constexpr float kNoteX = 20.0f;
constexpr float kNoteY = 650.0f;

bool IsBondUnit(int32_t index) { return index >= 0 && index < kBondUnits; }
bool IsTalkRank(int32_t rank) { return rank >= 0 && rank < kBondRankMax; }

const BondPair* FindPair(int32_t lower, int32_t higher)
{
    for (const BondPair& p : kBondPairs)
        if (p.lower == lower && p.higher == higher)
            return &p;
    return nullptr;
}

struct OrderedPair {
    int32_t lower, higher;
};
OrderedPair Order(int32_t a, int32_t b) { return {std::min(a, b), std::max(a, b)}; }

// The pair's count of shared battles; 0 for a unit paired with itself.
int32_t SharedBattles(int32_t a, int32_t b)
{
    if (a == b || !IsBondUnit(a) || !IsBondUnit(b))
        return 0;
    const OrderedPair p = Order(a, b);
    // Only the half of the table with the lower index first is read.
    return g_PairSortieCount[p.lower][p.higher];
}

// The threshold of the pair's next talk, at its current rank.
int32_t NextThreshold(int32_t a, int32_t b) { return BondThreshold(a, b, GetBondRank(a, b)); }

// Strictly below: with a cap of 5, a unit that has seen 4 talks may have one more, and at 5 it is
// refused.
bool UnderCap(int32_t unit) { return CountBondTalks(unit) < BondTalkCap(unit); }

void ClearFieldEffects()
{
    // The effects are only marked inactive; their slots in the field stay filled.
    for (FieldEffect* effect : g_Field.effects)
        if (effect)
            effect->active = 0;
}

// Both units' entries to `rank`: the pair's rank rises for both at once.
void SetPairRank(int32_t lower, int32_t higher, int32_t rank)
{
    // Each unit stores the rank under the other's player index. Both must be written, since
    // CountBondTalks sums one unit's own entries and would otherwise miss the talk for its
    // partner.
    if (CPlayerCharacter* unit = PlayerUnit(lower))
        unit->bondRank[higher] = rank;
    if (CPlayerCharacter* unit = PlayerUnit(higher))
        unit->bondRank[lower] = rank;
}

// Before main: the table holds its values from the program's start.
[[maybe_unused]] const bool kTablesReady = (InitBondTables(), true);

}  // namespace

void InitBondTables()
{
    // Fills the three dimensions as one run of 14 * 14 * 4 elements. It must come before the copy,
    // which would otherwise be wiped, and it leaves slot 3 of every pair at "no talk".
    std::fill_n(&g_BondTalkThresholds[0][0][0], kBondUnits * kBondUnits * kBondRankSlots, kNoBondTalk);
    for (const BondPair& p : kBondPairs)
        std::copy(std::begin(p.thresholds), std::end(p.thresholds), g_BondTalkThresholds[p.lower][p.higher]);
}

bool HasRankAPartner() { return HasRankAPartnerOf(g_PrepUnit); }

bool HasRankAPartnerOf(int32_t unit)
{
    if (!PlayerUnit(unit))
        return false;
    // Only partners that exist as units count; a rank kept for a missing one does not block
    // another A.
    for (int32_t other = 0; other < kBondUnits; ++other)
        if (other != unit && PlayerUnit(other) && GetBondRank(unit, other) == kBondRankMax)
            return true;
    return false;
}

int32_t CountBondTalks(int32_t unit)
{
    const CPlayerCharacter* self = IsBondUnit(unit) ? PlayerUnit(unit) : nullptr;
    if (!self)
        return 0;
    // Ranks rise by one per talk, so their sum is the number of talks: rank 2 with one partner and
    // 1 with another makes 3. The 64-bit sum keeps stray large ranks from overflowing before the
    // clamp.
    int64_t sum = 0;
    for (int32_t other = 0; other < kBondUnits; ++other)
        if (other != unit && PlayerUnit(other))
            sum += self->bondRank[other];
    return ClampToInt32(sum);
}

int32_t BondTalkCap(int32_t unit) { return unit == 0 || unit == 1 ? kBondCapLeaders : kBondCapOthers; }

int32_t BondThreshold(int32_t a, int32_t b, int32_t rank)
{
    // Tests everything that could index outside the table, and turns rank 3 into "no talk", so
    // callers may pass a pair's current rank unchecked.
    if (a == b || !IsBondUnit(a) || !IsBondUnit(b) || !IsTalkRank(rank))
        return kNoBondTalk;
    const OrderedPair p = Order(a, b);
    return g_BondTalkThresholds[p.lower][p.higher][rank];
}

int32_t BondTalkId(int32_t a, int32_t b, int32_t rank)
{
    // Units 3 and 1 at rank 1 become pair (1, 3) and give 1220 + 1 = 1221; at rank 2 their
    // threshold is N and the result is -1.
    if (BondThreshold(a, b, rank) >= kNoBondTalk)
        return -1;
    const OrderedPair o = Order(a, b);
    const BondPair* p = FindPair(o.lower, o.higher);
    return p ? p->firstId + rank : -1;
}

bool BondTalkExists(int32_t a, int32_t b) { return NextThreshold(a, b) < kNoBondTalk; }

bool BondThresholdReached(int32_t a, int32_t b)
{
    // kNoBondTalk is "no talk" whatever count a save file holds.
    return BondTalkExists(a, b) && SharedBattles(a, b) >= NextThreshold(a, b);
}

bool WouldStartBondTalk(int32_t a, int32_t b)
{
    // Both units must exist before their ranks and talk counts are used; this also spares
    // RequestBondTalk a check of its own.
    if (!IsBondUnit(a) || !IsBondUnit(b) || !PlayerUnit(a) || !PlayerUnit(b))
        return false;
    // 1. The step to rank A only while neither unit has an A partner.
    if (GetBondRank(a, b) == kBondRankMax - 1 && (HasRankAPartnerOf(a) || HasRankAPartnerOf(b)))
        return false;
    // 2. The talk caps, a first.
    if (!UnderCap(a) || !UnderCap(b))
        return false;
    // 3. The threshold (no talk for a unit with itself or beyond rank 2).
    return BondThresholdReached(a, b);
}

// Needs no range test: indices or ranks that match no row simply give null.
const BondGrant* FindBondGrant(int32_t a, int32_t b, int32_t rank)
{
    const OrderedPair o = Order(a, b);
    for (const BondGrant& g : kBondGrants)
        if (g.lower == o.lower && g.higher == o.higher && g.rank == rank)
            return &g;
    return nullptr;
}

void HandOutBondGrant(const BondGrant& grant)
{
    CPlayerCharacter* unit = PlayerUnit(grant.receiver);
    if (grant.kind == BondGrantKind::Skill) {
        if (unit)
            unit->AddSkill(grant.number);
        return;
    }
    // Only an item the factory made is handed over.
    const int32_t index = g_ItemPool.CreatePlayerItem(grant.number);
    if (!unit || index < 0)
        return;
    unit->TakeItem(index);
    unit->CompactInventory();
}

// A skill grant takes the default and shows the same note as a talk without a grant.
int32_t BondNoteValue(const BondGrant* grant)
{
    if (!grant)
        return kNotePlain;
    switch (grant->kind) {
    case BondGrantKind::TrapItem: return kNoteTrap;
    case BondGrantKind::Item: return kNoteItem;
    default: return kNotePlain;
    }
}

// Example: units 5 and 6 at rank 0 with 2 shared battles and free caps. Unit 5 receives item 27,
// talk 1950 starts, the note's value is 1003 and both units go to rank 1.
bool RequestBondTalk(int32_t a, int32_t b)
{
    if (!WouldStartBondTalk(a, b))
        return false;
    const OrderedPair p = Order(a, b);
    // Read once, before anything changes: the grant, the talk id and the new rank all depend on
    // the rank before the talk.
    const int32_t rank = GetBondRank(p.lower, p.higher);
    g_Scene = SCENE_PREPARATION_TALK;
    const BondGrant* grant = FindBondGrant(p.lower, p.higher, rank);
    if (grant)
        HandOutBondGrant(*grant);
    ADVManager::getInstance()->playTalk(BondTalkId(p.lower, p.higher, rank));
    // Must precede AddEffect, or the reward note would be deactivated with the old effects.
    ClearFieldEffects();
    g_Field.AddEffect(FX_REWARD_NOTE, static_cast<float>(BondNoteValue(grant)), 0.0f, kNoteX, kNoteY);
    SetPairRank(p.lower, p.higher, rank + 1);
    return true;
}
