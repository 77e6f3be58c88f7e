/*
 * Turns the current chapter's stage file into a populated field. LoadStage clears the counters,
 * decodes the file into a local CStageInfo, lets CheckStageMap choose and bound the map, and
 * passes it to BuildStageMap. That step sets the map limits, loads the background, walks the cell
 * grid, then the placements, and deploys the party last. Results leave through globals: g_Field,
 * the running indices and the deploy slot tables. The order matters: the limits are stored before
 * placements are tested against the map, and the start cells are collected before the party is
 * deployed.
 */
#include "game/field/StageSetup.h"

#include "game/battle/CBattleMap.h"
#include "game/camp/DeploySlots.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/shell/ChapterFlow.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PartyDeployment.h"
#include "platform/PlatText.h"

#include <algorithm>
#include <exception>

namespace {

constexpr int32_t kChipEventFirst = 200;

// Placement type-id ranges.
constexpr int32_t kEnemyFirst = 1, kEnemyLast = 99;
constexpr int32_t kOtherFirst = 120, kOtherLast = 139;
constexpr int32_t kTrapFirst = 140, kTrapLast = 179;
constexpr int32_t kEventFirst = 200, kEventLast = 239;
constexpr int32_t kStartCellFirst = 300;

// The guests chapters 1 and 2 set on their start cells: a player id, and
// the ailment that fixes it there.
constexpr int32_t kWaitingAlly = 10;
constexpr int32_t kGuestChapter1 = 4;
constexpr int32_t kGuestChapter2 = 6;

void Report(const std::string& path, const std::string& reason)
{
    plat::ConsolePrint("【LoadStage】 %s: %s\n", path.c_str(), reason.c_str());
}

bool InRange(int32_t v, int32_t first, int32_t last)
{
    return v >= first && v <= last;
}

bool PlacesSomething(int32_t typeId)
{
    return InRange(typeId, kEnemyFirst, kEnemyLast) || InRange(typeId, kOtherFirst, kOtherLast) ||
           InRange(typeId, kTrapFirst, kTrapLast) || InRange(typeId, kEventFirst, kEventLast) ||
           typeId >= kStartCellFirst;
}

// Entries of the player list may be null, so each is tested before its id is read. The result is
// null when no unit carries the id.
CPlayerCharacter* PlayerById(int32_t unitId)
{
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->unitId == unitId)
            return unit;
    return nullptr;
}

// Step 5: map objects and events from the chips, row by row; chips beyond
// the map's last row are ignored.
void BuildCellGrid(const CMapModel& map)
{
    ClearFieldLayers();
    // Zeroed here as well as in ClearStageCounters, so numbering also starts at 0 when
    // BuildStageMap is called without LoadStage.
    g_NextObjectIndex = 0;
    int32_t column = 0;
    int32_t row = 0;
    for (const CMapChip& chip : map.chips) {
        if (row >= map.height)
            break;
        // An event chip becomes a placement with only type and cell filled in; its other fields
        // stay at their zero defaults. Chips of 0 or below create nothing but still use up a cell.
        if (chip.value >= kChipEventFirst) {
            CObjectChip placement;
            placement.typeId = chip.value;
            placement.x = column;
            placement.y = row;
            g_Field.CreateEvent(placement);
        } else if (chip.value >= 1) {
            g_Field.CreateMapObject(column, row, chip.value);
        }
        // With a width of 3, chips 0 to 2 fill row 0 and chip 3 lands at column 0 of row 1. A chip
        // list shorter than the grid simply leaves the last cells without objects.
        if (++column >= map.width) {
            column = 0;
            ++row;
        }
    }
}

// A player start cell; the count stops at the tables' fifteen entries.
void AddStartCell(const CObjectChip& placement, int index, const std::string& path)
{
    // The count is read once and raised only at the end, so the x, y and fixed entries written
    // below share one index.
    const int32_t k = g_DeploySlotCount;
    if (k < 0 || k >= kDeploySlotMax) {
        Report(path, "placement " + std::to_string(index) + ": more than " + std::to_string(kDeploySlotMax) +
                         " start cells; ignored");
        return;
    }
    g_DeploySlotX[k] = placement.x;
    g_DeploySlotY[k] = placement.y;
    // Other chapters get -1, which skips the whole ailment step.
    const int32_t guest = g_Chapter == 1 ? kGuestChapter1 : g_Chapter == 2 ? kGuestChapter2 : -1;
    if (guest >= 0) {
        // Only a unit that exists is touched; the cell counts either way.
        if (CPlayerCharacter* unit = PlayerById(placement.typeId - kStartCellFirst)) {
            // In chapters 1 and 2 every start cell that names an existing unit sets its ailment,
            // not just the guest's. In chapter 1, type 304 with state 10.0 finds unit 4, sets
            // ailment 10 and fixes it on the cell; type 306 only gives unit 6 its ailment.
            unit->ailment = PlacementInt(placement.state);
            if (unit->unitId == guest && unit->ailment == kWaitingAlly) {
                unit->SetCell(placement.x, placement.y);
                g_DeploySlotFixed[k] = 1;
                if (g_Chapter == 2)
                    unit->side = SIDE_ENEMY;
            }
        }
    }
    g_DeploySlotCount = k + 1;
}

void Place(const CObjectChip& placement, int index, const std::string& path)
{
    const int32_t type = placement.typeId;
    // Types in the gaps (100-119, 180-199, 240-299, and below 1) leave before the cell test, so
    // they never print a message.
    if (!PlacesSomething(type))
        return;
    if (!IsCellOnMap(placement.x, placement.y)) {
        Report(path, "placement " + std::to_string(index) + " at (" + std::to_string(placement.x) + ", " +
                         std::to_string(placement.y) + ") lies outside the map; skipped");
        return;
    }
    // The last branch takes whatever is left, which is a start cell only because PlacesSomething
    // has filtered the type. A new range has to be added in both places.
    if (InRange(type, kEnemyFirst, kEnemyLast))
        g_Field.CreateEnemy(placement);
    else if (InRange(type, kOtherFirst, kOtherLast))
        g_Field.CreateOtherUnit(placement, g_NextOtherIndex);
    else if (InRange(type, kTrapFirst, kTrapLast))
        g_Field.CreateStageTrap(placement);
    else if (InRange(type, kEventFirst, kEventLast))
        g_Field.CreateEvent(placement);
    else
        AddStartCell(placement, index, path);
}

// Step 1.
void ClearStageCounters()
{
    g_DeploySlotCount = 0;
    std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 0);
    g_NextEnemyIndex = 0;
    g_NextOtherIndex = 0;
    g_NextEventIndex = 0;
    g_NextObjectIndex = 0;
    g_NextTrapIndex = 0;
}

}  // namespace

// The returned pointer refers to a map inside `stage`, so it is valid only while that object lives
// and is not decoded again.
const CMapModel* CheckStageMap(const CStageInfo& stage, std::string* error)
{
    const CMapModel* map = stage.FindMap(0);
    if (!map) {
        *error = "no map of id 0";
        return nullptr;
    }
    if (map->width < 1 || map->width > kMaxMapCells || map->height < 1 || map->height > kMaxMapCells) {
        *error = "map of " + std::to_string(map->width) + " x " + std::to_string(map->height) +
                 " cells (1 to " + std::to_string(kMaxMapCells) + " each way)";
        return nullptr;
    }
    return map;
}

void BuildStageMap(const CMapModel& map, const std::string& path)
{
    // The limits are inclusive: a map 20 cells wide gives 19.
    g_MapMaxX = map.width - 1;
    g_MapMaxY = map.height - 1;
    LoadStageBackground(map.image);
    BuildCellGrid(map);
    for (size_t i = 0; i < map.objects.size(); ++i)
        Place(map.objects[i], static_cast<int>(i), path);
    DeployPartyForChapter();
}

void LoadStage()
{
    std::string path = "stage";
    try {
        // Runs before the chapter test, so a chapter outside the range still ends with zeroed
        // counters and flags.
        ClearStageCounters();
        if (g_Chapter < 0 || g_Chapter > kLastStageChapter)
            return;
        CStageInfo stage;
        const bool loaded = stage.Load(g_Chapter);
        // Copied before the result is tested, so a failed load is reported under the file's name
        // instead of the "stage" placeholder.
        path = stage.path;
        if (!loaded) {
            Report(path, stage.error);
            return;
        }
        std::string error;
        const CMapModel* map = CheckStageMap(stage, &error);
        if (!map) {
            Report(path, error);
            return;
        }
        BuildStageMap(*map, path);
    } catch (const std::exception& e) {
        Report(path, e.what());
    }
}
