// The talk window over the battle map: up to two speakers at once, each
// with a window of its own, its picture, name and message; no background,
// talk frame or caption. The message log is the full-screen one's.
#pragma once

#include "game/adv/ADVDrawLayer.h"
#include "game/adv/CADVRect.h"
#include "game/adv/MessageLogView.h"
#include "game/adv/SentStringDrawObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BasicADVLayer;
class CTexture;

class OrvaneMapADVDrawLayer : public ADVDrawLayer {
public:
    static constexpr int32_t kPositions = 2;
    static constexpr uint32_t kOpaque = 0xFFFFFFFF;
    static constexpr uint32_t kGreyed = 0xFFAAAAAA;
    static constexpr uint32_t kDimmed = 0xC8AAAAAA;
    // The log's text is laid out at the full-screen size.
    static constexpr int32_t kLogFontSize = 26;
    static constexpr int32_t kLogRubySize = 12;
    static constexpr int32_t kLogLineSpacing = 3;

    // Container priorities (lower numbers lie on top).
    enum Priority : int32_t {
        kNamePriority = 0,
        kActivePriority = 1,
        kInactivePriority = 2,
        kMessagePriority = 5,
        kWindowPriority = 6,
        kHighestPriority = 11,
    };

    // Where one position's pieces go.
    struct Layout {
        CADVPoint window;
        CADVRect windowSource;
        CADVPoint message;  // origin; the text area starts ruby size above it
        CADVPoint name;     // x of the centre line, y of the top
        CADVPoint picture;  // centre line, bottom
    };
    static const std::array<Layout, kPositions> kLayout;
    static constexpr float kTextWidth = 365.0f;
    static constexpr float kTextHeight = 91.0f;

    OrvaneMapADVDrawLayer(std::shared_ptr<DrawFunctionLayer> container, BasicADVLayer& layer);

    void loadResources() override;
    void reset() override;
    void restoreWindow() override {}
    void hideWindowLayers() override;
    void showWindowLayers() override;
    int32_t positionCount() override { return kPositions - 1; }
    void showMessage(int32_t position, const std::string& text, int32_t face, int32_t voiceFrames) override;
    void charaAppear(int32_t position, bool active) override;
    void charaRemove(int32_t position) override;
    void charaActive(int32_t position) override;
    void charaInactive(int32_t position) override;
    void showChoices(const std::vector<std::string>&) override {}
    void highlightChoice(int32_t index) override;
    void unhighlightChoice(int32_t index) override;
    void clearChoices() override {}
    int32_t faceLogFlag(int32_t face) override { return face > 0 ? 1 : 0; }
    void scrollLog(bool towardsNewer) override;
    void showLogPage() override;
    void openLog() override;
    void closeLog() override;
    void drawBG(int32_t) override {}
    int32_t isTyping() override;
    std::shared_ptr<IDrawObject> getCharaDrawObject(int32_t position) override;

    // ---- State, for tests ----
    CTexture* windowSheet() const { return m_windowSheet; }
    CTexture* logSheet() const { return m_logSheet; }
    const std::shared_ptr<IDrawObject>& window(int32_t position) const { return m_windows[Slot(position)]; }
    const std::shared_ptr<SentStringDrawObject>& message(int32_t position) const
    {
        return m_messages[Slot(position)];
    }
    const std::shared_ptr<IDrawObject>& name(int32_t position) const { return m_names[Slot(position)]; }
    const std::shared_ptr<IDrawObject>& picture(int32_t position) const { return m_pictures[Slot(position)]; }
    const std::shared_ptr<IDrawObject>& logBackground() const { return m_log.background(); }
    int32_t logScroll() const { return m_log.scrollPosition(); }
    int32_t logTop() const { return m_log.top(); }
    std::vector<std::pair<std::shared_ptr<IDrawObject>, std::shared_ptr<IDrawObject>>>& choiceEntries()
    {
        return m_choices;
    }

private:
    static std::size_t Slot(int32_t position) { return static_cast<std::size_t>(position); }
    static bool validPosition(int32_t position) { return position >= 0 && position < kPositions; }
    void showName(int32_t position);
    void placePicture(int32_t position);
    int32_t typingOf(int32_t position) const;

    BasicADVLayer& m_layer;
    CTexture* m_windowSheet = nullptr;
    CTexture* m_logSheet = nullptr;
    std::array<std::shared_ptr<IDrawObject>, kPositions> m_windows;
    MessageLogView m_log;
    std::array<std::shared_ptr<SentStringDrawObject>, kPositions> m_messages;
    std::array<std::shared_ptr<IDrawObject>, kPositions> m_names;
    std::vector<std::pair<std::shared_ptr<IDrawObject>, std::shared_ptr<IDrawObject>>> m_choices;
    std::array<std::shared_ptr<IDrawObject>, kPositions> m_pictures;
};
