// Talk markup into node trees, the errors of malformed markup, and the
// talk managers' option-tag and icon callbacks.
#include "game/adv/MessageCallbacks.h"
#include "game/adv/MessageParser.h"
#include "game/adv/MessageStructures.h"

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include <string>

namespace {

// Built from data and size so that a zero byte inside the text survives into the dump; c_str()
// would cut it off there.
std::string Str(const ADV_string& s) { return std::string(s.data(), s.size()); }

// T"text", R"ruby"(base), I"name", O"tag":"argument"[children]
std::string Dump(const IMessageStructure& node)
{
    // Each node type has its own cast, and recursion goes into ruby bases and option children. A
    // ruby without a base gives empty parentheses.
    if (auto text = dynamic_cast<const TextMessageStructure*>(&node))
        return "T\"" + Str(text->text()) + "\"";
    if (auto ruby = dynamic_cast<const RubiMessageStructure*>(&node))
        return "R\"" + Str(ruby->rubyText()) + "\"(" + (ruby->child() ? Dump(*ruby->child()) : "") + ")";
    if (auto icon = dynamic_cast<const IconMessageStructure*>(&node))
        return "I\"" + Str(icon->iconName()) + "\"";
    // Whatever gets this far is treated as an option. A new node type therefore needs its own
    // branch above this line.
    auto option = dynamic_cast<const TextOptionMessageStructure*>(&node);
    std::string out = "O\"" + Str(option->tagName()) + "\":\"" + Str(option->argument()) + "\"[";
    for (const auto& child : option->children())
        out += Dump(*child) + ",";
    return out + "]";
}

std::string Parse(const std::string& markup)
{
    const MessageStructureList nodes = MessageParser(markup.data(), markup.size()).parseAll();
    std::string out;
    // Top-level nodes end in ";" and children in ",", so a node at the wrong depth changes the
    // string. A MarkupError is not caught here; ErrorOf relies on it passing through.
    for (const auto& node : nodes)
        out += Dump(*node) + ";";
    return out;
}

std::string ErrorOf(const std::string& markup)
{
    // Only MarkupError is turned into text, so any other exception still fails the test.
    // "(parsed)" equals none of the expected messages, so malformed markup that gets accepted is
    // reported as a mismatch.
    try {
        Parse(markup);
    } catch (const MarkupError& error) {
        return error.what();
    }
    return "(parsed)";
}

// Shift-JIS bytes: 表 has the trail byte 0x5C.
const std::string kHyou = "\x95\x5C";
const std::string kSo = "\x83\x5C";  // ソ
const std::string kYomi = "\x82\xE6\x82\xDD";
const std::string kJi = "\x8E\x9A";

struct TreeCase {
    std::string markup;
    std::string tree;
};

TEST(MessageParser, MarkupGivesTheseTrees)
{
    // Names keep their case and inner spaces. The first unescaped colon ends the name, so "a:x:y"
    // has the argument "x:y". Spaces before "/>" are dropped but leading ones stay, giving " 1";
    // an argument of spaces alone becomes empty. A closing tag is compared after its escapes are
    // resolved, so the name a>b can be closed.
    const TreeCase cases[] = {
        {"", ""},
        {"plain text", "T\"plain text\";"},
        {"<red>A<rubi:" + kYomi + ">" + kJi + "</rubi></red>",
         "O\"red\":\"\"[T\"A\",R\"" + kYomi + "\"(T\"" + kJi + "\"),];"},
        {"<icon:heart/>", "I\"heart\";"},
        {"<icon:x></icon>", "I\"x\";"},
        {"<a b>x</a b>", "O\"a b\":\"\"[T\"x\",];"},
        {"<tume: 1 />", "O\"tume\":\" 1\"[];"},
        {"<tume:   />", "O\"tume\":\"\"[];"},
        {"<size:18>a:b</size>c", "O\"size\":\"18\"[T\"a:b\",];T\"c\";"},
        {"<color:0xFFFF0000>x</color>", "O\"color\":\"0xFFFF0000\"[T\"x\",];"},
        {"<>x</>", "O\"\":\"\"[T\"x\",];"},
        {"<br/>", "O\"br\":\"\"[];"},
        {"<a:x:y>z</a>", "O\"a\":\"x:y\"[T\"z\",];"},
        {"<Red>x</Red>", "O\"Red\":\"\"[T\"x\",];"},
        // Escapes: only before the delimiter the scan looks for.
        {"a\\<b", "T\"a<b\";"},
        {"a\\<b<red>c</red>d\\<", "T\"a<b\";O\"red\":\"\"[T\"c\",];T\"d<\";"},
        {"a\\b\\>c\\", "T\"a\\b\\>c\\\";"},
        {"<a\\>b>x</a\\>b>", "O\"a>b\":\"\"[T\"x\",];"},
        {"<a\\:b:c\\/d\\>e/>", "O\"a:b\":\"c/d>e\"[];"},
        {"<x>a\\</x>b</x>", "O\"x\":\"\"[T\"a</x>b\",];"},
        // A trail byte 0x5C is part of its character, never an escape.
        {kHyou + "<red>A</red>", "T\"" + kHyou + "\";O\"red\":\"\"[T\"A\",];"},
        {"<" + kSo + ":" + kHyou + "/>", "O\"" + kSo + "\":\"" + kHyou + "\"[];"},
        {"<x>" + kSo + "</x>", "O\"x\":\"\"[T\"" + kSo + "\",];"},
        // Only the last child of a ruby is its base.
        {"<rubi:r>a<red>b</red></rubi>", "R\"r\"(O\"red\":\"\"[T\"b\",]);"},
        {std::string("a\0b", 3), std::string("T\"a\0b\";", 7)},
        {"a\x82", "T\"a\x82\";"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.markup), c.tree) << c.markup;
}

TEST(MessageParser, RubyTextStopsAtAZeroByte)
{
    // The length of 19 is given because the literal holds a zero byte, at which the plain
    // constructor would stop.
    const std::string markup("<rubi:ab\0c>x</rubi>", 19);
    const MessageStructureList nodes = MessageParser(markup.data(), markup.size()).parseAll();
    ASSERT_EQ(nodes.size(), 1u);
    const auto& ruby = dynamic_cast<const RubiMessageStructure&>(*nodes[0]);
    // The ruby keeps all four bytes of its argument, zero included, while the text node made from
    // it ends before the zero. The two sizes must not be taken as equal.
    EXPECT_EQ(ruby.rubyText().size(), 4u);
    EXPECT_EQ(Str(ruby.rubyNode().text()), "ab");
}

struct ErrorCase {
    std::string markup;
    std::string message;
};

TEST(MessageParser, MalformedMarkupThrowsItsOwnMessage)
{
    // Positions are byte offsets from 0, not characters: the two-byte character after "<a>" puts
    // the closing tag at byte 5. A bad tag is reported at its "<", a bad argument at its first
    // byte, a misplaced "/" at the slash, and a tag left open at the end of the text. A closing
    // tag with nothing open counts as stray even if its ">" is missing.
    const ErrorCase cases[] = {
        {"<icon:x>y</icon>", "markup: <icon> takes no content at byte 8"},
        {"<red>A", "markup: <red> opened at byte 0 is not closed at byte 6"},
        {"<red>A</blue>", "markup: </blue> closes <red> at byte 6"},
        {"<red>A</red >", "markup: </red > closes <red> at byte 6"},
        {"<red>A</Red>", "markup: </Red> closes <red> at byte 6"},
        {"</red>", "markup: stray </red> at byte 0"},
        {"ab</", "markup: stray </> at byte 2"},
        {"<red", "markup: unterminated tag name at byte 0"},
        {"x<", "markup: unterminated tag name at byte 1"},
        {"<a:xyz", "markup: unterminated argument at byte 3"},
        {"<a>x</a", "markup: unterminated closing tag at byte 4"},
        {"<a/x>", "markup: '/' not followed by '>' in <a> at byte 2"},
        {"<a:b/x>", "markup: '/' not followed by '>' in <a> at byte 4"},
        {"<a/", "markup: '/' not followed by '>' in <a> at byte 2"},
        {"<rubi:x/>", "markup: <rubi> without base text at byte 0"},
        {"<rubi:x></rubi>", "markup: <rubi> without base text at byte 0"},
        {"<rubi/>", "markup: <rubi> without base text at byte 0"},
        {"<a\\>", "markup: unterminated tag name at byte 0"},
        {"<x>a</x\\>y>", "markup: </x>y> closes <x> at byte 4"},
        {"<a>" + kHyou + "</a\\>", "markup: unterminated closing tag at byte 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.markup), c.message) << c.markup;
}

TEST(MessageParser, NestingIsLimited)
{
    auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<a>";
            close += "</a>";
        }
        return open + "x" + close;
    };
    // The limit itself still parses; one level more fails. Each "<a>" takes 3 bytes, so the 65th
    // tag starts at 64 x 3 = 192. The run with 10000 levels gives the same position, which shows
    // that parsing stops there and does not recurse further.
    const std::string deepest = Parse(nested(MessageParser::kMaxDepth));
    EXPECT_NE(deepest.find("T\"x\""), std::string::npos);
    EXPECT_EQ(ErrorOf(nested(MessageParser::kMaxDepth + 1)), "markup: tags nested deeper than 64 at byte 192");
    EXPECT_EQ(ErrorOf(nested(10000)), "markup: tags nested deeper than 64 at byte 192");
}

TEST(MessageParser, LongTextsParseInOnePass)
{
    std::string text;
    // Each round adds 4 + 2 + 12 = 18 bytes and two top-level nodes, a text and a red option. The
    // loop stops after 3641 rounds at 65538 bytes, so 7282 nodes are expected. A text that ended
    // at the escaped "<" would change the count.
    while (text.size() < 64 * 1024)
        text += "ab\\<" + kHyou + "<red>x</red>";
    const MessageStructureList nodes = MessageParser(text.data(), text.size()).parseAll();
    EXPECT_EQ(nodes.size(), 2 * (text.size() / 18));
}

TEST(MessageParser, NodesRefuseWhatTheyCannotHold)
{
    // A text node takes neither children nor an argument. An icon takes an argument, its name, but
    // no children. The message types checked below are the ones the layout hands to the glyph
    // callback.
    TextMessageStructure text(ADV_string("x"));
    EXPECT_THROW(text.addChild(ADV_make_shared<TextMessageStructure>(ADV_string("y"))), MarkupError);
    EXPECT_THROW(text.setArgument(ADV_string("y")), MarkupError);
    IconMessageStructure icon;
    EXPECT_THROW(icon.addChild(ADV_make_shared<TextMessageStructure>(ADV_string("y"))), MarkupError);
    EXPECT_EQ(text.messageType, MESSAGE_BODY);
    EXPECT_EQ(icon.messageType, MESSAGE_ICON);
    EXPECT_EQ(RubiMessageStructure().messageType, MESSAGE_RUBY);
    EXPECT_EQ(TextOptionMessageStructure(ADV_string("red")).messageType, MESSAGE_FONT_CHANGE);
}

// boost::none in an expected field means that the tag must leave that override unset, which is not
// the same as setting it to 0.
struct TagCase {
    const char* tag;
    const char* argument;
    boost::optional<uint16_t> flags;
    boost::optional<uint32_t> colour;
    boost::optional<uint32_t> size;
};

TEST(MessageTagOption, TagsSetTheirOverrides)
{
    const boost::none_t none = boost::none;
    // Numbers that do not fit still give a value: size "-4" wraps to 0xFFFFFFFC, "99999999999"
    // stops at 0x7FFFFFFF and a word gives 0. A colour may be hexadecimal, decimal or, with a
    // leading 0, octal: 037700000000 is 0xFF000000. Names must match exactly, so "Red" and "red "
    // set nothing.
    const TagCase cases[] = {
        {"tume", "", uint16_t(0x8000), none, none},
        {"size", "18", none, none, 18u},
        {"size", "0", none, none, 0u},
        {"size", "-4", none, none, 0xFFFFFFFCu},
        {"size", "99999999999", none, none, 0x7FFFFFFFu},
        {"size", "x", none, none, 0u},
        {"red", "", none, 0xFFFF0000u, none},
        {"white", "", none, 0xFFFFFFFFu, none},
        {"color", "0xFFFF0000", none, 0xFFFF0000u, none},
        {"color", "4294901760", none, 0xFFFF0000u, none},
        {"color", "-65536", none, 0xFFFF0000u, none},
        {"color", "037700000000", none, 0xFF000000u, none},
        {"color", "0x1FFFFFFFF", none, 0xFFFFFFFFu, none},
        {"color", "blue", none, 0u, none},
        {"Red", "", none, none, none},
        {"red ", "", none, none, none},
        {"tumeX", "", none, none, none},
        {"", "", none, none, none},
    };
    for (const auto& c : cases) {
        // New for each case, so an override set by one tag cannot pass for the result of the next.
        boost::optional<uint16_t> flags;
        boost::optional<uint32_t> colour, size;
        // The current flags, colour and size passed here equal no expected override, so a callback
        // that copied them into the results would fail.
        ApplyMessageTagOption(ADV_string(c.tag), ADV_string(c.argument), 0x1234, 0x12345678, 99, flags, colour, size);
        EXPECT_EQ(flags, c.flags) << c.tag << ":" << c.argument;
        EXPECT_EQ(colour, c.colour) << c.tag << ":" << c.argument;
        EXPECT_EQ(size, c.size) << c.tag << ":" << c.argument;
    }
}

TEST(MessageTagOption, DefaultIconIsAWhiteSquareWithoutImage)
{
    // The rectangle and the colour start with values that differ from the expected ones in every
    // field, so the checks pass only if the lookup writes them all.
    CADVRect source(5, 6, 7, 8);
    uint32_t colour = 0;
    EXPECT_EQ(DefaultIconLookup(ADV_string("heart"), source, colour), nullptr);
    EXPECT_EQ(source.p.x, 0.0f);
    EXPECT_EQ(source.p.y, 0.0f);
    EXPECT_EQ(source.Sx, 26.0f);
    EXPECT_EQ(source.Sy, 26.0f);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
}

}  // namespace
