// The full-screen talk window: frames, message window, name plates,
// character pictures, backgrounds, the message log and the field-name
// caption, all draw objects in the talk layer's container on a 1280 x 720
// screen.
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

// Keeps the talk window's state between calls as shared pointers, textures and the log view. The
// container, declared in the base class, is what the draw objects are shown through. A member here
// is a second handle on such an object, kept so that later calls can find it by position or by
// part.
class OrvaneADVDrawLayer : public ADVDrawLayer {
public:
    // Sizes both kBackgroundFiles and m_backgrounds, so a background number runs from 0 to 24.
    // Raising it needs a matching file name in the table, or the new entry stays null.
    static constexpr int32_t kBackgroundCount = 25;
    // Four picture slots, numbered 0 to 3.
    static constexpr int32_t kPictureCount = 4;
    static constexpr float kPictureBaseY = 508.0f;
    static constexpr uint32_t kOpaque = 0xFFFFFFFF;
    static constexpr uint32_t kGreyed = 0xFFAAAAAA;
    // The same grey as kGreyed, but with the top byte at 0xC8 (200 of 255) instead of full.
    static constexpr uint32_t kChoiceDimmed = 0xC8AAAAAA;

    // Container priorities (lower numbers lie on top).
    enum Priority : int32_t {
        // The log's three priorities come from MessageLogView, so both classes agree on where the
        // log lies.
        kLogTextPriority = MessageLogView::kTextPriority,
        kLogBoxPriority = MessageLogView::kBoxPriority,
        kLogBackgroundPriority = MessageLogView::kBackgroundPriority,
        kPlatePriority = 0,
        kMessagePriority = 1,
        kCornerPriority = 2,
        kWindowPriority = 3,
        // An active picture (5) lies over an inactive one (7) where they overlap. Both stay under
        // the window frames (3) and over the background (11).
        kActivePriority = 5,
        kInactivePriority = 7,
        kBackgroundPriority = 11,
    };

    // The values index kWindowPieces and m_window, so the table's rows must keep this order.
    // kWindowPartCount must stay last, since it is the size of both arrays.
    enum WindowPart { kMessageWindow, kLeftFrame, kRightFrame, kCornerPiece, kCaptionBar, kWindowPartCount };

    struct WindowPiece {
        float x, y;
        CADVRect source;
        int32_t priority;
    };
    static const std::array<WindowPiece, kWindowPartCount> kWindowPieces;
    static const std::array<const char*, kBackgroundCount> kBackgroundFiles;
    // The x of each position's centre line.
    static const std::array<float, kPictureCount> kPositionX;

    // The images loadResources loads, in its order.
    static std::vector<const char*> ResourceFiles();

    OrvaneADVDrawLayer(std::shared_ptr<DrawFunctionLayer> container, BasicADVLayer& layer);

    void loadResources() override;
    void reset() override;
    void restoreWindow() override;
    void hideWindowLayers() override;
    void showWindowLayers() override;
    // Returns the highest position index, 3, and not the number of slots, 4. A loop over the
    // positions has to include this value.
    int32_t positionCount() override { return kPictureCount - 1; }
    void showMessage(int32_t position, const std::string& text, int32_t face, int32_t voiceFrames) override;
    void charaAppear(int32_t position, bool active) override;
    void charaRemove(int32_t position) override;
    void charaActive(int32_t position) override;
    void charaInactive(int32_t position) override;
    void showChoices(const std::vector<std::string>&) override {}
    void highlightChoice(int32_t index) override;
    void unhighlightChoice(int32_t index) override;
    void clearChoices() override {}
    // Faces 0 and 1 give 0; face 2 and above give 1. The map window draws this line one lower, at
    // face 0.
    int32_t faceLogFlag(int32_t face) override { return face > 1 ? 1 : 0; }
    void scrollLog(bool towardsNewer) override;
    void showLogPage() override;
    void openLog() override;
    void closeLog() override;
    void drawBG(int32_t number) override;
    int32_t isTyping() override;
    std::shared_ptr<IDrawObject> getCharaDrawObject(int32_t position) override;

    void showNamePlate(int32_t position);
    void removeNamePlate();
    // Null fades the caption out.
    void showFieldName(const char* text);

    // ---- State, for tests ----
    CTexture* systemSheet() const { return m_systemSheet; }
    CTexture* logSheet() const { return m_logSheet; }
    // Does no range check: number must be 0 to 24. The entry is null as long as no image has been
    // stored for it.
    CTexture* background(int32_t number) const { return m_backgrounds[static_cast<std::size_t>(number)]; }
    const std::shared_ptr<IDrawObject>& windowPart(WindowPart part) const { return m_window[part]; }
    const std::shared_ptr<IDrawObject>& logBackground() const { return m_log.background(); }
    const std::shared_ptr<SentStringDrawObject>& currentMessage() const { return m_message; }
    const std::pair<std::shared_ptr<IDrawObject>, std::shared_ptr<IDrawObject>>& namePlate() const
    {
        return m_namePlate;
    }
    std::vector<std::pair<std::shared_ptr<IDrawObject>, std::shared_ptr<IDrawObject>>>& choiceEntries()
    {
        return m_choices;
    }
    const std::shared_ptr<IDrawObject>& picture(int32_t position) const
    {
        return m_pictures[static_cast<std::size_t>(position)];
    }
    const std::shared_ptr<IDrawObject>& fieldCaption() const { return m_caption; }
    int32_t logScroll() const { return m_log.scrollPosition(); }
    int32_t logTop() const { return m_log.top(); }

private:
    void buildWindow();
    // Accepts 0 to 3 and refuses -1 and 4. It has to come before any use of a position as an
    // index, because the cast to size_t would turn -1 into a huge one.
    static bool validPosition(int32_t position) { return position >= 0 && position < kPictureCount; }

    // A reference, not an owner: the talk layer must outlive every call made on this object.
    BasicADVLayer& m_layer;
    CTexture* m_systemSheet = nullptr;
    CTexture* m_logSheet = nullptr;
    std::array<CTexture*, kBackgroundCount> m_backgrounds{};
    std::array<std::shared_ptr<IDrawObject>, kWindowPartCount> m_window;
    MessageLogView m_log;
    std::shared_ptr<SentStringDrawObject> m_message;
    std::pair<std::shared_ptr<IDrawObject>, std::shared_ptr<IDrawObject>> m_namePlate;
    std::vector<std::pair<std::shared_ptr<IDrawObject>, std::shared_ptr<IDrawObject>>> m_choices;
    std::array<std::shared_ptr<IDrawObject>, kPictureCount> m_pictures;
    std::shared_ptr<IDrawObject> m_caption;
};
