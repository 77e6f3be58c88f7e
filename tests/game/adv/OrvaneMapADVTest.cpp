// The map talk window's objects: the two sheets, each position's window,
// name, picture and message at the layout's places and priorities, two
// speakers at once, greying, removal, the small face set, the log at the
// full-screen size, the reset; and the map talk layer's script classes.
#include "game/adv/ImageDrawObject.h"
#include "game/adv/OrvaneMapADV.h"
#include "game/adv/StringDrawObject.h"
#include "tests/engine/file/FileSystemTest.h"
#include "tests/game/adv/RecordingADVLayer.h"
#include "tests/game/adv/StubFontLayer.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Layer = OrvaneMapADVDrawLayer;

class TestOrvaneMapADV : public OrvaneMapADV {
public:
    explicit TestOrvaneMapADV(const std::shared_ptr<FakeInputLayer>& keys)
        : OrvaneMapADV(std::make_shared<FakeTextureLayer>(), std::make_shared<StubFontLayer>(),
                       TestADVLayer::MakeInput(keys)),
          keyboard(keys)
    {
    }
    using ADVLayer::addLogEntry;

    FakeTextureLayer& textures() { return static_cast<FakeTextureLayer&>(*container()->drawLayer()); }
    StubFontLayer& fonts() { return static_cast<StubFontLayer&>(*container()->fontLayer()); }

    void frame(const std::set<int>& talkKeys = {})
    {
        // The held keys are replaced before the update, so each frame sees just the given set, and
        // a call without arguments releases everything.
        HoldTalkKeys(*keyboard, talkKeys);
        update();
    }

    std::shared_ptr<FakeInputLayer> keyboard;
};

// "o": faces 0-3 of a 100 x 200 sheet, two a row; "o_s": the map window's
// faces 100-103 of a 60 x 80 sheet.
const char kSetting[] =
    "<talk><image><name>o</name><ext>png</ext><width>100</width><height>200</height><center_x>30</center_x>"
    "<side_face_num>2</side_face_num><face_num>4</face_num></image>"
    "<image><name>o_s</name><ext>png</ext><width>60</width><height>80</height><center_x>20</center_x>"
    "<side_face_num>2</side_face_num><face_num>4</face_num><face_start_num>100</face_start_num></image></talk>";

class MapTalkTest : public filetest::FileSystemTest {
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        KestaFile::SetPackFile(0, "", "scripts.bin");
        Script("chara/o/old_setting.xml", kSetting);
        // Setup leaves no script state when a start-up script is missing; empty ones are enough
        // here.
        for (const char* startup : {"talk/script/lib.lua", "talk/script/regData.lua"})
            Script(startup, "");
        layer = std::make_unique<TestOrvaneMapADV>(std::make_shared<FakeInputLayer>());
        // The size differs from the log's 26, so the log test can tell which of the two settings
        // the log text used.
        layer->settings().fontSize = 18;
        layer->settings().rubySize = 8;
        layer->setup();
        testing::internal::CaptureStdout();
        layer->regChara("a", "chara/o", "Ann");
        layer->regChara("b", "chara/o", "Bo");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    void TearDown() override
    {
        layer.reset();
        FileSystemTest::TearDown();
    }

    void Script(const std::string& path, const std::string& text) { filetest::WriteFile(P(path), filetest::B(text)); }
    Layer& Draw() { return *layer->drawLayer(); }
    DrawFunctionLayer& Container() { return *layer->container(); }
    int32_t PriorityOf(const std::shared_ptr<IDrawObject>& object) { return PriorityIn(Container(), object); }
    // Gives null for an empty pointer and for an object of another type, so callers assert on the
    // result before using it.
    static std::shared_ptr<ImageDrawObject> Image(const std::shared_ptr<IDrawObject>& object)
    {
        return std::dynamic_pointer_cast<ImageDrawObject>(object);
    }

    std::unique_ptr<TestOrvaneMapADV> layer;
};

TEST_F(MapTalkTest, LoadsTheWindowAndLogSheetsOnlyAndHasTwoPositions)
{
    const auto& loads = layer->textures().loads;
    ASSERT_GE(loads.size(), 2u);
    EXPECT_EQ(loads[0], "img/system/main/mapwindow.png");
    EXPECT_EQ(loads[1], "talk/backlog.png");
    // The value is the highest position, not how many there are: positions 0 and 1 are both in use
    // below.
    EXPECT_EQ(Draw().positionCount(), 1);
    EXPECT_EQ(Container().size(), 0u);
    EXPECT_EQ(Draw().faceLogFlag(0), 0);
    EXPECT_EQ(Draw().faceLogFlag(1), 1);
    EXPECT_EQ(Draw().faceLogFlag(-5), 0);
    // Nothing of the full-screen window: no backgrounds, no frames, no choices.
    Draw().restoreWindow();
    Draw().drawBG(0);
    Draw().showChoices({"x", "y"});
    EXPECT_EQ(Container().size(), 0u);
}

TEST_F(MapTalkTest, EachPositionsWindowNamePictureAndMessageGoWhereTheLayoutSays)
{
    // The expected layout, one row for each position. The two windows are stacked in the sheet, so
    // position 1 starts at source y 147, exactly one window height down.
    const struct {
        int32_t position;
        float windowX, windowY, sourceY, messageX, messageY, nameX, nameY, anchorX, anchorY;
    } table[] = {
        {0, 467, 446, 0, 500, 488, 804, 444, 951, 585},
        {1, 32, 163, 147, 230, 204, 286, 160, 125, 302},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.position);
        const std::string key = row.position == 0 ? "a" : "b";
        layer->active(key, row.position, 1);
        layer->message(key, "hi", boost::none);

        auto window = Image(Draw().window(row.position));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->texture(), Draw().windowSheet());
        EXPECT_EQ(window->GetPosition().x, row.windowX);
        EXPECT_EQ(window->GetPosition().y, row.windowY);
        EXPECT_EQ(window->SetSrcRect().p.x, 0);
        EXPECT_EQ(window->SetSrcRect().p.y, row.sourceY);
        EXPECT_EQ(window->SetSrcRect().Sx, 592);
        EXPECT_EQ(window->SetSrcRect().Sy, 147);
        // Smaller priorities lie nearer the front. The name at 0 and the picture at 1 therefore
        // cover the message at 5, which covers the window at 6.
        EXPECT_EQ(PriorityOf(Draw().window(row.position)), 6);

        // The display name "<tume>Ann</tume>" is three single bytes of 13.
        const auto& name = Draw().name(row.position);
        ASSERT_NE(name, nullptr);
        // The tags take no width: "Ann" is 3 x 13 = 39 and "Bo" is 2 x 13 = 26.
        const float width = key == "a" ? 39 : 26;
        // Names are centred on nameX, with half the width cut to a whole number: 39 / 2 gives 19,
        // so "Ann" starts at 804 - 19 = 785, and "Bo" at 286 - 13 = 273.
        EXPECT_EQ(name->GetPosition().x, row.nameX - static_cast<float>(static_cast<int>(width) / 2));
        EXPECT_EQ(name->GetPosition().y, row.nameY);
        EXPECT_EQ(PriorityOf(name), 0);

        // Face 1 of the map set is face 101: the small sheet's second cell.
        auto picture = Image(Draw().picture(row.position));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->texture(), layer->CreateImage("chara/o/o_s.png"));
        // The anchor is where the picture's centre line meets its bottom edge. With centre 20 and
        // height 80, position 0 draws from 951 - 20 = 931 and 585 - 80 = 505.
        EXPECT_EQ(picture->GetPosition().x, row.anchorX - 20);
        EXPECT_EQ(picture->GetPosition().y, row.anchorY - 80);
        EXPECT_EQ(picture->SetSrcRect().p.x, 60);
        EXPECT_EQ(PriorityOf(Draw().picture(row.position)), 1);

        const auto& message = Draw().message(row.position);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetPosition().x, row.messageX);
        // The text starts above the layout's line by 8, the ruby size set in SetUp: 488 becomes
        // 480 for position 0.
        EXPECT_EQ(message->GetPosition().y, row.messageY - 8);
        EXPECT_EQ(PriorityOf(message), 5);
    }
}

TEST_F(MapTalkTest, ANewMessageReplacesOnlyItsOwnPositionsMessage)
{
    layer->active("a", 0, 0);
    layer->message("a", "one", boost::none);
    layer->active("b", 1, 0);
    layer->message("b", "two", boost::none);
    // These copies keep both message objects alive after the draw layer lets go of them, so
    // isDeleted can still be asked below.
    const auto first = Draw().message(0);
    const auto second = Draw().message(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    layer->message("a", "three", boost::none);
    EXPECT_NE(Draw().message(0), first);
    EXPECT_TRUE(first->isDeleted());
    EXPECT_EQ(Draw().message(1), second);
    EXPECT_FALSE(second->isDeleted());
    // Both type; the layer waits for the longer.
    const int32_t typing0 = Draw().message(0)->remainingFrames();
    const int32_t typing1 = second->remainingFrames();
    // Taking the longer of the two means the layer does not count as done while either position is
    // still typing.
    EXPECT_EQ(Draw().isTyping(), std::max(typing0, typing1));
}

TEST_F(MapTalkTest, AnInactiveSpeakerKeepsADimmedNameAndMessageAndAGreyPictureBehind)
{
    layer->active("a", 0, 0);
    layer->message("a", "one", boost::none);
    layer->active("b", 1, 0);  // a becomes inactive
    const auto& name = Draw().name(0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetColor(), Layer::kDimmed);
    EXPECT_EQ(Draw().message(0)->GetColor(), Layer::kDimmed);
    EXPECT_EQ(Draw().picture(0)->GetColor(), Layer::kGreyed);
    EXPECT_EQ(PriorityOf(Draw().picture(0)), 2);
    // The active speaker's picture stays at 1 while the greyed one moves to 2, so b is drawn over
    // a where they overlap.
    EXPECT_EQ(PriorityOf(Draw().picture(1)), 1);
    EXPECT_EQ(Draw().name(1)->GetColor(), Layer::kOpaque);
    // Speaking again brings the name, the picture and the front place back.
    layer->message("a", "again", boost::none);
    EXPECT_EQ(Draw().name(0)->GetColor(), Layer::kOpaque);
    EXPECT_EQ(Draw().picture(0)->GetColor(), Layer::kOpaque);
    EXPECT_EQ(PriorityOf(Draw().picture(0)), 1);
    EXPECT_EQ(PriorityOf(Draw().picture(1)), 2);
}

TEST_F(MapTalkTest, GreyingAndActivatingSkipAPictureOrMessageThatDoesNotExist)
{
    // b never spoke, and no record covers face 150 (map face 250).
    layer->active("b", 1, 150);
    // The map sheet holds faces 100 to 103 only, so 250 finds no cell and the slot stays empty,
    // although the name is still made.
    EXPECT_EQ(Draw().picture(1), nullptr);
    EXPECT_EQ(Draw().message(1), nullptr);
    layer->active("a", 0, 0);  // makes b inactive: no message, no picture to colour
    ASSERT_NE(Draw().name(1), nullptr);
    EXPECT_EQ(Draw().name(1)->GetColor(), Layer::kDimmed);
    // This goes to the draw layer directly by position, so b's colour changes without the talk
    // layer choosing a new speaker.
    Draw().charaActive(1);
    EXPECT_EQ(Draw().name(1)->GetColor(), Layer::kOpaque);
    Draw().charaInactive(1);
    // Positions on either side of the range, 7 and -1, have to be ignored rather than used as an
    // index.
    Draw().charaInactive(7);  // outside the two positions
    Draw().charaActive(-1);
    EXPECT_EQ(Draw().picture(1), nullptr);
}

TEST_F(MapTalkTest, ARemovedPositionGetsANewWindowOnItsNextAppearance)
{
    layer->active("b", 1, 0);
    layer->message("b", "x", boost::none);
    // Holding the old window keeps its address in use, so the new window cannot land on it and the
    // later comparison of pointers means something.
    const auto window = Draw().window(1);
    ASSERT_NE(window, nullptr);
    layer->deleteChara("b");
    EXPECT_TRUE(window->isDeleted());
    EXPECT_EQ(Draw().window(1), nullptr);
    EXPECT_EQ(Draw().message(1), nullptr);
    EXPECT_EQ(Draw().name(1), nullptr);
    EXPECT_EQ(Draw().picture(1), nullptr);
    layer->active("b", 1, 0);
    ASSERT_NE(Draw().window(1), nullptr);
    EXPECT_NE(Draw().window(1), window);
    EXPECT_EQ(PriorityOf(Draw().window(1)), 6);
}

TEST_F(MapTalkTest, ACharacterShownWithFaceTwoIsDrawnWithFace102)
{
    layer->active("a", 0, 2);
    auto picture = Image(Draw().picture(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->texture(), layer->CreateImage("chara/o/o_s.png"));
    // Face 102 is the third cell of two a row: column 0, row 1.
    EXPECT_EQ(picture->SetSrcRect().p.x, 0);
    EXPECT_EQ(picture->SetSrcRect().p.y, 80);
    // Faces the small set lacks make no picture (face 4 would be 104).
    layer->active("a", 0, 4);
    // The picture of face 2 has to go as well: a face without a cell empties the slot instead of
    // leaving the previous picture there.
    EXPECT_EQ(Draw().picture(0), nullptr);
}

TEST_F(MapTalkTest, TheLogIsLaidOutAtTheFullScreenSize)
{
    for (int i = 0; i < 4; ++i)
        layer->addLogEntry({"<tume>Ann</tume>", "a", "line " + std::to_string(i), 0, 0, -1});
    Draw().openLog();
    ASSERT_NE(Draw().logBackground(), nullptr);
    EXPECT_EQ(PriorityOf(Draw().logBackground()), -10);
    // Setup and opening the log may already have selected fonts; clearing the record leaves only
    // what drawing the page selects.
    layer->fonts().selected.clear();
    Draw().showLogPage();
    std::set<int32_t> sizes;
    for (const auto& [size, flags] : layer->fonts().selected)
        sizes.insert(size);
    EXPECT_TRUE(sizes.count(26)) << "log text at 26";
    EXPECT_FALSE(sizes.count(18));
    EXPECT_EQ(layer->settings().fontSize, 18);  // the layer's own settings stay
    Draw().scrollLog(false);
    Draw().scrollLog(false);
    // Both steps go towards older lines, yet the scroll ends at 1: four entries leave room for one
    // step, and the second has no effect.
    EXPECT_EQ(Draw().logScroll(), 1);
    Draw().closeLog();
    EXPECT_EQ(Draw().logBackground(), nullptr);
}

TEST_F(MapTalkTest, TheSceneEndResetClearsEverythingAndRebuildsNothing)
{
    // Two speakers, a message, an open log and hidden layers give the reset something of every
    // kind to clear.
    layer->active("a", 0, 0);
    layer->message("a", "x", boost::none);
    layer->active("b", 1, 0);
    Draw().openLog();
    Draw().hideWindowLayers();
    // Checks that something is hidden at this point; otherwise the empty set after the reset would
    // prove nothing.
    EXPECT_TRUE(Container().hiddenPriorities.count(1));
    Draw().reset();
    // A count of zero also shows that the reset did not put new windows in place of the old ones.
    EXPECT_EQ(Container().size(), 0u);
    EXPECT_TRUE(Container().hiddenPriorities.empty());
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(Draw().window(p), nullptr);
        EXPECT_EQ(Draw().message(p), nullptr);
        EXPECT_EQ(Draw().name(p), nullptr);
        EXPECT_EQ(Draw().picture(p), nullptr);
    }
    EXPECT_EQ(Draw().logBackground(), nullptr);
    EXPECT_EQ(Draw().isTyping(), 0);
}

TEST_F(MapTalkTest, MapScriptsHaveTheWipeButNoFieldCaption)
{
    // The asserts run first and print nothing when they hold. The message then suspends the
    // script, so the last line, which indexes a global that is nil here, runs only after decide is
    // pressed. One script thus covers both what map scripts have and what they lack.
    Script("talk/t.lua",
           "assert(g_OrvaneADVObject == nil)\n"
           "assert(WipePaternNum.LeftFeed_white == 7)\n"
           "assert(cWipeManagerObj ~= nil)\n"
           "g_ADVObject:messageNoName('ok', nil)\n"
           "g_OrvaneADVObject:setFieldName('x')\n");
    layer->requestScript("talk/t.lua");
    testing::internal::CaptureStdout();
    layer->frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Still running with nothing printed means the script got past its asserts and is waiting at
    // the message.
    EXPECT_FALSE(layer->isFinished());
    testing::internal::CaptureStdout();
    // Decide is down on odd frames and up on even ones, so each press is a new one. The limit of
    // 40 frames keeps a stuck script from hanging the test.
    for (int i = 0; i < 40 && !layer->isFinished(); ++i)
        layer->frame(i % 2 ? std::set<int>{ADV_KEY_DECIDE} : std::set<int>{});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(layer->isFinished());
    // The error report has to name the missing global, which shows that the talk ended on the
    // caption call and not on an earlier line.
    EXPECT_NE(printed.find("g_OrvaneADVObject"), std::string::npos) << printed;
}

}  // namespace
