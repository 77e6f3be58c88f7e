/*
 * Turns a scenario's wishes into key presses and frames, then checks the game's globals to see
 * whether each press took effect. The moves build on one another: the menu, cursor and path
 * helpers end in Tap, Tap sets the key and calls Step, and Step advances the harness. A failed
 * result is handed straight up, so a sequence stops at its first failure. The cursor loops read
 * g_SaveData, g_MapCursor or a caller's getter again before each tap instead of counting presses.
 * The screen a helper works on must already be open, since few of them check for it.
 */
#include "tests/scenario/PlayInput.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/save/SaveMenuLayout.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/FieldCells.h"
#include "tests/harness/HarnessInput.h"

#include <algorithm>
#include <cstdlib>

namespace play {

namespace {

// A cell of the map that the path search trusts: on the map and within the
// unit's grids.
bool InGrid(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < kGridSize && y < kGridSize && IsCellOnMap(x, y); }

// The arrow that steps in a direction code, and the code's opposite.
struct Arrow {
    int32_t dir;
    KeyMapEntry key;
    // The path grid points from a cell back toward the unit, so this is the direction a player
    // walks over the same edge.
    int32_t opposite;
};
// Each opposite is itself an entry here. PathArrows relies on that when it dereferences the lookup
// of an opposite without a null check.
constexpr Arrow kArrows[] = {
    {DIR_UP, KEYMAP_UP, DIR_DOWN},
    {DIR_DOWN, KEYMAP_DOWN, DIR_UP},
    {DIR_LEFT, KEYMAP_LEFT, DIR_RIGHT},
    {DIR_RIGHT, KEYMAP_RIGHT, DIR_LEFT},
};

// Returns null for a value that is none of the four directions, which is how PathArrows notices a
// grid cell with no step stored.
const Arrow* ArrowOf(int32_t dir)
{
    for (const Arrow& a : kArrows)
        if (a.dir == dir)
            return &a;
    return nullptr;
}

template <class Unit>
bool AnyUnitAt(const std::vector<Unit*>& units, int32_t x, int32_t y)
{
    // The lists may hold null entries, which are skipped.
    return std::any_of(units.begin(), units.end(),
                       [&](const Unit* u) { return u && u->cellX == x && u->cellY == y; });
}

// No unit, object or event on the cell: a decide there opens the system
// menu. Units are looked up in their lists as well (the cursor's hover
// goes by the units' cells, whatever their state).
bool PlainCell(int32_t x, int32_t y)
{
    // Zero means empty in all four layers, so one non-zero value rules the cell out.
    for (FieldLayer layer : {LAYER_UNIT_KIND, LAYER_OBJECT_KIND, LAYER_EVENT_KIND, LAYER_EVENT2_KIND})
        if (g_Field.Cell(layer, x, y) != 0)
            return false;
    return !AnyUnitAt(g_Field.players, x, y) && !AnyUnitAt(g_Field.enemies, x, y) &&
           !AnyUnitAt(g_Field.others, x, y);
}

// The plain cell nearest the map cursor.
bool PlainCellNearCursor(int32_t& x, int32_t& y)
{
    // Searches outward in rings of equal walking distance, so the first hit is also among the
    // cheapest for CursorTo to reach. With radius 2 and dx -1, dy is tried as 1 and -1; at dx 2
    // both values are 0 and the cell is merely tested twice.
    const int32_t cx = g_MapCursor.cellX, cy = g_MapCursor.cellY;
    // Two cells of the grid are at most 2 * (kGridSize - 1) steps apart, so these radii cover the
    // grid from any cursor cell on it.
    for (int32_t radius = 0; radius < 2 * kGridSize; ++radius)
        for (int32_t dx = -radius; dx <= radius; ++dx)
            for (int32_t dy : {radius - std::abs(dx), std::abs(dx) - radius}) {
                x = cx + dx;
                y = cy + dy;
                // InGrid has to come first, because the rings run past the map's edges and
                // PlainCell reads the field layers at the cell.
                if (InGrid(x, y) && PlainCell(x, y))
                    return true;
            }
    // x and y now hold the last cell tried, not a usable one, so the caller must test the result.
    return false;
}

// The free cursor takes the system menu from this state frame on.
constexpr int32_t kFirstMenuFrame = 2;
// ChooseRow wraps its distance by this count, so it must match the rows the menu really has.
constexpr int kSystemMenuRows = 5;

}  // namespace

int Key(KeyMapEntry entry) { return g_KeyboardKeyMap[entry]; }

bool InStoryScene()
{
    return g_Scene == SCENE_STORY_SO_FAR || g_Scene == SCENE_CHAPTER_TITLE || g_Scene == SCENE_TALK ||
           g_Scene == SCENE_MAP_TALK;
}

::testing::AssertionResult Player::Fail(const std::string& what) const
{
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << what << " (";
    // Frame() dereferences the game, which is null for hands that have none attached.
    if (m_game)
        failure << "frame " << Frame() << ", ";
    failure << "scene " << g_Scene;
    if (g_Scene == SCENE_BATTLE_MAP)
        failure << ", map state " << g_BattleMap.subState << " for " << g_BattleMap.stateFrames << " frames";
    return failure << ")";
}

::testing::AssertionResult Player::Step(int frames)
{
    if (!m_game)
        return ::testing::AssertionFailure() << "no game was booted";
    if (!m_game->Step(frames))
        return Fail("the game ended");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Player::Tap(int key)
{
    harness::PressKey(key);
    // The pump the game waits in has read its input already: the next one
    // reads the key and the frame after it polls it.
    if (::testing::AssertionResult r = Step(2); !r) {
        // The key goes up on failure too, so it does not stay pressed in the harness for whatever
        // runs next.
        harness::ReleaseKey(key);
        return r;
    }
    harness::ReleaseKey(key);
    return Step(m_tapRelease);
}

::testing::AssertionResult Player::TapTimes(int key, int times)
{
    // A count of zero or less presses nothing and succeeds.
    for (int i = 0; i < times; ++i)
        if (::testing::AssertionResult r = Tap(key); !r)
            return r;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Player::Hold(int key, int frames)
{
    harness::PressKey(key);
    ::testing::AssertionResult r = Step(frames);
    // Released whether or not the frames ran. No frame follows, so the caller must step before
    // pressing the same key again if it needs a fresh trigger.
    harness::ReleaseKey(key);
    return r;
}

::testing::AssertionResult Player::StepUntil(const std::function<bool()>& done, int limit, const std::string& what)
{
    for (int i = 0; i < limit && !done(); ++i)
        if (::testing::AssertionResult r = Step(1); !r)
            return r;
    // Asked once more after the loop, so a state reached on the very last frame counts as success.
    // Since `done` is called repeatedly, even after it has held, it should only read state.
    return done() ? ::testing::AssertionSuccess() : Fail("not reached within " + std::to_string(limit) +
                                                         " frames: " + what);
}

::testing::AssertionResult Player::TapUntil(int key, const std::function<bool()>& done, int limit,
                                            const std::string& what)
{
    for (int i = 0; i < limit && !done(); ++i)
        if (::testing::AssertionResult r = Tap(key); !r)
            return r;
    return done() ? ::testing::AssertionSuccess()
                  : Fail("not reached within " + std::to_string(limit) + " taps: " + what);
}

::testing::AssertionResult Player::ChooseRow(const std::function<int()>& row, int target, int rows,
                                             const std::string& what)
{
    if (rows <= 0)
        return Fail("a menu without rows: " + what);
    // The remainder of a negative number is negative in C++, so rows is added before the second
    // remainder. From row 4 to row 1 of 5: -3 % 5 is -3, plus 5 is 2, so two taps down.
    const int down = ((target - row()) % rows + rows) % rows;
    // From row 0 to row 4 of 5, down is 4 and up is 1, so up is taken; a tie goes down. The
    // direction is fixed here and not worked out again between taps.
    const int key = down <= rows - down ? Input(KEYMAP_DOWN) : Input(KEYMAP_UP);
    return TapUntil(key, [&] { return row() == target; }, rows, what + ": row " + std::to_string(target));
}

::testing::AssertionResult Player::ChooseTitleEntry(int entry, int32_t menuState)
{
    if (g_TitleState != TITLE_MENU)
        return Fail("not at the title's main menu");
    if (auto r = ChooseRow([] { return g_TitleRecord.cursor; }, entry, kTitleEntryCount, "the title menu"); !r)
        return r;
    // The state is checked before each decide, so no further tap is sent once the entry's screen
    // is up.
    return TapUntil(DecideKey(), [&] { return g_TitleState == menuState; }, 3,
                    "the title entry " + std::to_string(entry));
}

::testing::AssertionResult Player::DecideSlot(int slot)
{
    if (::testing::AssertionResult r = SlotTo(slot); !r)
        return r;
    return Tap(DecideKey());
}

::testing::AssertionResult Player::SlotTo(int slot)
{
    if (slot < 0 || slot >= kSaveSlotCount)
        return Fail("no slot " + std::to_string(slot));
    // Slots count through a page before going on to the next. If a page held 10 boxes, slot 13
    // would be box 3 of page 1, both counted from 0.
    const int page = slot / kSaveSlotsPerPage, box = slot % kSaveSlotsPerPage;
    const int perColumn = savemenu::kBoxesPerColumn;
    const int limit = kSaveSlotCount;
    for (int i = 0; i < limit; ++i) {
        const CSaveData& d = g_SaveData;
        if (d.page == page && d.cursor == box)
            return ::testing::AssertionSuccess();
        KeyMapEntry entry = KEYMAP_RIGHT;
        // The order of these cases matters: first back onto a box, then the right page, then the
        // column, then the row. Left and right serve both pages and columns, so the column is
        // settled only once the page is right.
        if (!savemenu::IsBox(d.cursor))
            entry = KEYMAP_UP;
        else if (d.page != page)
            entry = d.page < page ? KEYMAP_RIGHT : KEYMAP_LEFT;
        else if (d.cursor / perColumn != box / perColumn)
            entry = d.cursor / perColumn < box / perColumn ? KEYMAP_RIGHT : KEYMAP_LEFT;
        else
            entry = d.cursor < box ? KEYMAP_DOWN : KEYMAP_UP;
        if (::testing::AssertionResult r = Tap(Input(entry)); !r)
            return r;
    }
    return Fail("the slot cursor did not reach slot " + std::to_string(slot));
}

::testing::AssertionResult Player::CursorTo(int32_t x, int32_t y)
{
    // Each tap moves one cell; the map's edge stops the cursor, so a
    // distance that does not shrink means the cell cannot be reached.
    const int limit = 2 * (kGridSize + kGridSize);
    // The loop does not compare distances; a cursor that is stuck shows up only when these taps
    // run out.
    for (int i = 0; i < limit; ++i) {
        const CMapCursor& c = g_MapCursor;
        if (c.cellX == x && c.cellY == y)
            return ::testing::AssertionSuccess();
        // The column is brought into line before the row, so the cursor travels in an L and not
        // diagonally.
        const KeyMapEntry entry = c.cellX < x   ? KEYMAP_RIGHT
                                  : c.cellX > x ? KEYMAP_LEFT
                                  : c.cellY < y ? KEYMAP_DOWN
                                                : KEYMAP_UP;
        if (::testing::AssertionResult r = Tap(Input(entry)); !r)
            return r;
    }
    return Fail("the map cursor did not reach " + std::to_string(x) + "," + std::to_string(y) + " (it is at " +
                std::to_string(g_MapCursor.cellX) + "," + std::to_string(g_MapCursor.cellY) + ")");
}

std::vector<KeyMapEntry> PathArrows(int unitIndex, int32_t x, int32_t y)
{
    std::vector<KeyMapEntry> keys;
    // Bounds are checked before the grids are indexed with x and y.
    if (unitIndex < 0 || static_cast<size_t>(unitIndex) >= g_Field.players.size() || !InGrid(x, y))
        return keys;
    const CPlayerCharacter* unit = g_Field.players[static_cast<size_t>(unitIndex)];
    // A cost equal to the unit's move is still within reach; only a higher one is refused.
    if (!unit || !InGrid(unit->cellX, unit->cellY) || unit->moveCostGrid[x][y] > unit->effStats[STAT_MOVE])
        return keys;
    // Back from the cell to the unit along the directions the search stored,
    // then the arrows in walking order.
    int32_t cx = x, cy = y;
    // Example: a unit at (2,3) reaches (3,4) by way of (3,3). The cell (3,4) stores up, which adds
    // down; (3,3) stores left, which adds right; reversed, the keys are right, down. The guard
    // ends the walk if the stored directions run in a circle.
    for (int guard = 0; guard < kGridSize * kGridSize && (cx != unit->cellX || cy != unit->cellY); ++guard) {
        const Arrow* back = ArrowOf(unit->fromDirGrid[cx][cy]);
        int32_t dx = 0, dy = 0;
        // A break in the chain gives up the whole path, so callers never get a partial one.
        if (!back || !DirectionStep(back->dir, dx, dy) || !InGrid(cx + dx, cy + dy))
            return {};
        keys.push_back(ArrowOf(back->opposite)->key);
        cx += dx;
        cy += dy;
    }
    if (cx != unit->cellX || cy != unit->cellY)
        return {};
    std::reverse(keys.begin(), keys.end());
    return keys;
}

::testing::AssertionResult Player::PathTo(int unitIndex, int32_t x, int32_t y)
{
    if (unitIndex < 0 || static_cast<size_t>(unitIndex) >= g_Field.players.size() ||
        !g_Field.players[static_cast<size_t>(unitIndex)])
        return Fail("no player unit " + std::to_string(unitIndex));
    const std::vector<KeyMapEntry> keys = PathArrows(unitIndex, x, y);
    const CPlayerCharacter* unit = g_Field.players[static_cast<size_t>(unitIndex)];
    // An empty list has two meanings, and only the unit's own cell is a success: there is nothing
    // to tap and the cursor check below still applies.
    if (keys.empty() && (unit->cellX != x || unit->cellY != y))
        return Fail("no path for unit " + std::to_string(unitIndex) + " to " + std::to_string(x) + "," +
                    std::to_string(y));
    for (KeyMapEntry key : keys)
        if (::testing::AssertionResult r = Tap(Input(key)); !r)
            return r;
    // Sending every arrow does not prove each was accepted, so the cursor's final cell decides.
    if (g_MapCursor.cellX != x || g_MapCursor.cellY != y)
        return Fail("the path stopped at " + std::to_string(g_MapCursor.cellX) + "," +
                    std::to_string(g_MapCursor.cellY) + " on its way to " + std::to_string(x) + "," +
                    std::to_string(y));
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Player::PassStory(int limit)
{
    const uint64_t start = Frame();
    bool escape = true;
    while (InStoryScene()) {
        // The limit is tested between taps, so the last tap may carry the frame count slightly
        // past it.
        if (Frame() - start > static_cast<uint64_t>(limit))
            return Fail("still in the story scenes after " + std::to_string(limit) + " frames");
        const bool talk = g_Scene == SCENE_TALK || g_Scene == SCENE_MAP_TALK;
        // A talk is fast-forwarded; a decide now and then takes a talk that
        // waits before its script runs and every other story screen.
        const int key = talk && escape ? kKeyEscape : DecideKey();
        // Flips on every pass, so a talk gets escape and decide in turn, while other story scenes
        // get decide each time.
        escape = !escape;
        if (::testing::AssertionResult r = Tap(key); !r)
            return r;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SystemMenuRow(Player& player, int32_t row, bool confirm)
{
    int32_t x = 0, y = 0;
    if (!PlainCellNearCursor(x, y))
        return ::testing::AssertionFailure() << "no cell without a unit, object or event for the system menu";
    if (::testing::AssertionResult r = player.CursorTo(x, y); !r)
        return r;
    // The cursor may have only just become free, or not have moved at all, so these frames pass
    // before the first decide.
    if (::testing::AssertionResult r = player.Step(kFirstMenuFrame); !r)
        return r;
    if (::testing::AssertionResult r = player.TapUntil(
            DecideKey(), [] { return g_BattleMap.subState == BMS_SYSTEM_MENU; }, 3, "the system menu");
        !r)
        return r;
    if (::testing::AssertionResult r =
            player.ChooseRow([] { return g_BattleMap.systemMenuRow; }, row, kSystemMenuRows, "the system menu");
        !r)
        return r;
    if (::testing::AssertionResult r = player.Tap(DecideKey()); !r)
        return r;
    // Without `confirm` an open prompt is left for the caller to answer. With it, a row that
    // raises no prompt is already done.
    if (!confirm || !g_BattleMap.systemMenuConfirmOpen)
        return ::testing::AssertionSuccess();
    // The prompt opens on no: an arrow moves to yes.
    if (::testing::AssertionResult r = player.TapUntil(
            Key(KEYMAP_LEFT), [] { return g_BattleMap.systemMenuConfirmChoice == 0; }, 2, "yes in the prompt");
        !r)
        return r;
    return player.Tap(DecideKey());
}

bool Offered(const CPlayerCharacter& unit, int32_t command)
{
    // The count is clamped to the array's capacity, so a negative or oversized value cannot take
    // the search outside menuCommands.
    const int32_t* end = unit.menuCommands + std::clamp(unit.menuCount, 0, kCommandPositions);
    return std::find(static_cast<const int32_t*>(unit.menuCommands), end, command) != end;
}

::testing::AssertionResult ChooseCommand(Player& player, const CPlayerCharacter& unit, int32_t command)
{
    const int32_t* end = unit.menuCommands + std::clamp(unit.menuCount, 0, kCommandPositions);
    const int32_t* at = std::find(static_cast<const int32_t*>(unit.menuCommands), end, command);
    // Fails before any key is tapped, and lists what the menu holds to make the cause plain.
    if (at == end) {
        std::string offered;
        for (const int32_t* c = unit.menuCommands; c != end; ++c)
            offered += " " + std::to_string(*c);
        return ::testing::AssertionFailure() << "command " << command << " is not offered to unit " << unit.unitId
                                             << ", only" << offered << " (frame " << player.Frame() << ")";
    }
    // The command's position in the list is its menu row. The lambda below reads menuCursor
    // through the reference, so it sees the cursor move after each tap.
    const int target = static_cast<int>(at - unit.menuCommands);
    if (::testing::AssertionResult r =
            player.ChooseRow([&] { return unit.menuCursor; }, target, unit.menuCount, "the command menu");
        !r)
        return r;
    return player.Tap(DecideKey());
}

int PlayerIndex(const CPlayerCharacter& unit)
{
    // Matches by address, so `unit` must be the very object in the list; a copy gives -1.
    const auto at = std::find(g_Field.players.begin(), g_Field.players.end(), &unit);
    return at == g_Field.players.end() ? -1 : static_cast<int>(at - g_Field.players.begin());
}

}  // namespace play
