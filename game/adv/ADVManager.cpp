#include "game/adv/ADVManager.h"

#include "game/shell/KeyMap.h"

#include <algorithm>

ADVManager* g_ADVManager = nullptr;
ADVMapManager* g_ADVMapManager = nullptr;

namespace {

ADVKeyConfig LiveKeyConfig()
{
    ADVKeyConfig config;
    config.padNumber = g_PadNumber;
    std::copy(std::begin(g_KeyboardKeyMap), std::end(g_KeyboardKeyMap), config.keys);
    std::copy(std::begin(g_PadButtonMap), std::end(g_PadButtonMap), config.padButtons);
    return config;
}

// getInstance of either manager: made, stored, then initialised.
template <class Manager>
Manager* Instance(Manager*& global)
{
    if (!global) {
        global = new Manager();
        global->initialize();
    }
    return global;
}

}  // namespace

ADVManager* ADVManager::getInstance() { return Instance(g_ADVManager); }

ADVManager::~ADVManager() = default;

void ADVManager::applyKeyConfig() { keyConfig_ = LiveKeyConfig(); }

void ADVManager::playTalk(int32_t talkId)
{
    lastTalkId_ = talkId;
    talkState_ = ADVTalkState::Ended;  // no script can be loaded yet
}

void ADVManager::endTalk() { talkState_ = ADVTalkState::Idle; }

bool ADVManager::isFinished() { return talkState_ == ADVTalkState::Ended; }

void ADVManager::initialize() { applyKeyConfig(); }

ADVMapManager* ADVMapManager::getInstance() { return Instance(g_ADVMapManager); }

ADVMapManager::~ADVMapManager() = default;

void ADVMapManager::applyKeyConfig() { keyConfig_ = LiveKeyConfig(); }

void ADVMapManager::playTalk(int32_t talkId, int32_t unitIndex)
{
    lastTalkId_ = talkId;
    lastUnitIndex_ = unitIndex;
    talkState_ = ADVTalkState::Ended;  // no script can be loaded yet
}

void ADVMapManager::endTalk() { talkState_ = ADVTalkState::Idle; }

bool ADVMapManager::isFinished() { return talkState_ == ADVTalkState::Ended; }

void ADVMapManager::initialize() { applyKeyConfig(); }

void DestroyTalkManagers()
{
    delete g_ADVManager;
    g_ADVManager = nullptr;
    delete g_ADVMapManager;
    g_ADVMapManager = nullptr;
}
