// The two talk managers: ADVManager runs the full-screen talk scenes,
// ADVMapManager the talks drawn over the battle map. Each is a singleton
// made on first use. Only what the start-up, the main loop, the scene
// dispatcher and the device hooks call is here yet; the talk-manager work
// completes both classes (talk layer, script requests, message settings).
#pragma once

#include <cstdint>

// The key map as a manager took it with applyKeyConfig: the pad number, the
// twelve keyboard codes (up, down, left, right, buttons 1 to 8) and the
// eight pad buttons.
struct ADVKeyConfig {
    int8_t padNumber = 0;
    uint8_t keys[12] = {};
    uint8_t padButtons[8] = {};
};

class ADVManager {
public:
    // The singleton `g_ADVManager`, made and initialised on first use; never null.
    static ADVManager* getInstance();

    ADVManager() = default;
    virtual ~ADVManager();
    ADVManager(const ADVManager&) = delete;
    ADVManager& operator=(const ADVManager&) = delete;

    // Takes the live key map (g_PadNumber, g_KeyboardKeyMap, g_PadButtonMap).
    void applyKeyConfig();
    const ADVKeyConfig& keyConfig() const { return keyConfig_; }

    virtual void endTalk() {}
    // True once the running talk has ended; false while one runs and while
    // there is no talk layer.
    virtual bool isFinished();
    // One frame of the talk, and its drawing requests.
    virtual void update() {}
    virtual void draw() {}
    virtual void initialize();

private:
    ADVKeyConfig keyConfig_;
};

class ADVMapManager {
public:
    // The singleton `g_ADVMapManager`, made and initialised on first use; never null.
    static ADVMapManager* getInstance();

    ADVMapManager() = default;
    virtual ~ADVMapManager();
    ADVMapManager(const ADVMapManager&) = delete;
    ADVMapManager& operator=(const ADVMapManager&) = delete;

    void applyKeyConfig();
    const ADVKeyConfig& keyConfig() const { return keyConfig_; }

    virtual void endTalk() {}
    virtual bool isFinished();
    virtual void update() {}
    virtual void draw() {}
    virtual void initialize();

private:
    ADVKeyConfig keyConfig_;
};

extern ADVManager* g_ADVManager;
extern ADVMapManager* g_ADVMapManager;

// Destroys both managers (the game's exit order: ADVManager first) and
// clears both pointers; also the reset between test scenarios.
void DestroyTalkManagers();
