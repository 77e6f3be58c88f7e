/*
 * Runs the engine on a minimal game whose frame body is a function the test swaps between steps,
 * and builds the image, font, sound and archive bytes that game loads. The archive path has to be
 * set before a boot, because the init hook mounts it then; the main hook clears, calls the frame
 * and presents until the loop ends, and afterwards lets go of what holds engine resources. What a
 * frame drew is observed in two ways: a recorder linked in front of the installed one notes
 * requests with the device state at that moment, and the back buffer can be sampled or compared
 * with a golden picture.
 */
#include "tests/game/shell/ShellFixture.h"

#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/CFontSprite2D.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaZotWriter.h"
#include "engine/sound/KestaSound.h"
#include "game/adv/ADVManager.h"
#include "game/field/CEffectSystem.h"
#include "game/shell/GameShell.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/WipeManager.h"
#include "platform/GfxDevice.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/platform/ImageFixtures.h"
#include "tests/support/AudioFixtures.h"

#include <fstream>

namespace shelltest {

namespace {

// A global because FixtureInit takes no arguments. It is read once per boot, so a change while the
// game runs counts only for the next boot.
std::string g_archive;

struct Box {
    uint32_t x, y, w, h;
    // Half-open on both axes: a box at x 400 of width 50 holds 400 to 449 and not 450, so
    // neighbouring boxes share no pixel.
    bool Holds(uint32_t px, uint32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    // Written with additions because the coordinates are unsigned: px - 2 would wrap near 0. It
    // expects a point the box holds; in a box at 0 of width 100 the columns 0, 1, 98 and 99 are
    // edge.
    bool Edge(uint32_t px, uint32_t py) const { return px < x + 2 || py < y + 2 || px + 2 >= x + w || py + 2 >= y + h; }
};

// A flat colour with a darker two-pixel edge.
uint32_t Framed(const Box& box, uint32_t px, uint32_t py, uint32_t color)
{
    // Halves the three colour channels in one shift; the mask drops the bit each channel receives
    // from its neighbour, and alpha is kept. 0xFFE03030 becomes 0xFF701818.
    return box.Edge(px, py) ? (color & 0xFF000000u) | ((color >> 1) & 0x7F7F7F) : color;
}

uint32_t WipePixel(uint32_t px, uint32_t py)
{
    // The boxes overlap, so the order of the tests below decides: plain lies in left, left lies in
    // a, and white lies in check. Pixel (10, 10) is black, (60, 10) orange and (150, 10) red;
    // testing a first would paint all three red.
    constexpr Box plain{0, 0, 50, 50}, white{400, 300, 50, 50}, whitePicture{0, 600, 400, 300};
    constexpr Box left{0, 0, 100, 300}, a{0, 0, 400, 300}, b{0, 300, 400, 300}, check{400, 0, 640, 480};
    if (plain.Holds(px, py))
        return 0xFF000000;
    if (white.Holds(px, py) || whitePicture.Holds(px, py))
        return 0xFFFFFFFF;
    if (left.Holds(px, py))
        return Framed(left, px, py, 0xFFFF9900);
    if (a.Holds(px, py))
        return Framed(a, px, py, 0xFFE03030);
    if (b.Holds(px, py))
        return Framed(b, px, py, 0xFF30B040);
    // Grid lines two pixels wide every 40 pixels, counted from the image's origin. The region
    // starts at x 400 and y 0, both multiples of 40, so a line also runs along its left and top
    // sides.
    if (check.Holds(px, py))
        return (px % 40 < 2 || py % 40 < 2) ? 0xFF203090 : 0xFF3050E0;
    // Outside every box the pixel is fully transparent, as at (500, 700).
    return 0;
}

bool FixtureInit()
{
    Kesta::SetWindowTitle(u"shell fixture");
    Kesta::SetScreenInfo(1280, 720, true);
    Kesta::SetFrameRate(60);
    KestaFile::SetPackFile(1, "data", g_archive.c_str());
    Kesta::SetUseOption(Kesta::USE_INPUT | Kesta::USE_SOUND);
    KestaSound::SetMaxCount(200);
    // Both tables get their full size with empty entries, so a slot can be indexed before anything
    // is loaded; assign also overwrites what an earlier boot left in them.
    g_SpriteTable.assign(kSpriteTableSize, SpritePair{});
    g_FontTable.assign(kFontTableSize, nullptr);
    return true;
}

void FixtureMain()
{
    if (!Kesta::Start())
        return;
    SetRenderDefaults();
    while (Kesta::MainLoop(false)) {
        // Each frame starts from opaque white, so a pixel no draw touched reads back as
        // 0xFFFFFFFF.
        Kesta3D::Clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0, nullptr);
        // Calling an empty std::function throws, so a test that sets no frame gets just the clear
        // and the present.
        if (ShellFixture::frame)
            ShellFixture::frame();
        Kesta3D::Refresh();
    }
    // As the game's own end: what holds engine textures goes while the
    // engine still runs (a frame that drew the battle map made the talk
    // managers).
    DestroyEffectSystem();
    DestroyTalkManagers();
    ResetSharedResources();
    // Detached from the device first, so the device no longer uses the surface when its reference
    // is released.
    Kesta3D::SetDepthStencilSurface(nullptr);
    KestaSurface::Release(g_DepthSurface);
    KestaCamera::Release(g_Camera);
}

}  // namespace

// ---- Files ------------------------------------------------------------------------------

Bytes SolidPng(uint32_t width, uint32_t height, uint32_t argb)
{
    // Widening one factor makes the product a size_t instead of a 32-bit value that could wrap.
    return imagetest::PngFromArgb(width, height, std::vector<uint32_t>(size_t{width} * height, argb));
}

Bytes WipePng()
{
    constexpr uint32_t kWidth = 1040, kHeight = 900;
    std::vector<uint32_t> argb;
    argb.reserve(size_t{kWidth} * kHeight);
    // Rows are the outer loop because the pixels are stored row by row: (400, 300) lands at index
    // 300 * 1040 + 400 = 312400.
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            argb.push_back(WipePixel(x, y));
    return imagetest::PngFromArgb(kWidth, kHeight, argb);
}

Bytes FontZot()
{
    KestaZot::ZotFont font;
    font.fontSize = 14;
    font.sheetWidth = 16;
    font.sheetHeight = 16;
    font.sheetNames = {"font/fixture_00"};
    font.glyphs = {{0, 0, 12, 0, 0, 0, 12, 16}};
    // Maps 'A' to entry 0 of glyphs, the only one there is.
    font.index[CBaseFontSheet::GetCharIndex('A')] = 0;
    Bytes file;
    std::string error;
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value. After a failure the test is marked failed and goes on with whatever the file holds.
    EXPECT_TRUE(KestaZot::BuildZot(font, &file, &error)) << error;
    return file;
}

Bytes FontSheetTga()
{
    imagetest::TgaSpec spec;
    spec.width = spec.height = 16;
    // Four bytes a pixel, all 0xFF: every pixel is opaque white.
    spec.pixels.assign(16 * 16 * 4, 0xFF);
    return imagetest::WriteTga(spec);
}

Bytes Tone() { return audiotest::PcmWave(1, 44100, 16, audiotest::Square(2205, 1, 100, 8000)); }

KestaFile::PackMember Member(const std::string& path, const Bytes& data)
{
    KestaFile::PackMember member;
    EXPECT_TRUE(KestaFile::MakePackMember(path, data, false, &member));
    return member;
}

void WriteArchive(const std::string& path, const std::vector<KestaFile::PackMember>& members)
{
    std::vector<uint8_t> archive;
    std::string error;
    // A failed build returns from this function alone, so no file is written but the caller
    // carries on.
    ASSERT_TRUE(KestaFile::BuildPack(members, &archive, &error)) << error;
    // Binary mode keeps the bytes unchanged, and the temporary stream closes at the end of the
    // statement, so the file is complete before a boot opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), archive.size());
}

// ---- The game -------------------------------------------------------------------------------

std::function<void()> ShellFixture::frame;
const KestaGameHooks ShellFixture::kGame{&FixtureInit, &FixtureMain};

void ShellFixture::UseArchive(const std::string& path) { g_archive = path; }

// Owned by the suite rather than a test, so the archive outlives each single fixture object. Null
// until WriteSuiteArchive has run.
std::unique_ptr<testfiles::TempFolder> FixtureTest::s_folder;

// Has to run before the first SetUp, which asserts the folder. A second call replaces the folder
// object and with it the earlier archive.
void FixtureTest::WriteSuiteArchive(const std::vector<KestaFile::PackMember>& members)
{
    s_folder = std::make_unique<testfiles::TempFolder>("mv_shell");
    WriteArchive(*s_folder / "data.bin", members);
}

void FixtureTest::TearDownTestSuite() { s_folder.reset(); }

void FixtureTest::SetUp()
{
    ShellFixture::frame = nullptr;
    ASSERT_NE(s_folder, nullptr);
    // Must come before Boot, whose init hook mounts the path stored here.
    ShellFixture::UseArchive(*s_folder / "data.bin");
    ASSERT_TRUE(h.Boot());
}

void FixtureTest::TearDown()
{
    // Finish comes before ResetGameShell because FixtureMain's own clean-up still uses the shell's
    // globals, such as the depth surface and the camera.
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_TRUE(h.MessageBoxes().empty());
    ShellFixture::frame = nullptr;
    ResetGameShell();
}

void BattleMapFrame(const std::function<void()>& requests)
{
    BeginSpriteQueues();
    requests();
    cWipeManagerObj.Draw();
    CloseSpriteQueues();
    if (Kesta3D::BeginScene())
        RenderSpriteQueues();
    else
        Kesta3D::EndScene();  // the failed begin still counts as a level
}

// Unlike BattleMapFrame, this opens no scene itself and calls the rendering unconditionally.
void TitleFrame(const std::function<void()>& requests)
{
    BeginTitleQueues();
    requests();
    cWipeManagerObj.Draw();
    RenderTitleQueues();
}

// ---- Records ---------------------------------------------------------------------------------

StateRecorder::StateRecorder() : m_next(KestaDrawRecord::GetRecorder()) { KestaDrawRecord::SetRecorder(this); }

// Puts back the recorder found at construction, so nested recorders have to end in the reverse
// order of their making.
StateRecorder::~StateRecorder() { KestaDrawRecord::SetRecorder(m_next); }

void StateRecorder::Clear()
{
    renders.clear();
    squares.clear();
    strings.clear();
}

void StateRecorder::Record(const KestaDrawRequest& request)
{
    // A rendering without vertices is left out of renders but still reaches the next recorder.
    if (request.kind == KestaDrawKind::Render && request.vertices > 0) {
        // -1 only reads the state; a code of 0 or more would change the device's blending in the
        // middle of the rendering being recorded.
        RenderRecord r = BlendOf(-1);
        r.object = request.object;
        r.vertices = request.vertices;
        renders.push_back(r);
    } else if (request.kind == KestaDrawKind::Square || request.kind == KestaDrawKind::SquareRotate) {
        squares.push_back(request);
        // The copy is kept after the call, so it doesn't hold on to the caller's name; the request
        // handed to m_next keeps it.
        squares.back().textureName = "";
    } else if (request.kind == KestaDrawKind::FontString || request.kind == KestaDrawKind::FontStringP) {
        strings.push_back(request);
        strings.back().textureName = "";
        strings.back().text = "";
    }
    if (m_next)
        m_next->Record(request);
}

// A code of 0 or more is set, read back from the device and followed by BLEND_ALPHA, not by the
// blending that was set before. A negative code leaves the device alone. Without a device the
// three blend values stay 0.
RenderRecord BlendOf(int32_t code)
{
    if (code >= 0)
        Kesta3D::SetBlendingType(code);
    RenderRecord r;
    plat::GfxDevice* device = Kesta3D::GetDevice();
    if (device) {
        device->GetRenderState(plat::RS_BLENDOP, &r.blendOp);
        device->GetRenderState(plat::RS_SRCBLEND, &r.sourceBlend);
        device->GetRenderState(plat::RS_DESTBLEND, &r.destBlend);
    }
    r.filtered = Kesta3D::GetFilterEnable();
    if (code >= 0)
        Kesta3D::SetBlendingType(BLEND_ALPHA);
    return r;
}

bool SameBlend(const RenderRecord& a, const RenderRecord& b)
{
    // Object, vertex count and filter are ignored, so a recorded rendering can be compared with
    // what BlendOf gives for a code.
    return a.blendOp == b.blendOp && a.sourceBlend == b.sourceBlend && a.destBlend == b.destBlend;
}

std::string QueueName(const void* object)
{
    // The null check on object matters because empty slots hold a null sprite, and a null object
    // would otherwise match the first of them. The sprite of slot 86 gives "s86".
    for (size_t slot = 0; slot < g_SpriteTable.size(); ++slot)
        if (object && g_SpriteTable[slot].sprite == object)
            return "s" + std::to_string(slot);
    // Empty font entries end the inner loop at once. The sheet number isn't part of the name, so
    // two sheets of entry 3 both give "f3".
    for (size_t entry = 0; entry < g_FontTable.size(); ++entry)
        for (int32_t sheet = 0; g_FontTable[entry] && sheet < CFontSprite2D::kSheetSlots; ++sheet)
            if (object && g_FontTable[entry]->GetSprite(sheet) == object)
                return "f" + std::to_string(entry);
    return "?";
}

std::vector<std::string> QueueNames(const std::vector<RenderRecord>& renders)
{
    std::vector<std::string> names;
    // Drawing order and repeats are kept: a sprite rendered twice is named twice.
    for (const RenderRecord& r : renders)
        names.push_back(QueueName(r.object));
    return names;
}

uint32_t BackBufferPixel(int x, int y)
{
    void* bits = nullptr;
    int32_t pitch = 0;
    plat::Format format{};
    uint32_t width = 0, height = 0;
    if (!Kesta3D::LockBackBuffer(&bits, &pitch, &format, &width, &height))
        return 0;
    // Rows are pitch bytes apart, which may be more than the width needs, and a pixel takes four
    // bytes. With a pitch of 5120, (105, 105) is at byte 105 * 5120 + 420 = 538020. Both
    // coordinates must lie inside the buffer.
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) + y * pitch + x * 4);
    Kesta3D::UnlockBackBuffer();
    return pixel;
}

::testing::AssertionResult FrameMatchesGolden(const std::string& name)
{
    const plat::GfxRef<plat::GfxSurface> backBuffer = harness::BackBuffer();
    if (!backBuffer)
        return ::testing::AssertionFailure() << "no back buffer";
    return gfxtest::MatchesGolden(backBuffer.Get(), name);
}

}  // namespace shelltest
