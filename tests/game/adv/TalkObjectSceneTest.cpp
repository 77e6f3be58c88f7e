// A talk scene's draw objects on the real engine through the harness: a
// container over the real draw and font layers, ticked and drawn every
// frame by the test's own game. Three images at priorities 11, 5 and 0 fade
// in, slide and change colour; the frame at a fixed point is compared with
// its golden copy. Then a forced device loss: the reset hook restores the
// container's objects, and a picture painted into a render target by its
// restore function shows again.
#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/DrawPhysicalLayer.h"
#include "game/adv/FontPhysicalLayer.h"
#include "game/adv/ImageDrawObject.h"
#include "tests/game/adv/TalkScene.h"
#include "tests/harness/Harness.h"

#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "platform/PlatProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// A vertical band of colours, dark at the bottom.
uint32_t Sky(uint32_t x, uint32_t y)
{
    const uint32_t shade = 255 - y * 160 / 240;
    return 0xFF000000 | (shade / 3) << 16 | (shade * 2 / 3) << 8 | (shade ^ (x & 8));
}

// A card with a border.
uint32_t Card(uint32_t x, uint32_t y)
{
    const bool border = x < 3 || y < 3 || x >= 77 || y >= 45;
    return border ? 0xFF402010 : 0xFFF0E0B0 - ((x / 10 + y / 10) & 1) * 0x00101010;
}

// A round badge on a transparent ground.
uint32_t Badge(uint32_t x, uint32_t y)
{
    const int dx = static_cast<int>(x) - 16, dy = static_cast<int>(y) - 16;
    return dx * dx + dy * dy < 15 * 15 ? 0xFFFFFFFF : 0x00000000;
}

struct Scene {
    std::shared_ptr<DrawPhysicalLayer> draw;
    std::shared_ptr<FontPhysicalLayer> font;
    std::unique_ptr<DrawFunctionLayer> layer;
    std::vector<CTexture*> textures;
    std::shared_ptr<ImageDrawObject> Add(int32_t priority, const char* file, CADVPoint at, CADVRect source)
    {
        CTexture* texture = draw->loadTexture(file);
        textures.push_back(texture);
        auto image = ADV_make_shared<ImageDrawObject>(at, texture, source, 0xFFFFFFFF, false);
        layer->add(priority, image);
        return image;
    }
};

class TalkObjectScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        talkscene::WriteImage("adv_scene/sky.png", 320, 240, Sky);
        talkscene::WriteImage("adv_scene/card.png", 80, 48, Card);
        talkscene::WriteImage("adv_scene/badge.png", 32, 32, Badge);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(std::filesystem::path(plat::ExecutableFolder()) / "adv_scene");
    }
    void SetUp() override
    {
        talkscene::Reset();
        talkscene::Current().load = [this] {
            s.draw = std::make_shared<DrawPhysicalLayer>();
            s.font = std::make_shared<FontPhysicalLayer>();
            s.layer = std::make_unique<DrawFunctionLayer>(s.draw, s.font);
        };
        talkscene::Current().frame = [this] {
            s.layer->update(false);
            s.layer->draw();
        };
        talkscene::Current().release = [this] {
            s.layer.reset();
            for (CTexture* t : s.textures)
                s.draw->releaseTexture(t);
            s = Scene();
        };
        talkscene::Current().deviceReset = [this] {
            if (s.layer)
                s.layer->restoreDrawObjects();
        };
    }
    void TearDown() override { talkscene::Reset(); }

    Scene s;
    harness::Harness h{{&talkscene::Init, &talkscene::Main}};
};

}  // namespace

TEST_F(TalkObjectScene, FadeSlideAndColourMatchTheGoldenFrame)
{
    ASSERT_TRUE(h.Boot());
    // Frame 1 drew nothing yet; build the scene for the frames to come.
    auto sky = s.Add(11, "adv_scene/sky.png", CADVPoint(0, 0), CADVRect(0, 0, 320, 240));
    auto card = s.Add(5, "adv_scene/card.png", CADVPoint(-80, 150), CADVRect(0, 0, 80, 48));
    auto badge = s.Add(0, "adv_scene/badge.png", CADVPoint(230, 40), CADVRect(0, 0, 32, 32));
    DrawEffect fadeIn;
    fadeIn.alpha(0, 0, -255);
    fadeIn.alpha(0, 30, 255);
    sky->SetDrawEffect(fadeIn);
    DrawEffect slide;
    slide.move(4, 24, 240, -48, 0);
    card->SetDrawEffect(slide);
    DrawEffect tint;
    tint.color(0, 10, -120);
    tint.movePersistent(0, 4, 0, 1, 0);
    badge->SetColorValue(0xFFFFC040);
    badge->SetDrawEffect(tint);
    ASSERT_TRUE(h.Step(16));
    EXPECT_EQ(sky->GetCount(), 16);
    EXPECT_EQ(card->currentRect().p.x, -80.0f + 120.0f) << "frame 15: 12 of 24 frames of the slide";
    EXPECT_EQ(card->currentRect().p.y, 150.0f - 24.0f);
    EXPECT_EQ(badge->currentColour(), 0xFF874800u) << "the tint is done; its result stays";
    const plat::GfxRef<plat::GfxSurface> backBuffer = harness::BackBuffer();
    ASSERT_TRUE(backBuffer);
    EXPECT_TRUE(gfxtest::MatchesGolden(backBuffer.Get(), "talk_objects"));
    // The draws: one quad each, highest priority first.
    const auto quads = harness::DrawRecorder::OfKind(h.Draws().LastFrame(), KestaDrawKind::SquareRotate);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].TextureFile(), "sky.png");
    EXPECT_EQ(quads[1].TextureFile(), "card.png");
    EXPECT_EQ(quads[2].TextureFile(), "badge.png");
    EXPECT_EQ(quads[0].color >> 24, 136u) << "frame 15 of the fade: 8.5 x 16";
    EXPECT_EQ(quads[2].dest.y, 44.0f) << "the persistent move: trunc(0.25 x 16)";
    EXPECT_EQ(h.Finish(), 0);
}

TEST_F(TalkObjectScene, AfterADeviceResetEachLiveImageIsRestoredOnce)
{
    ASSERT_TRUE(h.Boot());
    CTexture* target = s.draw->createRenderTarget(64, 64);
    ASSERT_NE(target, nullptr);
    s.textures.push_back(target);
    int painted = 0, deadRestores = 0;
    auto picture = ADV_make_shared<ImageDrawObject>(CADVPoint(20, 20), target, CADVRect(0, 0, 64, 64), 0xFFFFFFFF,
                                                    false);
    // Paints the picture into its render target, as a character picture is
    // composed, then goes back to the screen.
    picture->SetRestoreFunction([&] {
        ++painted;
        CBaseSurface* screen = Kesta3D::GetRenderTargetSurface();
        Kesta3D::SetRenderTargetTexture(target);
        Kesta3D::Clear(plat::CLEAR_TARGET, 0xFF30C060, 1.0f, 0, nullptr);
        Kesta3D::SetRenderTargetSurface(screen);
    });
    auto gone = ADV_make_shared<ImageDrawObject>(CADVPoint(), nullptr, CADVRect(0, 0, 4, 4), 0xFFFFFFFF, false);
    gone->SetRestoreFunction([&] { ++deadRestores; });
    s.layer->add(3, picture);
    s.layer->add(2, gone);
    ASSERT_TRUE(h.Step(2));
    EXPECT_EQ(painted, 1) << "on the first draw";
    EXPECT_EQ(deadRestores, 1);
    EXPECT_EQ(talkscene::ReadBackBuffer().At(40, 40), 0xFF30C060u);
    gone->SetDelete(0);

    Kesta3D::GetDevice()->ForceLoss(1);
    ASSERT_TRUE(h.Step(6));
    EXPECT_EQ(painted, 2) << "once more after the reset";
    EXPECT_EQ(deadRestores, 1) << "a deleted object is not restored";
    EXPECT_TRUE(picture->restoreDone());
    EXPECT_EQ(talkscene::ReadBackBuffer().At(40, 40), 0xFF30C060u);
    EXPECT_EQ(h.Finish(), 0);
}
