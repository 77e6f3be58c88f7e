// A player at the keyboard of the battle map: reads the game's state to
// decide and acts through keys alone (arrows, decide, cancel), one action at
// a time: a unit moved to a cell, an attack on an enemy, a command from the
// unit's menu (wait, seize, withdraw), the end of the turn, and the frames
// in between (walks, fights, enemy phases, talks) let run with decide
// pressed where a window waits for it. Its hands are a play::Player: the
// same taps, paths, commands and system menu as the other scenarios.
#pragma once

#include "tests/harness/Harness.h"
#include "tests/scenario/PlayInput.h"

#include <cstdint>
#include <string>
#include <vector>

class CPlayerCharacter;
class CEnemyCharacter;

namespace scenario {

// The default key map's keyboard codes.
constexpr int kKeyUp = 200, kKeyDown = 208, kKeyLeft = 203, kKeyRight = 205;
constexpr int kKeyDecide = 44, kKeyCancel = 45;

struct Cell {
    int32_t x = 0, y = 0;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

class BattlePilot {
public:
    explicit BattlePilot(harness::Harness& game) : m_hands(game) {}

    // Frames of the game; false once the program has ended.
    bool Step(int frames = 1);
    // A key held for the two frames the input needs to see it, then let go.
    bool Tap(int key);
    // Frames until `done` holds (at most `limit`), tapping decide every few
    // frames when `decide` is set; whether it holds.
    template <class Done>
    bool RunUntil(Done done, int limit, bool decide = false)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            if (!(decide && i % 6 == 5 ? Tap(kKeyDecide) : Step()))
                return false;
        }
        return done();
    }

    // The free cursor onto a cell by the arrows.
    bool CursorTo(Cell cell);
    // Selects `unit` on the free cursor: true in the move choice.
    bool SelectUnit(const CPlayerCharacter& unit);
    // In the move choice: walks the path the game found to `to` and
    // decides; true once the unit's command menu is open.
    bool MoveSelected(const CPlayerCharacter& unit, Cell to);
    // Both of the above.
    bool MoveUnit(const CPlayerCharacter& unit, Cell to) { return SelectUnit(unit) && MoveSelected(unit, to); }
    // The command menu's cursor down to `command`, then decide.
    bool ChooseCommand(const CPlayerCharacter& unit, int32_t command);
    // From the command menu: attack `foe` (null: the target the window
    // shows first) and let the fight run to its end.
    bool Attack(const CPlayerCharacter& unit, const CEnemyCharacter* foe);
    // From the command menu: an attack when one is offered, else wait (or
    // stand guard where wait is not offered).
    bool EndAction(const CPlayerCharacter& unit);
    // From the command menu: wait (or stand guard where wait is not offered).
    bool Rest(const CPlayerCharacter& unit);
    static bool Offered(const CPlayerCharacter& unit, int32_t command) { return play::Offered(unit, command); }
    // A command of the menu that ends the action (wait, seize, withdraw) and
    // the frames until the free cursor or the battle's end.
    bool Finish(const CPlayerCharacter& unit, int32_t command);
    // The turn ended from the system menu (confirmed when units could still
    // act), then the enemy and third-faction phases and the next turn's
    // start run until the free cursor, the stage clear or the game over.
    bool EndTurn();
    // Frames until the free cursor of the player phase, the battle's end or
    // the scene left, with decide tapped for talks and fight windows.
    bool RunToPlayerPhase(int limit = 6000);

    // Cells the unit selected in the move choice may stop on, from the
    // game's own search (valid in the move choice).
    static std::vector<Cell> Destinations(const CPlayerCharacter& unit);
    // Whether the player phase is waiting for a choice on the free cursor.
    static bool PlayerIdle();
    // Every unit has acted: the phase ends by itself after a few frames, and
    // the free cursor reads no input meanwhile.
    static bool PhaseEnding();
    // The free cursor moves and decides by the keys.
    static bool FreeCursorTakesInput();

    // What the last failed action was doing.
    const std::string& Failure() const { return m_failure; }

private:
    bool Fail(const std::string& what);
    // A helper of the shared hands run: its failure kept as the pilot's.
    bool Done(const ::testing::AssertionResult& result);
    // The phase that ends by itself let end, then on to the next player
    // phase or the battle's end.
    bool EndTurnByItself();

    play::Player m_hands;
    std::string m_failure;
};

}  // namespace scenario
