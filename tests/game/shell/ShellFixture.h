// A small game for the shell's drawing and loading tests: the engine with
// the game's own render defaults and resource tables, its files from a PACK
// archive the test writes (mounted as data.bin), and each frame whatever the
// test hands it. Beside it the fixture files (images, a font, a sound), a
// recorder that keeps the render state of every sprite rendering, and the
// frame read back.
//
//   ShellFixture::UseArchive(folder / "data.bin", members);
//   harness::Harness h(ShellFixture::kGame);
//   ASSERT_TRUE(h.Boot());
//   LoadSpriteSlot(86, "img/system/wipe.png", 1200);   // between steps
//   ShellFixture::frame = [] { BattleMapFrame([] { ... }); };
//   h.Step(1);
#pragma once

#include "engine/core/KestaBoot.h"
#include "engine/file/KestaPackWriter.h"
#include "engine/gfx/KestaDrawRecorder.h"
#include "engine/gfx/KestaRect.h"
#include "tests/harness/Harness.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

using Bytes = std::vector<uint8_t>;

// ---- Fixture files ----------------------------------------------------------------------

// An 8-bit RGBA PNG of `width` x `height` pixels of one ARGB colour.
Bytes SolidPng(uint32_t width, uint32_t height, uint32_t argb);
// The wipe image (1040 x 900): the plain cell black, the white cell and the
// white picture white, picture A red with its left part orange, picture B
// green and the region Check uncovers blue with a grid, each with a darker
// edge, so a frame shows which region went where.
Bytes WipePng();
// A ZOT font of size 14 whose only character is 'A', a white 12 x 16 block
// on the sheet "font/fixture_00", and that sheet as a TGA file.
Bytes FontZot();
Bytes FontSheetTga();
// A short PCM WAVE tone.
Bytes Tone();

// The members as a PACK archive at `path`.
void WriteArchive(const std::string& path, const std::vector<KestaFile::PackMember>& members);
KestaFile::PackMember Member(const std::string& path, const Bytes& data);

// ---- The game -----------------------------------------------------------------------

struct ShellFixture {
    // The archive the next boot mounts as data.bin (an absolute path).
    static void UseArchive(const std::string& path);
    // Run once a frame between the clear and the present; none: the frame
    // stays white.
    static std::function<void()> frame;
    static const KestaGameHooks kGame;
};

// A test suite on the fixture game: one archive for the suite, and every
// test booted on it (and finished, its state reset, at the end).
class FixtureTest : public ::testing::Test {
protected:
    static void WriteSuiteArchive(const std::vector<KestaFile::PackMember>& members);
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    harness::Harness h{ShellFixture::kGame};

private:
    static std::unique_ptr<testfiles::TempFolder> s_folder;
};

// A frame of the battle-map group in its calling order: begin, the
// requests, the wipe, close, and the render when the scene begins.
void BattleMapFrame(const std::function<void()>& requests);
// A frame of the title group: begin, the requests, the wipe, render.
void TitleFrame(const std::function<void()>& requests);

// ---- What the frames drew -----------------------------------------------------------------

// One sprite rendering with the device state it was drawn in.
struct RenderRecord {
    const void* object = nullptr;
    uint32_t vertices = 0;
    uint32_t blendOp = 0, sourceBlend = 0, destBlend = 0;
    bool filtered = false;
};

// Keeps every rendering (with its blend and filter state) and every quad
// request, and hands each record on to the recorder that was installed.
class StateRecorder final : public IKestaDrawRecorder {
public:
    StateRecorder();
    ~StateRecorder() override;
    StateRecorder(const StateRecorder&) = delete;
    StateRecorder& operator=(const StateRecorder&) = delete;

    void Record(const KestaDrawRequest& request) override;
    void Clear();

    std::vector<RenderRecord> renders;  // renderings that drew something
    std::vector<KestaDrawRequest> squares;  // DrawSquare requests (texture name cleared)
    std::vector<KestaDrawRequest> strings;  // font strings (texture name and text cleared)

private:
    IKestaDrawRecorder* m_next;
};

// The device's blend state that Kesta3D::SetBlendingType(code) gives.
RenderRecord BlendOf(int32_t code);
bool SameBlend(const RenderRecord& a, const RenderRecord& b);

// What a rendering drew: "s<slot>" for a sprite of g_SpriteTable, "f<entry>"
// for a sheet of a font of g_FontTable, "?" otherwise.
std::string QueueName(const void* object);
std::vector<std::string> QueueNames(const std::vector<RenderRecord>& renders);

// The back buffer's pixel (ARGB) and its comparison with a golden frame.
uint32_t BackBufferPixel(int x, int y);
::testing::AssertionResult FrameMatchesGolden(const std::string& name);

}  // namespace shelltest
