// A talk script through the real input layers inside the headless harness:
// the decide key is injected where a player's key arrives, and the talk
// layer reads it once a frame between the game's steps.
#include "engine/core/Kesta.h"
#include "game/adv/InputPhysicalLayer.h"
#include "tests/engine/file/FileTestUtil.h"
#include "tests/game/adv/RecordingADVLayer.h"
#include "tests/game/adv/TalkScene.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/support/LooseFiles.h"

#include <gtest/gtest.h>

namespace {

constexpr int kZ = 0x2C;

class TalkHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        talkscene::Reset();
        ASSERT_TRUE(h.Boot());
    }
    void TearDown() override
    {
        layer.reset();
        EXPECT_EQ(h.Finish(), 0);
        talkscene::Reset();
    }
    void Script(const std::string& path, const std::string& text)
    {
        filetest::WriteFile(loose.Add(Kesta::GetProgramFolder(), path), filetest::B(text));
    }
    void Frame()
    {
        ASSERT_TRUE(h.Step(1));
        layer->update();
    }

    testfiles::LooseFiles loose;  // the scripts, beside the test program
    harness::Harness h{{&talkscene::Init, &talkscene::Main}};
    std::unique_ptr<TestADVLayer> layer;
};

TEST_F(TalkHarness, DecideKeyLeadsThroughTwoMessages)
{
    Script("talk/script/lib.lua", "");
    Script("talk/script/regData.lua", "");
    Script("talk/a.lua", "g_ADVObject:messageNoName('one', nil)\ng_ADVObject:messageNoName('two', nil)\n");
    auto input = std::make_shared<InputFunctionLayer>(std::make_shared<InputPhysicalLayer>());
    input->addKey(ADV_KEY_DECIDE, kZ);
    layer = std::make_unique<TestADVLayer>(input, nullptr);
    layer->setup();
    ASSERT_TRUE(layer->hasScriptState());
    layer->requestScript("talk/a.lua");
    Frame();
    EXPECT_EQ(layer->drawLayer->count, 3);
    auto messages = [&] {
        std::vector<std::string> out;
        for (const auto& line : layer->log)
            if (line.rfind("showMessage", 0) == 0)
                out.push_back(line);
        return out;
    };
    EXPECT_EQ(messages(), std::vector<std::string>{"showMessage 0 one 0 0"});
    harness::PressKey(kZ);
    Frame();
    EXPECT_EQ(messages().size(), 2u);
    Frame();  // held, not pressed again
    EXPECT_FALSE(layer->isFinished());
    harness::ReleaseKey(kZ);
    Frame();
    harness::PressKey(kZ);
    Frame();
    harness::ReleaseKey(kZ);
    EXPECT_TRUE(layer->isFinished());
}

}  // namespace
