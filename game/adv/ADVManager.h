// The two talk managers: ADVManager runs the full-screen talk scenes,
// ADVMapManager the talks drawn over the battle map. Each is a singleton
// made on first use. Only what the start-up, the main loop, the scene
// dispatcher and the device hooks call is here yet; the talk-manager work
// completes both classes (talk layer, script requests, message settings).
// The talk itself is in its least form until then: no script exists yet, so
// a started talk ends at once, as a talk whose script cannot be loaded does.
#pragma once

#include <cstdint>

// The key map as a manager took it with applyKeyConfig: the pad number, the
// twelve keyboard codes (up, down, left, right, buttons 1 to 8) and the
// eight pad buttons.
// Where a manager's talk is: none started (or ended by endTalk), or over
// and waiting for endTalk. The talk-manager work adds the running talk.
enum class ADVTalkState : uint8_t { Idle, Ended };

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

    // Starts the scenario of `talkId` (the talk-manager work adds the
    // scripts); until then the talk is over at once.
    virtual void playTalk(int32_t talkId);
    // Ends the talk that has finished (or runs) and clears it away.
    virtual void endTalk();
    // True once the running talk has ended; false while one runs and while
    // there is no talk layer.
    virtual bool isFinished();
    // One frame of the talk, and its drawing requests.
    virtual void update() {}
    virtual void draw() {}
    virtual void initialize();

    ADVTalkState talkState() const { return talkState_; }
    int32_t lastTalkId() const { return lastTalkId_; }

protected:
    ADVTalkState talkState_ = ADVTalkState::Idle;
    int32_t lastTalkId_ = -1;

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

    // Starts map talk `talkId` over the battle map with the acting unit
    // `unitIndex` (the player unit of that index; above 13, as -1 is when
    // read unsigned, the field's current unit). Over at once until the
    // talk-manager work adds the scripts.
    virtual void playTalk(int32_t talkId, int32_t unitIndex);
    virtual void endTalk();
    virtual bool isFinished();
    virtual void update() {}
    virtual void draw() {}
    virtual void initialize();

    ADVTalkState talkState() const { return talkState_; }
    int32_t lastTalkId() const { return lastTalkId_; }
    int32_t lastUnitIndex() const { return lastUnitIndex_; }

protected:
    ADVTalkState talkState_ = ADVTalkState::Idle;
    int32_t lastTalkId_ = -1;
    int32_t lastUnitIndex_ = -1;

private:
    ADVKeyConfig keyConfig_;
};

extern ADVManager* g_ADVManager;
extern ADVMapManager* g_ADVMapManager;

// Destroys both managers (the game's exit order: ADVManager first) and
// clears both pointers; also the reset between test scenarios.
void DestroyTalkManagers();
