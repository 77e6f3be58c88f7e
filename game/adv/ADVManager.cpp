/*
 * Creates and drives the two talk managers, one for full-screen talks and one for talks over the
 * battle map. getInstance makes a manager on first use and initialises it from its profile: fonts,
 * drawing and input first, then the layer that runs the scripts. playTalk turns a talk number into
 * a script path and requests it from the layer, and update and draw pass straight on to that
 * layer. DestroyTalkManagers deletes both, after which getInstance starts afresh.
 */
#include "game/adv/ADVManager.h"

#include "game/adv/ADV_allocator.h"
#include "game/adv/DrawPhysicalLayer.h"
#include "game/adv/FontPhysicalLayer.h"
#include "game/adv/InputFunctionLayer.h"
#include "game/adv/InputPhysicalLayer.h"
#include "game/adv/MessageCallbacks.h"
#include "game/adv/OrvaneADV.h"
#include "game/adv/OrvaneMapADV.h"
#include "game/adv/TalkIds.h"
#include "game/battle/CBattleMap.h"
#include "game/camp/Preparation.h"
#include "game/field/CField.h"
#include "game/shell/KeyMap.h"

#include <algorithm>
#include <iterator>

ADVManager* g_ADVManager = nullptr;
ADVMapManager* g_ADVMapManager = nullptr;

namespace {

// DirectInput codes of the keys bound beside the key map.
constexpr uint8_t kKeySpace = 0x39;
constexpr uint8_t kKeyLeftCtrl = 0x1D;
constexpr uint8_t kKeyRightCtrl = 0x9D;
constexpr uint8_t kNoKey = 0;
// Has to be -1, since 0 is a real value in these columns: decide uses pad button entry 0 and the
// message log direction kPadUp.
constexpr int8_t kNone = -1;
constexpr int kPadUp = 0;

// One talk key's bindings: an entry of g_KeyboardKeyMap, up to two fixed
// keys, an entry of g_PadButtonMap and a pad direction. Keys 0-3 follow the
// pad's directions by themselves.
struct TalkKeyBinding {
    int function;
    // Must be a valid index in every row; applyKeyConfig uses it without testing for kNone, unlike
    // the two pad columns.
    int8_t keyMapEntry;
    uint8_t fixedKeys[2];
    int8_t padButtonEntry;
    int8_t padDirection;
};

// key[i] is entry i of g_KeyboardKeyMap (0 up, 1 down, 2 left, 3 right,
// 4-11 buttons 1-8); pad[i] entry i of g_PadButtonMap. Cancel and skip
// share the second button; the log key shares up.
constexpr TalkKeyBinding kTalkKeyBindings[] = {
    {0, 0, {kNoKey, kNoKey}, kNone, kNone},                 // up
    {1, 1, {kNoKey, kNoKey}, kNone, kNone},                 // down
    {2, 3, {kNoKey, kNoKey}, kNone, kNone},                 // right
    {3, 2, {kNoKey, kNoKey}, kNone, kNone},                 // left
    {4, 4, {kNoKey, kNoKey}, 0, kNone},                     // decide
    {5, 5, {kNoKey, kNoKey}, 1, kNone},                     // cancel
    {6, 6, {kKeySpace, kNoKey}, 2, kNone},                  // consumed
    {7, 5, {kKeyLeftCtrl, kKeyRightCtrl}, 1, kNone},        // hold to skip
    {8, 11, {kKeyCodeEscape, kNoKey}, 7, kNone},                // fast-forward
    {11, 0, {kNoKey, kNoKey}, kNone, kPadUp},               // message log
};

constexpr int kSkipKey = 7;
constexpr uint8_t kSkipRepeat = 5;

// The typing waits (character, punctuation) of message speeds 0, 1 and 2.
constexpr int32_t kMessageSpeedWaits[][2] = {{2, 20}, {1, 12}, {0, 5}};

// A copy of the global key tables: later changes to them reach the talks only when applyKeyConfig
// runs again.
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
        // The pointer is stored before initialize runs, so a getInstance call made during
        // initialisation finds this object and does not build a second one.
        global = new Manager();
        global->initialize();
    }
    return global;
}

template <class Layer>
std::unique_ptr<BasicADVLayer> MakeLayer(const std::shared_ptr<DrawPhysicalLayer>& drawing,
                                         const std::shared_ptr<FontPhysicalLayer>& fonts,
                                         const std::shared_ptr<InputFunctionLayer>& input)
{
    return std::make_unique<Layer>(drawing, fonts, input);
}

}  // namespace

// The null entries only fill up the font array; the count of 2 keeps the loading loop in
// initializeWith away from them.
const ADVManagerProfile ADVManager::kProfile = {
    {{"font_white26.zot", 26}, {"font_rubi12.zot", 12}, {nullptr, 0}, {nullptr, 0}}, 2, 26, 26, 12, 3, 1, 12, 60, 15,
};

const ADVManagerProfile ADVMapManager::kProfile = {
    {{"font_white18.zot", 18}, {"font_rubi8.zot", 8}, {"font_white26.zot", 26}, {"font_rubi12.zot", 12}},
    4, 18, 18, 8, 3, 2, 20, 60, 15,
};

// ---- The shared part ----

ADVManagerBase::ADVManagerBase() = default;

// The scene is ended while input, drawing and fonts still exist, and the layer, which was given
// all three, goes before them.
ADVManagerBase::~ADVManagerBase()
{
    if (m_layer)
        m_layer->endScene();
    m_layer.reset();
    m_input.reset();
    m_inputDevice.reset();
    m_drawing.reset();
    m_fonts.reset();
}

void ADVManagerBase::ApplyProfile(const ADVManagerProfile& profile, MessageSettings& settings)
{
    settings.fontSize = profile.fontSize;
    settings.rubySize = profile.rubySize;
    settings.fontFlags = 0;
    settings.rubyFontFlags = 0;
    settings.rubyLetterSpacing = 0;
    settings.letterSpacing = 0;
    settings.lineSpacing = profile.lineSpacing;
    settings.characterWait = profile.characterWait;
    settings.punctuationWait = profile.punctuationWait;
    settings.endWait = profile.endWait;
    settings.voiceExtraFrames = profile.voiceExtraFrames;
}

// The order matters: the layer is built from the fonts, drawing and input, applyKeyConfig needs
// both input objects, and the settings are filled in before setup runs on the layer.
void ADVManagerBase::initializeWith(const ADVManagerProfile& profile, LayerFactory makeLayer)
{
    m_fonts = std::make_shared<FontPhysicalLayer>();
    m_drawing = std::make_shared<DrawPhysicalLayer>();
    m_inputDevice = std::make_shared<InputPhysicalLayer>();
    m_input = std::make_shared<InputFunctionLayer>(m_inputDevice);
    for (int i = 0; i < profile.fontCount; ++i)
        m_fonts->addFont(profile.fonts[i].path, profile.fonts[i].size);
    m_fonts->selectFont(profile.selectedSize, 0);
    m_input->setRepeat(kSkipKey, kSkipRepeat, kSkipRepeat);
    m_layer = makeLayer(m_drawing, m_fonts, m_input);
    applyKeyConfig();
    MessageSettings& settings = m_layer->settings();
    ApplyProfile(profile, settings);
    settings.textTagCallback = &ApplyMessageTagOption;
    settings.iconCallback = &DefaultIconLookup;
    m_layer->setup();
}

// Can be run again after the player's keys change: the old bindings and pads are cleared first, so
// they do not pile up beside the new ones.
void ADVManagerBase::applyKeyConfig()
{
    m_keyConfig = LiveKeyConfig();
    if (!m_input || !m_inputDevice)
        return;
    m_input->clearPadButtons();
    m_input->clearKeys();
    m_input->clearPadDirections();
    m_inputDevice->clearPads();
    m_inputDevice->addPad(m_keyConfig.padNumber);
    // Hold to skip, function 7, gets keys[5], then both Ctrl keys, then padButtons[1]; its
    // direction is kNone, so none is added.
    for (const TalkKeyBinding& binding : kTalkKeyBindings) {
        m_input->addKey(binding.function, m_keyConfig.keys[binding.keyMapEntry]);
        for (uint8_t key : binding.fixedKeys)
            if (key != kNoKey)
                m_input->addKey(binding.function, key);
        if (binding.padButtonEntry != kNone)
            m_input->addPadButton(binding.function, m_keyConfig.padButtons[binding.padButtonEntry]);
        if (binding.padDirection != kNone)
            m_input->addPadDirection(binding.function, binding.padDirection);
    }
}

void ADVManagerBase::request(const std::string& path)
{
    if (m_layer)
        m_layer->requestScript(path);
}

// An empty path is dropped and the layer carries on as it was. playScript calls request directly
// and has no such test.
void ADVManagerBase::requestTalk(const std::string& path)
{
    if (!path.empty())
        request(path);
}

void ADVManagerBase::endTalk()
{
    if (m_layer)
        m_layer->endScene();
}

bool ADVManagerBase::isFinished() { return m_layer && m_layer->isFinished(); }

void ADVManagerBase::update()
{
    if (m_layer)
        m_layer->update();
}

void ADVManagerBase::draw()
{
    if (!m_layer)
        return;
    // The restore waits for the next draw and runs just before it, so that frame shows the
    // restored objects. Several requests between two draws cause one restore.
    if (m_restorePending) {
        m_restorePending = false;
        m_layer->container()->restoreDrawObjects();
    }
    m_layer->draw();
}

void ADVManagerBase::restoreDrawObjects() { m_restorePending = m_layer != nullptr; }

// Replaces the two waits set from the profile. Speed 1 gives 1 and 12; a speed outside 0 to 2
// leaves them as they are.
void ADVManagerBase::applyMessageSpeed()
{
    const int32_t speed = g_MessageSpeed;
    if (!m_layer || speed < 0 || speed >= static_cast<int32_t>(std::size(kMessageSpeedWaits)))
        return;
    MessageSettings& settings = m_layer->settings();
    settings.characterWait = kMessageSpeedWaits[speed][0];
    settings.punctuationWait = kMessageSpeedWaits[speed][1];
}

// getInstance creates a manager that does not exist yet, so this call can load the fonts and build
// the layers of both.
void ApplyMessageSpeedToTalkManagers()
{
    ADVManager::getInstance()->applyMessageSpeed();
    ADVMapManager::getInstance()->applyMessageSpeed();
}

// ---- Full-screen talks ----

ADVManager* ADVManager::getInstance() { return Instance(g_ADVManager); }

void ADVManager::initialize() { initializeWith(kProfile, &MakeLayer<OrvaneADV>); }

void ADVManager::playTalk(int32_t talkId)
{
    m_lastTalkId = talkId;
    requestTalk(talkids::FullTalkScript(talkId));
}

void ADVManager::playScript(const std::string& path) { request(path); }

// ---- Talks over the battle map ----

ADVMapManager* ADVMapManager::getInstance() { return Instance(g_ADVMapManager); }

void ADVMapManager::initialize() { initializeWith(kProfile, &MakeLayer<OrvaneMapADV>); }

// Stores the acting unit's key name where scripts can read it. A null name stores an empty
// optional, which replaces the previous talk's name.
void ADVMapManager::setActionPlayer(int32_t, const char* keyName)
{
    if (layer() && layer()->hasScriptState())
        layer()->setScriptGlobal("ActionPlayer",
                                 keyName ? boost::optional<std::string>(keyName) : boost::none);
}

void ADVMapManager::playTalk(int32_t talkId, int32_t unitIndex)
{
    m_lastTalkId = talkId;
    m_lastUnitIndex = unitIndex;
    // The cast turns a negative index into a huge one, so -1, like any index past the last player,
    // selects the field's selected unit.
    const int32_t acting = static_cast<uint32_t>(unitIndex) > kLastPlayerIndex ? g_Field.selectedUnit : unitIndex;
    setActionPlayer(acting, GetPlayerKeyName(acting));
    // Requested last, so that ActionPlayer is already set when the script starts.
    requestTalk(talkids::MapTalkScript(talkId));
}

void ADVMapManager::playScript(const std::string& path, int32_t unitIndex)
{
    if (!layer())
        return;
    // The index is used as given here, without playTalk's switch to the selected unit.
    m_lastUnitIndex = unitIndex;
    setActionPlayer(unitIndex, GetPlayerKeyName(unitIndex));
    request(path);
}

void DestroyTalkManagers()
{
    delete g_ADVManager;
    g_ADVManager = nullptr;
    delete g_ADVMapManager;
    g_ADVMapManager = nullptr;
}

void ResetTalkModule()
{
    // The managers go first, so that their objects are gone before the pools are purged.
    DestroyTalkManagers();
    adv_pool::purgeAll();
}
