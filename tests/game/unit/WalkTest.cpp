// Scripted walks and forced moves, frame by frame: ten pixels a frame, a cell
// every six frames, the walk's passability test and sub-state hand-back, and
// moves that would leave the map.
#include "tests/game/unit/UnitTestWorld.h"

#include <climits>

namespace {

class Walk : public UnitTestWorld {
protected:
    // The unit belongs to g_Field.enemies, which ResetWorld frees, so tests must not delete it or
    // use it after a reset.
    CEnemyCharacter* UnitAt(int32_t x, int32_t y)
    {
        CEnemyCharacter* unit = MakeEnemy();
        unit->SetCell(x, y);
        return unit;
    }

    static void Steps(CBaseCharacter& unit, int frames, void (CBaseCharacter::*step)())
    {
        for (int i = 0; i < frames; ++i)
            (unit.*step)();
    }
};

}  // namespace

// Column 5 starts at pixel (5 + 3) * 60 = 480. Each frame adds 10, and cellX changes only on the
// sixth, when the pixels reach 540. walkFrame counts from 1 to 5 and returns to 0 at each cell.
TEST_F(Walk, ScriptedWalkFrameByFrame)
{
    CEnemyCharacter* unit = UnitAt(5, 5);
    g_BattleMap.subState = 52;
    unit->SetScriptedWalk(6, 2);
    struct Check {
        int frames;  // calls so far
        int32_t cellX;
        float pixelX;
        int32_t steps, dir, frame, subState;
    };
    const Check checks[] = {
        {1, 5, 490.0f, 2, 6, 1, 52},
        {5, 5, 530.0f, 2, 6, 5, 52},
        {6, 6, 540.0f, 1, 6, 0, 52},
        {12, 7, 600.0f, 0, 6, 0, 52},
        {13, 7, 600.0f, 0, 0, 0, 10},  // the walk ends one frame after the last cell
        {14, 7, 600.0f, 0, 0, 0, 10},
    };
    int done = 0;
    for (const Check& c : checks) {
        // The frame counts in the table are running totals, so only the difference to the previous
        // row is stepped.
        Steps(*unit, c.frames - done, &CBaseCharacter::StepScriptedWalk);
        done = c.frames;
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(unit->cellX, c.cellX);
        EXPECT_EQ(unit->pixelX, c.pixelX);
        EXPECT_EQ(unit->walkSteps, c.steps);
        EXPECT_EQ(unit->walkDir, c.dir);
        EXPECT_EQ(unit->walkFrame, c.frame);
        EXPECT_EQ(g_BattleMap.subState, c.subState);
        EXPECT_EQ(unit->cellY, 5);
        EXPECT_EQ(unit->pixelY, 480.0f);
    }
}

// Directions follow the number pad: 2 is down, 8 up, 4 left and 6 right, with y growing downward.
// Of the seven frames six cross the cell and the last one clears walkDir.
TEST_F(Walk, EveryDirection)
{
    struct Case {
        int32_t dir, cellX, cellY;
        float pixelX, pixelY;
    };
    for (const Case& c : {Case{2, 5, 6, 480, 540}, Case{8, 5, 4, 480, 420}, Case{4, 4, 5, 420, 480},
                          Case{6, 6, 5, 540, 480}}) {
        CEnemyCharacter* unit = UnitAt(5, 5);
        unit->SetScriptedWalk(c.dir, 1);
        Steps(*unit, 7, &CBaseCharacter::StepScriptedWalk);
        EXPECT_EQ(unit->cellX, c.cellX) << c.dir;
        EXPECT_EQ(unit->cellY, c.cellY) << c.dir;
        EXPECT_EQ(unit->pixelX, c.pixelX) << c.dir;
        EXPECT_EQ(unit->pixelY, c.pixelY) << c.dir;
        EXPECT_EQ(unit->walkDir, 0);
    }
}

// The sub-state at the walk's end picks where the map goes on: the rows up to 53 return to 10, 54
// and 61 go to 60, and from 62 on the value is left alone.
TEST_F(Walk, TheWalkHandsTheBattleMapBackByPhase)
{
    struct Case {
        int32_t before, after;
    };
    for (const Case& c : {Case{0, 10}, Case{37, 10}, Case{53, 10}, Case{54, 60}, Case{61, 60}, Case{62, 62},
                          Case{80, 80}, Case{-3, 10}}) {
        CEnemyCharacter* unit = UnitAt(2, 2);
        g_BattleMap.subState = c.before;
        unit->SetScriptedWalk(2, 1);
        Steps(*unit, 6, &CBaseCharacter::StepScriptedWalk);
        // Arriving on the cell is not yet the end; the change comes with the next step.
        EXPECT_EQ(g_BattleMap.subState, c.before);
        unit->StepScriptedWalk();
        EXPECT_EQ(g_BattleMap.subState, c.after) << c.before;
    }
}

// The walker starts two cells before the obstacle at column 7 and is asked for three, so a blocked
// walk ends on 6 and a free one on 8.
TEST_F(Walk, AScriptedWalkStopsBeforeWhatBlocksIt)
{
    struct Case {
        const char* what;
        int32_t startX;
        FieldLayer layer;  // put at (7, 5); LAYER_COUNT: nothing
        int32_t value;
        int32_t endX;
    };
    const Case cases[] = {
        {"a unit", 5, LAYER_UNIT_KIND, 2, 6},
        {"a wall", 5, LAYER_OBJECT_KIND, 7, 6},
        {"a blocking event", 5, LAYER_EVENT2_KIND, 12, 6},
        {"grass lets it pass", 5, LAYER_OBJECT_KIND, 6, 8},
        {"the map's edge", 18, LAYER_COUNT, 0, 19},
    };
    for (const Case& c : cases) {
        // An obstacle from the previous row would still stand at (7, 5) and block the row in which
        // grass should let the unit pass.
        ResetWorld();
        CEnemyCharacter* unit = UnitAt(c.startX, 5);
        if (c.layer != LAYER_COUNT)
            g_Field.Cell(c.layer, 7, 5) = c.value;
        g_BattleMap.subState = 10;
        unit->SetScriptedWalk(6, 3);
        // Three cells need 19 frames with the closing one; the surplus shows that a stopped walk
        // stays stopped.
        Steps(*unit, 40, &CBaseCharacter::StepScriptedWalk);
        EXPECT_EQ(unit->cellX, c.endX) << c.what;
        // The unit must rest exactly on its cell, with no ten-pixel step into the blocked one.
        EXPECT_EQ(unit->pixelX, static_cast<float>((c.endX + 3) * 60)) << c.what;
        EXPECT_EQ(unit->walkSteps, 0) << c.what;
        EXPECT_EQ(unit->walkDir, 0) << c.what;
    }
}

TEST_F(Walk, AWalkWithoutADirectionOnlyCountsItsCells)
{
    CEnemyCharacter* unit = UnitAt(3, 3);
    // 5 is the centre of the number pad and moves nothing, yet two cells still take twelve frames,
    // so it works as a timed pause.
    unit->SetScriptedWalk(5, 2);
    Steps(*unit, 12, &CBaseCharacter::StepScriptedWalk);
    EXPECT_EQ(unit->walkSteps, 0);
    EXPECT_EQ(unit->cellX, 3);
    EXPECT_EQ(unit->pixelX, 360.0f);
    unit->SetScriptedWalk(6, INT_MIN);  // a count from nowhere ends at once
    unit->StepScriptedWalk();
    EXPECT_EQ(unit->walkDir, 0);
    EXPECT_EQ(unit->cellX, 3);
}

TEST_F(Walk, ForcedMoveFrameByFrame)
{
    CEnemyCharacter* unit = UnitAt(5, 5);
    g_Field.Cell(LAYER_UNIT_KIND, 5, 6) = 1;  // a forced move tests no cell
    // A scripted walk turns 54 and 61 into 60, so 59, lying between them, would show it if a
    // forced move handed the map back in the same way.
    g_BattleMap.subState = 59;
    unit->SetForcedMove(2, 2);
    Steps(*unit, 5, &CBaseCharacter::StepForcedMove);
    EXPECT_EQ(unit->cellY, 5);
    EXPECT_EQ(unit->pixelY, 530.0f);
    unit->StepForcedMove();
    EXPECT_EQ(unit->cellY, 6);
    EXPECT_EQ(unit->pushSteps, 1);
    EXPECT_EQ(unit->pushDir, 2);
    // The twelfth frame reaches the last cell and clears pushDir at once, without the extra
    // closing frame of a scripted walk.
    Steps(*unit, 6, &CBaseCharacter::StepForcedMove);
    EXPECT_EQ(unit->cellY, 7);
    EXPECT_EQ(unit->pushSteps, 0);
    EXPECT_EQ(unit->pushDir, 0);
    EXPECT_EQ(unit->walkFrame, 0);
    EXPECT_EQ(unit->pixelY, 600.0f);
    EXPECT_EQ(unit->pixelX, 480.0f);
    EXPECT_EQ(g_BattleMap.subState, 59);  // the field's queue waits for pushSteps
}

// With no cells to go, one step puts the pixels back on the cell, (4 + 3) * 60 = 420, and the
// direction is dropped without moving.
TEST_F(Walk, ForcedMoveOfNoCellsSnapsToTheCell)
{
    CEnemyCharacter* unit = UnitAt(4, 4);
    unit->pixelX = 12.5f;
    unit->pixelY = -3.0f;
    unit->SetForcedMove(4, 0);
    unit->StepForcedMove();
    EXPECT_EQ(unit->pixelX, 420.0f);
    EXPECT_EQ(unit->pixelY, 420.0f);
    EXPECT_EQ(unit->pushDir, 0);
    EXPECT_EQ(unit->cellX, 4);
}

TEST_F(Walk, AForcedMoveStopsAtTheMapsEdge)
{
    struct Case {
        int32_t x, y, dir, cells;
        int32_t endX, endY;
    };
    // The first four pushes ask for more cells than the map has left and lose the remainder: from
    // row 18 a push of 3 ends on 19. The last one has room and goes its full two cells.
    const Case cases[] = {
        {5, 18, 2, 3, 5, 19}, {1, 5, 4, 4, 0, 5}, {5, 0, 8, 2, 5, 0}, {19, 19, 6, 1, 19, 19}, {3, 3, 6, 2, 5, 3},
    };
    for (const Case& c : cases) {
        CEnemyCharacter* unit = UnitAt(c.x, c.y);
        unit->SetForcedMove(c.dir, c.cells);
        // Six frames for each requested cell, plus six spare ones to show that nothing moves
        // afterwards.
        Steps(*unit, 6 * c.cells + 6, &CBaseCharacter::StepForcedMove);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " dir " << c.dir);
        EXPECT_EQ(unit->cellX, c.endX);
        EXPECT_EQ(unit->cellY, c.endY);
        EXPECT_EQ(unit->pixelX, static_cast<float>((c.endX + 3) * 60));
        EXPECT_EQ(unit->pixelY, static_cast<float>((c.endY + 3) * 60));
        EXPECT_EQ(unit->pushSteps, 0);
        EXPECT_EQ(unit->pushDir, 0);
    }
}
