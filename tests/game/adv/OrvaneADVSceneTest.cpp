// A full-screen talk on the real engine through the harness: the game's
// talk layer with the real physical layers, ticked and drawn by the test's
// own game each frame inside the scene bracket. Fixture sheets, a
// background and two fixture characters (one composed from a body and a
// face sheet, one cut from a sheet of whole pictures) are written by the
// test; fonts are built by mvzot. Golden frames: the window with both
// characters and a typed three-line message, the same frame after a forced
// device loss, the field caption's cross-fade, and the log page.
#include "game/adv/DrawPhysicalLayer.h"
#include "game/adv/FontPhysicalLayer.h"
#include "game/adv/InputPhysicalLayer.h"
#include "game/adv/OrvaneADV.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/WipeManager.h"
#include "tests/engine/file/FileTestUtil.h"
#include "tests/engine/file/ToolRunner.h"
#include "tests/game/adv/TalkScene.h"
#include "tests/harness/Harness.h"

#include "engine/gfx/Kesta3D.h"
#include "platform/PlatProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

std::filesystem::path Folder() { return plat::ExecutableFolder(); }

bool Inside(uint32_t x, uint32_t y, uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    return x >= left && x < left + width && y >= top && y < top + height;
}

bool OnEdge(uint32_t x, uint32_t y, uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t thick)
{
    return x < left + thick || y < top + thick || x >= left + width - thick || y >= top + height - thick;
}

// The talk window sheet: each piece its own colour with a lighter edge.
uint32_t SystemSheet(uint32_t x, uint32_t y)
{
    const struct {
        uint32_t left, top, width, height, fill, edge;
    } pieces[] = {
        {282, 0, 1026, 213, 0xC0182848, 0xFFA0B8E0},  // message window
        {0, 0, 141, 720, 0xFF503820, 0xFFC09060},     // left frame
        {141, 0, 141, 720, 0xFF503820, 0xFFC09060},   // right frame
        {1309, 52, 166, 94, 0xFFE0C040, 0xFF806010},  // corner piece
        {1309, 0, 321, 51, 0xA0000000, 0xFFFFFFFF},   // caption bar
        {282, 215, 200, 34, 0xFF2060A0, 0xFFFFFFFF},  // name plate
    };
    for (const auto& p : pieces)
        if (Inside(x, y, p.left, p.top, p.width, p.height))
            return OnEdge(x, y, p.left, p.top, p.width, p.height, 3) ? p.edge : p.fill;
    return 0;
}

uint32_t LogSheet(uint32_t x, uint32_t y)
{
    if (y < 720)
        return OnEdge(x, y, 0, 0, 1280, 720, 8) ? 0xFF806040 : 0xE8F0E8D8;
    if (x < 853 && y < 857)
        return OnEdge(x, y, 0, 720, 853, 137, 2) ? 0xFF4060A0 : 0xFFD0DCF0;
    return 0;
}

uint32_t Background(uint32_t x, uint32_t y)
{
    const uint32_t r = 40 + x * 120 / 1024, g = 80 + y * 100 / 512, b = ((x / 64 + y / 64) % 2) ? 150 : 120;
    return 0xFF000000 | (r << 16) | (g << 8) | b;
}

// Ann's body: a robe and a head outline, transparent round it.
uint32_t AnnBody(uint32_t x, uint32_t y)
{
    const int dx = static_cast<int>(x) - 120, dy = static_cast<int>(y) - 80;
    if (dx * dx + dy * dy < 60 * 60)
        return 0xFFF0D0B0;
    if (y >= 140 && x >= 40 && x < 200)
        return 0xFF9040A0;
    return 0;
}

// Two 64 x 48 faces with a one-pixel magenta border round each cell.
uint32_t AnnFaces(uint32_t x, uint32_t y)
{
    if (x % 65 == 0 || y % 49 == 0)
        return 0xFFFF00FF;
    const uint32_t face = x / 65;
    const uint32_t cx = x % 65, cy = y % 49;
    if ((cy > 14 && cy < 22) && ((cx > 14 && cx < 24) || (cx > 40 && cx < 50)))
        return 0xFF202020;  // eyes
    if (cy > 32 && cy < 36 && cx > 20 && cx < 44)
        return face ? 0xFF2040C0 : 0xFFC02020;  // mouth
    return 0xFFF0D0B0;
}

// Bo's sheet: two whole 160 x 360 pictures side by side.
uint32_t BoSheet(uint32_t x, uint32_t y)
{
    const uint32_t cell = x / 160, cx = x % 160;
    const int dx = static_cast<int>(cx) - 80, dy = static_cast<int>(y) - 60;
    if (dx * dx + dy * dy < 45 * 45)
        return cell ? 0xFFE0B090 : 0xFFD0A080;
    if (y >= 110 && cx >= 20 && cx < 140)
        return cell ? 0xFF30A050 : 0xFF308050;
    return 0;
}

const char kScript[] =
    "g_ADVObject:regChara('ann', 'talk/fx_chara/ann', 'Ann')\n"
    "g_ADVObject:regChara('bo', 'talk/fx_chara/bo', 'Bo')\n"
    "g_ADVObject:changeBGM(20)\n"
    "g_ADVObject:drawBG(3)\n"
    "g_OrvaneADVObject:setFieldName('Harbour Town')\n"
    "g_ADVObject:active('bo', 2, 1)\n"
    "g_ADVObject:active('ann', 0, 1)\n"
    "g_ADVObject:message('ann', 'Hello there.\\nThe tide is turning.\\nWe leave at dawn.', nil)\n"
    "g_ADVObject:changeBGM(20)\n"
    "g_ADVObject:message('bo', 'Then we go.', nil)\n";

class OrvaneADVScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string list = (Folder() / "fx_talk_chars.txt").string();
        std::string chars;
        for (char c = 0x20; c < 0x7F; ++c)
            chars += c;
        std::ofstream(list) << chars;
        for (const auto& [stem, size] : {std::pair{"font_white26", "26"}, std::pair{"font_rubi12", "12"}}) {
            const auto r = filetest::RunTool(MVZOT_PATH,
                                             {"build", Folder().string(), stem, "--size", size, "--color", "white",
                                              "--chars", list},
                                             (Folder() / "fx_talk_err.txt").string());
            ASSERT_EQ(r.status, 0) << r.err;
        }
        talkscene::WriteImage("talk/talksystem.png", 1630, 720, SystemSheet);
        talkscene::WriteImage("talk/backlog.png", 1280, 857, LogSheet);
        talkscene::WriteImage("talk/bg/bg_sakaba.png", 1024, 512, Background);
        talkscene::WriteImage("talk/fx_chara/ann/ann_template.png", 240, 400, AnnBody);
        talkscene::WriteImage("talk/fx_chara/ann/ann_face.png", 131, 50, AnnFaces);
        talkscene::WriteImage("talk/fx_chara/bo/bo.png", 320, 360, BoSheet);
        Write("talk/fx_chara/ann/setting.xml",
              "<talk><image><name>ann</name><ext>png</ext><width>240</width><height>400</height>"
              "<center_x>120</center_x><side_face_num>2</side_face_num><face_num>2</face_num>"
              "<face_x>88</face_x><face_y>56</face_y><face_width>64</face_width><face_height>48</face_height>"
              "</image></talk>");
        Write("talk/fx_chara/bo/old_setting.xml",
              "<talk><image><name>bo</name><ext>png</ext><width>160</width><height>360</height>"
              "<center_x>60</center_x><side_face_num>2</side_face_num><face_num>2</face_num></image></talk>");
        Write("talk/script/lib.lua", "");
        Write("talk/script/regData.lua", "");
        Write("talk/fx_scene.lua", kScript);
    }
    static void TearDownTestSuite()
    {
        for (const char* stem : {"font_white26", "font_rubi12"}) {
            std::filesystem::remove(Folder() / (std::string(stem) + ".zot"));
            std::filesystem::remove(Folder() / "font" / (std::string(stem) + "_00.tga"));
        }
        for (const char* name : {"fx_talk_chars.txt", "fx_talk_err.txt", "talk/talksystem.png", "talk/backlog.png",
                                 "talk/bg/bg_sakaba.png", "talk/fx_scene.lua", "talk/script/lib.lua",
                                 "talk/script/regData.lua"})
            std::filesystem::remove(Folder() / name);
        std::filesystem::remove_all(Folder() / "talk/fx_chara");
        // The folders made for these files, each once empty.
        std::error_code ec;
        for (const char* folder : {"font", "talk/bg", "talk/script", "talk"})
            std::filesystem::remove(Folder() / folder, ec);
    }
    static void Write(const std::string& path, const std::string& text)
    {
        filetest::WriteFile((Folder() / path).string(), filetest::B(text));
    }

    void SetUp() override
    {
        talkscene::Reset();
        ResetWipeManager();
        talkscene::Current().load = [this] {
            InitBgmPlayerDll();
            auto draw = std::make_shared<DrawPhysicalLayer>();
            auto font = std::make_shared<FontPhysicalLayer>();
            font->addFont("font_white26.zot", 26);
            font->addFont("font_rubi12.zot", 12);
            auto input = std::make_shared<InputFunctionLayer>(std::make_shared<InputPhysicalLayer>());
            talk = std::make_unique<OrvaneADV>(draw, font, input);
            // The full-screen talks' text settings.
            talk->settings().rubySize = 12;
            talk->settings().lineSpacing = 3;
            talk->settings().characterWait = 2;
            talk->setup();
        };
        talkscene::Current().frame = [this] {
            if (restorePending) {
                talk->container()->restoreDrawObjects();
                restorePending = false;
            }
            talk->update();
            talk->draw();
        };
        talkscene::Current().release = [this] {
            talk.reset();
            ReleaseBgmPlayerDll();
        };
        // Restoring paints composed pictures through the device, which
        // draws only inside a scene: the reset is answered in the next frame.
        talkscene::Current().deviceReset = [this] { restorePending = true; };
    }
    void TearDown() override
    {
        talkscene::Reset();
        ResetWipeManager();
        ResetBgmPlayerDll();
    }

    std::vector<std::string> MusicStarts()
    {
        std::vector<std::string> out;
        for (const auto& call : h.MusicCalls())
            if (call.call == "CreateSoundPlayer")
                out.push_back(call.text);
        return out;
    }

    std::unique_ptr<OrvaneADV> talk;
    bool restorePending = false;
    harness::Harness h{{&talkscene::InitFullScreen, &talkscene::Main}};
};

}  // namespace

TEST_F(OrvaneADVScene, WindowLogAndCaptionMatchTheGoldenFrames)
{
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(talk->hasScriptState());
    talk->requestScript("talk/fx_scene.lua");
    // The appearances take 10 frames, the message types in about 80.
    ASSERT_TRUE(h.Step(120));
    ASSERT_FALSE(talk->isFinished());
    auto& draw = *talk->drawLayer();
    ASSERT_NE(draw.picture(0), nullptr);
    ASSERT_NE(draw.picture(2), nullptr);
    EXPECT_EQ(draw.isTyping(), 0);
    EXPECT_EQ(MusicStarts().size(), 1u);

    talkscene::FrameMatchesGolden("talk_window");
    // What the frame asked of the engine, in drawing order: the background,
    // the greyed character behind the speaker, then the window pieces.
    const auto frame = h.Draws().LastFrame();
    const auto background = harness::DrawRecorder::OnTexture(frame, "bg_sakaba.png");
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(background[0].dest.x, 128.0f);
    EXPECT_EQ(background[0].dest.w, 1024.0f);
    const auto sheet = harness::DrawRecorder::OnTexture(frame, "talksystem.png");
    const float sources[][4] = {
        {282, 0, 1026, 213}, {0, 0, 141, 720}, {141, 0, 141, 720}, {1309, 52, 166, 94}, {1309, 0, 321, 51},
        {282, 215, 200, 34},
    };
    ASSERT_EQ(sheet.size(), std::size(sources));
    for (std::size_t i = 0; i < sheet.size(); ++i) {
        SCOPED_TRACE(i);
        const KestaRect& s = sheet[i].source;
        EXPECT_EQ(std::vector<float>({s.x, s.y, s.w, s.h}), std::vector<float>(sources[i], sources[i] + 4));
    }
    const auto bo = harness::DrawRecorder::OnTexture(frame, "bo.png");
    ASSERT_EQ(bo.size(), 1u);
    EXPECT_EQ(bo[0].color, 0xFFAAAAAAu);
    EXPECT_EQ(bo[0].dest.x, 750.0f - (160.0f - 60.0f));  // from the right-hand centre line
    EXPECT_LT(background[0].sequence, bo[0].sequence);
    EXPECT_LT(bo[0].sequence, sheet[0].sequence);

    // A lost device loses the composed picture's pixels; the reset repaints it.
    Kesta3D::GetDevice()->ForceLoss(1);
    ASSERT_TRUE(h.Step(6));
    talkscene::FrameMatchesGolden("talk_window");

    // The caption's cross-fade, three frames in.
    talk->setFieldName("Old Bridge");
    ASSERT_TRUE(h.Step(3));
    talkscene::FrameMatchesGolden("talk_caption_crossfade");
    ASSERT_TRUE(h.Step(10));

    // The log page over the window: the one message so far, in blue.
    talk->openLog();
    ASSERT_TRUE(h.Step(1));
    talkscene::FrameMatchesGolden("talk_log");

    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(OrvaneADVScene, TheSameMusicKeepsPlayingAndTheWipeStartsWithItsPattern)
{
    ASSERT_TRUE(h.Boot());
    Write("talk/fx_music.lua",
          "g_ADVObject:changeBGM(21)\n"
          "g_ADVObject:wait(2)\n"
          "g_ADVObject:changeBGM(21)\n"
          "cWipeManagerObj:WipeSet(WipePaternNum.Normal)\n"
          "g_ADVObject:wait(2)\n"
          "g_ADVObject:changeBGM(20)\n");
    talk->requestScript("talk/fx_music.lua");
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(MusicStarts().size(), 1u);
    const plat::BgmPlayer* playing = g_BgmPlayer;
    ASSERT_TRUE(h.Step(3));
    EXPECT_EQ(MusicStarts().size(), 1u) << "no restart";
    EXPECT_EQ(g_BgmPlayer, playing);
    EXPECT_EQ(cWipeManagerObj.pattern, 2);
    ASSERT_TRUE(h.Step(3));
    EXPECT_EQ(MusicStarts().size(), 2u);
    EXPECT_EQ(g_BgmPlayers.currentId, 20);
    std::filesystem::remove(Folder() / "talk/fx_music.lua");
    EXPECT_EQ(h.Finish(), 0);
}
