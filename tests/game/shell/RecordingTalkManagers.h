// Talk managers that record what the game asks of them, put in place of the
// two singletons for as long as the object lives; the game's own come back
// afterwards (so the game never deletes a recorder).
#pragma once

#include "game/adv/ADVManager.h"

#include <memory>
#include <string>
#include <vector>

struct RecordingTalkManagers {
    struct Full : ADVManager {
        explicit Full(std::vector<std::string>* log) : log(log) {}
        void update() override { log->push_back("adv update"); }
        void draw() override
        {
            log->push_back("adv draw");
            if (onDraw)
                onDraw();
        }
        bool isFinished() override
        {
            log->push_back("adv finished?");
            return finished;
        }
        void applyMessageSpeed() override { log->push_back("adv speed"); }
        std::vector<std::string>* log;
        bool finished = false;
        void (*onDraw)() = nullptr;
    };
    struct Map : ADVMapManager {
        explicit Map(std::vector<std::string>* log) : log(log) {}
        void update() override { log->push_back("map update"); }
        void draw() override { log->push_back("map draw"); }
        bool isFinished() override
        {
            log->push_back("map finished?");
            return false;
        }
        void applyMessageSpeed() override { log->push_back("map speed"); }
        std::vector<std::string>* log;
    };

    RecordingTalkManagers()
        : adv(std::make_unique<Full>(&calls)), map(std::make_unique<Map>(&calls)), savedAdv(g_ADVManager),
          savedMap(g_ADVMapManager)
    {
        g_ADVManager = adv.get();
        g_ADVMapManager = map.get();
    }
    ~RecordingTalkManagers()
    {
        g_ADVManager = savedAdv;
        g_ADVMapManager = savedMap;
    }
    RecordingTalkManagers(const RecordingTalkManagers&) = delete;
    RecordingTalkManagers& operator=(const RecordingTalkManagers&) = delete;

    std::vector<std::string> calls;
    std::unique_ptr<Full> adv;
    std::unique_ptr<Map> map;
    ADVManager* savedAdv;
    ADVMapManager* savedMap;
};
