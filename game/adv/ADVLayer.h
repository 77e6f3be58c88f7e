// The abstract talk layer: the draw-object container, the talk input, the
// message settings and the message log, with the hooks the game's layers
// fill. BasicADVLayer adds the script host and everything else.
#pragma once

#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/InputFunctionLayer.h"
#include "game/adv/MessageSettings.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class IDrawPhysicalLayer;
class IFontPhysicalLayer;

// One message of the log, as the log page shows it.
struct MessageLogEntry {
    std::string speakerName;  // the registered display name; empty without a speaker
    std::string speakerKey;
    std::string text;         // the script's markup
    int32_t face = -1;
    int32_t logFlag = -1;     // the draw layer's log flag for the face
    int32_t voice = -1;
};

class ADVLayer {
public:
    static constexpr std::size_t kLogSize = 20;

    ADVLayer(std::shared_ptr<IDrawPhysicalLayer> drawLayer, std::shared_ptr<IFontPhysicalLayer> fontLayer,
             std::shared_ptr<InputFunctionLayer> input);
    virtual void onUpdateEnd() {}
    virtual ~ADVLayer() = default;
    ADVLayer(const ADVLayer&) = delete;
    ADVLayer& operator=(const ADVLayer&) = delete;
    virtual void update() = 0;
    virtual void draw() = 0;
    virtual void onChangeBGM(int32_t) {}
    virtual void onUnusedHook(int32_t) {}
    // The layers play no sounds.
    virtual void onPlaySE(int32_t) {}
    // The voice's length in frames; -1 (none) in every layer.
    virtual int32_t playVoice(const std::string&, int32_t) { return -1; }
    // A typing message is cut short (resume, load or fast-forward while it
    // types) or the log closed.
    virtual void onCutShort() {}

    const std::shared_ptr<DrawFunctionLayer>& container() const { return m_container; }
    const std::shared_ptr<InputFunctionLayer>& input() const { return m_input; }
    MessageSettings& settings() { return m_settings; }
    const MessageSettings& settings() const { return m_settings; }
    // Newest first, at most kLogSize entries.
    const std::deque<MessageLogEntry>& messageLog() const { return m_log; }

protected:
    void addLogEntry(MessageLogEntry entry);
    void clearLog() { m_log.clear(); }

private:
    std::shared_ptr<DrawFunctionLayer> m_container;
    std::shared_ptr<InputFunctionLayer> m_input;
    MessageSettings m_settings;
    std::deque<MessageLogEntry> m_log;
};
