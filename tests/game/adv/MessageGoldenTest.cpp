// A full-screen talk message on the real engine through the harness: the
// markup laid out with fonts built by mvzot ("font_white26" for the body,
// "font_rubi12" for ruby), with a red option and an icon, typed in a
// draw-object container that the test's game ticks and draws every frame.
// Two frames of the typing and the frame after a skip are compared with
// their golden copies.
#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/DrawPhysicalLayer.h"
#include "game/adv/FontPhysicalLayer.h"
#include "game/adv/MessageCallbacks.h"
#include "game/adv/MessageStrings.h"
#include "game/adv/TextChangeObject.h"
#include "tests/engine/file/ToolRunner.h"
#include "tests/game/adv/TalkScene.h"
#include "tests/harness/Harness.h"

#include "platform/PlatProcess.h"
#include "platform/PlatText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

const char kMessage[] =
    "「<rubi:つるぎ>剣</rubi>の<red>誓い</red>を、忘れないで。」<icon:heart/>\n夜明けまで、あと少し……";
const char kChars[] = "「」剣つるぎの誓いを、忘れないで。夜明けまあと少し…";

std::filesystem::path Folder() { return plat::ExecutableFolder(); }

// A red heart on a transparent ground, 26 x 26.
uint32_t Heart(uint32_t x, uint32_t y)
{
    const float u = (static_cast<float>(x) - 12.5f) / 11.0f, v = (12.0f - static_cast<float>(y)) / 11.0f;
    const float f = u * u + v * v - 1.0f;
    return f * f * f - u * u * v * v * v < 0.0f ? 0xFFE02050 : 0x00000000;
}

class TalkMessageScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string list = (Folder() / "adv_message_chars.txt").string();
        std::ofstream(list) << plat::Cp932ToUtf8(kChars);
        for (const auto& [stem, size] : {std::pair{"font_white26", "26"}, std::pair{"font_rubi12", "12"}}) {
            const auto r = filetest::RunTool(MVZOT_PATH,
                                             {"build", Folder().string(), stem, "--size", size, "--color", "white",
                                              "--chars", list},
                                             (Folder() / "adv_message_err.txt").string());
            ASSERT_EQ(r.status, 0) << r.err;
        }
        talkscene::WriteImage("adv_message/heart.png", 26, 26, Heart);
    }
    static void TearDownTestSuite()
    {
        for (const char* stem : {"font_white26", "font_rubi12"}) {
            std::filesystem::remove(Folder() / (std::string(stem) + ".zot"));
            std::filesystem::remove(Folder() / "font" / (std::string(stem) + "_00.tga"));
        }
        for (const char* name : {"adv_message_chars.txt", "adv_message_err.txt"})
            std::filesystem::remove(Folder() / name);
        std::filesystem::remove_all(Folder() / "adv_message");
        std::error_code ec;
        std::filesystem::remove(Folder() / "font", ec);  // the fonts' folder, once empty
    }
    void SetUp() override
    {
        talkscene::Reset();
        talkscene::Current().load = [this] {
            draw = std::make_shared<DrawPhysicalLayer>();
            font = std::make_shared<FontPhysicalLayer>();
            font->addFont("font_white26.zot", 26);
            font->addFont("font_rubi12.zot", 12);
            font->selectFont(26, 0);
            layer = std::make_unique<DrawFunctionLayer>(draw, font);
            heart = draw->loadTexture("adv_message/heart.png");
        };
        talkscene::Current().frame = [this] {
            layer->update(skip);
            skip = false;
            layer->draw();
        };
        talkscene::Current().release = [this] {
            layer.reset();
            draw->releaseTexture(heart);
            font.reset();
            draw.reset();
        };
        // The full-screen talks' settings.
        settings.fontSize = 26;
        settings.rubySize = 12;
        settings.lineSpacing = 3;
        settings.characterWait = 2;
        settings.punctuationWait = 20;
        settings.textTagCallback = ApplyMessageTagOption;
        settings.iconCallback = [this](const ADV_string&, CADVRect& source, uint32_t& colour) {
            source = CADVRect(0, 0, 26, 26);
            colour = 0xFFFFFFFF;
            return heart;
        };
    }
    void TearDown() override { talkscene::Reset(); }

    int Shown() const
    {
        int shown = 0;
        for (const auto& g : message->glyphs())
            if (!dynamic_cast<TextChangeObject*>(g.get()) && (g->currentColour() >> 24) == 0xFF)
                ++shown;
        return shown;
    }

    std::shared_ptr<DrawPhysicalLayer> draw;
    std::shared_ptr<FontPhysicalLayer> font;
    std::unique_ptr<DrawFunctionLayer> layer;
    CTexture* heart = nullptr;
    bool skip = false;
    MessageSettings settings;
    std::shared_ptr<SentStringDrawObject> message;
    harness::Harness h{{&talkscene::InitFullScreen, &talkscene::Main}};
};

}  // namespace

TEST_F(TalkMessageScene, TypingAndSkipMatchTheGoldenFrames)
{
    ASSERT_TRUE(h.Boot());
    ASSERT_NE(heart, nullptr);
    const CADVRect area(120, 560, 1040, 140);
    message = makeSentString(settings, *layer, CADVPoint(120, 560), ADV_string(kMessage), 0, &area);
    layer->add(0, message);
    int characters = 0;
    for (const auto& g : message->glyphs())
        characters += dynamic_cast<TextChangeObject*>(g.get()) == nullptr;

    // Ticks of frames 0-9: 「 at 2, 剣 at 4, its ruby and の at 6, 誓 at 8.
    ASSERT_TRUE(h.Step(10));
    EXPECT_EQ(Shown(), 7);
    talkscene::FrameMatchesGolden("talk_message_typing_early");
    // Frames 10-29: い, を and 、 (at 14); the pause holds 忘 back to frame 34.
    ASSERT_TRUE(h.Step(20));
    EXPECT_EQ(Shown(), 10);
    EXPECT_GT(message->remainingFrames(), 0);
    talkscene::FrameMatchesGolden("talk_message_typing_late");

    skip = true;
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(message->remainingFrames(), 0);
    EXPECT_EQ(Shown(), characters) << "every glyph after the skip";
    talkscene::FrameMatchesGolden("talk_message_skipped");
    EXPECT_EQ(h.Finish(), 0);
}
