// Behaviour switches of the computer units: by stage flag and by turn, the
// move they restore, and trigger numbers outside the stage flags.
#include "tests/game/unit/UnitTestWorld.h"

#include <climits>

namespace {

class Behaviour : public UnitTestWorld {};

struct Step {
    int32_t turn;
    int32_t setFlag;   // flag to set to `flagValue` before the update; 0 none
    int32_t flagValue;
    int32_t forceMode;  // written to aiMode before the update; -1 none
    int32_t mode, move, switched1, switched2;  // after the update
};

struct Scenario {
    const char* what;
    int32_t trigger1, trigger2, mode1, mode2, switchTurn;
    std::vector<Step> steps;
};

}  // namespace

TEST_F(Behaviour, Switches)
{
    // Every unit starts in placed mode 0 with move 2 and an initial move of 6.
    const Scenario scenarios[] = {
        {"flag 7 switches to mode 1 on the first update after it is set", 7, 0, 3, 4, 0,
         {{1, 0, 0, -1, 0, 2, 0, 0}, {1, 7, 1, -1, 3, 6, 1, 0}}},
        {"mode 8 keeps the move", 7, 0, 8, 4, 0, {{1, 7, 1, -1, 8, 2, 1, 0}}},
        {"switch 1 fires once", 7, 0, 3, 4, 0, {{1, 7, 1, -1, 3, 6, 1, 0}, {1, 0, 0, 5, 5, 6, 1, 0}}},
        {"a flag of 2 counts, -1 does not", 7, 0, 3, 4, 0,
         {{1, 7, -1, -1, 0, 2, 0, 0}, {1, 7, 2, -1, 3, 6, 1, 0}}},
        {"switch 2 waits for switch 1", 7, 9, 3, 4, 0,
         {{1, 9, 1, -1, 0, 2, 0, 0}, {1, 7, 1, -1, 4, 6, 1, 1}}},
        {"switch 2 to mode 8 keeps switch 1's move", 7, 9, 3, 8, 0,
         {{1, 7, 1, -1, 3, 6, 1, 0}, {1, 0, 0, -1, 3, 6, 1, 0}, {1, 9, 1, -1, 8, 6, 1, 1}}},
        {"trigger 10 switches from its turn on, every update", 10, 0, 3, 4, 3,
         {{2, 0, 0, -1, 0, 2, 0, 0}, {3, 0, 0, -1, 3, 6, 0, 0}, {4, 0, 0, 5, 3, 6, 0, 0}}},
        {"trigger 10 on switch 2", 0, 10, 3, 4, 2, {{1, 0, 0, -1, 0, 2, 0, 0}, {2, 0, 0, -1, 4, 6, 0, 0}}},
        {"flag 99 is the last stage flag", 99, 0, 3, 4, 0, {{1, 99, 1, -1, 3, 6, 1, 0}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        ResetWorld();
        CEnemyCharacter* unit = MakeEnemy();
        unit->aiTrigger1 = s.trigger1;
        unit->aiTrigger2 = s.trigger2;
        unit->aiMode1 = s.mode1;
        unit->aiMode2 = s.mode2;
        unit->aiSwitchTurn = s.switchTurn;
        unit->stats[STAT_MOVE] = 2;
        unit->initialStats[kInitialStatCount - 1] = 6;
        int n = 0;
        for (const Step& step : s.steps) {
            SCOPED_TRACE(++n);
            g_TurnCount = step.turn;
            if (step.setFlag)
                g_StageFlags[step.setFlag] = step.flagValue;
            if (step.forceMode >= 0)
                unit->aiMode = step.forceMode;
            unit->UpdateScriptedBehaviour();
            EXPECT_EQ(unit->aiMode, step.mode);
            EXPECT_EQ(unit->stats[STAT_MOVE], step.move);
            EXPECT_EQ(unit->aiSwitched1, step.switched1);
            EXPECT_EQ(unit->aiSwitched2, step.switched2);
        }
    }
}

// Trigger numbers from a stage file that name no stage flag never fire, even
// with every flag set.
TEST_F(Behaviour, TriggersOutsideTheStageFlagsNeverFire)
{
    std::fill(std::begin(g_StageFlags), std::end(g_StageFlags), 1);
    g_TurnCount = 1;
    for (int32_t trigger : {150, 100, 0, -1, -100, INT_MAX, INT_MIN}) {
        CEnemyCharacter* unit = MakeEnemy();
        unit->aiTrigger1 = trigger;
        unit->aiTrigger2 = trigger;
        unit->aiMode1 = 3;
        unit->aiMode2 = 4;
        unit->aiSwitched1 = trigger == 150 ? 1 : 0;  // switch 2's test alone too
        unit->UpdateScriptedBehaviour();
        EXPECT_EQ(unit->aiMode, 0) << trigger;
        EXPECT_EQ(unit->aiSwitched2, 0) << trigger;
    }
}
