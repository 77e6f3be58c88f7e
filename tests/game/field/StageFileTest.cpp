// Stage files: the writer against MessagePack's own packer, the conversion
// rules on writer fixtures (element types, 32-bit integers, floats without an
// integer part, short and long arrays, byte strings), the unpack limits and
// broken documents, the text form, and the fuzz target's seeds.
#include "game/field/StageWriter.h"

#include "tests/game/field/StageFixtures.h"

#include <gtest/gtest.h>

#include <msgpack.hpp>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace {

using stagetest::Bytes;
using stagetest::SampleStage;

// Decodes a whole file held in memory and hands the caller the result. Failure isn't thrown or
// returned: an empty `error` means the model was read, and otherwise `error` names the place and
// the reason. The tests for refused files also expect a model without maps.
std::unique_ptr<CStageInfo> Decode(const Bytes& bytes)
{
    auto info = std::make_unique<CStageInfo>();
    info->DecodeBytes(bytes.data(), bytes.size());
    return info;
}

// A stage of one map whose only placement is written by `placement`.
Bytes OnePlacement(const std::function<void(StageWriter&)>& placement)
{
    StageWriter w;
    // The root has one element, the list of maps, and that list has one map. The other root
    // elements are left out, which the reader accepts.
    w.ArrayHeader(1);
    w.ArrayHeader(1);
    CMapModel map;
    map.width = map.height = 2;
    // The 13 elements have a fixed order: a text, an integer, image, height, id, the chips, an
    // integer, a text, the placements, three integers and the width. So the 2 in fourth place is
    // the height and the last one the width.
    w.ArrayHeader(13);
    w.Str("");
    w.Int(0);
    w.Int(0);
    w.Int(2);
    w.Int(0);
    w.ArrayHeader(0);
    w.Int(0);
    w.Str("");
    w.ArrayHeader(1);
    // The callback must write exactly one element, the placement's array. With more or fewer, all
    // that follows would be read as the wrong element.
    placement(w);
    w.Int(0);
    w.Int(0);
    w.Int(0);
    w.Int(2);
    return w.Bytes();
}

// A placement of 18 elements in the right types but one, written by `odd`.
std::function<void(StageWriter&)> PlacementWith(int oddElement, const std::function<void(StageWriter&)>& odd)
{
    // The captures are copies, as the returned function runs after this one has returned, while
    // `odd` is a reference to the caller's object.
    return [=](StageWriter& w) {
        w.ArrayHeader(18);
        // Elements 9 to 12 are floats and the other fourteen integers. `odd` takes the place of
        // one of them and has to write one element too, to keep the count at 18.
        for (int e = 0; e < 18; ++e) {
            if (e == oddElement)
                odd(w);
            else if (e >= 9 && e <= 12)
                w.Float32(1.0f);
            else
                w.Int(1);
        }
    };
}

// msgpack-c's packer writes a float with an integral value as an integer,
// which the stage format refuses where it wants a float: floats are written
// here as float32 by hand, everything else by the packer.
void PackFloat32(msgpack::sbuffer& buffer, float value)
{
    // memcpy takes the bits of the float without an invalid pointer cast. The shifts then put the
    // highest byte first on any machine, as MessagePack wants it: 1.0f is 0x3F800000 and becomes
    // CA 3F 80 00 00.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const char bytes[5] = {'\xCA', static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 8), static_cast<char>(bits)};
    // These bytes go past the packer straight into its buffer. The array header written before
    // them must already count the float as one element.
    buffer.write(bytes, sizeof bytes);
}

TEST(StageWriter, WritesWhatMessagePacksPackerWrites)
{
    const CStageModel stage = SampleStage();
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> pk(buffer);
    // The five root elements are the maps, an integer, two texts and an integer; the last four are
    // packed after the loop.
    pk.pack_array(5);
    pk.pack_array(static_cast<uint32_t>(stage.maps.size()));
    for (const CMapModel& m : stage.maps) {
        pk.pack_array(13);
        pk.pack(m.mapText1);
        pk.pack(m.mapInt1);
        pk.pack(m.image);
        pk.pack(m.height);
        pk.pack(m.id);
        pk.pack_array(static_cast<uint32_t>(m.chips.size()));
        for (const CMapChip& c : m.chips) {
            // A chip is an array of one element and not a bare integer, and the reader refuses the
            // bare form.
            pk.pack_array(1);
            pk.pack(c.value);
        }
        pk.pack(m.mapInt2);
        pk.pack(m.mapText2);
        pk.pack_array(static_cast<uint32_t>(m.objects.size()));
        for (const CObjectChip& o : m.objects) {
            pk.pack_array(18);
            // A placement is nine integers, four floats and five integers, 18 in all. The three
            // loops keep that order, so a field moved between them would change the file format
            // expected here.
            for (int32_t v : {o.mode, o.mode2, o.mode3, o.typeId, o.items[0], o.items[1], o.items[2], o.items[3],
                              o.items[4]})
                pk.pack(v);
            for (float v : {o.level, o.state, o.value1, o.value2})
                PackFloat32(buffer, v);
            for (int32_t v : {o.param1, o.param2, o.param3, o.x, o.y})
                pk.pack(v);
        }
        pk.pack(m.mapInt3);
        pk.pack(m.mapInt4);
        pk.pack(m.mapInt5);
        pk.pack(m.width);
    }
    pk.pack(stage.stageInt1);
    pk.pack(stage.stageText1);
    pk.pack(stage.stageText2);
    pk.pack(stage.stageInt2);
    const Bytes expected(buffer.data(), buffer.data() + buffer.size());
    const Bytes written = WriteStageFile(stage);
    // The loop stops at the first differing byte and names its place, which a comparison of the
    // whole vectors wouldn't do. It covers the shorter length only, so the sizes are compared
    // after it to catch a missing or extra tail.
    for (size_t i = 0; i < std::min(written.size(), expected.size()); ++i)
        ASSERT_EQ(written[i], expected[i]) << "byte " << i;
    EXPECT_EQ(written.size(), expected.size());
}

TEST(StageWriter, ElementsInTheirShortestForms)
{
    struct Case {
        std::function<void(StageWriter&)> write;
        Bytes bytes;
    };
    // The pairs sit on both sides of a limit: 127 and -32 still fit in one byte, while 128 and -33
    // need a type byte in front; 15 elements fit in the header byte 0x9F, and 16 need 0xDC with a
    // two-byte count. Floats aren't shortened: -2.0 as a float64 keeps its nine bytes.
    // Array32Header writes the long form even for 2, so that tests can build headers the shortest
    // form wouldn't give.
    const Case cases[] = {
        {[](StageWriter& w) { w.Int(127); }, {0x7F}},
        {[](StageWriter& w) { w.Int(128); }, {0xCC, 0x80}},
        {[](StageWriter& w) { w.Int(-32); }, {0xE0}},
        {[](StageWriter& w) { w.Int(-33); }, {0xD0, 0xDF}},
        {[](StageWriter& w) { w.Int(INT32_MIN); }, {0xD2, 0x80, 0, 0, 0}},
        {[](StageWriter& w) { w.UInt(1ull << 32); }, {0xCF, 0, 0, 0, 1, 0, 0, 0, 0}},
        {[](StageWriter& w) { w.Float32(1.5f); }, {0xCA, 0x3F, 0xC0, 0, 0}},
        {[](StageWriter& w) { w.Float64(-2.0); }, {0xCB, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
        {[](StageWriter& w) { w.Str("ab"); }, {0xA2, 'a', 'b'}},
        {[](StageWriter& w) { w.Bin(std::string("\0\xFF", 2)); }, {0xC4, 2, 0, 0xFF}},
        {[](StageWriter& w) { w.ArrayHeader(15); }, {0x9F}},
        {[](StageWriter& w) { w.ArrayHeader(16); }, {0xDC, 0, 16}},
        {[](StageWriter& w) { w.Array32Header(2); }, {0xDD, 0, 0, 0, 2}},
        {[](StageWriter& w) { w.MapHeader(1); }, {0x81}},
        {[](StageWriter& w) { w.Ext(5, "x"); }, {0xC7, 1, 5, 'x'}},
        {[](StageWriter& w) { w.Nil(); }, {0xC0}},
        {[](StageWriter& w) { w.Bool(true); }, {0xC3}},
    };
    for (const Case& c : cases) {
        StageWriter w;
        c.write(w);
        EXPECT_EQ(w.Bytes(), c.bytes);
    }
}

TEST(StageDecode, ASampleStageComesBackWhole)
{
    const CStageModel stage = SampleStage();
    const auto info = Decode(WriteStageFile(stage));
    ASSERT_TRUE(info->error.empty()) << info->error;
    // The models are compared by their text form, which also shows the differing lines when the
    // test fails.
    EXPECT_EQ(StageToText(info->model), StageToText(stage));
    ASSERT_EQ(info->FindMap(0), &info->model.maps[1]);  // ids 1 and then 0: the second
    // FindMap looks for the id and not the position: id 1 is the first map. The pointer it returns
    // leads into info->model, so it is valid only as long as `info` lives.
    EXPECT_EQ(info->FindMap(1), &info->model.maps[0]);
    EXPECT_EQ(info->FindMap(2), nullptr);
}

TEST(StageDecode, ElementTypesAndRanges)
{
    // Floats just below 2^31 are 128 apart, so this is 2147483520, the largest one whose integer
    // part fits 32 bits.
    const float kLargestBelow2p31 = std::nextafter(2147483648.0f, 0.0f);
    struct Case {
        const char* what;
        int element;
        std::function<void(StageWriter&)> write;
        const char* error;  // null: decoded
    };
    // Two rules are tested. The type must be the one wanted, with no conversion between integer
    // and float, so a level of integer 3 is refused. Then the value must fit 32 bits, for floats
    // by their integer part: -2147483648.5 passes, as its integer part is -2^31, and 3e9 doesn't.
    // The length of the encoding doesn't matter: 5 in a nine-byte form is accepted.
    const Case cases[] = {
        {"level as an integer", 9, [](StageWriter& w) { w.Int(3); },
         "map 0, placement 0, element 9: float expected, integer found"},
        {"x as a float", 16, [](StageWriter& w) { w.Float32(2.0f); },
         "map 0, placement 0, element 16: integer expected, float found"},
        {"nil for an int", 0, [](StageWriter& w) { w.Nil(); },
         "map 0, placement 0, element 0: integer expected, nil found"},
        {"a boolean for a float", 10, [](StageWriter& w) { w.Bool(true); },
         "map 0, placement 0, element 10: float expected, boolean found"},
        {"a map for an int", 3, [](StageWriter& w) { w.MapHeader(0); },
         "map 0, placement 0, element 3: integer expected, map found"},
        {"an ext value for an int", 4, [](StageWriter& w) { w.Ext(1, "ab"); },
         "map 0, placement 0, element 4: integer expected, ext value found"},
        {"a text for an int", 17, [](StageWriter& w) { w.Str("7"); },
         "map 0, placement 0, element 17: integer expected, text found"},
        {"2^31", 5, [](StageWriter& w) { w.Int(2147483648LL); },
         "map 0, placement 0, element 5: integer 2147483648 does not fit 32 bits"},
        {"-2^31 - 1", 6, [](StageWriter& w) { w.Int(-2147483649LL); },
         "map 0, placement 0, element 6: integer -2147483649 does not fit 32 bits"},
        {"2^64 - 1", 7, [](StageWriter& w) { w.UInt(UINT64_MAX); },
         "map 0, placement 0, element 7: integer 18446744073709551615 does not fit 32 bits"},
        {"NaN", 11, [](StageWriter& w) { w.Float32(std::numeric_limits<float>::quiet_NaN()); },
         "map 0, placement 0, element 11: float nan has no integer part that fits 32 bits"},
        {"infinity", 12, [](StageWriter& w) { w.Float64(-INFINITY); },
         "map 0, placement 0, element 12: float -inf has no integer part that fits 32 bits"},
        {"3e9", 9, [](StageWriter& w) { w.Float32(3e9f); },
         "map 0, placement 0, element 9: float 3e+09 has no integer part that fits 32 bits"},
        {"a double beyond float", 9, [](StageWriter& w) { w.Float64(1e300); },
         "map 0, placement 0, element 9: float 1e+300 has no integer part that fits 32 bits"},
        {"INT32_MAX", 13, [](StageWriter& w) { w.Int(INT32_MAX); }, nullptr},
        {"INT32_MIN", 14, [](StageWriter& w) { w.Int(INT32_MIN); }, nullptr},
        {"a 64-bit form of a small int", 15, [](StageWriter& w) { w.Raw(std::string("\xD3\0\0\0\0\0\0\0\x05", 9)); },
         nullptr},
        {"the largest float below 2^31", 9, [=](StageWriter& w) { w.Float32(kLargestBelow2p31); }, nullptr},
        {"-2^31", 10, [](StageWriter& w) { w.Float32(-2147483648.0f); }, nullptr},
        {"-2^31 - 0.5 as a double", 10, [](StageWriter& w) { w.Float64(-2147483648.5); }, nullptr},
        {"a float64", 11, [](StageWriter& w) { w.Float64(7.25); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto info = Decode(OnePlacement(PlacementWith(c.element, c.write)));
        if (c.error) {
            EXPECT_EQ(info->error, c.error);
            // A refused file leaves no maps, not the part that was read before the bad element.
            EXPECT_TRUE(info->model.maps.empty());
        } else {
            EXPECT_EQ(info->error, "");
            ASSERT_EQ(info->model.maps.size(), 1u);
            ASSERT_EQ(info->model.maps[0].objects.size(), 1u);
        }
    }
    // The accepted values as they were read.
    const auto info = Decode(OnePlacement(PlacementWith(11, [](StageWriter& w) { w.Float64(7.25); })));
    // 7.25 has an exact float form, so the float64 comes back without rounding and can be compared
    // with ==.
    EXPECT_EQ(info->model.maps[0].objects[0].value1, 7.25f);
    const auto big = Decode(OnePlacement(PlacementWith(13, [](StageWriter& w) { w.Int(INT32_MAX); })));
    EXPECT_EQ(big->model.maps[0].objects[0].param1, INT32_MAX);
}

TEST(StageDecode, ShortArraysKeepDefaultsAndExtraElementsAreIgnored)
{
    // A placement of 17 elements leaves y at 0; one of 21 ignores the rest.
    const auto shortOne = Decode(OnePlacement([](StageWriter& w) {
        // Elements 0 to 16 are there, so x, element 16, is read as 9, and only y, element 17,
        // keeps its default.
        w.ArrayHeader(17);
        for (int e = 0; e < 17; ++e)
            e >= 9 && e <= 12 ? w.Float32(2.0f) : w.Int(9);
    }));
    ASSERT_EQ(shortOne->error, "");
    EXPECT_EQ(shortOne->model.maps[0].objects[0].x, 9);
    EXPECT_EQ(shortOne->model.maps[0].objects[0].y, 0);
    const auto longOne = Decode(OnePlacement([](StageWriter& w) {
        // The 21 are the 18 known elements and three more: a map with a nil key and a text value,
        // a boolean, and an array holding an empty array. Each of the extra ones must be skipped
        // whole, with all it contains.
        w.ArrayHeader(21);
        for (int e = 0; e < 18; ++e)
            e >= 9 && e <= 12 ? w.Float32(2.0f) : w.Int(9);
        w.MapHeader(1);
        w.Nil();
        w.Str("x");
        w.Bool(false);
        w.ArrayHeader(1);
        w.ArrayHeader(0);
    }));
    ASSERT_EQ(longOne->error, "");
    EXPECT_EQ(longOne->model.maps[0].objects[0].y, 9);

    // A root of one element: one map of three, the rest default.
    StageWriter w;
    w.ArrayHeader(1);
    w.ArrayHeader(1);
    w.ArrayHeader(3);
    w.Bin(std::string("\x82\xA0\0\xFF", 4));  // a byte string kept byte for byte
    // This is element 1, and the next one, the image, is the last of the three. From the height
    // on, the fields keep their defaults.
    w.Int(-5);
    w.Int(4);
    const auto shortRoot = Decode(w.Bytes());
    ASSERT_EQ(shortRoot->error, "");
    const CMapModel& m = shortRoot->model.maps[0];
    EXPECT_EQ(m.mapText1, std::string("\x82\xA0\0\xFF", 4));
    EXPECT_EQ(m.mapInt1, -5);
    EXPECT_EQ(m.image, 4);
    EXPECT_EQ(m.height, 0);
    EXPECT_EQ(m.width, 0);
    EXPECT_TRUE(m.chips.empty());
    EXPECT_EQ(shortRoot->model.stageText1, "");
}

TEST(StageDecode, RecordsMustBeArrays)
{
    struct Case {
        const char* what;
        std::function<void(StageWriter&)> write;
        const char* error;
    };
    const Case cases[] = {
        {"an integer root", [](StageWriter& w) { w.Int(4); }, "root: array expected, integer found"},
        {"a map root", [](StageWriter& w) { w.MapHeader(0); }, "root: array expected, map found"},
        {"a text root", [](StageWriter& w) { w.Str("stage"); }, "root: array expected, text found"},
        {"maps as a map",
         [](StageWriter& w) {
             w.ArrayHeader(1);
             w.MapHeader(0);
         },
         "element 0: array expected, map found"},
        {"a map as an int",
         [](StageWriter& w) {
             // The first map is an empty array, which is valid, so the error must name the second
             // one as map 1: positions in messages count from 0.
             w.ArrayHeader(1);
             w.ArrayHeader(2);
             w.ArrayHeader(0);
             w.Int(3);
         },
         "map 1: array expected, integer found"},
        {"a chip as an int",
         [](StageWriter& w) {
             w.ArrayHeader(1);
             w.ArrayHeader(1);
             // Six elements are just enough to reach the chips, element 5. Elements 0 to 4, a text
             // and four integers, have to be right, or the reader would stop there with another
             // message.
             w.ArrayHeader(6);
             for (int i = 0; i < 5; ++i)
                 i == 0 ? w.Str("") : w.Int(1);
             w.ArrayHeader(2);
             // A good chip comes first, so the message must count to chip 1 and not just name the
             // list.
             w.ArrayHeader(1);
             w.Int(100);
             w.Int(3);
         },
         "map 0, chip 1: array expected, integer found"},
        {"a chip value as a float",
         [](StageWriter& w) {
             w.ArrayHeader(1);
             w.ArrayHeader(1);
             w.ArrayHeader(6);
             for (int i = 0; i < 5; ++i)
                 i == 0 ? w.Str("") : w.Int(1);
             w.ArrayHeader(1);
             w.ArrayHeader(1);
             w.Float32(1.0f);
         },
         "map 0, chip 0, element 0: integer expected, float found"},
        {"a map text as an int",
         [](StageWriter& w) {
             w.ArrayHeader(1);
             w.ArrayHeader(1);
             w.ArrayHeader(1);
             w.Int(0);
         },
         "map 0, element 0: text expected, integer found"},
        {"the stage's text as nil",
         [](StageWriter& w) {
             // The root stops at the bad element. As short arrays are allowed, the missing rest
             // gives no error of its own.
             w.ArrayHeader(3);
             w.ArrayHeader(0);
             w.Int(0);
             w.Nil();
         },
         "element 2: text expected, nil found"},
    };
    for (const Case& c : cases) {
        StageWriter w;
        c.write(w);
        const auto info = Decode(w.Bytes());
        EXPECT_EQ(info->error, c.error) << c.what;
        EXPECT_TRUE(info->model.maps.empty()) << c.what;
    }
}

TEST(StageDecode, BrokenDocumentsAreRefusedBeforeAllocating)
{
    const Bytes good = WriteStageFile(SampleStage());
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    Bytes deep;
    // 0x91 is an array of one element, so 200 of them put the final 0 inside 200 arrays, far over
    // the limit of 8.
    for (int i = 0; i < 200; ++i)
        deep.push_back(0x91);
    deep.push_back(0x00);
    // Two messages are told apart. A header whose count is far beyond the file's size is refused
    // as announcing too much, while {0x95, 1, 2, 3, 4} announces five elements in a file of five
    // bytes and fails only when the data ends. An empty file counts as cut short. The LZSS mark
    // needs a test of its own, as 'L' is 0x4C, in MessagePack the integer 76.
    const Case cases[] = {
        {"no bytes", {}, "cut short: the document ends inside an element"},
        {"a list that ends early", {0x92, 0x90}, "cut short: the document ends inside an element"},
        {"a five-byte header of 4,294,967,295 elements", {0xDD, 0xFF, 0xFF, 0xFF, 0xFF},
         "an array, map or string announces more than the file holds"},
        {"a map header of 4,294,967,295 pairs", {0x91, 0xDF, 0xFF, 0xFF, 0xFF, 0xFF},
         "an array, map or string announces more than the file holds"},
        // Texts are taken only once all their bytes are there.
        {"a text of 4 GiB", {0x93, 0x90, 0x00, 0xDB, 0xFF, 0xFF, 0xFF, 0xF0, 'a'},
         "cut short: the document ends inside an element"},
        {"a byte string longer than the file", {0x93, 0x90, 0x00, 0xC4, 0x20, 'a'},
         "cut short: the document ends inside an element"},
        {"an array one longer than the file's bytes", {0x95, 1, 2, 3, 4},
         "cut short: the document ends inside an element"},
        {"200 nested arrays", deep, "nested deeper than 8 arrays or maps"},
        {"a reserved byte", {0xC1}, "not a MessagePack document"},
        {"LZSS-wrapped bytes", {'L', 'Z', 'S', 'S', 0, 0, 0, 9, 0x95},
         "LZSS-wrapped data (stage files are stored as they are)"},
    };
    for (const Case& c : cases) {
        const auto info = Decode(c.bytes);
        EXPECT_EQ(info->error, c.error) << c.what;
        EXPECT_TRUE(info->model.maps.empty()) << c.what;
    }
    // Every cut of a good file is refused or decodes; none crashes.
    for (size_t n = 0; n < good.size(); ++n) {
        // Each cut from 0 bytes to one less than the whole is copied into its own vector, so the
        // data really ends there and a read past it leaves the buffer. Every one of them must give
        // an error, as the root array is then incomplete.
        const auto info = Decode(Bytes(good.begin(), good.begin() + n));
        EXPECT_FALSE(info->error.empty()) << n;
    }
}

TEST(StageText, RoundTripsEveryField)
{
    const CStageModel stage = SampleStage();
    const std::string text = StageToText(stage);
    CStageModel parsed;
    std::string error;
    ASSERT_TRUE(ParseStageText(text, &parsed, &error)) << error;
    EXPECT_EQ(StageToText(parsed), text);
    // The text comparison alone can't show a field that StageToText leaves out, as it would be
    // missing on both sides. The bytes are compared as well, since the file form holds every
    // field.
    EXPECT_EQ(WriteStageFile(parsed), WriteStageFile(stage));
    EXPECT_NE(text.find("\"quote \\\" back \\\\ nul \\x00 end\""), std::string::npos) << text;
}

TEST(StageText, MalformedLinesNameTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"row 1 2", "line 1: \"row\" before the first map"},
        {"# note\nstage 0 0 \"\" \"\"\nmap 0 0 1 1", "line 3: malformed \"map\" line"},
        {"map 0 0 1 1 0 0 0 0 0 \"\" \"\"\nrow 1 x", "line 2: malformed \"row\" line"},
        {"map 0 0 1 1 0 0 0 0 0 \"\" \"\"\nrow 4294967296", "line 2: malformed \"row\" line"},
        {"map 0 0 1 1 0 0 0 0 0 \"\" \"\"\nplace 0 0 0 1 0 0 0 0 0 1 0 0 0 0 0 0 0",
         "line 2: malformed \"place\" line"},
        {"map 0 0 1 1 0 0 0 0 0 \"\" \"\" extra", "line 1: malformed \"map\" line"},
        {"stage 0 0 \"open", "line 1: malformed \"stage\" line"},
        {"tile 1", "line 1: unknown keyword \"tile\""},
    };
    for (const Case& c : cases) {
        CStageModel stage;
        std::string error;
        EXPECT_FALSE(ParseStageText(c.text, &stage, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// The seeds of fuzz_stage (tests/fuzz/seeds/fuzz_stage) are written here with
// MV_UPDATE_SEEDS=1; every committed seed must decode.
TEST(StageSeeds, EverySeedDecodes)
{
    CStageModel minimal;
    minimal.maps.emplace_back();
    // The other fields keep their defaults, which makes this the plainest stage of one map,
    // without chips or placements.
    minimal.maps[0].width = minimal.maps[0].height = 1;
    StageWriter shortRecords;
    shortRecords.ArrayHeader(1);
    shortRecords.ArrayHeader(1);
    // This map stops after its placements, element 8, so its width is missing. It also has its
    // text as a byte string, a chip without a value and a placement of four integers ending with
    // the type 300, which together take the paths for short records.
    shortRecords.ArrayHeader(9);
    shortRecords.Bin("bin");
    // These are elements 1 to 4, so the 3 written at i == 2 is element 3, the height.
    for (int i = 0; i < 4; ++i)
        shortRecords.Int(i == 2 ? 3 : 0);
    shortRecords.ArrayHeader(2);
    shortRecords.ArrayHeader(1);
    shortRecords.Int(1);
    shortRecords.ArrayHeader(0);
    shortRecords.Int(0);
    shortRecords.Str("");
    shortRecords.ArrayHeader(1);
    shortRecords.ArrayHeader(4);
    for (int32_t v : {0, 0, 0, 300})
        shortRecords.Int(v);
    const struct {
        const char* name;
        Bytes file;
    } seeds[] = {
        {"sample.dsm", WriteStageFile(SampleStage())},
        {"minimal.dsm", WriteStageFile(minimal)},
        {"short_records.dsm", shortRecords.Bytes()},
        {"full_map.dsm", WriteStageFile(stagetest::EveryKindStage())},
        {"scenes.dsm", WriteStageFile(stagetest::ScenesStage())},
    };
    const std::filesystem::path root = std::filesystem::path(MV_SEED_DIR) / "fuzz_stage";
    // getenv gives null when the variable isn't set, and a std::string can't be made from null, so
    // the pointer is tested first below.
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    for (const auto& seed : seeds) {
        // The seed is decoded before it is written, and a failure ends the test here, so a seed
        // that doesn't decode never reaches the folder.
        ASSERT_EQ(Decode(seed.file)->error, "") << seed.name;
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(root);
            std::ofstream(root / seed.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.file.data()), static_cast<std::streamsize>(seed.file.size()));
        }
    }
    size_t count = 0;
    // The folder is read and not the table above, so seeds added by other means are checked too.
    // If the folder doesn't exist, the iterator throws and the test fails.
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Decode(file)->error, "") << entry.path();
        ++count;
    }
    // Without this an empty folder would pass, as the loop would have checked nothing.
    EXPECT_GT(count, 0u);
}

}  // namespace
