// What the chapter-flow tests watch: the (chapter, step, scene) of a frame,
// and talk managers that log every talk the game starts and otherwise
// behave as the game's own (a talk is over at once unless the test holds
// it open). The managers stand in the two singletons for as long as the
// object lives; the game's own come back afterwards.
#pragma once

#include "game/adv/ADVManager.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct ChapterFrame {
    int32_t chapter, step, scene;
    bool operator==(const ChapterFrame& o) const
    {
        return chapter == o.chapter && step == o.step && scene == o.scene;
    }
};

inline std::ostream& operator<<(std::ostream& os, const ChapterFrame& f)
{
    return os << "(" << f.chapter << ", " << f.step << ", " << f.scene << ")";
}

struct LoggedTalks {
    // A started talk is over at once (as one whose script cannot be loaded)
    // and stays so until endTalk.
    struct Full : ADVManager {
        explicit Full(LoggedTalks* owner) : owner(owner) {}
        void initialize() override {}
        void playTalk(int32_t id) override
        {
            owner->talks.push_back("talk " + std::to_string(id));
            m_lastTalkId = id;
            over = true;
        }
        bool isFinished() override { return !owner->hold && over; }
        void endTalk() override
        {
            ++owner->fullEnds;
            over = false;
        }
        LoggedTalks* owner;
        bool over = false;
    };
    struct Map : ADVMapManager {
        explicit Map(LoggedTalks* owner) : owner(owner) {}
        void initialize() override {}
        void playTalk(int32_t id, int32_t unit) override
        {
            owner->talks.push_back("map " + std::to_string(id) + " unit " + std::to_string(unit));
            m_lastTalkId = id;
            over = true;
        }
        bool isFinished() override { return !owner->hold && over; }
        void endTalk() override { over = false; }
        LoggedTalks* owner;
        bool over = false;
    };

    LoggedTalks() : full(this), map(this), savedFull(g_ADVManager), savedMap(g_ADVMapManager)
    {
        g_ADVManager = &full;
        g_ADVMapManager = &map;
    }
    ~LoggedTalks()
    {
        g_ADVManager = savedFull;
        g_ADVMapManager = savedMap;
    }
    LoggedTalks(const LoggedTalks&) = delete;
    LoggedTalks& operator=(const LoggedTalks&) = delete;

    std::vector<std::string> talks;  // "talk N", "map N unit U" in order
    bool hold = false;               // while set, no talk is finished
    int fullEnds = 0;                // endTalk calls on the full-screen manager
    Full full;
    Map map;
    ADVManager* savedFull;
    ADVMapManager* savedMap;
};
