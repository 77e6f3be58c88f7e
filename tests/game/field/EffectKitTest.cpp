// The particle-effect kit on a software device and its glue: the effect
// text format (round trip, every refusal with its line), units to screen
// pixels through the projection and the camera, an emitter along the
// effect's +y rising on the screen once mirrored, deterministic frames,
// stop all, device loss and reset without reading a file again, and the
// glue's path conversion and refusals.
#include "game/field/CEffectSystem.h"
#include "platform/PlatParticle.h"
#include "platform/PlatText.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/platform/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using namespace plat::fx;

// ---- A file interface over memory that counts its opens ----

class CountingFiles final : public FileInterface {
public:
    // The path is looked up exactly as given, with no change of case or slashes, so a test must
    // store a file under the same string the kit asks for.
    std::unique_ptr<FileReader> OpenRead(const char16_t* path) override
    {
        // Counted before the lookup, so an open that finds nothing raises the count as well.
        // LossAndResetNeedNoFileRead relies on this: even a failed attempt to read again would
        // show.
        ++opens;
        const auto it = files.find(std::u16string(path));
        return it == files.end() ? nullptr : std::make_unique<MemoryReader>(it->second);
    }
    std::unique_ptr<FileWriter> OpenWrite(const char16_t*) override { return nullptr; }
    std::map<std::u16string, std::string> files;
    int opens = 0;
};

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A white 8 x 8 sheet.
std::string WhiteSheet()
{
    return Bytes(imagetest::PngFromArgb(8, 8, std::vector<uint32_t>(64, 0xFFFFFFFFu)));
}

// Fields not set here keep the defaults of EmitterDesc. Equal start and end sizes keep the square
// the same size for its whole life, and the rect takes in all of the 8 x 8 white sheet, so the lit
// area follows position alone.
EmitterDesc OneParticle(float speed, int life)
{
    EmitterDesc e;
    e.count = 1;
    e.life = life;
    e.speed = speed;
    e.sizeStart = e.sizeEnd = 0.25f;  // 4 pixels at 16 a unit
    e.rect[0] = 0, e.rect[1] = 0, e.rect[2] = 8, e.rect[3] = 8;
    return e;
}

// ---- The format ----

TEST(EffectFormat, WriterAndReaderAgree)
{
    // Most values change with i, and only the middle emitter blends with Add, so emitters that
    // were swapped or merged on the way through the text would not compare equal.
    EffectDesc desc;
    desc.sheet = "effect/sheet.png";
    for (int i = 0; i < 3; ++i) {
        EmitterDesc e;
        e.count = 10 + i;
        e.delay = i;
        e.life = 20 + i;
        e.speed = 0.25f * i;
        e.spread = 30.0f;
        e.gravity = -0.01f;
        e.sizeStart = 1.5f;
        e.sizeEnd = 0.125f;
        e.colorStart = 0xFF102030u + i;
        e.colorEnd = 0x00FFEEDDu;
        e.spin = -12.5f;
        e.blend = i == 1 ? BlendMode::Add : BlendMode::Alpha;
        e.rect[0] = i, e.rect[1] = 2, e.rect[2] = 3, e.rect[3] = 4;
        desc.emitters.push_back(e);
    }
    EffectDesc back;
    std::string error;
    ASSERT_TRUE(ParseEffect(WriteEffect(desc), &back, &error)) << error;
    EXPECT_EQ(back.sheet, desc.sheet);
    ASSERT_EQ(back.emitters.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const EmitterDesc& a = desc.emitters[i];
        const EmitterDesc& b = back.emitters[i];
        EXPECT_EQ(a.count, b.count);
        EXPECT_EQ(a.delay, b.delay);
        EXPECT_EQ(a.life, b.life);
        EXPECT_FLOAT_EQ(a.speed, b.speed);
        EXPECT_FLOAT_EQ(a.gravity, b.gravity);
        EXPECT_FLOAT_EQ(a.sizeEnd, b.sizeEnd);
        EXPECT_EQ(a.colorStart, b.colorStart);
        EXPECT_EQ(a.colorEnd, b.colorEnd);
        EXPECT_FLOAT_EQ(a.spin, b.spin);
        EXPECT_EQ(a.blend, b.blend);
        EXPECT_EQ(std::memcmp(a.rect, b.rect, sizeof a.rect), 0);
    }
}

TEST(EffectFormat, RefusesBadFilesNamingTheLine)
{
    const std::string head = "MVFX 1\nsheet a.png\nemitter\n";
    std::string sixteen = "MVFX 1\nsheet a.png\n";
    for (int i = 0; i < 17; ++i)
        sixteen += "emitter\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // Faults found on one line carry its number; those of the text as a whole do not. Counts of
    // 1500 and 600 are each accepted, but their sum of 2100 is refused without a line. The 300 '#'
    // characters would be a comment, yet the length check still applies to them. The last case is
    // 71,680 line feeds, above the 65,536 bytes of 64 KiB.
    const Case cases[] = {
        {"MVFY 1\n", "line 1: not an effect file"},
        {"MVFX 2\n", "line 1: unknown version"},
        {"", "not an effect file"},
        {head + "colour FFFFFFFF FFFFFFFF\n", "line 4: unknown key"},
        {head + "size 1\n", "line 4: missing value"},
        {head + "life 3 4\n", "line 4: extra value"},
        {head + "life 0\n", "line 4: value out of range"},
        {head + "speed nan\n", "line 4: value out of range"},
        {head + "speed inf\n", "line 4: value out of range"},
        {head + "speed 1e40\n", "line 4: value out of range"},
        {head + "color FFFFFFF FFFFFFFF\n", "line 4: value out of range"},
        {head + "blend multiply\n", "line 4: value out of range"},
        {head + "count 1500\nemitter\ncount 600\n", "more particles than the cap"},
        {head + "count 2001\n", "line 4: value out of range"},
        {sixteen, "line 19: more than 16 emitters"},
        {head + std::string(300, '#') + "\n", "line 4: line too long"},
        {"MVFX 1\nsheet /etc/a.png\n", "line 2: bad sheet path"},
        {"MVFX 1\nsheet effect/../../a.png\n", "line 2: bad sheet path"},
        {"MVFX 1\nsheet C:\\a.png\n", "line 2: bad sheet path"},
        {"MVFX 1\ncount 3\n", "line 2: key before the first emitter"},
        {"MVFX 1\nemitter\n", "no sheet"},
        {"MVFX 1\nsheet a.png\n", "no emitter"},
        {head + std::string(70 * 1024, '\n'), "file above 64 KiB"},
    };
    // The whole message is compared, so a change in the wording or in the line prefix of a parser
    // error fails here too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EffectDesc desc;
        std::string error;
        EXPECT_FALSE(ParseEffect(c.text, &desc, &error));
        EXPECT_EQ(error, c.error);
    }
    // Comments, blank lines and CRLF are accepted.
    EffectDesc desc;
    std::string error;
    EXPECT_TRUE(ParseEffect("MVFX 1\r\n# note\r\n\r\nsheet a.png\r\nemitter\r\ncount 5\r\n", &desc, &error)) << error;
}

// ---- The kit on a device ----

class EffectKit : public gfxtest::DeviceTest {
protected:
    // The base class comes first because the renderer is built on its device. The manager is then
    // given its sprite renderer and loaders, which must be in place before AddEffect creates an
    // effect through it. The 100 passed to Manager::Create is the instance cap that
    // InstancesEndStopAndRespectTheirCaps fills.
    void SetUp() override
    {
        DeviceTest::SetUp();
        files.files[u"fx/sheet.png"] = WhiteSheet();
        renderer = Renderer::Create(device.Get(), 2000);
        manager = Manager::Create(100, true);
        ASSERT_TRUE(renderer && manager);
        manager->SetSpriteRenderer(renderer->CreateSpriteRenderer());
        manager->SetEffectLoader(&files);
        manager->SetTextureLoader(renderer->CreateTextureLoader(&files));
        // 64 x 64 pixels = 4 x 4 units, camera on (2, 2) looking down +z with y down.
        renderer->SetProjectionMatrix(OrthographicLH(4.0f, 4.0f, 1.0f, 1000.0f));
        renderer->SetCameraMatrix(LookAtLH({2, 2, 50}, {2, 2, 0}, {0, -1, 0}));
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, and before the base class takes down its
        // device. Left to the member destructors, they would go only after DeviceTest::TearDown
        // had run.
        effects.clear();
        manager.reset();
        renderer.reset();
        DeviceTest::TearDown();
    }

    // The description is written out as text and stored in the memory files, so each effect passes
    // through the real parser and sheet loader. The fixture owns the effect; the returned pointer
    // stays good until TearDown, even when the vector grows. If creation fails, the test is marked
    // failed and null comes back.
    Effect* AddEffect(const std::u16string& path, const std::vector<EmitterDesc>& emitters)
    {
        EffectDesc desc;
        desc.sheet = "fx/sheet.png";
        desc.emitters = emitters;
        files.files[path] = WriteEffect(desc);
        std::string error;
        auto effect = Effect::Create(manager.get(), path.c_str(), 1.0f, &error);
        EXPECT_TRUE(effect) << error;
        effects.push_back(std::move(effect));
        return effects.back().get();
    }

    // Draws the state left by the last Update and does not advance time itself. The target is
    // cleared to black first, so a pixel with any colour in it was lit by a particle.
    gfxtest::Image Draw()
    {
        device->Clear(0, nullptr, plat::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        renderer->BeginRendering();
        manager->Draw();
        renderer->EndRendering();
        device->EndScene();
        return Frame();
    }

    // The centre of the lit pixels; false when none is lit.
    static bool LitCentre(const gfxtest::Image& image, float* x, float* y)
    {
        // Each pixel counts at its middle, hence the 0.5. A 4-pixel square around 32 lights
        // columns 30 to 33, whose middles 30.5 to 33.5 average 32.0. Alpha is masked off because
        // the cleared background is itself opaque. With nothing lit, x and y are left unwritten.
        double sx = 0, sy = 0;
        int n = 0;
        for (uint32_t py = 0; py < image.height; ++py)
            for (uint32_t px = 0; px < image.width; ++px)
                if ((image.At(px, py) & 0x00FFFFFFu) != 0) {
                    sx += px + 0.5;
                    sy += py + 0.5;
                    ++n;
                }
        if (n == 0)
            return false;
        *x = static_cast<float>(sx / n);
        *y = static_cast<float>(sy / n);
        return true;
    }

    // Declared first so that it is destroyed last: the manager and the texture loader are handed
    // its address.
    CountingFiles files;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Manager> manager;
    std::vector<std::unique_ptr<Effect>> effects;
};

TEST_F(EffectKit, UnitsMapToScreenPixelsThroughProjectionAndCamera)
{
    // The game's own set-up: 80 x 45 units on 1280 x 720, centre in pixels / 16.
    renderer->SetProjectionMatrix(OrthographicLH(80.0f, 45.0f, 1.0f, 1000.0f));
    struct Case {
        float centreX, centreY, unitX, unitY;
    };
    // In the first case unit (30, 15) is pixel (480, 240), which a camera on (640, 360) leaves
    // where it is: 24 and 21.33 on the test device. The second camera, on (800, 400), moves it to
    // (320, 200), or 16 and 17.78. In the third the point is the camera's own centre and lands on
    // (32, 32).
    for (const Case c : {Case{640, 360, 30, 15}, Case{800, 400, 30, 15}, Case{640, 360, 40, 22.5f}}) {
        renderer->SetCameraMatrix(LookAtLH({c.centreX / 16, c.centreY / 16, 50}, {c.centreX / 16, c.centreY / 16, 0},
                                           {0, -1, 0}));
        const Vec3 s = renderer->ToScreen({c.unitX, c.unitY, 0});
        // The test device is 64 x 64: scale the 1280 x 720 answer.
        EXPECT_NEAR(s.x, (640.0f + (c.unitX * 16 - c.centreX)) * 64.0f / 1280.0f, 1e-3);
        EXPECT_NEAR(s.y, (360.0f + (c.unitY * 16 - c.centreY)) * 64.0f / 720.0f, 1e-3);
    }
}

TEST_F(EffectKit, EmitterAlongPlusYRisesOnTheScreenOnceMirrored)
{
    // A life of 60 outlasts the 11 updates below, so the same particle is still there for the
    // second picture.
    Effect* effect = AddEffect(u"fx/up.efk", {OneParticle(0.1f, 60)});
    const Handle h = manager->Play(effect, 2.0f, 2.0f, 0.0f);
    ASSERT_NE(h, 0);
    // Row 3 of the matrix holds the position. Changing only the y scale and writing the whole
    // matrix back mirrors the effect without moving it. The camera has y pointing down, so without
    // the flip a particle moving along +y would sink.
    Matrix43 m = manager->GetBaseMatrix(h);
    EXPECT_FLOAT_EQ(m.m[3][0], 2.0f);
    m.m[1][1] = -1.0f;
    manager->SetBaseMatrix(h, m);
    EXPECT_FLOAT_EQ(manager->GetBaseMatrix(h).m[1][1], -1.0f);
    manager->Update(1.0f);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(LitCentre(Draw(), &x0, &y0));
    for (int i = 0; i < 10; ++i)
        manager->Update(1.0f);
    ASSERT_TRUE(LitCentre(Draw(), &x1, &y1));
    EXPECT_LT(y1, y0 - 5.0f);  // about 1 unit (16 px) a 10 frames, up the screen
    EXPECT_NEAR(x1, x0, 0.6f);
}

TEST_F(EffectKit, FramesAreDeterministicAndPlaysDiffer)
{
    EmitterDesc burst = OneParticle(0.05f, 40);
    burst.count = 30;
    burst.spread = 180.0f;
    Effect* effect = AddEffect(u"fx/burst.efk", {burst});
    // Stopping everything first leaves only the new play in the picture. It does not rewind what
    // makes plays differ, which is why a second run on the same manager gives another scatter.
    auto run = [&](Manager& m) {
        m.StopAllEffects();
        m.Play(effect, 2.0f, 2.0f, 0.0f);
        for (int i = 0; i < 12; ++i)
            m.Update(1.0f);
        device->Clear(0, nullptr, plat::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        renderer->BeginRendering();
        m.Draw();
        renderer->EndRendering();
        device->EndScene();
        return Frame().argb;
    };
    // A second manager replays the same play count: the same frame.
    const std::vector<uint32_t> first = run(*manager);
    // This manager needs a sprite renderer but no loaders, since the effect it plays was already
    // loaded through the first one.
    std::unique_ptr<Manager> second = Manager::Create(100, true);
    second->SetSpriteRenderer(renderer->CreateSpriteRenderer());
    const std::vector<uint32_t> again = run(*second);
    EXPECT_EQ(first, again);
    // The next play of the same effect scatters otherwise.
    const std::vector<uint32_t> next = run(*manager);
    EXPECT_NE(first, next);
}

TEST_F(EffectKit, InstancesEndStopAndRespectTheirCaps)
{
    // Life 3 and four updates: the particle is gone by the last of them, and the instance goes
    // with it. A handle of 0 is the answer to a refused play, for a null effect here and for a
    // full manager below.
    Effect* effect = AddEffect(u"fx/short.efk", {OneParticle(0.0f, 3)});
    EXPECT_EQ(manager->Play(nullptr, 0, 0, 0), 0);
    ASSERT_NE(manager->Play(effect, 2, 2, 0), 0);
    for (int i = 0; i < 4; ++i)
        manager->Update(1.0f);
    EXPECT_EQ(manager->InstanceCount(), 0);  // ended with its last particle
    for (int i = 0; i < 100; ++i)
        EXPECT_NE(manager->Play(effect, 2, 2, 0), 0);
    EXPECT_EQ(manager->Play(effect, 2, 2, 0), 0);  // the instance cap
    manager->Update(1.0f);
    float x, y;
    EXPECT_TRUE(LitCentre(Draw(), &x, &y));
    // One particle for each of the 100 instances gives 100 squares, so the refused play added
    // nothing to the frame.
    EXPECT_EQ(renderer->SquaresThisFrame(), 100);
    manager->StopAllEffects();
    EXPECT_EQ(manager->InstanceCount(), 0);
    EXPECT_FALSE(LitCentre(Draw(), &x, &y));
}

TEST_F(EffectKit, LossAndResetNeedNoFileRead)
{
    Effect* effect = AddEffect(u"fx/keep.efk", {OneParticle(0.0f, 30)});
    // Taken after the effect is created, so the opens for its text and sheet are already included
    // and any later difference comes from the loss and reset.
    const int opens = files.opens;
    // The way back mirrors the way down: the sheet is unloaded before the renderer lets go of the
    // device, and reloaded only once the renderer has one again.
    renderer->OnLostDevice();
    effect->UnloadResources();
    renderer->ChangeDevice(nullptr);
    EXPECT_EQ(effect->Sheet()->Device(), nullptr);
    renderer->ChangeDevice(device.Get());
    effect->ReloadResources();
    renderer->OnResetDevice();
    EXPECT_NE(effect->Sheet()->Device(), nullptr);
    manager->Play(effect, 2, 2, 0);
    manager->Update(1.0f);
    float x, y;
    ASSERT_TRUE(LitCentre(Draw(), &x, &y));
    EXPECT_NEAR(x, 32.0f, 0.6f);
    EXPECT_NEAR(y, 32.0f, 0.6f);
    EXPECT_EQ(files.opens, opens);
}

TEST_F(EffectKit, CreationFailsOnMissingOrBadSheets)
{
    struct Case {
        std::string sheetPath;
        std::string sheetBytes;  // empty: no such file
        std::string error;
    };
    const Case cases[] = {
        {"fx/none.png", "", "sheet not found"},
        {"fx/bad.png", "not an image at all", "sheet does not decode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Empty bytes add no entry to the map, so OpenRead gives null for that sheet; otherwise
        // the sheet opens but does not decode.
        if (!c.sheetBytes.empty())
            files.files[plat::Utf8ToUtf16(c.sheetPath)] = c.sheetBytes;
        files.files[u"fx/e.efk"] = "MVFX 1\nsheet " + c.sheetPath + "\nemitter\n";
        std::string error;
        EXPECT_EQ(Effect::Create(manager.get(), u"fx/e.efk", 1.0f, &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    // The rect is x, y, width and height: 4 + 8 = 12 runs past the edge of the 8 x 8 sheet. The
    // error string is shared by the two checks that follow, so each failure has to replace the
    // text of the one before.
    files.files[u"fx/e.efk"] = "MVFX 1\nsheet fx/sheet.png\nemitter\nrect 4 4 8 8\n";
    std::string error;
    EXPECT_EQ(Effect::Create(manager.get(), u"fx/e.efk", 1.0f, &error), nullptr);
    EXPECT_EQ(error, "rect outside the sheet");
    EXPECT_EQ(Effect::Create(manager.get(), u"fx/missing.efk", 1.0f, &error), nullptr);
    EXPECT_EQ(error, "file not found");
}

// ---- The glue without a started engine ----

TEST(EffectGlue, PathsMustConvertAndFit)
{
    std::string out;
    EXPECT_TRUE(EffectPathToSjis(u"effect/cure.efk", &out));
    EXPECT_EQ(out, "effect/cure.efk");
    EXPECT_TRUE(EffectPathToSjis(u"effect/\u5149.efk", &out));  // 光 has a Shift-JIS form
    // Seven bytes for "effect/", two for the character and four for ".efk".
    EXPECT_EQ(out.size(), 13u);
    EXPECT_FALSE(EffectPathToSjis(u"effect/\U0001F600.efk", &out));
    EXPECT_FALSE(EffectPathToSjis(u"", &out));
    EXPECT_FALSE(EffectPathToSjis(nullptr, &out));
    // The limit is 1023 bytes, counted after conversion.
    EXPECT_TRUE(EffectPathToSjis(std::u16string(1023, u'a').c_str(), &out));
    EXPECT_FALSE(EffectPathToSjis(std::u16string(1024, u'a').c_str(), &out));
    // 600 double-byte characters are 1,200 bytes: refused, not cut.
    EXPECT_FALSE(EffectPathToSjis(std::u16string(600, u'\u5149').c_str(), &out));
    CEffectFileFactory factory;
    EXPECT_EQ(factory.OpenRead(std::u16string(2000, u'a').c_str()), nullptr);
}

TEST(EffectGlue, WithoutADeviceNothingStartsAndPlayGivesZero)
{
    CEffectSystem system;
    // The three file factories exist even so; only the renderer and the manager stay empty.
    system.Init();  // the engine is not running: no device
    EXPECT_FALSE(system.renderer);
    EXPECT_FALSE(system.manager);
    EXPECT_EQ(system.effectCount, 0);
    EXPECT_TRUE(system.effectFiles && system.textureFiles && system.modelFiles);
    // Slots inside the table (0, 5, 127) and outside it (128, 200, -1) get the same answer.
    for (const int32_t n : {0, 5, 127, 128, 200, -1})
        EXPECT_EQ(system.Play(n, 480, 240), 0);
    // There is nothing to compare here: the test is that each of these calls returns while
    // renderer and manager are null.
    system.OnLostDevice();
    system.OnResetDevice();
    system.UpdateCamera();
    system.BeginRendering();
    system.DrawEffects();
    system.EndRendering();
    EXPECT_EQ(system.LoadEffect("effect/cure.efk", 1.0f), nullptr);
}

}  // namespace
