// The two talk managers: ADVManager runs the full-screen talk scenes (story
// scenes and bond talks), ADVMapManager the talks drawn over the battle map.
// Each is a singleton made on first use that owns its talk layer and the
// engine-facing layers the talk draws, writes and reads input through. The
// rest of the game asks a manager to play a talk by id, calls update and
// draw once a frame, polls isFinished and then calls endTalk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class BasicADVLayer;
class DrawPhysicalLayer;
class FontPhysicalLayer;
class InputFunctionLayer;
class InputPhysicalLayer;
struct MessageSettings;

// The key map as a manager last bound it: the pad number, the twelve
// keyboard codes (up, down, left, right, buttons 1 to 8) and the eight pad
// buttons.
struct ADVKeyConfig {
    int8_t padNumber = 0;
    uint8_t keys[12] = {};
    uint8_t padButtons[8] = {};
};

// What tells the two managers apart when they are set up: the fonts they
// register, the size selected, and their column of the message settings.
struct ADVManagerProfile {
    struct Font {
        const char* path;
        uint16_t size;
    };
    Font fonts[4];
    int fontCount;
    int32_t selectedSize;
    int32_t fontSize;
    int32_t rubySize;
    int32_t lineSpacing;
    int32_t characterWait;
    int32_t punctuationWait;
    int32_t endWait;
    int32_t voiceExtraFrames;
};

// What both managers share: the talk layer, the physical layers, the
// operations that work the same on either layer, the key bindings and the
// message speed.
class ADVManagerBase {
public:
    ADVManagerBase();
    // Ends the scene on the layer, deletes the layer, then releases the input
    // function layer, the input, draw and font physical layers.
    virtual ~ADVManagerBase();
    ADVManagerBase(const ADVManagerBase&) = delete;
    ADVManagerBase& operator=(const ADVManagerBase&) = delete;

    // Ends the talk and removes its characters and draw objects.
    virtual void endTalk();
    // True once the talk has ended; false while one runs and while there is
    // no talk layer.
    virtual bool isFinished();
    virtual void update();
    virtual void draw();
    // The typing waits from g_MessageSpeed: 0 slow, 1 normal, 2 fast; any
    // other value changes nothing.
    virtual void applyMessageSpeed();
    virtual void initialize() = 0;

    // Rebinds the talk keys from the live key map (g_PadNumber,
    // g_KeyboardKeyMap, g_PadButtonMap).
    void applyKeyConfig();
    // After a device reset: the pictures held in video memory are painted
    // again at the start of the next draw, inside the frame's scene (the
    // device paints nothing outside one).
    void restoreDrawObjects();

    BasicADVLayer* layer() const { return m_layer.get(); }
    InputFunctionLayer* input() const { return m_input.get(); }
    InputPhysicalLayer* inputDevice() const { return m_inputDevice.get(); }
    const ADVKeyConfig& keyConfig() const { return m_keyConfig; }
    // The id of the last playTalk, whether it named a talk or not (-1 before).
    int32_t lastTalkId() const { return m_lastTalkId; }

    // The message settings each manager writes into its layer.
    static void ApplyProfile(const ADVManagerProfile& profile, MessageSettings& settings);

protected:
    using LayerFactory = std::unique_ptr<BasicADVLayer> (*)(const std::shared_ptr<DrawPhysicalLayer>&,
                                                           const std::shared_ptr<FontPhysicalLayer>&,
                                                           const std::shared_ptr<InputFunctionLayer>&);
    void initializeWith(const ADVManagerProfile& profile, LayerFactory makeLayer);
    // Requests the script; nothing without a layer.
    void request(const std::string& path);
    // The script of a talk id; the empty path (no talk) requests nothing.
    void requestTalk(const std::string& path);

    int32_t m_lastTalkId = -1;

private:
    std::unique_ptr<BasicADVLayer> m_layer;
    std::shared_ptr<FontPhysicalLayer> m_fonts;
    std::shared_ptr<DrawPhysicalLayer> m_drawing;
    std::shared_ptr<InputPhysicalLayer> m_inputDevice;
    std::shared_ptr<InputFunctionLayer> m_input;
    ADVKeyConfig m_keyConfig;
    bool m_restorePending = false;
};

class ADVManager : public ADVManagerBase {
public:
    static const ADVManagerProfile kProfile;

    // The singleton `g_ADVManager`, made and initialised on first use; never null.
    static ADVManager* getInstance();

    // Story scenes 0-99 and bond talks 1000-3422; an id without a talk does
    // nothing at all.
    virtual void playTalk(int32_t talkId);
    virtual void playScript(const std::string& path);
    void initialize() override;
};

class ADVMapManager : public ADVManagerBase {
public:
    static const ADVManagerProfile kProfile;
    // Unit indexes above this (also negative ones, read unsigned) stand for
    // the field's current unit in playTalk.
    static constexpr uint32_t kLastPlayerIndex = 13;

    // The singleton `g_ADVMapManager`, made and initialised on first use; never null.
    static ADVMapManager* getInstance();

    // Sets "ActionPlayer" from the unit (the field's selected unit for an
    // index above 13), then requests the map talk of the id, if it has one.
    virtual void playTalk(int32_t talkId, int32_t unitIndex);
    // Sets "ActionPlayer" from the unit as given (nil outside 0-13), then
    // requests the path; nothing without a layer.
    virtual void playScript(const std::string& path, int32_t unitIndex);
    void initialize() override;

    // The script global "ActionPlayer" := the key name (nil for null), when
    // the layer has a script state.
    void setActionPlayer(int32_t unitIndex, const char* keyName);

    int32_t lastUnitIndex() const { return m_lastUnitIndex; }

private:
    int32_t m_lastUnitIndex = -1;
};

extern ADVManager* g_ADVManager;
extern ADVMapManager* g_ADVMapManager;

// Destroys both managers (the game's exit order: ADVManager first) and
// clears both pointers; also the reset between test scenarios.
void DestroyTalkManagers();

// The reset between test scenarios: both managers destroyed, then every
// talk pool purged (no talk object may live beyond the managers).
void ResetTalkModule();
