// Both talk managers as the game makes them, inside the headless harness on
// the sample data: their set-up, the talk ids, "ActionPlayer", the default
// key map's talk keys, the message speed, the field-name caption in both
// kinds of talk, a device reset during a talk, and their destruction.
#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/Kesta3D.h"
#include "game/adv/ADVManager.h"
#include "game/adv/FontPhysicalLayer.h"
#include "game/adv/InputFunctionLayer.h"
#include "game/adv/InputPhysicalLayer.h"
#include "game/adv/OrvaneADV.h"
#include "game/adv/OrvaneMapADV.h"
#include "game/battle/CBattleMap.h"
#include "game/field/CField.h"
#include "game/shell/KeyMap.h"
#include "tests/engine/file/FileTestUtil.h"
#include "tests/game/adv/TalkScene.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/support/LooseFiles.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// Default key map codes.
constexpr int kUp = 200, kZ = 44, kX = 45, kSpace = 0x39, kLeftCtrl = 0x1D, kEscape = 0x01;

class TalkManagerScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(MV_DATA_BIN, R_OK) != 0)
            GTEST_SKIP() << "no sample data in this build";
        talkscene::Reset();
        g_MessageSpeed = 1;
        talkscene::Current().load = [] {
            // The boot resets the game's globals: the key map is set here.
            std::copy(std::begin(kDefaultKeys), std::end(kDefaultKeys), g_KeyboardKeyMap);
            std::copy(std::begin(kDefaultPadButtons), std::end(kDefaultPadButtons), g_PadButtonMap);
            g_PadNumber = 0;
            // Other tests leave loose talk scripts in the program folder: a
            // root folder of no files lets the archive's members win. The
            // fixtures below are found by their bare paths.
            KestaFile::SetPackFile(0, "no-loose-files", MV_DATA_BIN);
            testing::internal::CaptureStdout();
            ADVManager::getInstance();
            ADVMapManager::getInstance();
            startup = testing::internal::GetCapturedStdout();
        };
        talkscene::Current().frame = [this] {
            if (running) {
                running->update();
                running->draw();
            }
        };
        talkscene::Current().deviceReset = [] {
            ADVManager::getInstance()->restoreDrawObjects();
            ADVMapManager::getInstance()->restoreDrawObjects();
        };
        talkscene::Current().release = [] { ResetTalkModule(); };
        plat::VirtualPadDesc pad;
        pad.range = {-65535, 65535};  // centred axes
        pad.buttons = 48;
        ASSERT_EQ(harness::AttachPad(pad), 0);
        ASSERT_TRUE(h.Boot());
        ASSERT_NE(g_ADVManager, nullptr);
        ASSERT_NE(g_ADVMapManager, nullptr);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        running = nullptr;
        EXPECT_EQ(h.Finish(), 0);
        EXPECT_EQ(g_ADVManager, nullptr);
        EXPECT_EQ(g_ADVMapManager, nullptr);
        talkscene::Reset();
        ResetKeyMap();
        g_MessageSpeed = 0;
    }

    void Script(const std::string& path, const std::string& text)
    {
        filetest::WriteFile(loose.Add(Kesta::GetProgramFolder(), path), filetest::B(text));
    }
    // Frames with the keys held down (they go up afterwards).
    void Frames(int count, std::initializer_list<int> keys = {})
    {
        for (int key : keys)
            harness::PressKey(key);
        ASSERT_TRUE(h.Step(count));
        for (int key : keys)
            harness::ReleaseKey(key);
    }
    // A press of one frame, then one frame with it up.
    void Press(int key)
    {
        Frames(1, {key});
        Frames(1);
    }
    // Plays until the talk ends, pressing decide every other frame; the
    // talk must print nothing (no script error).
    bool PlayToTheEnd(ADVManagerBase& manager, int limit = 200)
    {
        running = &manager;
        testing::internal::CaptureStdout();
        for (int i = 0; i < limit && !manager.isFinished(); ++i)
            Frames(1, i % 2 ? std::initializer_list<int>{kZ} : std::initializer_list<int>{});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        return manager.isFinished();
    }
    std::string ActionPlayer()
    {
        lua_State* L = g_ADVMapManager->layer()->scriptState();
        lua_getglobal(L, "ActionPlayer");
        std::string value = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
    OrvaneADV& Full() { return static_cast<OrvaneADV&>(*g_ADVManager->layer()); }
    OrvaneMapADV& Map() { return static_cast<OrvaneMapADV&>(*g_ADVMapManager->layer()); }

    static std::string startup;
    testfiles::LooseFiles loose;  // fixture scripts, beside the test program
    ADVManagerBase* running = nullptr;
    harness::Harness h{{&talkscene::InitFullScreen, &talkscene::Main}};
};

std::string TalkManagerScene::startup;

TEST_F(TalkManagerScene, EachManagerSetsUpItsLayerFontsSettingsAndCallbacks)
{
    EXPECT_EQ(startup, "");
    ASSERT_NE(dynamic_cast<OrvaneADV*>(g_ADVManager->layer()), nullptr);
    ASSERT_NE(dynamic_cast<OrvaneMapADV*>(g_ADVMapManager->layer()), nullptr);
    const struct {
        ADVManagerBase* manager;
        std::size_t fonts;
        uint16_t selected;
        int32_t size, ruby, characterWait, punctuationWait;
    } table[] = {
        {g_ADVManager, 2, 26, 26, 12, 1, 12},
        {g_ADVMapManager, 4, 18, 18, 8, 2, 20},
    };
    for (const auto& row : table) {
        BasicADVLayer& layer = *row.manager->layer();
        ASSERT_TRUE(layer.hasScriptState());
        auto* fonts = dynamic_cast<FontPhysicalLayer*>(layer.container()->fontLayer().get());
        ASSERT_NE(fonts, nullptr);
        EXPECT_EQ(fonts->fontCount(), row.fonts);
        const MessageSettings& s = layer.settings();
        EXPECT_EQ(s.fontSize, row.size);
        EXPECT_EQ(s.rubySize, row.ruby);
        EXPECT_EQ(s.fontFlags, 0);
        EXPECT_EQ(s.rubyFontFlags, 0);
        EXPECT_EQ(s.letterSpacing, 0);
        EXPECT_EQ(s.rubyLetterSpacing, 0);
        EXPECT_EQ(s.lineSpacing, 3);
        EXPECT_EQ(s.characterWait, row.characterWait);
        EXPECT_EQ(s.punctuationWait, row.punctuationWait);
        EXPECT_EQ(s.endWait, 60);
        EXPECT_EQ(s.voiceExtraFrames, 15);
        EXPECT_EQ(s.textColour, 0xFFFFFFFFu);
        ASSERT_TRUE(s.textTagCallback);
        ASSERT_TRUE(s.iconCallback);
        CADVRect rect;
        uint32_t colour = 0;
        EXPECT_EQ(s.iconCallback("heart", rect, colour), nullptr);
        EXPECT_EQ(rect.Sx, 26.0f);
        EXPECT_EQ(colour, 0xFFFFFFFFu);
        EXPECT_TRUE(layer.isFinished());
    }
}

TEST_F(TalkManagerScene, TalkIdsRequestTheirScriptsAndIdsWithoutATalkRequestNothing)
{
    ADVManager& full = *g_ADVManager;
    const struct {
        int32_t id;
        const char* path;
    } fullCases[] = {
        {10, "talk/script/scenario/talk04_chapterstart.lua"},
        {52, "talk/script/scenario/talk12_battleafter_02.lua"},
        {92, "talk/script/scenario/talk20_battleafter_hard.lua"},
        {99, "talk/script/scenario/talk23_epilogue02A.lua"},
        {1000, "talk/script/kizuna/kizuna_0_1_0.lua"},
        {1210, "talk/script/kizuna/kizuna_1_2_0.lua"},
    };
    for (const auto& c : fullCases) {
        SCOPED_TRACE(c.id);
        full.playTalk(c.id);
        EXPECT_EQ(full.layer()->requestedScript(), c.path);
        EXPECT_FALSE(full.isFinished());
        ASSERT_TRUE(PlayToTheEnd(full));
        full.endTalk();
        EXPECT_TRUE(full.isFinished());
        // Ids without a talk leave the layer as it was, finished included.
        for (int32_t none : {8, 93, 100, 1012, -1, INT_MIN, INT_MAX}) {
            full.playTalk(none);
            EXPECT_EQ(full.layer()->requestedScript(), c.path) << none;
            EXPECT_TRUE(full.isFinished()) << none;
        }
    }
    ADVMapManager& map = *g_ADVMapManager;
    for (const auto& c : {std::pair{190, "talk/script/scenario/talk20_battlebefore.lua"},
                          std::pair{1002, "talk/script/event/talk_ridatu_lant.lua"}}) {
        map.playTalk(c.first, 2);
        EXPECT_EQ(map.layer()->requestedScript(), c.second);
        ASSERT_TRUE(PlayToTheEnd(map));
        map.endTalk();
        map.playTalk(27, 2);
        EXPECT_EQ(map.layer()->requestedScript(), c.second);
        EXPECT_TRUE(map.isFinished());
    }
}

TEST_F(TalkManagerScene, ActionPlayerNamesTheActingUnitOrNil)
{
    ADVMapManager& map = *g_ADVMapManager;
    const int32_t savedSelected = g_Field.selectedUnit;
    const struct {
        int32_t selected, index;
        bool script;  // playScript instead of playTalk
        const char* expected;
    } cases[] = {
        {3, 20, false, "gaints"}, {3, -1, false, "gaints"}, {3, INT_MIN, false, "gaints"}, {3, 5, false, "syou"},
        {3, 0, false, "grits"},   {3, 13, false, "rolen"},  {99, 14, false, "nil"},      {-7, -1, false, "nil"},
        {3, 14, true, "nil"},     {3, -1, true, "nil"},     {3, 2, true, "lant"},        {3, INT_MAX, true, "nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " " + std::to_string(c.index) + " " + std::to_string(c.script));
        g_Field.selectedUnit = c.selected;
        if (c.script)
            map.playScript("talk/script/event/talk_ridatu_grits.lua", c.index);
        else
            map.playTalk(1000, c.index);
        EXPECT_EQ(ActionPlayer(), c.expected);
        EXPECT_EQ(map.layer()->requestedScript(), "talk/script/event/talk_ridatu_grits.lua");
    }
    // An id without a talk still sets the acting unit.
    g_Field.selectedUnit = 4;
    map.playTalk(27, -1);
    EXPECT_EQ(ActionPlayer(), "eleano");
    g_Field.selectedUnit = savedSelected;
}

TEST_F(TalkManagerScene, TheDefaultKeyMapDrivesTheTalk)
{
    std::string lines;
    for (int i = 0; i < 8; ++i)
        lines += "g_ADVObject:messageNoName('line " + std::to_string(i) + " of the key test', nil)\n";
    Script("talk/fixture/keys.lua", lines);
    ADVManager& full = *g_ADVManager;
    BasicADVLayer& layer = *full.layer();
    auto& draw = *Full().drawLayer();
    running = &full;
    full.playScript("talk/fixture/keys.lua");
    Frames(1);
    ASSERT_EQ(layer.messageLog().size(), 1u);
    ASSERT_TRUE(layer.isTypingNow() || draw.isTyping() != 0);

    // Decide completes the typing, then passes to the next message.
    Press(kZ);
    EXPECT_EQ(draw.isTyping(), 0);
    EXPECT_EQ(layer.messageLog().size(), 1u);
    Press(kZ);
    EXPECT_EQ(layer.messageLog().size(), 2u);

    // Space is consumed in the message state once the talk has run 30 frames.
    Frames(40);
    Press(kSpace);
    EXPECT_EQ(layer.messageLog().size(), 2u);
    EXPECT_EQ(layer.inputState(), ADV_INPUT_MESSAGE);

    // A held Left Ctrl completes typing and passes messages on its repeat.
    Frames(20, {kLeftCtrl});
    Frames(1);
    const std::size_t afterSkip = layer.messageLog().size();
    EXPECT_GE(afterSkip, 4u);
    EXPECT_LT(afterSkip, 8u);

    // Up opens the log, up again scrolls it, cancel closes it.
    Press(kUp);
    EXPECT_EQ(layer.inputState(), ADV_INPUT_LOG);
    EXPECT_NE(draw.logBackground(), nullptr);
    Press(kUp);
    EXPECT_EQ(layer.inputState(), ADV_INPUT_LOG);
    EXPECT_EQ(draw.logScroll(), 1);
    Press(kX);
    EXPECT_EQ(layer.inputState(), ADV_INPUT_MESSAGE);
    EXPECT_EQ(draw.logBackground(), nullptr);
    Press(kUp);
    EXPECT_EQ(layer.inputState(), ADV_INPUT_LOG);
    Press(kZ);
    EXPECT_EQ(layer.inputState(), ADV_INPUT_MESSAGE);
    EXPECT_EQ(layer.messageLog().size(), afterSkip);

    // Escape runs the script to its end.
    Press(kEscape);
    EXPECT_TRUE(full.isFinished());
    full.endTalk();
}

TEST_F(TalkManagerScene, MessageSpeedTwoShowsAMessageWholeInBothKindsOfTalk)
{
    const struct {
        int32_t speed, characterWait, punctuationWait;
    } speeds[] = {{0, 2, 20}, {1, 1, 12}, {2, 0, 5}, {3, 0, 5}, {-1, 0, 5}, {INT_MAX, 0, 5}};
    for (const auto& row : speeds) {
        g_MessageSpeed = row.speed;
        for (ADVManagerBase* manager : {static_cast<ADVManagerBase*>(g_ADVManager), static_cast<ADVManagerBase*>(g_ADVMapManager)}) {
            manager->applyMessageSpeed();
            EXPECT_EQ(manager->layer()->settings().characterWait, row.characterWait) << row.speed;
            EXPECT_EQ(manager->layer()->settings().punctuationWait, row.punctuationWait) << row.speed;
        }
    }
    Script("talk/fixture/whole.lua", "g_ADVObject:messageNoName('all at once', nil)\n");
    g_MessageSpeed = 2;
    g_ADVManager->applyMessageSpeed();
    g_ADVMapManager->applyMessageSpeed();
    running = g_ADVManager;
    g_ADVManager->playScript("talk/fixture/whole.lua");
    Frames(1);
    // The first frame of the message shows it whole: nothing left to type.
    ASSERT_NE(Full().drawLayer()->currentMessage(), nullptr);
    EXPECT_EQ(Full().drawLayer()->isTyping(), 0);
    running = g_ADVMapManager;
    g_ADVMapManager->playScript("talk/fixture/whole.lua", 0);
    Frames(1);
    ASSERT_NE(Map().drawLayer()->message(0), nullptr);
    EXPECT_EQ(Map().drawLayer()->isTyping(), 0);
    // At speed 1 the same line types for a while.
    g_MessageSpeed = 1;
    g_ADVMapManager->applyMessageSpeed();
    g_ADVMapManager->playScript("talk/fixture/whole.lua", 0);
    Frames(1);
    EXPECT_GT(Map().drawLayer()->isTyping(), 0);
}

TEST_F(TalkManagerScene, OneCallGivesBothManagersTheMessageSpeed)
{
    g_MessageSpeed = 1;
    ApplyMessageSpeedToTalkManagers();
    for (ADVManagerBase* manager : {static_cast<ADVManagerBase*>(g_ADVManager), static_cast<ADVManagerBase*>(g_ADVMapManager)}) {
        ASSERT_NE(manager->layer(), nullptr);
        EXPECT_EQ(manager->layer()->settings().characterWait, 1);
        EXPECT_EQ(manager->layer()->settings().punctuationWait, 12);
    }
}

TEST_F(TalkManagerScene, SetFieldNameEndsAMapTalkWithAReportAndShowsAFullScreenCaption)
{
    Script("talk/fixture/caption.lua",
           "g_OrvaneADVObject:setFieldName('Old Bridge')\n"
           "g_ADVObject:messageNoName('after the caption', nil)\n");
    running = g_ADVMapManager;
    g_ADVMapManager->playScript("talk/fixture/caption.lua", 0);
    testing::internal::CaptureStdout();
    Frames(1);
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_ADVMapManager->isFinished());
    EXPECT_NE(report.find("caption.lua"), std::string::npos) << report;
    g_ADVMapManager->endTalk();

    running = g_ADVManager;
    g_ADVManager->playScript("talk/fixture/caption.lua");
    Frames(1);
    EXPECT_FALSE(g_ADVManager->isFinished());
    EXPECT_NE(Full().drawLayer()->fieldCaption(), nullptr);
    ASSERT_TRUE(PlayToTheEnd(*g_ADVManager));
    g_ADVManager->endTalk();
}

TEST_F(TalkManagerScene, ADeviceResetDuringATalkPaintsItsPicturesAgain)
{
    Script("talk/fixture/picture.lua",
           "g_ADVObject:active(grits, 1, 0)\n"
           "g_ADVObject:message(grits, 'standing', nil)\n");
    running = g_ADVManager;
    g_ADVManager->playScript("talk/fixture/picture.lua");
    Frames(1);
    // The face sheet is drawn only while the picture is composed.
    EXPECT_FALSE(harness::DrawRecorder::OnTexture(h.Draws().LastFrame(), "grits_face.png").empty());
    Frames(2);
    ASSERT_NE(Full().drawLayer()->picture(1), nullptr);
    EXPECT_TRUE(harness::DrawRecorder::OnTexture(h.Draws().LastFrame(), "grits_face.png").empty());
    Kesta3D::GetDevice()->ForceLoss(1);
    bool repainted = false;
    for (int i = 0; i < 6 && !repainted; ++i) {
        Frames(1);
        repainted = !harness::DrawRecorder::OnTexture(h.Draws().LastFrame(), "grits_face.png").empty();
    }
    EXPECT_TRUE(repainted);
    EXPECT_NE(Full().drawLayer()->picture(1), nullptr);
    EXPECT_FALSE(g_ADVManager->isFinished());
}

// Two speakers in the map window: the first greyed behind the second, each
// with its own window, name and message. Golden frame on the sample data
// (the battle map is not drawn below); MV_UPDATE_GOLDEN=1 rewrites it.
TEST_F(TalkManagerScene, TheMapWindowWithTwoSpeakersMatchesItsGoldenFrame)
{
    Script("talk/fixture/two_speakers.lua",
           "g_ADVObject:active(grits, 0, 0)\n"
           "g_ADVObject:message(grits, 'The bridge is out.', nil)\n"
           "g_ADVObject:active(ria, 1, 1)\n"
           "g_ADVObject:message(ria, 'Then we go round by the ford.', nil)\n");
    running = g_ADVMapManager;
    g_ADVMapManager->playScript("talk/fixture/two_speakers.lua", 0);
    Frames(90);
    Press(kZ);
    Frames(90);
    auto& draw = *Map().drawLayer();
    ASSERT_NE(draw.message(0), nullptr);
    ASSERT_NE(draw.message(1), nullptr);
    EXPECT_EQ(draw.isTyping(), 0);
    EXPECT_EQ(draw.name(0)->GetColor(), OrvaneMapADVDrawLayer::kDimmed);
    const auto frame = h.Draws().LastFrame();
    const auto windows = harness::DrawRecorder::OnTexture(frame, "mapwindow.png");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].dest.x, 467.0f);
    EXPECT_EQ(windows[1].dest.x, 32.0f);
    const plat::GfxRef<plat::GfxSurface> backBuffer = harness::BackBuffer();
    ASSERT_TRUE(backBuffer);
    EXPECT_TRUE(gfxtest::MatchesGolden(backBuffer.Get(), "map_talk_two_speakers"));
    // Through the end of the talk and endTalk, nothing of it is left.
    ASSERT_TRUE(PlayToTheEnd(*g_ADVMapManager));
    g_ADVMapManager->endTalk();
    Frames(2);
    EXPECT_TRUE(harness::DrawRecorder::OnTexture(h.Draws().LastFrame(), "mapwindow.png").empty());
    EXPECT_EQ(g_ADVMapManager->layer()->container()->size(), 0u);
}

// The sample set's richer scripts run to their end on the game's managers
// with down and decide: the story one through its choice, backgrounds,
// caption and a full log; the map one with both positions.
TEST_F(TalkManagerScene, TheRicherSampleScriptsRunToTheirEnd)
{
    constexpr int kDown = 208;
    for (const bool map : {false, true}) {
        SCOPED_TRACE(map);
        ADVManagerBase& manager = map ? static_cast<ADVManagerBase&>(*g_ADVMapManager) : *g_ADVManager;
        if (map)
            g_ADVMapManager->playScript("talk/script/sample/rich_map.lua", 0);
        else
            g_ADVManager->playScript("talk/script/sample/rich_story.lua");
        running = &manager;
        std::size_t longestLog = 0;
        bool captionShown = false;
        testing::internal::CaptureStdout();
        for (int i = 0; i < 800 && !manager.isFinished(); ++i) {
            if (i % 4 == 1)
                Frames(1, {kDown});
            else
                Frames(1, i % 4 == 3 ? std::initializer_list<int>{kZ} : std::initializer_list<int>{});
            longestLog = std::max(longestLog, manager.layer()->messageLog().size());
            captionShown = captionShown || (!map && Full().drawLayer()->fieldCaption() != nullptr);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(manager.isFinished());
        EXPECT_GE(longestLog, map ? 8u : BasicADVLayer::kLogSize);
        EXPECT_EQ(captionShown, !map);
        manager.endTalk();
    }
}

// The key map's pad: its buttons drive the talk keys, and a pad number no
// engine pad has binds no pad at all.
TEST_F(TalkManagerScene, ThePadOfTheKeyMapDrivesTheTalkKeysAndOtherPadNumbersBindNone)
{
    ADVManager& full = *g_ADVManager;
    for (int8_t pad : {int8_t{-128}, int8_t{-1}, int8_t{1}, int8_t{16}, int8_t{99}}) {
        g_PadNumber = pad;
        full.applyKeyConfig();
        EXPECT_EQ(full.inputDevice()->defaultPad(), pad) << int{pad};
        EXPECT_FALSE(full.inputDevice()->hasPad(pad)) << int{pad};
    }
    // Pad 0 is attached: button 1 of the key map (pad button 0) decides,
    // button 2 (pad button 1) cancels and skips, button 8 (pad button 9)
    // fast-forwards.
    g_PadNumber = 0;
    full.applyKeyConfig();
    ASSERT_TRUE(full.inputDevice()->hasPad(0));
    const struct {
        int button;
        std::vector<int> functions;
    } cases[] = {{0, {ADV_KEY_DECIDE}}, {1, {ADV_KEY_CANCEL, ADV_KEY_SKIP}}, {2, {ADV_KEY_HIDE}},
                 {9, {ADV_KEY_FAST_FORWARD}}, {3, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        harness::SetPadButton(0, c.button, true);
        Frames(2);
        full.input()->update();
        for (int f = 4; f < InputFunctionLayer::kFunctionCount; ++f) {
            const bool bound = std::find(c.functions.begin(), c.functions.end(), f) != c.functions.end();
            EXPECT_EQ((full.input()->getState(f) & InputFunctionLayer::kDown) != 0, bound) << f;
        }
        harness::SetPadButton(0, c.button, false);
        Frames(2);
    }
}

// A path without a script: the request clears the finished flag, the next
// frame prints why the script cannot be loaded and the talk is over.
TEST_F(TalkManagerScene, AScriptThatCannotBeLoadedEndsTheTalkInItsFirstFrame)
{
    for (const bool map : {false, true}) {
        SCOPED_TRACE(map);
        ADVManagerBase& manager = map ? static_cast<ADVManagerBase&>(*g_ADVMapManager) : *g_ADVManager;
        if (map)
            g_ADVMapManager->playScript("talk/fixture/missing.lua", 0);
        else
            g_ADVManager->playScript("talk/fixture/missing.lua");
        EXPECT_FALSE(manager.isFinished());
        running = &manager;
        testing::internal::CaptureStdout();
        Frames(1);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("cannot fopen talk/fixture/missing.lua"), std::string::npos) << printed;
        EXPECT_TRUE(manager.isFinished());
        manager.endTalk();
    }
}

}  // namespace
