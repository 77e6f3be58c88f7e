// Markup laid out into glyphs over a font layer of fixed metrics (13 pixels
// a single byte, 26 a double byte), and the typing schedule and countdown
// of a typing message.
#include "game/adv/DrawFunctionLayer.h"
#include "game/adv/ImageDrawObject.h"
#include "game/adv/MessageCallbacks.h"
#include "game/adv/MessageParser.h"
#include "game/adv/MessageStrings.h"
#include "game/adv/MessageStructures.h"
#include "game/adv/TextChangeObject.h"
#include "game/adv/TextDrawObject.h"
#include "tests/game/adv/FakeLayers.h"
#include "tests/game/adv/StubFontLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Shift-JIS bytes.
const std::string kA = "\x82\xA0";     // あ
const std::string kI = "\x82\xA2";     // い
const std::string kU = "\x82\xA4";     // う
const std::string kJi = "\x8E\x9A";    // 字
const std::string kTen = "\x81\x41";   // 、
const std::string kMaru = "\x81\x42";  // 。

// One callback call as the layout made it. The object is shared, so x() and y() read its position
// when they are called, not a copy taken during layout.
struct Glyph {
    int type;
    std::string bytes;
    std::shared_ptr<IDrawObject> object;
    float x() const { return object->GetPosition().x; }
    float y() const { return object->GetPosition().y; }
};

class MessageLayout : public ::testing::Test {
protected:
    MessageStructureList Parse(const std::string& markup)
    {
        // The parser is a temporary that is gone when this returns, so the nodes must stand on
        // their own. Pointer and size are passed, so a zero byte does not end the markup.
        return MessageParser(markup.data(), markup.size()).parseAll();
    }

    // Lays the markup out from `pen` (also the line start) with line step
    // 39, collecting every glyph.
    std::vector<Glyph> LayOut(const std::string& markup, CADVPoint pen, const CADVRect* area = nullptr)
    {
        std::vector<Glyph> glyphs;
        const MessageGlyphCallback collect = [&glyphs](int type, const char* bytes, int32_t count,
                                                       const std::shared_ptr<IDrawObject>& object) {
            glyphs.push_back({type, std::string(bytes, static_cast<size_t>(count)), object});
        };
        // Copied before the loop because `pen` moves with each node. A line break inside a later
        // node must still go back to the x at which the whole markup began.
        const CADVPoint lineStart = pen;
        for (const auto& node : Parse(markup)) {
            CADVPoint next;
            node->layout(settings, container, lineStart, pen, 39, collect, area, next);
            pen = next;
        }
        // The pen after the last node is kept in the fixture, so a test can check where following
        // text would start. Each LayOut call overwrites it.
        end = pen;
        return glyphs;
    }

    static std::vector<Glyph> OfType(const std::vector<Glyph>& glyphs, int type)
    {
        std::vector<Glyph> out;
        for (const auto& g : glyphs)
            if (g.type == type)
                out.push_back(g);
        return out;
    }

    // Declared before `container`, which takes it in its initialiser; members are built in
    // declaration order. The container gets a null draw layer because these tests only measure and
    // place glyphs. A test that draws has to pass layers of its own.
    std::shared_ptr<StubFontLayer> font = std::make_shared<StubFontLayer>();
    DrawFunctionLayer container{nullptr, font};
    MessageSettings settings;
    CADVPoint end;
};

struct Position {
    float x, y;
};

void ExpectPositions(const std::vector<Glyph>& glyphs, const std::vector<Position>& expected, const std::string& what)
{
    // The size check comes first because the loop indexes `expected` by glyph number. A failed
    // ASSERT leaves only this helper, so the calling test carries on with its next checks.
    ASSERT_EQ(glyphs.size(), expected.size()) << what;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(glyphs[i].x(), expected[i].x) << what << " glyph " << i;
        EXPECT_EQ(glyphs[i].y(), expected[i].y) << what << " glyph " << i;
    }
}

TEST_F(MessageLayout, PlainTextWalksCharactersBreaksAndFeedsLines)
{
    // With a spacing of 2 a single byte advances the pen by 15 and a double byte by 28. In the
    // mixed case A goes to 100, the double byte to 115 and b to 143, and the pen ends at 158.
    settings.letterSpacing = 2;
    const CADVRect area(100, 200, 100, 50);
    struct Case {
        std::string markup;
        const CADVRect* area;
        std::vector<Position> glyphs;
        Position end;
    } cases[] = {
        // 100 + 3 x 28 = 184; 184 + 26 > 200 starts a new line.
        {kA + kA + kA + kA, &area, {{100, 200}, {128, 200}, {156, 200}, {100, 239}}, {128, 239}},
        {kA + kA + kA + kA, nullptr, {{100, 200}, {128, 200}, {156, 200}, {184, 200}}, {212, 200}},
        {"A\nB", &area, {{100, 200}, {100, 239}}, {115, 239}},
        {"\n\n", &area, {}, {100, 278}},
        {"A" + kA + "b", nullptr, {{100, 200}, {115, 200}, {143, 200}}, {158, 200}},
        // A lead byte without its trail byte is a character of its own.
        {"\x82", nullptr, {{100, 200}}, {115, 200}},
        {"\x82\x20", nullptr, {{100, 200}, {115, 200}}, {130, 200}},
    };
    // The area only decides where lines break: the same four characters end at 212 on one line
    // when it is null. A break in the markup adds one line step of 39, so two of them end at 200 +
    // 78 = 278 without giving any glyph.
    for (const auto& c : cases) {
        const auto glyphs = LayOut(c.markup, CADVPoint(100, 200), c.area);
        ExpectPositions(glyphs, c.glyphs, c.markup);
        EXPECT_EQ(end.x, c.end.x) << c.markup;
        EXPECT_EQ(end.y, c.end.y) << c.markup;
        for (const auto& g : glyphs)
            EXPECT_EQ(g.type, MESSAGE_BODY);
    }
    const auto glyphs = LayOut("A" + kA, CADVPoint(0, 0));
    EXPECT_EQ(dynamic_cast<TextDrawObject&>(*glyphs[1].object).glyph(), ADV_string(kA.c_str()));
    EXPECT_EQ(glyphs[1].bytes, kA);
}

TEST_F(MessageLayout, TextMeasuresItsLastLine)
{
    // The spacing counts between characters but not after the last: AB is 13 + 2 + 13 = 28 wide.
    // After a line break the rectangle describes the new line, so C and a double byte start at x
    // 0, y 49 and are 13 + 2 + 26 = 41 wide. The nested tag starts at 50 + 28 = 78, the right edge
    // of AB without spacing. Ruby text adds nothing to the width of its base.
    settings.letterSpacing = 2;
    struct Case {
        std::string markup;
        float x, y, width;
    } cases[] = {
        {"", 50, 10, 0},
        {"AB", 50, 10, 28},
        {"AB\nC" + kA, 0, 49, 41},
        {"A\n\n", 0, 88, 0},
        {"<red>AB<red>C</red></red>", 78, 10, 13},
        {"<rubi:" + kA + kA + kA + ">A" + kA + "</rubi>", 50, 10, 41},
    };
    for (const auto& c : cases) {
        const auto nodes = Parse(c.markup);
        // Filled with -1, which no case expects, so a field that measure leaves unwritten fails
        // the checks below.
        CADVRect out(-1, -1, -1, -1);
        // Empty markup parses to no nodes at all, so the empty case measures an empty text node
        // built by hand. It must still report the pen position and the full line height of 26.
        if (!nodes.empty())
            nodes[0]->measure(settings, container, CADVPoint(0, 10), CADVPoint(50, 10), 39, out);
        else
            TextMessageStructure(ADV_string()).measure(settings, container, CADVPoint(0, 10), CADVPoint(50, 10), 39,
                                                       out);
        EXPECT_EQ(out.p.x, c.x) << c.markup;
        EXPECT_EQ(out.p.y, c.y) << c.markup;
        EXPECT_EQ(out.Sx, c.width) << c.markup;
        EXPECT_EQ(out.Sy, 26.0f) << c.markup;
    }
    // Measuring the option and ruby cases must leave the body font selected, or the next
    // measurement would use the wrong widths.
    EXPECT_EQ(font->getSize(), 26);
}

TEST_F(MessageLayout, RubyIsCentredAboveItsBase)
{
    settings.rubyColour = 0xFFABCDEF;
    // Differs from rubyColour so that the two font changes can be told apart: the first must carry
    // the ruby colour, the second the colour that the font layer had before.
    font->colour = 0xFF102030;
    struct Case {
        std::string ruby;
        int32_t rubySpacing;
        std::vector<Position> rubyGlyphs;
    } cases[] = {
        // (26 - 39) x 0.5 = -6.5 truncates to -6.
        {"ABC", 0, {{94, 187}, {107, 187}, {120, 187}}},
        // (26 - 41) x 0.5 = -7.5 truncates to -7.
        {"ABC", 1, {{93, 187}, {107, 187}, {121, 187}}},
        {"A", 0, {{106, 187}}},
        {kA + kA, 0, {{87, 187}, {113, 187}}},
    };
    // The offset is half of base width minus ruby width, cut toward zero on both sides. A single A
    // gives (26 - 13) x 0.5 = 6.5, so 106; two double bytes give (26 - 52) x 0.5 = -13, so 87. All
    // ruby sits 13 pixels above the base line, at 200 - 13 = 187.
    for (const auto& c : cases) {
        settings.rubyLetterSpacing = c.rubySpacing;
        const auto glyphs = LayOut("<rubi:" + c.ruby + ">" + kJi + "</rubi>X", CADVPoint(100, 200));
        // The glyphs come as base, change to the ruby font, ruby characters, change back, X. The
        // shortest case therefore gives five, and this check covers the indexing from both ends
        // below.
        ASSERT_GE(glyphs.size(), 4u);
        EXPECT_EQ(glyphs[0].type, MESSAGE_BODY);
        EXPECT_EQ(glyphs[0].bytes, kJi);
        EXPECT_EQ(glyphs[0].x(), 100);
        ExpectPositions(OfType(glyphs, MESSAGE_RUBY), c.rubyGlyphs, c.ruby);
        const auto changes = OfType(glyphs, MESSAGE_FONT_CHANGE);
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(glyphs[1].type, MESSAGE_FONT_CHANGE) << "the ruby font before the ruby glyphs";
        const auto& toRuby = dynamic_cast<TextChangeObject&>(*changes[0].object);
        EXPECT_EQ(toRuby.size(), 13);
        EXPECT_EQ(toRuby.textColour(), 0xFFABCDEFu);
        const auto& back = dynamic_cast<TextChangeObject&>(*changes[1].object);
        EXPECT_EQ(back.size(), 26);
        EXPECT_EQ(back.textColour(), 0xFF102030u);
        EXPECT_EQ(glyphs[glyphs.size() - 2].type, MESSAGE_FONT_CHANGE) << "the body font again after them";
        EXPECT_EQ(glyphs.back().bytes, "X");
        EXPECT_EQ(glyphs.back().x(), 126) << "the text goes on after the base";
        EXPECT_EQ(glyphs.back().y(), 200);
    }
    EXPECT_EQ(font->getSize(), 26);
}

TEST_F(MessageLayout, RubyBaseMovesToTheNextLineWhole)
{
    // The right edge is 100 + 100 = 200. In the first layout the base would run from 152 to 204,
    // so both of its characters move down together although the first alone would fit. In the
    // second the base is 5 x 26 = 130 wide; it moves down even from the start of a line and then
    // runs past the edge, ending at 230.
    const CADVRect area(100, 200, 100, 100);
    auto glyphs = OfType(LayOut(kA + kA + "<rubi:r>" + kA + kA + "</rubi>", CADVPoint(100, 200), &area), MESSAGE_BODY);
    ExpectPositions(glyphs, {{100, 200}, {126, 200}, {100, 239}, {126, 239}}, "base after two");
    glyphs = OfType(LayOut("<rubi:r>" + kA + kA + kA + kA + kA + "</rubi>", CADVPoint(100, 200), &area), MESSAGE_BODY);
    ExpectPositions(glyphs, {{100, 239}, {126, 239}, {152, 239}, {178, 239}, {204, 239}},
                    "a base wider than the area is never broken");
    EXPECT_EQ(end.x, 230);
}

TEST_F(MessageLayout, IconsTakeTheLookupsRectangle)
{
    settings.iconCallback = DefaultIconLookup;
    settings.letterSpacing = 3;
    const auto glyphs = LayOut("<icon:heart/>A", CADVPoint(100, 200));
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].type, MESSAGE_ICON);
    EXPECT_EQ(glyphs[0].bytes, "");
    auto& icon = dynamic_cast<ImageDrawObject&>(*glyphs[0].object);
    EXPECT_EQ(icon.GetPosition().x, 100);
    EXPECT_EQ(icon.SetSrcRect().Sx, 26);
    EXPECT_EQ(icon.baseColour(), 0xFFFFFFFFu);
    EXPECT_EQ(glyphs[1].x(), 100 + 26 + 3) << "the next character on the icon's line";
    EXPECT_EQ(glyphs[1].y(), 200);

    // The break test uses the size that the previous lookup gave.
    IconMessageStructure node;
    node.setArgument(ADV_string("i"));
    const CADVRect area(100, 200, 40, 100);
    CADVPoint out;
    // The right edge is 140 and the icon would reach 120 + 26 = 146, yet it stays on the line
    // because this node has had no lookup yet. The empty glyph callback shows that layout can run
    // for its pen position alone.
    node.layout(settings, container, CADVPoint(100, 200), CADVPoint(120, 200), 39, {}, &area, out);
    EXPECT_EQ(out.x, 120 + 26 + 3);
    EXPECT_EQ(out.y, 200);
    // The same call on the same node now breaks: the width of 26 is known from the first call, so
    // the icon goes to x 100 on the next line. Reusing a node can thus change its layout.
    node.layout(settings, container, CADVPoint(100, 200), CADVPoint(120, 200), 39, {}, &area, out);
    EXPECT_EQ(out.x, 100 + 26 + 3);
    EXPECT_EQ(out.y, 239);

    // An icon gets its rectangle and colour from the lookup, so without one the layout throws
    // instead of leaving a gap.
    settings.iconCallback = nullptr;
    EXPECT_THROW(LayOut("<icon:heart/>", CADVPoint(0, 0)), MarkupError);
}

TEST_F(MessageLayout, OptionsChangeTheFontAroundTheirContent)
{
    settings.textTagCallback = ApplyMessageTagOption;
    // Flags that the text adds by itself. They show up in the font selected inside a tag but not
    // in the font change objects: for tume the change carries 0x8000 and the text selects 0x8000 |
    // 0x0003 = 0x8003.
    settings.fontFlags = 0x0003;
    font->colour = 0xFF445566;
    struct Case {
        std::string tag;
        int32_t size;
        uint16_t flags;
        uint32_t colour;
        std::pair<int32_t, uint16_t> textFont;  // what the text inside selects
    } cases[] = {
        {"red", 26, 0, 0xFFFF0000, {26, 0x0003}},
        {"color:0xFFFF0000", 26, 0, 0xFFFF0000, {26, 0x0003}},
        {"tume", 26, 0x8000, 0xFF445566, {26, 0x8003}},
        {"size:18", 18, 0, 0xFF445566, {26, 0x0003}},
        {"unknown:1", 26, 0, 0xFF445566, {26, 0x0003}},
    };
    for (const auto& c : cases) {
        // The stub keeps adding to this list, so it is emptied for each case; otherwise index 1
        // below would refer to the first case's selections.
        font->selected.clear();
        // The closing tag repeats the name without its argument, so "size:18" is closed by "size".
        // Without a colon find returns npos and substr keeps the whole tag.
        const std::string name = c.tag.substr(0, c.tag.find(':'));
        const auto glyphs = LayOut("<" + c.tag + ">A</" + name + ">B", CADVPoint(0, 0));
        ASSERT_EQ(glyphs.size(), 4u) << c.tag;
        const auto& open = dynamic_cast<TextChangeObject&>(*glyphs[0].object);
        EXPECT_EQ(open.size(), c.size) << c.tag;
        EXPECT_EQ(open.flags(), c.flags) << c.tag;
        EXPECT_EQ(open.textColour(), c.colour) << c.tag;
        const auto& close = dynamic_cast<TextChangeObject&>(*glyphs[2].object);
        EXPECT_EQ(close.size(), 26) << c.tag;
        EXPECT_EQ(close.flags(), 0) << c.tag;
        EXPECT_EQ(close.textColour(), 0xFF445566u) << c.tag;
        EXPECT_EQ(glyphs[1].x(), 0) << c.tag;
        EXPECT_EQ(glyphs[3].x(), 13) << c.tag << ": positions are measured in the body font";
        // The option's font, then the text's own, then back.
        ASSERT_GE(font->selected.size(), 2u) << c.tag;
        // For "size:18" the font change object carries 18, but the text inside selects 26 again
        // for measuring. That is why B stands at 13 in each case, whatever size the tag asks for.
        EXPECT_EQ(font->selected[1], c.textFont) << c.tag;
        EXPECT_EQ(font->getSize(), 26) << c.tag;
        EXPECT_EQ(font->getFlags(), 0) << c.tag;
        EXPECT_EQ(font->getColor(), 0xFF445566u) << c.tag;
    }
}

TEST_F(MessageLayout, SizesWithoutAFontKeepTheCurrentOne)
{
    settings.textTagCallback = ApplyMessageTagOption;
    // Zero, a negative number, numbers too large for a font and a word that is no number. None may
    // reach the font layer as a selection: every size selected during the layout has to be the
    // current 26.
    for (const char* size : {"0", "-5", "99999999999", "70000", "x"}) {
        font->selected.clear();
        const auto glyphs = LayOut(std::string("<size:") + size + ">A</size>", CADVPoint(0, 0));
        ASSERT_EQ(glyphs.size(), 3u) << size;
        for (const auto& selected : font->selected)
            EXPECT_EQ(selected.first, 26) << size;
        EXPECT_EQ(font->getSize(), 26) << size;
    }
}

TEST_F(MessageLayout, StringsAreWhiteWhateverTheTextColour)
{
    settings.textTagCallback = ApplyMessageTagOption;
    // Blue in the settings and green in the font layer, so that the white expected from makeString
    // cannot come from either. The message made at the end of the test does take the blue.
    settings.textColour = 0xFF0000FF;
    font->colour = 0xFF00FF00;
    CADVRect out;
    auto string = makeString(container, CADVPoint(10, 20), ADV_string("A<red>B</red>C"), settings, out);
    // The rectangle starts at 0 although the string is placed at x 10. Its height is the body line
    // of 26 plus 13 for a ruby row, and that row is why the characters below are drawn at y 20 +
    // 13 = 33.
    EXPECT_EQ(out.p.x, 0);
    EXPECT_EQ(out.Sx, 39);
    EXPECT_EQ(out.Sy, 26 + 13);
    EXPECT_EQ(font->getColor(), 0xFF00FF00u) << "the font layer's colour is restored";

    // Drawn in order, the glyphs' font changes give each character its colour.
    RecordingDrawLayer draw;
    RecordingFontLayer record;
    string->Tick(false);
    string->Draw(draw, record, string->currentRect(), string->currentColour());
    std::vector<std::string> colours;
    std::string current;
    // The log is replayed in order: each "color" line holds until the next one, and each "char"
    // line is paired with the colour in force. The fixed substr lengths fit a one-byte character
    // and two coordinates of two digits, such as "10 33".
    for (const auto& line : record.log) {
        if (line.rfind("color ", 0) == 0)
            current = line.substr(6);
        if (line.rfind("char ", 0) == 0)
            colours.push_back(line.substr(5, 1) + "=" + current + " at " + line.substr(7, 5));
    }
    EXPECT_EQ(colours, (std::vector<std::string>{"A=FFFFFFFF at 10 33", "B=FFFF0000 at 23 33", "C=FFFFFFFF at 36 33"}));
    // Drawing ends with the change that puts back the size, flags and colour the container's font
    // layer had when the string was built, so text drawn afterwards is not affected.
    EXPECT_EQ(record.log.back(), "select 26 0");
    EXPECT_EQ(record.log[record.log.size() - 2], "color FF00FF00");

    auto sent = makeSentString(settings, container, CADVPoint(10, 20), ADV_string("A"), 0, nullptr);
    EXPECT_EQ(dynamic_cast<TextChangeObject&>(*sent->glyphs().front()).textColour(), 0xFF0000FFu);
}

// ---- Typing -----------------------------------------------------------------

class MessageTyping : public MessageLayout {
protected:
    std::shared_ptr<SentStringDrawObject> Sent(const std::string& markup, int32_t voice = 0)
    {
        // Both callbacks are set on every call, but waits and auto mode are left to the test. They
        // must be in `settings` before this call, since the message is built from them here.
        settings.textTagCallback = ApplyMessageTagOption;
        settings.iconCallback = DefaultIconLookup;
        return makeSentString(settings, container, CADVPoint(40, 500), ADV_string(markup.c_str()), voice, nullptr);
    }

    // Only full alpha counts as shown; a glyph that is still partly transparent is treated as
    // hidden.
    static bool Shown(const IDrawObject& glyph) { return (glyph.currentColour() >> 24) == 0xFF; }
    static bool IsChange(const std::shared_ptr<IDrawObject>& g)
    {
        return dynamic_cast<TextChangeObject*>(g.get()) != nullptr;
    }

    // The frame at which each glyph (font changes left out) becomes opaque.
    static std::vector<int> RevealFrames(SentStringDrawObject& message, int frames = 100)
    {
        std::vector<int> at;
        for (const auto& g : message.glyphs())
            if (!IsChange(g))
                at.push_back(-1);
        // Frames count from 0, so a glyph listed at frame 2 appears in the third Tick. An entry
        // left at -1 was not shown within the given number of frames.
        for (int frame = 0; frame < frames; ++frame) {
            message.Tick(false);
            // Counts only the glyphs that are not font changes, to stay in step with `at`, which
            // has no entry for a change.
            size_t i = 0;
            for (const auto& g : message.glyphs()) {
                if (IsChange(g))
                    continue;
                if (at[i] < 0 && Shown(*g))
                    at[i] = frame;
                if (at[i] >= 0 && !Shown(*g))
                    ADD_FAILURE() << "glyph " << i << " hidden again at frame " << frame;
                ++i;
            }
        }
        return at;
    }

    static int TypingTicks(SentStringDrawObject& message)
    {
        int ticks = 0;
        // The limit ends the loop if the countdown never reaches zero, so a broken schedule fails
        // the comparison instead of hanging the test.
        while (message.remainingFrames() > 0 && ticks < 10000) {
            message.Tick(false);
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(MessageTyping, GlyphsAppearOnTheSchedule)
{
    struct Case {
        std::string markup;
        int32_t characterWait, punctuationWait;
        std::vector<int> frames;
    } cases[] = {
        {kA + kTen + kMaru + kI, 2, 20, {2, 4, 6, 26}},
        {"a" + kTen + "b", 2, 20, {2, 4, 24}},
        {kTen + kTen + kTen + "a", 1, 5, {1, 2, 3, 8}},
        {kTen + "a" + kTen, 1, 5, {1, 6, 7}},
        {"abc", 0, 20, {0, 0, 0}},
        {kA + kI + kU, 0, 0, {0, 0, 0}},
        // Ruby characters and font changes come with the glyph after them.
        {"<red>a</red><rubi:xy>b</rubi>c", 2, 20, {2, 4, 6, 6, 6}},
        {"<icon:i/>a", 3, 20, {3, 6}},
    };
    // The long pause falls only after the last mark of a run. In the first case the marks appear
    // at 4 and 6, one character wait apart, and the next character comes at 6 + 20 = 26. A mark
    // that follows an ordinary character comes after the character wait, as in 1, 6, 7.
    for (const auto& c : cases) {
        settings.characterWait = c.characterWait;
        settings.punctuationWait = c.punctuationWait;
        auto message = Sent(c.markup);
        EXPECT_EQ(RevealFrames(*message), c.frames) << c.markup;
    }
}

TEST_F(MessageTyping, WaitsByGlyphType)
{
    settings.characterWait = 3;
    settings.punctuationWait = 11;
    SentStringDrawObject message(CADVPoint(0, 0), settings);
    // Makes a new object for each call, since the message keeps every glyph it is given; the count
    // of 11 at the end includes those with no wait.
    const auto glyph = [] { return ADV_make_shared<TextDrawObject>(CADVPoint(0, 0), "a", 1); };
    // The return value is the wait that this glyph asks for after itself. A two-byte code is
    // matched whole, so the lone byte 0x81 gets the plain character wait. Ruby gets 0 even for a
    // punctuation code, and so does the unknown type 9.
    EXPECT_EQ(message.scheduleGlyph(MESSAGE_BODY, "a", 1, glyph()), 3);
    EXPECT_EQ(message.scheduleGlyph(MESSAGE_BODY, "\x81\xF4", 2, glyph()), 11);
    EXPECT_EQ(message.scheduleGlyph(MESSAGE_BODY, "\x81\x63", 2, glyph()), 11);
    EXPECT_EQ(message.scheduleGlyph(MESSAGE_BODY, "\x81\x48", 2, glyph()), 11);
    EXPECT_EQ(message.scheduleGlyph(MESSAGE_BODY, "\x81\x49", 2, glyph()), 11);
    EXPECT_EQ(message.scheduleGlyph(MESSAGE_BODY, "\x81\x43", 2, glyph()), 3);
    EXPECT_EQ(message.scheduleGlyph(MESSAGE_BODY, "\x81", 1, glyph()), 3);
    EXPECT_EQ(message.scheduleGlyph(MESSAGE_RUBY, "\x81\x41", 2, glyph()), 0);
    EXPECT_EQ(message.scheduleGlyph(MESSAGE_ICON, "", 0, glyph()), 3);
    EXPECT_EQ(message.scheduleGlyph(MESSAGE_FONT_CHANGE, "", 0, glyph()), 0);
    EXPECT_EQ(message.scheduleGlyph(9, "a", 1, glyph()), 0);
    EXPECT_EQ(message.glyphs().size(), 11u);
}

TEST_F(MessageTyping, TypingLastsByAutoModeAndVoice)
{
    std::string fifteen;  // the last of 15 characters appears at frame 30
    for (int i = 0; i < 15; ++i)
        fifteen += kA;
    struct Case {
        std::string markup;
        bool autoMode;
        int32_t voice;
        int ticks;
    } cases[] = {
        {fifteen, true, 120, 120},
        {fifteen, false, 120, 61},
        {fifteen, true, 0, 90},
        {fifteen, false, 0, 31},
        {fifteen, false, 30, 31},
        // The pause after the last character is not waited: 4 + 60.
        {kA + kMaru, true, 0, 64},
        // The cursor starts one character wait in.
        {"", true, 0, 62},
    };
    settings.characterWait = 2;
    settings.punctuationWait = 20;
    // In auto mode typing lasts until the last character's frame plus 60, or for the voice if that
    // is longer: 30 + 60 = 90 without a voice, 120 with one of 120. Without auto mode or voice it
    // takes 31 ticks, because frame 30 is the 31st.
    for (const auto& c : cases) {
        settings.autoMode = c.autoMode;
        auto message = Sent(c.markup, c.voice);
        EXPECT_EQ(TypingTicks(*message), c.ticks) << c.markup.size() << " bytes, auto " << c.autoMode;
    }

    // Without auto mode typing ends in the tick that shows the last glyph.
    settings.autoMode = false;
    auto message = Sent(fifteen);
    // These ticks are frames 0 to 29, one short of the last character. Index 15 below is the 15th
    // character because the opening font change holds index 0.
    for (int i = 0; i < 30; ++i)
        message->Tick(false);
    EXPECT_GT(message->remainingFrames(), 0);
    EXPECT_FALSE(Shown(*message->glyphs()[15]));
    message->Tick(false);
    EXPECT_EQ(message->remainingFrames(), 0);
    EXPECT_TRUE(Shown(*message->glyphs()[15]));
}

TEST_F(MessageTyping, ASkipShowsEverythingAndEndsTyping)
{
    settings.characterWait = 4;
    auto message = Sent(kA + kI + kTen + "<red>" + kU + "</red><icon:x/><rubi:ab>c</rubi>");
    // Frames 0 to 5 with a wait of 4 show just the first character, so the skip still has text, a
    // tag, an icon and ruby to reveal.
    for (int i = 0; i < 6; ++i)
        message->Tick(false);
    EXPECT_GT(message->remainingFrames(), 0);
    message->Tick(true);
    EXPECT_EQ(message->remainingFrames(), 0);
    for (const auto& g : message->glyphs())
        EXPECT_TRUE(Shown(*g));
    // An ordinary tick after the skip must not apply the schedule again, or glyphs whose frame has
    // not come would vanish.
    message->Tick(false);
    for (const auto& g : message->glyphs())
        EXPECT_TRUE(Shown(*g)) << "still shown after the skip";
}

TEST_F(MessageTyping, LayoutPlacesTheMessageBelowTheRubyLine)
{
    settings.fontSize = 26;
    settings.rubySize = 12;
    settings.lineSpacing = 3;
    const CADVRect area(40, 500, 60, 100);
    auto message = makeSentString(settings, container, CADVPoint(40, 500), ADV_string("abcdef"), 0, &area);
    std::vector<Position> at;
    // Font changes take a place in the glyph list but none on the line, so they are left out
    // before the characters are indexed. The y of 512 is the message's 500 plus the ruby row of
    // 12, which leaves room for ruby above the first line.
    for (const auto& g : message->glyphs())
        if (!IsChange(g))
            at.push_back({g->GetPosition().x, g->GetPosition().y});
    ASSERT_EQ(at.size(), 6u);
    // Four fit in 60 pixels (the fifth would end at 105); lines 26 + 12 + 3 apart.
    EXPECT_EQ(at[3].x, 79);
    EXPECT_EQ(at[3].y, 512);
    EXPECT_EQ(at[4].x, 40);
    EXPECT_EQ(at[4].y, 512 + 41);
    EXPECT_TRUE(IsChange(message->glyphs().front()));
    EXPECT_TRUE(IsChange(message->glyphs().back()));
}

}  // namespace
