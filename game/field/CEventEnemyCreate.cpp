/*
 * Spawns enemy reinforcements at a map event according to the script its value selects. Update
 * passes control to RunScript, which checks the script's rule, advances the count and hands every
 * due table row to SpawnRow; that picks the cells, announces the arrival and creates the enemies.
 * A successful spawn leaves step at 1, and later Update calls only wait for the view before
 * finishing the event. The counter lives on from one activation to the next, while frames is
 * restarted for each hold.
 */
#include "game/field/CEventEnemyCreate.h"

#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/field/FieldEffect.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/MapScroll.h"
#include "game/unit/CEnemyCharacter.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int32_t kAnyDifficulty = 0;
constexpr int32_t kNormal = 1;
constexpr int32_t kHard = 2;
constexpr int32_t kNoFlag = -1;

constexpr int32_t kReinforcementNews = 501;
constexpr float kNoteX = 20.0f;
constexpr float kNoteY = 650.0f;

// The hold after a spawn: the view may settle from 20 frames on; after 60
// the turn end goes on anyway.
constexpr int32_t kHoldSettled = 20;
constexpr int32_t kHoldLongest = 60;

// Script 40 marks its enemies with 40 in the second word.
constexpr int32_t kScriptMarkingWord = 40;

// When a script spawns: at listed counter values, at the end of listed
// turns (no counter), or when the counter reaches param11.
enum Trigger { AT_COUNTER, AT_TURN, AT_PARAM11 };

// Decides whether a script may run and what its rows' numbers are compared with. RunScript tests
// flag and firstThreeOnly before it raises the counter, so a refused run is not counted.
struct ScriptRule {
    int32_t value;
    int32_t flag;          // counts only while g_StageFlags[flag] is 1; kNoFlag: always
    bool firstThreeOnly;   // counts only while the counter is 2 or less
    Trigger trigger;
};

// Each value has one entry here, and a script needs it besides its rows in kReinforcements: a
// value without a rule spawns nothing.
const ScriptRule kScriptRules[] = {
    {0, kNoFlag, false, AT_TURN},       {1, FLAG_STAIRS_OPEN, true, AT_COUNTER},
    {2, kNoFlag, true, AT_COUNTER},     {3, kNoFlag, false, AT_COUNTER},
    {4, kNoFlag, false, AT_COUNTER},    {5, kNoFlag, false, AT_COUNTER},
    {6, kNoFlag, false, AT_COUNTER},    {7, kNoFlag, false, AT_COUNTER},
    {8, kNoFlag, false, AT_COUNTER},    {9, kNoFlag, false, AT_COUNTER},
    {10, kNoFlag, false, AT_COUNTER},   {11, kNoFlag, false, AT_PARAM11},
    {12, kNoFlag, false, AT_COUNTER},   {13, kNoFlag, false, AT_COUNTER},
    {14, kNoFlag, false, AT_COUNTER},   {15, kNoFlag, false, AT_COUNTER},
    {16, kNoFlag, false, AT_COUNTER},   {17, kNoFlag, false, AT_COUNTER},
    {18, FLAG_STAIRS_THIRD, false, AT_COUNTER}, {19, FLAG_STAIRS_SECOND, false, AT_COUNTER},
    {20, FLAG_CIRCLE_FIRST, false, AT_COUNTER}, {21, FLAG_CIRCLE_FIRST, false, AT_COUNTER},
    {22, kNoFlag, false, AT_COUNTER},   {23, kNoFlag, false, AT_COUNTER},
    {24, FLAG_BARRIER_OPEN, false, AT_COUNTER}, {30, kNoFlag, false, AT_COUNTER},
    {31, kNoFlag, false, AT_COUNTER},   {32, kNoFlag, false, AT_COUNTER},
    {33, kNoFlag, false, AT_COUNTER},   {34, kNoFlag, false, AT_COUNTER},
    {35, kNoFlag, false, AT_COUNTER},   {36, kNoFlag, false, AT_COUNTER},
    {37, kNoFlag, false, AT_COUNTER},   {38, kNoFlag, false, AT_COUNTER},
    {39, FLAG_STAIRS_THIRD, false, AT_COUNTER}, {40, kNoFlag, false, AT_COUNTER},
};

// Where a row's enemies go.
enum CellRule {
    ON_POINT,        // the point's cell
    POINT_OR_BELOW,  // the point's cell when free, else the cell below when free
    HARD_PAIR,       // (1, 18) and (11, 18), each when free
};

constexpr int32_t kPairCells[][2] = {{1, 18}, {11, 18}};
// The longest list, script 19 on hard, fills all seven places and so has no closing 0; searches
// must stop at the array's end.
constexpr int32_t kMaxAt = 7;

// Only these scripts show a picture and a panel on the map; Draw leaves the others unseen.
const int32_t kShownScripts[] = {1, 18, 19, 30, 39, 40};

}  // namespace

// One row of a script: which counter values (or turns) spawn which enemy.
struct ReinforcementRow {
    int32_t value;
    // kAnyDifficulty matches every game; other values must equal g_SaveData.difficulty.
    int32_t difficulty;
    int32_t at[kMaxAt];  // 0 ends the list; empty for AT_PARAM11
    EnemySpawn enemy;
    CellRule cell;
};

namespace {

// Rows with this AI mode take the mode from the event's stageWord0 when the placement is built.
constexpr int32_t E = kAiModeFromEvent;

// clang-format off
const ReinforcementRow kReinforcements[] = {
    // value, difficulty, at, {type, item, item2, level, AI mode, AI parameter}, cell
    {0, kAnyDifficulty, {2, 3}, {1, 1, 0, 1, E, 0}, ON_POINT},
    {1, kAnyDifficulty, {1, 2, 3}, {4, 35, 0, 5, E, 0}, ON_POINT},
    {2, kAnyDifficulty, {1, 2, 3}, {1, 1, 0, 1, E, 0}, ON_POINT},
    {3, kAnyDifficulty, {5, 6}, {26, 20, 0, 10, 0, 0}, ON_POINT},
    {4, kAnyDifficulty, {5}, {29, 25, 0, 10, 0, 10}, ON_POINT},
    {5, kAnyDifficulty, {1, 2}, {23, 15, 0, 10, 0, 10}, ON_POINT},
    {6, kAnyDifficulty, {3, 4}, {26, 20, 0, 10, 0, 10}, ON_POINT},
    {7, kAnyDifficulty, {5, 7}, {26, 20, 0, 6, E, 0}, ON_POINT},
    {7, kAnyDifficulty, {9}, {29, 25, 0, 6, E, 0}, ON_POINT},
    {8, kAnyDifficulty, {1, 2}, {26, 20, 0, 7, 0, 1}, ON_POINT},
    {8, kAnyDifficulty, {3, 4}, {29, 25, 0, 7, 0, 1}, ON_POINT},
    {9, kNormal, {1, 2}, {26, 20, 0, 7, 0, 1}, ON_POINT},
    {9, kHard, {1, 2}, {26, 20, 0, 9, 0, 1}, ON_POINT},
    {9, kHard, {4, 5}, {26, 21, 0, 9, 0, 1}, ON_POINT},
    {10, kNormal, {5}, {14, 5, 0, 3, 9, 1}, ON_POINT},
    {10, kHard, {3, 4, 5}, {14, 5, 0, 7, 9, 1}, ON_POINT},
    {11, kAnyDifficulty, {}, {14, 5, 0, 11, 9, 1}, ON_POINT},
    {12, kAnyDifficulty, {6, 7}, {16, 40, 0, 12, 0, 0}, ON_POINT},
    {12, kAnyDifficulty, {8, 9}, {11, 30, 0, 13, 0, 0}, ON_POINT},
    {13, kNormal, {3, 5}, {21, 11, 0, 12, 9, 0}, ON_POINT},
    {13, kHard, {1, 2, 3}, {21, 11, 0, 15, 9, 0}, ON_POINT},
    {14, kNormal, {2, 4}, {30, 25, 0, 12, 9, 0}, ON_POINT},
    {14, kHard, {1, 2}, {30, 26, 0, 15, 9, 0}, ON_POINT},
    {15, kNormal, {3, 5}, {30, 25, 0, 12, 0, 0}, ON_POINT},
    {15, kHard, {1, 2, 3}, {30, 25, 0, 12, 0, 0}, ON_POINT},
    {16, kNormal, {5, 6}, {27, 20, 0, 12, 9, 0}, ON_POINT},
    {16, kHard, {1, 2, 3}, {27, 21, 0, 15, 9, 0}, ON_POINT},
    {17, kNormal, {2, 4}, {20, 11, 0, 12, 0, 0}, ON_POINT},
    {17, kHard, {1, 2}, {20, 11, 0, 15, 0, 0}, ON_POINT},
    {18, kAnyDifficulty, {1}, {24, 16, 0, 15, 0, 0}, ON_POINT},
    {18, kAnyDifficulty, {2}, {5, 36, 0, 15, 0, 0}, ON_POINT},
    {18, kAnyDifficulty, {3}, {30, 25, 0, 15, 0, 0}, ON_POINT},
    {18, kAnyDifficulty, {4}, {21, 11, 0, 15, 0, 0}, ON_POINT},
    {19, kNormal, {1, 2, 3, 10, 11}, {21, 11, 0, 15, 0, 0}, ON_POINT},
    {19, kHard, {1, 2, 3, 10, 11, 22, 23}, {21, 11, 0, 17, 0, 0}, ON_POINT},
    {20, kNormal, {3, 4}, {21, 11, 0, 18, 0, 0}, ON_POINT},
    {20, kHard, {1, 2, 3, 8}, {21, 11, 0, 20, 0, 0}, ON_POINT},
    {21, kNormal, {5, 6}, {30, 26, 0, 18, 0, 0}, ON_POINT},
    {21, kHard, {1, 2, 3, 8}, {30, 26, 0, 18, 0, 0}, ON_POINT},
    {21, kHard, {5, 6, 8}, {28, 22, 0, 20, 0, 0}, HARD_PAIR},
    {22, kAnyDifficulty, {5, 7}, {31, 27, 0, 25, 0, 0}, ON_POINT},
    {23, kAnyDifficulty, {5, 7}, {22, 12, 0, 25, 0, 0}, ON_POINT},
    {24, kAnyDifficulty, {1, 2}, {28, 22, 0, 27, 0, 0}, ON_POINT},
    {24, kAnyDifficulty, {3}, {6, 37, 0, 27, 0, 0}, ON_POINT},
    {24, kAnyDifficulty, {4}, {12, 32, 0, 27, 0, 0}, ON_POINT},
    {24, kAnyDifficulty, {5}, {25, 17, 0, 27, 0, 0}, ON_POINT},
    {30, kAnyDifficulty, {4}, {14, 5, 0, 6, 9, 1}, ON_POINT},
    {31, kAnyDifficulty, {8, 9, 10}, {2, 4, 0, 15, 0, 10}, ON_POINT},
    {32, kAnyDifficulty, {8, 9, 10}, {5, 36, 0, 15, 0, 10}, ON_POINT},
    {33, kAnyDifficulty, {3, 4, 5, 6}, {26, 20, 0, 12, 0, 0}, ON_POINT},
    {34, kAnyDifficulty, {3, 4, 5, 6}, {29, 25, 0, 12, 0, 10}, ON_POINT},
    {35, kAnyDifficulty, {1, 2, 4, 6}, {23, 15, 0, 13, 0, 10}, ON_POINT},
    {36, kAnyDifficulty, {3, 4, 6}, {26, 20, 0, 12, 0, 10}, ON_POINT},
    {37, kAnyDifficulty, {4, 5}, {14, 5, 0, 15, 9, 1}, ON_POINT},
    {38, kAnyDifficulty, {5, 6}, {16, 41, 0, 16, 0, 0}, POINT_OR_BELOW},
    {38, kAnyDifficulty, {7, 8, 9}, {11, 31, 0, 16, 0, 0}, POINT_OR_BELOW},
    {39, kAnyDifficulty, {1}, {24, 16, 0, 18, 0, 0}, ON_POINT},
    {39, kAnyDifficulty, {2}, {5, 36, 0, 18, 0, 0}, ON_POINT},
    {39, kAnyDifficulty, {3}, {30, 25, 0, 18, 0, 0}, ON_POINT},
    {39, kAnyDifficulty, {4}, {21, 11, 0, 18, 0, 0}, ON_POINT},
    {39, kAnyDifficulty, {5}, {2, 2, 0, 18, 0, 0}, ON_POINT},
    {39, kAnyDifficulty, {6}, {11, 31, 0, 18, 0, 0}, ON_POINT},
    {40, kAnyDifficulty, {30}, {9, 56, 0, 19, 8, 1}, ON_POINT},
};
// clang-format on

const ScriptRule* FindRule(int32_t value)
{
    for (const ScriptRule& rule : kScriptRules)
        if (rule.value == value)
            return &rule;
    return nullptr;
}

bool Listed(const int32_t (&at)[kMaxAt], int32_t n)
{
    // Unused places hold 0, so without the last test a count of 0 would match the padding: {2, 3}
    // is stored as 2, 3, 0, 0, 0, 0, 0.
    return std::find(std::begin(at), std::end(at), n) != std::end(at) && n != 0;
}

// The bounds test comes first because it guards the layer read; a cell outside the layers counts
// as holding no unit.
bool UnitOnCell(int32_t x, int32_t y)
{
    return IsCellInLayers(x, y) && g_Field.Cell(LAYER_UNIT_KIND, x, y) != 0;
}

// Room for the two cells of HARD_PAIR, the largest case. Add does not check the limit, so a cell
// rule that yields more needs larger arrays.
struct CellList {
    int32_t count = 0;
    int32_t x[2] = {};
    int32_t y[2] = {};
    void Add(int32_t cx, int32_t cy)
    {
        x[count] = cx;
        y[count] = cy;
        ++count;
    }
};

}  // namespace

// Merges two sources into one placement: type, items, level and AI parameter come from the table
// row, while the remaining modes and the parameters come from the event's own placement words. The
// target cell is passed in because it can differ from the event's cell.
CObjectChip EventEnemyPlacement(const CEventBaseObject& source, const EnemySpawn& spawn, int32_t x, int32_t y)
{
    CObjectChip placement;
    placement.typeId = spawn.type;
    placement.x = x;
    placement.y = y;
    placement.mode = spawn.aiMode == kAiModeFromEvent ? source.stageWord0 : spawn.aiMode;
    placement.mode2 = source.stageWord1;
    placement.mode3 = source.stageWord2;
    placement.items[0] = spawn.item;
    placement.items[1] = spawn.item2;
    placement.level = spawn.level;
    placement.state = 0.0f;
    placement.value1 = 0.0f;
    placement.value2 = spawn.aiParam;
    placement.param1 = source.flagIndex;
    placement.param2 = source.stageWord14;
    placement.param3 = source.stageWord15;
    return placement;
}

// Returns null for a cell off the map or when the field makes no unit; the layers are then left
// untouched.
CEnemyCharacter* CreateEventEnemy(const CObjectChip& placement)
{
    if (!IsCellOnMap(placement.x, placement.y))
        return nullptr;
    CEnemyCharacter* unit = g_Field.CreateEnemy(placement);
    if (unit) {
        // The unit must be entered in the layers at once: UnitOnCell reads them, so a later row of
        // the same run sees the cell as taken.
        g_Field.Cell(LAYER_UNIT_KIND, unit->cellX, unit->cellY) = CELL_ENEMY;
        g_Field.Cell(LAYER_UNIT_INDEX, unit->cellX, unit->cellY) = unit->serial;
    }
    return unit;
}

void AnnounceReinforcement()
{
    g_Field.AddEffect(FX_NEWS_ENEMY, static_cast<float>(kReinforcementNews), 0.0f, kNoteX, kNoteY);
}

// Leaves counter and step alone, so a script's count carries on from its earlier activations.
void CEventEnemyCreate::Rearm()
{
    frames = 0;
}

void CEventEnemyCreate::Update()
{
    ++frames;
    if (step != 0) {
        // SpawnRow set frames to 0, so the hold ends on its 20th call at the earliest, if the view
        // has settled, and on its 60th at the latest.
        if ((frames >= kHoldSettled && g_MapScroll.settled) || frames >= kHoldLongest) {
            // Back to 0, so that the next activation runs the script again instead of going
            // straight into the hold.
            step = 0;
            runState = EVENT_FINISHED;
        }
        return;
    }
    // A unit on the point holds it shut: this turn end is not counted.
    if (UnitOnCell(cellX, cellY)) {
        runState = EVENT_FINISHED;
        return;
    }
    // Without a spawn the event finishes in this same call; with one, runState stays as it is and
    // step sends the following calls into the hold.
    if (!RunScript())
        runState = EVENT_FINISHED;
}

// Returns true only when at least one enemy was made. Several rows can be due in one run: script
// 21 on hard at count 8 spawns one enemy on the point and up to two on the pair cells.
bool CEventEnemyCreate::RunScript()
{
    const ScriptRule* rule = FindRule(value);
    if (!rule)
        return false;
    if (rule->flag != kNoFlag && StageFlag(rule->flag) != 1)
        return false;
    // Tested before the increment, so the counter can reach 1, 2 and 3; the fourth run stops here
    // and leaves it at 3.
    if (rule->firstThreeOnly && counter > 2)
        return false;
    // Turn scripts compare the turn number and leave counter unused. The others compare the number
    // of counted runs: script 3 spawns on its fifth and sixth counted run, whatever the turn.
    int32_t reached = g_TurnCount;
    if (rule->trigger != AT_TURN)
        reached = ++counter;
    bool spawned = false;
    for (const ReinforcementRow& row : kReinforcements) {
        if (row.value != value || (row.difficulty != kAnyDifficulty && row.difficulty != g_SaveData.difficulty))
            continue;
        // AT_PARAM11 rows have an empty list and are due on the single run whose count equals
        // param11.
        const bool due = rule->trigger == AT_PARAM11 ? reached == param11 : Listed(row.at, reached);
        if (due && SpawnRow(row))
            spawned = true;
    }
    // Announced but nothing made (a type without a class): no hold.
    if (!spawned)
        step = 0;
    return spawned;
}

// Returns false without announcing anything when no cell is usable. The return value tells whether
// any enemy was really made, which RunScript needs to decide on the hold.
bool CEventEnemyCreate::SpawnRow(const ReinforcementRow& row)
{
    CellList cells;
    switch (row.cell) {
    case ON_POINT:
        // Update has already refused an occupied point, so this catches a unit that an earlier row
        // placed in the same run.
        if (!UnitOnCell(cellX, cellY))
            cells.Add(cellX, cellY);
        break;
    case POINT_OR_BELOW:
        // The cell below is tested too: it may lie off the map or hold a unit.
        if (g_Field.IsCellFree(cellX, cellY))
            cells.Add(cellX, cellY);
        else if (g_Field.IsCellFree(cellX, cellY + 1))
            cells.Add(cellX, cellY + 1);
        break;
    case HARD_PAIR:
        // These cells are fixed and ignore the event's position; each is tested alone, so one
        // enemy can still arrive when the other cell is taken.
        for (const auto& cell : kPairCells)
            if (g_Field.IsCellFree(cell[0], cell[1]))
                cells.Add(cell[0], cell[1]);
        break;
    }
    // The event's own cell must be on the map even for HARD_PAIR, because the cursor is sent there
    // and not to the pair cells.
    if (cells.count == 0 || !IsCellOnMap(cellX, cellY))
        return false;
    // Set before any enemy exists; RunScript puts it back to 0 if no row makes one.
    step = 1;
    AnnounceReinforcement();
    g_MapCursor.SetCell(cellX, cellY);
    // Starts the hold's count afresh, dropping the calls counted before the spawn.
    frames = 0;
    bool spawned = false;
    for (int32_t i = 0; i < cells.count; ++i) {
        CObjectChip placement = EventEnemyPlacement(*this, row.enemy, cells.x[i], cells.y[i]);
        // Must follow EventEnemyPlacement, which fills param2 from the event's stageWord14; this
        // replaces that value.
        if (value == kScriptMarkingWord)
            placement.param2 = kScriptMarkingWord;
        // The creation stands left of the || so that it runs for each cell; the other way round,
        // the first success would skip the rest.
        spawned = CreateEventEnemy(placement) != nullptr || spawned;
    }
    return spawned;
}

// Draws nothing for a script outside kShownScripts, even while the event is visible or running.
void CEventEnemyCreate::Draw()
{
    if (std::find(std::begin(kShownScripts), std::end(kShownScripts), value) == std::end(kShownScripts))
        return;
    // The texts are set before DrawOnMap because the panel it may draw reads them from these
    // members.
    name = "怪しい階段";
    description = "何か出るかも？注意！";
    // With false, the preparation screen alone does not bring up the panel; the battle sub-state
    // has to allow it.
    DrawOnMap(false);
}
