// A battle map over a clean field: stage files written into a temporary
// program folder, talk managers that log every talk, and a recorder of the
// sub-state each frame's state step starts from.
#pragma once

#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "game/battle/BattleMapScene.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/MapHooks.h"
#include "game/battle/Victory.h"
#include "game/field/StageSetup.h"
#include "game/field/StageWriter.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"

#include "tests/game/field/FieldTestWorld.h"
#include "tests/game/field/StageFixtures.h"
#include "tests/game/shell/ChapterTrace.h"
#include "tests/support/TempFolder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace battletest {

// A run of frames whose state step started in one sub-state.
struct StateRun {
    int32_t state;
    int32_t frames;
    bool operator==(const StateRun& o) const { return state == o.state && frames == o.frames; }
};

inline std::ostream& operator<<(std::ostream& os, const StateRun& r)
{
    return os << r.state << " x" << r.frames;
}

// An event that logs its updates; with a talk it starts the talk in its
// first update (as an event's talk does: the talk state of its hook and
// mapTalkKind 2) and finishes in the next one, else it finishes at once.
class LoggingEvent : public CEventBaseObject {
public:
    LoggingEvent(std::vector<std::string>* log, std::string name, int32_t talkId, int32_t talkState)
        : log_(log), name_(std::move(name)), talkId_(talkId), talkState_(talkState)
    {
    }
    void Update() override
    {
        log_->push_back(name_);
        if (talkId_ >= 0 && step == 0) {
            step = 1;
            ADVMapManager::getInstance()->playTalk(talkId_, -1);
            g_BattleMap.mapTalkKind = 2;
            g_BattleMap.subState = talkState_;
            return;
        }
        if (!holdRunning)
            runState = EVENT_FINISHED;
    }
    bool holdRunning = false;

private:
    std::vector<std::string>* log_;
    std::string name_;
    int32_t talkId_;
    int32_t talkState_;
};

class BattleWorld : public FieldTestWorld {
protected:
    void SetUp() override
    {
        FieldTestWorld::SetUp();
        ASSERT_NE(getcwd(m_oldCwd, sizeof m_oldCwd), nullptr);
        Kesta::SetProgramFolder(m_folder.Path());
        ASSERT_TRUE(KestaFile::Initialize());
        std::filesystem::create_directories(m_folder.Path() + "/stage");
        ResetVirtualButtons();
        ResetWipeManager();
        g_Scene = SCENE_BATTLE_MAP;
        g_ChapterStep = 6;
        g_ChapterStepDone = 0;
        g_StoryFlowActive = 1;
        s_recorder = this;
        g_BattleStepObserver = &Record;
    }

    void TearDown() override
    {
        g_BattleStepObserver = nullptr;
        s_recorder = nullptr;
        ResetVirtualButtons();
        KestaFile::Finalize();
        Kesta::ResetConfig();
        ASSERT_EQ(chdir(m_oldCwd), 0);
        FieldTestWorld::TearDown();
    }

    void WriteStage(int32_t chapter, const CStageModel& stage)
    {
        const stagetest::Bytes bytes = WriteStageFile(stage);
        std::ofstream(m_folder.Path() + "/stage/" + std::to_string(chapter) + "_0.dsm", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The fourteen roster units, then the stage of `chapter` started.
    void StartChapter(int32_t chapter, const CStageModel& stage)
    {
        WriteStage(chapter, stage);
        g_Field.CreatePlayers();
        g_Chapter = chapter;
        testing::internal::CaptureStdout();
        g_BattleMap.StartStage();
        testing::internal::GetCapturedStdout();
    }

    // One frame with `buttons` newly pressed.
    static void Frame(uint16_t buttons = 0)
    {
        g_InputTrigger = buttons;
        UpdateBattleMap();
        g_InputTrigger = 0;
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    // Frames until the state step starts in `state` (at most `limit`).
    bool RunUntil(int32_t state, int limit = 2000)
    {
        for (int i = 0; i < limit; ++i) {
            Frame();
            if (!steps.empty() && steps.back() == state)
                return true;
        }
        return false;
    }

    // The recorded steps as runs of one sub-state.
    std::vector<StateRun> Runs(size_t from = 0) const
    {
        std::vector<StateRun> runs;
        for (size_t i = from; i < steps.size(); ++i) {
            if (!runs.empty() && runs.back().state == steps[i])
                ++runs.back().frames;
            else
                runs.push_back({steps[i], 1});
        }
        return runs;
    }

    static std::vector<int32_t> StatesOf(const std::vector<StateRun>& runs)
    {
        std::vector<int32_t> out;
        for (const StateRun& r : runs)
            out.push_back(r.state);
        return out;
    }

    LoggingEvent* AddEvent(const std::string& name, int32_t hook, int32_t turn, int32_t talkId = -1,
                           int32_t talkState = 0)
    {
        CObjectChip placement;
        placement.typeId = 220;
        auto* event = static_cast<LoggingEvent*>(
            g_Field.AppendEvent(std::make_unique<LoggingEvent>(&eventLog, name, talkId, talkState), placement));
        event->phaseHook = hook;
        event->turn = turn;
        return event;
    }

    std::vector<int32_t> steps;          // sub-state at each state step
    std::vector<std::string> eventLog;   // event updates in order
    LoggedTalks talks;

private:
    static void Record(int32_t state) { s_recorder->steps.push_back(state); }
    static inline BattleWorld* s_recorder = nullptr;

    testfiles::TempFolder m_folder{"mv_battle"};
    char m_oldCwd[4096];
};

}  // namespace battletest
