// A talk layer for tests and the fuzz target: BasicADVLayer over a draw
// layer that records every call as a line (its typing answer set by the
// caller), a texture layer that hands out distinct fake handles, and talk
// keys pressed through a stand-in keyboard (talk key k is key code k + 1).
#pragma once

#include "game/adv/BasicADVLayer.h"
#include "tests/game/adv/FakeLayers.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Fake texture handles: never dereferenced, only compared and recorded.
class FakeTextureLayer : public RecordingDrawLayer {
public:
    CTexture* createRenderTarget(uint32_t, uint32_t) override { return next(); }
    CTexture* loadTexture(const char* path) override
    {
        loads.push_back(path ? path : "");
        return next();
    }
    void releaseTexture(CTexture*) override { ++releases; }

    std::vector<std::string> loads;
    int releases = 0;

private:
    CTexture* next() { return reinterpret_cast<CTexture*>(uintptr_t{0x1000} + 0x10 * ++m_count); }
    uintptr_t m_count = 0;
};

class RecordingADVDrawLayer : public ADVDrawLayer {
public:
    RecordingADVDrawLayer(std::shared_ptr<DrawFunctionLayer> container, std::vector<std::string>& log)
        : ADVDrawLayer(std::move(container)), m_log(log)
    {
    }

    void loadResources() override { put("loadResources"); }
    void reset() override { put("reset"); }
    void restoreWindow() override { put("restoreWindow"); }
    void hideWindowLayers() override { put("hideWindowLayers"); }
    void showWindowLayers() override { put("showWindowLayers"); }
    int32_t positionCount() override { return count; }
    void showMessage(int32_t position, const std::string& text, int32_t face, int32_t voiceFrames) override
    {
        put("showMessage " + N(position) + " " + text + " " + N(face) + " " + N(voiceFrames));
    }
    void charaAppear(int32_t position, bool active) override { put("charaAppear " + N(position) + " " + N(active)); }
    void charaRemove(int32_t position) override { put("charaRemove " + N(position)); }
    void charaActive(int32_t position) override { put("charaActive " + N(position)); }
    void charaInactive(int32_t position) override { put("charaInactive " + N(position)); }
    void showChoices(const std::vector<std::string>& choices) override
    {
        std::string line = "showChoices";
        for (const auto& c : choices) {
            line += " " + c;
        }
        put(line);
    }
    void highlightChoice(int32_t index) override { put("highlightChoice " + N(index)); }
    void unhighlightChoice(int32_t index) override { put("unhighlightChoice " + N(index)); }
    void clearChoices() override { put("clearChoices"); }
    int32_t faceLogFlag(int32_t face) override { return face + 100; }
    void scrollLog(bool towardsNewer) override { put("scrollLog " + N(towardsNewer)); }
    void showLogPage() override { put("showLogPage"); }
    void openLog() override { put("openLog"); }
    void closeLog() override { put("closeLog"); }
    void drawBG(int32_t number) override { put("drawBG " + N(number)); }
    int32_t isTyping() override { return typing; }
    std::shared_ptr<IDrawObject> getCharaDrawObject(int32_t position) override
    {
        put("getCharaDrawObject " + N(position));
        return nullptr;
    }

    int32_t count = 3;
    int32_t typing = 0;

private:
    static std::string N(int64_t v) { return std::to_string(v); }
    void put(std::string line) { m_log.push_back(std::move(line)); }
    std::vector<std::string>& m_log;
};

// The priority `object` has in `container`; -999 when it is not there.
inline int32_t PriorityIn(DrawFunctionLayer& container, const std::shared_ptr<IDrawObject>& object)
{
    int32_t priority = -999;
    if (!object || !container.priorityOf(object.get(), priority))
        return -999;
    return priority;
}

// Exactly these talk keys down on the stand-in keyboard (talk key k is key
// code k + 1).
inline void HoldTalkKeys(FakeInputLayer& keyboard, const std::set<int>& talkKeys)
{
    keyboard.keys.clear();
    for (int k : talkKeys) {
        keyboard.keys.insert(k + 1);
    }
}

class TestADVLayer : public BasicADVLayer {
public:
    // Talk keys from the stand-in keyboard (frame() presses them), or from
    // any input function layer.
    TestADVLayer(std::shared_ptr<InputFunctionLayer> input, std::shared_ptr<FakeInputLayer> keyboard)
        : BasicADVLayer(std::make_shared<FakeTextureLayer>(), nullptr, std::move(input)),
          textures(std::static_pointer_cast<FakeTextureLayer>(container()->drawLayer())),
          keyboard(std::move(keyboard)), drawLayer(std::make_shared<RecordingADVDrawLayer>(container(), log))
    {
    }
    TestADVLayer() : TestADVLayer(std::make_shared<FakeInputLayer>()) {}
    explicit TestADVLayer(const std::shared_ptr<FakeInputLayer>& keyboard) : TestADVLayer(MakeInput(keyboard), keyboard)
    {
    }

    std::shared_ptr<ADVDrawLayer> getDrawLayer() override { return drawLayer; }
    void onChangeBGM(int32_t number) override { log.push_back("bgm " + std::to_string(number)); }
    void onPlaySE(int32_t number) override { log.push_back("se " + std::to_string(number)); }
    void onCutShort() override { log.push_back("cutShort"); }

    // One frame with these talk keys down.
    void frame(const std::set<int>& talkKeys = {})
    {
        if (keyboard) {
            HoldTalkKeys(*keyboard, talkKeys);
        }
        update();
    }

    static std::shared_ptr<InputFunctionLayer> MakeInput(const std::shared_ptr<FakeInputLayer>& keyboard)
    {
        auto input = std::make_shared<InputFunctionLayer>(keyboard);
        for (int k = 0; k < InputFunctionLayer::kFunctionCount; ++k) {
            input->addKey(k, static_cast<uint8_t>(k + 1));
        }
        return input;
    }

    std::vector<std::string> log;
    std::shared_ptr<FakeTextureLayer> textures;
    std::shared_ptr<FakeInputLayer> keyboard;
    std::shared_ptr<RecordingADVDrawLayer> drawLayer;
};
