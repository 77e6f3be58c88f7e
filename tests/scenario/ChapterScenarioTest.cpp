// Chapters 1 to 20 played as a player plays them: a slot saved between
// chapters (a strong party) loaded from the title's load menu, the story
// run by decide, the preparation left by its sortie entry, the battle won
// by the chapter's own rule through the battle pilot, and the chapter flow
// followed to the next chapter's story so far (the ending after chapter
// 20). One chapter is lost by its defeat rule with a party too weak to
// stand: the game-over screen, then the title.
#include "tests/scenario/BattlePilot.h"
#include "tests/scenario/LastScreenOnFailure.h"
#include "tests/scenario/ChapterSave.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/Preparation.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/EventKinds.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/UnitCommands.h"
#include "tests/harness/SampleGame.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>

namespace {

using scenario::BattlePilot;
using scenario::Cell;

// How the chapter's battle is won.
enum class Win { Routed, Boss, Seize, Withdraw, Hold, Detonator };

struct ChapterCase {
    int32_t chapter;
    Win win;
    int32_t boss;  // the enemy type id whose defeat wins (Win::Boss)
};

std::ostream& operator<<(std::ostream& out, const ChapterCase& c) { return out << "chapter " << c.chapter; }

constexpr int kSlot = 0;
// The detonator chapter's bridge begins at this column.
constexpr int32_t kBridgeLeft = 4;

// ---- Reading the map ----

bool Standing(const CPlayerCharacter* unit)
{
    return unit && !unit->defeated && unit->mapPresence == PRESENCE_ON_MAP;
}

bool Living(const CEnemyCharacter* foe) { return foe && !foe->defeated && foe->hp > 0; }

int Distance(Cell a, Cell b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

// Steps a walker (or a flyer) needs from every cell to `goal` over the
// terrain, units left out: INT_MAX where it cannot.
std::vector<int> WalkDistances(Cell goal, bool flying)
{
    const int w = g_MapMaxX + 1, h = g_MapMaxY + 1;
    std::vector<int> dist(static_cast<size_t>(w * h), INT_MAX);
    std::deque<Cell> queue{goal};
    dist[static_cast<size_t>(goal.x * h + goal.y)] = 0;
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        const int next = dist[static_cast<size_t>(c.x * h + c.y)] + 1;
        for (Cell n : {Cell{c.x + 1, c.y}, Cell{c.x - 1, c.y}, Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}}) {
            if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || dist[static_cast<size_t>(n.x * h + n.y)] <= next)
                continue;
            const int32_t object = g_Field.Cell(LAYER_OBJECT_KIND, n.x, n.y);
            if (object == 8 || (!flying && (object == 7 || object == 9)))
                continue;
            dist[static_cast<size_t>(n.x * h + n.y)] = next;
            queue.push_back(n);
        }
    }
    return dist;
}

int DistanceOn(const std::vector<int>& dist, Cell c) { return dist[static_cast<size_t>(c.x * (g_MapMaxY + 1) + c.y)]; }

std::vector<Cell> EventCells(int32_t typeId)
{
    std::vector<Cell> cells;
    for (const CEventBaseObject* e : g_Field.events)
        if (e && e->typeId == typeId && !e->gone && (typeId != EVENT_WITHDRAWAL || e->value == 0))
            cells.push_back({e->cellX, e->cellY});
    return cells;
}

bool FirstStanding(const CPlayerCharacter& unit)
{
    for (const CPlayerCharacter* u : g_Field.players)
        if (Standing(u))
            return u == &unit;
    return false;
}

// The enemies in the order the pilot goes for them: the boss first, then
// the nearest to `from`.
std::vector<const CEnemyCharacter*> Foes(const ChapterCase& c, Cell from)
{
    std::vector<const CEnemyCharacter*> foes;
    for (const CEnemyCharacter* e : g_Field.enemies)
        if (Living(e))
            foes.push_back(e);
    std::stable_sort(foes.begin(), foes.end(), [&](const CEnemyCharacter* a, const CEnemyCharacter* b) {
        const bool bossA = c.win == Win::Boss && a->unitId == c.boss, bossB = c.win == Win::Boss && b->unitId == c.boss;
        if (bossA != bossB)
            return bossA;
        return Distance(from, {a->cellX, a->cellY}) < Distance(from, {b->cellX, b->cellY});
    });
    return foes;
}

// ---- The chapter's play ----

// MV_PILOT_TRACE=1 prints every turn's units and every action's start.
bool Tracing() { return std::getenv("MV_PILOT_TRACE") != nullptr; }

void TraceTurn()
{
    if (!Tracing())
        return;
    std::cout << "turn " << g_TurnCount << " enemies:";
    for (const CEnemyCharacter* e : g_Field.enemies)
        if (Living(e))
            std::cout << " " << e->unitId << "@" << e->cellX << "," << e->cellY << "/" << e->hp;
    std::cout << " players:";
    for (const CPlayerCharacter* u : g_Field.players)
        if (Standing(u))
            std::cout << " " << u->unitId << "@" << u->cellX << "," << u->cellY << " hp" << u->hp;
    std::cout << std::endl;
}

class ChapterPlay {
public:
    ChapterPlay(harness::Harness& game, const ChapterCase& c) : m_game(game), m_pilot(game), m_case(c) {}

    // The pilot only ends its turns: the enemies come to the party.
    void StandStill() { m_standStill = true; }

    BattlePilot& Pilot() { return m_pilot; }
    bool SawStageClear() const { return m_stageClear; }
    bool SawGameOver() const { return m_gameOver; }

    // From the title: the load menu's first box, decided.
    bool LoadFromTitle()
    {
        if (!m_pilot.RunUntil([] { return g_Scene == SCENE_TITLE && g_TitleState == TITLE_MENU; }, 300) ||
            !m_pilot.Step(60))
            return Note("the title never showed its menu");
        if (g_TitleRecord.cursor != 0)
            return Note("the title's cursor is not on its first entry");
        if (!m_pilot.Tap(scenario::kKeyDecide) ||
            !m_pilot.RunUntil([] { return g_TitleState == TITLE_LOAD_MENU; }, 60) || !m_pilot.Step(30))
            return Note("the load menu did not open");
        if (g_SaveData.cursor != kSlot)
            return Note("the load menu's cursor is not on the first box");
        if (!m_pilot.Tap(scenario::kKeyDecide))
            return false;
        return m_pilot.RunUntil([] { return g_Scene != SCENE_TITLE; }, 200) || Note("the slot did not load");
    }

    // The game played by input until `done` holds, at most `limit` frames.
    template <class Done>
    bool PlayUntil(Done done, int limit)
    {
        const uint64_t end = m_game.FrameCount() + static_cast<uint64_t>(limit);
        while (!done()) {
            if (m_game.FrameCount() >= end)
                return Note("the story did not get there in " + std::to_string(limit) + " frames");
            if (!PlayOneStep())
                return false;
        }
        return true;
    }

    const std::string& Failure() const { return m_failure; }

private:
    bool Note(const std::string& what)
    {
        m_failure = what + " (chapter " + std::to_string(g_Chapter) + ", step " + std::to_string(g_ChapterStep) +
                    ", scene " + std::to_string(g_Scene) + ", sub-state " + std::to_string(g_BattleMap.subState) +
                    ")";
        return false;
    }

    bool PlayOneStep()
    {
        switch (g_Scene) {
        case SCENE_BATTLE_MAP:
            return Battle();
        case SCENE_PREPARATION:
            return Preparation();
        case SCENE_SAVE:
            // The story's save prompt: no save, the story goes on.
            return m_pilot.Step(20) && m_pilot.Tap(scenario::kKeyCancel);
        case SCENE_TITLE:
            return m_pilot.Step();
        default:
            // Story so far, chapter title, talks: decide moves them on.
            return m_pilot.Step(4) && m_pilot.Tap(scenario::kKeyDecide);
        }
    }

    bool Preparation()
    {
        if (!m_pilot.Step(10))
            return false;
        if (g_PrepScreen == PREP_TUTORIAL)
            return m_pilot.Step(60) && m_pilot.Tap(scenario::kKeyDecide);
        if (g_PrepScreen != PREP_TOP_MENU)
            return m_pilot.Tap(scenario::kKeyCancel);
        for (int i = 0; i < kPrepTopEntryCount && g_PrepTopCursor != kPrepTopSortieEntry; ++i)
            if (!m_pilot.Tap(g_PrepTopCursor < kPrepTopSortieEntry ? scenario::kKeyDown : scenario::kKeyUp) ||
                !m_pilot.Step(2))
                return false;
        return m_pilot.Tap(scenario::kKeyDecide) && m_pilot.Step(10);
    }

    bool Battle()
    {
        const int32_t state = g_BattleMap.subState;
        if (state == BMS_STAGE_CLEAR) {
            m_stageClear = true;
            return m_pilot.Step(5) && m_pilot.Tap(scenario::kKeyDecide);
        }
        if (state == BMS_GAME_OVER) {
            m_gameOver = true;
            return m_pilot.Step(5) && m_pilot.Tap(scenario::kKeyDecide);
        }
        if (!BattlePilot::PlayerIdle())
            return m_pilot.RunToPlayerPhase() || Note(m_pilot.Failure());
        return PlayerPhase();
    }

    // Every standing unit acts once in list order, then the turn ends.
    bool PlayerPhase()
    {
        if (!m_pilot.Step(3))
            return false;
        if (m_standStill)
            return m_pilot.EndTurn() || Note(m_pilot.Failure());
        TraceTurn();
        std::vector<int32_t> tried;
        for (;;) {
            if (!BattlePilot::PlayerIdle())
                return true;
            const CPlayerCharacter* next = nullptr;
            for (const CPlayerCharacter* unit : g_Field.players)
                if (Standing(unit) && unit->actionState == ACTION_READY && unit->trapHold == TRAP_HOLD_FREE &&
                    std::find(tried.begin(), tried.end(), unit->unitId) == tried.end()) {
                    next = unit;
                    break;
                }
            if (!next)
                break;
            tried.push_back(next->unitId);
            if (!Act(*next))
                return Note(m_pilot.Failure());
        }
        return m_pilot.EndTurn() || Note(m_pilot.Failure());
    }

    // The detonator's switches: one beyond the bridge for the first unit
    // after the leader (a flyer if there is one), those on the near bank for
    // the next two and the leader, who sets the charge off once all four
    // are held.
    std::optional<Cell> SwitchOf(const CPlayerCharacter& unit) const
    {
        std::vector<Cell> nearBank, farBank;
        for (Cell c : EventCells(EVENT_DETONATOR))
            (c.x < kBridgeLeft ? nearBank : farBank).push_back(c);
        // A flyer crosses first: the guard blocks the bridge's narrow part.
        std::vector<int32_t> order;
        for (bool flyers : {true, false})
            for (const CPlayerCharacter* u : g_Field.players)
                if (Standing(u) && u->unitId != 0 && (u->flying != 0) == flyers)
                    order.push_back(u->unitId);
        order.resize(std::min<size_t>(order.size(), farBank.size() + nearBank.size() - 1));
        order.push_back(0);
        const size_t rank = static_cast<size_t>(std::find(order.begin(), order.end(), unit.unitId) - order.begin());
        if (rank < farBank.size())
            return farBank[rank];
        if (rank < order.size() && rank - farBank.size() < nearBank.size())
            return nearBank[rank - farBank.size()];
        return std::nullopt;
    }

    // The cell the unit is sent to by the chapter's rule, if any.
    std::optional<Cell> Goal(const CPlayerCharacter& unit) const
    {
        if (m_case.win == Win::Detonator)
            return SwitchOf(unit);
        const bool seizer = unit.unitId == 0 || unit.unitId == 1;
        std::vector<Cell> cells;
        if (m_case.win == Win::Seize && seizer)
            cells = EventCells(EVENT_SEIZE);
        else if (m_case.win == Win::Withdraw)
            cells = EventCells(EVENT_WITHDRAWAL);
        // Closed withdrawal points open once the first unit holds the
        // stage's magic circle.
        if (m_case.win == Win::Withdraw && cells.empty() && FirstStanding(unit))
            cells = EventCells(EVENT_MAGIC_CIRCLE);
        if (cells.empty())
            return std::nullopt;
        const Cell at{unit.cellX, unit.cellY};
        return *std::min_element(cells.begin(), cells.end(),
                                 [&](Cell a, Cell b) { return Distance(at, a) < Distance(at, b); });
    }

    // The command that ends the action on the goal cell.
    bool FinishOnGoal(const CPlayerCharacter& unit)
    {
        switch (m_case.win) {
        case Win::Seize: return m_pilot.Finish(unit, CMD_SEIZE);
        case Win::Withdraw:
            // On a magic circle there is nothing to withdraw by: the unit holds it.
            if (!m_pilot.Step(6))
                return false;
            return BattlePilot::Offered(unit, CMD_WITHDRAW) ? m_pilot.Finish(unit, CMD_WITHDRAW) : m_pilot.Rest(unit);
        default: return m_pilot.Rest(unit);
        }
    }

    bool Act(const CPlayerCharacter& unit)
    {
        if (Tracing())
            std::cout << "act " << unit.unitId << " at " << unit.cellX << "," << unit.cellY << " frame "
                      << m_game.FrameCount() << " cursor " << g_MapCursor.cellX << "," << g_MapCursor.cellY
                      << std::endl;
        if (!m_pilot.SelectUnit(unit))
            return false;
        const std::vector<Cell> cells = BattlePilot::Destinations(unit);
        const Cell at{unit.cellX, unit.cellY};
        const std::optional<Cell> goal = Goal(unit);
        if (goal && std::find(cells.begin(), cells.end(), *goal) != cells.end())
            return m_pilot.MoveSelected(unit, *goal) && FinishOnGoal(unit);
        // The detonator's guard on the bridge stays unharmed: no fights.
        const bool fights = m_case.win != Win::Detonator;
        if (!fights && !goal)
            return m_pilot.MoveSelected(unit, at) && m_pilot.Rest(unit);
        // An enemy within the weapon's reach of a cell the unit can stop on.
        if (unit.rangeMax > 0 && !goal)
            for (const CEnemyCharacter* foe : Foes(m_case, at))
                for (Cell c : cells) {
                    const int d = Distance(c, {foe->cellX, foe->cellY});
                    if (d >= unit.rangeMin && d <= unit.rangeMax)
                        return m_pilot.MoveSelected(unit, c) && AttackOrWait(unit, *foe);
                }
        // Otherwise as near as it gets to the goal or to the first enemy.
        Cell target = at;
        if (goal)
            target = *goal;
        else if (const auto foes = Foes(m_case, at); !foes.empty())
            target = {foes.front()->cellX, foes.front()->cellY};
        const std::vector<int> dist = WalkDistances(target, unit.flying != 0);
        Cell best = at;
        for (Cell c : cells)
            if (DistanceOn(dist, c) < DistanceOn(dist, best))
                best = c;
        return m_pilot.MoveSelected(unit, best) && (fights ? m_pilot.EndAction(unit) : m_pilot.Rest(unit));
    }

    bool AttackOrWait(const CPlayerCharacter& unit, const CEnemyCharacter& foe)
    {
        if (!m_pilot.Step(6))
            return false;
        return BattlePilot::Offered(unit, CMD_ATTACK) ? m_pilot.Attack(unit, &foe) : m_pilot.EndAction(unit);
    }

    harness::Harness& m_game;
    BattlePilot m_pilot;
    ChapterCase m_case;
    bool m_standStill = false;
    bool m_stageClear = false;
    bool m_gameOver = false;
    std::string m_failure;
};

// A game of its own on a fresh save folder holding the chapter's slot.
struct BootedChapter {
    std::unique_ptr<testfiles::TempFolder> home;
    std::unique_ptr<harness::Harness> game;
};

BootedChapter BootWithSlot(int32_t chapter, scenario::PartyStrength strength)
{
    BootedChapter booted;
    booted.home = std::make_unique<testfiles::TempFolder>("mv_chapter");
    const std::string written =
        scenario::WriteSlotFile(booted.home->Path(), kSlot, scenario::ChapterSlotText(chapter, strength));
    EXPECT_EQ(written, "");
    harness::Options options;
    options.dataHome = booted.home->Path();
    options.recordDraws = false;
    booted.game = harness::BootOnSampleData(options);
    return booted;
}

using Clock = std::chrono::steady_clock;

// The wall and processor seconds since a start: the wall time alone says
// little on a busy machine.
struct Timer {
    Clock::time_point wall = Clock::now();
    std::clock_t cpu = std::clock();
};

std::ostream& operator<<(std::ostream& out, const Timer& since)
{
    return out << std::chrono::duration<double>(Clock::now() - since.wall).count() << " s ("
               << static_cast<double>(std::clock() - since.cpu) / CLOCKS_PER_SEC << " s of processor time)";
}

class ChapterScenario : public ::testing::TestWithParam<ChapterCase> {};

TEST_P(ChapterScenario, WonByItsRuleAndTheStoryGoesOn)
{
    const ChapterCase c = GetParam();
    const Timer start;
    BootedChapter booted = BootWithSlot(c.chapter, scenario::PartyStrength::Strong);
    ASSERT_TRUE(booted.game);
    harness::Harness& game = *booted.game;
    ChapterPlay play(game, c);
    const bool loaded = play.LoadFromTitle();
    EXPECT_TRUE(loaded) << play.Failure();
    if (loaded) {
        EXPECT_EQ(g_Chapter, c.chapter);
        const bool battle = play.PlayUntil([] { return g_Scene == SCENE_BATTLE_MAP; }, 20000);
        EXPECT_TRUE(battle) << play.Failure();
        const int32_t next = c.chapter + 1;
        const bool onward =
            battle && play.PlayUntil(
                          [&] {
                              return c.chapter == kFinalChapter ? g_Scene == SCENE_ENDING
                                                                : g_Chapter == next && g_Scene == SCENE_STORY_SO_FAR;
                          },
                          60000);
        EXPECT_TRUE(onward) << play.Failure();
        EXPECT_TRUE(play.SawStageClear());
        EXPECT_FALSE(play.SawGameOver());
        // The clear was recorded for the chapter.
        EXPECT_GT(g_SaveData.chapterClearTurns[c.chapter], 0);
    }
    scenario::KeepLastScreenIfFailed(&game);
    std::cout << "[chapter " << c.chapter << "] " << game.FrameCount() << " frames, " << start
              << std::endl;
    EXPECT_EQ(harness::FinishGame(booted.game), 0);
}

// Chapter 4 is lost when unit 1 falls: a party of one hit point each
// waits for the enemies; the game-over screen, decide, and the title.
TEST(ChapterDefeat, TheLeaderFallsTheGameIsOverAndTheTitleComesBack)
{
    const ChapterCase c{4, Win::Routed, 0};
    const Timer start;
    BootedChapter booted = BootWithSlot(c.chapter, scenario::PartyStrength::Weak);
    ASSERT_TRUE(booted.game);
    harness::Harness& game = *booted.game;
    ChapterPlay play(game, c);
    play.StandStill();
    const bool loaded = play.LoadFromTitle();
    EXPECT_TRUE(loaded) << play.Failure();
    if (loaded) {
        const bool lost = play.PlayUntil([] { return g_Scene == SCENE_BATTLE_MAP && g_BattleMap.subState == BMS_GAME_OVER; },
                                         40000);
        EXPECT_TRUE(lost) << play.Failure();
        if (lost) {
            EXPECT_TRUE(g_Field.players[1]->defeated) << "the rule's unit fell";
            EXPECT_EQ(g_BgmPlayers.currentId, BGM_GAMEOVER);
        }
        EXPECT_TRUE(play.PlayUntil([] { return g_Scene == SCENE_TITLE; }, 2000)) << play.Failure();
        EXPECT_TRUE(play.SawGameOver());
        EXPECT_FALSE(play.SawStageClear());
        EXPECT_EQ(g_SaveData.chapterClearTurns[c.chapter], 0);
    }
    scenario::KeepLastScreenIfFailed(&game);
    std::cout << "[defeat] " << game.FrameCount() << " frames, " << start << std::endl;
    EXPECT_EQ(harness::FinishGame(booted.game), 0);
}

const char* RuleName(Win win)
{
    switch (win) {
    case Win::Routed: return "Routed";
    case Win::Boss: return "BossDefeated";
    case Win::Seize: return "Seized";
    case Win::Withdraw: return "Withdrawn";
    case Win::Hold: return "Held";
    case Win::Detonator: return "Detonated";
    }
    return "";
}

// "Chapter05_BossDefeated": the chapter and the rule it is won by.
std::string CaseName(const ::testing::TestParamInfo<ChapterCase>& info)
{
    const std::string number = std::to_string(info.param.chapter);
    return "Chapter" + std::string(number.size() < 2 ? "0" : "") + number + "_" + RuleName(info.param.win);
}

// Every chapter; the sanitizer build, where each runs for minutes, plays
// chapter 1 alone.
const ChapterCase kChapters[] = {
    {1, Win::Seize, 0},
#ifndef MV_SCENARIO_ONE_VICTORY
    {2, Win::Boss, 72},      {3, Win::Routed, 0},    {4, Win::Routed, 0},     {5, Win::Boss, 27},
    {6, Win::Routed, 0},     {7, Win::Withdraw, 0},  {8, Win::Hold, 0},       {9, Win::Routed, 0},
    {10, Win::Withdraw, 0},  {11, Win::Routed, 0},   {12, Win::Withdraw, 0},  {13, Win::Routed, 0},
    {14, Win::Seize, 0},     {15, Win::Withdraw, 0}, {16, Win::Routed, 0},    {17, Win::Withdraw, 0},
    {18, Win::Detonator, 0}, {19, Win::Routed, 0},   {20, Win::Boss, 85},
#endif
};
INSTANTIATE_TEST_SUITE_P(Chapters, ChapterScenario, ::testing::ValuesIn(kChapters), CaseName);

}  // namespace
