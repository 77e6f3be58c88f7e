// Font sprites: the fixed-pitch and proportional layouts, where the pen ends,
// single characters, the sheets' sprites, the frame cycle, and the handle
// calls with their records.
#include "engine/gfx/CFontSprite2D.h"
#include "engine/gfx/CSprite2D.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/KestaDrawRecorder.h"
#include "engine/gfx/KestaFontSprite.h"

#include "tests/engine/gfx/FontTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Rectangles compared and printed by the tests (found by argument lookup,
// so beside the record's own namespace).
static bool operator==(const KestaRect& a, const KestaRect& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

[[maybe_unused]] static std::ostream& operator<<(std::ostream& out, const KestaRect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace enginetest {
namespace {

constexpr float kZ = 32767.0f;
constexpr KestaColor kColor = 0xFF204060;

// The destination rectangles of the quads a sprite stored since Begin: each
// quad's first triangle is (top left, top right, bottom right), moved by the
// half-pixel texel-centre offset.
std::vector<KestaRect> Quads(const CSprite2D* sprite)
{
    std::vector<KestaRect> quads;
    // Six vertices make a quad. A null sprite gives an empty list, and a last group of fewer than
    // six is left out.
    for (uint32_t i = 0; sprite && i + 6 <= sprite->GetStoredVertexCount(); i += 6) {
        const Vertex2D tl = sprite->GetStoredVertex(i), br = sprite->GetStoredVertex(i + 2);
        // Undoes the half-pixel offset: a corner stored at 100.5 is reported as 101. Width and
        // height are differences, in which the offset cancels out.
        quads.push_back({tl.x + 0.5f, tl.y + 0.5f, br.x - tl.x, br.y - tl.y});
    }
    return quads;
}

// Puts two sheet images and two font files on disk before each test. The fonts differ in size: 20
// halves to a whole 10, while 21 halves to 10.5 and brings out where positions are rounded.
class FontSpriteTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // The paths must be the sheet names in SmallZotFont plus the ".tga" that Load passes, or
        // the font finds no sheets.
        WriteSheetImage("font/t_00.tga");
        WriteSheetImage("font/t_01.tga");
        Write("t20.zot", ZotBytes(SmallZotFont(20)));
        Write("t21.zot", ZotBytes(SmallZotFont(21)));
    }

    Held<CFontSprite2D> Load(const char* file = "t20.zot")
    {
        Held<CFontSprite2D> font(KestaFontSprite::Create(file, ".tga", 1, 600, false, FORMAT_TEXTURE));
        // EXPECT, because ASSERT cannot be used in a function that returns a value; callers
        // therefore check the holder again before using it.
        EXPECT_TRUE(font) << file;
        return font;
    }
};

// A full cell is size + spacing and a half cell is half of that: with spacing 2 on the 20-pixel
// font, 22 and 11. So "AあB" ends at 100 + 11 + 22 + 11 = 144, whatever the widths in the glyph
// records.
TEST_F(FontSpriteTest, FixedPitchCellsAreTheFontSizeAndTheSpacing)
{
    Held<CFontSprite2D> font = Load();
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->IsHalfWidth());
    const struct {
        int32_t spacing;
        const char* text;
        KestaPoint end;
        const char* why;
    } cases[] = {
        {2, "A", {111, 50}, "a single-byte character: half a cell"},
        {2, "あ", {122, 50}, "a full-width character: a cell"},
        {2, "AあB", {144, 50}, "mixed"},
        {2, "C", {122, 50}, "a character without a glyph: a cell"},
        {2, "\xFD\x40", {122, 50}, "a code outside the index: a cell"},
        {2, "U", {111, 50}, "a record on no sheet advances as drawn"},
        {2, "\t", {188, 50}, "a tab: four cells"},
        {2, "\b", {78, 50}, "a backspace: back a cell"},
        {2, " ", {111, 50}, "a space: half a cell"},
        {1, "AAA", {131, 50}, "half cells of 10.5 add up as floats"},
        {0, "AB\nA", {110, 70}, "a line feed: back to x, down by the font size"},
        {2, "AB\rA", {111, 72}, "measured, a line moves down by size + spacing"},
        {2, "", {100, 50}, "nothing"},
    };
    // Begin sets the spacing, so each case starts its own frame. Three half cells of 10.5 make
    // 31.5 and the end is 131: the fraction is dropped once at the end, not at each character,
    // which would give 130.
    for (const auto& c : cases) {
        font->Begin(c.spacing);
        const KestaPoint end = font->GetStringEnd(c.text, 100, 50);
        EXPECT_EQ(end.x, c.end.x) << c.why;
        EXPECT_EQ(end.y, c.end.y) << c.why;
    }
    font->ClearHalfWidth();
    font->Begin(2);
    EXPECT_EQ(font->GetStringEnd("AB", 0, 0).x, 44) << "with the flag cleared, every character takes a cell";
    EXPECT_EQ(font->GetStringEnd(nullptr, 3, 4).x, 3);
}

// The cells are those of the measuring test, now checked by the quads they leave on each sheet's
// sprite.
TEST_F(FontSpriteTest, FixedPitchQuadsSitAtTheBearingOfEachCell)
{
    Held<CFontSprite2D> font = Load();
    ASSERT_TRUE(font);
    font->Begin(2);
    font->DrawString("AB\nあUA", 100, 50, kZ, kColor);
    // A at 100 + A 1; B at 111 + 0; the line feed moves down 20 (not 22);
    // あ at 100 - 1 on sheet 1; U draws nothing; A at 122 + 11 + 1.
    EXPECT_EQ(Quads(font->GetSprite(0)),
              (std::vector<KestaRect>{{101, 50, 12, 22}, {111, 50, 11, 22}, {134, 70, 12, 22}}));
    EXPECT_EQ(Quads(font->GetSprite(1)), (std::vector<KestaRect>{{99, 70, 22, 22}}));
    // The source is the glyph's cell on its sheet (64 x 32 pixels).
    const Vertex2D b0 = font->GetSprite(0)->GetStoredVertex(6), b2 = font->GetSprite(0)->GetStoredVertex(8);
    EXPECT_FLOAT_EQ(b0.uv[0][0], 12.0f / 64);
    EXPECT_FLOAT_EQ(b0.uv[0][1], 0.0f);
    EXPECT_FLOAT_EQ(b2.uv[0][0], 23.0f / 64);
    EXPECT_FLOAT_EQ(b2.uv[0][1], 22.0f / 32);
    EXPECT_EQ(b0.diffuse, kColor);
    EXPECT_FLOAT_EQ(b0.z, kZ / 65535.0f);

    // An empty string and a null one queue nothing; Begin drops the frame.
    font->Begin(0);
    font->DrawString("", 0, 0, kZ, kColor);
    font->DrawString(nullptr, 0, 0, kZ, kColor);
    font->DrawStringP("", 0, 0, kZ, kColor);
    EXPECT_EQ(font->GetSprite(0)->GetRequestedVertexCount(), 0u);
    EXPECT_EQ(font->GetSprite(1)->GetRequestedVertexCount(), 0u);
}

// A glyph is placed one pixel past the pen and moves it on by its cell width plus that pixel; the
// bearings in the record play no part. あ shows it: with the pen at 35 its A of -1 would pull it
// left, yet it lands on 36.
TEST_F(FontSpriteTest, ProportionalGlyphsTakeTheirCellAndAPixel)
{
    Held<CFontSprite2D> font = Load();
    ASSERT_TRUE(font);
    font->Begin(5);  // no effect on proportional layout
    font->DrawStringP("AB あ\tA", 0, 10, kZ, kColor);
    // A at 0 + 1, pen 13; B at 14, pen 25; space 10 (35); あ at 36, pen 58;
    // tab 80 (138); A at 139.
    EXPECT_EQ(Quads(font->GetSprite(0)),
              (std::vector<KestaRect>{{1, 10, 12, 22}, {14, 10, 11, 22}, {139, 10, 12, 22}}));
    EXPECT_EQ(Quads(font->GetSprite(1)), (std::vector<KestaRect>{{36, 10, 22, 22}}));

    // A backspace goes back by the whole font size: "A\bB" is 13 - 20 + 12 = 5. C has no record
    // and takes half the size, 10, while U has one and takes 12 + 1 although it is on no sheet.
    const struct {
        const char* text;
        int32_t x, y;
    } ends[] = {
        {"AB", 25, 0},  {"A\bB", 5, 0}, {"C", 10, 0}, {"U", 13, 0},
        {"A\nB", 12, 20}, {"\t", 80, 0}, {" ", 10, 0},
    };
    for (const auto& e : ends) {
        const KestaPoint end = font->GetStringEndP(e.text, 0, 0);
        EXPECT_EQ(end.x, e.x) << e.text;
        EXPECT_EQ(end.y, e.y) << e.text;
    }
}

TEST_F(FontSpriteTest, ProportionalSpacesAreFloatWhenDrawnAndWholeWhenMeasured)
{
    Held<CFontSprite2D> font = Load("t21.zot");
    ASSERT_TRUE(font);
    font->Begin(0);
    font->DrawStringP("  A", 0, 0, kZ, kColor);
    // Two spaces of 10.5 put A at 21 + 1; measured, they are 10 each.
    EXPECT_EQ(Quads(font->GetSprite(0)), (std::vector<KestaRect>{{22, 0, 12, 23}}));
    EXPECT_EQ(font->GetStringEndP("  A", 0, 0).x, 20 + 13);
    EXPECT_EQ(font->GetStringEndP("C", 0, 0).x, 10) << "a missing character: size / 2 in whole pixels";
    // Fixed pitch gives the missing C a full cell of 21 and A half a cell, 10.5; the sum of 31.5
    // is cut to 31.
    EXPECT_EQ(font->GetStringEnd("CA", 0, 0).x, 21 + 10);
}

// The return value is the number of bytes read for the first character, and 0 when there is no
// character or no record for it.
TEST_F(FontSpriteTest, SingleCharactersStretchOverTheirRectangle)
{
    Held<CFontSprite2D> font = Load();
    ASSERT_TRUE(font);
    font->Begin(0);
    const KestaRect dest{40, 60, 100, 50};
    EXPECT_EQ(font->DrawChar("AB", dest, kZ, kColor), 1);
    EXPECT_EQ(font->DrawChar("あ", dest, kZ, kColor), 2);
    EXPECT_EQ(font->DrawChar("C", dest, kZ, kColor), 0);
    EXPECT_EQ(font->DrawChar("", dest, kZ, kColor), 0);
    EXPECT_EQ(font->DrawChar(nullptr, dest, kZ, kColor), 0);
    EXPECT_EQ(font->DrawChar("U", dest, kZ, kColor), 1) << "a record on no sheet still counts its bytes";
    // One quad on each sheet: C, U, the empty and the null string have queued nothing. The quad is
    // the rectangle itself, with neither bearing nor cell size applied.
    EXPECT_EQ(Quads(font->GetSprite(0)), (std::vector<KestaRect>{dest}));
    EXPECT_EQ(Quads(font->GetSprite(1)), (std::vector<KestaRect>{dest}));

    // Turned a quarter clockwise about its centre, a square's top-left
    // corner lands where its top-right one was.
    font->Begin(0);
    const KestaRect square{10, 10, 40, 40};
    // 16384 is the quarter turn, of 65536 to the full circle. The corner (10, 10) turns about (30,
    // 30) to (50, 10).
    EXPECT_EQ(font->DrawCharRotate("A", square, kZ, kColor, 16384), 1);
    const Vertex2D turned = font->GetSprite(0)->GetStoredVertex(0);
    EXPECT_NEAR(turned.x + 0.5f, 50.0f, 1e-3);
    EXPECT_NEAR(turned.y + 0.5f, 10.0f, 1e-3);
    font->Begin(0);
    EXPECT_EQ(font->DrawCharRotateXYZ("あ", square, kZ, kColor, 0, 0, 0), 2);
    EXPECT_EQ(Quads(font->GetSprite(1)), (std::vector<KestaRect>{square}));
}

// Sizes are the cell width and height of the first character alone: "あい" gives 22 by 22 and 2
// bytes. A character without a record returns 0 and sets both sizes to -1, so a stale value is not
// taken for a size.
TEST_F(FontSpriteTest, CharacterSizesAndMetricsComeFromTheRecords)
{
    Held<CFontSprite2D> font = Load();
    ASSERT_TRUE(font);
    int32_t w = 0, h = 0;
    EXPECT_EQ(font->GetCharSize("B", &w, &h), 1);
    EXPECT_EQ((std::vector<int32_t>{w, h}), (std::vector<int32_t>{11, 22}));
    EXPECT_EQ(font->GetCharSize("あい", &w, &h), 2);
    EXPECT_EQ((std::vector<int32_t>{w, h}), (std::vector<int32_t>{22, 22}));
    EXPECT_EQ(font->GetCharSize("C", &w, &h), 0);
    EXPECT_EQ((std::vector<int32_t>{w, h}), (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(font->GetCharSize("", &w, &h), 0);
    int32_t a = 9, cell = 9, c = 9;
    EXPECT_TRUE(KestaFontSprite::GetCharMetrics(font.get(), "あ", &a, &cell, &c));
    EXPECT_EQ((std::vector<int32_t>{a, cell, c}), (std::vector<int32_t>{-1, 22, -2}));
    EXPECT_EQ(KestaFontSprite::GetCharSize(font.get(), "A", &w, nullptr), 1);
    EXPECT_EQ(w, 12);
}

// Loading one file twice gives two fonts, each with its own sprites over shared sheet textures.
// Each queues by itself: three characters make 18 vertices in the first while the second holds 6.
TEST_F(FontSpriteTest, TwoFontsOfOneFileShareSheetsButNotRequests)
{
    Held<CFontSprite2D> first = Load(), second = Load();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetSheet(0), second->GetSheet(0));
    EXPECT_EQ(first->GetSheet(1), second->GetSheet(1));
    EXPECT_NE(first->GetSprite(0), second->GetSprite(0));
    EXPECT_EQ(first->GetSprite(0)->GetTexture(0), first->GetSheet(0));
    EXPECT_EQ(first->GetSprite(0)->GetCapacity(), 600u);
    EXPECT_EQ(first->GetSprite(0)->GetTextureSets(), 1u);
    first->Begin(0);
    second->Begin(0);
    first->DrawString("AAA", 0, 0, kZ, kColor);
    second->DrawString("A", 0, 0, kZ, kColor);
    EXPECT_EQ(first->GetSprite(0)->GetStoredVertexCount(), 18u);
    EXPECT_EQ(second->GetSprite(0)->GetStoredVertexCount(), 6u);
    // The sheet textures: one reference each for the two fonts and their sprites.
    EXPECT_EQ(first->GetSheet(0)->GetRefCount(), 4u);
    second.reset();
    // Dropping one font gives back its own reference and its sprite's, 4 - 2 = 2; the first font
    // keeps the sheet alive.
    EXPECT_EQ(first->GetSheet(0)->GetRefCount(), 2u);
}

// Queueing between Begin and End is done here before the scene opens; Rendering then sends the
// stored quads inside it.
TEST_F(FontSpriteTest, AFrameRendersEverySheet)
{
    Held<CFontSprite2D> font = Load();
    ASSERT_TRUE(font);
    KestaFontSprite::Begin(font.get(), 0);
    KestaFontSprite::DrawString(font.get(), "AあB", 0, 0, kZ, kColor);
    KestaFontSprite::End(font.get());
    ASSERT_TRUE(Kesta3D::BeginScene());
    KestaFontSprite::Rendering(font.get());
    Kesta3D::EndScene();
    EXPECT_EQ(Device().Count("DrawPrimitive"), 2) << "one draw call a sheet";
    font->Resize(30);
    EXPECT_EQ(font->GetSprite(0)->GetCapacity(), 30u);
    EXPECT_EQ(font->GetSprite(1)->GetCapacity(), 30u);
}

// A font can also be made from a face and the characters it should hold. Rebuild swaps the whole
// set: after it A is gone, 字 can be found, and the sprite takes the new capacity.
TEST_F(FontSpriteTest, FontsBuiltFromAFontGetSpritesAndCanBeRebuilt)
{
    Held<CFont> face = MakeFont(16);
    ASSERT_TRUE(face);
    Held<CFontSprite2D> font(KestaFontSprite::GetManager()->Create("Aあ", 100, face.get(), true, true));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetSheetCount(), 1);
    ASSERT_NE(font->GetSprite(0), nullptr);
    EXPECT_TRUE(font->IsDepthSort());
    EXPECT_EQ(font->GetSprite(0)->GetCapacity(), 100u);
    ASSERT_TRUE(font->Rebuild("漢字", 200));
    EXPECT_EQ(font->GetSprite(0)->GetCapacity(), 200u);
    EXPECT_TRUE(font->GetSprite(0)->IsDepthSort()) << "the sort flag is kept";
    EXPECT_EQ(font->FindGlyph('A'), nullptr);
    EXPECT_NE(font->FindGlyph(Code("字")), nullptr);
    Held<CFontSprite2D> fromFile = Load();
    ASSERT_TRUE(fromFile);
    EXPECT_FALSE(fromFile->Rebuild("A", 10));
    EXPECT_EQ(KestaFontSprite::GetManager()->Create("A", 10, nullptr, false, true), nullptr);
}

// ---- The handle calls ------------------------------------------------------------------

class Recorded final : public IKestaDrawRecorder {
public:
    struct Entry {
        KestaDrawKind kind;
        const void* object;
        std::string font, text;
        KestaRect dest;
        float z;
        KestaColor color;
    };
    void Record(const KestaDrawRequest& r) override
    {
        if (r.kind != KestaDrawKind::Render && r.kind != KestaDrawKind::Square)
            entries.push_back({r.kind, r.object, r.textureName, r.text, r.dest, r.z, r.color});
    }
    std::vector<Entry> entries;
};

TEST_F(FontSpriteTest, HandleCallsAcceptNullAndRecordWhatWasAsked)
{
    CFontSprite2D* none = nullptr;
    KestaFontSprite::Begin(none, 0);
    KestaFontSprite::DrawString(none, "A", 0, 0, kZ, kColor);
    KestaFontSprite::DrawStringP(none, "A", 0, 0, kZ, kColor);
    EXPECT_EQ(KestaFontSprite::DrawChar(none, "A", {0, 0, 1, 1}, kZ, kColor), 0);
    int32_t w = 7;
    EXPECT_EQ(KestaFontSprite::GetCharSize(none, "A", &w, &w), 0);
    EXPECT_FALSE(KestaFontSprite::GetCharMetrics(none, "A", &w, &w, &w));
    KestaFontSprite::End(none);
    KestaFontSprite::Rendering(none);
    KestaFontSprite::Release(none);

    Held<CFontSprite2D> font = Load();
    ASSERT_TRUE(font);
    Recorded recorded;
    // The recorder is a local object and must be taken out again before the test can return. No
    // ASSERT may stand between the two SetRecorder calls, or a failure would leave a pointer to a
    // destroyed recorder.
    KestaDrawRecord::SetRecorder(&recorded);
    KestaFontSprite::Begin(font.get(), 2);
    KestaFontSprite::DrawString(font.get(), "あA", 10, 20, 100.0f, 0x80FFFFFF);
    KestaFontSprite::DrawStringP(font.get(), "B", 30, 40, 200.0f, 0xFF000000);
    KestaFontSprite::DrawChar(font.get(), "A", {1, 2, 3, 4}, 5.0f, 0xFF00FF00);
    KestaFontSprite::End(font.get());
    KestaDrawRecord::SetRecorder(nullptr);
    ASSERT_EQ(recorded.entries.size(), 5u);
    const auto& s = recorded.entries[1];
    EXPECT_EQ(s.kind, KestaDrawKind::FontString);
    EXPECT_EQ(s.object, font.get());
    EXPECT_NE(s.font.find("t20.zot"), std::string::npos) << "the font by its file";
    EXPECT_EQ(s.text, "あA");
    // A string is recorded with a position but no size, DrawChar with its whole rectangle. Depth
    // is kept as passed, 100, not divided by 65535.
    EXPECT_EQ(s.dest, (KestaRect{10, 20, 0, 0}));
    EXPECT_EQ(s.z, 100.0f);
    EXPECT_EQ(s.color, 0x80FFFFFFu);
    EXPECT_EQ(recorded.entries[2].kind, KestaDrawKind::FontStringP);
    EXPECT_EQ(recorded.entries[2].text, "B");
    EXPECT_EQ(recorded.entries[3].kind, KestaDrawKind::FontChar);
    EXPECT_EQ(recorded.entries[3].dest, (KestaRect{1, 2, 3, 4}));
    EXPECT_EQ(recorded.entries[0].kind, KestaDrawKind::Begin);
    EXPECT_EQ(recorded.entries[4].kind, KestaDrawKind::End);
}

TEST_F(FontSpriteTest, AFontThatCannotBeLoadedIsNull)
{
    UseLogFile();
    EXPECT_EQ(KestaFontSprite::Create("absent.zot", ".tga", 1, 100, false, FORMAT_TEXTURE), nullptr);
    Write("bad.zot", Bytes(30000, 'x'));
    EXPECT_EQ(KestaFontSprite::Create("bad.zot", ".tga", 1, 100, false, FORMAT_TEXTURE), nullptr);
    Held<CFontSprite2D> font = Load();
    ASSERT_TRUE(font);
    // Copied now because the name is needed after the font is gone. The log is read after the
    // release so that the line written on destruction is in it.
    const std::string name = font->GetName();
    font.reset();
    const std::string log = LogText();
    EXPECT_NE(log.find("CFontSprite2D::Create"), std::string::npos);
    EXPECT_NE(log.find("SHEET COUNT [ 2 ]"), std::string::npos);
    EXPECT_NE(log.find("Failed!"), std::string::npos);
    EXPECT_NE(log.find("CFontSprite2D Destruct [" + name + "]"), std::string::npos);
}

TEST_F(FontSpriteTest, FinalizingTheModuleReleasesWhatIsStillHeld)
{
    // A bare pointer, not Held: Finalize frees the font, and a holder would release it a second
    // time.
    CFontSprite2D* font = KestaFontSprite::Create("t20.zot", ".tga", 1, 100, false, FORMAT_TEXTURE);
    ASSERT_NE(font, nullptr);
    CTexture* sheet = font->GetSheet(0);
    // The test's own reference keeps the sheet alive past Finalize so that its count can still be
    // read: 3 before, for the font, its sprite and the test, and 1 after.
    sheet->AddRef();
    const uint32_t before = sheet->GetRefCount();
    KestaFontSprite::Finalize();
    EXPECT_EQ(KestaFontSprite::GetManager(), nullptr);
    EXPECT_EQ(sheet->GetRefCount(), before - 2) << "the font and its sprite let go of the sheet";
    sheet->Release();
    // Started again so that TearDown finalizes a running module, as after the other tests.
    ASSERT_TRUE(KestaFontSprite::Initialize());
}

}  // namespace
}  // namespace enginetest
