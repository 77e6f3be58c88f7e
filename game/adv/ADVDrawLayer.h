// How a talk layer looks: the talk window, messages, name plates,
// character pictures, backgrounds and the message log. The talk layer
// decides what happens and tells its draw layer through these operations;
// every object the draw layer makes goes into the talk layer's draw-object
// container.
#pragma once

#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/IDrawObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ADVDrawLayer {
public:
    explicit ADVDrawLayer(std::shared_ptr<DrawFunctionLayer> container) : m_container(std::move(container)) {}
    virtual ~ADVDrawLayer() = default;
    ADVDrawLayer(const ADVDrawLayer&) = delete;
    ADVDrawLayer& operator=(const ADVDrawLayer&) = delete;

    virtual void loadResources() {}
    // The scene-end reset.
    virtual void reset() {}
    virtual void restoreWindow() {}
    virtual void hideWindowLayers() = 0;
    virtual void showWindowLayers() = 0;
    // The highest talk position; positions 0 to this are valid.
    virtual int32_t positionCount() = 0;
    virtual void showMessage(int32_t position, const std::string& text, int32_t face, int32_t voiceFrames) = 0;
    virtual void charaAppear(int32_t position, bool active) = 0;
    virtual void charaRemove(int32_t position) = 0;
    virtual void charaActive(int32_t position) = 0;
    virtual void charaInactive(int32_t position) = 0;
    virtual void showChoices(const std::vector<std::string>& choices) = 0;
    virtual void highlightChoice(int32_t index) = 0;
    virtual void unhighlightChoice(int32_t index) = 0;
    virtual void clearChoices() = 0;
    virtual int32_t faceLogFlag(int32_t face) = 0;
    virtual void scrollLog(bool towardsNewer) = 0;
    virtual void showLogPage() = 0;
    virtual void openLog() = 0;
    virtual void closeLog() = 0;
    virtual void drawBG(int32_t number) = 0;
    // Non-zero while a message is still typing.
    virtual int32_t isTyping() = 0;
    virtual std::shared_ptr<IDrawObject> getCharaDrawObject(int32_t position) = 0;

    const std::shared_ptr<DrawFunctionLayer>& container() const { return m_container; }

protected:
    using ChoiceEntries = std::vector<std::pair<std::shared_ptr<IDrawObject>, std::shared_ptr<IDrawObject>>>;

    // Marks the object deleted (the container removes it at its next
    // update) and drops it.
    static void dropObject(std::shared_ptr<IDrawObject>& object)
    {
        if (object) {
            object->SetDelete(0);
            object.reset();
        }
    }
    // Both objects of choice entry `index`, when there is one, take the colour.
    static void colourChoice(ChoiceEntries& entries, int32_t index, uint32_t colour)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
            return;
        for (const auto& object : {entries[index].first, entries[index].second})
            if (object)
                object->SetColorValue(colour);
    }

private:
    std::shared_ptr<DrawFunctionLayer> m_container;
};
