// The game's full-screen talk layer as scripts see it: the field-name
// caption, the wipe constants, class and object, and music changes going
// to the game's music player.
#include "tests/game/adv/OrvaneTalkFixture.h"

#include "game/shell/BgmPlayerList.h"
#include "game/shell/WipeManager.h"

namespace {

// Each test writes a short script, runs it for one frame on a real talk layer, and then reads the
// global or draw object the script should have changed. The wipe manager and the music player are
// shared by the whole process, so SetUp and TearDown both put them back to a fresh state.
// MakeLayer has to come before Run, which uses the layer pointer unchecked.
class OrvaneADVTest : public OrvaneTalkTest {
protected:
    void SetUp() override
    {
        OrvaneTalkTest::SetUp();
        ResetWipeManager();
        g_BgmPlayers = CBgmPlayerList();
    }
    void TearDown() override
    {
        OrvaneTalkTest::TearDown();
        ResetWipeManager();
        g_BgmPlayers = CBgmPlayerList();
    }

    // Runs a script to its end (or its first wait); returns what was printed.
    std::string Run(const std::string& text)
    {
        Script("talk/t.lua", text);
        testing::internal::CaptureStdout();
        layer->requestScript("talk/t.lua");
        layer->frame();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(OrvaneADVTest, EveryWipeConstantReachesTheShellsWipe)
{
    MakeLayer();
    const std::pair<const char*, int32_t> patterns[] = {
        {"None", 0},      {"None_White", 1}, {"Normal", 2},         {"LeftSide", 3}, {"Check", 4},
        {"LeftFeed", 5},  {"LeftBlind", 6},  {"LeftFeed_white", 7}, {"Blank", 8},
    };
    for (const auto& [name, value] : patterns) {
        SCOPED_TRACE(name);
        // Neither starting value is an expected result (patterns are 0 to 8, the counter 0), so a
        // call that did nothing would fail.
        cWipeManagerObj.pattern = -1;
        cWipeManagerObj.counter = 40;
        EXPECT_EQ(Run(std::string("cWipeManagerObj:WipeSet(WipePaternNum.") + name + ")\n"), "");
        EXPECT_EQ(cWipeManagerObj.pattern, value);
        EXPECT_EQ(cWipeManagerObj.counter, 0);  // restarted
    }
}

TEST_F(OrvaneADVTest, ScriptsSetAndClearTheFieldCaption)
{
    MakeLayer();
    // The wait keeps the script suspended, so the talk has not ended and its scene-end reset has
    // not run when the caption is read.
    EXPECT_EQ(Run("g_OrvaneADVObject:setFieldName('Harbour')\ng_ADVObject:wait(10)\n"), "");
    ASSERT_NE(layer->drawLayer()->fieldCaption(), nullptr);
    EXPECT_EQ(Run("g_OrvaneADVObject:setFieldName(nil)\ng_ADVObject:wait(10)\n"), "");
    EXPECT_EQ(layer->drawLayer()->fieldCaption(), nullptr);
}

TEST_F(OrvaneADVTest, MusicChangesGoToTheGamesPlayer)
{
    MakeLayer();
    Run("g_ADVObject:changeBGM(21)\n");
    EXPECT_EQ(g_BgmPlayers.currentId, 21);
}

TEST_F(OrvaneADVTest, TheLayerIsTheDrawLayersTalkLayerAndOutlivesIt)
{
    MakeLayer();
    EXPECT_EQ(layer->getDrawLayer(), layer->drawLayer());
    EXPECT_EQ(layer->drawLayer()->container(), layer->container());
    // A weak pointer does not keep the draw layer alive, so it expires only if the talk layer held
    // the last reference.
    std::weak_ptr<OrvaneADVDrawLayer> draw = layer->drawLayer();
    layer.reset();
    EXPECT_TRUE(draw.expired());
}

}  // namespace
