#include "game/unit/PartyDeployment.h"

#include "game/battle/CBattleMap.h"
#include "game/camp/DeploySlots.h"
#include "game/field/CField.h"
#include "game/shell/ChapterFlow.h"
#include "game/unit/CPlayerCharacter.h"

#include <algorithm>
#include <initializer_list>

namespace {

struct RequiredUnits {
    int32_t chapter;
    std::initializer_list<int32_t> units;
};

// Chapters not listed require units 0 and 1.
const RequiredUnits kRequired[] = {
    {3, {0, 1, 7}}, {5, {0, 1, 8}}, {6, {2, 3, 10}}, {7, {4, 7, 11}}, {8, {9}}, {11, {0, 1, 12}},
};
const std::initializer_list<int32_t> kDefaultRequired = {0, 1};

struct FixedCell {
    int32_t unit;
    int32_t chapter;
    int32_t cell;
};

// Units that a chapter puts on a given start cell.
const FixedCell kFixedCells[] = {
    {7, 3, 7},   {1, 8, 10},  {12, 11, 4}, {1, 11, 2}, {0, 11, 1},
    {1, 16, 0},  {0, 18, 5},  {1, 18, 4},  {0, 19, 10}, {1, 19, 9},
};

// The start cells a chapter keeps for its fixed units: a running index that
// reaches `first` .. `last` jumps to `last` + 1.
struct ReservedCells {
    int32_t chapter;
    int32_t first;
    int32_t last;
};

const ReservedCells kReserved[] = {{11, 4, 4}, {16, 0, 0}, {18, 4, 5}, {19, 9, 10}};

// The chapter without the sortie's filling: only its required units go.
constexpr int32_t kRequiredOnlyChapter = 15;

std::initializer_list<int32_t> RequiredFor(int32_t chapter)
{
    for (const RequiredUnits& r : kRequired)
        if (r.chapter == chapter)
            return r.units;
    return kDefaultRequired;
}

// The start cell chapter `chapter` fixes for `unit`, -1 for none.
int32_t FixedCellOf(int32_t unit, int32_t chapter)
{
    for (const FixedCell& f : kFixedCells)
        if (f.unit == unit && f.chapter == chapter)
            return f.cell;
    return -1;
}

// The number of start cells that may be read: the stage's count, never more
// than the tables hold.
int32_t StartCellCount()
{
    return std::clamp(g_DeploySlotCount, 0, kDeploySlotMax);
}

template <typename Visit>
void ForEachPlayer(Visit visit)
{
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit)
            visit(*unit);
}

// Steps 3 and 4: who sorties. `n` counts the units against the start cells.
void CountSortie(int32_t chapter)
{
    int32_t n = 0;
    ForEachPlayer([&](CPlayerCharacter& unit) {
        if (unit.mustDeploy && unit.mapPresence != PRESENCE_DEFEATED) {
            unit.mapPresence = PRESENCE_ON_MAP;
            ++n;
        }
    });
    if (chapter == kRequiredOnlyChapter)
        return;
    ForEachPlayer([&](CPlayerCharacter& unit) {
        if ((unit.mapPresence == PRESENCE_ON_MAP || unit.mapPresence == PRESENCE_WITHDRAWN) && !unit.mustDeploy) {
            ++n;
            unit.mapPresence = n > g_DeploySlotCount ? PRESENCE_OFF_MAP : PRESENCE_ON_MAP;
        }
    });
    // Fill the remaining start cells with joined units in index order; a
    // joined unit defeated and off the map takes up a cell's count.
    for (CPlayerCharacter* unit : g_Field.players) {
        if (n >= g_DeploySlotCount)
            break;
        if (!unit || !unit->joined)
            continue;
        if (unit->mapPresence == PRESENCE_DEFEATED) {
            ++n;
        } else if (unit->mapPresence == PRESENCE_OFF_MAP) {
            unit->mapPresence = PRESENCE_ON_MAP;
            ++n;
        }
    }
}

// Places units on the start cells with a running index, as the stage start
// does: the chapter's fixed cells first, the other deployed units on the
// next cell that is neither reserved nor taken.
class StartCellWalk {
public:
    explicit StartCellWalk(int32_t chapter) : m_chapter(chapter), m_count(StartCellCount()) {}

    void Place(CPlayerCharacter& unit)
    {
        unit.actionState = ACTION_READY;
        if (unit.mapPresence == PRESENCE_DEFEATED)
            return;
        const int32_t fixed = FixedCellOf(unit.unitId, m_chapter);
        if (fixed >= 0 && fixed < m_count) {
            PutOn(unit, fixed);
            return;
        }
        // A fixed unit whose cell the stage lacks is placed like the others.
        if (unit.mapPresence == PRESENCE_ON_MAP)
            PlaceOnNextCell(unit);
    }

private:
    void PutOn(CPlayerCharacter& unit, int32_t cell)
    {
        g_DeploySlotFixed[cell] = 1;
        unit.SetCell(g_DeploySlotX[cell], g_DeploySlotY[cell]);
    }

    void PlaceOnNextCell(CPlayerCharacter& unit)
    {
        // Taken cells are skipped until a free one: the chapters' own data
        // never needs more than one skip (two in chapter 11), and a stage
        // that lacks fixed cells never puts two units on one cell.
        SkipReserved();
        while (m_next < m_count && g_DeploySlotFixed[m_next]) {
            ++m_next;
            SkipReserved();
        }
        // A waiting ally keeps the cell the stage gave it.
        if (unit.ailment != STATUS_WAITING_ALLY) {
            if (m_next < m_count)
                PutOn(unit, m_next);
            else
                unit.mapPresence = PRESENCE_OFF_MAP;  // no start cell left
        }
        ++m_next;
    }

    void SkipReserved()
    {
        for (const ReservedCells& r : kReserved)
            if (r.chapter == m_chapter && m_next >= r.first && m_next <= r.last)
                m_next = r.last + 1;
    }

    int32_t m_chapter;
    int32_t m_count;
    int32_t m_next = 0;
};

}  // namespace

void MarkForcedDeployment()
{
    ForEachPlayer([](CPlayerCharacter& unit) { unit.mustDeploy = 0; });
    for (int32_t id : RequiredFor(g_Chapter)) {
        CPlayerCharacter* unit = PlayerUnit(id);
        if (unit && unit->mapPresence != PRESENCE_DEFEATED)
            unit->mustDeploy = 1;
    }
}

void DeployPartyForChapter()
{
    const int32_t chapter = g_Chapter;
    MarkForcedDeployment();
    CountSortie(chapter);
    std::fill(std::begin(g_DeploySlotFixed), std::end(g_DeploySlotFixed), 0);
    StartCellWalk walk(chapter);
    ForEachPlayer([&](CPlayerCharacter& unit) { walk.Place(unit); });
}
