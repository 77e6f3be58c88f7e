// The draw physical layer over the real engine inside the headless harness:
// textures loaded, filled and made as render targets, quads drawn at once
// and read back from the screen, the requests the engine was given, and the
// conversion of rotation angles.
#include "game/adv/DrawPhysicalLayer.h"
#include "tests/game/adv/TalkScene.h"
#include "tests/harness/Harness.h"

#include "engine/gfx/CTexture.h"
#include "platform/PlatProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Four 8 x 8 quadrants: red, green (top), blue, white (bottom), opaque.
uint32_t Quadrants(uint32_t x, uint32_t y)
{
    static const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Row times two plus column: (12, 3) gives 0 * 2 + 1, green. Both coordinates must stay below
    // 16 or the index leaves the table.
    return colours[(y / 8) * 2 + x / 8];
}

// The image is written once for the suite and its folder removed afterwards. The scene is reset on
// both sides of each test because tests store callbacks in it that capture their locals by
// reference.
class DrawLayerScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { talkscene::WriteImage("adv_draw/quadrants.png", 16, 16, Quadrants); }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(std::filesystem::path(plat::ExecutableFolder()) / "adv_draw");
    }
    void SetUp() override { talkscene::Reset(); }
    void TearDown() override { talkscene::Reset(); }
};

}  // namespace

TEST_F(DrawLayerScene, QuadsReachTheScreenAtOnce)
{
    // Shared by the three callbacks and the checks below. It is declared before the harness, so it
    // is destroyed after it and the captured references stay valid. The layer is created in the
    // load callback because one made without the engine has a null sprite, as the last test shows.
    struct Scene {
        std::unique_ptr<DrawPhysicalLayer> layer;
        CTexture* image = nullptr;
        CTexture* filled = nullptr;
        CTexture* target = nullptr;
        CTexture* missing = nullptr;
    } s;
    talkscene::Current().load = [&] {
        s.layer = std::make_unique<DrawPhysicalLayer>();
        s.image = s.layer->loadTexture("adv_draw/quadrants.png");
        s.filled = s.layer->createTexture(4, 4, 0xFFFFFF00);
        s.target = s.layer->createRenderTarget(64, 32);
        s.missing = s.layer->loadTexture("adv_draw/none.png");
    };
    // The checks on recorded draws index by this order: drawQuad, drawImage, filled and missing
    // are squares 0 to 3, and the two rotated calls are rotated 0 and 1.
    talkscene::Current().frame = [&] {
        const CADVRect whole(0, 0, 16, 16);
        s.layer->drawQuad(s.image, CADVRect(10, 10, 32, 32), whole, 0xFFFFFFFF, false);
        s.layer->drawImage(s.image, 60, 10, whole, 0xFFFFFFFF, true);
        s.layer->drawRotated(s.image, CADVRect(100, 10, 16, 16), whole, 0xFFFFFFFF, kPi, false);
        // The source picks the white bottom-right quadrant, so the colour's 0x80 alpha alone
        // decides the blend checked below.
        s.layer->drawRotatedImage(s.image, 140, 10, CADVRect(8, 8, 8, 8), 0x80FFFFFF, 0.0, false);
        s.layer->drawQuad(s.filled, CADVRect(180, 10, 4, 4), CADVRect(0, 0, 4, 4), 0xFFFFFFFF, false);
        // A null texture still draws, as a plain rectangle in the given colour.
        s.layer->drawQuad(s.missing, CADVRect(200, 10, 4, 4), CADVRect(), 0xFFFF00FF, false);
    };
    // Textures are released through the layer, so they must go before it is reset. The missing one
    // is null and is left out.
    talkscene::Current().release = [&] {
        for (CTexture* t : {s.image, s.filled, s.target})
            s.layer->releaseTexture(t);
        s.layer.reset();
    };
    harness::Harness h({&talkscene::Init, &talkscene::Main});
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    // Fatal where the test can't usefully go on: target is dereferenced just below.
    ASSERT_NE(s.image, nullptr);
    EXPECT_NE(s.filled, nullptr);
    ASSERT_NE(s.target, nullptr);
    EXPECT_EQ(s.target->GetKind(), CTexture::KIND_RENDER_TARGET);
    EXPECT_EQ(s.missing, nullptr);

    const gfxtest::Image screen = talkscene::ReadBackBuffer();
    ASSERT_EQ(screen.width, static_cast<uint32_t>(talkscene::kWidth));
    // Points sit inside a quadrant, clear of its edges. In the doubled quad, (40, 12) maps to
    // source ((40 - 10) / 2, (12 - 10) / 2) = (15, 1), green. Mirrored, (62, 12) maps from column
    // 2 to 13, also green. After half a turn, (102, 12) maps from (2, 2) to (13, 13), white.
    struct Probe {
        int x, y;
        uint32_t colour;
    } const probes[] = {
        {12, 12, 0xFFFF0000}, {40, 12, 0xFF00FF00}, {12, 40, 0xFF0000FF}, {40, 40, 0xFFFFFFFF},  // 2x
        {62, 12, 0xFF00FF00}, {74, 12, 0xFFFF0000}, {62, 24, 0xFFFFFFFF},                        // mirrored
        {102, 12, 0xFFFFFFFF}, {114, 24, 0xFFFF0000}, {102, 24, 0xFF00FF00},                     // half a turn
        {181, 11, 0xFFFFFF00},                                                                   // filled
        {201, 11, 0xFFFF00FF},                                                                   // untextured
        {5, 5, talkscene::kClearColour},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(screen.At(p.x, p.y), p.colour) << std::hex << "at " << std::dec << p.x << ", " << p.y;

    // Half alpha over the background: source x 128/255 + background x 127/255.
    const uint32_t half = screen.At(142, 12);
    // Covers blue, green and red; alpha is not compared.
    for (int shift : {0, 8, 16}) {
        // The source is white, so each channel should be 128 plus 127/255 of the background. The
        // tolerance of 1 allows for rounding.
        const double want = (255 * 128 + ((talkscene::kClearColour >> shift) & 0xFF) * 127) / 255.0;
        EXPECT_NEAR(static_cast<double>((half >> shift) & 0xFF), want, 1.0) << "channel at bit " << shift;
    }

    // One begin-draw-end-render cycle per quad on the layer's own sprite.
    const std::vector<harness::DrawRecord> frame = h.Draws().LastFrame();
    const auto squares = harness::DrawRecorder::OfKind(frame, KestaDrawKind::Square);
    const auto rotated = harness::DrawRecorder::OfKind(frame, KestaDrawKind::SquareRotate);
    EXPECT_EQ(harness::DrawRecorder::OfKind(frame, KestaDrawKind::Render).size(), 6u);
    EXPECT_EQ(harness::DrawRecorder::OfKind(frame, KestaDrawKind::Begin).size(), 6u);
    // Fatal, because the elements are indexed below.
    ASSERT_EQ(squares.size(), 4u);
    ASSERT_EQ(rotated.size(), 2u);
    EXPECT_EQ(squares[0].z, 32767.0f);
    EXPECT_EQ(squares[0].stages, 1u);
    EXPECT_EQ(squares[0].dest.w, 32.0f);
    EXPECT_EQ(squares[0].TextureFile(), "quadrants.png");
    EXPECT_EQ(squares[0].object, static_cast<const void*>(s.layer->sprite()));
    EXPECT_EQ(squares[1].dest.w, 16.0f) << "drawImage takes the source's size";
    EXPECT_TRUE(squares[1].flip);
    // Half a turn of kPi, matching the table in the angle test.
    EXPECT_EQ(rotated[0].angle, 32767);
    EXPECT_EQ(rotated[0].pivotX, 0.0f);
    EXPECT_EQ(rotated[1].dest.w, 8.0f);
    EXPECT_EQ(rotated[1].source.x, 8.0f);
    // Stays last: the checks above still use s.layer, which the release callback destroys.
    EXPECT_EQ(h.Finish(), 0);
}

// The expected values fit 65535 units to a turn, cut towards zero: a quarter is 16383.75, giving
// 16383, and a half is 32767.5, giving 32767. Whole turns drop out and the sign is kept, so -5/2
// pi gives -16383. NaN and infinities give 0.
TEST(DrawLayerAngles, RadiansBecomeEngineUnits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double radians;
        int32_t units;
    } const cases[] = {
        {0.0, 0},          {kPi / 2, 16383},  {kPi, 32767},      {2 * kPi, 0},           {2 * kPi + kPi / 2, 16383},
        {-kPi / 2, -16383}, {-5 * kPi / 2, -16383}, {1e-9, 0},   {nan, 0},               {inf, 0},
        {-inf, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrawPhysicalLayer::EngineAngle(c.radians), c.units) << c.radians;
    // At 1e300 neighbouring doubles lie far more than a turn apart, so no exact angle is expected,
    // only a result of less than one turn either way.
    for (double huge : {1e300, -1e300, 123456789.0})
        EXPECT_LT(std::abs(DrawPhysicalLayer::EngineAngle(huge)), 65535) << huge;
}

TEST(DrawLayerWithoutEngine, EveryCallIsHarmless)
{
    // No harness is booted here, so there is no engine: creation must return null, and the draw
    // and release calls must simply return.
    DrawPhysicalLayer layer;
    EXPECT_EQ(layer.sprite(), nullptr);
    EXPECT_EQ(layer.loadTexture(nullptr), nullptr);
    EXPECT_EQ(layer.createTexture(4, 4, 0), nullptr);
    layer.drawQuad(nullptr, CADVRect(), CADVRect(), 0, false);
    layer.drawRotatedImage(nullptr, 0, 0, CADVRect(), 0, 1.0, true);
    layer.releaseTexture(nullptr);
}
